#include "EventWait.h"
#include "backup/UBackupManager.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "foundation/UDateText.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

class DeleteSetsTest : public ::testing::Test {
protected:
    TempFolder FDir;
    ScopedEnv FReg{"TREKORA_REGISTRY_DIR", FDir.file("reg")};
    std::shared_ptr<TRegistryBackupSets> FStore;

    void SetUp() override {
        QDir().mkpath(FDir.file("reg"));
        FStore = std::make_shared<TRegistryBackupSets>("SN1");
    }

    // A set made as a backup makes it: Backup/SN1/<stamp>/Flash/ and SD/ with a few files.
    TBackupSet* addSet(int minute) {
        const TDateTime ts = DateText::encode(QDate(2024, 4, 1), QTime(8, minute));
        const QString base = "pc/Backup/SN1/" + BackupTimestamp::folderName(ts) + "/";
        FDir.write(base + "Flash/Maps/a.map", "a");
        FDir.write(base + "Flash/b.txt", "b");
        FDir.write(base + "SD/c.bin", "c");
        auto set = std::make_unique<TBackupSet>(false, "SN1", "u", "P", ts, "", FDir.file(base + "Flash/"), 0, true,
                                                FDir.file(base + "SD/"), 0);
        TBackupSet* raw = set.get();
        FStore->AddBackupSet(std::move(set));
        return raw;
    }

    int remove(const QList<TBackupSet*>& sets, std::function<void()> gathered = {}) {
        int result = -1;
        bool done = false;
        auto* manager = new TBackupManager(FStore, nullptr);
        manager->OnGetFilesFinished = [gathered](TBackupManager*) {
            if (gathered)
                gathered();
        };
        manager->OnDeleteFinished = [&](TBackupManager* sender, const QList<TBackupSet*>&, int code, IProgress*,
                                        IProgressInfo*) {
            result = code;
            done = true;
            delete sender;
        };
        manager->ExecuteRemove(FStore, sets, "%1 / %2", nullptr, nullptr);
        EXPECT_TRUE(waitForEvent(done));
        return result;
    }
};

TEST_F(DeleteSetsTest, RemovesFilesFoldersAndKeysButKeepsBackup) {
    TBackupSet* first = addSet(1);
    addSet(2);
    EXPECT_EQ(remove({first}), 0);
    EXPECT_FALSE(QFileInfo::exists(FDir.file("pc/Backup/SN1/2024-04-01_08-01")));
    EXPECT_TRUE(QFileInfo::exists(FDir.file("pc/Backup/SN1/2024-04-01_08-02/Flash/b.txt")));
    EXPECT_EQ(FStore->Count(), 1);
    EXPECT_EQ(TRegistryBackupSets("SN1").Count(), 1);

    EXPECT_EQ(remove({FStore->First()}), 0);
    // The serial folder emptied goes; "Backup" and what holds it stay.
    EXPECT_FALSE(QFileInfo::exists(FDir.file("pc/Backup/SN1")));
    EXPECT_TRUE(QFileInfo(FDir.file("pc/Backup")).isDir());
    EXPECT_EQ(TRegistryBackupSets("SN1").Count(), 0);
}

// A file of the first set that cannot be deleted (a folder took its place after the files were
// gathered): 2, yet both keys go; the first set's folders keep what could not be deleted.
TEST_F(DeleteSetsTest, FileThatCannotBeDeletedGives2AndTheRestGoes) {
    TBackupSet* first = addSet(6);
    TBackupSet* second = addSet(7);
    const QString stuck = first->PathFlash() + "b.txt";
    EXPECT_EQ(remove({first, second},
                     [&] {
                         QFile::remove(stuck);
                         FDir.write("pc/Backup/SN1/2024-04-01_08-06/Flash/b.txt/inner.txt", "inner");
                     }),
              2);
    EXPECT_EQ(FDir.read("pc/Backup/SN1/2024-04-01_08-06/Flash/b.txt/inner.txt"), "inner");
    EXPECT_FALSE(QFileInfo::exists(FDir.file("pc/Backup/SN1/2024-04-01_08-06/Flash/Maps")));
    EXPECT_FALSE(QFileInfo::exists(FDir.file("pc/Backup/SN1/2024-04-01_08-06/SD")));
    EXPECT_FALSE(QFileInfo::exists(FDir.file("pc/Backup/SN1/2024-04-01_08-07")));
    EXPECT_EQ(FStore->Count(), 0);
    EXPECT_EQ(TRegistryBackupSets("SN1").Count(), 0);
}

// A set edited to point at the user's own files, or holding a link out, never reaches them.
TEST_F(DeleteSetsTest, NothingOutsideTheSetIsTouched) {
    FDir.write("user/docs/keep.txt", "mine");
    FDir.write("user/SD/keep2.txt", "mine too");
    TBackupSet* linked = addSet(3);
    // A link in the set goes as a link.
    QFile::link(FDir.file("user/docs"), linked->PathFlash() + "docs");
    TBackupSet* edited = addSet(4);
    edited->SetPathFlash(FDir.file("user/docs/"));
    edited->SetPathSDCard(FDir.file("user/SD/"));
    TBackupSet* viaLink = addSet(5);
    QFile::link(FDir.file("user/docs"), FDir.file("pc/Backup/SN1/link-flash"));
    viaLink->SetPathFlash(FDir.file("pc/Backup/SN1/link-flash/"));

    EXPECT_EQ(remove({linked, edited, viaLink}), 2);
    EXPECT_EQ(FDir.read("user/docs/keep.txt"), "mine");
    EXPECT_EQ(FDir.read("user/SD/keep2.txt"), "mine too");
    EXPECT_FALSE(QFileInfo::exists(FDir.file("pc/Backup/SN1/2024-04-01_08-03")));
    EXPECT_EQ(TRegistryBackupSets("SN1").Count(), 0);
}

} // namespace
