#include "device/PackageBuilder.h"
#include "device/ZipFixture.h"
#include "device/catalog/UCatalogItems.h"
#include "device/install/UVersionInfo.h"
#include "device/install/UZipFileSource.h"
#include "device/install/UZipReader.h"
#include "support/TestEnvironment.h"

#include "device/QtPrinters.h"
#include <gtest/gtest.h>
#include <limits>

TEST(Space, BlockRounding) {
    constexpr qint64 GiB = 1024LL * 1024 * 1024;
    constexpr qint64 Largest = std::numeric_limits<qint64>::max() / 8192 * 8192;
    const struct {
        qint64 Size, Required, Estimated;
    } cases[] = {
        {0, 8192, 0},
        {1, 8192, 8192},
        {8192, 8192, 8192},
        {8193, 16384, 16384},
        {3 * GiB, 3 * GiB, 3 * GiB},
        {3 * GiB + 1, 3 * GiB + 8192, 3 * GiB + 8192},
        // A figure that cannot be rounded (a declared size past 2^63 read as signed) counts the
        // largest whole number of blocks, never one block or a negative size.
        {-1, Largest, Largest},
        {std::numeric_limits<qint64>::min(), Largest, Largest},
        {Largest - 8191, Largest, Largest},
        {Largest + 1, Largest, Largest},
        {std::numeric_limits<qint64>::max(), Largest, Largest},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlockRoundedSize(c.Size), c.Required) << c.Size;
        EXPECT_EQ(BlockRoundedSizeEmptyFree(c.Size), c.Estimated) << c.Size;
    }
}

TEST(Space, RequiredSpaceOfAnItemsArchive) {
    TempFolder dir;
    const QString archive = dir.file("ABC.zip");
    ASSERT_TRUE(writeZip(archive, {{"empty.txt", {}}, {"maps/", {}}, {"maps/big.map", QByteArray(8193, 'x')}}));
    TMapItem item("ABC");
    EXPECT_EQ(item.GetRequiredSpace(), 0);
    item.AddAvailableOnFlag(archive, mtlCDROM);
    EXPECT_EQ(item.GetRequiredSpace(), 24576);

    // The size is computed once and kept in the version record.
    EXPECT_EQ(item.GetSize(), 24576);
    ASSERT_TRUE(writeZip(archive, {{"small.txt", "x"}}));
    EXPECT_EQ(item.GetSize(), 24576);
    EXPECT_EQ(item.GenericItemVersion()->Size(), 24576);

    TMapItem broken("BROKEN");
    broken.AddAvailableOnFlag(dir.write("BROKEN.zip", "not a zip"), mtlHDD);
    EXPECT_EQ(broken.GetRequiredSpace(), 0);
    EXPECT_EQ(broken.GetSize(), 0);
}

// One estimate of a package of many entries reads each byte of it at most once: the end record,
// the directory in one read and the fixed part of each local header, never an entry's data, so
// the bytes read stay below the package's size (tiny stored entries make that margin small).
TEST(Space, AnEstimateReadsEachByteOfThePackageAtMostOnce) {
    TempFolder dir;
    const QByteArray bytes = storedEntriesPackage(20000, "0123456789abcdef", false);
    const QString archive = dir.write("MANY.zip", bytes);
    TMapItem item("MANY");
    item.AddAvailableOnFlag(archive, mtlHDD);
    const uint64_t before = ZipBytesReadOnThisThread();
    EXPECT_EQ(item.GetRequiredSpace(), 20000 * 8192);
    const uint64_t read = ZipBytesReadOnThisThread() - before;
    EXPECT_GT(read, 0u);
    EXPECT_LE(read, uint64_t(bytes.size()) - 20000 * 16) << "no entry's data is read";
}

TEST(Space, PerFolderEstimate) {
    TempFolder dir;
    TVersionInfo info;
    info.SetFileName(dir.file("P.zip"));
    ASSERT_TRUE(
        writeZip(info.FilePathAndName(),
                 {{"a/x", "1"}, {"a/y", QByteArray(8192, 'y')}, {"b/", {}}, {"b/z", {}}, {"top.txt", "0123456789"}}));
    ASSERT_TRUE(info.GetZipFileInfo());
    TSpaceList& list = info.RequiredSpaceList();
    ASSERT_EQ(list.Count(), 3);
    const struct {
        const char* Directory;
        int Files;
        qint64 Bytes;
    } expected[] = {{"a", 2, 16384}, {"b", 1, 0}, {"top.txt", 1, 8192}};
    for (const auto& e : expected) {
        const TSpace* space = list.Find(e.Directory);
        ASSERT_NE(space, nullptr) << e.Directory;
        EXPECT_EQ(space->FileCount(), e.Files) << e.Directory;
        EXPECT_EQ(space->TotalSize(), e.Bytes) << e.Directory;
    }
    EXPECT_EQ(list.Find("A"), nullptr);
    EXPECT_EQ(info.SumTotalRequiredSpace(), 24576);

    // Sums of large maps stay exact.
    info.NeedRequiredSpace("a")->SetTotalSize(3LL << 30);
    info.NeedRequiredSpace("b")->SetTotalSize(3LL << 30);
    EXPECT_EQ(info.SumTotalRequiredSpace(), (6LL << 30) + 8192);

    for (const QString& bad : {QString(), dir.file("missing.zip"), dir.write("bad.zip", "PK no zip")}) {
        info.SetFileName(bad);
        EXPECT_FALSE(info.GetZipFileInfo()) << bad.toStdString();
        EXPECT_EQ(info.RequiredSpaceList().Count(), 0);
    }
}
