/*
 * Tests FormatText, a printf-like formatter that takes a list of typed arguments and reports
 * through ok whether every placeholder was matched. Placeholders that do not fit are left as
 * written and the arguments after them are still used in order. Numbers follow the locale set by
 * ScopedLocale. The ByteSize fixture loads a small language file, so unit names are the test's own
 * prefixes, and checks how FormatByteSize and FormatByteSizeDecimals pick K, M or G and round.
 */
#include "QtPrinters.h"
#include "ScopedLocale.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale German(QLocale::German, QLocale::Germany);

// Fits is the ok value expected from FormatText.
struct TFormatCase {
    QString Format;
    QList<TFormatArg> Args;
    QString Expected;
    bool Fits;
};

TEST(FormatText, PlaceholdersThatFit) {
    ScopedLocale locale(English);
    const TFormatCase cases[] = {
        {"%s has %d files", {"Dir", 3}, "Dir has 3 files", true},
        {"%d%% done", {50}, "50% done", true},
        {"%1:s %0:s %s", {"a", "b"}, "b a b", true},
        {"[%5s][%-5s]", {"ab", "cd"}, "[   ab][cd   ]", true},
        {"%.3d %.3d", {7, -7}, "007 -007", true},
        {"%x %8x", {255, 0xC00CE558u}, "FF C00CE558", true},
        {"%u", {-1}, "18446744073709551615", true},
        {"%f|%.1f|%.0f", {2, 2.675, 2.5}, "2.00|2.7|3", true},
        {"%.2f", {-0.001}, "0.00", true},
        {"%.2s", {"abc"}, "ab", true},
        {"%s %s", {5, 1.5}, "5 1.5", true},
        {"%s", {"a", "unused"}, "a", true},
        {"%d", {std::numeric_limits<qint64>::min()}, "-9223372036854775808", true},
    };
    for (const TFormatCase& c : cases) {
        bool ok = false;
        EXPECT_EQ(FormatText(c.Format, c.Args, &ok), c.Expected) << c.Format.toStdString();
        EXPECT_EQ(ok, c.Fits) << c.Format.toStdString();
    }
}

TEST(FormatText, MismatchedPlaceholdersStayAsWrittenAndNeverReadPastTheArguments) {
    const TFormatCase cases[] = {
        {"%d files", {"text"}, "%d files", false},
        {"%s and %s", {"one"}, "one and %s", false},
        {"%s", {}, "%s", false},
        {"%f", {"x"}, "%f", false},
        {"%x", {1.5}, "%x", false},
        {"%q %s", {"a"}, "%q a", false},
        {"%5:s", {"a"}, "%5:s", false},
        {"100%", {}, "100%", false},
        {"%.s", {"a"}, "%.s", false},
        {"[%999999999s]", {"a"}, "[%999999999s]", false},
        {"%-", {"a"}, "%-", false},
    };
    for (const TFormatCase& c : cases) {
        bool ok = true;
        EXPECT_EQ(FormatText(c.Format, c.Args, &ok), c.Expected) << c.Format.toStdString();
        EXPECT_FALSE(ok) << c.Format.toStdString();
    }
}

TEST(FormatText, NumbersUseTheUsersDecimalSeparator) {
    ScopedLocale locale(German);
    // Both %f and a double given to %s use the German decimal comma; 1.25 rounds to 1,3.
    EXPECT_EQ(FormatText("%.1f / %s", {1.25, 0.5}), "1,3 / 0,5");
    // Integers get no digit grouping.
    EXPECT_EQ(FormatText("%d", {1234567}), "1234567");
}

class ByteSize : public ::testing::Test {
protected:
    void SetUp() override {
        // Deleting the instance and then calling Instance again starts a fresh language object for
        // each test.
        delete TLanguage::Instance();
        // Each line of the file is a key, a tab and a template, so the unit shows up as the prefix
        // K, M or G.
        TLanguage::Instance()->Init(FDir.write("t.res", "FormatString_Kilobytes\tK:%s\nFormatString_Megabytes\tM:%s\n"
                                                        "FormatString_Gigabytes\tG:%s\n"));
    }
    void TearDown() override { delete TLanguage::Instance(); }

    TempFolder FDir;
};

constexpr int64_t MiB = 1048576;
constexpr int64_t GiB = 1073741824;

TEST_F(ByteSize, Thresholds) {
    ScopedLocale locale(English);
    const std::pair<int64_t, QString> cases[] = {
        {0, "K:0"},
        {1023, "K:0"},
        {1024, "K:1"},
        {MiB - 1, "K:1023"},
        {-1, "K:0"},
        {-1500, "K:-1"},
        {-(MiB - 1), "K:-1023"},
        {-MiB, "M:-1"},
        {-(400 * 1000 * 1000), "M:-381.5"},
        {-(GiB - 1), "M:-1024"},
        {-GiB, "G:-1"},
        {-(GiB + GiB / 2), "G:-1.5"},
        {std::numeric_limits<int64_t>::min(), "G:-8589934592"},
        {MiB, "M:1"},
        {MiB + MiB / 2, "M:1.5"},
        {MiB + MiB / 4, "M:1.3"}, // a tie is rounded away from zero
        {2 * MiB + MiB / 25, "M:2"},
        {GiB - 1, "M:1024"},
        {GiB, "G:1"},
        {GiB + GiB / 2, "G:1.5"},
        {1000 * GiB, "G:1000"},
    };
    for (const auto& [size, expected] : cases)
        EXPECT_EQ(FormatByteSize(size), expected) << size;
}

TEST_F(ByteSize, FixedDecimals) {
    ScopedLocale locale(English);
    EXPECT_EQ(FormatByteSizeDecimals(MiB + MiB / 2, 2), "M:1.50");
    // Zero decimals rounds 1.5 away from zero to 2.
    EXPECT_EQ(FormatByteSizeDecimals(MiB + MiB / 2, 0), "M:2");
    EXPECT_EQ(FormatByteSizeDecimals(2 * MiB, 1), "M:2.0");
    EXPECT_EQ(FormatByteSizeDecimals(GiB, 2), "G:1.00");
    // Kilobytes ignore the decimals argument: 3000 bytes is 2.93 K, shown as K:2.
    EXPECT_EQ(FormatByteSizeDecimals(3000, 2), "K:2");
    // An overflowing medium: the magnitude picks the unit, the sign stays.
    EXPECT_EQ(FormatByteSizeDecimals(-(400 * 1000 * 1000), 2), "M:-381.47");
    EXPECT_EQ(FormatByteSizeDecimals(-(GiB + GiB / 4), 2), "G:-1.25");
    EXPECT_EQ(FormatByteSizeDecimals(-3000, 2), "K:-2");
}

TEST_F(ByteSize, UsersDecimalSeparator) {
    ScopedLocale locale(German);
    EXPECT_EQ(FormatByteSize(GiB + GiB / 2), "G:1,5");
    EXPECT_EQ(FormatByteSize(2 * MiB), "M:2");
    EXPECT_EQ(FormatByteSizeDecimals(MiB + MiB / 2, 2), "M:1,50");
}
} // namespace
