// Dotted version comparison and the running program's version information.
#include "QtPrinters.h"
#include "TrekoraVersion.h"
#include "device/base/UVersionCompare.h"
#include "device/update/UFileVersion.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(VersionCompare, PartsCompareAsNumbers) {
    const struct {
        const char* left;
        const char* right;
        int expected;
    } cases[] = {
        // Offers against a running 2.3.1.415.
        {"2.3.1.416", "2.3.1.415", 1},
        {"2.3.1.415", "2.3.1.415", 0},
        {"2.4", "2.3.1.415", 1},
        {"2.3", "2.3.1.415", -1},
        {"2.2.9.999", "2.3.1.415", -1},
        {"x.y", "0.0.0.1", -1},
        {"x.y", "0.0", 0},
        // Map editions: numbers, not texts.
        {"2019.2", "2019.1", 1},
        {"2.10", "2.9", 1},
        {"2019.01", "2019.1", 0},
        {"3", "2.99.99", 1},
        {"", "0", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareDottedVersions(c.left, c.right), c.expected) << c.left << " vs " << c.right;
        EXPECT_EQ(CompareDottedVersions(c.right, c.left), -c.expected) << c.right << " vs " << c.left;
    }
}

// Item versions of a group: numbers as above, other parts as text.
TEST(VersionCompare, ItemVersionsFallBackToTextForOtherParts) {
    // An empty string here sorts below "0", and an empty part sorts below 0, as in 1..2 against
    // 1.0.2. Numbers of any length compare by value. A part containing letters compares as
    // case-sensitive text, so 2.1b beats 2.10 and lowercase b beats B.
    const struct {
        const char* left;
        const char* right;
        int expected;
    } cases[] = {
        {"2.10", "2.9", 1},
        {"1.0", "1", 0},
        {"1.0.1", "1", 1},
        {"02.1", "2.1", 0},
        {"2024.03", "2024.3", 0},
        {"2024.10", "2024.9", 1},
        {"4.2.1", "4.10", -1},
        {"100000000000000000001", "99999999999999999999", 1},
        {"1.a", "1.b", -1},
        {"1.b", "1.B", 1},
        {"2.1b", "2.10", 1},
        {"1.2a", "1.2", 1},
        {"variable", "variable", 0},
        {"", "", 0},
        {"", "0", -1},
        {"1..2", "1.0.2", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareItemVersions(c.left, c.right), c.expected) << c.left << " vs " << c.right;
        EXPECT_EQ(CompareItemVersions(c.right, c.left), -c.expected) << c.right << " vs " << c.left;
    }
}

// The version fields of the running test binary must agree with the build's version macros. With +
// 0 the argument stays a valid expression even if a macro is defined empty. Kinds without a value
// (comments, 11, -1) give an empty string, and a two-byte stub file yields empty fields.
TEST(FileVersion, TheRunningProgramCarriesTheBuildsVersion) {
    const QString expected = QStringLiteral("%1.%2.%3.%4")
                                 .arg(TREKORA_VERSION_MAJOR)
                                 .arg(TREKORA_VERSION_MINOR)
                                 .arg(TREKORA_VERSION_PATCH + 0)
                                 .arg(TREKORA_VERSION_BUILD + 0);
    EXPECT_EQ(GetApplicationVersionInfo(vikFileVersion), expected);
    EXPECT_NE(GetApplicationVersionInfo(vikFileVersion), "0.0.0.0");
    EXPECT_EQ(GetApplicationVersionInfo(vikFileVersionShort),
              QStringLiteral("%1.%2").arg(TREKORA_VERSION_MAJOR).arg(TREKORA_VERSION_MINOR));
    EXPECT_EQ(GetApplicationVersionInfo(vikProductVersion), TREKORA_VERSION_TEXT);
    EXPECT_EQ(GetApplicationVersionInfo(vikProductName), TREKORA_PRODUCT_NAME);
    EXPECT_EQ(GetApplicationVersionInfo(vikComments), "");
    EXPECT_EQ(GetApplicationVersionInfo(11), "");
    EXPECT_EQ(GetApplicationVersionInfo(-1), "");
    EXPECT_EQ(GetVersionInfoString(QCoreApplication::applicationFilePath(), "CompanyName"), TREKORA_COMPANY_NAME);
    EXPECT_EQ(GetVersionInfoString(QCoreApplication::applicationFilePath(), "Unknown"), "");

    const TempFolder folder;
    const QString other = folder.write("other.exe", "MZ");
    EXPECT_EQ(GetFileVersionNumber(other, false), "");
    EXPECT_EQ(GetVersionInfoField(other, vikProductName), "");
}

// Returns the lowercase hex MD5 digest of the file's contents, and an empty string for a missing
// path or a directory.
TEST(FileVersion, Md5OfAFile) {
    const TempFolder folder;
    EXPECT_EQ(GetFileMD5(folder.write("abc.bin", "abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(GetFileMD5(folder.write("empty.bin", "")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(GetFileMD5(folder.file("missing.bin")), "");
    EXPECT_EQ(GetFileMD5(folder.path()), "");
}
