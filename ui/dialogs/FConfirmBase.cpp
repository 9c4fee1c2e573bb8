/*
 * Builds the shared frame of the confirmation forms: a text label, a layout for a descendant's
 * choices, a red warning area, a separator line and OK/Cancel. A descendant constructs through the
 * protected constructor, fills ChoiceLayout and then calls ConfirmFormCreate. It uses UpdateOk and
 * ShowWarnings to react when the choices change. The buttons are aligned again on every resize so
 * they stay at the right edge as the status panel's width changes.
 */
#include "ui/dialogs/FConfirmBase.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

TFormConfirmBase::TFormConfirmBase(QWidget* Parent, const char* FormName, const char* LabelName)
    : TFormBaseDlg(Parent) {
    setObjectName(QLatin1String(FormName));
    PanelHeading->show();

    TextLabel = CreatePlainLabel(PanelClient, LabelName, true); // the presenter's text may carry item names

    cxRichEditWarning = new QTextEdit(PanelClient);
    cxRichEditWarning->setObjectName(QStringLiteral("cxRichEditWarning"));
    cxRichEditWarning->setReadOnly(true);
    cxRichEditWarning->setTextInteractionFlags(Qt::TextSelectableByMouse); // no caret
    // The warning area never takes keyboard focus, so tabbing moves only between the choices and
    // the buttons.
    cxRichEditWarning->setFocusPolicy(Qt::NoFocus);
    cxRichEditWarning->setFrameShape(QFrame::NoFrame);
    cxRichEditWarning->document()->setDocumentMargin(0); // the lines start where the text above does
    QFont body = font();
    body.setBold(false);
    cxRichEditWarning->setFont(body);
    QPalette palette = cxRichEditWarning->palette();
    palette.setColor(QPalette::Text, QColor(223, 0, 5));
    cxRichEditWarning->setPalette(palette);

    ImageLine = CreateImageLine(PanelClient);
    // This layout has no parent of its own; it becomes part of the client layout when it is added
    // below.
    ChoiceLayout = new QVBoxLayout;
    ChoiceLayout->setSpacing(2);
    auto* client = new QVBoxLayout(PanelClient);
    client->setContentsMargins(15, 6, 15, 4);
    client->setSpacing(6);
    client->addWidget(TextLabel);
    client->addLayout(ChoiceLayout);
    // The stretch factor of 1 gives any spare height to the warning area, so the label and choices
    // keep their natural size.
    client->addWidget(cxRichEditWarning, 1);
    client->addWidget(ImageLine);

    cxButtonOK = CreatePanelButton(PanelStatus, "cxButtonOK", 107);
    cxButtonCancel = CreatePanelButton(PanelStatus, "cxButtonCancel", 107);
    connect(cxButtonOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(cxButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TFormConfirmBase::ConfirmFormCreate() {
    TranslateComponent(this);
    FormCreate();
    AlignPanelButtonsRight(PanelStatus);
}

void TFormConfirmBase::UpdateOk(bool Enabled) {
    cxButtonOK->setEnabled(Enabled);
    (Enabled ? cxButtonOK : cxButtonCancel)->setFocus(Qt::OtherFocusReason);
}

void TFormConfirmBase::ShowWarnings(const QStringList& Lines) {
    // An empty list clears the area instead of setting an empty text.
    if (Lines.isEmpty())
        cxRichEditWarning->clear();
    else
        cxRichEditWarning->setPlainText(Lines.join(u'\n'));
}

bool TFormConfirmBase::KeyPreview(int Key) {
    return OkCancelKeyPreview(Key, cxButtonOK, cxButtonCancel);
}

void TFormConfirmBase::resizeEvent(QResizeEvent* event) {
    TFormBaseDlg::resizeEvent(event);
    AlignPanelButtonsRight(PanelStatus);
}
