/*
 * Implements the presenter's dialogs with the application's forms. The message and question calls
 * wrap their text in a TDialogBody and hand it to the free dialog functions. The drive,
 * installation and delete dialogs are built, filled from their arguments and run modally, and only
 * a result of 1 counts as OK. SelectRemovableDrive depends on FDrives, and the consent question
 * passes FOpener on for its link.
 */
#include "app/core/UMainDialogs.h"

#include "foundation/URtfText.h"
#include "foundation/widgets/UModalRunner.h"
#include "ui/dialogs/FCallBackForm.h"
#include "ui/dialogs/FCallbackFormLink.h"
#include "ui/dialogs/FConfirmDelete.h"
#include "ui/dialogs/FConfirmInstallation.h"
#include "ui/dialogs/FMemoryPreview.h"
#include "ui/dialogs/FMessageForm.h"
#include "ui/dialogs/FSelectRemovableDriveDlg.h"

void TMainDialogs::ShowMessage(QWidget* Owner, const QString& Title, const QString& Text) {
    ShowMessageDialog(Owner, Title, TDialogBody(Text));
}

void TMainDialogs::ShowMessageWithCheckbox(QWidget* Owner, const QString& Title, const QString& Text,
                                           const QString& CheckboxCaption, bool& Checked) {
    ShowMessageDialogWithCheckbox(Owner, Title, TDialogBody(Text), CheckboxCaption, Checked);
}

bool TMainDialogs::ShowYesNoQuestionWithCheckbox(const QString& Title, const QString& Text, const QString& YesCaption,
                                                 const QString& NoCaption, const QString& CheckboxCaption,
                                                 bool& Checked) {
    // The leading :: reaches the free function of the same name instead of calling this member
    // again.
    return ::ShowYesNoQuestionWithCheckbox(Title, TDialogBody(Text), YesCaption, NoCaption, CheckboxCaption, Checked);
}

TRemovableDrive* TMainDialogs::SelectRemovableDrive(bool ShowVersionDLLOnly) {
    // Without a drive list there is nothing to choose from, so the answer is nullptr and no dialog
    // is shown.
    if (FDrives == nullptr)
        return nullptr;
    TFormSelectRemovableDriveDlg dialog;
    dialog.SetSelectableDrives(FDrives);
    dialog.SetShowVersionDLLOnly(ShowVersionDLLOnly);
    // The selection is read only for result 1; any other result answers nullptr. The drive
    // returned is an object of FDrives.
    return RunModal(dialog) == 1 ? dialog.SelectedDrive() : nullptr;
}

bool TMainDialogs::ShowYesNoQuestion(const QString& Title, const QString& Text, const QString& YesCaption,
                                     const QString& NoCaption) {
    return ::ShowYesNoQuestion(Title, TDialogBody(Text), YesCaption, NoCaption);
}

TInstallationTarget TMainDialogs::ShowConfirmInstallation(const TInstallationConfirmation& Confirmation) {
    TFormConfirmInstallation dialog;
    dialog.SetInstallationText(Confirmation.InstallationText);
    dialog.SetWarningText(Confirmation.Warnings);
    dialog.SetEnableDevice(Confirmation.EnableDevice);
    dialog.SetEnableSDCard(Confirmation.EnableSDCard);
    dialog.SetAssignedSDCardDrive(Confirmation.AssignedSDCardDrive);
    // Any result other than 1 gives itNone, the same as the default's cancel.
    return RunModal(dialog) == 1 ? dialog.InstallationTarget() : itNone;
}

bool TMainDialogs::ShowMemoryPreview(TMemoryPreviewType Type, qint64 CurrentUsed, qint64 CurrentFree,
                                     qint64 PreviewUsed, qint64 PreviewFree, bool EnableOk) {
    // The memory preview is shown with no owner widget.
    return ::ShowMemoryPreview(nullptr, Type, CurrentUsed, CurrentFree, PreviewUsed, PreviewFree, EnableOk);
}

bool TMainDialogs::ShowLinkedConsentQuestion(const QString& Heading, const TDialogBody& Body, const QString& YesCaption,
                                             const QString& NoCaption, const QString& CheckboxCaption, bool& Checked,
                                             const QString& LinkCaption, const QString& LinkTarget) {
    return ::ShowLinkedConsentQuestion(Heading, Body, YesCaption, NoCaption, CheckboxCaption, Checked, LinkCaption,
                                       LinkTarget, FOpener);
}

bool TMainDialogs::ShowConfirmDelete(const TDeleteConfirmation& Confirmation, TDeleteTargets& Targets) {
    TFormConfirmDelete dialog;
    dialog.SetDeleteText(Confirmation.DeleteText);
    dialog.SetWarningText(Confirmation.Warnings);
    dialog.SetEnableDevice(Confirmation.EnableDevice);
    dialog.SetEnableSDCard(Confirmation.EnableSDCard);
    dialog.SetEnablePC(Confirmation.EnablePC);
    dialog.AllOnDevice = Confirmation.AllOnDevice;
    dialog.AllOnSDCard = Confirmation.AllOnSDCard;
    dialog.AllOnPC = Confirmation.AllOnPC;
    // Confirmation is captured by reference; the dialog and this lambda are destroyed at the end
    // of this function, while the caller's Confirmation is still alive.
    dialog.OnSelectionChanged = [&Confirmation](TFormConfirmDelete* Sender) {
        // Without a callback, the not-all texts stay as the form has them.
        if (!Confirmation.OnSelectionChanged)
            return;
        // On each tick change, asks for the texts matching the ticked targets and sets all three;
        // an empty string is the answer for a target that needs no warning.
        const TDeleteNotAllWarnings warnings = Confirmation.OnSelectionChanged(Sender->DeleteTargets());
        Sender->SetWarningNotAllOnDevice(warnings.NotAllOnDevice);
        Sender->SetWarningNotAllOnSDCard(warnings.NotAllOnSDCard);
        Sender->SetWarningNotAllOnPC(warnings.NotAllOnPC);
    };
    const bool ok = RunModal(dialog) == 1;
    // Targets is reset on cancel, so the caller never reads the ticks of a dialog that was
    // dismissed.
    Targets = ok ? dialog.DeleteTargets() : TDeleteTargets();
    return ok;
}
