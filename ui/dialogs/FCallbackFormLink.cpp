/*
 * Builds the consent form: the yes/no form plus a clickable link label, with Yes tied to the check
 * box. The label acts through an event filter rather than a signal and opens FLink through the
 * injected opener, first as a local file and then as a web address. When neither opens, the user
 * is told so. YesClicked is overridden so that an unticked box shows a message and leaves the
 * dialog open. The show routine sets Yes's enabled state from Checked itself.
 */
#include "ui/dialogs/FCallbackFormLink.h"
#include "foundation/UInternetInterface.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UModalRunner.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "platform/WinColor.h"
#include "ui/dialogs/FMessageForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TFormLinkedCallback::TFormLinkedCallback(QWidget* Parent, TURLOpener Opener)
    : TFormCallBack(Parent, TBuildOnly{}), FOpener(std::move(Opener)) {
    setObjectName(QStringLiteral("FormLinkedCallback"));
    LabelLink = new QLabel(PanelClient);
    LabelLink->setObjectName(QStringLiteral("LabelLink"));
    // The caption is shown literally, so markup in it is never interpreted.
    LabelLink->setTextFormat(Qt::PlainText);
    QFont font = LabelLink->font();
    font.setBold(true);
    font.setUnderline(true);
    LabelLink->setFont(font);
    QPalette palette = LabelLink->palette();
    palette.setColor(QPalette::WindowText, WinColor(0x171BC7));
    LabelLink->setPalette(palette);
    LabelLink->setCursor(Qt::PointingHandCursor);
    LabelLink->installEventFilter(this);
    // The link sits at the bottom of the client panel, above the separator line.
    ClientLayout->insertWidget(ClientLayout->indexOf(ImageLine), LabelLink, 0, Qt::AlignLeft);
    // Only changes of the box update Yes, so the initial state has to be set separately.
    connect(cxCheckbox, &QCheckBox::toggled, btnYes, &QPushButton::setEnabled);
    CallBackFormCreate();
}

void TFormLinkedCallback::YesClicked() {
    if (cxCheckbox->isChecked()) {
        done(6);
        return;
    }
    // done is not called here, so the dialog stays open until the user ticks the box or answers
    // No.
    ShowMessageDialog(nullptr, LanguageText("String_Newest_Maps_Title"),
                      LanguageText("String_Newest_Maps_Accept_Privacy_Policy"), {});
}

bool TFormLinkedCallback::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabelLink && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Reacting to the release inside the label means that pressing and then dragging off the
        // label opens nothing.
        if (mouse->button() == Qt::LeftButton && LabelLink->rect().contains(mouse->position().toPoint())) {
            // A local target is an absolute path the caller built from known parts (a file of the
            // program folder); anything else opens only as an http/https address, never through a
            // shell.
            if (!OpenLocalFile(FOpener, FLink) && !OpenURL(FOpener, FLink)) {
                // Without a desktop that opens it the link would do nothing visible: the user
                // learns the document or address to open (the link's caption when it has none).
                const TNotOpenedMessage message = NotOpenedMessage(FLink.isEmpty() ? LabelLink->text() : FLink);
                ShowMessageDialog(this, message.Heading, message.Body);
            }
            // The handled release is consumed whether or not opening succeeded; any other event
            // goes to the base filter.
            return true;
        }
    }
    return TFormCallBack::eventFilter(watched, event);
}

bool ShowLinkedConsentQuestion(const QString& Heading, const QString& Format, const QList<TFormatArg>& Args,
                               const QString& YesCaption, const QString& NoCaption, const QString& CheckboxCaption,
                               bool& Checked, const QString& LinkCaption, const QString& LinkTarget,
                               const TURLOpener& Opener) {
    return ShowLinkedConsentQuestion(Heading, FormatBody(Format, Args), YesCaption, NoCaption, CheckboxCaption, Checked,
                                     LinkCaption, LinkTarget, Opener);
}

bool ShowLinkedConsentQuestion(const QString& Heading, const TDialogBody& Body, const QString& YesCaption,
                               const QString& NoCaption, const QString& CheckboxCaption, bool& Checked,
                               const QString& LinkCaption, const QString& LinkTarget, const TURLOpener& Opener) {
    TFormLinkedCallback form(nullptr, Opener);
    AlignPanelButtonsRight(form.PanelStatus);
    form.SetHeadline(Heading);
    form.SetBody(Body);
    form.btnYes->setText(YesCaption);
    form.btnNo->setText(NoCaption);
    form.cxCheckbox->setText(CheckboxCaption);
    form.cxCheckbox->setChecked(Checked);
    // setChecked with the box's current value emits no toggled signal, so Yes's first enabled
    // state is set here explicitly.
    form.btnYes->setEnabled(Checked);
    form.LabelLink->setText(LinkCaption);
    form.FLink = LinkTarget;
    // Checked is written back after the dialog returns, whether the user answered Yes or No.
    const bool yes = RunModal(form) == 6;
    Checked = form.cxCheckbox->isChecked();
    return yes;
}
