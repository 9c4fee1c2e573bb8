#pragma once
#include "backup/FBackupWizardFrames.h"
#include "backup/UBackupManagerPresenter.h"
#include "foundation/widgets/FBaseDialog.h"
#include "ui/faces/UViewInterfaces.h"

#include <memory>
#include <vector>

class IStateSubject;
class TDevice;
class QPushButton;
class TPictureBox;

// What the three backup-manager wizards share: a fixed 594 x 375 white dialog centred on the
// screen, the hidden heading whose text is the window caption, PanelWizardFrame with the page
// frames (only the current one visible, filling it), a one-pixel line and the status panel with
// ButtonBack, ButtonNext and ButtonCancel. No button is a default button: Enter in an edit only
// updates its page. Escape, the close box and CloseWizard all pass the close request.
class TFormBMWizard : public TFormBaseDlg, public IViewBackupManager, public IView {
    Q_OBJECT
public:
    TFormBMWizard(const char* Name, IStateSubject* StateSubject);
    ~TFormBMWizard() override;

    // IViewBackupManager: a wizard does only what its own mode needs; the rest does nothing.
    void SetPresenter(IPresenterBackupManager* Presenter) override { FPresenter = Presenter; }
    void PopulateBackupSettings(const TDODeviceBackup&) override {}
    void PopulateRestoreSettings(const TDODeviceRestore&) override {}
    void PopulateDeleteBackupSetsSettings(const TDODeleteBackupSets&) override {}
    void NotifyBackupFinished() override {}
    void NotifyRestoreFinished() override {}
    void NotifyDeleteFinished() override {}
    void ResetAbortedState() override {}
    void UpdateAvailableSDCards(const TDODeviceBackup&) override {}
    void CloseWizard(bool Force) override;
    // IView
    QWidget* GetClientArea() override { return nullptr; }
    void Show(QWidget* Parent) override;

    void done(int result) override;

    TWizard* Wizard = nullptr;
    QWidget* PanelWizardFrame = nullptr;
    TPictureBox* ImageLine = nullptr;
    QPushButton* ButtonBack = nullptr;
    QPushButton* ButtonNext = nullptr;
    QPushButton* ButtonCancel = nullptr;
    TFrameBMProgress* FrameProgress = nullptr;

    [[nodiscard]] bool HasFinished() const { return FHasFinished; }

protected:
    // Adds a frame to PanelWizardFrame and its page to the wizard (in display order).
    template <typename T> T* AddFrame() {
        auto* frame = new T(PanelWizardFrame);
        AddPage(frame);
        return frame;
    }
    void AddPage(TFrameBMBase* Frame);
    // Ends the construction: caption, buttons placed, events connected.
    void FinishCreate();
    void FormShow() override;
    bool KeyPreview(int Key) override;

    // What the wizard of a mode does.
    virtual void PopulatePages() = 0;
    virtual void PageUpdate(TWizardPage* Page) = 0;
    virtual void PageLeaving(TWizardPage* Page) = 0;
    // Starts the work with the progress page as its sink.
    virtual void StartWork() = 0;
    virtual void ButtonCancelClick();
    [[nodiscard]] virtual bool CloseQuery() const;

    void SetNextCaption(const char* Key);
    [[nodiscard]] bool IsCurrent(const TFrameBMBase* Frame) const;
    void Finished();
    [[nodiscard]] std::shared_ptr<TDevice> Device() const;

    IPresenterBackupManager* FPresenter = nullptr;
    IStateSubject* FStateSubject;
    bool FIsAlreadyShown = false;
    bool FHasFinished = false;
    bool FForceCloseWizard = false;

private:
    void ButtonNextClick();
    void ButtonBackClick();
};

// The drives a wizard keeps: clones, since the drive list frees its own objects at every refresh.
class TWizardCards {
public:
    // Replaces the clones by clones of Drives and hands back the old ones, so the caller can find
    // what pointed at them again (Find) before they go.
    [[nodiscard]] std::vector<std::unique_ptr<TRemovableDrive>> Assign(const QList<TRemovableDrive*>& Drives);
    // After a refresh of the drive list: clones of Drives in place of the old ones, Chosen and the
    // card page's choice found again by their volumes (or none), the page filled again.
    void Refresh(const QList<TRemovableDrive*>& Drives, TRemovableDrive*& Chosen, TFrameBMSelectSDCard* Page);
    // The clone of that volume (CardIdentity), or none.
    [[nodiscard]] TRemovableDrive* Find(const TRemovableDrive* Drive) const;
    [[nodiscard]] QList<TRemovableDrive*> List() const;
    [[nodiscard]] int Count() const { return int(FCards.size()); }

private:
    std::vector<std::unique_ptr<TRemovableDrive>> FCards;
};

class TFormBackupDeviceWizard : public TFormBMWizard {
    Q_OBJECT
public:
    explicit TFormBackupDeviceWizard(IStateSubject* StateSubject);
    ~TFormBackupDeviceWizard() override;

    void PopulateBackupSettings(const TDODeviceBackup& DODeviceBackup) override;
    void NotifyBackupFinished() override;
    void ResetAbortedState() override;
    void UpdateAvailableSDCards(const TDODeviceBackup& DODeviceBackup) override;

    [[nodiscard]] bool Aborted() const { return FrameProgress->Aborted(); }
    void SetAborted(bool Value) { FrameProgress->SetAborted(Value); }
    [[nodiscard]] QString TargetFolder() const { return FTargetFolder; }
    [[nodiscard]] TRemovableDrive* ChosenSDCard() const { return FChosenSDCard; }

    TFrameBMWelcome* FrameWelcome = nullptr;
    TFrameBMBackupSDCard* FrameBackupSDCard = nullptr;
    TFrameBMSelectSDCard* FrameSelectSDCard = nullptr;
    TFrameBMSelectBackupTarget* FrameSelectBackupTarget = nullptr;
    TFrameBMConfirmation* FrameConfirmation = nullptr;

protected:
    void PopulatePages() override;
    void PageUpdate(TWizardPage* Page) override;
    void PageLeaving(TWizardPage* Page) override;
    void StartWork() override;
    void ButtonCancelClick() override;
    [[nodiscard]] bool CloseQuery() const override;

private:
    void CheckTarget();
    void BuildConfirmation();
    [[nodiscard]] qint64 FlashUsed() const;
    [[nodiscard]] qint64 CardUsed() const;

    bool FBackupSDCard = false;
    TWizardCards FAvailableSDCards;
    TRemovableDrive* FChosenSDCard = nullptr;
    QString FDescription;
    QString FTargetFolder;
    bool FCancelDisabled = false;
};

// The folder a backup may be written to: absolute, on no removable or optical volume, holding no
// such volume's root, and not inside the device's flash or the chosen card (a backup would copy
// into what it reads). Target is trimmed.
[[nodiscard]] bool IsUnsupportedBackupTarget(const QString& Target, const QString& FlashRoot, const QString& CardRoot);
// The bytes an ordinary user may still write to the folder part of Target (up to its last
// delimiter); 0 when that folder does not exist or the system cannot answer.
[[nodiscard]] qint64 BackupTargetFreeBytes(const QString& Target);

class TFormRestoreDeviceWizard : public TFormBMWizard {
    Q_OBJECT
public:
    explicit TFormRestoreDeviceWizard(IStateSubject* StateSubject);
    ~TFormRestoreDeviceWizard() override;

    void PopulateRestoreSettings(const TDODeviceRestore& DODeviceRestore) override;
    void NotifyRestoreFinished() override;
    void UpdateAvailableSDCards(const TDODeviceBackup& DODeviceBackup) override;

    [[nodiscard]] TBackupSet* ChosenBackupSet() const { return FChosenBackupSet; }
    [[nodiscard]] TRemovableDrive* ChosenSDCard() const { return FChosenSDCard; }

    TFrameBMWelcome* FrameWelcome = nullptr;
    TFrameBMSelectBackupSet* FrameSelectBackupSet = nullptr;
    TFrameBMBackupDataMissing* FrameBackupDataMissing = nullptr;
    TFrameBMSelectSDCard* FrameSelectSDCard = nullptr;
    TFrameBMConfirmation* FrameConfirmation = nullptr;

protected:
    void PopulatePages() override;
    void PageUpdate(TWizardPage* Page) override;
    void PageLeaving(TWizardPage* Page) override;
    void StartWork() override;

private:
    void UpdateSDCardLabel();
    void SetPathsOfChosenSet();
    void BuildConfirmation();
    [[nodiscard]] bool SDCardLargeEnough() const;
    [[nodiscard]] bool HasCompleteBackupSet() const;

    std::shared_ptr<IBackupSetIterator> FAvailableBackupSets;
    TBackupSet* FChosenBackupSet = nullptr;
    bool FRestoreSDCard = false;
    bool FHasDriveList = false;
    TWizardCards FAvailableSDCards;
    TRemovableDrive* FChosenSDCard = nullptr;
    QString FSourceFolder;
};

class TFormDeleteBackupSetsWizard : public TFormBMWizard {
    Q_OBJECT
public:
    TFormDeleteBackupSetsWizard();
    ~TFormDeleteBackupSetsWizard() override;

    void PopulateDeleteBackupSetsSettings(const TDODeleteBackupSets& DODeleteBackupSets) override;
    void NotifyDeleteFinished() override;

    [[nodiscard]] const QList<TBackupSet*>& ChosenBackupSets() const { return FChosenBackupSets; }

    TFrameBMDeleteBackupSetsSelection* FrameSelection = nullptr;
    TFrameBMBackupDataMissing* FrameBackupDataMissing = nullptr;
    TFrameBMDeleteBackupSetsConfirmation* FrameConfirmation = nullptr;

protected:
    void PopulatePages() override;
    void PageUpdate(TWizardPage* Page) override;
    void PageLeaving(TWizardPage* Page) override;
    void StartWork() override;

private:
    [[nodiscard]] TBackupSet* FirstSetWithMissingData() const;
    void LookForMissingData();
    void RelocateCurrentSet();

    std::shared_ptr<IBackupSetIterator> FAvailableBackupSets;
    QList<TBackupSet*> FChosenBackupSets;
    TBackupSet* FCurrentBackupSet = nullptr;
    // Sets moved to the folder the user found them in: written to the record only when the user
    // finishes the wizard, so a cancel leaves every record as it was.
    QList<TBackupSet*> FRelocatedSets;
};

// The presenter's wizard factory: the program's form of each mode. StateSubject gives the
// connected device (its flash figures and root); it outlives every wizard.
[[nodiscard]] TBackupWizardFactory MakeBackupWizardFactory(IStateSubject* StateSubject);
