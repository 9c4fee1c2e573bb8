/*
 * Builds the read-only text body shared by the text dialogs and keeps it in one of two states:
 * plain text, whose length NotePlainBody records in FPlainLength, or formatted text converted from
 * RTF, marked by -1. SetPlainText and SetBody set that state, and AppendPlainText reads it to
 * choose between inserting at the end and rebuilding the whole body. RTFText wraps the shown plain
 * text, so formatting is not read back. The Tag helpers keep an integer in a dynamic object
 * property named "Tag".
 */
#include "ui/dialogs/FBaseTextDlg.h"

#include <QFrame>
#include <QScrollBar>
#include <QTextCursor>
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
    RichEditText->verticalScrollBar()->setValue(0);
    NotePlainBody();
}

void TFormTextDlg::AppendPlainText(const QString& Value) {
    QTextDocument* document = RichEditText->document();
    // The fast path holds only while the body still has the length recorded by the last plain
    // write. Formatted text (-1), or RichEditText changed directly through its public pointer so
    // that the length differs, falls back to rebuilding the whole text as plain.
    if (FPlainLength < 0 || document->characterCount() != FPlainLength) {
        SetPlainText(PlainText() + Value);
        return;
    }
    // Line breaks become paragraphs here as they do in setPlainText, in the format of the text
    // before them.
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(Value);
    RichEditText->verticalScrollBar()->setValue(0);
    NotePlainBody();
}

void TFormTextDlg::NotePlainBody() {
    FPlainLength = RichEditText->document()->characterCount();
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
        // This marks the body as formatted, so the next AppendPlainText takes the rebuilding path
        // and turns the whole body plain.
        FPlainLength = -1;
    } else {
        SetPlainText(Body.Text());
    }
}

int ComponentTag(const QObject* Component) {
    // A null component gives 0, and so does a component without the property, because an invalid
    // QVariant converts to 0.
    return Component ? Component->property("Tag").toInt() : 0;
}

void SetComponentTag(QObject* Component, int Value) {
    if (Component)
        Component->setProperty("Tag", Value);
}
