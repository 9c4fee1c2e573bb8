/*
 * Checks that the in-memory INI reader parses ANSI text the way the system reader does and that
 * Clear empties it. It also checks that DateText parses dates in the regional short format or in
 * ISO form.
 */
#include "QtPrinters.h"
#include "ScopedLocale.h"
#include "foundation/UDateText.h"
#include "foundation/UMemIniFile.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// Section and key names match without regard to case, and the first of a repeated name wins, so
// the second gpximportpaths and the whole second paths section are not seen. Lines before any
// section cannot be reached, names and values are trimmed, quotes are kept, and a lone CR also
// ends a line.
TEST(MemIniFile, ReadsAsTheSystemReaderDoes) {
    const TMemIniFile ini = TMemIniFile::FromAnsi("; comment line\r\n"
                                                  "Orphan=before any section\r\n"
                                                  "[Paths]\r\n"
                                                  "  GPXImportPaths = {InternalFlash}\\GPX;{SDCard}\\GPX  \r\n"
                                                  "Quoted=\"a,b\"\r\n"
                                                  "NoValue\r\n"
                                                  "gpximportpaths=second key of the name\r\n"
                                                  "Name=Caf\xE9\n"
                                                  "[paths]\r\n"
                                                  "MapReporterPath=second section of the name\r\n"
                                                  "[Numbers]\r"
                                                  "Dec=-1\rHex=$1F\rHex0x=0x10\rBad=12a\rFloat=3.9\rComma=10,8\r");
    EXPECT_EQ(ini.ReadString("PATHS", "GpxImportPaths", "-"), "{InternalFlash}\\GPX;{SDCard}\\GPX");
    EXPECT_EQ(ini.ReadString("Paths", "Quoted", "-"), "\"a,b\"");
    EXPECT_TRUE(ini.ValueExists("Paths", "NoValue"));
    EXPECT_EQ(ini.ReadString("Paths", "NoValue", "-"), "");
    // The single byte after Caf is read as é, which the expected UTF-8 text spells in two bytes.
    EXPECT_EQ(ini.ReadString("Paths", "Name", "-"), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(ini.ReadString("Paths", "MapReporterPath", "-"), "-");
    EXPECT_EQ(ini.ReadString("Paths", "Orphan", "-"), "-");
    EXPECT_FALSE(ini.SectionExists("Missing"));

    EXPECT_EQ(ini.ReadInteger("Numbers", "Dec", 7), -1);
    // Numbers take a $ or 0x prefix for hexadecimal, so $1F gives 31 and 0x10 gives 16. Trailing
    // letters give the default, and a comma serves as the decimal point for floats.
    EXPECT_EQ(ini.ReadInteger("Numbers", "Hex", 7), 31);
    EXPECT_EQ(ini.ReadInteger("Numbers", "Hex0x", 7), 16);
    EXPECT_EQ(ini.ReadInteger("Numbers", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Numbers", "Missing", 7), 7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Numbers", "Float", 0), 3.9);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Numbers", "Comma", 0), 10.8);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Numbers", "Bad", 1.5), 1.5);
}

TEST(MemIniFile, ClearEmptiesTheDocument) {
    TMemIniFile ini(QStringList{"[A]", "k=v"});
    EXPECT_FALSE(ini.IsEmpty());
    ini.Clear();
    EXPECT_TRUE(ini.IsEmpty());
    EXPECT_EQ(ini.ReadString("A", "k", "-"), "-");
}

// Whole days counted from the base day passed to daysTo, so day(1899, 12, 31) is 1.
TDateTime day(int y, int m, int d) {
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

TEST(DateText, DatesInTheRegionalShortFormatOrAFixedOne) {
    {
        ScopedLocale locale(QLocale(QLocale::German, QLocale::Germany));
        // The German short format accepts a one-digit day and month and a two-digit year, but not
        // ISO text. The US format reads the month first, so 13 fails.
        EXPECT_EQ(DateText::parseDate("06.05.2019", DateText::regionalSyntax()), day(2019, 5, 6));
        EXPECT_EQ(DateText::parseDate("6.5.19", DateText::regionalSyntax()), day(2019, 5, 6));
        EXPECT_EQ(DateText::parseDate("2019-05-06", DateText::regionalSyntax()), std::nullopt);
    }
    {
        ScopedLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(DateText::parseDate("5/6/2019", DateText::regionalSyntax()), day(2019, 5, 6));
        EXPECT_EQ(DateText::parseDate("13/6/2019", DateText::regionalSyntax()), std::nullopt);
    }
    // The ISO syntax takes the date alone: a time part or another field order gives no value.
    EXPECT_EQ(DateText::parseDate("2019-05-06", DateText::isoSyntax()), day(2019, 5, 6));
    EXPECT_EQ(DateText::parseDate("2019-05-06 10:00", DateText::isoSyntax()), std::nullopt);
    EXPECT_EQ(DateText::parseDate("06.05.2019", DateText::isoSyntax()), std::nullopt);
}

} // namespace
