#pragma once
#include "backup/UWizard.h"
#include "foundation/UGuiInterfaces.h"
#include "platform/DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class IBackupSetIterator;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeView;
class TBackupSet;
class TDriveRowsModel;
class TRemovableDrive;

// The page frames of the backup, restore and delete-backup-sets wizards. Each frame carries one
// TWizardPage (Page) whose control is the frame itself, is translated when it is created (its
// objectName is the frame's name, the prefix of its keys) and tells its page whenever something
// the wizard reads from it changed.

// How a backup set is named to the user: the timestamp (the system locale's short date, then " hh:mm"
// unless it is exactly midnight), ", " and the product name when one is given, " ", "(" CardText ")"
// when CardText is not empty, then Separator and the description in double quotation marks.
[[nodiscard]] QString BackupTimestampText(TDateTime Timestamp);
[[nodiscard]] QString BackupSetText(const TBackupSet& Set, const QString* ProductName, const QString& CardText,
                                    const QString& Separator);
// A product name as the lists show it: the answer of GetName, or the identifier itself when there
// is no one to ask or the answer is empty (a product the catalogue does not know).
[[nodiscard]] QString ProductNameOrId(const std::function<QString(const QString&)>& GetName, const QString& ProductID);

// A drive's volume as the wizards find it again after the drive list was refreshed.
[[nodiscard]] QString CardIdentity(const TRemovableDrive& Drive);

class TFrameBMBase : public QWidget {
    Q_OBJECT
public:
    TFrameBMBase(QWidget* Parent, const char* Name, const char* PageName);
    TWizardPage* Page = nullptr;

protected:
    // Runs on every showing of the page; the frames that update on showing call PageUpdated here.
    virtual void ShowPage() { Page->PageUpdated(); }
};

class TFrameBMWelcome : public TFrameBMBase {
    Q_OBJECT
public:
    explicit TFrameBMWelcome(QWidget* Parent);
    QLabel* LabelWelcome = nullptr;
};

class TFrameBMBackupSDCard : public TFrameBMBase {
    Q_OBJECT
public:
    explicit TFrameBMBackupSDCard(QWidget* Parent);
    [[nodiscard]] bool IncludeSDCard() const;
    void SetIncludeSDCard(bool Value);
    QLabel* LabelHintSDCard = nullptr;
    QCheckBox* CheckBoxBackupSDCard = nullptr;
};

// The card choice. The drives stay the form's (clones it keeps); the frame only points at them.
class TFrameBMSelectSDCard : public TFrameBMBase {
    Q_OBJECT
public:
    explicit TFrameBMSelectSDCard(QWidget* Parent);
    void SetSelectableDrives(const QList<TRemovableDrive*>& Drives);
    [[nodiscard]] TRemovableDrive* ChosenSDCard() const { return FChosenSDCard; }
    void SetChosenSDCard(TRemovableDrive* Value);
    // Rebuilds the rows from the drives; focuses the chosen card's row when it is listed, else the
    // first, and the focused row's drive becomes the chosen card.
    void PopulateRemovableDrives();

    QLabel* LabelSelectSDCard = nullptr;
    QTreeView* GridBMSelectSDCard = nullptr;
    QLabel* LabelErrorMessage = nullptr;

protected:
    void ShowPage() override;
    // The name column follows the grid's width.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void RowFocused();
    QList<TRemovableDrive*> FSelectableDrives;
    bool FHasDrives = false;
    TRemovableDrive* FChosenSDCard = nullptr;
    TDriveRowsModel* FRows = nullptr;
    bool FPopulating = false;
};

class TFrameBMSelectBackupTarget : public TFrameBMBase {
    Q_OBJECT
public:
    explicit TFrameBMSelectBackupTarget(QWidget* Parent);
    [[nodiscard]] QString Description() const;
    void SetDescription(const QString& Value);
    [[nodiscard]] QString TargetDirectory() const;
    void SetTargetDirectory(const QString& Value);

    QLabel* LabelDescription = nullptr;
    QLineEdit* EditDescription = nullptr;
    QLabel* LabelTargetDirectory = nullptr;
    QLineEdit* EditTargetDirectory = nullptr;
    QPushButton* ButtonSelectFolder = nullptr;
    QLabel* LabelErrorMessage = nullptr;

private:
    void ButtonSelectFolderClick();
};

// The confirmation: a text that scrolls but cannot be selected or edited, and the card choice.
class TFrameBMConfirmation : public TFrameBMBase {
    Q_OBJECT
public:
    explicit TFrameBMConfirmation(QWidget* Parent);
    [[nodiscard]] bool IncludeSDCard() const { return FBackupSDCard; }
    void SetIncludeSDCard(bool Value);
    [[nodiscard]] QStringList ConfirmationText() const;
    // Appends the lines.
    void AddConfirmationText(const QStringList& Lines);
    void ClearConfirmationText();

    QPlainTextEdit* EditConfirmation = nullptr;
    QCheckBox* CheckBoxSDCardConfirmation = nullptr;

protected:
    void ShowPage() override;

private:
    bool FBackupSDCard = false;
};

// The progress of the work, fed by the engine (marshalled to the user-interface thread).
class TFrameBMProgress : public TFrameBMBase, public IProgress, public IProgressInfo {
    Q_OBJECT
public:
    explicit TFrameBMProgress(QWidget* Parent);
    [[nodiscard]] bool Aborted() const { return FAborted; }
    void SetAborted(bool Value);

    void SetProgress(uint8_t PercentDone, bool& Aborted) override;
    void NextPartition() override {}
    void SetInfoText(const QString& ProgressInfo, bool Append) override;
    [[nodiscard]] QString GetInfoText() const override;
    void SetErrorText(const QString& ProgressError) override;

    QLabel* LabelProgressText = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* LabelErrorText = nullptr;

protected:
    void ShowPage() override;

private:
    bool FAborted = false;
};

// The restore wizard's choice of one complete set of the device.
class TFrameBMSelectBackupSet : public TFrameBMBase {
    Q_OBJECT
public:
    explicit TFrameBMSelectBackupSet(QWidget* Parent);
    void SetAvailableBackupSets(IBackupSetIterator* Sets);
    [[nodiscard]] TBackupSet* ChosenBackupSet() const { return FChosenBackupSet; }
    void SetChosenBackupSet(TBackupSet* Value);
    [[nodiscard]] bool IncludeSDCard() const;
    void SetIncludeSDCard(bool Value);
    [[nodiscard]] const QList<TBackupSet*>& BackupSets() const { return FBackupSets; }

    QLabel* LabelBackupSetInfo = nullptr;
    QLabel* LabelListBoxHeader = nullptr;
    QListWidget* ListBoxBackupSets = nullptr;
    QCheckBox* CheckBoxRestoreSDCard = nullptr;

protected:
    void ShowPage() override;

private:
    void ItemClicked(QListWidgetItem* Item);
    QList<TBackupSet*> FBackupSets;
    TBackupSet* FChosenBackupSet = nullptr;
    // While the list is rebuilt its highlight moves without the user.
    bool FFilling = false;
};

// Asks for the folder of a set whose data is not where the registry says.
class TFrameBMBackupDataMissing : public TFrameBMBase {
    Q_OBJECT
public:
    explicit TFrameBMBackupDataMissing(QWidget* Parent);
    [[nodiscard]] QString ExpectedPath() const;
    void SetExpectedPath(const QString& Value);
    // The typed folder, trimmed, with a final delimiter when it is not empty.
    [[nodiscard]] QString ChosenPath() const;
    void SetChosenPath(const QString& Value);

    QLabel* LabelMissingBackupSet = nullptr;
    QLabel* LabelOldPath = nullptr;
    QLineEdit* EditOldPath = nullptr;
    QLabel* LabelNewPath = nullptr;
    QLineEdit* EditNewPath = nullptr;
    QPushButton* ButtonSelectFolder = nullptr;

private:
    void ButtonSelectFolderClick();
    QString FExpectedPath;
    QString FChosenPath;
};

using TGetProductNameFunc = std::function<QString(const QString& ProductID)>;

// The delete wizard's list of every set on this PC, to be ticked.
class TFrameBMDeleteBackupSetsSelection : public TFrameBMBase {
    Q_OBJECT
public:
    explicit TFrameBMDeleteBackupSetsSelection(QWidget* Parent);
    void SetAvailableBackupSets(IBackupSetIterator* Sets);
    // The list of ticked sets, shared with the form (not owned).
    [[nodiscard]] QList<TBackupSet*>* ChosenBackupSets() const { return FChosenBackupSets; }
    void SetChosenBackupSets(QList<TBackupSet*>* Value);
    TGetProductNameFunc OnGetProductName;
    // Forgets the sets: the store frees them during the deletion.
    void ForgetBackupSets();

    void SelectAll();
    void RemoveSelection();

    QLabel* LabelSelectBackupSetsToDelete = nullptr;
    QLabel* LabelBackupSets = nullptr;
    QListWidget* CheckListBoxBackupSets = nullptr;
    QMenu* PopupMenuSelectBackupSets = nullptr;
    QAction* miSelectAll = nullptr;
    QAction* miRemoveSelection = nullptr;

protected:
    void ShowPage() override;

private:
    void ItemChanged();
    QList<TBackupSet*> FBackupSets;
    QList<TBackupSet*>* FChosenBackupSets = nullptr;
    bool FFilling = false;
};

class TFrameBMDeleteBackupSetsConfirmation : public TFrameBMBase {
    Q_OBJECT
public:
    explicit TFrameBMDeleteBackupSetsConfirmation(QWidget* Parent);
    void SetChosenBackupSets(QList<TBackupSet*>* Value);
    [[nodiscard]] QList<TBackupSet*>* ChosenBackupSets() const { return FChosenBackupSets; }
    TGetProductNameFunc OnGetProductName;

    QLabel* LabelInfoBackupSetsToDelete = nullptr;
    QListWidget* CheckListBoxBackupSetsConfirmation = nullptr;
    QLabel* LabelConfirmationBackupSetsToDelete = nullptr;

protected:
    void ShowPage() override;

private:
    QList<TBackupSet*>* FChosenBackupSets = nullptr;
};
