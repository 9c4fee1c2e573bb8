/*
 * Builds and runs a fixed-size modal dialog that shows caller-supplied RTF, converted to HTML,
 * under a bold plain-text heading, with a single OK button. DescriptionShowModal creates the
 * dialog on the stack, fills the heading and the browser, and blocks in RunModal until OK is
 * clicked. Return, Enter and Escape all click OK. Focus that enters the text browser is pushed
 * back to OK, so those keys keep reaching the dialog's own key handler.
 */
#include "app/settings/FDescriptionRTF.h"
#include "foundation/URtfText.h"
#include "foundation/widgets/FBaseDialog.h"
#include "foundation/widgets/UModalRunner.h"
#include "foundation/widgets/UWidgetRoutines.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

TFormRTFDescription::TFormRTFDescription(QWidget* Owner) : QDialog(Owner) {
    setObjectName(QStringLiteral("FormRTFDescription"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(519, 400);

    auto* heading = new QFrame(this);
    heading->setObjectName(QStringLiteral("PanelHeading"));
    heading->setAutoFillBackground(true);
    heading->setBackgroundRole(QPalette::Base);
    LabelHeading = new QLabel(heading);
    LabelHeading->setObjectName(QStringLiteral("LabelHeading"));
    // Plain text, so a caption holding markup characters shows as typed and not as rich text.
    LabelHeading->setTextFormat(Qt::PlainText);
    QFont font = LabelHeading->font();
    font.setBold(true);
    LabelHeading->setFont(font);
    auto* headingLayout = new QVBoxLayout(heading);
    headingLayout->setContentsMargins(15, 12, 15, 12);
    headingLayout->addWidget(LabelHeading);

    RichEditDescription = new QTextBrowser(this);
    RichEditDescription->setObjectName(QStringLiteral("RichEditDescription"));
    // Links neither navigate inside the browser nor open externally, so clicking one leaves the
    // description as it is.
    RichEditDescription->setOpenLinks(false);
    RichEditDescription->setOpenExternalLinks(false);
    RichEditDescription->setFrameShape(QFrame::NoFrame);
    // The filter lets eventFilter move focus off the browser as soon as the browser receives it.
    RichEditDescription->installEventFilter(this);

    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("PanelStatus"));
    status->setFixedHeight(45);
    ButtonOk = CreatePanelButton(status, "ButtonOk", 90);
    ButtonOk->setText(QStringLiteral("OK"));
    ButtonOk->setDefault(true);
    // done(Accepted) ends the modal loop that RunModal started.
    connect(ButtonOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(heading);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(15, 15, 15, 15);
    body->addWidget(RichEditDescription);
    layout->addLayout(body, 1);
    layout->addWidget(status);
}

QString TFormRTFDescription::PrepareText(const QString& Text) {
    QString prepared = Text;
    // Example: "a \par b" becomes "a\par\r\nb". Only a mark with a blank on both sides is changed,
    // and both blanks are dropped.
    prepared.replace(QStringLiteral(" \\par "), QStringLiteral("\\par\r\n"));
    return prepared;
}

void TFormRTFDescription::DescriptionShowModal(QWidget* Owner, const QString& Caption, const QString& Text) {
    TFormRTFDescription dialog(Owner);
    dialog.setWindowTitle(Caption);
    // PrepareText runs on the raw RTF before the conversion, so its line breaks are part of what
    // RtfToHtml sees.
    dialog.RichEditDescription->setHtml(RtfToHtml(PrepareText(Text)));
    dialog.LabelHeading->setText(Caption);
    RunModal(dialog);
}

void TFormRTFDescription::keyPressEvent(QKeyEvent* Event) {
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Escape also clicks OK instead of rejecting, so closing by key still ends with OK's
        // Accepted result.
        ButtonOk->click();
        return;
    default:
        QDialog::keyPressEvent(Event);
    }
}

bool TFormRTFDescription::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == RichEditDescription && Event->type() == QEvent::FocusIn)
        ButtonOk->setFocus();
    return QDialog::eventFilter(Watched, Event);
}

void TFormRTFDescription::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (QWidget* status = findChild<QWidget*>(QStringLiteral("PanelStatus")))
        AlignPanelButtonsRight(status);
    ButtonOk->setFocus();
    // Forces a repaint of the browser's text area once the dialog is visible.
    RichEditDescription->viewport()->update();
}
