/*
 * Turns the RTF subset used by language texts into HTML for Qt's rich-text widgets, escapes plain
 * text for RTF, and builds dialog bodies from format texts. TRtfConverter walks the input one
 * character at a time. Braces save and restore the current character state, a backslash starts a
 * control sequence, and every other character except CR and LF becomes text. Bold, italic and
 * underline tags are written lazily, just before output, so a formatting change with no text after
 * it leaves no tags. FormatBody escapes text arguments only when the format itself is RTF.
 */
#include "foundation/URtfText.h"
#include "platform/UTextCodec1252.h"

#include <QList>
#include <QSet>

namespace {
struct TRtfState {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Skip = false; // inside a destination whose text is not shown
    int UnicodeFallback = 1;
};

class TRtfConverter {
public:
    TRtfConverter(const QString& Rtf, QStringList* Ignored) : FIn(Rtf), FIgnored(Ignored) {}

    QString Run() {
        while (FPos < FIn.size()) {
            const QChar c = FIn[FPos++];
            if (c == u'{') {
                // Each group saves the current state and its closing brace restores it, so Skip
                // and formatting end with the group. An unmatched "}" is ignored.
                FStack.append(FCur);
            } else if (c == u'}') {
                if (!FStack.isEmpty())
                    FCur = FStack.takeLast();
            } else if (c == u'\\') {
                ControlSequence();
            } else if (c != u'\r' && c != u'\n') {
                Text(QString(c));
            }
        }
        // Tags still open at the end are closed so the wrapper div stays well formed.
        CloseTags();
        return QStringLiteral("<div style=\"white-space:pre-wrap\">") + FOut + QStringLiteral("</div>");
    }

private:
    void ControlSequence() {
        if (FPos >= FIn.size())
            return;
        const QChar d = FIn[FPos];
        if (d.isLetter() && d.unicode() < 128) {
            ControlWord();
        } else if (d == u'\'') {
            bool ok = false;
            // For "\'e9" the two hex digits give 0xE9, and FPos moves past the quote and both
            // digits. Digits that are not hex still advance FPos by three and emit nothing.
            const int code = FIn.mid(FPos + 1, 2).toInt(&ok, 16);
            FPos += 3;
            // RTF escapes are bytes of the document's ANSI code page, which is Windows-1252 here.
            if (ok)
                Text(Cp1252::decode(QByteArray(1, static_cast<char>(code))));
        } else {
            ++FPos;
            // "\*" marks the group as a dropped destination. Restoring the state at its "}" ends
            // the drop.
            if (d == u'*')
                FCur.Skip = true;
            else if (d == u'\\' || d == u'{' || d == u'}')
                Text(QString(d));
            else if (d == u'~')
                Text(QString(QChar(0xA0)));
            else if (d == u'_')
                Text(QStringLiteral("-"));
            else if (d == u'\r' || d == u'\n')
                Markup(QStringLiteral("<br>"));
        }
    }

    // It reads ASCII letters, then an optional "-" and digits, then one delimiting space. "\b0 "
    // gives word "b", parameter 0 and so bold off, while a bare "\b" has no parameter and turns
    // bold on.
    void ControlWord() {
        const qsizetype start = FPos;
        while (FPos < FIn.size() && FIn[FPos].isLetter() && FIn[FPos].unicode() < 128)
            ++FPos;
        const QString word = FIn.mid(start, FPos - start);
        const qsizetype numStart = FPos;
        if (FPos < FIn.size() && FIn[FPos] == u'-')
            ++FPos;
        while (FPos < FIn.size() && FIn[FPos].isDigit())
            ++FPos;
        bool hasParam = false;
        const int param = FIn.mid(numStart, FPos - numStart).toInt(&hasParam);
        if (FPos < FIn.size() && FIn[FPos] == u' ')
            ++FPos;

        static const QSet<QString> hidden = {"fonttbl", "colortbl", "stylesheet", "info",     "pict",
                                             "header",  "footer",   "object",     "generator"};
        const bool on = !hasParam || param != 0;
        if (word == u"par" || word == u"line")
            Markup(QStringLiteral("<br>"));
        else if (word == u"tab")
            Text(QStringLiteral("\t"));
        else if (word == u"b")
            FCur.Bold = on;
        else if (word == u"i")
            FCur.Italic = on;
        else if (word == u"ul")
            FCur.Underline = on;
        else if (word == u"ulnone")
            FCur.Underline = false;
        else if (word == u"plain")
            FCur.Bold = FCur.Italic = FCur.Underline = false;
        else if (word == u"uc" && hasParam)
            FCur.UnicodeFallback = param;
        else if (word == u"u" && hasParam) {
            Text(QString(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param))));
            // The next fallback characters, literal or "\'hh", are swallowed by Text instead of
            // shown.
            FSkipChars = FCur.UnicodeFallback;
        } else if (hidden.contains(word))
            FCur.Skip = true;
        else if (FIgnored && !FCur.Skip)
            FIgnored->append(word);
    }

    void Text(const QString& s) {
        // Fallback characters are counted before the Skip check, so they are consumed even inside
        // a dropped group.
        if (FSkipChars > 0) {
            --FSkipChars;
            return;
        }
        if (FCur.Skip)
            return;
        SyncTags();
        FOut += s.toHtmlEscaped();
    }

    void Markup(const QString& html) {
        if (FCur.Skip)
            return;
        SyncTags();
        FOut += html;
    }

    // All tags are closed and reopened in the fixed order b, i, u, closed as u, i, b, so the HTML
    // never mis-nests.
    void SyncTags() {
        if (FOpen.Bold == FCur.Bold && FOpen.Italic == FCur.Italic && FOpen.Underline == FCur.Underline)
            return;
        CloseTags();
        FOut += QString(FCur.Bold ? "<b>" : "") + (FCur.Italic ? "<i>" : "") + (FCur.Underline ? "<u>" : "");
        FOpen = FCur;
    }

    void CloseTags() {
        FOut += QString(FOpen.Underline ? "</u>" : "") + (FOpen.Italic ? "</i>" : "") + (FOpen.Bold ? "</b>" : "");
        FOpen = TRtfState();
    }

    // A reference only: the converter must not outlive the input string, which RtfToHtml
    // guarantees by using a temporary.
    const QString& FIn;
    QStringList* FIgnored;
    qsizetype FPos = 0;
    QString FOut;
    TRtfState FCur;
    TRtfState FOpen;
    QList<TRtfState> FStack;
    int FSkipChars = 0;
};
} // namespace

bool IsRtfText(const QString& Text) {
    return Text.startsWith(QLatin1String("{\\rtf1"));
}

QString RtfToHtml(const QString& Rtf, QStringList* Ignored) {
    return TRtfConverter(Rtf, Ignored).Run();
}

QString RtfEscape(const QString& Text) {
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += QChar(c);
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is consumed as one pair, giving a single \par.
            if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
                ++i;
            out += QLatin1String("\\par ");
        } else if (c == u'\t') {
            out += QLatin1String("\\tab ");
        } else if (c > 0x7F) {
            // RTF writes a code unit as a signed 16-bit number, followed by one fallback character
            // that readers skip.
            out += QLatin1String("\\u") + QString::number(static_cast<int16_t>(c)) + u'?';
        } else {
            out += QChar(c);
        }
    }
    return out;
}

TDialogBody FormatBody(const QString& Format, const QList<TFormatArg>& Args) {
    if (!IsRtfText(Format))
        return TDialogBody(FormatText(Format, Args), false);
    QList<TFormatArg> escaped;
    escaped.reserve(Args.size());
    for (const TFormatArg& arg : Args) {
        // Only string arguments are escaped; numbers and other values pass unchanged.
        if (const auto* text = std::get_if<QString>(&arg.value()))
            escaped.append(RtfEscape(*text));
        else
            escaped.append(arg);
    }
    return TDialogBody(FormatText(Format, escaped), true);
}
