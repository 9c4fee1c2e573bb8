/*
 * Checks the device object and its controller against simulated drives: which volumes count as
 * devices, how a device is created, connected and disconnected, and how its storage sizes are
 * derived. Most file operations are expected to reach the flash drive's operations only while the
 * state subject still holds the device and reports mass storage, while others forward without that
 * check. Further tests cover block-wise reading with progress and cancelling, folder scans,
 * progress sinks, file times, renames, folder removal, and a product configuration that outlives
 * its device.
 */
#include "DeviceFixture.h"
#include "FakeStateSubject.h"
#include "QtPrinters.h"
#include "device/hardware/UDeviceInfo.h"
#include "device/hardware/UHardwareController.h"
#include "platform/WinErrors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using DeviceTest = DeviceFixture;

TEST_F(DeviceTest, SignedRemovableDrivesLowestLetterFirst) {
    Key.plugDevice(Drives, "mirt-g", "Letter=G\n", "MIRT-G");
    Key.plugDevice(Drives, "fixed", "Letter=D\nKind=fixed\n", "MIRT-FIXED");
    plugVolume(Drives, "unsigned", "Letter=C\n", {{"DeviceInfo.txt", "[DeviceInfo]\r\nHardwareString=X\r\n"}});
    plugVolume(Drives, "lower", "Letter=H\n", {{"deviceinfo.TXT", Key.signedFile(TDeviceKey::identity("MIRT-H"))}});
    plugVolume(Drives, "reader", "Letter=I\nMedium=no\n", {});
    Volumes::rescan();

    QStringList devices{"kept"};
    ASSERT_TRUE(TDeviceController::GetWin32Devices(&devices));
    EXPECT_EQ(devices,
              QStringList({"kept", Drives.root("flash") + "DeviceInfo.txt", Drives.root("mirt-g") + "DeviceInfo.txt",
                           Drives.root("lower") + "deviceinfo.TXT"}));
    // A null list is refused with false.
    EXPECT_FALSE(TDeviceController::GetWin32Devices(nullptr));
    // The info of the connected device comes from the first drive in that order, the fixture's
    // flash.
    const auto info = TDeviceController::CreateConnectedMassStorageDeviceInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetHardwareIdentifier(), "MIRT-OUTDOOR-5");

    // With the flash gone, the next signed drive, G, supplies the identity.
    Drives.unplug("flash");
    Volumes::rescan();
    EXPECT_EQ(TDeviceController::CreateConnectedMassStorageDeviceInfo()->GetHardwareIdentifier(), "MIRT-G");
    // With the key folder variable pointing at a path that does not exist, no drive is accepted
    // and no info is made.
    ScopedEnv noKey("TREKORA_KEY_DIR", Drives.folder().file("nowhere"));
    EXPECT_EQ(TDeviceController::CreateConnectedMassStorageDeviceInfo(), nullptr);
}

// Creating without device info must throw, with the creator's name in the message, rather than
// return an object.
TEST_F(DeviceTest, CreationNeedsAnIdentityFile) {
    try {
        (void)TDevice::Create(nullptr, {});
        FAIL() << "no exception";
    } catch (const EAccessViolation& e) {
        EXPECT_STREQ(e.what(), "[TWin32Device.Create] DeviceInfo not assigned");
    }
}

// Walks a device through its life: created disconnected with only its serial known, connected
// twice, updated from the model, measured, then disconnected twice.
TEST_F(DeviceTest, ConnectDisconnectAndStorages) {
    ASSERT_EQ(Subject->CheckForConnectedDevice(), ctMassStorage);
    const auto device = Subject->Device();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->IsConnected()) << "created disconnected";
    EXPECT_EQ(device->GetInternalFlashPath(), "");
    EXPECT_EQ(device->GetSerialNumber(), "SN-1");

    ASSERT_TRUE(device->Connect());
    // Connecting an already connected device still answers true, whereas a second Disconnect below
    // answers false.
    EXPECT_TRUE(device->Connect());
    EXPECT_TRUE(Subject->HasApplicationState(asDeviceConnected));
    EXPECT_EQ(device->GetHardwareID(), "MIRT-OUTDOOR-5");
    EXPECT_TRUE(device->GetDeviceConfigValid());

    // Updating from the model sets the hardware name and target set on the device and the hardware
    // ID on the subject.
    device->UpdateDevice(model());
    EXPECT_EQ(device->GetHardwareName(), "Outdoor 5");
    EXPECT_EQ(Subject->HardwareID(), "HW5");
    EXPECT_EQ(device->GetInstallTargetRef(), "TargetSet5");
    const TDisk flash = device->GetInternalFlash();
    EXPECT_EQ(flash.PathName, Drives.root("flash"));
    // The raw queries below report 100 MiB total and 60 MiB free for the flash, but the device
    // shows 50 and 10: 50 MiB is held back from both.
    EXPECT_EQ(flash.DiskSize, 50 * MiB);
    EXPECT_EQ(flash.FreeDiskSize, 10 * MiB);
    // The device reports no SD card, with path n/a and size zero, even though the fixture has a 64
    // MiB card volume.
    EXPECT_EQ(device->GetSDCard().PathName, "n/a");
    EXPECT_EQ(device->GetSDCard().DiskSize, 0);
    // The raw queries accept any path inside a volume and give -1 for a path on no volume.
    EXPECT_EQ(TDevice::GetTotalSpace(Drives.root("flash") + "Navigator/x"), 100 * MiB);
    EXPECT_EQ(TDevice::GetTotalSpace(Drives.root("card")), 64 * MiB);
    EXPECT_EQ(TDevice::GetDiskSpace(Drives.root("flash")), 60 * MiB);
    EXPECT_EQ(TDevice::GetTotalSpace("/nowhere/at/all"), -1);

    // Disconnect clears the hardware ID, the config flag and the sizes of both storages.
    ASSERT_TRUE(device->Disconnect());
    EXPECT_FALSE(device->Disconnect());
    EXPECT_FALSE(Subject->HasApplicationState(asDeviceConnected));
    EXPECT_EQ(device->GetHardwareID(), "");
    EXPECT_FALSE(device->GetDeviceConfigValid());
    for (const TDisk& disk : {device->GetInternalFlash(), device->GetSDCard()})
        EXPECT_EQ(disk.DiskSize + disk.FreeDiskSize, 0);
}

// This flash has 40 MiB capacity and 30 MiB free, both below the 50 MiB held back, so both sizes
// are clamped to zero instead of going negative.
TEST_F(DeviceTest, FlashReserveNeverGivesNegativeSizes) {
    Drives.unplug("flash");
    Key.plugDevice(Drives, "flash", "Letter=E\nCapacity=40M\nFree=30M\n", "MIRT-SMALL");
    const auto device = connectedDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetInternalFlash().DiskSize, 0);
    EXPECT_EQ(device->GetInternalFlash().FreeDiskSize, 0);
}

// An identity file with an empty hardware string still lets the subject see mass storage, but
// Connect fails while the device config still reads valid.
TEST_F(DeviceTest, ConnectNeedsAHardwareStringAndTheFile) {
    Drives.unplug("flash");
    Key.plugDevice(Drives, "flash", "Letter=E\n", "");
    ASSERT_EQ(Subject->CheckForConnectedDevice(), ctMassStorage);
    EXPECT_FALSE(Subject->Device()->Connect());
    EXPECT_TRUE(Subject->Device()->GetDeviceConfigValid());

    Drives.unplug("flash");
    Key.plugDevice(Drives, "flash", "Letter=E\n", "MIRT-1");
    ASSERT_EQ(Subject->CheckForConnectedDevice(), ctMassStorage);
    // Removing the identity file after detection makes Connect fail and sets no connected state.
    QFile::remove(Drives.root("flash") + "DeviceInfo.txt");
    EXPECT_FALSE(Subject->Device()->Connect());
    EXPECT_FALSE(Subject->HasApplicationState(asDeviceConnected));
}

// The status is mass storage only when a device object exists and the type is mass storage, none
// only when neither holds, and error for either mismatch; with no subject at all it is none.
TEST(DeviceConnectionStatus, FromObjectAndConnectionType) {
    EXPECT_EQ(TDeviceController::ConnectionStatusOf(true, ctMassStorage), csMassStorage);
    EXPECT_EQ(TDeviceController::ConnectionStatusOf(true, ctNone), csError);
    EXPECT_EQ(TDeviceController::ConnectionStatusOf(false, ctMassStorage), csError);
    EXPECT_EQ(TDeviceController::ConnectionStatusOf(false, ctNone), csNone);
    EXPECT_EQ(TStateSubject::Existing(), nullptr);
    EXPECT_EQ(TDeviceController::GetConnectionStatus(TStateSubject::Existing()), csNone);
}

TEST_F(DeviceTest, OperationsForwardToTheFlashDrive) {
    const auto device = connectedDevice();
    ASSERT_NE(device, nullptr);
    QBuffer buffer;
    std::unique_ptr<QIODevice> stream;
    TPathList files;
    // Calls checked against the subject before they reach the drive; each expected value below is
    // distinct, so a result in the wrong place shows.
    const auto checked = [&] {
        return QList<int64_t>{device->DeleteFile("d"),
                              device->MoveFile("a", "b"),
                              device->ReadFile("r", stream, nullptr),
                              device->WriteFile("w", buffer, nullptr),
                              device->ForceDirectories("root", "dir"),
                              device->Install("z.zip", "", "any", true),
                              device->Uninstall(nullptr, "any"),
                              device->Move(nullptr, "from", "to", nullptr)};
    };
    // Calls forwarded without that check; DirectoryExists and FileExists give true, counted as 1.
    const auto unchecked = [&] {
        return QList<int64_t>{device->DirectoryExists("dir"),
                              device->FileExists("f"),
                              device->GetFileSize("s"),
                              device->GetWorkingMediumTypeLocation(),
                              device->GetFreeableSpace(nullptr, "any", true),
                              device->GetTotalSizeToMove(nullptr, files, "any", true, false)};
    };
    const QList<int64_t> forwarded{101, 102, 103, 104, 105, 107, 108, 111};
    const QList<int64_t> uncheckedResults{1, 1, 106, mtlPDA, 109, 110};
    EXPECT_EQ(checked(), forwarded);
    EXPECT_EQ(unchecked(), uncheckedResults);
    // Each of the 14 calls, 8 checked plus 6 unchecked, reached the drive exactly once, the delete
    // first.
    EXPECT_EQ(Calls.size(), 14);
    EXPECT_EQ(Calls.first(), "DeleteFile d");

    // The check asks the subject, not the device: a disconnected device still held as mass storage works.
    ASSERT_TRUE(device->Disconnect());
    EXPECT_EQ(checked(), forwarded);

    // Once the subject let go of it (its volume went), a worker still holding it gets 15.
    ASSERT_TRUE(device->Connect());
    Drives.unplug("flash");
    Subject->MessageReceiver().CheckNow();
    ASSERT_EQ(Subject->Device(), nullptr);
    Calls.clear();
    // Every checked call now ends with the invalid-drive code without touching the drive, while
    // the unchecked ones still forward, so only their 6 calls are recorded.
    EXPECT_EQ(checked(), QList<int64_t>(8, WinError::InvalidDrive));
    EXPECT_EQ(unchecked(), uncheckedResults);
    EXPECT_EQ(Calls.size(), 6);
}

// The device object reaches only the subject it was handed: a fake one decides the connection
// check and receives the application states; once it withdrew, the device finds no subject.
TEST_F(DeviceTest, TheSubjectHandedInDecidesAndOutlivedSubjectsAreNone) {
    TFakeStateSubject fake;
    const auto link = std::make_shared<TStateSubjectLink>(&fake);
    const auto device = TDevice::Create(TDeviceController::CreateConnectedMassStorageDeviceInfo(),
                                        {link, &TRemovableDrives::Instance()});
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Connect());
    EXPECT_TRUE(fake.HasApplicationState(asDeviceConnected));
    EXPECT_FALSE(Subject->HasApplicationState(asDeviceConnected)) << "not the global subject";

    // Both conditions are needed: no device held and no type gives invalid drive, either one alone
    // gives invalid data, and only both together reach the drive's 101.
    const struct {
        bool HoldsDevice;
        TConnectionType Type;
        int Expected;
    } cases[] = {{false, ctNone, WinError::InvalidDrive},
                 {true, ctNone, WinError::InvalidData},
                 {false, ctMassStorage, WinError::InvalidData},
                 {true, ctMassStorage, 101}};
    for (const auto& c : cases) {
        fake.HoldsDevice = c.HoldsDevice;
        fake.Type = c.Type;
        EXPECT_EQ(device->DeleteFile("d"), c.Expected) << c.HoldsDevice << " " << c.Type;
    }

    // After Withdraw the link yields no subject, so the call gives invalid drive and Disconnect
    // still succeeds without changing the fake's states.
    link->Withdraw();
    EXPECT_EQ(device->DeleteFile("d"), WinError::InvalidDrive);
    ASSERT_TRUE(device->Disconnect());
    EXPECT_TRUE(fake.HasApplicationState(asDeviceConnected)) << "a withdrawn subject is not told";
}

TEST_F(DeviceTest, ReadFileToStream) {
    const auto device = connectedDevice();
    ASSERT_NE(device, nullptr);
    const QString root = Drives.root("flash");
    Drives.folder().write("flash/empty.bin", {});
    Drives.folder().write("flash/quarter.bin", QByteArray(262144, 'q'));
    Drives.folder().write("flash/odd.bin", QByteArray(70000, 'o'));
    QList<int> percents;
    QList<int64_t> done;
    int stopAfter = -1;
    device->SetOnFileProgress([&](TDevice* sender, const QString&, int perc, int64_t abs, int64_t total, bool& go) {
        EXPECT_EQ(sender, device.get());
        percents << perc;
        done << abs;
        EXPECT_GT(total, 0);
        if (percents.size() == stopAfter)
            go = false;
    });
    const auto read = [&](const QString& name, QByteArray& bytes) {
        percents.clear();
        done.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        return device->ReadFileToStream(root + name, buffer);
    };

    QByteArray bytes;
    // An empty file succeeds with no bytes and no progress report at all.
    EXPECT_TRUE(read("empty.bin", bytes));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(percents.isEmpty());

    // Reads go in blocks of 32768 bytes with a report after each: 70000 bytes give 32768, 65536
    // and 70000 done, that is 46.8, 93.6 and 100 percent, rounded to 47, 94 and 100.
    EXPECT_TRUE(read("odd.bin", bytes));
    EXPECT_EQ(bytes, QByteArray(70000, 'o'));
    EXPECT_EQ(percents, QList<int>({47, 94, 100}));
    EXPECT_EQ(done, QList<int64_t>({32768, 65536, 70000}));

    bytes.clear();
    // 262144 bytes are exactly 8 blocks of 32768, so the first report is 32768/262144 = 12.5
    // percent and the ninth comes from the final read.
    EXPECT_TRUE(read("quarter.bin", bytes));
    EXPECT_EQ(percents.first(), 12) << "12.5 rounds to even";
    EXPECT_EQ(percents.size(), 9) << "a last full block is followed by an empty read";

    bytes.clear();
    // The sink clears go at its first report, so the read fails after one block and the 32768
    // bytes already written stay in the buffer.
    stopAfter = 1;
    EXPECT_FALSE(read("odd.bin", bytes));
    EXPECT_EQ(bytes.size(), 32768);

    // A missing file fails, and so does any read after Disconnect.
    EXPECT_FALSE(read("missing.bin", bytes));
    device->Disconnect();
    EXPECT_FALSE(read("empty.bin", bytes));
}

TEST_F(DeviceTest, ScanListsSubFoldersTwiceInARecursiveScan) {
    const auto device = connectedDevice();
    ASSERT_NE(device, nullptr);
    const QString root = Drives.root("card");
    Drives.folder().write("card/Maps/Sub/deep.map", "12345");
    QFile::link(root + "Maps", root + "link");

    TPathList dirs, files;
    device->ScanDirectory(root, true, dirs, files, 7);
    // Each subfolder appears twice in the recursive result and the root once, deepest first; the
    // link to Maps appears in neither list.
    EXPECT_EQ(dirs.Paths(),
              QStringList({root + "Maps/Sub/", root + "Maps/Sub/", root + "Maps/", root + "Maps/", root}));
    EXPECT_EQ(files.Paths(), QStringList({root + "Maps/a.map", root + "Maps/Sub/deep.map"}));
    // Files carry their size, 5 for the body "12345" of deep.map, and folders carry the tag passed
    // in, 7.
    EXPECT_EQ(files[1].Value, 5);
    EXPECT_EQ(dirs[0].Value, 7);

    // Folders already listed are not scanned again and files not listed again.
    device->ScanDirectory(root + "Maps", true, dirs, files, 8);
    // The count of folders goes from 5 to 7 while the files stay at 2.
    EXPECT_EQ(dirs.Count(), 7);
    EXPECT_EQ(files.Count(), 2);

    TPathList flat, flatFiles;
    device->ScanDirectory(root + "Maps/", false, flat, flatFiles, 0);
    // A flat scan lists each subfolder once before the folder itself, and only the folder's own
    // files.
    EXPECT_EQ(flat.Paths(), QStringList({root + "Maps/Sub/", root + "Maps/"}));
    EXPECT_EQ(flatFiles.Paths(), QStringList({root + "Maps/a.map"}));

    QStringList found;
    // A null list or a mask without matches gives false; masks match regardless of case, as *.MAP
    // finds a.map.
    EXPECT_FALSE(device->GetFileListFromFolder(root + "Maps", nullptr, "*.*"));
    EXPECT_FALSE(device->GetFileListFromFolder(root + "Maps", &found, "*.gpx"));
    EXPECT_TRUE(device->GetFileListFromFolder(root + "Maps", &found, "*.MAP"));
    EXPECT_EQ(found, QStringList({root + "Maps/a.map"}));
    found.clear();
    EXPECT_TRUE(device->GetFileListFromFolder(root + "Maps", &found, "*.*"));
    EXPECT_EQ(found.size(), 2);
}

TEST_F(DeviceTest, ProgressAnswersFromTheSinkOnly) {
    const auto device = connectedDevice();
    ASSERT_NE(device, nullptr);
    // Without a sink progress answers 0; with one, a value past AbortAt, 70 against 60, gives the
    // cancelled code, and the sink still records both values.
    EXPECT_EQ(device->UpdateProgress("f", 1, 2, 50, true), 0) << "no sink";
    TRecordingProgress sink;
    device->SetOnDeviceProgress(&sink);
    EXPECT_EQ(device->UpdateProgress("f", 1, 2, 50, true), 0);
    sink.AbortAt = 60;
    EXPECT_EQ(device->UpdateProgress("f", 2, 2, 70, false), WinError::Cancelled);
    EXPECT_EQ(sink.Seen, QList<int>({50, 70}));
    device->SetOnDeviceProgress(nullptr);
}

TEST_F(DeviceTest, FileTimesRenamesAndFolders) {
    const QString file = Drives.root("flash") + "track.gpx";
    Drives.folder().write("flash/track.gpx", "x");
    QDateTime created, accessed, written;
    // A device object of the subject that the subject does not hold (yet).
    const auto unheld = TDevice::Create(TDeviceController::CreateConnectedMassStorageDeviceInfo(), {Subject->Link()});
    ASSERT_NE(unheld, nullptr);
    EXPECT_EQ(unheld->GetFileTimePDA(file, created, accessed, written), WinError::InvalidDrive) << "no device yet";

    const auto device = connectedDevice();
    ASSERT_NE(device, nullptr);
    const QDateTime when(QDate(2019, 5, 6), QTime(10, 20, 30), Qt::UTC);
    // Setting with an empty creation time changes only the access and write times, and the
    // creation time still reads valid.
    EXPECT_EQ(device->SetFileTimePDA(file, {}, when, when), WinError::Success);
    ASSERT_EQ(device->GetFileTimePDA(file, created, accessed, written), WinError::Success);
    EXPECT_EQ(written, when);
    EXPECT_EQ(accessed, when);
    EXPECT_TRUE(created.isValid());
    // A missing file gives invalid handle.
    EXPECT_EQ(device->GetFileTimePDA(file + ".missing", created, accessed, written), WinError::InvalidHandle);

    // Failures keep the system's error as the device's last error.
    EXPECT_FALSE(device->RenameSharedFile(Drives.root("card") + "Maps/a.map", Drives.root("card") + "Maps/"));
    EXPECT_EQ(device->GetLastError(), WinError::InvalidDrive) << "only files of the flash";
    // Renaming into the flash root moves the file away from its old name.
    EXPECT_TRUE(device->RenameSharedFile(file, Drives.root("flash")));
    EXPECT_FALSE(QFile::exists(file));

    // A non-empty folder is refused with DirNotEmpty kept as last error; an empty one goes even
    // with a trailing slash, while the card's root is refused and stays.
    EXPECT_FALSE(device->RemoveDirectory(Drives.root("card") + "Maps"));
    EXPECT_EQ(device->GetLastError(), WinError::DirNotEmpty);
    QDir().mkpath(Drives.root("card") + "Empty");
    EXPECT_TRUE(device->RemoveDirectory(Drives.root("card") + "Empty/"));
    EXPECT_FALSE(device->RemoveDirectory(Drives.root("card")));
    EXPECT_TRUE(QFileInfo::exists(Drives.root("card")));
}

// A reader that took the product configuration (the GPX loader on its thread) may still ask it
// after the device went and its object was let go: it answers as a configuration without a device.
TEST_F(DeviceTest, AProductConfigurationOutlivingItsDeviceAnswersAsWithoutOne) {
    // The feature file marks a cross-hybrid product, and the cfg points the map reporter at a
    // Reports folder under the InternalFlash placeholder.
    Drives.folder().write("flash/Outdoor/productfeature.dll", "x");
    Drives.folder().write("flash/Outdoor/Navigator.cfg", "[Paths]\r\nMapReporterPath={InternalFlash}\\Reports\r\n");
    QDir().mkpath(Drives.root("flash") + "Reports");
    std::shared_ptr<TDevice> device = connectedDevice();
    ASSERT_NE(device, nullptr);
    const std::shared_ptr<TProductConfiguration> configuration = device->GetProductConfiguration();
    ASSERT_TRUE(configuration->IsCrossHybridProduct());
    ASSERT_TRUE(configuration->LoadMapReporterConfig(Drives.root("flash") + "Outdoor/"));

    Drives.unplug("flash");
    Subject->MessageReceiver().CheckNow();
    ASSERT_EQ(Subject->Device(), nullptr);
    // The weak pointer proves the configuration kept by the test does not keep the device object
    // alive.
    const std::weak_ptr<TDevice> gone = device;
    device.reset();
    ASSERT_TRUE(gone.expired());
    // With the device object gone, both queries and the report path answer false.
    EXPECT_FALSE(configuration->IsCrossHybridProduct());
    EXPECT_FALSE(configuration->LoadMapReporterConfig(Drives.root("flash") + "Outdoor/"));
    QString folder;
    EXPECT_FALSE(configuration->GetReportPath(folder));
}

} // namespace
