#pragma once
#include "app/UMainPresenterSeams.h"

// The program's dialogs: the message and question routines of the dialog module, shown through the
// one modal runner. The drive-selection dialog is not wired yet: no drive is chosen.
class TMainDialogs : public IMainDialogs {
public:
    void ShowMessage(QWidget* Owner, const QString& Title, const QString& Text) override;
    void ShowMessageWithCheckbox(QWidget* Owner, const QString& Title, const QString& Text,
                                 const QString& CheckboxCaption, bool& Checked) override;
    bool ShowYesNoQuestionWithCheckbox(const QString& Title, const QString& Text, const QString& YesCaption,
                                       const QString& NoCaption, const QString& CheckboxCaption,
                                       bool& Checked) override;
    TRemovableDrive* SelectRemovableDrive(bool ShowVersionDLLOnly) override;
};
