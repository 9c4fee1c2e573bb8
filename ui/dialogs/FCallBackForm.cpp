/*
 * Builds the yes/no question form and the show routines that fill and run it. Building is split
 * from the creation handler so that descendants can add components before CallBackFormCreate
 * translates the form; the public constructor runs the handler at once. Yes goes through the
 * virtual YesClicked, so a descendant can refuse to close, and PressYes lets a key answer even
 * while Yes is disabled. Each show routine builds a form on the stack and sets its texts after
 * construction, so they replace the translated ones. It then runs the form modally and compares
 * the result with 6.
 */
#include "ui/dialogs/FCallBackForm.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UModalRunner.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

TFormCallBack::TFormCallBack(QWidget* Parent) : TFormCallBack(Parent, TBuildOnly{}) {
    setObjectName(QStringLiteral("FormCallBack"));
    CallBackFormCreate();
}

TFormCallBack::TFormCallBack(QWidget* Parent, TBuildOnly) : TFormTextDlg(Parent) {
    PanelHeading->show();
    btnYes = CreatePanelButton(PanelStatus, "btnYes", 137);
    btnNo = CreatePanelButton(PanelStatus, "btnNo", 137);
    connect(btnYes, &QPushButton::clicked, this, [this] { YesClicked(); });
    // No closes the dialog directly with 7, so descendants cannot intercept it the way they can
    // with Yes.
    connect(btnNo, &QPushButton::clicked, this, [this] { done(7); });

    cxCheckbox = new QCheckBox(PanelClient);
    cxCheckbox->setObjectName(QStringLiteral("cxCheckbox"));
    ClientLayout->addWidget(cxCheckbox);
    ImageLine = CreateImageLine(PanelClient);
    ClientLayout->addWidget(ImageLine);
}

void TFormCallBack::CallBackFormCreate() {
    FormCreate();
    QPalette palette = cxCheckbox->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Window, Qt::white);
    cxCheckbox->setPalette(palette);
    AlignPanelButtonsRight(PanelStatus);
    TranslateComponent(this);
    setWindowTitle(Headline());
}

// Any key other than Escape that reaches here answers the way Enter does. The method always
// returns true, so every key passed in counts as handled.
bool TFormCallBack::KeyPreview(int Key) {
    if (Key == Qt::Key_Escape) {
        btnNo->click();
        return true;
    }
    if (HasFocus(btnNo))
        btnNo->click();
    else
        PressYes();
    return true;
}

void TFormCallBack::YesClicked() {
    done(6);
}

// QAbstractButton::click does nothing on a disabled button, so the handler is called directly
// instead.
void TFormCallBack::PressYes() {
    if (btnYes->isEnabled())
        btnYes->click();
    else
        YesClicked();
}

bool TFormCallBack::HasFocus(const QWidget* Widget) const {
    return focusWidget() == Widget;
}

void ReplaceCaptionUnlessBlank(QPushButton* Button, const QString& Caption) {
    if (!Caption.trimmed().isEmpty())
        Button->setText(Caption);
}

bool ShowYesNoQuestion(const QString& Heading, const QString& Format, const QList<TFormatArg>& Args,
                       const QString& YesCaption, const QString& NoCaption) {
    return ShowYesNoQuestion(Heading, FormatBody(Format, Args), YesCaption, NoCaption);
}

bool ShowYesNoQuestion(const QString& Heading, const TDialogBody& Body, const QString& YesCaption,
                       const QString& NoCaption) {
    TFormCallBack form;
    // These are the default captions; the caption arguments replace them only when they are not
    // blank.
    form.btnYes->setText(LanguageText("String_Callback_Button_Yes"));
    form.btnNo->setText(LanguageText("String_Callback_Button_No"));
    form.cxCheckbox->hide();
    form.SetHeadline(Heading);
    form.SetBody(Body);
    ReplaceCaptionUnlessBlank(form.btnYes, YesCaption);
    ReplaceCaptionUnlessBlank(form.btnNo, NoCaption);
    // Only Yes's 6 gives true; No's 7 and any other modal result give false.
    return RunModal(form) == 6;
}

bool ShowYesNoQuestionWithCheckbox(const QString& Heading, const QString& Format, const QList<TFormatArg>& Args,
                                   const QString& YesCaption, const QString& NoCaption, const QString& CheckboxCaption,
                                   bool& Checked) {
    return ShowYesNoQuestionWithCheckbox(Heading, FormatBody(Format, Args), YesCaption, NoCaption, CheckboxCaption,
                                         Checked);
}

bool ShowYesNoQuestionWithCheckbox(const QString& Heading, const TDialogBody& Body, const QString& YesCaption,
                                   const QString& NoCaption, const QString& CheckboxCaption, bool& Checked) {
    TFormCallBack form;
    // Unlike ShowYesNoQuestion, no default is loaded first, so an empty caption leaves the button
    // blank.
    form.btnYes->setText(YesCaption);
    form.btnNo->setText(NoCaption);
    form.SetHeadline(Heading);
    form.SetBody(Body);
    form.cxCheckbox->setText(CheckboxCaption);
    form.cxCheckbox->setChecked(Checked);
    const bool yes = RunModal(form) == 6;
    // Read after the dialog has returned, whichever way it closed, so a change the user made
    // before answering No still reaches the caller.
    Checked = form.cxCheckbox->isChecked();
    return yes;
}
