// Which directory of an archive is read, and what its entries' paths may be.
#include "device/PackageBuilder.h"
#include "device/install/UVersionInfo.h"
#include "device/install/UZipExtractor.h"
#include "device/install/UZipReader.h"
#include "platform/WinErrors.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <climits>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
class ZipDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(FTemp.file("root"));
        FRoot = FTemp.file("root");
    }
    QString package(const QByteArray& Bytes) const { return FTemp.write("package.zip", Bytes); }
    // Whether every reader of packages opens it: the extractor, the entry list, the space estimate.
    static bool opensEverywhere(const QString& File, int& ExtractorResult) {
        TZipExtractor extractor(File, {});
        ExtractorResult = extractor.OpenResult();
        TVersionInfo info;
        info.SetFileName(File);
        const bool reader = TZipReader(File).IsOpen();
        const bool estimate = info.GetZipFileInfo();
        EXPECT_EQ(reader, ExtractorResult == 0);
        EXPECT_EQ(estimate, ExtractorResult == 0);
        return ExtractorResult == 0 && reader && estimate;
    }
    // Every entry below the root, relative to it.
    QStringList written() const {
        QStringList found;
        QDirIterator it(FRoot, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next().mid(FRoot.size() + 1);
        return found;
    }
    // Extracts the package below the root, every entry at its stored path.
    int extract(const QString& File) const {
        TZipExtractor extractor(File, {});
        if (extractor.OpenResult() != 0)
            return extractor.OpenResult();
        const int planned = extractor.Plan([root = FRoot](const TZipItem& Item) {
            return std::optional(TZipDestination{root, Item.Parts});
        });
        if (planned != 0)
            return planned;
        IZipExtractEvents events;
        const int rc = extractor.Extract(events);
        return rc != 0 ? rc : extractor.Flush();
    }

    TempFolder FTemp;
    QString FRoot;
};
} // namespace

// An archive with two end records that each name a directory is refused by every reader, whichever
// of them the zip library would have taken: the directory checked is the one extracted.
TEST_F(ZipDirectory, AnArchiveWithMoreThanOneEndRecordIsRefused) {
    const QByteArray stream(4096, 's');
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"two directories, the earlier of nested entries", twoDirectoriesPackage(20, stream)},
        {"two end records over one directory", twoEndRecordsPackage(3, stream)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int result = -1;
        EXPECT_FALSE(opensEverywhere(package(c.Bytes), result));
        EXPECT_EQ(result, WinError::InvalidData);
        EXPECT_EQ(extract(FTemp.file("package.zip")), WinError::InvalidData);
        EXPECT_TRUE(written().isEmpty());
    }
    // The sound package both are made of opens.
    int result = -1;
    EXPECT_TRUE(opensEverywhere(package(storedEntriesPackage(3, stream, false)), result));
}

// Without zip64 an end record holds the entry count modulo 65,536. Such an archive opens where its
// directory holds exactly that many entries plus a multiple of 65,536 and ends where the end record
// begins; any other count, or a gap before the end record, is refused as damaged.
TEST_F(ZipDirectory, AnEntryCountPast65535WithoutZip64OpensWhereTheDirectoryAgrees) {
    constexpr int Count = 65536 + 2;
    const QByteArray wrapped = storedEntriesPackage(Count, "e", false);
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Opens;
    } cases[] = {
        {"count 2 for 65,538 entries", wrapped, true},
        {"count 3 for 65,538 entries", withEndRecordCount(wrapped, 3), false},
        {"a gap before the end record", withGapBeforeEndRecord(wrapped, 64), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The space estimate is left out: it looks each of 65,538 top-level names up in a list.
        const QString file = package(c.Bytes);
        EXPECT_EQ(TZipExtractor(file, {}).OpenResult(), c.Opens ? 0 : WinError::InvalidData);
        if (!c.Opens)
            continue;
        const QList<TZipEntryInfo> entries = TZipReader(file).Entries();
        ASSERT_EQ(entries.size(), Count);
        EXPECT_EQ(entries.last().Name, "entry65537.bin");
        EXPECT_EQ(entries.last().Size, 1);
    }
}

// An entry's folders cost descriptors, time and memory in proportion to its depth, and a path the
// platform cannot name (PATH_MAX), or a folder name longer than the medium takes, is refused with 13 before anything is
// written, whether the stored name alone is too long or the root it goes below makes it so.
TEST_F(ZipDirectory, DeepPathsUpToThePlatformsLimit) {
    const auto deep = [](int Levels) { return QString("d/").repeated(Levels) + "f.bin"; };
    // As deep as the limit allows below this root: the root, the folders and room for a name of
    // the longest the medium takes must stay below the limit.
    const long nameMax = ::pathconf(QFile::encodeName(FRoot).constData(), _PC_NAME_MAX);
    const int deepest = int((PATH_MAX - 2 - FRoot.toUtf8().size() - nameMax) / 2);
    const struct {
        const char* Name;
        QString Entry;
        int Result;
        QString Before; // a sound entry stored before it, when not empty
    } cases[] = {
        {"200 levels", deep(200), 0, {}},
        {"as deep as the limit allows", deep(deepest), 0, {}},
        {"one level past the limit below this root", deep(deepest + 1), WinError::InvalidData, {}},
        {"3,000 levels", deep(3000), WinError::InvalidData, {}},
        {"one name longer than the limit", QString(PATH_MAX, 'n'), WinError::InvalidData, {}},
        {"a folder name longer than the medium takes",
         QString(int(nameMax) + 1, 'n') + "/f.bin",
         WinError::InvalidData,
         {}},
        {"past the limit after a sound entry", deep(deepest + 1), WinError::InvalidData, "first.bin"},
    };
    // Far fewer descriptors than the deepest entry has folders.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    ASSERT_GT(deepest, 1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QList<PackageEntry> entries;
        if (!c.Before.isEmpty())
            entries.append({c.Before, "sound"});
        entries.append({c.Entry, "x"});
        ASSERT_TRUE(writePackage(FTemp.file("package.zip"), entries));
        rlimit low = old;
        low.rlim_cur = 256;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        const int rc = extract(FTemp.file("package.zip"));
        ::setrlimit(RLIMIT_NOFILE, &old);
        EXPECT_EQ(rc, c.Result);
        if (c.Result == 0)
            EXPECT_EQ(FTemp.read("root/" + c.Entry), "x");
        else
            EXPECT_TRUE(written().isEmpty());
        QDir(FRoot).removeRecursively();
        QDir().mkpath(FRoot);
    }
}
