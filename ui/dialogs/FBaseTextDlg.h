#pragma once
#include "foundation/URtfText.h"
#include "foundation/widgets/FBaseDialog.h"

class QTextEdit;
class QVBoxLayout;

// Base of the dialogs with a read-only rich-text body ("RichEditText") in the client panel. The body
// is selectable with the mouse only, so it never shows a caret. Descendants add their components to
// ClientLayout below the body.
class TFormTextDlg : public TFormBaseDlg {
    Q_OBJECT
public:
    // The body as RTF: reading gives the shown text, escaped, inside "{\rtf1 …}" (formatting is not
    // read back); writing shows an RTF text formatted and any other text as plain text.
    [[nodiscard]] QString RTFText() const;
    void SetRTFText(const QString& Value);
    // The body as plain text; writing never interprets RTF and scrolls the body to its top.
    [[nodiscard]] QString PlainText() const;
    void SetPlainText(const QString& Value);
    // The same as SetPlainText(PlainText() + Value), without laying the whole text out again when
    // the body is plain already: a long log grows by its new lines only.
    void AppendPlainText(const QString& Value);
    [[nodiscard]] int RTFTextTag() const;
    void SetRTFTextTag(int Value);
    // A finished body: formatted when it is RTF, plain otherwise (see FormatBody).
    void SetBody(const TDialogBody& Body);

    QTextEdit* RichEditText = nullptr;

protected:
    explicit TFormTextDlg(QWidget* Parent);

    QVBoxLayout* ClientLayout = nullptr;

private:
    void NotePlainBody();
    // The body's length in characters right after it was last written as plain text, or -1 when it
    // holds formatted text: an append to formatted text turns it all plain, as SetPlainText does.
    int FPlainLength = -1;
};

// A component's Tag (an integer the form definitions attach to components).
[[nodiscard]] int ComponentTag(const QObject* Component);
void SetComponentTag(QObject* Component, int Value);
