/*
 * Builds a read-only text box in the base dialog's client panel and keeps the dialog's text only
 * in that box. Plain text goes in as it is. Rich-text bodies are turned into HTML first. Reading
 * back as RTF wraps the box's plain text in a bare RTF group. Helpers make fixed-height panel
 * buttons and keep an integer "Tag" property on any object.
 */
#include "ui/FBaseTextDlg.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

TFormTextDlg::TFormTextDlg(QWidget* Parent) : TFormBaseDlg(Parent) {
    RichEditText = new QTextEdit(PanelClient);
    RichEditText->setObjectName(QStringLiteral("RichEditText"));
    RichEditText->setReadOnly(true);
    // Selectable with the mouse only: the text takes no keyboard cursor, so no caret blinks in it.
    RichEditText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    RichEditText->setFrameShape(QFrame::NoFrame);
    RichEditText->document()->setDocumentMargin(0); // the text starts where the heading does
    QFont body = font();
    body.setBold(false);
    RichEditText->setFont(body);

    ClientLayout = new QVBoxLayout(PanelClient);
    ClientLayout->setContentsMargins(15, 6, 15, 4);
    ClientLayout->setSpacing(6);
    ClientLayout->addWidget(RichEditText, 1);
}

QString TFormTextDlg::RTFText() const {
    // Only the plain text comes back. Any formatting the box shows is lost, and the text passes
    // through RtfEscape before it goes into the "{\rtf1 ...}" wrapper.
    return QStringLiteral("{\\rtf1 ") + RtfEscape(RichEditText->toPlainText()) + QStringLiteral("}");
}

void TFormTextDlg::SetRTFText(const QString& Value) {
    SetBody(TDialogBody(Value));
}

QString TFormTextDlg::PlainText() const {
    return RichEditText->toPlainText();
}

void TFormTextDlg::SetPlainText(const QString& Value) {
    RichEditText->setPlainText(Value);
    // New text always opens at the top, not wherever the previous text was scrolled to.
    RichEditText->verticalScrollBar()->setValue(0);
}

int TFormTextDlg::RTFTextTag() const {
    return ComponentTag(RichEditText);
}

void TFormTextDlg::SetRTFTextTag(int Value) {
    SetComponentTag(RichEditText, Value);
}

void TFormTextDlg::SetBody(const TDialogBody& Body) {
    if (Body.IsRtf()) {
        RichEditText->setHtml(RtfToHtml(Body.Text()));
        RichEditText->verticalScrollBar()->setValue(0);
    } else {
        SetPlainText(Body.Text());
    }
}

QPushButton* CreatePanelButton(QWidget* Panel, const char* Name, int Width) {
    constexpr int Height = 25;
    auto* button = new QPushButton(Panel);
    button->setObjectName(QLatin1String(Name));
    // Centred vertically at the panel's current height, so the panel must be sized first. A
    // 31-pixel panel gives y = (31 - 25) / 2 = 3.
    button->setGeometry(0, (Panel->height() - Height) / 2, Width, Height);
    return button;
}

int ComponentTag(const QObject* Component) {
    // A null object, or one that was never tagged, reads as 0, because an invalid QVariant
    // converts to 0.
    return Component ? Component->property("Tag").toInt() : 0;
}

void SetComponentTag(QObject* Component, int Value) {
    if (Component)
        Component->setProperty("Tag", Value);
}
