#pragma once
#include "ui/dialogs/FCallBackForm.h"

// The yes/no/cancel question: Yes (6), No (7) and ButtonCancel (2), tagged 122, 123 and 124.
// Enter clicks the focused Yes or No and Cancel otherwise; Escape clicks Cancel.
class TFormCallbackTripleButton : public TFormCallBack {
    Q_OBJECT
public:
    explicit TFormCallbackTripleButton(QWidget* Parent = nullptr);

    QPushButton* ButtonCancel = nullptr;

protected:
    bool KeyPreview(int Key) override;
};

// The modal result: 6 Yes, 7 No, 2 Cancel (also the close box). Each caption that is not blank
// after trimming replaces the button's translated text.
int ShowTripleButtonQuestion(const QString& Heading, const QString& Format, const QList<TFormatArg>& Args,
                             const QString& YesCaption, const QString& NoCaption, const QString& CancelCaption);
int ShowTripleButtonQuestion(const QString& Heading, const TDialogBody& Body, const QString& YesCaption,
                             const QString& NoCaption, const QString& CancelCaption);
