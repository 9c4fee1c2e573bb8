/*
 * Exercises TRemovableDriveFileOperation on a temporary folder and checks each result against the
 * WinError codes. WriteFile is fed from memory buffers and from files, with and without a
 * TRecordingProgress sink. It must write the source whole from its start, report rising
 * percentages, and keep the old file on abort or refusal. Reads, sizes and existence checks are
 * tried on missing files, folders and a sparse 5 GiB file, and moves, folder creation and deletes
 * on existing targets, missing sources and a second file system. The last test repeats the failing
 * calls and compares the count of open descriptors before and after.
 */
#include "SimDrives.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "platform/WinErrors.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Each test gets a fresh folder and its own operation object; path joins a relative name onto that
// folder.
class DriveFileOperation : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return Folder.file(relative); }

    TempFolder Folder;
    TRemovableDriveFileOperation Files;
};

// Repeats the 23 letters a to w, a period that divides no power of two, so a block written at the
// wrong offset differs from the expected bytes.
QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}
} // namespace

TEST_F(DriveFileOperation, WriteFileReportsTenthsAndReplacesTheOldFile) {
    Folder.write("MirtIdentifiers/Version.DLL", "old list");
    const QByteArray data = pattern(100000);
    QBuffer stream;
    stream.setData(data);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    // The buffer is left at 500, yet the file must hold all 100000 bytes from offset 0.
    stream.seek(500);
    TRecordingProgress sink;
    EXPECT_EQ(Files.WriteFile(path("MirtIdentifiers/Version.DLL"), stream, &sink), 0);
    EXPECT_EQ(Folder.read("MirtIdentifiers/Version.DLL"), data) << "written from the start of the stream";
    // Blocks of (10000 div 1024 + 1) KiB = 10 KiB: ten reports.
    EXPECT_EQ(sink.Seen, QList<int>({10, 20, 30, 40, 51, 61, 71, 81, 92, 100}));
    // Only the target name remains: the replacement leaves neither a second copy nor a temporary
    // sibling.
    EXPECT_EQ(QDir(path("MirtIdentifiers")).entryList(QDir::Files | QDir::Hidden), QStringList{"Version.DLL"});

    QBuffer empty;
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    // An empty source still creates the file, with size 0.
    EXPECT_EQ(Files.WriteFile(path("empty.gpx"), empty, &sink), 0);
    EXPECT_TRUE(QFileInfo(path("empty.gpx")).isFile());
    EXPECT_EQ(QFileInfo(path("empty.gpx")).size(), 0);

    stream.seek(0);
    // A null sink is allowed and changes nothing about what is written.
    EXPECT_EQ(Files.WriteFile(path("plain.bin"), stream, nullptr), 0);
    EXPECT_EQ(Folder.read("plain.bin"), data);
}

namespace {
// A file whose reads through the stream interface fail: only a copy by its descriptor gets its bytes.
class TDescriptorOnlyFile : public QFile {
public:
    using QFile::QFile;
    // Counts calls of readData; a nonzero count means the copy read through the stream.
    int StreamReads = 0;

protected:
    qint64 readData(char*, qint64) override {
        ++StreamReads;
        // Returning -1 makes every stream read fail, so any byte that arrives came through the
        // file's descriptor.
        return -1;
    }
};
} // namespace

// A file source is copied descriptor to descriptor (in the kernel where it can be), whole from its
// start whatever its position, with and without progress reports.
TEST_F(DriveFileOperation, WriteFileCopiesAFileByItsDescriptor) {
    // An odd size, 2109497 bytes, so no power-of-two block size divides it.
    const QByteArray data = pattern((2 << 20) + 12345);
    Folder.write("source.map", data);
    for (const bool withProgress : {false, true}) {
        SCOPED_TRACE(withProgress ? "with progress" : "without progress");
        TDescriptorOnlyFile source(path("source.map"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        // Positioned at 777, yet the copy must start from byte 0.
        source.seek(777);
        TRecordingProgress sink;
        EXPECT_EQ(Files.WriteFile(path("copy.map"), source, withProgress ? &sink : nullptr), 0);
        EXPECT_EQ(source.StreamReads, 0);
        EXPECT_EQ(Folder.read("copy.map"), data);
        // Reports arrive only when a sink is passed.
        EXPECT_EQ(sink.Seen.isEmpty(), !withProgress);
        if (withProgress) {
            EXPECT_EQ(sink.Seen.last(), 100);
        }
    }
}

TEST_F(DriveFileOperation, AbortedOrRefusedWritesKeepTheOldFile) {
    Folder.write("track.gpx", "old track");
    QBuffer stream;
    stream.setData(pattern(3 << 20));
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    TRecordingProgress sink;
    // The sink is set to abort at 40; the write must answer Cancelled with 40 as its last report.
    sink.AbortAt = 40;
    EXPECT_EQ(Files.WriteFile(path("track.gpx"), stream, &sink), WinError::Cancelled);
    EXPECT_EQ(sink.Seen.back(), 40);
    // The old content survives and no partial sibling is left, so the new bytes never reached the
    // target name.
    EXPECT_EQ(Folder.read("track.gpx"), "old track");
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"track.gpx"});

    // Read-only as the device's file system marks it: refused even for root.
    ASSERT_EQ(::chmod(QFile::encodeName(path("track.gpx")).constData(), 0444), 0);
    EXPECT_EQ(Files.WriteFile(path("track.gpx"), stream, nullptr), WinError::AccessDenied);
    EXPECT_EQ(Folder.read("track.gpx"), "old track");
    // A folder standing at the target name is refused as AccessDenied, like the read-only file.
    QDir().mkpath(path("folder.gpx"));
    EXPECT_EQ(Files.WriteFile(path("folder.gpx"), stream, nullptr), WinError::AccessDenied);
    // A missing parent folder gives PathNotFound.
    EXPECT_EQ(Files.WriteFile(path("nowhere/x.gpx"), stream, nullptr), WinError::PathNotFound);
}

TEST_F(DriveFileOperation, ReadSizeAndExistence) {
    // The stream starts out set, and a failed read leaves it null.
    std::unique_ptr<QIODevice> stream = std::make_unique<QBuffer>();
    EXPECT_EQ(Files.ReadFile(path("missing.txt"), stream, nullptr), WinError::FileNotFound);
    EXPECT_EQ(stream, nullptr);
    Folder.write("a/b.txt", "content");
    ASSERT_EQ(Files.ReadFile(path("a/b.txt"), stream, nullptr), 0);
    ASSERT_NE(stream, nullptr);
    // A successful read hands back a stream positioned at its start.
    EXPECT_EQ(stream->pos(), 0);
    EXPECT_EQ(stream->readAll(), "content");
    EXPECT_EQ(Files.ReadFile(path("a"), stream, nullptr), WinError::AccessDenied);

    // A missing file reports size 0, not an error.
    EXPECT_EQ(Files.GetFileSize(path("missing.txt")), 0);
    EXPECT_EQ(Files.GetFileSize(path("a/b.txt")), 7);
    // Sizes past 4 GiB come back whole (a sparse file takes no room).
    QFile big(path("big.map"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 5 << 30 is 5368709120 bytes, above 32 bits.
    ASSERT_TRUE(big.resize(5LL << 30));
    big.close();
    EXPECT_EQ(Files.GetFileSize(path("big.map")), 5LL << 30);

    EXPECT_TRUE(Files.FileExists(path("a/b.txt")));
    // Each check is strict: FileExists is false for a folder, and DirectoryExists is false for a
    // file.
    EXPECT_FALSE(Files.FileExists(path("a")));
    EXPECT_TRUE(Files.DirectoryExists(path("a")));
    EXPECT_FALSE(Files.DirectoryExists(path("a/b.txt")));
}

TEST_F(DriveFileOperation, MoveNeverReplacesAndFoldersAreMade) {
    Folder.write("one.txt", "1");
    Folder.write("two.txt", "2");
    // MoveFile never replaces an existing target, and the target keeps its content.
    EXPECT_EQ(Files.MoveFile(path("one.txt"), path("two.txt")), WinError::AlreadyExists);
    EXPECT_EQ(Folder.read("two.txt"), "2");
    EXPECT_EQ(Files.ForceDirectories(QString(), path("x/y/z")), 0);
    // Making a folder tree that already exists succeeds again.
    EXPECT_EQ(Files.ForceDirectories(QString(), path("x/y/z")), 0);
    EXPECT_EQ(Files.MoveFile(path("one.txt"), path("x/y/z/one.txt")), 0);
    EXPECT_EQ(Folder.read("x/y/z/one.txt"), "1");
    EXPECT_FALSE(QFile::exists(path("one.txt")));
    EXPECT_EQ(Files.MoveFile(path("one.txt"), path("three.txt")), WinError::FileNotFound);
    // A file standing where a folder of the path must go gives AlreadyExists.
    EXPECT_EQ(Files.ForceDirectories(QString(), path("two.txt/sub")), WinError::AlreadyExists);
    EXPECT_EQ(Files.DeleteFile(path("two.txt")), 0);
    // The second delete finds nothing and answers FileNotFound.
    EXPECT_EQ(Files.DeleteFile(path("two.txt")), WinError::FileNotFound);
}

TEST_F(DriveFileOperation, MoveAcrossFileSystemsCopies) {
    // /dev/shm is a file system of its own on most machines.
    TempFolder other;
    // The process id keeps the folder name apart from other test runs.
    const QString shm = QStringLiteral("/dev/shm/trekora-move-%1").arg(::getpid());
    struct stat a {
    }, b{};
    // Skips when the folder cannot be made or /dev/shm is on the same device as the test folder,
    // since equal st_dev values leave no file system boundary to cross.
    if (!QDir().mkpath(shm) || ::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(Folder.path()), &b) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system to move across";
    Folder.write("m.bin", pattern(3 << 20));
    EXPECT_EQ(Files.MoveFile(path("m.bin"), shm + "/m.bin"), 0);
    QFile moved(shm + "/m.bin");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), pattern(3 << 20));
    EXPECT_FALSE(QFile::exists(path("m.bin")));
    // The folder lies outside any TempFolder, so it is removed here.
    QDir(shm).removeRecursively();
}

TEST_F(DriveFileOperation, FailuresLeaveNoDescriptorOpen) {
    Folder.write("one.txt", "1");
    Folder.write("locked.txt", "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path("locked.txt")).constData(), 0444), 0);
    QDir().mkpath(path("folder"));
    QBuffer stream;
    stream.setData(pattern(3 << 20));
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    TRecordingProgress sink;
    sink.AbortAt = 20;
    std::unique_ptr<QIODevice> read;

    // Taken before any failing call and compared at the end, so each failure path has to close
    // what it opened.
    const int before = TestEnvironment::openDescriptorCount();
    EXPECT_EQ(Files.WriteFile(path("missing/x.txt"), stream, nullptr), WinError::PathNotFound);
    EXPECT_EQ(Files.WriteFile(path("locked.txt"), stream, nullptr), WinError::AccessDenied);
    EXPECT_EQ(Files.WriteFile(path("folder"), stream, nullptr), WinError::AccessDenied);
    EXPECT_EQ(Files.WriteFile(path("aborted.txt"), stream, &sink), WinError::Cancelled);
    EXPECT_EQ(Files.MoveFile(path("one.txt"), path("missing/one.txt")), WinError::PathNotFound);
    EXPECT_EQ(Files.MoveFile(path("none.txt"), path("two.txt")), WinError::FileNotFound);
    // A read-only target still answers AlreadyExists: an existing target is refused whatever its
    // mode.
    EXPECT_EQ(Files.MoveFile(path("one.txt"), path("locked.txt")), WinError::AlreadyExists);
    EXPECT_EQ(Files.ReadFile(path("folder"), read, nullptr), WinError::AccessDenied);
    EXPECT_EQ(Files.ReadFile(path("none.txt"), read, nullptr), WinError::FileNotFound);
    EXPECT_EQ(Files.GetFileSize(path("folder")), 0);
    EXPECT_EQ(Files.ForceDirectories(QString(), path("one.txt/sub")), WinError::AlreadyExists);
    EXPECT_EQ(TestEnvironment::openDescriptorCount(), before);
    // The listing includes folders and hidden names, so a temporary file from any failed write
    // would show up.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"folder", "locked.txt", "one.txt"}))
        << "no sibling of a failed write stays behind";
}
