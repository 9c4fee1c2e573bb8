/*
 * Checks the language table: how a resource file's lines become key and text pairs, how repeated
 * Init calls merge, and the error on an unreadable file. It also covers the lifetime of the
 * process-wide instance and the helpers for language IDs, file names, translation keys and name
 * sorting.
 */
#include "QtPrinters.h"
#include "foundation/ULanguage.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// One key to look up and the text it should give; an empty text means the key is absent or was
// emptied.
struct TLookup {
    QString Key;
    QString Text;
};

// A byte-order mark is skipped, and CR LF, LF and CR each end a line. The key runs to the first
// TAB and the rest, further TABs included, is the text. Lines starting with * or TAB store
// nothing, and keys keep their spaces and letter case. A later line wins, and \n and \t become CR
// LF and TAB unless the text begins directly with {\rtf1.
TEST(LanguageFile, LinesFollowTheFileSyntax) {
    TempFolder dir;
    const QByteArray file = "\xEF\xBB\xBF"
                            "First\tafter BOM\r\n"
                            "CrLf\t1\r\n"
                            "Lf\t2\n"
                            "Cr\t3\r"
                            "Multi\tA\tB\n"
                            "*Comment\tcomment text\n"
                            "\tTabFirst\tx\n"
                            "NoTab at all\n"
                            "\n"
                            " Spaced \tkept\n"
                            "Case\tupper\n"
                            "case\tlower\n"
                            "Break\tone\\ntwo\n"
                            "Tab\ta\\tb\n"
                            "Both\ta\\nb\\tc\\\\n\n"
                            "Rtf\t{\\rtf1 a\\nb\\tc}\n"
                            "RtfLater\t {\\rtf1 a\\nb}\n"
                            "Umlaut\tGr\xC3\xB6\xC3\x9F"
                            "e\n"
                            "Twice\tearlier\n"
                            "Twice\tlater\n"
                            "Emptied\tsomething\n"
                            "Emptied\t\n"
                            "Last\tno line end";
    TLanguage lang;
    EXPECT_TRUE(lang.Init(dir.write("x.de.res", file)));
    // In Both, the file text a\nb\tc\\n yields a, CR LF, b, TAB, c, one backslash, then CR LF,
    // because a doubled backslash is not an escape of its own.
    const TLookup lookups[] = {
        {"First", "after BOM"},
        {"CrLf", "1"},
        {"Lf", "2"},
        {"Cr", "3"},
        {"Multi", "A\tB"},
        {"*Comment", ""},
        {"", ""}, // a line beginning with a TAB is not stored under the empty key
        {"NoTab at all", ""},
        {" Spaced ", "kept"},
        {"Spaced", ""},
        {"Case", "upper"},
        {"case", "lower"},
        {"CASE", ""},
        {"Break", "one\r\ntwo"},
        {"Tab", "a\tb"},
        {"Both", "a\r\nb\tc\\\r\n"},
        {"Rtf", "{\\rtf1 a\\nb\\tc}"},
        {"RtfLater", " {\\rtf1 a\r\nb}"},
        {"Umlaut", QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                     "e")},
        {"Twice", "later"},
        {"Emptied", ""},
        {"Last", "no line end"},
    };
    for (const TLookup& l : lookups)
        EXPECT_EQ(lang.GetStrRes(l.Key), l.Text) << "key '" << l.Key.toStdString() << "'";
}

// A second Init adds its lines to the table: keys found only in the first file remain, and
// repeated keys take the second file's text.
TEST(LanguageFile, InitAddsToTheTable) {
    TempFolder dir;
    TLanguage lang;
    lang.Init(dir.write("a.res", "Kept\tfrom a\nReplaced\tfrom a\n"));
    lang.Init(dir.write("b.res", "Replaced\tfrom b\nAdded\tfrom b\n"));
    EXPECT_EQ(lang.GetStrRes("Kept"), "from a");
    EXPECT_EQ(lang.GetStrRes("Replaced"), "from b");
    EXPECT_EQ(lang.GetStrRes("Added"), "from b");
}

// A missing file throws ELanguageFileError instead of returning false.
TEST(LanguageFile, UnreadableFileRaises) {
    TempFolder dir;
    TLanguage lang;
    EXPECT_THROW(lang.Init(dir.file("missing.de.res")), ELanguageFileError);
}

TEST(Language, LanguageIdIsStoredUpperCase) {
    TLanguage lang;
    lang.SetLanguageID("de");
    EXPECT_EQ(lang.LanguageID(), "DE");
    lang.SetLanguageID("Fr");
    EXPECT_EQ(lang.LanguageID(), "FR");
}

// Instance hands out one shared table. Deleting it clears that table, so a later Instance call
// yields one without the loaded key.
TEST(Language, InstanceLivesUntilItIsDestroyed) {
    TempFolder dir;
    TLanguage* table = TLanguage::Instance();
    EXPECT_EQ(TLanguage::Instance(), table);
    table->Init(dir.write("t.res", "Probe\tloaded\n"));
    {
        TLanguage privateTable; // destroying another table leaves the process's table alone
    }
    EXPECT_EQ(TLanguage::Instance()->GetStrRes("Probe"), "loaded");
    delete table;
    EXPECT_EQ(TLanguage::Instance()->GetStrRes("Probe"), "");
}

// The program's extension, if it has one, is replaced by the lower-cased ID followed by .res; dots
// in folder names stay as they are.
TEST(Language, FileNameSitsNextToTheProgram) {
    EXPECT_EQ(LanguageFileName("/opt/trekora/trekora", "DE"), "/opt/trekora/trekora.de.res");
    EXPECT_EQ(LanguageFileName("/opt/trekora/trekora", "nl"), "/opt/trekora/trekora.nl.res");
    EXPECT_EQ(LanguageFileName("/opt/Trekora.exe", "FR"), "/opt/Trekora.fr.res");
    EXPECT_EQ(LanguageFileName("/opt/v1.2/trekora", "EN"), "/opt/v1.2/trekora.en.res");
}

// An empty second part gives the first part alone, while an empty first part gives an empty key.
TEST(Language, BuildTranslationKey) {
    EXPECT_EQ(BuildTranslationKey("FormInfo", "LabelVersion"), "FormInfo_LabelVersion");
    EXPECT_EQ(BuildTranslationKey("FormInfo", ""), "FormInfo");
    EXPECT_EQ(BuildTranslationKey("", "LabelVersion"), "");
    EXPECT_EQ(BuildTranslationKey("", ""), "");
}

// Under both DE and FR, case is ignored, accented letters sort with their plain letters, and
// numbers compare by value, so Track 2 precedes Track 10.
TEST(Language, NamesSortAsReadersOfTheLanguageExpect) {
    const QStringList expected{"Alpen", "Écrins",  "eiger",    "Oberland",  "Ötscher",
                               "öztal", "Track 2", "Track 10", "Zillertal", "Zürich"};
    QStringList shuffled{"Zürich",  "Track 10", "öztal", "Zillertal", "eiger",
                         "Track 2", "Ötscher",  "Alpen", "Oberland",  "Écrins"};
    for (const char* code : {"DE", "FR"}) {
        TLanguage::Instance()->SetLanguageID(QLatin1String(code));
        QStringList names = shuffled;
        std::sort(names.begin(), names.end(),
                  [](const QString& A, const QString& B) { return CompareForPeople(A, B) < 0; });
        EXPECT_EQ(names, expected) << code;
        // Letter case alone makes no order; an accent alone does.
        EXPECT_EQ(CompareForPeople("ÉCRINS", "écrins"), 0) << code;
        EXPECT_LT(CompareForPeople("Ecrins", "Écrins"), 0) << code;
        EXPECT_GT(CompareForPeople("Zillertal", "Öztal"), 0) << code;
    }
    // Deleting the instance drops the language ID set here before other tests run.
    delete TLanguage::Instance();
}
} // namespace
