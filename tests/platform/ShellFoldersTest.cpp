/*
 * Tests SpecialFolders inside the isolated test environment, where user folders resolve below
 * TestEnvironment::root(). The private temp folder is named trekora-<euid> under a base and is
 * created with mode 0700. It is made again if deleted and tightened to 0700 if it is already ours
 * with looser bits. When that fixed name is taken by a symlink, a plain file or a folder owned by
 * another user, makePrivateTempDir uses a name with a '-' suffix instead and leaves the planted
 * object as it was.
 */
#include "platform/UShellFolders.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// lstat rather than stat, so a symlink reports its own mode and not its target's. The 07777 mask
// drops the file-type bits, so a folder compares equal to 0700.
mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// The predictable name makePrivateTempDir tries first; the effective uid makes it differ per user.
QString fixedName(const QString& base) {
    return base + "/trekora-" + QString::number(::geteuid());
}
} // namespace

TEST(SpecialFolders, UserFoldersComeFromTheIsolatedHome) {
    EXPECT_EQ(SpecialFolders::documents(), TestEnvironment::root() + "/home/Documents/");
    EXPECT_EQ(SpecialFolders::localAppData(), TestEnvironment::root() + "/data/");
}

TEST(SpecialFolders, PrivateTempDirIsOursAndStable) {
    const QString dir = SpecialFolders::privateTempDir();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_TRUE(dir.startsWith(TestEnvironment::root() + "/tmp/"));
    EXPECT_TRUE(dir.endsWith('/'));
    EXPECT_EQ(modeOf(dir), 0700u);
    // A second call returns the same path instead of making a fresh folder.
    EXPECT_EQ(SpecialFolders::privateTempDir(), dir);

    // Removed behind the program's back: made again.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    EXPECT_EQ(SpecialFolders::privateTempDir(), dir);
    EXPECT_EQ(modeOf(dir), 0700u);
}

TEST(SpecialFolders, LooseModeOfOurOwnFolderIsTightened) {
    TempFolder base;
    ASSERT_EQ(::mkdir(QFile::encodeName(fixedName(base.path())).constData(), 0777), 0);
    ::chmod(QFile::encodeName(fixedName(base.path())).constData(), 0777);
    EXPECT_EQ(SpecialFolders::makePrivateTempDir(base.path()), fixedName(base.path()) + "/");
    EXPECT_EQ(modeOf(fixedName(base.path())), 0700u);
}

TEST(SpecialFolders, PlantedNamesAreNeverUsed) {
    TempFolder base, elsewhere;
    ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755);
    // A link planted at the predictable name.
    ASSERT_TRUE(QFile::link(elsewhere.path(), fixedName(base.path())));
    // The base now holds a symlink to a 0755 folder at the fixed name, which must be neither
    // followed nor chmodded.
    const QString dir = SpecialFolders::makePrivateTempDir(base.path());
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_NE(dir, fixedName(base.path()) + "/");
    EXPECT_TRUE(dir.startsWith(fixedName(base.path()) + "-"));
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(elsewhere.path()), 0755u) << "the link's target must not be touched";
    EXPECT_FALSE(SpecialFolders::isPrivateFolder(fixedName(base.path())));

    // A file planted at the name.
    TempFolder base2;
    // A regular file with the fixed name, written directly in base2.
    base2.write("trekora-" + QString::number(::geteuid()), "x");
    EXPECT_TRUE(SpecialFolders::makePrivateTempDir(base2.path()).startsWith(fixedName(base2.path()) + "-"));
}

TEST(SpecialFolders, FolderOfAnotherUserIsNeverUsed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to hand a folder to another user";
    TempFolder base;
    const QByteArray planted = QFile::encodeName(fixedName(base.path()));
    ASSERT_EQ(::mkdir(planted.constData(), 0700), 0);
    // Handing the folder to another uid needs root, hence the skip above.
    ASSERT_EQ(::chown(planted.constData(), 65534, 65534), 0);
    const QString dir = SpecialFolders::makePrivateTempDir(base.path());
    EXPECT_TRUE(dir.startsWith(fixedName(base.path()) + "-"));
    EXPECT_FALSE(SpecialFolders::isPrivateFolder(fixedName(base.path())));
}
