#include "app/UMainDialogs.h"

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

bool TMainDialogs::ShowYesNoQuestionWithCheckbox(const QString& Title, const QString& Text, const QString& YesCaption,
                                                 const QString& NoCaption, const QString& CheckboxCaption,
                                                 bool& Checked) {
    return ::ShowYesNoQuestionWithCheckbox(Title, TDialogBody(Text), YesCaption, NoCaption, CheckboxCaption, Checked);
}

TRemovableDrive* TMainDialogs::SelectRemovableDrive(bool) {
    return nullptr;
}
