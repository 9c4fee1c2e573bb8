// A device that goes away while a backup or a restore runs: the copy stops with 21, nothing is made
// where the device was, and the backup and the device's source stay as they were.
#include "EventWait.h"
#include "backup/UBackupFiles.h"
#include "backup/UBackupManager.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "device/DeviceFixture.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "foundation/UDateText.h"
#include "foundation/UGuiInterfaces.h"
#include "platform/UPaths.h"
#include "platform/UVolumes.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Every file below Root (hidden ones too) with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& Root) {
    QMap<QString, QByteArray> tree;
    QDirIterator it(Root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        tree.insert(path.mid(Paths::includeTrailingDelimiter(Root).size()), file.readAll());
    }
    return tree;
}

QByteArray bigFile() {
    QByteArray bytes(10 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    return bytes;
}

// Asks nothing, pulls the device at its first report.
class TPullAtFirstReport : public IProgress {
public:
    std::function<void()> Pull;
    void SetProgress(uint8_t, bool&) override {
        if (Pull)
            std::exchange(Pull, nullptr)();
    }
    void NextPartition() override {}
};

// Cancels at the first report.
class TCancelOnReport : public IProgress {
public:
    void SetProgress(uint8_t, bool& Aborted) override { Aborted = true; }
    void NextPartition() override {}
};

enum class TMoment { BeforeFirstFile, BetweenFiles, InsideLargeFile };
enum class THow { Renamed, Removed };

class DeviceGone : public DeviceFixture {
protected:
    TempFolder FPC;
    ScopedEnv FReg{"TREKORA_REGISTRY_DIR", FPC.file("reg")};
    std::shared_ptr<TRegistryBackupSets> FStore = std::make_shared<TRegistryBackupSets>("SN-1");
    std::shared_ptr<TDevice> FDevice;
    TBackupSet* FSet = nullptr;
    QString FFlash, FMoved;
    TPullAtFirstReport FSink;

    void SetUp() override {
        DeviceFixture::SetUp();
        // The drives' real operations: each knows its own root.
        TRemovableDrives::Instance().DriveServices()->SetOperationsFactory(nullptr);
        QDir().mkpath(FPC.file("reg"));
        FFlash = Drives.root("flash");
        FMoved = Drives.folder().file("moved");
        // Sorted by name: a.map is copied first, then the large file, then z.map.
        Drives.folder().write("flash/Maps/a.map", "a");
        Drives.folder().write("flash/Maps/b.big", bigFile());
        Drives.folder().write("flash/Maps/z.map", "z");
        FDevice = connectedDevice();
        ASSERT_TRUE(FDevice);
        auto set =
            std::make_unique<TBackupSet>(true, "SN-1", FDevice->GetUUIDString(), "P",
                                         DateText::encode(QDate(2024, 2, 3), QTime(9, 7)), "", "", 10, false, "", 0);
        FSet = set.get();
        FStore->AddBackupSet(std::move(set));
    }

    void TearDown() override {
        TRemovableDriveFileOperation::SetBlockHook({});
        BackupFiles::SetListFailureHook({});
        DeviceFixture::TearDown();
    }

    // Takes the device away as the case says, and lets the volume table notice it, as the volume
    // monitor would.
    void pull(THow How) {
        if (How == THow::Renamed)
            ASSERT_TRUE(QDir().rename(Paths::excludeTrailingDelimiter(FFlash), FMoved));
        else
            Drives.unplug("flash");
        (void)Volumes::rescan();
    }

    // Arms the pull for the moment.
    void armPull(TMoment Moment, THow How) {
        switch (Moment) {
        case TMoment::BeforeFirstFile:
            // The device root is listed before anything is copied (a restore lists it on the
            // user-interface thread, a backup on its worker).
            BackupFiles::SetListFailureHook([this, How, armed = true](const QString& Folder) mutable {
                if (armed && Folder == FFlash) {
                    armed = false;
                    pull(How);
                }
                return false;
            });
            break;
        case TMoment::BetweenFiles:
            FSink.Pull = [this, How] { pull(How); };
            break;
        case TMoment::InsideLargeFile:
            // Once the large file's first blocks are down.
            TRemovableDriveFileOperation::SetBlockHook([this, How, armed = true](int64_t Copied) mutable {
                if (armed && Copied >= (4 << 20)) {
                    armed = false;
                    pull(How);
                }
            });
            break;
        }
    }

    // A backup of the flash or a restore of the set onto it, to its end event; the manager is
    // freed there, as the presenter does.
    int run(bool Restoring, IFileOperation* Files = nullptr, IProgress* Progress = nullptr) {
        bool fired = false;
        int code = -1;
        auto* manager = new TBackupManager(FStore, FDevice);
        manager->OnFinished = [&](TBackupManager* sender, TBackupSet*, int c, const QString&, IProgress*,
                                  IProgressInfo*) {
            fired = true;
            code = c;
            delete sender;
        };
        IFileOperation* files = Files ? Files : FDevice->DeviceFileOperation();
        if (Restoring)
            manager->ExecuteRestore(FSet, FFlash, files, "%1 / %2", nullptr, Progress, nullptr);
        else
            manager->ExecuteBackup(FSet, FFlash, files, FPC.path(), "%1 / %2", nullptr, Progress, nullptr);
        EXPECT_TRUE(waitForEvent(fired));
        return code;
    }
};

const struct {
    const char* Name;
    TMoment Moment;
} Moments[] = {
    {"before the first file", TMoment::BeforeFirstFile},
    {"between files", TMoment::BetweenFiles},
    {"inside a large file", TMoment::InsideLargeFile},
};

const struct {
    const char* Name;
    THow How;
} Hows[] = {{"folder renamed", THow::Renamed}, {"folder removed", THow::Removed}};

TEST_F(DeviceGone, BackupStopsWith21AndTheDeviceStaysAsItWas) {
    const QMap<QString, QByteArray> device = filesBelow(FFlash);
    for (const auto& moment : Moments) {
        for (const auto& how : Hows) {
            SCOPED_TRACE(std::string(moment.Name) + ", " + how.Name);
            armPull(moment.Moment, how.How);
            EXPECT_EQ(run(false, nullptr, &FSink), WinError::NotReady);
            EXPECT_FALSE(QFileInfo::exists(FFlash)) << "nothing is made where the device was";
            if (how.How == THow::Renamed) {
                EXPECT_EQ(filesBelow(FMoved), device);
            }
            // What reached the backup is whole: nothing of the file being copied when it went.
            const QMap<QString, QByteArray> copied = filesBelow(FSet->PathFlash());
            for (auto it = copied.begin(); it != copied.end(); ++it)
                EXPECT_EQ(it.value(), device.value(it.key())) << it.key().toStdString();
            EXPECT_FALSE(copied.contains("Maps/z.map")) << "no file after the moment";

            // The device comes back for the next case.
            if (how.How == THow::Renamed)
                ASSERT_TRUE(QDir().rename(FMoved, Paths::excludeTrailingDelimiter(FFlash)));
            else
                Key.plugDevice(Drives, "flash", "Letter=E\nCapacity=100M\nFree=60M\nUsb=mirt\n", "MIRT-OUTDOOR-5",
                               {{"Maps/a.map", "a"}, {"Maps/b.big", bigFile()}, {"Maps/z.map", "z"}});
            (void)Volumes::rescan();
            FDevice = connectedDevice();
            ASSERT_TRUE(FDevice);
            QDir(FPC.file("Backup")).removeRecursively();
        }
    }
}

TEST_F(DeviceGone, RestoreStopsWith21AndWritesNothingWhereTheDeviceWas) {
    ASSERT_EQ(run(false), 0);
    const QMap<QString, QByteArray> backup = filesBelow(FSet->PathFlash());
    // The device has changed since: the restore has work in every phase.
    Drives.folder().write("flash/Maps/a.map", "changed");
    Drives.folder().write("flash/Maps/b.big", "small now");
    Drives.folder().write("flash/Tracks/since.gpx", "since");
    const QMap<QString, QByteArray> device = filesBelow(FFlash);
    for (const auto& moment : Moments) {
        for (const auto& how : Hows) {
            SCOPED_TRACE(std::string(moment.Name) + ", " + how.Name);
            armPull(moment.Moment, how.How);
            EXPECT_EQ(run(true, nullptr, &FSink), WinError::NotReady);
            EXPECT_FALSE(QFileInfo::exists(FFlash)) << "nothing is made where the device was";
            EXPECT_EQ(filesBelow(FSet->PathFlash()), backup) << "the backup is untouched";
            if (how.How == THow::Renamed) {
                // Only files copied whole before the moment changed; the delete phase never ran.
                const QMap<QString, QByteArray> now = filesBelow(FMoved);
                EXPECT_EQ(now.value("Tracks/since.gpx"), "since");
                EXPECT_EQ(now.value("Maps/z.map"), "z");
                EXPECT_EQ(now.value("Maps/b.big"), device.value("Maps/b.big")) << "the large file is not replaced";
                EXPECT_EQ(now.keys(), device.keys()) << "no piece of a copy is left";
                ASSERT_TRUE(QDir().rename(FMoved, Paths::excludeTrailingDelimiter(FFlash)));
            } else {
                Key.plugDevice(Drives, "flash", "Letter=E\nCapacity=100M\nFree=60M\nUsb=mirt\n", "MIRT-OUTDOOR-5",
                               {{"Maps/a.map", "changed"}, {"Maps/b.big", "small now"}, {"Tracks/since.gpx", "since"}});
            }
            // The device as it was before this case.
            for (auto it = device.begin(); it != device.end(); ++it)
                Drives.folder().write("flash/" + it.key(), it.value());
            (void)Volumes::rescan();
            FDevice = connectedDevice();
            ASSERT_TRUE(FDevice);
        }
    }
}

// The drive's operations, recording the order of deletions and flushes.
class TRecordingFiles : public TRemovableDriveFileOperation {
public:
    using TRemovableDriveFileOperation::TRemovableDriveFileOperation;
    QStringList Calls;
    int DeleteFile(const QString& FileName) override {
        Calls << "delete " + Paths::fileNameOf(FileName);
        return TRemovableDriveFileOperation::DeleteFile(FileName);
    }
    int FlushFileSystem(const QString& Folder) override {
        Calls << "flush";
        return TRemovableDriveFileOperation::FlushFileSystem(Folder);
    }
};

// Success means every phase is on the medium: the deletions come before the last flush. A
// restore that fails after writing flushes what it wrote.
TEST_F(DeviceGone, RestoreFlushesAfterItsLastPhase) {
    ASSERT_EQ(run(false), 0);
    Drives.folder().write("flash/Tracks/since.gpx", "since");
    TRecordingFiles files;
    EXPECT_EQ(run(true, &files), 0);
    EXPECT_FALSE(QFileInfo::exists(FFlash + "Tracks/since.gpx"));
    ASSERT_TRUE(files.Calls.contains("delete since.gpx"));
    EXPECT_EQ(files.Calls.last(), "flush") << files.Calls.join(", ").toStdString();
    EXPECT_GT(files.Calls.lastIndexOf("flush"), files.Calls.indexOf("delete since.gpx"));

    // A copy that is cancelled after its first file still flushes that file.
    TCancelOnReport cancel;
    files.Calls.clear();
    EXPECT_EQ(run(true, &files, &cancel), 9000);
    EXPECT_EQ(files.Calls, QStringList{"flush"});
}

// The restore's clean-up of the folders its deletions emptied goes through the drive as well: a
// device that goes just before it ends the restore with 21, and a folder that now stands where the
// device was is left as it is.
TEST_F(DeviceGone, RestoreRemovesEmptiedFoldersOnlyOnTheDevice) {
    ASSERT_EQ(run(false), 0);
    Drives.folder().write("flash/Tracks/since.gpx", "since");
    class TPullAfterDelete : public TRemovableDriveFileOperation {
    public:
        using TRemovableDriveFileOperation::TRemovableDriveFileOperation;
        std::function<void()> Pull;
        int DeleteFile(const QString& FileName) override {
            const int code = TRemovableDriveFileOperation::DeleteFile(FileName);
            if (Pull)
                std::exchange(Pull, nullptr)();
            return code;
        }
    } files;
    files.Pull = [this] {
        ASSERT_TRUE(QDir().rename(Paths::excludeTrailingDelimiter(FFlash), FMoved));
        // Another folder in its place, with an empty folder of the same name.
        ASSERT_TRUE(QDir().mkpath(FFlash + "Tracks"));
    };
    EXPECT_EQ(run(true, &files), WinError::NotReady);
    EXPECT_TRUE(QFileInfo(FFlash + "Tracks").isDir()) << "nothing is removed where the device was";
    EXPECT_FALSE(QFileInfo::exists(FMoved + "/Tracks/since.gpx"));
}

// A device file without its owner write bit is replaced by a restore, whoever runs the program:
// the restore's test of a read-only file is the one the drive's write applies.
TEST_F(DeviceGone, ReadOnlyDeviceFilesAreRestored) {
    ASSERT_EQ(run(false), 0);
    Drives.folder().write("flash/Maps/a.map", "changed");
    Drives.folder().write("flash/Maps/z.map", "changed");
    ASSERT_EQ(::chmod(QFile::encodeName(FFlash + "Maps/a.map").constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(FFlash + "Maps/z.map").constData(), 0444), 0);
    EXPECT_EQ(run(true), 0);
    EXPECT_EQ(Drives.folder().read("flash/Maps/a.map"), "a");
    EXPECT_EQ(Drives.folder().read("flash/Maps/z.map"), "z");
}

} // namespace
