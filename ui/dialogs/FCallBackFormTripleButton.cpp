/*
 * Extends the yes/no form with a Cancel button that closes with 2. It builds through the
 * build-only constructor so that the new button and its tags exist before CallBackFormCreate
 * translates the form. The show routine keeps each button's translated text unless a non-blank
 * caption is given, and returns RunModal's result unchanged.
 */
#include "ui/dialogs/FCallBackFormTripleButton.h"
#include "foundation/widgets/UModalRunner.h"
#include "foundation/widgets/UWidgetRoutines.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>

TFormCallbackTripleButton::TFormCallbackTripleButton(QWidget* Parent) : TFormCallBack(Parent, TBuildOnly{}) {
    setObjectName(QStringLiteral("FormCallbackTripleButton"));
    ButtonCancel = CreatePanelButton(PanelStatus, "ButtonCancel", 137);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
    setTabOrder(btnNo, ButtonCancel); // the status panel's buttons follow each other in the tab order
    SetComponentTag(btnYes, 122);
    SetComponentTag(btnNo, 123);
    SetComponentTag(ButtonCancel, 124);
    CallBackFormCreate();
    AlignPanelButtonsRight(PanelStatus);
}

// With the focus on neither Yes nor No (for example on Cancel or the body), Enter cancels, whereas
// the two-button form would answer Yes.
bool TFormCallbackTripleButton::KeyPreview(int Key) {
    if (Key == Qt::Key_Escape)
        ButtonCancel->click();
    else if (HasFocus(btnNo))
        btnNo->click();
    else if (HasFocus(btnYes))
        PressYes();
    else
        ButtonCancel->click();
    return true;
}

int ShowTripleButtonQuestion(const QString& Heading, const QString& Format, const QList<TFormatArg>& Args,
                             const QString& YesCaption, const QString& NoCaption, const QString& CancelCaption) {
    return ShowTripleButtonQuestion(Heading, FormatBody(Format, Args), YesCaption, NoCaption, CancelCaption);
}

int ShowTripleButtonQuestion(const QString& Heading, const TDialogBody& Body, const QString& YesCaption,
                             const QString& NoCaption, const QString& CancelCaption) {
    TFormCallbackTripleButton form;
    form.cxCheckbox->hide();
    form.SetHeadline(Heading);
    form.SetBody(Body);
    ReplaceCaptionUnlessBlank(form.btnYes, YesCaption);
    ReplaceCaptionUnlessBlank(form.btnNo, NoCaption);
    ReplaceCaptionUnlessBlank(form.ButtonCancel, CancelCaption);
    // The caller distinguishes three answers, so the raw modal result is returned rather than a
    // bool.
    return RunModal(form);
}
