/*
 * Tests TVersionDLL, which keeps the installed identifiers in MirtIdentifiers/Version.DLL and
 * their dates in MirtIdentifiers/Lastmodified.dll, reading and writing both through an
 * IFileOperation. The fixture passes it a TFaultyFileOperation over a temporary folder. Its lists
 * let a test refuse reads, cut writes short and see which files were written. The tests cover the
 * encodings and line ends of both files, case-insensitive lookup of identifiers and of the folder,
 * how failed reads and writes leave the files, and the text form of the dates.
 */
#include "CatalogFixture.h"
#include "QtPrinters.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "device/install/UVersionDLL.h"
#include "platform/UPaths.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QStringEncoder>
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Hands out its first half and then fails, like a medium that gives up in the middle of a copy.
class THalfStream : public QIODevice {
public:
    // Opened unbuffered, so each read goes straight to readData and the cut-off at half the data
    // takes effect at once.
    explicit THalfStream(QByteArray Data) : FData(std::move(Data)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return FData.size(); }
    // Keeps its own offset in step with QIODevice's position, so readData resumes where the caller
    // sought.
    bool seek(qint64 Pos) override {
        FOffset = Pos;
        return QIODevice::seek(Pos);
    }

protected:
    // Copies up to the midpoint and returns -1 on every call after that. For 10 bytes, a first
    // read of up to 64 gives 5 bytes and the next gives -1.
    qint64 readData(char* Data, qint64 MaxSize) override {
        const qint64 half = FData.size() / 2;
        if (FOffset >= half)
            return -1;
        const qint64 n = std::min(MaxSize, half - FOffset);
        std::memcpy(Data, FData.constData() + FOffset, size_t(n));
        FOffset += n;
        return n;
    }
    // Read-only, so any write fails.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FOffset = 0;
};

// The drive's real file operations, with reads refused and writes broken off for chosen file names.
class TFaultyFileOperation : public IFileOperation {
public:
    int DeleteFile(const QString& FileName) override { return Real.DeleteFile(FileName); }
    int MoveFile(const QString& From, const QString& To) override { return Real.MoveFile(From, To); }
    // A bare file name listed in FailRead gets an access-denied code and an empty stream, and the
    // drive is never asked.
    int ReadFile(const QString& FileName, std::unique_ptr<QIODevice>& Stream, IProgress* Progress) override {
        if (FailRead.contains(Paths::fileNameOf(FileName))) {
            Stream.reset();
            return WinError::AccessDenied;
        }
        return Real.ReadFile(FileName, Stream, Progress);
    }
    // Every write is logged by bare file name. For names in FailWrite the stream is rewound, read
    // in full and passed on as a THalfStream, so the drive receives only the first half before the
    // read fails.
    int WriteFile(const QString& FileName, QIODevice& Stream, IProgress* Progress) override {
        Writes << Paths::fileNameOf(FileName);
        if (!FailWrite.contains(Paths::fileNameOf(FileName)))
            return Real.WriteFile(FileName, Stream, Progress);
        EXPECT_TRUE(Stream.seek(0));
        THalfStream half(Stream.readAll());
        return Real.WriteFile(FileName, half, Progress);
    }
    int ForceDirectories(const QString& Root, const QString& Dir) override { return Real.ForceDirectories(Root, Dir); }
    bool DirectoryExists(const QString& Dir) override { return Real.DirectoryExists(Dir); }
    bool FileExists(const QString& FileName) override { return Real.FileExists(FileName); }
    int64_t GetFileSize(const QString& FileName) override { return Real.GetFileSize(FileName); }

    TRemovableDriveFileOperation Real;
    QStringList FailRead, FailWrite, Writes;
};

// An identifier with a non-ASCII letter, used to check how each encoding stores it.
const QString Munich = QString::fromUtf8("KARTE_MÜNCHEN");

class VersionDLL : public ::testing::Test {
protected:
    // The storage root with a trailing slash, as passed to every TVersionDLL call.
    QString base() const { return Storage.path() + "/"; }
    QByteArray version() const { return Storage.read("MirtIdentifiers/Version.DLL"); }
    QByteArray lastModified() const { return Storage.read("MirtIdentifiers/Lastmodified.dll"); }
    // Writes the identifier list and, unless LastModified is null, the dates file. The default
    // argument is null, so it leaves any existing dates file as it is.
    void files(const QByteArray& Version, const QByteArray& LastModified = {}) const {
        Storage.write("MirtIdentifiers/Version.DLL", Version);
        if (!LastModified.isNull())
            Storage.write("MirtIdentifiers/Lastmodified.dll", LastModified);
    }
    // Hidden files are included, so a leftover copy would appear in the listing.
    QStringList folder() const {
        return QDir(Storage.file("MirtIdentifiers")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TempFolder Storage;
    TFaultyFileOperation Files;
};

// A new storage gets both files with CRLF line ends. Dates are written as tab-separated US English
// text, and an identifier set with date 0 gets no date line. Lookups ignore case but need the
// whole identifier, so MAP_EU does not match MAP_EU_2024.
TEST_F(VersionDLL, AFreshStorageGetsWindows1252FilesWithCRLF) {
    EXPECT_TRUE(TVersionDLL::SetIdentifier(Files, base(), "MAP_EU_2024", DateTimeOf(2024, 3, 15, 14, 5, 9)));
    EXPECT_TRUE(TVersionDLL::SetIdentifier(Files, base(), Munich, DateTimeOf(2024, 1, 5)));
    EXPECT_TRUE(TVersionDLL::SetIdentifier(Files, base(), "POI_FUEL", 0));

    EXPECT_EQ(version(), QByteArray("MAP_EU_2024\r\nKARTE_M\xDCNCHEN\r\nPOI_FUEL\r\n"));
    EXPECT_EQ(lastModified(), QByteArray("MAP_EU_2024\t3/15/2024 2:05:09 PM\r\nKARTE_M\xDCNCHEN\t1/5/2024\r\n"));

    EXPECT_THAT(TVersionDLL::GetInstalledIdentifiers(Files, base()), ElementsAre("MAP_EU_2024", Munich, "POI_FUEL"));
    EXPECT_TRUE(TVersionDLL::IsIdentifierInstaller(Files, base(), Munich.toLower()));
    EXPECT_FALSE(TVersionDLL::IsIdentifierInstaller(Files, base(), "MAP_EU"));
    EXPECT_DOUBLE_EQ(TVersionDLL::GetLastModifiedDate(Files, base(), "map_eu_2024"), DateTimeOf(2024, 3, 15, 14, 5, 9));
    EXPECT_DOUBLE_EQ(TVersionDLL::GetLastModifiedDate(Files, base(), Munich), DateTimeOf(2024, 1, 5));
    EXPECT_EQ(TVersionDLL::GetLastModifiedDate(Files, base(), "POI_FUEL"), 0) << "recorded without a date";
    EXPECT_EQ(TVersionDLL::GetLastModifiedDate(Files, base(), "UNKNOWN"), 0);
}

// An existing lowercase folder and file are reused rather than a second folder being created.
TEST_F(VersionDLL, TheIdentifierFolderIsFoundWhateverItsLetterCase) {
    Storage.write("mirtidentifiers/version.dll", "A\r\n");
    EXPECT_TRUE(TVersionDLL::SetIdentifier(Files, base(), "B", 0));
    EXPECT_EQ(Storage.read("mirtidentifiers/version.dll"), "A\r\nB\r\n");
    EXPECT_THAT(QDir(Storage.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                ElementsAre("mirtidentifiers"));
}

// An identifier that is already listed returns false and leaves Version.DLL unwritten. Its date
// line is still replaced and takes the new spelling, and only Lastmodified.dll appears in Writes.
TEST_F(VersionDLL, AnIdentifierListedAlreadyAnswersFalseButItsDateIsUpdated) {
    files("MAP_EU_2024\r\nOTHER\r\n", "map_eu_2024\t1/1/2020\r\nOTHER\t2/2/2022 1:00:00 AM\r\n");
    EXPECT_FALSE(TVersionDLL::SetIdentifier(Files, base(), "Map_EU_2024", DateTimeOf(2024, 3, 15, 9)));
    EXPECT_EQ(version(), "MAP_EU_2024\r\nOTHER\r\n");
    EXPECT_EQ(lastModified(), "Map_EU_2024\t3/15/2024 9:00:00 AM\r\nOTHER\t2/2/2022 1:00:00 AM\r\n");
    EXPECT_THAT(Files.Writes, ElementsAre("Lastmodified.dll"));

    Files.Writes.clear();
    EXPECT_TRUE(TVersionDLL::SetIdentifier(Files, base(), "NEW", 0));
    EXPECT_THAT(Files.Writes, ElementsAre("Version.DLL")) << "date 0 leaves the dates alone";
    EXPECT_EQ(lastModified(), "Map_EU_2024\t3/15/2024 9:00:00 AM\r\nOTHER\t2/2/2022 1:00:00 AM\r\n");
}

// For each byte order mark the list is stored in that encoding behind the mark. Appending, and
// then removing A by asking for a, must keep both the mark and the encoding.
TEST_F(VersionDLL, AFileWithAByteOrderMarkIsWrittenBackInItsEncoding) {
    const QList<std::pair<QByteArray, QStringConverter::Encoding>> encodings = {
        {"\xEF\xBB\xBF", QStringConverter::Utf8},
        {"\xFF\xFE", QStringConverter::Utf16LE},
        {"\xFE\xFF", QStringConverter::Utf16BE},
    };
    for (const auto& [bom, encoding] : encodings) {
        // Builds the expected file bytes: the mark followed by the text in that encoding.
        const auto encoded = [bom = bom, encoding = encoding](const QString& Text) {
            QStringEncoder encoder(encoding);
            return bom + QByteArray(encoder.encode(Text));
        };
        files(encoded("A\r\n" + Munich + "\r\n"));
        EXPECT_TRUE(TVersionDLL::SetIdentifier(Files, base(), QString::fromUtf8("Ω_NEW"), 0));
        EXPECT_EQ(version(), encoded("A\r\n" + Munich + "\r\n" + QString::fromUtf8("Ω_NEW\r\n"))) << bom.toHex().data();
        EXPECT_TRUE(TVersionDLL::IsIdentifierInstaller(Files, base(), Munich));
        EXPECT_TRUE(TVersionDLL::RemoveIdentifier(Files, base(), "a"));
        EXPECT_EQ(version(), encoded(Munich + "\r\n" + QString::fromUtf8("Ω_NEW\r\n"))) << bom.toHex().data();
    }
}

// Here Version.DLL either cannot be read or its bytes do not decode in the encoding its mark
// names. Queries then report nothing, changes return false, and the file is never written and
// stays byte for byte as it was. Lastmodified.dll is still updated: A's line is removed and C's
// line is added.
TEST_F(VersionDLL, AFileThatCannotBeReadOrDecodedIsNeverRewritten) {
    struct Case {
        const char* Name;
        QByteArray Bytes;
        bool RefuseRead;
    };
    const QList<Case> cases = {
        {"refused read", "A\r\nB\r\n", true},
        {"broken UTF-8",
         "\xEF\xBB\xBF"
         "A\r\n\xC3\x28\r\n",
         false},
        {"odd UTF-16",
         QByteArrayLiteral("\xFF\xFE"
                           "A\0\r\0\n\0B"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        files(c.Bytes, "A\t1/1/2024\r\nB\t1/2/2024\r\n");
        Files.FailRead = c.RefuseRead ? QStringList{"Version.DLL"} : QStringList{};
        Files.Writes.clear();
        EXPECT_THAT(TVersionDLL::GetInstalledIdentifiers(Files, base()), IsEmpty());
        EXPECT_FALSE(TVersionDLL::IsIdentifierInstaller(Files, base(), "A"));
        EXPECT_FALSE(TVersionDLL::SetIdentifier(Files, base(), "C", DateTimeOf(2024, 2, 2)));
        EXPECT_FALSE(TVersionDLL::RemoveIdentifier(Files, base(), "A"));
        EXPECT_EQ(version(), c.Bytes);
        EXPECT_THAT(Files.Writes, Not(Contains("Version.DLL")));
        // The other file is handled on its own.
        EXPECT_EQ(lastModified(), "B\t1/2/2024\r\nC\t2/2/2024\r\n");
    }
}

// A write cut off halfway leaves the previous Version.DLL whole and returns false. In
// RemoveIdentifier the dates file is still written after that failure, losing A's only line and
// becoming empty, and the call still returns false.
TEST_F(VersionDLL, AWriteBrokenOffHalfwayLeavesThePreviousFileWhole) {
    files("A\r\nB\r\n", "A\t1/1/2024\r\n");
    Files.FailWrite = QStringList{"Version.DLL"};
    EXPECT_FALSE(TVersionDLL::SetIdentifier(Files, base(), "C_WITH_A_LONGER_NAME", 0));
    EXPECT_EQ(version(), "A\r\nB\r\n");
    // Either failed write is reported, also when the dates were written after it.
    EXPECT_FALSE(TVersionDLL::RemoveIdentifier(Files, base(), "A"));
    EXPECT_EQ(version(), "A\r\nB\r\n");
    EXPECT_EQ(lastModified(), "");
    EXPECT_THAT(folder(), ElementsAre("Lastmodified.dll", "Version.DLL")) << "no partial copy is left";

    // When only the dates write fails, the list change stands, the dates keep their old content
    // and the call returns false.
    Files.FailWrite = QStringList{"Lastmodified.dll"};
    files("A\r\nB\r\n", "A\t1/1/2024\r\nB\t1/2/2024\r\n");
    EXPECT_FALSE(TVersionDLL::RemoveIdentifier(Files, base(), "A"));
    EXPECT_EQ(version(), "B\r\n");
    EXPECT_EQ(lastModified(), "A\t1/1/2024\r\nB\t1/2/2024\r\n");
}

// Every line equal to the identifier in any letter case is removed from both files. The quoted
// "MAP X" is a different identifier and stays. With neither file present, the call returns false.
TEST_F(VersionDLL, RemoveIdentifierDropsEveryLineOfItIgnoringCase) {
    EXPECT_FALSE(TVersionDLL::RemoveIdentifier(Files, base(), "MAP_X")) << "neither file exists";
    files("A\r\nmap_x\r\nMAP_X\r\nB\r\n");
    EXPECT_TRUE(TVersionDLL::RemoveIdentifier(Files, base(), "MAP_X"));
    EXPECT_EQ(version(), "A\r\nB\r\n");

    files("MAP_X\r\n", "MAP_X\t3/15/2024\r\nmap_x\t3/16/2024\r\nB\t3/15/2024 2:00:00 PM\r\n\"MAP X\"\t1/1/2024\r\n");
    EXPECT_TRUE(TVersionDLL::RemoveIdentifier(Files, base(), "MAP_X"));
    EXPECT_EQ(version(), "");
    EXPECT_EQ(lastModified(), "B\t3/15/2024 2:00:00 PM\r\n\"MAP X\"\t1/1/2024\r\n");
}

TEST(VersionDLLText, StringIncludesIdentifierComparesDelimitedFields) {
    struct Case {
        QString Line, Identifier;
        Qt::CaseSensitivity Sensitivity;
        bool Expected;
    };
    const QList<Case> cases = {
        {"ID\t3/15/2024 2:05:09 PM", "ID", Qt::CaseSensitive, true},
        {"ID\t3/15/2024 2:05:09 PM", "3/15/2024", Qt::CaseSensitive, true},
        {"ID\t3/15/2024 2:05:09 PM", "PM", Qt::CaseSensitive, true},
        {"ID\tx", "I", Qt::CaseSensitive, false},
        {"id\tx", "ID", Qt::CaseSensitive, false},
        {"id\tx", "ID", Qt::CaseInsensitive, true},
        {"\"My POI\"\tx", "My POI", Qt::CaseSensitive, true},
        {"My POI\tx", "My POI", Qt::CaseSensitive, false},
        {"\"a\"\"b\"\tx", "a\"b", Qt::CaseSensitive, true},
        {"  ID  ", "ID", Qt::CaseSensitive, true},
        {"", "", Qt::CaseSensitive, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TVersionDLL::StringIncludesIdentifier(c.Line, c.Identifier, c.Sensitivity), c.Expected)
            << c.Line.toStdString() << " / " << c.Identifier.toStdString();
}

// Dates are written as M/D/YYYY with a 12-hour clock and AM/PM, and the time is left out at
// exactly midnight. The midnight and noon hours show as 12, and each text reads back to the same
// value.
TEST(VersionDLLText, DatesAreWrittenAsUSEnglishAndReadBack) {
    const QList<std::pair<TDateTime, QString>> written = {
        {DateTimeOf(2024, 3, 15, 14, 5, 9), "3/15/2024 2:05:09 PM"},
        {DateTimeOf(2024, 1, 5), "1/5/2024"},
        {DateTimeOf(2023, 12, 31, 0, 5, 0), "12/31/2023 12:05:00 AM"},
        {DateTimeOf(2024, 7, 4, 12, 0, 0), "7/4/2024 12:00:00 PM"},
        {DateTimeOf(2024, 7, 4, 23, 59, 59), "7/4/2024 11:59:59 PM"},
        {DateTimeOf(2024, 7, 4, 0, 0, 1), "7/4/2024 12:00:01 AM"},
    };
    for (const auto& [date, text] : written) {
        EXPECT_EQ(TVersionDLL::DateToText(date), text);
        EXPECT_DOUBLE_EQ(TVersionDLL::TextToDate(text), date) << text.toStdString();
    }
}

// Reading accepts leading zeros, a two-digit year (24 becomes 2024), 24-hour times without a
// marker, lowercase or attached markers and surrounding spaces. Day-first text, impossible dates,
// hours out of range for the clock in use and unknown markers give 0.
TEST(VersionDLLText, DateTextsAreReadTolerantlyAndNonsenseGivesZero) {
    const QList<std::pair<QString, TDateTime>> read = {
        {"03/05/2024 14:05", DateTimeOf(2024, 3, 5, 14, 5)},
        {"3/5/24 2:05:09 pm", DateTimeOf(2024, 3, 5, 14, 5, 9)},
        {" 3/5/2024 ", DateTimeOf(2024, 3, 5)},
        {"12/31/2023 12:30:00 AM", DateTimeOf(2023, 12, 31, 0, 30)},
        {"12/31/2023 12:30:00PM", DateTimeOf(2023, 12, 31, 12, 30)},
        {"15.03.2024 14:05:09", 0},
        {"2/30/2024", 0},
        {"13/1/2024", 0},
        {"3/15/2024 13:00:00 PM", 0},
        {"3/15/2024 24:00:00", 0},
        {"3/15/2024 2:05:09 XM", 0},
        {"", 0},
    };
    for (const auto& [text, date] : read)
        EXPECT_DOUBLE_EQ(TVersionDLL::TextToDate(text), date) << text.toStdString();
}

// A date text that does not convert reads as no date, 0, rather than failing.
TEST_F(VersionDLL, ADateThatDoesNotConvertCountsAsNone) {
    files("X\r\n", "X\t15.03.2024 14:05:09\r\n");
    EXPECT_EQ(TVersionDLL::GetLastModifiedDate(Files, base(), "X"), 0);
}

} // namespace
