#include "EventWait.h"
#include "backup/UBackupManager.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "device/DeviceFixture.h"
#include "device/SignedDevice.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "foundation/UDateText.h"
#include "foundation/UGuiInterfaces.h"
#include "foundation/ULanguage.h"
#include "platform/URegistry.h"
#include "platform/UVolumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStorageInfo>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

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
        // A restore's answer: whether the device was touched.
        bool Wrote = false;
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
        EXPECT_TRUE(waitForEvent(out.Fired));
        return out;
    }

    // Restores FSet to its end event, freeing the manager there.
    TOutcome restore(std::shared_ptr<TDevice> device, const QString& deviceRoot, IFileOperation& op,
                     TRemovableDrive* card = nullptr, IProgress* progress = nullptr,
                     IProgressInfo* progressInfo = nullptr) {
        TOutcome out;
        auto* manager = new TBackupManager(FStore, std::move(device));
        manager->OnFinished = [&out](TBackupManager* sender, TBackupSet* set, int code, const QString& name, IProgress*,
                                     IProgressInfo*) {
            out = {true, code, name, set, sender->DeviceWritten()};
            delete sender;
        };
        manager->ExecuteRestore(FSet, deviceRoot, &op, "%1 / %2", card, progress, progressInfo);
        EXPECT_FALSE(out.Fired);
        EXPECT_TRUE(waitForEvent(out.Fired));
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

// The device's flash holds an identity file naming it, just as a backup's copy does. No folder on
// the flash, on a card or on a drive that is a device (whatever kind the system calls it) is ever
// deleted as a set: files, folders and key stay and the deletion reports 2. The same files copied
// to this computer are deleted inside a set's own folder, and left (the key goes) in a folder of the
// user's that merely holds the identity file.
TEST_F(BackupManagerTest, DeletionLeavesDevicesAndCardsAlone) {
    const QString uuid = connectedDevice()->GetUUIDString();
    const QByteArray identity = Drives.folder().read("flash/DeviceInfo.txt");
    for (const char* folder : {"card/", "card/Backup/Flash/", "flash/Backup/Flash/"})
        Drives.folder().write(QString(folder) + "DeviceInfo.txt", identity);
    plugVolume(Drives, "fixed", "Letter=G\nKind=fixed\n", {{"DeviceInfo.txt", identity}, {"Maps/y.map", "y"}});
    FPC.write("Copy/Flash/DeviceInfo.txt", identity);
    FPC.write("Copy/Flash/Maps/x.map", "map");
    const QString own = FPC.file("Backup/SN-1/2024-05-01_08-07/Flash/");
    FPC.write("Backup/SN-1/2024-05-01_08-07/Flash/DeviceInfo.txt", identity);
    Volumes::rescan();
    // The set's folder, the result, and whether its key stays.
    const std::tuple<QString, int, bool> cases[] = {
        {Drives.root("flash"), 2, true},
        {Drives.root("flash") + "Backup/Flash/", 2, true},
        {Drives.root("card"), 2, true},
        {Drives.root("card") + "Backup/Flash/", 2, true},
        {Drives.root("fixed"), 2, true},
        {FPC.file("Copy/Flash/"), 2, false},
        {own, 0, false},
    };
    int minute = 0;
    for (const auto& [flash, code, keyStays] : cases) {
        SCOPED_TRACE(flash.toStdString());
        auto set = std::make_unique<TBackupSet>(false, "SN-1", uuid, "P",
                                                DateText::encode(QDate(2024, 5, 1), QTime(8, ++minute)), "", flash, 0,
                                                false, "", 0);
        TBackupSet* raw = set.get();
        FStore->AddBackupSet(std::move(set));
        bool done = false;
        int result = -1;
        auto* manager = new TBackupManager(FStore, nullptr);
        manager->OnDeleteFinished = [&](TBackupManager* sender, const QList<TBackupSet*>&, int c, IProgress*,
                                        IProgressInfo*) {
            result = c;
            done = true;
            delete sender;
        };
        manager->ExecuteRemove(FStore, {raw}, "%1 / %2", nullptr, nullptr);
        ASSERT_TRUE(waitForEvent(done));
        EXPECT_EQ(result, code);
        EXPECT_EQ(QFileInfo::exists(flash + "DeviceInfo.txt"), code != 0);
        EXPECT_EQ(TRegistryBackupSets("SN-1").Count(), keyStays ? 2 : 1);
        if (keyStays)
            FStore->RemoveBackupSet(raw);
    }
    EXPECT_TRUE(QFileInfo::exists(Drives.root("fixed") + "Maps/y.map"));
    EXPECT_TRUE(QFileInfo::exists(Drives.root("card") + "Maps/a.map"));
}

TEST_F(BackupManagerTest, RefusedStartsStillEnd) {
    EXPECT_EQ(backup(connectedDevice(), QString()).Code, 87);
    EXPECT_EQ(backup(nullptr, Drives.root("flash")).Code, 15);
    EXPECT_FALSE(QFileInfo::exists(FPC.file("Backup")));
}

// A serial read from the device may only ever name one folder below Backup.
TEST_F(BackupManagerTest, SerialThatIsNoPlainNameEndsWith123) {
    for (const QString serial : {"../SN-1", "SN/1", ".."}) {
        Drives.folder().write("flash/DeviceInfo.txt", Key.signedFile(TDeviceKey::identity("MIRT-OUTDOOR-5", serial)));
        auto device = connectedDevice();
        ASSERT_TRUE(device);
        ASSERT_EQ(device->GetSerialNumber(), serial);
        EXPECT_EQ(backup(device, Drives.root("flash")).Code, 123) << serial.toStdString();
        EXPECT_FALSE(QFileInfo::exists(FPC.file("Backup")));
        EXPECT_TRUE(FSet->PathFlash().isEmpty());
    }
}

TEST_F(BackupManagerTest, GoneDeviceRootEndsWith15) {
    const TOutcome out = backup(connectedDevice(), Drives.root("flash") + "missing/");
    EXPECT_EQ(out.Code, 15);
    EXPECT_EQ(out.Name, Drives.root("flash") + "missing/");
}

} // namespace

namespace {

// The drive's operations with one write failing.
class TWriteFailing : public TRemovableDriveFileOperation {
public:
    QString FailWrite;
    int WriteFile(const QString& Name, QIODevice& Stream, IProgress* P) override {
        if (!FailWrite.isEmpty() && Name.endsWith(FailWrite))
            return 112;
        return TRemovableDriveFileOperation::WriteFile(Name, Stream, P);
    }
};

// Every file below root with its bytes, relative paths: the device's state before and after.
QMap<QString, QByteArray> treeOf(const QString& root) {
    QMap<QString, QByteArray> tree;
    QStringList files;
    EXPECT_TRUE(BackupFiles::ListTree(root, &files, nullptr).Ok());
    for (const QString& f : files) {
        QFile file(f);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        tree.insert(f.mid(root.size()), file.readAll());
    }
    return tree;
}

class RestoreTest : public BackupManagerTest {
protected:
    std::shared_ptr<TDevice> FDevice;
    QString FFlash;
    TWriteFailing FFailing;

    void SetUp() override {
        BackupManagerTest::SetUp();
        FDevice = connectedDevice();
        FFlash = Drives.root("flash");
        Drives.folder().write("flash/Maps/x.map", "old map");
        Drives.folder().write("flash/Maps/y.map", "y");
        QDir().mkpath(FFlash + "Empty");
        // The set belongs to this device.
        auto set =
            std::make_unique<TBackupSet>(true, "SN-1", FDevice->GetUUIDString(), "P",
                                         DateText::encode(QDate(2024, 2, 3), QTime(9, 8)), "", "", 10, false, "", 0);
        FSet = set.get();
        FStore->AddBackupSet(std::move(set));
        ASSERT_EQ(backup(FDevice, FFlash).Code, 0);
        // After the backup the device changes.
        Drives.folder().write("flash/Maps/x.map", "new map");
        Drives.folder().write("flash/Tracks/since.gpx", "track");
        QDir(FFlash + "Empty").removeRecursively();
    }

    TOutcome restore(IFileOperation& op, IProgress* progress = nullptr) {
        return BackupManagerTest::restore(FDevice, FFlash, op, nullptr, progress);
    }
};

TEST_F(RestoreTest, CopiesFirstThenDeletesWhatTheBackupLacks) {
    const QByteArray identity = treeOf(FFlash).value("DeviceInfo.txt");
    QFile::remove(FSet->PathFlash() + "DeviceInfo.txt");
    // Still found by its path; the device keeps its identity file.
    ASSERT_TRUE(FSet->BackupDataFound());
    const TOutcome out = restore(FOp);
    EXPECT_EQ(out.Code, 0) << out.Name.toStdString();
    const auto tree = treeOf(FFlash);
    EXPECT_EQ(tree.value("Maps/x.map"), "old map");
    EXPECT_EQ(tree.value("Maps/y.map"), "y");
    EXPECT_FALSE(tree.contains("Tracks/since.gpx"));
    EXPECT_FALSE(QFileInfo::exists(FFlash + "Tracks"));
    EXPECT_EQ(tree.value("DeviceInfo.txt"), identity);
    EXPECT_TRUE(QFileInfo(FFlash + "Empty").isDir());
    EXPECT_TRUE(out.Wrote);
}

TEST_F(RestoreTest, FailedCopyDeletesNothing) {
    FFailing.FailWrite = "Maps/y.map";
    Drives.folder().write("flash/Maps/y.map", "y changed");
    const TOutcome out = restore(FFailing);
    EXPECT_EQ(out.Code, 112);
    EXPECT_EQ(out.Name, FFlash + "Maps/y.map");
    const auto tree = treeOf(FFlash);
    // Every file is there, old or restored; nothing recorded since the backup is lost.
    EXPECT_EQ(tree.value("Tracks/since.gpx"), "track");
    EXPECT_EQ(tree.value("Maps/y.map"), "y changed");
    EXPECT_TRUE(tree.contains("DeviceInfo.txt"));
    // Files before it were replaced: the device has changed.
    EXPECT_TRUE(out.Wrote);
}

TEST_F(RestoreTest, RefusedRestoresLeaveTheDeviceUntouched) {
    const auto before = treeOf(FFlash);
    const auto refused = [this] {
        const TOutcome out = restore(FOp);
        EXPECT_FALSE(out.Wrote);
        return out.Code;
    };
    // Another device's set.
    auto other = std::make_unique<TBackupSet>(false, "SN-1", "other-uuid", "P", FSet->Timestamp(), "",
                                              FSet->PathFlash(), 0, false, "", 0);
    TBackupSet* otherSet = other.get();
    FStore->AddBackupSet(std::move(other));
    std::swap(FSet, otherSet);
    EXPECT_EQ(refused(), 13);
    std::swap(FSet, otherSet);
    // A flash copy that is not where the set says.
    const QString real = FSet->PathFlash();
    FSet->SetPathFlash(FPC.file("elsewhere/"));
    EXPECT_EQ(refused(), 3);
    FSet->SetPathFlash(FPC.file("Backup/SN-1/../SN-1/2024-02-03_09-08/Flash/"));
    EXPECT_EQ(refused(), 3);
    FSet->SetPathFlash(real);
    // A device folder that cannot be listed.
    BackupFiles::SetListFailureHook([this](const QString& f) { return f == FFlash + "Tracks/"; });
    const TOutcome unlisted = restore(FOp);
    BackupFiles::SetListFailureHook({});
    EXPECT_EQ(unlisted.Code, 5);
    EXPECT_EQ(unlisted.Name, FFlash + "Tracks/");
    EXPECT_FALSE(unlisted.Wrote);
    EXPECT_EQ(treeOf(FFlash), before);
}

// Cancels at the first progress report.
class TCancelAtFirst : public IProgress {
public:
    int Reports = 0;
    void SetProgress(uint8_t, bool& Aborted) override {
        ++Reports;
        Aborted = true;
    }
    void NextPartition() override {}
};

TEST_F(RestoreTest, CancelledRestoreDeletesNothing) {
    TCancelAtFirst cancel;
    const TOutcome out = restore(FOp, &cancel);
    EXPECT_NE(out.Code, 0);
    EXPECT_EQ(cancel.Reports, 1);
    EXPECT_TRUE(out.Wrote);
    const auto tree = treeOf(FFlash);
    EXPECT_EQ(tree.value("Tracks/since.gpx"), "track");
    EXPECT_TRUE(tree.contains("Maps/y.map"));
    EXPECT_TRUE(tree.contains("DeviceInfo.txt"));
}

// Keeps every info text.
class TInfoTexts : public IProgressInfo {
public:
    QStringList Texts;
    void SetInfoText(const QString& Text, bool) override { Texts << Text; }
    QString GetInfoText() const override { return Texts.value(Texts.size() - 1); }
    void SetErrorText(const QString&) override {}
};

// A set whose recorded size is below what it holds (recorded from figures that were out of date):
// the restore's progress text totals what it copies, never "more of less".
TEST_F(RestoreTest, ProgressTotalIsNeverBelowWhatIsCopied) {
    TLanguage::Instance()->Init(FPC.write("lang.res", "FormatString_Kilobytes\t%s KB\n"));
    ASSERT_EQ(FSet->SizeFlash(), 10);
    FPC.write(FSet->PathFlash().mid(FPC.path().size() + 1) + "Maps/large.map", QByteArray(200 << 10, 'l'));
    qint64 held = 0;
    for (const QByteArray& bytes : treeOf(FSet->PathFlash()))
        held += bytes.size();
    TInfoTexts info;
    ASSERT_EQ(BackupManagerTest::restore(FDevice, FFlash, FOp, nullptr, nullptr, &info).Code, 0);
    const QString total = " / " + FormatByteSizeDecimals(held, 2);
    const QStringList texts = info.Texts.filter(" / ");
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& text : texts)
        EXPECT_TRUE(text.endsWith(total)) << text.toStdString() << " of " << total.toStdString();
}

// Files excluded from deletion stay on the device though the backup lacks them; the others go.
TEST_F(RestoreTest, ExcludedFromDeleteIsKept) {
    Drives.folder().write("flash/Tracks/other.gpx", "other");
    {
        TRegistry reg(rkCurrentUser);
        ASSERT_TRUE(reg.OpenKey(TExcludedFiles::BaseKey + "ExcludeFromDelete", true));
        reg.WriteString("1", "Tracks\\since.gpx");
    }
    const TOutcome out = restore(FOp);
    EXPECT_EQ(out.Code, 0) << out.Name.toStdString();
    const auto tree = treeOf(FFlash);
    EXPECT_EQ(tree.value("Tracks/since.gpx"), "track");
    EXPECT_FALSE(tree.contains("Tracks/other.gpx"));
    EXPECT_EQ(tree.value("Maps/x.map"), "old map");
}

// A backup file larger than the device's free space: refused before anything is written.
TEST_F(RestoreTest, CopyThatDoesNotFitEndsWith112) {
    const auto before = treeOf(FFlash);
    QFile big(FSet->PathFlash() + "Maps/big.map");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Sparse: the apparent size counts, no disk space is used.
    ASSERT_TRUE(big.resize(QStorageInfo(FFlash).bytesAvailable() + 1));
    big.close();
    const TOutcome out = restore(FOp);
    EXPECT_EQ(out.Code, 112);
    EXPECT_EQ(out.Name, FFlash);
    EXPECT_FALSE(out.Wrote);
    EXPECT_EQ(treeOf(FFlash), before);
}

} // namespace

namespace {

// A device with its card: the set holds both, in its Flash and SD folders.
class CardTest : public BackupManagerTest {
protected:
    std::shared_ptr<TDevice> FDevice;
    std::unique_ptr<TRemovableDrive> FCard;
    QString FFlash, FCardRoot;
    QMap<QString, QByteArray> FFlashAtBackup, FCardAtBackup;

    void SetUp() override {
        BackupManagerTest::SetUp();
        FDevice = connectedDevice();
        FFlash = Drives.root("flash");
        FCardRoot = Drives.root("card");
        // The card's own operations read and write below its root.
        TRemovableDrives::Instance().DriveServices()->SetOperationsFactory(nullptr);
        Drives.folder().write("card/Tracks/2024/t.gpx", "track");
        QDir().mkpath(FCardRoot + "Empty");
        FCard = std::make_unique<TRemovableDrive>(QChar('F'), mtlExtSD, TRemovableDrives::Instance().DriveServices());
        ASSERT_EQ(FCard->GetRoot(), FCardRoot);
        auto set =
            std::make_unique<TBackupSet>(true, "SN-1", FDevice->GetUUIDString(), "P",
                                         DateText::encode(QDate(2024, 2, 3), QTime(9, 9)), "", "", 10, true, "", 10);
        FSet = set.get();
        FStore->AddBackupSet(std::move(set));
        FFlashAtBackup = treeOf(FFlash);
        FCardAtBackup = treeOf(FCardRoot);
        const TOutcome out = backup(FDevice, FFlash, FCard.get());
        ASSERT_EQ(out.Code, 0) << out.Name.toStdString();
    }

    void changeBoth() {
        Drives.folder().write("card/Maps/a.map", "changed");
        Drives.folder().write("card/Maps/new.map", "new");
        QDir(FCardRoot + "Empty").removeRecursively();
        Drives.folder().write("flash/Tracks/since.gpx", "since");
    }
};

TEST_F(CardTest, FlashAndCardComeBackAsTheyWere) {
    EXPECT_EQ(treeOf(FSet->PathFlash()), FFlashAtBackup);
    EXPECT_EQ(treeOf(FSet->PathSDCard()), FCardAtBackup);
    EXPECT_TRUE(QFileInfo(FSet->PathSDCard() + "Empty").isDir());
    changeBoth();
    const TOutcome out = restore(FDevice, FFlash, FOp, FCard.get());
    EXPECT_EQ(out.Code, 0) << out.Name.toStdString();
    EXPECT_EQ(treeOf(FCardRoot), FCardAtBackup);
    EXPECT_EQ(treeOf(FFlash), FFlashAtBackup);
    EXPECT_TRUE(QFileInfo(FCardRoot + "Empty").isDir());
    EXPECT_FALSE(QFileInfo::exists(FFlash + "Tracks"));
}

// The card chosen for the restore is no longer the medium at its root: 15 with that root, before
// anything is written to the flash or to whatever is mounted there now.
TEST_F(CardTest, CardNoLongerMountedIsRefused) {
    const char* ini = "Letter=F\nCapacity=64M\nUsb=reader\n";
    struct Case {
        const char* Name;
        std::function<void()> Change;
    };
    const Case cases[] = {
        {"unplugged", [&] { Drives.unplug("card"); }},
        {"taken out of the reader", [&] { Drives.folder().write("card.ini", QByteArray(ini) + "Medium=no\n"); }},
        {"another card in its place",
         [&] {
             Drives.unplug("card");
             plugVolume(Drives, "card", ini, {{"Maps/a.map", "other card"}});
         }},
    };
    changeBoth();
    const auto flashBefore = treeOf(FFlash);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The card as it was chosen, then the change.
        Drives.unplug("card");
        plugVolume(Drives, "card", ini, {{"Maps/a.map", "map"}});
        Volumes::rescan();
        TRemovableDrive card('F', mtlExtSD, TRemovableDrives::Instance().DriveServices());
        ASSERT_TRUE(card.IsLive());
        c.Change();
        const bool present = QFileInfo(FCardRoot).isDir();
        const auto cardBefore = present ? treeOf(FCardRoot) : QMap<QString, QByteArray>();
        EXPECT_FALSE(card.IsLive());
        const TOutcome out = restore(FDevice, FFlash, FOp, &card);
        EXPECT_EQ(out.Code, 15);
        EXPECT_EQ(out.Name, FCardRoot);
        EXPECT_FALSE(out.Wrote);
        EXPECT_EQ(treeOf(FFlash), flashBefore);
        EXPECT_EQ(QFileInfo(FCardRoot).isDir(), present);
        if (present) {
            EXPECT_EQ(treeOf(FCardRoot), cardBefore);
        }
    }
}

} // namespace
