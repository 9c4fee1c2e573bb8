#pragma once
#include "foundation/UFormatText.h"
#include "ui/dialogs/FBaseTextDlg.h"

class QCheckBox;
class QPushButton;
class TPictureBox;

// The yes/no question: a heading, a body, an optional check box and the buttons Yes (modal result
// 6) and No (7). Enter clicks No when No has the focus and Yes otherwise; Escape clicks No.
class TFormCallBack : public TFormTextDlg {
    Q_OBJECT
public:
    explicit TFormCallBack(QWidget* Parent = nullptr);

    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;
    QCheckBox* cxCheckbox = nullptr;
    TPictureBox* ImageLine = nullptr;

protected:
    // Descendants build their own components first and then run CallBackFormCreate themselves, so
    // the language table sees every component under the descendant's form name.
    struct TBuildOnly {};
    TFormCallBack(QWidget* Parent, TBuildOnly);
    // The creation handler: buttons right-aligned, texts from the language table, the window
    // title from the translated heading.
    void CallBackFormCreate();

    bool KeyPreview(int Key) override;
    // Yes's handler; the modal result 6 here.
    virtual void YesClicked();
    // Clicks Yes, or runs Yes's handler when the button is disabled (a key press still answers).
    void PressYes();
    [[nodiscard]] bool HasFocus(const QWidget* Widget) const;
};

// True for Yes. Yes and No show the texts of "String_Callback_Button_Yes" and "..._No" unless a
// caption is given that is not blank after trimming.
bool ShowYesNoQuestion(const QString& Heading, const QString& Format, const QList<TFormatArg>& Args,
                       const QString& YesCaption, const QString& NoCaption);
bool ShowYesNoQuestion(const QString& Heading, const TDialogBody& Body, const QString& YesCaption,
                       const QString& NoCaption);
// True for Yes. The captions are taken as given (a blank caption gives a blank button); Checked
// gives the box's first state and receives its last, whichever button closed the dialog.
bool ShowYesNoQuestionWithCheckbox(const QString& Heading, const QString& Format, const QList<TFormatArg>& Args,
                                   const QString& YesCaption, const QString& NoCaption, const QString& CheckboxCaption,
                                   bool& Checked);
bool ShowYesNoQuestionWithCheckbox(const QString& Heading, const TDialogBody& Body, const QString& YesCaption,
                                   const QString& NoCaption, const QString& CheckboxCaption, bool& Checked);

// A caption given to a show routine replaces the button's text unless it is blank after trimming.
void ReplaceCaptionUnlessBlank(QPushButton* Button, const QString& Caption);
