/*
 * Tests how backup files are gathered from a device folder: listing files while skipping exclusion
 * entries, building transfers that mirror the tree and skip links, copying a tree with its empty
 * folders, reporting a folder that cannot be listed or a missing root, and loading the exclusion
 * lists from the user's registry hive. Each test starts from the same small tree under a temporary
 * folder, and the list failure hook is cleared after every test so one test's hook never reaches
 * the next.
 */
#include "backup/UBackupFiles.h"
#include "backup/UExcludedFiles.h"
#include "platform/URegistry.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class BackupFilesTest : public ::testing::Test {
protected:
    TempFolder FDir;
    QString FRoot;

    // Four files in all, so a full listing has four entries; Empty/Inner holds no file and shows
    // up only in the copied tree.
    void SetUp() override {
        FDir.write("dev/DeviceInfo.txt", "id");
        FDir.write("dev/Maps/Map1.map", "m1");
        FDir.write("dev/Maps/sub/Map2.map", "m2");
        FDir.write("dev/Tracks/t.gpx", "t");
        QDir().mkpath(FDir.file("dev/Empty/Inner"));
        FRoot = FDir.file("dev");
    }
    void TearDown() override { BackupFiles::SetListFailureHook({}); }

    // Strips the root and its separator: FRoot "/t/dev" turns "/t/dev/Maps/Map1.map" into
    // "Maps/Map1.map".
    QStringList relative(const QStringList& list) const {
        QStringList out;
        for (const QString& p : list)
            out << p.mid(FRoot.size() + 1);
        return out;
    }
};

TEST_F(BackupFilesTest, ExclusionEntries) {
    struct Case {
        QString Entry;
        bool ExcludesMap1;
    };
    // Only a path relative to the root excludes a file, with either separator and in any case; a
    // leading separator, "..", a drive letter or a bare folder name excludes nothing.
    const Case cases[] = {
        {"Maps\\Map1.map", true},
        {"maps/MAP1.MAP", true},
        {"\\Maps\\Map1.map", false},
        {"/Maps/Map1.map", false},
        {"Maps\\..\\Maps\\Map1.map", false},
        {"C:\\Maps\\Map1.map", false},
        {"Maps", false},
        {"Maps\\", false},
    };
    for (const Case& c : cases) {
        QStringList list;
        ASSERT_TRUE(BackupFiles::CollectFilesExcluding(FRoot, {c.Entry}, list).Ok());
        EXPECT_EQ(!list.contains(FRoot + "/Maps/Map1.map"), c.ExcludesMap1) << c.Entry.toStdString();
        EXPECT_EQ(list.size(), c.ExcludesMap1 ? 3 : 4) << c.Entry.toStdString();
    }
}

TEST_F(BackupFilesTest, TransfersMirrorTheTreeAndSkipLinks) {
    // Neither the folder link nor the file link may appear among the transfers or in the copied
    // tree.
    QFile::link(FDir.file("dev/Maps"), FDir.file("dev/LinkedMaps"));
    QFile::link(FDir.file("dev/Tracks/t.gpx"), FDir.file("dev/link.gpx"));
    std::vector<TFileTransfer> transfers;
    ASSERT_TRUE(BackupFiles::CollectFileTransfers(FRoot + "/", "/pc/Flash/", {}, transfers).Ok());
    QStringList targets;
    for (const auto& t : transfers) {
        EXPECT_EQ(t.SourcePath.mid(FRoot.size() + 1), t.TargetPath.mid(QString("/pc/Flash/").size()));
        targets << t.TargetPath;
    }
    EXPECT_EQ(targets, QStringList({"/pc/Flash/DeviceInfo.txt", "/pc/Flash/Maps/Map1.map",
                                    "/pc/Flash/Maps/sub/Map2.map", "/pc/Flash/Tracks/t.gpx"}));

    EXPECT_EQ(BackupFiles::CopyDirectoryTree(FRoot, FDir.file("copy")), 0);
    EXPECT_TRUE(QFileInfo(FDir.file("copy/Empty/Inner")).isDir());
    EXPECT_TRUE(QFileInfo(FDir.file("copy/Maps/sub")).isDir());
    EXPECT_FALSE(QFileInfo::exists(FDir.file("copy/LinkedMaps")));
}

TEST_F(BackupFilesTest, UnreadableFolderOrGoneRootIsReported) {
    // Listing Maps/sub/ fails, so the result carries code 5 and that folder's name with its
    // trailing separator.
    BackupFiles::SetListFailureHook([](const QString& folder) { return folder.endsWith("/Maps/sub/"); });
    QStringList list;
    TListResult r = BackupFiles::CollectFilesExcluding(FRoot, {}, list);
    EXPECT_EQ(r.Code, 5);
    EXPECT_EQ(r.FileName, FRoot + "/Maps/sub/");

    BackupFiles::SetListFailureHook({});
    // A root that does not exist is reported with code 15.
    r = BackupFiles::CollectFilesExcluding(FDir.file("gone"), {}, list);
    EXPECT_EQ(r.Code, 15);
}

TEST_F(BackupFilesTest, ExclusionListsFromTheUserHive) {
    ScopedEnv env("TREKORA_REGISTRY_DIR", FDir.file("reg"));
    QDir().mkpath(FDir.file("reg"));
    {
        TRegistry reg(rkCurrentUser);
        ASSERT_TRUE(reg.OpenKey(TExcludedFiles::BaseKey + "ExcludeFromBackup", true));
        reg.WriteString("a", "Maps\\Map1.map");
        // The integer value is skipped and value names are ignored: only the two string values end
        // up in the backup list.
        reg.WriteInteger("b", 4);
        reg.WriteString("whatever", "x.txt");
        ASSERT_TRUE(reg.OpenKey(TExcludedFiles::BaseKey + "ExcludeFromDelete", true));
        reg.WriteString("1", "DeviceInfo.txt");
    }
    TExcludedFiles ex;
    ex.LoadExclusions();
    EXPECT_EQ(ex.ExcludeFromBackup, QStringList({"Maps\\Map1.map", "x.txt"}));
    EXPECT_EQ(ex.ExcludeFromDelete, QStringList({"DeviceInfo.txt"}));
    EXPECT_TRUE(ex.ExcludeFromRestore.isEmpty());
}

} // namespace
