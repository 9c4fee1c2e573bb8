#include "backup/UBackupThreads.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "foundation/UGuiInterfaces.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class TSink : public IProgress, public IProgressInfo {
public:
    std::vector<int> Percents;
    QStringList Texts;
    bool AbortAtFirst = false;
    void SetProgress(uint8_t PercentDone, bool& Aborted) override {
        Percents.push_back(PercentDone);
        Aborted = AbortAtFirst;
    }
    void NextPartition() override {}
    void SetInfoText(const QString& Text, bool) override { Texts << Text; }
    QString GetInfoText() const override { return Texts.isEmpty() ? QString() : Texts.last(); }
    void SetErrorText(const QString&) override {}
};

// The drive's file operation with failures injected by file name.
class TFailingFileOperation : public TRemovableDriveFileOperation {
public:
    QString FailRead, FailWrite, ThrowWrite;
    int Code = 112;
    int ReadFile(const QString& Name, std::unique_ptr<QIODevice>& Stream, IProgress* P) override {
        if (Name.endsWith(FailRead) && !FailRead.isEmpty())
            return 30;
        return TRemovableDriveFileOperation::ReadFile(Name, Stream, P);
    }
    int WriteFile(const QString& Name, QIODevice& Stream, IProgress* P) override {
        if (!FailWrite.isEmpty() && Name.endsWith(FailWrite))
            return Code;
        if (!ThrowWrite.isEmpty() && Name.endsWith(ThrowWrite)) {
            errno = 0;
            throw std::runtime_error("write");
        }
        return TRemovableDriveFileOperation::WriteFile(Name, Stream, P);
    }
};

class CopyThreadTest : public ::testing::Test {
protected:
    TempFolder FDir;
    std::vector<TFileTransfer> FFiles;
    TSink FSink;
    TFailingFileOperation FOp;

    void SetUp() override {
        FDir.write("src/a.bin", QByteArray(100, 'a'));
        FDir.write("src/sub/b.bin", QByteArray(300, 'b'));
        FDir.write("src/sub/deep/c.bin", QByteArray(600, 'c'));
        ASSERT_TRUE(BackupFiles::CollectFileTransfers(FDir.file("src"), FDir.file("dst"), {}, FFiles).Ok());
    }

    std::shared_ptr<TCopyFilesThread> run(int64_t total) {
        auto thread = std::make_shared<TCopyFilesThread>();
        thread->Files = &FFiles;
        thread->FileOperation = &FOp;
        thread->TargetRoots = {FDir.file("dst/")};
        thread->TotalBytes = total;
        thread->InfoText = "%1 of %2";
        thread->Progress = &FSink;
        thread->ProgressInfo = &FSink;
        thread->Start();
        thread->WaitFor();
        return thread;
    }
};

TEST(BackupProgressTest, PercentRoundsHalvesToEvenAndStopsAt100) {
    struct Case {
        int64_t Done, Total;
        bool Finished;
        int Percent;
    };
    const Case cases[] = {{1, 200, false, 0},     {3, 200, false, 2}, {5, 200, false, 2}, {199, 200, false, 100},
                          {250, 200, false, 100}, {7, 0, false, 0},   {7, 0, true, 100},  {0, 10, false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BackupProgress::percent(c.Done, c.Total, c.Finished), c.Percent) << c.Done << "/" << c.Total;
}

// The copy's percentage counts bytes up to the total it started with and a share for each file;
// it reads 100 only at the end, also when more was copied than that total.
TEST(BackupProgressTest, CopyPercentCountsFilesAndKeeps100ForTheEnd) {
    constexpr int64_t cost = BackupProgress::FileCost;
    struct Case {
        int64_t Bytes, TotalBytes, Files, TotalFiles;
        bool Finished;
        int Percent;
    };
    const Case cases[] = {{0, 0, 0, 0, false, 0},        {0, 0, 0, 0, true, 100},           {500, 200, 3, 3, false, 99},
                          {cost, cost, 0, 1, false, 50}, {cost, 2 * cost, 1, 2, false, 50}, {0, 0, 1, 4, false, 25}};
    for (const Case& c : cases)
        EXPECT_EQ(BackupProgress::copyPercent(c.Bytes, c.TotalBytes, c.Files, c.TotalFiles, c.Finished), c.Percent)
            << c.Bytes << "/" << c.TotalBytes << " bytes, " << c.Files << "/" << c.TotalFiles << " files";
}

// More is copied than the total the backup started with: the percentage stops at 100 and the last
// report shows the total.
TEST_F(CopyThreadTest, CopiesTreeWithTimesAndCapsProgress) {
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    QFile f(FDir.file("src/sub/b.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    f.close();

    auto thread = run(500);
    EXPECT_EQ(thread->ReturnValue(), 0);
    EXPECT_EQ(FDir.read("dst/sub/deep/c.bin"), QByteArray(600, 'c'));
    EXPECT_EQ(FDir.read("dst/a.bin"), QByteArray(100, 'a'));
    EXPECT_LE(std::abs(QFileInfo(FDir.file("dst/sub/b.bin")).lastModified().secsTo(old)), 1);
    ASSERT_FALSE(FSink.Percents.empty());
    for (int p : FSink.Percents)
        EXPECT_LE(p, 100);
    EXPECT_EQ(FSink.Percents.back(), 100);
    EXPECT_EQ(FSink.Texts.back(),
              FSink.Texts.back().section(" of ", 1) + " of " + FSink.Texts.back().section(" of ", 1));
    EXPECT_EQ(thread->TransferredBytes(), 500);
}

TEST_F(CopyThreadTest, FailuresNameTheFileAndStop) {
    struct Case {
        QString FailRead, FailWrite, ThrowWrite;
        int Code;
        QString Name;
    };
    const Case cases[] = {
        {"sub/b.bin", "", "", 30, "src/sub/b.bin"},
        {"", "sub/b.bin", "", 112, "dst/sub/b.bin"},
        {"", "", "sub/b.bin", 29, "dst/sub/b.bin"},
    };
    for (const Case& c : cases) {
        FOp.FailRead = c.FailRead;
        FOp.FailWrite = c.FailWrite;
        FOp.ThrowWrite = c.ThrowWrite;
        QDir(FDir.file("dst")).removeRecursively();
        auto thread = run(1000);
        EXPECT_EQ(thread->ReturnValue(), c.Code);
        EXPECT_EQ(thread->LastErrorFileName(), FDir.file(c.Name));
        EXPECT_TRUE(QFileInfo::exists(FDir.file("dst/a.bin")));
        EXPECT_FALSE(QFileInfo::exists(FDir.file("dst/sub/deep/c.bin")));
    }
}

// Every file copied, but a target that cannot be flushed: its failure and name are the result.
TEST_F(CopyThreadTest, FailedFlushIsTheResult) {
    auto thread = std::make_shared<TCopyFilesThread>();
    thread->Files = &FFiles;
    thread->FileOperation = &FOp;
    thread->TargetRoots = {FDir.file("dst/"), FDir.file("gone/")};
    thread->Start();
    thread->WaitFor();
    EXPECT_NE(thread->ReturnValue(), 0);
    EXPECT_EQ(thread->LastErrorFileName(), FDir.file("gone/"));
    EXPECT_EQ(FDir.read("dst/sub/deep/c.bin"), QByteArray(600, 'c'));
}

TEST_F(CopyThreadTest, CancelAtFirstReportStops) {
    FSink.AbortAtFirst = true;
    auto thread = run(1000);
    EXPECT_EQ(thread->ReturnValue(), 9000);
    EXPECT_EQ(FSink.Percents.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(FDir.file("dst/sub/deep/c.bin")));
}

// Without a byte total the files alone tell how far the copy is; 100 only at its end.
TEST_F(CopyThreadTest, EmptyTotalCountsTheFilesUntilTheEnd) {
    auto thread = run(0);
    EXPECT_EQ(thread->ReturnValue(), 0);
    ASSERT_GE(FSink.Percents.size(), 2u);
    EXPECT_EQ(FSink.Percents.front(), 33);
    EXPECT_TRUE(std::is_sorted(FSink.Percents.begin(), FSink.Percents.end()));
    EXPECT_EQ(std::count(FSink.Percents.begin(), FSink.Percents.end(), 100), 1);
    EXPECT_EQ(FSink.Percents.back(), 100);
}

// A restore's delete after its copy acts only below the device's root and never through a link: a
// folder that became a link to the user's files after it was listed, and a path outside every root,
// are left (5, the first named); the device's own file goes, and its emptied folder with it.
TEST_F(CopyThreadTest, RestoreDeleteStaysBelowItsRootWithoutFollowingLinks) {
    FDir.write("dev/Old/b.map", "old");
    FDir.write("user/Maps/a.map", "mine");
    FDir.write("user/outside.txt", "mine too");
    QDir().mkpath(FDir.file("backup"));
    ASSERT_TRUE(QFile::link(FDir.file("user/Maps"), FDir.file("dev/Maps")));
    const std::vector<TFileTransfer> none;
    auto thread = std::make_shared<TCopyFilesThread>();
    thread->Files = &none;
    thread->FileOperation = &FOp;
    thread->TargetRoots = {FDir.file("dev/")};
    thread->DeleteAfterCopy = {FDir.file("dev/Maps/a.map"), FDir.file("dev/Old/b.map"), FDir.file("user/outside.txt")};
    thread->CleanRoots = {{FDir.file("dev/"), FDir.file("backup/")}};
    thread->Start();
    thread->WaitFor();
    EXPECT_EQ(thread->ReturnValue(), 5);
    EXPECT_EQ(thread->LastErrorFileName(), FDir.file("dev/Maps/a.map"));
    EXPECT_EQ(FDir.read("user/Maps/a.map"), "mine");
    EXPECT_EQ(FDir.read("user/outside.txt"), "mine too");
    EXPECT_FALSE(QFileInfo::exists(FDir.file("dev/Old")));
    EXPECT_TRUE(QFileInfo(FDir.file("dev/Maps")).isSymLink());
}

// One large map first, then many small files, the total being exactly their bytes: the bar stays
// below 100 while files remain (each file counts its own cost besides its bytes), and reads 100
// only once the copy has ended.
TEST_F(CopyThreadTest, ManySmallFilesAfterALargeOneKeepTheBarBelow100UntilTheEnd) {
    const int smallFiles = 200;
    std::vector<TFileTransfer> files;
    int64_t total = 0;
    const QByteArray map(4 * 1024 * 1024, 'm');
    files.push_back({FDir.write("many/Maps/large.map", map), FDir.file("copy/Maps/large.map")});
    total += map.size();
    for (int i = 0; i < smallFiles; ++i) {
        const QString name = QStringLiteral("POI/p%1.poi").arg(i);
        files.push_back({FDir.write("many/" + name, "poi"), FDir.file("copy/" + name)});
        total += 3;
    }
    // The percentage each report showed, with the number of files copied by then.
    std::vector<std::pair<int, int>> reports;
    class TCountingSink : public TSink {
    public:
        explicit TCountingSink(std::vector<std::pair<int, int>>& Reports, const QString& Copy)
            : FReports(Reports), FCopy(Copy) {}
        void SetProgress(uint8_t PercentDone, bool& Aborted) override {
            TSink::SetProgress(PercentDone, Aborted);
            FReports.emplace_back(PercentDone, copied());
        }

    private:
        [[nodiscard]] int copied() const {
            int count = 0;
            QDirIterator it(FCopy, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                ++count;
            }
            return count;
        }
        std::vector<std::pair<int, int>>& FReports;
        QString FCopy;
    } sink(reports, FDir.file("copy"));
    auto thread = std::make_shared<TCopyFilesThread>();
    thread->Files = &files;
    thread->FileOperation = &FOp;
    thread->TargetRoots = {FDir.file("copy/")};
    thread->TotalBytes = total;
    thread->InfoText = "%1 of %2";
    thread->Progress = &sink;
    thread->ProgressInfo = &sink;
    thread->Start();
    thread->WaitFor();
    ASSERT_EQ(thread->ReturnValue(), 0);
    ASSERT_GE(reports.size(), 2u);
    for (std::size_t i = 0; i + 1 < reports.size(); ++i)
        EXPECT_LT(reports[i].first, 100) << "report " << i << " with " << reports[i].second << " of " << files.size()
                                         << " files copied";
    // Once the map is copied, the many small files still to come keep the bar well short of the end.
    EXPECT_LT(reports.front().first, 50);
    EXPECT_EQ(reports.back().first, 100);
    EXPECT_EQ(reports.back().second, smallFiles + 1);
    // The byte text may stay: the last report shows the total as transferred.
    EXPECT_EQ(sink.Texts.back().section(" of ", 0, 0), sink.Texts.back().section(" of ", 1));
}

} // namespace
