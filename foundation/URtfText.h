#pragma once
#include "foundation/UFormatText.h"

#include <QString>
#include <QStringList>

// True for a language text that is RTF (it then is stored and shown as such).
[[nodiscard]] bool IsRtfText(const QString& Text);

// Qt's rich-text widgets read HTML, not RTF. Converts what the RTF texts of the language files
// use: paragraphs and line breaks, tabs, bold, italic and underline, \'hh characters (Latin-1)
// and \uN characters; font, colour and style tables, pictures, objects and other ignorable groups
// are dropped, and all text is HTML-escaped. Ignored (when given) receives every control word met
// outside a dropped group that the conversion does not act on (header words such as ansi or fs).
[[nodiscard]] QString RtfToHtml(const QString& Rtf, QStringList* Ignored = nullptr);

// Text written so that an RTF reader shows it literally: "\", "{" and "}" escaped; CR LF, LF and
// a lone CR become \par, TAB becomes \tab, and every character beyond ASCII becomes \uN? with N
// its signed 16-bit code (a character above U+FFFF as its two UTF-16 code units).
[[nodiscard]] QString RtfEscape(const QString& Text);

// The finished body of a message or question: its text and whether that text is RTF.
class TDialogBody {
public:
    // A body built by the caller (from several texts and names) and handed over finished: it is
    // RTF when its text is, and it is never formatted again.
    explicit TDialogBody(const QString& Text) : FText(Text), FIsRtf(IsRtfText(Text)) {}
    [[nodiscard]] const QString& Text() const { return FText; }
    [[nodiscard]] bool IsRtf() const { return FIsRtf; }

private:
    TDialogBody(const QString& Text, bool IsRtf) : FText(Text), FIsRtf(IsRtf) {}
    friend TDialogBody FormatBody(const QString& Format, const QList<TFormatArg>& Args);

    QString FText;
    bool FIsRtf = false;
};

// A body from a format text and its arguments. The format text alone decides what the body is:
// when it is RTF, every text argument passes through RtfEscape first, so an outside value (a path,
// a version, an error message) adds no control word or group; otherwise the arguments are filled
// in as they are and the body stays plain, whatever an argument begins with. Placeholders that do
// not fit their arguments stay as written (see FormatText); nothing is raised.
[[nodiscard]] TDialogBody FormatBody(const QString& Format, const QList<TFormatArg>& Args);
