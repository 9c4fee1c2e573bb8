/*
 * Tests the file search and delete routines inside a temporary folder that a replaced volume-root
 * provider treats as the root of a drive. The fixture installs the provider in SetUp and
 * reinstalls the previous one in TearDown, so paths under FDrive have that folder as their volume
 * root. Searches must not follow links below the starting folder. Deletion removes links but not
 * their targets, keeps hidden entries and non-regular files, and never removes the drive root.
 * Relative paths are refused. The plain tests cover file sizes and the conversion of file times to
 * day numbers.
 */
#include "foundation/UFileRoutines.h"
#include "platform/UVolumeRoot.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// QFileInfo::exists follows links, so a dangling link would count as absent without the isSymLink
// check.
bool exists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Puts one path per line in failure messages.
std::string joined(const QStringList& list) {
    return list.join('\n').toStdString();
}

// A simulated drive: the volume layer's provider answers its folder as the volume root.
class FileRoutines : public ::testing::Test {
protected:
    void SetUp() override {
        FDrive = FDrives.file("D");
        QDir().mkpath(FDrive);
        // Answers the drive folder for the folder itself and anything under it, and nothing for
        // other paths, so upward removal stops there.
        FPrevious = VolumeRoot::setProvider([drive = FDrive](const QString& path) -> std::optional<QString> {
            if (path == drive || path.startsWith(drive + "/"))
                return drive;
            return std::nullopt;
        });
    }
    void TearDown() override { VolumeRoot::setProvider(std::move(FPrevious)); }

    // Every written file lives under the simulated drive, which plays the part of drive D.
    QString write(const QString& relative, const QByteArray& bytes = "x") const {
        return FDrives.write("D/" + relative, bytes);
    }
    QString onDrive(const QString& relative) const { return FDrive + "/" + relative; }

    TempFolder FDrives;
    QString FDrive;
    VolumeRoot::TVolumeRootProvider FPrevious;
};
} // namespace

// The search lists matches of deeper subfolders first, then files sorted by byte value ('.' < 'A'
// < 'b'). The mask ignores case, as A.GPX shows, and hidden files match. Only subfolders whose
// names match the mask are entered: sub.gpx is entered, "other" is not.
TEST_F(FileRoutines, FindFilesOrderMaskAndRecursion) {
    write("t/b.gpx");
    write("t/A.GPX");
    write("t/notes.txt");
    write("t/.hidden.gpx");
    write("t/sub.gpx/inner.gpx");
    write("t/sub.gpx/deeper.gpx/deepest.gpx");
    write("t/other/skipped.gpx");

    QStringList list;
    EXPECT_TRUE(FindFiles(onDrive("t"), "*.gpx", list, true));
    const QStringList expected = {onDrive("t/sub.gpx/deeper.gpx/deepest.gpx"), onDrive("t/sub.gpx/inner.gpx"),
                                  onDrive("t/.hidden.gpx"), onDrive("t/A.GPX"), onDrive("t/b.gpx")};
    EXPECT_EQ(list, expected) << joined(list);

    list.clear();
    // A trailing delimiter is accepted. Without recursion "*.*" lists only the four files of t,
    // and no folders.
    EXPECT_TRUE(FindFiles(onDrive("t/"), "*.*", list, false));
    EXPECT_EQ(list.size(), 4) << joined(list);
}

TEST_F(FileRoutines, FindFilesResultRule) {
    QDir().mkpath(onDrive("empty"));
    QStringList list;
    // Returns false when nothing was found and the list stays empty.
    EXPECT_FALSE(FindFiles(onDrive("empty"), "*.*", list, true));
    EXPECT_TRUE(list.isEmpty());

    QDir().mkpath(onDrive("only/sub"));
    list = QStringList{"/already/listed"};
    // Pre-filled but without recursion, the result is still false.
    EXPECT_FALSE(FindFiles(onDrive("only"), "*.*", list, false));
    // "sub" does not match, so no subfolder is searched.
    EXPECT_FALSE(FindFiles(onDrive("only"), "*.gpx", list, true));
    // Nothing added, but the list held entries after a subfolder search.
    EXPECT_TRUE(FindFiles(onDrive("only"), "*.*", list, true));
    EXPECT_EQ(list, QStringList{"/already/listed"});
    // A relative start folder gives false.
    EXPECT_FALSE(FindFiles("relative", "*.*", list, true));
}

TEST_F(FileRoutines, FindDirectoriesDeeperFirstWithTrailingDelimiter) {
    QDir().mkpath(onDrive("r/a/x"));
    QDir().mkpath(onDrive("r/b"));
    QStringList list;
    FindDirectories(list, onDrive("r"), "*.*", true);
    // Each folder ends with "/", the deepest ones come first, and siblings follow in name order.
    EXPECT_EQ(list, (QStringList{onDrive("r/a/x/"), onDrive("r/a/"), onDrive("r/b/")})) << joined(list);
    list.clear();
    FindDirectories(list, onDrive("r/"), "b", false);
    EXPECT_EQ(list, QStringList{onDrive("r/b/")});
}

TEST_F(FileRoutines, SearchesNeverEnterLinks) {
    TempFolder outside;
    outside.write("secret.gpx", "s");
    outside.write("folder/in.gpx", "s");
    write("t/own.gpx");
    // A link to a folder outside the drive, and next a link to a file there; neither may appear in
    // the results.
    ASSERT_TRUE(QFile::link(outside.path(), onDrive("t/linked")));
    ASSERT_TRUE(QFile::link(outside.file("secret.gpx"), onDrive("t/link.gpx")));

    QStringList files, folders;
    FindFiles(onDrive("t"), "*.*", files, true);
    EXPECT_EQ(files, QStringList{onDrive("t/own.gpx")}) << joined(files);
    FindDirectories(folders, onDrive("t"), "*.*", true);
    EXPECT_TRUE(folders.isEmpty()) << joined(folders);

    // A starting folder the caller names may itself be a link.
    files.clear();
    EXPECT_TRUE(FindFiles(onDrive("t/linked"), "*.*", files, true));
    // The two files are secret.gpx and folder/in.gpx, found through the linked start folder.
    EXPECT_EQ(files.size(), 2) << joined(files);
}

TEST_F(FileRoutines, DeleteFilesInDirectoryKeepsHiddenAndFolders) {
    write("f/a.txt");
    write("f/.hidden");
    write("f/sub/b.txt");
    write("f/sub/.keep");
    write("f/.git/config");
    // A named pipe checks that non-regular files are left alone and are never opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(onDrive("f/pipe")).constData(), 0600), 0);

    // Without recursion only the files directly in f go.
    DeleteFilesInDirectory(onDrive("f"), false);
    EXPECT_FALSE(exists(onDrive("f/a.txt")));
    EXPECT_TRUE(exists(onDrive("f/sub/b.txt")));

    // With recursion files in subfolders also go, but hidden files, hidden folders such as .git,
    // the pipe and all folders stay.
    DeleteFilesInDirectory(onDrive("f/"), true);
    EXPECT_FALSE(exists(onDrive("f/sub/b.txt")));
    for (const char* kept : {"f/.hidden", "f/sub/.keep", "f/.git/config", "f/pipe", "f/sub"})
        EXPECT_TRUE(exists(onDrive(kept))) << kept;
}

TEST_F(FileRoutines, DeletionRemovesLinksButNeverTheirTargets) {
    TempFolder outside;
    outside.write("keep/one.txt", "1");
    outside.write("keep/deep/two.txt", "2");
    outside.write("single.txt", "3");
    write("tree/file.txt");
    write("tree/sub/file.txt");
    ASSERT_TRUE(QFile::link(outside.file("keep"), onDrive("tree/folderlink")));
    ASSERT_TRUE(QFile::link(outside.file("single.txt"), onDrive("tree/sub/filelink.txt")));
    ASSERT_TRUE(QFile::link(onDrive("nowhere"), onDrive("tree/dangling")));

    // The tree goes entirely, including the link to a folder, the link to a file and the dangling
    // link.
    DeleteDirectoryTree(onDrive("tree"));
    EXPECT_FALSE(exists(onDrive("tree")));
    // Each target still has its one byte, so nothing was removed through a link.
    for (const char* kept : {"keep/one.txt", "keep/deep/two.txt", "single.txt"})
        EXPECT_EQ(outside.read(kept).size(), 1) << kept;
}

TEST_F(FileRoutines, DeletingThroughALinkedFolderDoesNothing) {
    TempFolder outside;
    outside.write("one.txt", "1");
    outside.write("sub/two.txt", "2");
    ASSERT_TRUE(QFile::link(outside.path(), onDrive("link")));
    // With or without a trailing delimiter, and with either routine, a linked start folder is left
    // as it is.
    DeleteDirectoryTree(onDrive("link"));
    DeleteDirectoryTree(onDrive("link/"));
    DeleteFilesInDirectory(onDrive("link"), true);
    EXPECT_TRUE(exists(outside.file("one.txt")));
    EXPECT_TRUE(exists(outside.file("sub/two.txt")));
    // The link itself also survives.
    EXPECT_TRUE(exists(onDrive("link")));
}

TEST_F(FileRoutines, RemoveEmptyDirectoriesStopsBelowTheVolumeRoot) {
    QDir().mkpath(onDrive("A/B"));
    // A file path starts at its folder: B, then A, are removed while empty, up to the volume root.
    RemoveEmptyDirectories(onDrive("A/B/file.txt"));
    EXPECT_FALSE(exists(onDrive("A")));
    EXPECT_TRUE(exists(FDrive)) << "the root of the drive is never removed";

    write("A/other.txt");
    QDir().mkpath(onDrive("A/B"));
    // B is empty and goes; A holds other.txt, so removal stops there.
    RemoveEmptyDirectories(onDrive("A/B/"));
    EXPECT_FALSE(exists(onDrive("A/B")));
    EXPECT_TRUE(exists(onDrive("A/other.txt")));

    // Neither a file in the root nor the root itself removes the root.
    RemoveEmptyDirectories(onDrive("file-in-root.txt"));
    RemoveEmptyDirectories(FDrive + "/");
    EXPECT_TRUE(exists(FDrive));
}

TEST_F(FileRoutines, RemoveEmptyDirectoriesKeepsTheStopFolderAndAbove) {
    QDir().mkpath(onDrive("GPX/track/cache/1desc"));
    // Everything below the stop folder that is empty goes; the stop folder and everything above it
    // stay.
    RemoveEmptyDirectories(onDrive("GPX/track/cache/1desc/"), onDrive("GPX/track/"));
    EXPECT_FALSE(exists(onDrive("GPX/track/cache")));
    EXPECT_TRUE(exists(onDrive("GPX/track"))) << "the stop folder stays, though empty";
    // A folder outside the stop folder is not touched at all.
    QDir().mkpath(onDrive("Other/empty"));
    // A start outside the stop folder removes nothing.
    RemoveEmptyDirectories(onDrive("Other/empty/"), onDrive("GPX"));
    EXPECT_TRUE(exists(onDrive("Other/empty")));
}

TEST_F(FileRoutines, DeleteDirectoryTreeRemovesTreeAndEmptiedParents) {
    write("Backup/123/set/flash/a.bin");
    write("Backup/123/set/flash/dir/b.bin");
    write("Backup/123/set/sd/c.bin");
    write("Backup/other.txt");
    // Removing set empties 123, which goes as well; Backup keeps other.txt and stays.
    DeleteDirectoryTree(onDrive("Backup/123/set"));
    EXPECT_FALSE(exists(onDrive("Backup/123")));
    EXPECT_TRUE(exists(onDrive("Backup/other.txt")));

    // Without any subfolder the folder itself still goes, and so do emptied parents up to the root.
    write("lone/inner/x.txt");
    DeleteDirectoryTree(onDrive("lone/inner"));
    EXPECT_FALSE(exists(onDrive("lone")));
    EXPECT_TRUE(exists(FDrive));

    // A hidden file keeps its folder and the folders above it.
    write("h/keep/.hidden");
    write("h/gone/x.txt");
    // The hidden file blocks removal of keep and h, while gone, which held only ordinary files, is
    // removed.
    DeleteDirectoryTree(onDrive("h"));
    EXPECT_TRUE(exists(onDrive("h/keep/.hidden")));
    EXPECT_FALSE(exists(onDrive("h/gone")));

    // The whole drive can be emptied, but the drive stays.
    DeleteFilesInDirectory(onDrive("h/keep"), false);
    ::unlink(QFile::encodeName(onDrive("h/keep/.hidden")).constData());
    // With the hidden file unlinked by hand the drive can be emptied, but its root folder stays.
    DeleteDirectoryTree(FDrive);
    EXPECT_TRUE(exists(FDrive));
    EXPECT_TRUE(QDir(FDrive).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST_F(FileRoutines, RelativeFoldersAreRefused) {
    write("rel/file.txt");
    const QString previous = QDir::currentPath();
    // The process working folder is set to the drive, so a relative "rel" would name a real folder
    // if it were accepted.
    ASSERT_TRUE(QDir::setCurrent(FDrive));
    DeleteDirectoryTree("rel");
    DeleteFilesInDirectory("rel", true);
    RemoveEmptyDirectories("rel/file.txt");
    // The working folder is restored before the check, so a failure does not affect later tests.
    QDir::setCurrent(previous);
    EXPECT_TRUE(exists(onDrive("rel/file.txt")));
}

TEST(FileRoutinesPlain, LocalFileSize) {
    TempFolder folder;
    EXPECT_EQ(GetLocalFileSize(folder.file("missing")), 0);
    // A missing file and a folder both give size 0 rather than raising.
    EXPECT_EQ(GetLocalFileSize(folder.path()), 0);
    EXPECT_EQ(GetLocalFileSize(folder.write("five", "12345")), 5);
}

TEST(FileRoutinesPlain, LocalFileSizeOfUnreadableFileRaises) {
    // Permission bits do not stop root, so the unreadable case cannot be made.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempFolder folder;
    const QString path = folder.write("locked", "12345");
    ::chmod(QFile::encodeName(path).constData(), 0);
    // An existing file that cannot be opened raises instead of reporting 0.
    EXPECT_THROW((void)GetLocalFileSize(path), EFileOpenError);
}

TEST(FileRoutinesPlain, FileTimes) {
    const QDateTime utcNoon(QDate(2020, 1, 2), QTime(12, 0), Qt::UTC);
    // Day numbers count from 30 December 1899: 2 January 2020 is day 43832, and noon adds 0.5.
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(utcNoon, true), 43832.5);
    // Without the flag the time is first moved to local time.
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(utcNoon), DateTimeScale::fromQDateTime(utcNoon.toLocalTime()));
    // The Unix epoch, 1 January 1970, is day 25569.
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(std::time_t(0), true), 25569.0);
    // An invalid QDateTime maps to the Jan1900 constant instead of raising.
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(QDateTime()), DateTimeScale::Jan1900);
}
