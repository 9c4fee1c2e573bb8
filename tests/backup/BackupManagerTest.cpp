#include "backup/UBackupManager.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "device/DeviceFixture.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "foundation/UDateText.h"
#include "platform/UUiBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class BackupManagerTest : public DeviceFixture {
protected:
    TempFolder FPC;
    ScopedEnv FReg{"TREKORA_REGISTRY_DIR", FPC.file("reg")};
    TRemovableDriveFileOperation FOp;
    std::shared_ptr<TRegistryBackupSets> FStore = std::make_shared<TRegistryBackupSets>("SN-1");
    TBackupSet* FSet = nullptr;

    struct TOutcome {
        bool Fired = false;
        int Code = -1;
        QString Name;
        TBackupSet* Set = nullptr;
    };

    void SetUp() override {
        DeviceFixture::SetUp();
        QDir().mkpath(FPC.file("reg"));
        auto set = std::make_unique<TBackupSet>(
            true, "SN-1", "u", "P", DateText::encode(QDate(2024, 2, 3), QTime(9, 7)), "", "", 10, false, "", 0);
        FSet = set.get();
        FStore->AddBackupSet(std::move(set));
    }

    // Runs a backup to its end event; the manager is freed inside that event, as the presenter does.
    TOutcome backup(std::shared_ptr<TDevice> device, const QString& deviceRoot, TRemovableDrive* card = nullptr,
                    bool* changedSeen = nullptr) {
        TOutcome out;
        auto* manager = new TBackupManager(FStore, std::move(device));
        manager->OnBackupSetChanged = [changedSeen](TBackupSet* s) {
            if (changedSeen)
                *changedSeen = !s->PathFlash().isEmpty();
        };
        manager->OnFinished = [&out](TBackupManager* sender, TBackupSet* set, int code, const QString& name, IProgress*,
                                     IProgressInfo*) {
            out = {true, code, name, set};
            delete sender;
        };
        manager->ExecuteBackup(FSet, deviceRoot, &FOp, FPC.path(), "%1 / %2", card, nullptr, nullptr);
        // Never before the call has returned.
        EXPECT_FALSE(out.Fired);
        EXPECT_TRUE(UiBridge::waitFor(
            [&] {
                QCoreApplication::processEvents();
                return out.Fired;
            },
            std::chrono::seconds(20)));
        return out;
    }
};

TEST_F(BackupManagerTest, BacksUpTheFlashIntoItsSetFolders) {
    Drives.folder().write("flash/Maps/x.map", "map");
    QDir().mkpath(Drives.root("flash") + "Empty/Inner");
    bool changed = false;
    auto device = connectedDevice();
    const QString uuid = device->GetUUIDString();
    const TOutcome out = backup(device, Drives.root("flash"), nullptr, &changed);
    EXPECT_EQ(out.Code, 0) << out.Name.toStdString();
    EXPECT_EQ(out.Set, FSet);
    EXPECT_TRUE(changed);
    const QString base = FPC.file("Backup/SN-1/2024-02-03_09-07/");
    EXPECT_EQ(FSet->PathFlash(), base + "Flash/");
    EXPECT_EQ(FSet->PathSDCard(), base + "SD/");
    EXPECT_TRUE(QFileInfo::exists(base + "Flash/Maps/x.map"));
    EXPECT_TRUE(QFileInfo::exists(base + "Flash/DeviceInfo.txt"));
    EXPECT_TRUE(QFileInfo(base + "Flash/Empty/Inner").isDir());
    // The card's folder is made even without a card, and stays empty.
    EXPECT_TRUE(QFileInfo(base + "SD").isDir());
    EXPECT_TRUE(QDir(base + "SD").isEmpty());
    // The copied identity file names the device.
    const TBackupSet same(false, "SN-1", uuid, "P", FSet->Timestamp(), "", "", 0, false, "", 0);
    EXPECT_TRUE(same.BackupDataFound(FSet->PathFlash()));
    EXPECT_FALSE(FSet->BackupDataFound());
}

TEST_F(BackupManagerTest, RefusedStartsStillEnd) {
    EXPECT_EQ(backup(connectedDevice(), QString()).Code, 87);
    EXPECT_EQ(backup(nullptr, Drives.root("flash")).Code, 15);
    EXPECT_FALSE(QFileInfo::exists(FPC.file("Backup")));
}

TEST_F(BackupManagerTest, GoneDeviceRootEndsWith15) {
    const TOutcome out = backup(connectedDevice(), Drives.root("flash") + "missing/");
    EXPECT_EQ(out.Code, 15);
    EXPECT_EQ(out.Name, Drives.root("flash") + "missing/");
}

} // namespace
