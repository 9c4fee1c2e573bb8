/*
 * Builds the message dialog and the free functions that show it. The constructor adds OK, a hidden
 * check box and the image line to the panels inherited from TFormTextDlg, then an Escape action;
 * OK and Escape end the dialog only while it runs modally. Each Show function builds a form on the
 * stack, fills heading and body, runs it modally and, in the check-box variant, copies the box's
 * state back to the caller. The two message builders only assemble a heading and a formatted body
 * for the caller to show.
 */
#include "ui/dialogs/FMessageForm.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UModalRunner.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TMessageForm::TMessageForm(QWidget* Parent) : TFormTextDlg(Parent) {
    setObjectName(QStringLiteral("MessageForm"));
    PanelHeading->show();
    cxButtonOK = CreatePanelButton(PanelStatus, "cxButtonOK", 107);
    connect(cxButtonOK, &QPushButton::clicked, this, [this] {
        // The OK handler may delete the form, so the guard is checked before done(1) touches it.
        const QPointer<TMessageForm> self(this);
        if (OnOKPressed)
            OnOKPressed(this);
        if (self && IsRunningModal(*this))
            done(1);
    });

    cxCheckBox = new QCheckBox(PanelClient);
    cxCheckBox->setObjectName(QStringLiteral("cxCheckBox"));
    cxCheckBox->hide();
    ClientLayout->addWidget(cxCheckBox);
    ImageLine = CreateImageLine(PanelClient);
    ClientLayout->addWidget(ImageLine);

    // Escape reaches acCancel through the key preview, before any shortcut would.
    acCancel = new QAction(this);
    acCancel->setObjectName(QStringLiteral("acCancel"));
    acCancel->setShortcut(Qt::Key_Escape);
    connect(acCancel, &QAction::triggered, this, [this] {
        if (IsRunningModal(*this))
            done(2);
    });

    // AlignPanelButtonsRight comes last, after FormCreate and translation, so it lays out the OK
    // button with its final caption.
    FormCreate();
    TranslateComponent(this);
    AlignPanelButtonsRight(PanelStatus);
}

bool TMessageForm::KeyPreview(int Key) {
    // Every key other than Escape clicks OK, so in a modal run any previewed key ends the dialog
    // with 1 after OnOKPressed has run.
    if (Key == Qt::Key_Escape)
        acCancel->trigger();
    else
        cxButtonOK->click();
    return true;
}

void ShowMessageDialog(QWidget* Owner, const QString& Heading, const QString& Format, const QList<TFormatArg>& Args) {
    ShowMessageDialog(Owner, Heading, FormatBody(Format, Args));
}

void ShowMessageDialog(QWidget* Owner, const QString& Heading, const TDialogBody& Body) {
    TMessageForm form(Owner);
    // The heading goes through SetHeadline here, while the check-box variant writes the heading
    // label directly.
    TranslateComponent(&form);
    form.cxCheckBox->hide();
    form.SetHeadline(Heading);
    form.SetBody(Body);
    RunModal(form);
}

void ShowMessageDialogWithCheckbox(QWidget* Owner, const QString& Heading, const QString& Format,
                                   const QList<TFormatArg>& Args, const QString& CheckboxCaption, bool& Checked) {
    ShowMessageDialogWithCheckbox(Owner, Heading, FormatBody(Format, Args), CheckboxCaption, Checked);
}

void ShowMessageDialogWithCheckbox(QWidget* Owner, const QString& Heading, const TDialogBody& Body,
                                   const QString& CheckboxCaption, bool& Checked) {
    TMessageForm form(Owner);
    form.cxLabelHeading->setText(Heading);
    form.SetBody(Body);
    form.cxCheckBox->setVisible(!CheckboxCaption.trimmed().isEmpty());
    form.cxCheckBox->setText(CheckboxCaption);
    form.cxCheckBox->setChecked(Checked);
    RunModal(form);
    Checked = form.cxCheckBox->isChecked();
}

TNotOpenedMessage NotOpenedMessage(const QString& Target) {
    // Target is the only format argument, so the body text names it.
    return {LanguageText("String_Not_Opened_Heading"), FormatBody(LanguageText("String_Not_Opened_Text"), {Target})};
}

TNotOpenedMessage NotWebAddressMessage(const QString& Address) {
    return {LanguageText("String_Not_Opened_Heading"),
            FormatBody(LanguageText("String_Not_Opened_Not_Web_Text"), {Address})};
}
