/*
 * Checks how text becomes a TDateTime: a double counting days from 1899-12-30, with the time of
 * day as a fraction. Any rejected text gives 0.0. The xs:dateTime form is read field by field
 * whatever its zone suffix or fraction, and is checked against calendar edges and against
 * DateText::encode. Other texts fall back to the current locale's formats, which ScopedLocale sets
 * for a scope. Node text is trimmed before decoding, and the byte reader TextAsDateTime must agree
 * with decoding the trimmed UTF-8 QString.
 */
#include "QtPrinters.h"
#include "ScopedLocale.h"
#include "foundation/UDateText.h"
#include "foundation/UXMLHelper.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
// Builds the expected value directly as days from 1899-12-30 plus seconds over 86400. For example,
// at(1899, 12, 31, 6) is 1 + 21600 / 86400 = 1.25.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))) + (h * 3600 + mi * 60 + s) / 86400.0;
}

TEST(XMLDateTime, XsDateTimeFormsReadTheTimeAsWritten) {
    ScopedLocale locale(QLocale(QLocale::German, QLocale::Germany));
    const TDateTime expected = at(2019, 5, 6, 10, 20, 30);
    const char* texts[] = {
        "2019-05-06T10:20:30",
        "2019-05-06T10:20:30+02:00",
        "2019-05-06T10:20:30-05:00",
        "2019-05-06T10:20:30.123Z",
        "2019-05-06T10:20:30Z",
        "2019-05-06T10:20:30z",
        // Fractions of other lengths, with or without a zone.
        "2019-05-06T10:20:30.123456Z",
        "2019-05-06T10:20:30.5",
        "2019-05-06T10:20:30.123",
        "2019-05-06T10:20:30.123456",
        "2019-05-06T10:20:30.12+01:00",
        "2019-05-06T10:20:30.1234-11:30",
    };
    // Every form gives the same value. No offset is applied, so +02:00 and -05:00 both keep
    // 10:20:30, and fraction digits add nothing.
    for (const char* text : texts)
        EXPECT_EQ(TXMLHelper::DecodeXSDateTimeString(text), expected) << text;
}

// The usual form is read without date objects: the same values as the date objects give, over
// leap years, the ends of the calendar and the first and last moments of a day.
TEST(XMLDateTime, UsualFormAgreesWithTheCalendar) {
    const struct {
        const char* Text;
        int Year, Month, Day, Hour, Minute, Second;
    } valid[] = {
        {"0001-01-01T00:00:00", 1, 1, 1, 0, 0, 0},         {"1600-02-29T12:00:00", 1600, 2, 29, 12, 0, 0},
        {"1899-12-29T23:59:59", 1899, 12, 29, 23, 59, 59}, {"1899-12-31T00:00:01", 1899, 12, 31, 0, 0, 1},
        {"1900-03-01T06:30:00", 1900, 3, 1, 6, 30, 0},     {"2000-02-29T23:59:59", 2000, 2, 29, 23, 59, 59},
        {"2024-12-31T00:00:00", 2024, 12, 31, 0, 0, 0},    {"9999-12-31T23:59:59", 9999, 12, 31, 23, 59, 59},
    };
    for (const auto& c : valid) {
        // DateText::encode with QDate and QTime gives the reference, so the field-by-field reading
        // must equal the date objects' value exactly.
        const TDateTime expected = DateText::encode(QDate(c.Year, c.Month, c.Day), QTime(c.Hour, c.Minute, c.Second));
        EXPECT_EQ(TXMLHelper::DecodeXSDateTimeString(c.Text), expected) << c.Text;
    }
    // These are rejected: year 0, Feb 29 in 1700, 2100 and 2023, April 31, month 0, day 0, second
    // 60 and minute 60. 1600 above is valid because it divides by 400.
    for (const char* text : {"0000-01-01T00:00:00", "1700-02-29T00:00:00", "2100-02-29T00:00:00", "2023-02-29T00:00:00",
                             "2024-04-31T00:00:00", "2024-00-10T00:00:00", "2024-01-00T00:00:00", "2024-01-01T23:59:60",
                             "2024-01-01T23:60:00"})
        EXPECT_EQ(TXMLHelper::DecodeXSDateTimeString(text), 0.0) << text;
}

TEST(XMLDateTime, InvalidTextsGiveZero) {
    ScopedLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Month 13 and Feb 30 fail even with a fraction or zone. Hour 24 is not taken as midnight, a
    // dot needs digits after it, and trailing words spoil an otherwise valid start.
    const char* texts[] = {"2019-13-06T10:20:30",
                           "2019-13-06T10:20:30.123456Z",
                           "2019-02-30T10:20:30Z",
                           "2019-05-06T24:00:00+02:00",
                           "2019-05-06T10:20:30.Z",
                           "",
                           "garbage",
                           "2019-05-06 10:20:30 and more"};
    for (const char* text : texts)
        EXPECT_EQ(TXMLHelper::DecodeXSDateTimeString(text), 0.0) << text;
}

TEST(XMLDateTime, OtherTextsUseTheUsersRegionalSettings) {
    {
        ScopedLocale locale(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(TXMLHelper::DecodeXSDateTimeString("06.05.2019"), at(2019, 5, 6));
        EXPECT_EQ(TXMLHelper::DecodeXSDateTimeString("6.5.19 10:20"), at(2019, 5, 6, 10, 20));
        // Date-only ISO text is neither the XML form nor a German date, so it gives 0.0.
        EXPECT_EQ(TXMLHelper::DecodeXSDateTimeString("2019-05-06"), 0.0); // not the XML settings
    }
    {
        ScopedLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
        // 20 characters: 19 would be read with the XML settings whatever they hold.
        EXPECT_EQ(TXMLHelper::DecodeXSDateTimeString("5/6/2019 01:02:03 PM"), at(2019, 5, 6, 13, 2, 3));
        // Without the hour's leading zero the text has 19 characters, so only the XML reading is
        // tried, and it fails.
        EXPECT_EQ(TXMLHelper::DecodeXSDateTimeString("5/6/2019 1:02:03 PM"), 0.0);
    }
    {
        ScopedLocale locale(QLocale(QLocale::Swedish, QLocale::Sweden));
        // Under Swedish regional settings the same text that failed under German parses, so here
        // the locale decides, not the XML rule.
        EXPECT_EQ(TXMLHelper::DecodeXSDateTimeString("2019-05-06"), at(2019, 5, 6));
    }
}

TEST(XMLDateTime, NodeTextIsTrimmedFirst) {
    TempFolder dir;
    TXMLHelper xml;
    // Newlines and blanks around the text are trimmed before decoding. The microsecond fraction
    // and the Z then add nothing, as in the XML form.
    ASSERT_TRUE(xml.Load(dir.write("t.xml", "<r><t>\n  2019-05-06T10:20:30.123456Z  \n</t></r>")));
    EXPECT_EQ(TXMLHelper::GetNodeTextAsDateTime(xml.RootNode(), "t"), at(2019, 5, 6, 10, 20, 30));
}

// Readers without a document convert the raw bytes; they must read what the QString route reads,
// whatever the form, blanks and characters around it.
TEST(XMLDateTime, BytesReadAsTheTextDoes) {
    ScopedLocale locale(QLocale(QLocale::German, QLocale::Germany));
    const char* texts[] = {"2019-05-06T10:20:30",
                           "2019-05-06T10:20:30Z",
                           "2019-05-06T10:20:30.123456Z",
                           "2019-05-06T10:20:30.5+01:00",
                           "2019-05-06T10:20:30.1-11:30",
                           " \t2019-05-06T10:20:30Z\n ",
                           "2019-05-06 10:20:30",
                           "2019-05-06x10:20:30+0100",
                           "2019-05-06T10:20:30.Z",
                           "2019-05-06T10:20:30+01:0",
                           "2019-05-06t10:20:30.25",
                           "2019-13-06T10:20:30.123456Z",
                           "2019-02-30T10:20:30Z",
                           "06.05.2019 10:20",
                           "\xc2\xa0"
                           "2019-05-06T10:20:30Z",
                           "2019-05-06T10:20:30Z\xe2\x80\x83",
                           "\xd9\xa2"
                           "019-05-06T10:20:30",
                           "",
                           "garbage",
                           "2019-05-06T1:20:30"};
    // The reference decodes the bytes as UTF-8 and trims the QString. Both readers must agree,
    // even on invalid or multibyte input.
    for (const char* text : texts)
        EXPECT_EQ(TXMLHelper::TextAsDateTime(text),
                  TXMLHelper::DecodeXSDateTimeString(QString::fromUtf8(text).trimmed()))
            << text;
    // Nine fraction digits and a negative offset still give the time as written.
    EXPECT_EQ(TXMLHelper::TextAsDateTime("2019-05-06T10:20:30.123456789-05:00"), at(2019, 5, 6, 10, 20, 30));
    // A leading two-byte character that QString trimming removes is skipped by the byte reader
    // too, so the date still reads.
    EXPECT_EQ(TXMLHelper::TextAsDateTime("\xc2\xa0"
                                         "2019-05-06T10:20:30Z"),
              at(2019, 5, 6, 10, 20, 30));
}
} // namespace
