/*
 * Tests the RTF helpers used for dialog texts: RtfEscape makes plain text show literally in RTF,
 * FormatBody fills %s and %d placeholders and yields an RTF body only when its format is RTF, and
 * RtfToHtml converts RTF while reporting the control words it ignores. A body is checked by what a
 * QTextEdit shows after conversion, so markup does not take part in the comparisons. The last test
 * scans the language resource files so that their RTF texts use only understood words or header
 * words.
 */
#include "foundation/ULanguage.h"
#include "foundation/URtfText.h"

#include <QFile>
#include <QSet>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// What a dialog shows of a body: an RTF body converted, any other as plain text.
QString shown(const TDialogBody& body) {
    // Read back as plain text, so the comparisons see what the user sees and not the HTML.
    QTextEdit edit;
    if (body.IsRtf())
        edit.setHtml(RtfToHtml(body.Text()));
    else
        edit.setPlainText(body.Text());
    return edit.toPlainText();
}

// A character outside the 16-bit range, held as a surrogate pair.
const QString Smile = QString::fromUcs4(U"\U0001F600");

TEST(RtfEscape, WritesTextThatRtfShowsLiterally) {
    const struct {
        QString text;
        QString escaped;
    } cases[] = {
        {"plain", "plain"},
        {"a\\b{c}", "a\\\\b\\{c\\}"},
        {"x\r\ny\nz\rw", "x\\par y\\par z\\par w"},
        {"a\tb", "a\\tab b"},
        {QString::fromUtf8("\xC3\xA9"), "\\u233?"},
        {QString::fromUtf8("\xE2\x82\xAC"), "\\u8364?"},
        {QString(QChar(0xFFFF)), "\\u-1?"},
        {Smile, "\\u-10179?\\u-8704?"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RtfEscape(c.text), c.escaped) << c.text.toStdString();
}

// Arguments always show literally: escaped in an RTF format, inserted unchanged in a plain one,
// and an argument that looks like RTF does not make the body RTF. Placeholders left without a
// fitting argument stay as written, so a %d given the string "b" shows %d.
TEST(FormatBody, TheFormatTextDecidesAndArgumentsShowLiterally) {
    const struct {
        const char* what;
        QString format;
        QList<TFormatArg> args;
        bool rtf;
        QString shown;
    } cases[] = {
        {"control words and groups in an RTF body",
         "{\\rtf1\\ansi Name: %s}",
         {"{\\b x}\\par \\\\"},
         true,
         "Name: {\\b x}\\par \\\\"},
        {"euro, astral character, TAB and CR LF",
         "{\\rtf1 %s}",
         {QString::fromUtf8("\xE2\x82\xAC") + Smile + "\tA\r\nB"},
         true,
         QString::fromUtf8("\xE2\x82\xAC") + Smile + "\tA\nB"},
        {"LF and a lone CR", "{\\rtf1 %s}", {"a\nb\rc"}, true, "a\nb\nc"},
        {"a picture or object in an argument",
         "{\\rtf1 %s}",
         {"{\\pict x}{\\object y}"},
         true,
         "{\\pict x}{\\object y}"},
        {"numbers pass unchanged", "{\\rtf1 %d files, %s}", {3, "ok"}, true, "3 files, ok"},
        {"the format's own formatting", "{\\rtf1 {\\b %s} done}", {"Map"}, true, "Map done"},
        {"plain format, argument starting like RTF", "%s", {"{\\rtf1 {\\b bold}}"}, false, "{\\rtf1 {\\b bold}}"},
        {"plain format keeps backslashes and braces", "Path: %s", {"C:\\maps\\{x}"}, false, "Path: C:\\maps\\{x}"},
        {"placeholders without arguments stay as written", "{\\rtf1 %s and %s}", {"a"}, true, "a and %s"},
        {"plain mismatch", "Copy %s to %d", {"a", "b"}, false, "Copy a to %d"},
    };
    for (const auto& c : cases) {
        const TDialogBody body = FormatBody(c.format, c.args);
        EXPECT_EQ(body.IsRtf(), c.rtf) << c.what;
        EXPECT_EQ(shown(body), c.shown) << c.what;
        // For RTF bodies only the header words rtf and ansi may be ignored; any other ignored word
        // would show that an argument turned into a control word.
        if (c.rtf) {
            QStringList ignored;
            (void)RtfToHtml(body.Text(), &ignored);
            ignored.removeAll("rtf");
            ignored.removeAll("ansi");
            EXPECT_TRUE(ignored.isEmpty()) << c.what << ": " << ignored.join(' ').toStdString();
        }
    }
}

// A body built directly is never formatted: the percent signs stay as written, "100%%" included,
// and whether it is RTF follows from its text alone.
TEST(FormatBody, AFinishedBodyIsRtfByItsTextAndNeverFormattedAgain) {
    const TDialogBody plain(QStringLiteral("50% done, %s left"));
    EXPECT_FALSE(plain.IsRtf());
    EXPECT_EQ(shown(plain), "50% done, %s left");
    const TDialogBody rtf(QStringLiteral("{\\rtf1 {\\b 100%%} %d}"));
    EXPECT_TRUE(rtf.IsRtf());
    EXPECT_EQ(shown(rtf), "100%% %d");
}

// The font table is dropped as a whole, so its f word is not reported, while b, b0 and par are
// understood; words are reported without their numeric parameter, deff0 as deff.
TEST(RtfToHtml, ReportsTheControlWordsItIgnores) {
    QStringList ignored;
    (void)RtfToHtml("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\qc\\fs20 Text\\b bold\\b0\\par}", &ignored);
    EXPECT_EQ(ignored, QStringList({"rtf", "ansi", "deff", "qc", "fs"})) << "words inside a dropped table are not";
}

// Every RTF text of the language files is shown as written: nothing but header words is ignored.
TEST(RtfToHtml, LanguageFileTextsUseOnlyUnderstoodWords) {
    // Words the converter may ignore in a language text, all of them document or paragraph
    // settings.
    static const QSet<QString> header = {"rtf", "ansi", "ansicpg", "deff",     "deflang", "deflangfe", "f",
                                         "fs",  "lang", "langfe",  "pard",     "uc",      "viewkind",  "nouicompat",
                                         "sa",  "sl",   "slmult",  "htmautsp", "fcharset"};
    int rtfTexts = 0;
    for (const char* code : {"de", "en", "fr", "nl"}) {
        QFile file(QStringLiteral(TREKORA_SOURCE_DIR "/resources/trekora.%1.res").arg(code));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << code;
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        for (const QString& line : lines) {
            const qsizetype tab = line.indexOf('\t');
            // A line counts as key, TAB, text: lines with no TAB after the first character, lines
            // starting with '*' and texts that are not RTF are skipped.
            if (tab <= 0 || line.startsWith('*') || !IsRtfText(line.mid(tab + 1)))
                continue;
            ++rtfTexts;
            QStringList ignored;
            (void)RtfToHtml(line.mid(tab + 1).trimmed(), &ignored);
            for (const QString& word : ignored)
                EXPECT_TRUE(header.contains(word))
                    << code << " " << line.left(tab).toStdString() << ": \\" << word.toStdString();
        }
    }
    // Skipped rather than passed when the files hold no RTF text, since no word was checked.
    if (rtfTexts == 0)
        GTEST_SKIP() << "the language files hold no RTF text yet";
}

} // namespace
