/*
 * Implements the main presenter's dialog seam. Each message or question wraps its text in a
 * TDialogBody and hands it to the shared dialog routines. The drive choice runs the
 * removable-drive dialog modally over FDrives.
 */
#include "app/UMainDialogs.h"

#include "device/dialogs/FSelectRemovableDriveDlg.h"
#include "foundation/UModalRunner.h"
#include "foundation/URtfText.h"
#include "ui/FCallBackForm.h"
#include "ui/FMessageForm.h"

void TMainDialogs::ShowMessage(QWidget* Owner, const QString& Title, const QString& Text) {
    ShowMessageDialog(Owner, Title, TDialogBody(Text));
}

void TMainDialogs::ShowMessageWithCheckbox(QWidget* Owner, const QString& Title, const QString& Text,
                                           const QString& CheckboxCaption, bool& Checked) {
    ShowMessageDialogWithCheckbox(Owner, Title, TDialogBody(Text), CheckboxCaption, Checked);
}

// The global routine is called through :: because this member has the same name and hides it.
bool TMainDialogs::ShowYesNoQuestionWithCheckbox(const QString& Title, const QString& Text, const QString& YesCaption,
                                                 const QString& NoCaption, const QString& CheckboxCaption,
                                                 bool& Checked) {
    return ::ShowYesNoQuestionWithCheckbox(Title, TDialogBody(Text), YesCaption, NoCaption, CheckboxCaption, Checked);
}

// With no drive list nothing is shown and nullptr is answered.
TRemovableDrive* TMainDialogs::SelectRemovableDrive(bool ShowVersionDLLOnly) {
    if (FDrives == nullptr)
        return nullptr;
    TFormSelectRemovableDriveDlg dialog;
    dialog.SetSelectableDrives(FDrives);
    dialog.SetShowVersionDLLOnly(ShowVersionDLLOnly);
    // Only a modal result of 1 yields the selected drive; any other result gives nullptr.
    return RunModal(dialog) == 1 ? dialog.SelectedDrive() : nullptr;
}
