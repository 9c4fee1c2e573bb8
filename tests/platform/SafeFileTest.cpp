/*
 * Tests for the SafeFile layer, which opens paths beneath a root handle without following links,
 * either through openat2 or name by name. They also cover noticing a root whose path was swapped,
 * replacing a file atomically through a temporary sibling or an unnamed file, reporting a full
 * medium as disk full, and cleaning up siblings left by dead replaces. Every test uses the
 * SafeFileTree fixture, whose links under root/ point into outside/, and most of them end by
 * checking that outside/ is unchanged. Fault injection and the openat2 switch are set through free
 * functions, so TearDown resets both after every test.
 */
#include "platform/UAtomicReplace.h"
#include "platform/UBeneath.h"
#include "platform/USafeFile.h"
#include "platform/UWriteAll.h"
#include "platform/WinErrors.h"
#include "support/KillTable.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

using SafeFile::TFileStatus;
using SafeFile::TOpenKind;

// Hidden and system entries are listed too, and sorted by name, so a before-and-after comparison
// catches a leftover hidden temporary sibling; "." and ".." are left out so that an empty folder
// lists as empty.
QStringList entriesOf(const QString& Folder) {
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// root/ holds a folder, a file and links planted where a file or a folder is expected; outside/ is
// what they point at and must never change.
class SafeFileTree : public ::testing::Test {
protected:
    // The link targets come from Temp.file, so they are absolute, and "dangling" points at a path
    // that never exists. Root is opened last, so its handle is bound to a folder that already
    // holds every planted entry.
    void SetUp() override {
        Temp.write("outside/secret.txt", "secret");
        Temp.write("root/dir/sub/file.txt", "inside");
        Temp.write("root/file.txt", "top");
        link("outside", "root/linkToDir");
        link("outside/secret.txt", "root/linkToFile");
        link("outside", "root/dir/linkToDir");
        link("nowhere", "root/dangling");
        ASSERT_TRUE(Root.Open(Temp.file("root")).Ok());
    }
    // These settings outlive the fixture object, so a test that changed them would otherwise carry
    // its choice into the next test.
    void TearDown() override {
        SafeFile::SetUseOpenat2(true);
        SafeFile::SetFaultInjection(nullptr);
    }
    // The target comes first and the new link's path second, both relative to Temp. An ASSERT here
    // only leaves this helper, so the caller carries on after a failed link.
    void link(const QString& Target, const QString& At) const {
        ASSERT_TRUE(QFile::link(Temp.file(Target), Temp.file(At)));
    }
    TempFolder Temp;
    SafeFile::TSafeRoot Root;
};

TEST_F(SafeFileTree, NoLinkBelowTheRootIsFollowed) {
    const struct {
        const char* Relative;
        TOpenKind Kind;
        int Errno;
    } cases[] = {
        {"dir/sub/file.txt", TOpenKind::okRead, 0},
        {"dir/sub", TOpenKind::okFolder, 0},
        {"", TOpenKind::okFolder, 0},
        {"linkToFile", TOpenKind::okRead, ELOOP},
        {"linkToFile", TOpenKind::okTruncate, ELOOP},
        {"linkToFile", TOpenKind::okWriteExisting, ELOOP},
        {"linkToFile", TOpenKind::okCreateNew, EEXIST},
        {"dangling", TOpenKind::okTruncate, ELOOP},
        {"linkToDir", TOpenKind::okFolder, ELOOP},
        {"linkToDir/secret.txt", TOpenKind::okRead, ELOOP},
        {"dir/linkToDir/new.txt", TOpenKind::okCreateNew, ELOOP},
        {"dir/linkToDir/secret.txt", TOpenKind::okTruncate, ELOOP},
        {"file.txt/x", TOpenKind::okRead, ENOTDIR},
        {"dir/missing/x", TOpenKind::okCreateNew, ENOENT},
        {"../outside/secret.txt", TOpenKind::okRead, EXDEV},
        {"/etc/hostname", TOpenKind::okRead, EXDEV},
    };
    // Each case runs with openat2 resolution and again walking one component at a time, and both
    // must give the same errno. A create-new on "linkToFile" gives EEXIST rather than ELOOP
    // because the name is taken. "../" and an absolute path give EXDEV because they leave the
    // root.
    for (const bool openat2 : {true, false}) {
        SafeFile::SetUseOpenat2(openat2);
        for (const auto& c : cases) {
            TFileHandle handle;
            const TFileStatus st = SafeFile::OpenBeneath(Root.Handle(), c.Relative, c.Kind, handle);
            EXPECT_EQ(st.Errno(), c.Errno) << c.Relative << (openat2 ? " (openat2)" : " (by components)");
            // A failed open must leave the handle closed, so only a handle from a zero errno is
            // ever open.
            EXPECT_EQ(handle.IsOpen(), c.Errno == 0) << c.Relative;
        }
    }
    // One name in a folder: a link there is a link, whatever kind of entry was asked for.
    TFileHandle handle;
    // OpenAt takes a single name: a link gives ELOOP even when a folder is asked for, and a name
    // with a slash or ".." gives EINVAL.
    EXPECT_EQ(SafeFile::OpenAt(Root.Handle(), "linkToDir", TOpenKind::okFolder, handle).Errno(), ELOOP);
    EXPECT_EQ(SafeFile::OpenAt(Root.Handle(), "dir/sub", TOpenKind::okFolder, handle).Errno(), EINVAL);
    EXPECT_EQ(SafeFile::OpenAt(Root.Handle(), "..", TOpenKind::okFolder, handle).Errno(), EINVAL);
    // Codes through the one errno mapping: a link is a path that is not there.
    EXPECT_EQ(TFileStatus(ELOOP).Code(), WinError::PathNotFound);
    EXPECT_EQ(Beneath::deleteFile(Temp.file("root"), "linkToDir/secret.txt"), WinError::PathNotFound);

    // outside/ still holding only secret.txt with its text shows that no case above wrote through
    // a link.
    EXPECT_EQ(entriesOf(Temp.file("outside")), QStringList{"secret.txt"});
    EXPECT_EQ(Temp.read("outside/secret.txt"), "secret");
}

TEST_F(SafeFileTree, ARootSwappedForALinkIsNoticedAndNotFollowed) {
    // The root stays bound to the folder it opened. IsStillAt compares that folder with whatever
    // stands at the original path now, and IsAt compares it with a given path.
    EXPECT_TRUE(Root.IsStillAt());
    ASSERT_TRUE(QDir().rename(Temp.file("root"), Temp.file("moved")));
    link("outside", "root");
    EXPECT_FALSE(Root.IsStillAt()) << "the path now names another folder";
    EXPECT_TRUE(Root.IsAt(Temp.file("moved")));

    // What is opened through the handle stays in the folder that was opened.
    TFileHandle file;
    // After the swap, a create through the handle lands in moved/, not in outside/, where the new
    // "root" link points.
    ASSERT_TRUE(SafeFile::OpenBeneath(Root.Handle(), "dir/late.txt", TOpenKind::okCreateNew, file).Ok());
    EXPECT_TRUE(QFile::exists(Temp.file("moved/dir/late.txt")));
    EXPECT_EQ(entriesOf(Temp.file("outside")), QStringList{"secret.txt"});

    // Removed, or a fresh folder of the same name: neither is the root that was opened.
    QFile::remove(Temp.file("root"));
    // A removed path and a fresh folder of the same name both fail the check, so it compares
    // identity, not the name.
    EXPECT_FALSE(Root.IsStillAt());
    QDir().mkpath(Temp.file("root"));
    EXPECT_FALSE(Root.IsStillAt());
    SafeFile::TSafeRoot missing;
    // Opening a missing path reports ENOENT and leaves a root that is never "still at" anywhere.
    EXPECT_EQ(missing.Open(Temp.file("none")).Errno(), ENOENT);
    EXPECT_FALSE(missing.IsStillAt());
}

TEST_F(SafeFileTree, AReplaceThatStopsBeforeTheRenameLeavesTheOldFileWhole) {
    Temp.write("root/data.bin", "old contents");
    // The mode is set apart from the default so that the commit further down can show that it
    // keeps the old file's mode.
    ASSERT_EQ(::chmod(QFile::encodeName(Temp.file("root/data.bin")).constData(), 0640), 0);
    const struct {
        const char* Name;
        SafeFile::TFaultPoint Point;
        int Errno;
    } faults[] = {{"flush fails", SafeFile::TFaultPoint::fpFlushFile, EIO},
                  {"rename fails", SafeFile::TFaultPoint::fpRename, EIO},
                  {"medium full at the rename", SafeFile::TFaultPoint::fpRename, ENOSPC}};
    for (const auto& f : faults) {
        // The hook fails only the chosen point with its errno. The status must carry that errno,
        // and data.bin must keep its old text each time, even for ENOSPC met at the rename.
        SafeFile::SetFaultInjection([&](SafeFile::TFaultPoint Point) { return Point == f.Point ? f.Errno : 0; });
        const TFileStatus st = SafeFile::ReplaceContents(Root.Handle(), "data.bin", "new contents");
        EXPECT_EQ(st.Errno(), f.Errno) << f.Name;
        EXPECT_EQ(Temp.read("root/data.bin"), "old contents") << f.Name;
    }
    SafeFile::SetFaultInjection(nullptr);
    {
        // Interrupted while writing: the object goes without a commit.
        SafeFile::TAtomicReplace replace;
        // The object is destroyed without Commit, so its temporary must be discarded, as the
        // filter on "data" checks afterwards.
        ASSERT_TRUE(replace.Begin(Root.Handle(), "data.bin").Ok());
        ASSERT_EQ(WriteAll(replace.File(), "half", 4), 0);
    }
    EXPECT_EQ(Temp.read("root/data.bin"), "old contents");
    EXPECT_EQ(entriesOf(Temp.file("root")).filter("data"), QStringList{"data.bin"}) << "no sibling stays behind";

    // Committed: new contents with the old file's mode; a new file gets the mode asked for.
    ASSERT_TRUE(SafeFile::ReplaceContents(Root.Handle(), "data.bin", "new contents").Ok());
    EXPECT_EQ(Temp.read("root/data.bin"), "new contents");
    SafeFile::TFileInfo info;
    ASSERT_TRUE(SafeFile::StatAt(Root.Handle(), "data.bin", info).Ok());
    // 0640 comes from the file being replaced, not from the options.
    EXPECT_EQ(info.Mode, 0640u);
    SafeFile::TReplaceOptions options;
    // NewFileMode is only used for a name that did not exist, as fresh.bin did not here.
    options.NewFileMode = 0604;
    ASSERT_TRUE(SafeFile::ReplaceContents(Root.Handle(), "fresh.bin", "x", options).Ok());
    ASSERT_TRUE(SafeFile::StatAt(Root.Handle(), "fresh.bin", info).Ok());
    EXPECT_EQ(info.Mode, 0604u) << "exactly, whatever the umask";

    // A link in the file's place is replaced, never written through.
    ASSERT_TRUE(SafeFile::ReplaceContents(Root.Handle(), "linkToFile", "replaced").Ok());
    // The link's own name now holds a plain file, while the file it pointed at keeps "secret".
    EXPECT_EQ(Temp.read("root/linkToFile"), "replaced");
    EXPECT_FALSE(QFileInfo(Temp.file("root/linkToFile")).isSymLink());
    EXPECT_EQ(Temp.read("outside/secret.txt"), "secret");
}

// A replace that asks for a file without a name: until its commit the folder shows nothing new, on
// a file system that can make such files; the commit replaces the name whether it was free, taken
// from the start, or taken while the contents were written; a replace that fails or is dropped
// leaves the old file whole and nothing beside it.
TEST_F(SafeFileTree, AnUnnamedReplaceShowsNothingBeforeItsCommit) {
    struct statfs fs {};
    ASSERT_EQ(::statfs(QFile::encodeName(Temp.file("root")).constData(), &fs), 0);
    // Only on these local file systems must the listing stay unchanged before the commit;
    // elsewhere that check is skipped.
    const bool localDisk = fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == XFS_SUPER_MAGIC ||
                           fs.f_type == BTRFS_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC;
    Temp.write("root/old.bin", "old contents");
    ASSERT_EQ(::chmod(QFile::encodeName(Temp.file("root/old.bin")).constData(), 0640), 0);
    const struct {
        const char* Name;
        const char* File;
        bool TakenMeanwhile;
        unsigned Mode;
    } cases[] = {{"a free name", "new.bin", false, 0644},
                 {"a taken name keeps its mode", "old.bin", false, 0640},
                 {"a name taken while writing", "late.bin", true, 0644},
                 {"a link in the file's place", "linkToFile", false, 0644}};
    // The umask is fixed so that the 0644 expected for new names does not depend on how the test
    // is run; the old mask is put back after the loop.
    const mode_t mask = ::umask(022);
    for (const auto& c : cases) {
        const QStringList before = entriesOf(Temp.file("root"));
        SafeFile::TReplaceOptions options;
        options.Unnamed = true;
        SafeFile::TAtomicReplace replace;
        ASSERT_TRUE(replace.Begin(Root.Handle(), c.File, options).Ok()) << c.Name;
        ASSERT_EQ(WriteAll(replace.File(), "new", 3), 0);
        if (localDisk) {
            EXPECT_EQ(entriesOf(Temp.file("root")), before) << c.Name;
        }
        // The name is written after Begin and before Commit, and the commit must still put "new"
        // in its place.
        if (c.TakenMeanwhile)
            Temp.write(QStringLiteral("root/") + c.File, "someone else's");
        ASSERT_TRUE(replace.Commit().Ok()) << c.Name;
        EXPECT_TRUE(replace.Replaced());
        EXPECT_EQ(Temp.read(QStringLiteral("root/") + c.File), "new") << c.Name;
        EXPECT_FALSE(QFileInfo(Temp.file(QStringLiteral("root/") + c.File)).isSymLink()) << c.Name;
        SafeFile::TFileInfo info;
        ASSERT_TRUE(SafeFile::StatAt(Root.Handle(), c.File, info).Ok());
        EXPECT_EQ(info.Mode, c.Mode) << c.Name;
        // No ".tmp" entry may remain after any case, whichever name was replaced.
        EXPECT_TRUE(entriesOf(Temp.file("root")).filter(QRegularExpression("\\.tmp$")).isEmpty()) << c.Name;
    }
    ::umask(mask);
    EXPECT_EQ(Temp.read("outside/secret.txt"), "secret");

    Temp.write("root/kept.bin", "old contents");
    SafeFile::TReplaceOptions options;
    options.Unnamed = true;
    // With the rename failing, both an existing target and an absent one report EIO. The absent
    // name must not appear afterwards, and nothing may be left beside it.
    SafeFile::SetFaultInjection(
        [](SafeFile::TFaultPoint Point) { return Point == SafeFile::TFaultPoint::fpRename ? EIO : 0; });
    EXPECT_EQ(SafeFile::ReplaceContents(Root.Handle(), "kept.bin", "new contents", options).Errno(), EIO);
    EXPECT_EQ(SafeFile::ReplaceContents(Root.Handle(), "absent.bin", "new contents", options).Errno(), EIO);
    SafeFile::SetFaultInjection(nullptr);
    {
        // A dropped unnamed replace must leave kept.bin whole, just like a named one.
        SafeFile::TAtomicReplace dropped;
        ASSERT_TRUE(dropped.Begin(Root.Handle(), "kept.bin", options).Ok());
        ASSERT_EQ(WriteAll(dropped.File(), "half", 4), 0);
    }
    EXPECT_EQ(Temp.read("root/kept.bin"), "old contents");
    const QStringList left = entriesOf(Temp.file("root"));
    EXPECT_FALSE(left.contains("absent.bin"));
    EXPECT_TRUE(left.filter(QRegularExpression("\\.tmp$")).isEmpty()) << qPrintable(left.join(' '));
}

// A medium that takes only so much: the file-size limit everywhere (EFBIG), and a small tmpfs for
// a real ENOSPC where this process may mount one.
TEST_F(SafeFileTree, AFullMediumIsReportedAsDiskFullAndKeepsTheOldFile) {
    // 256 KiB is larger than both the 64 KiB file-size limit and the 64 KiB tmpfs, so every
    // attempt below must fail part-way through.
    const QByteArray big(256 * 1024, 'b');
    {
        Temp.write("root/limited.bin", "old");
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // The signal as a process starts with it, which would end the process mid-write.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_DFL);
        rlimit small = old;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const TFileStatus st = SafeFile::ReplaceContents(Root.Handle(), "limited.bin", big);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        // EFBIG and ENOSPC both map to DiskFull.
        EXPECT_EQ(st.Errno(), EFBIG);
        EXPECT_EQ(st.Code(), WinError::DiskFull);
        EXPECT_EQ(Temp.read("root/limited.bin"), "old");
        EXPECT_EQ(entriesOf(Temp.file("root")).filter("limited"), QStringList{"limited.bin"});
    }
    const QString mountPoint = Temp.file("tmpfs");
    QDir().mkpath(mountPoint);
    // Mounting needs privileges. Without them the test is skipped, and only the file-size part
    // above has been checked.
    if (::mount("trekora-test", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") !=
        0)
        GTEST_SKIP() << "no small tmpfs here (" << std::strerror(errno) << "); the file-size limit stood in";
    const struct TUnmount {
        QByteArray Path;
        // The destructor runs on every way out of the test, failing ASSERTs included. MNT_DETACH
        // lets the mount go even if something under it is still open.
        ~TUnmount() { ::umount2(Path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(mountPoint)};
    {
        SafeFile::TSafeRoot small;
        ASSERT_TRUE(small.Open(mountPoint).Ok());
        // The small "old" write fits, so the failing 256 KiB replace is the one that fills the
        // medium. The folder must then list only full.bin.
        ASSERT_TRUE(SafeFile::ReplaceContents(small.Handle(), "full.bin", "old").Ok());
        const TFileStatus st = SafeFile::ReplaceContents(small.Handle(), "full.bin", big);
        EXPECT_EQ(st.Errno(), ENOSPC);
        EXPECT_EQ(st.Code(), WinError::DiskFull);
        EXPECT_EQ(entriesOf(mountPoint), QStringList{"full.bin"});
        QFile old(mountPoint + "/full.bin");
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old");
    }
}

// A replace that died with its process leaves its sibling unlocked: a listing of the folder
// removes it. A replace still running keeps its own, and other programs' hidden temporary files,
// however they are named, stay.
TEST_F(SafeFileTree, SiblingsOfDeadReplacesGoThoseOfLiveOnesStay) {
    Temp.write("root/.track.gpx.123.trekora.tmp", "dead");
    Temp.write("root/.track.gpx.tmp", "not named as a sibling");
    Temp.write("root/.report.odt.4711.tmp", "another program's");
    Temp.write("root/.track.gpx.55.tmp", "an older version's, or anyone's");
    link("outside/secret.txt", "root/.linked.gpx.7.trekora.tmp");
    SafeFile::TAtomicReplace live;
    // This replace is still running when the clean-up lists the folder, so its own sibling must
    // survive.
    ASSERT_TRUE(live.Begin(Root.Handle(), "file.txt").Ok());
    ASSERT_EQ(WriteAll(live.File(), "new", 3), 0);
    SafeFile::RemoveStaleReplaceSiblings(Temp.file("root"));
    const QStringList left = entriesOf(Temp.file("root"));
    EXPECT_FALSE(left.contains(".track.gpx.123.trekora.tmp"));
    for (const char* kept :
         {".track.gpx.tmp", ".report.odt.4711.tmp", ".track.gpx.55.tmp", ".linked.gpx.7.trekora.tmp"})
        EXPECT_TRUE(left.contains(kept)) << kept;
    // Exactly one sibling of file.txt is left, the live replace's own.
    EXPECT_EQ(left.filter(QRegularExpression("^\\.file\\.txt\\.[0-9]+\\.trekora\\.tmp$")).size(), 1);
    EXPECT_EQ(Temp.read("outside/secret.txt"), "secret");
    ASSERT_TRUE(live.Commit().Ok());
    EXPECT_EQ(Temp.read("root/file.txt"), "new");
    EXPECT_TRUE(entriesOf(Temp.file("root")).filter(QRegularExpression("^\\.file")).isEmpty());

    // Siblings an older version named after a file only this program writes there go too.
    Temp.write("root/.HKCU.reg.4711.tmp", "an older version's");
    // The list of names extends the clean-up to the older ".<name>.<digits>.tmp" form, but only
    // for names on the list, so the other ".55.tmp" and ".4711.tmp" files stay.
    SafeFile::RemoveStaleReplaceSiblings(Temp.file("root"), {"HKCU.reg"});
    EXPECT_FALSE(entriesOf(Temp.file("root")).contains(".HKCU.reg.4711.tmp"));
    EXPECT_TRUE(entriesOf(Temp.file("root")).contains(".report.odt.4711.tmp"));
    EXPECT_TRUE(entriesOf(Temp.file("root")).contains(".track.gpx.55.tmp"));
}

// Whatever point a replace is killed at, the clean-up leaves the folder as the replace found it or
// with the new file, and another program's temporary file beside it stays.
TEST_F(SafeFileTree, TheCleanUpTakesOnlyThisProgramsOwnSiblings) {
    const QString folder = Temp.file("root/dir");
    QStringList before;
    const auto runs = KillTable::Run(
        [&] {
            Temp.write("root/dir/.report.odt.4711.tmp", "another program's");
            Temp.write("root/dir/file.txt", "old");
            before = entriesOf(folder);
        },
        [&] {
            SafeFile::TSafeRoot root;
            if (!root.Open(folder).Ok() || !SafeFile::ReplaceContents(root.Handle(), "file.txt", "new").Ok())
                ::_exit(2);
        },
        [&](const KillTable::TRun& Run) {
            SafeFile::RemoveStaleReplaceSiblings(folder);
            // A run that got through leaves the same names as before, because the rename only
            // replaced file.txt in place.
            EXPECT_EQ(entriesOf(folder), before) << Run.Name;
            EXPECT_EQ(Temp.read("root/dir/.report.odt.4711.tmp"), "another program's") << Run.Name;
        });
    // A replace passes only these two points before it finishes, so there are exactly two killed
    // runs and one that got through.
    EXPECT_EQ(KillTable::Names(runs), "replace:written, replace:renamed, (through)");
}

TEST_F(SafeFileTree, ErrorPathsLeaveNoDescriptorOpen) {
    // Descriptors are counted before and after, so a leak on any error path below shows up as a
    // difference.
    const int before = TestEnvironment::openDescriptorCount();
    for (const bool openat2 : {true, false}) {
        SafeFile::SetUseOpenat2(openat2);
        TFileHandle h;
        (void)SafeFile::OpenBeneath(Root.Handle(), "dir/linkToDir/x", TOpenKind::okRead, h);
        (void)SafeFile::OpenBeneath(Root.Handle(), "dir/sub/missing/x", TOpenKind::okCreateNew, h);
        (void)SafeFile::OpenBeneath(Root.Handle(), "dir/sub/file.txt/x", TOpenKind::okRead, h);
    }
    SafeFile::SetFaultInjection(
        [](SafeFile::TFaultPoint Point) { return Point == SafeFile::TFaultPoint::fpRename ? EIO : 0; });
    (void)SafeFile::ReplaceContents(Root.Handle(), "file.txt", "x");
    SafeFile::SetFaultInjection(nullptr);
    {
        // A replace that is begun and then dropped must close the descriptor of its temporary.
        SafeFile::TAtomicReplace abandoned;
        ASSERT_TRUE(abandoned.Begin(Root.Handle(), "file.txt").Ok());
    }
    TFileHandle folder;
    EXPECT_FALSE(Beneath::openFolder(Temp.file("root"), "linkToDir", folder).Ok());
    // A missing middle folder gives FileNotFound here, and a folder that still has entries gives
    // DirNotEmpty.
    EXPECT_EQ(Beneath::deleteFile(Temp.file("root"), "dir/missing/x"), WinError::FileNotFound);
    EXPECT_EQ(Beneath::removeFolder(Temp.file("root"), "dir"), WinError::DirNotEmpty);
    SafeFile::TSafeRoot missing;
    (void)missing.Open(Temp.file("none"));
    EXPECT_EQ(TestEnvironment::openDescriptorCount(), before);
    EXPECT_EQ(Temp.read("root/file.txt"), "top");
}

TEST_F(SafeFileTree, TimesRoundTripAndBirthWhereKept) {
    TFileHandle file;
    ASSERT_TRUE(SafeFile::OpenBeneath(Root.Handle(), "dir/sub/file.txt", TOpenKind::okWriteExisting, file).Ok());
    SafeFile::TFileTimes before;
    ASSERT_TRUE(SafeFile::Times(file, before).Ok());
    const std::timespec modified{1500000000, 250000000};
    // std::nullopt leaves the access time as it was, while the modified time is set to the
    // nanosecond.
    ASSERT_TRUE(SafeFile::SetTimes(file, std::nullopt, modified).Ok());
    SafeFile::TFileTimes after;
    ASSERT_TRUE(SafeFile::Times(file, after).Ok());
    EXPECT_EQ(after.Modified.tv_sec, modified.tv_sec);
    EXPECT_EQ(after.Modified.tv_nsec, modified.tv_nsec);
    EXPECT_EQ(after.Access.tv_sec, before.Access.tv_sec) << "an access time not given stays";
    EXPECT_EQ(after.HasBirth, before.HasBirth);
    // The birth time is compared only where the file system keeps one, as HasBirth reports.
    if (after.HasBirth) {
        EXPECT_EQ(after.Birth.tv_sec, before.Birth.tv_sec) << "setting times never moves the birth time";
    }
}

} // namespace
