#pragma once
#include "foundation/URtfText.h"
#include "ui/dialogs/FConfirmDelete.h"
#include "ui/dialogs/FConfirmInstallation.h"
#include "ui/dialogs/FMemoryPreview.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TRemovableDrive;

// What the installation confirmation shows: the text, the warning lines, the choices enabled and
// the SD card's drive ("F:", empty without a current drive).
struct TInstallationConfirmation {
    QString InstallationText;
    QStringList Warnings;
    bool EnableDevice = false;
    bool EnableSDCard = false;
    QString AssignedSDCardDrive;
};

// The texts the delete confirmation shows for the targets ticked that not every item lies on;
// empty for the others.
struct TDeleteNotAllWarnings {
    QString NotAllOnDevice;
    QString NotAllOnSDCard;
    QString NotAllOnPC;
    bool operator==(const TDeleteNotAllWarnings&) const = default;
};

// What the delete confirmation shows: the text, the warning lines, the targets enabled, whether
// every item lies on each, and what answers the not-all texts whenever the ticks change.
struct TDeleteConfirmation {
    QString DeleteText;
    QStringList Warnings;
    bool EnableDevice = false;
    bool EnableSDCard = false;
    bool EnablePC = false;
    bool AllOnDevice = false;
    bool AllOnSDCard = false;
    bool AllOnPC = false;
    std::function<TDeleteNotAllWarnings(TDeleteTargets Ticked)> OnSelectionChanged;
};

// The message and question dialogs the presenter shows. Texts come finished (never formatted again).
class IMainDialogs {
public:
    virtual ~IMainDialogs() = default;
    virtual void ShowMessage(QWidget* Owner, const QString& Title, const QString& Text) = 0;
    virtual void ShowMessageWithCheckbox(QWidget* Owner, const QString& Title, const QString& Text,
                                         const QString& CheckboxCaption, bool& Checked) = 0;
    // True for Yes.
    virtual bool ShowYesNoQuestionWithCheckbox(const QString& Title, const QString& Text, const QString& YesCaption,
                                               const QString& NoCaption, const QString& CheckboxCaption,
                                               bool& Checked) = 0;
    // The drive the user picked in the drive-selection dialog (prepared cards only with the flag),
    // nullptr when none. It is the drive list's own object, valid until the list's next refresh.
    virtual TRemovableDrive* SelectRemovableDrive(bool ShowVersionDLLOnly) = 0;
    // The install requests' dialogs; the defaults answer No, Cancel (itNone) and Cancel.
    virtual bool ShowYesNoQuestion(const QString& Title, const QString& Text, const QString& YesCaption,
                                   const QString& NoCaption);
    virtual TInstallationTarget ShowConfirmInstallation(const TInstallationConfirmation& Confirmation);
    virtual bool ShowMemoryPreview(TMemoryPreviewType Type, qint64 CurrentUsed, qint64 CurrentFree, qint64 PreviewUsed,
                                   qint64 PreviewFree, bool EnableOk);
    // The consent question with a link to the document it refers to: Yes only with the box ticked
    // (Checked gives its first state and receives its last); the default answers No.
    virtual bool ShowLinkedConsentQuestion(const QString& Heading, const TDialogBody& Body, const QString& YesCaption,
                                           const QString& NoCaption, const QString& CheckboxCaption, bool& Checked,
                                           const QString& LinkCaption, const QString& LinkTarget);
    // The delete confirmation: true for OK, Targets then holds the targets ticked. The default
    // answers Cancel.
    virtual bool ShowConfirmDelete(const TDeleteConfirmation& Confirmation, TDeleteTargets& Targets);
};
