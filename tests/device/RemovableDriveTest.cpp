/*
 * Checks how a removable drive object takes its data from the simulated volume under its letter:
 * name, type, serial, sizes less a fixed reserve, identifier file paths and whether a medium is
 * present. Cloning copies state, binds the copy to the original volume and gives it its own
 * installer from the services' operations factory. Further tests map stored path heads such as
 * SDCard, InternalFlash and AsSoftware onto real folders. WriteStreamToFile copies in 32,768-byte
 * blocks, reports progress through the device and leaves an error code on each failure.
 */
#include "SimDrives.h"
#include "device/drives/URemovableDrive.h"
#include "platform/UVolumes.h"
#include "platform/WinErrors.h"

#include <QBuffer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

constexpr int64_t MiB = 1024 * 1024;

class RemovableDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The card carries label, sizes and serial, and its identifier folder is stored in lower
        // case, which the path getters below must still find.
        Drives.plug("card", "Letter=F\nLabel=MIRT\nCapacity=64M\nFree=40M\nSerial=1A2B-3C4D\n",
                    {"mirtidentifiers/VERSION.dll", "Maps/a.map"});
        Drives.plug("flash", "Letter=E\nCapacity=1G\n", {"deviceinfo.TXT"});
        // InternalFlash paths resolve to the flash volume through this fake device.
        Device->Flash = Drives.root("flash");
    }
    std::unique_ptr<TRemovableDrive> card() {
        // A lowercase letter is accepted and reported in upper case.
        auto d = std::make_unique<TRemovableDrive>('f', mtlExtSD, Services);
        d->SetDevice(Device);
        return d;
    }

    TSimDrives Drives;
    std::shared_ptr<TFakeDevice> Device = std::make_shared<TFakeDevice>();
    std::shared_ptr<TDriveServices> Services = std::make_shared<TDriveServices>();
};

TEST_F(RemovableDriveTest, CreateTakesTheVolumeUnderTheLetter) {
    auto d = card();
    EXPECT_EQ(d->GetDirectory(), "F");
    EXPECT_EQ(d->GetDriveLetter(), QChar('F'));
    EXPECT_EQ(d->GetName(), "MIRT (F:)");
    EXPECT_EQ(d->GetDriveType(), "Removable Disk");
    // The volume serial is shown with a space on each side of the dash.
    EXPECT_EQ(d->GetDriveSerialID(), "1A2B - 3C4D");
    EXPECT_EQ(d->GetTotalCapacity(), 64 * MiB - TRemovableDrive::Reserve);
    EXPECT_EQ(d->GetAvailableCapacity(), 40 * MiB - TRemovableDrive::Reserve);
    EXPECT_EQ(d->GetRoot(), Drives.root("card"));
    EXPECT_EQ(d->GetVersionFilePath(), Drives.root("card") + "mirtidentifiers/VERSION.dll");
    // The cleanup file takes the letter case of the existing identifier folder even though the
    // file does not exist yet.
    EXPECT_EQ(d->GetCleanupFileName(), Drives.root("card") + "mirtidentifiers/Cleanup.DLL");
    EXPECT_EQ(d->GetWorkingMediumTypeLocation(), mtlExtSD);
    EXPECT_TRUE(d->HasMedium());
    EXPECT_TRUE(d->HasVersionDLL());
    EXPECT_FALSE(d->IsMassStorageDevice());
    // E: holds deviceinfo.TXT and F: has no such file, which is what the two results turn on.
    EXPECT_TRUE(TRemovableDrive('E', mtlPDA).IsMassStorageDevice()) << "DeviceInfo.txt in any letter case";

    // No volume under Q: gives empty texts, -1 sizes and no medium.
    TRemovableDrive none('Q', mtlExtSD);
    EXPECT_TRUE(none.GetName().isEmpty());
    EXPECT_TRUE(none.GetDriveType().isEmpty());
    EXPECT_EQ(none.GetTotalCapacity(), -1);
    EXPECT_EQ(none.GetAvailableCapacity(), -1);
    EXPECT_FALSE(none.HasMedium());

    // A digit, a space, a non-ASCII letter and '[' are all refused with the same message.
    for (QChar bad : {QChar('1'), QChar(' '), QChar(0xE4), QChar('[')})
        EXPECT_THROW(
            {
                try {
                    TRemovableDrive x(bad, mtlExtSD);
                } catch (const ERemovableDrive& e) {
                    EXPECT_STREQ(e.what(), "Invalid parameter value for DriveLetter!");
                    throw;
                }
            },
            ERemovableDrive);
    // A directory that is not a single letter yields a space as drive letter.
    d->SetDirectory("FF");
    EXPECT_EQ(d->GetDriveLetter(), QChar(' '));
}

TEST_F(RemovableDriveTest, SizesLessTheReserveClampAtZero) {
    Drives.plug("tiny", "Letter=T\nCapacity=20M\nFree=10M\n");
    int64_t total = 0, available = 0;
    // 20 MiB total less the reserve leaves 5 MiB, so the reserve is 15 MiB. 10 MiB free less 15
    // MiB would be negative, so available is 0.
    EXPECT_TRUE(TRemovableDrive('T', mtlExtSD).QuerySize(total, available));
    EXPECT_EQ(total, 5 * MiB);
    EXPECT_EQ(available, 0);
    Drives.plug("reader", "Letter=R\nMedium=no\n");
    (void)Volumes::rescan();
    ASSERT_TRUE(Volumes::byLetter('R'));
    EXPECT_FALSE(TRemovableDrive('R', mtlExtSD).QuerySize(total, available)) << "a reader without a card";
    EXPECT_EQ(total, -1);
}

TEST_F(RemovableDriveTest, CloneKeepsStateAndVolume) {
    struct TFakeInstaller : IInstaller {
        TMediumTypeLocation GetWorkingMediumTypeLocation() override { return Location; }
        int Install(const QString&, const QString&, const QString&, bool) override { return 0; }
        int Uninstall(const TUninstall*, const QString&) override { return -1; }
        int64_t GetFreeableSpace(const TUninstall*, const QString&, bool) override { return 0; }
        int64_t GetTotalSizeToMove(const TUninstall*, TPathList&, const QString&, bool, bool) override { return 0; }
        int Move(const TUninstall*, const QString&, const QString&, IFileOperation*) override { return 0; }
        TRemovableDrive* Drive = nullptr;
        TMediumTypeLocation Location = mtlWeb;
    };
    // Each drive object, clone included, asks this factory for its operations with itself and its
    // medium location, so the fake installer shows which object it belongs to.
    Services->SetOperationsFactory([](TRemovableDrive& drive, TMediumTypeLocation location) {
        auto installer = std::make_unique<TFakeInstaller>();
        installer->Drive = &drive;
        installer->Location = location;
        return TDriveOperations{std::move(installer), nullptr};
    });
    auto d = card();
    d->AddToFileTransferList("x");
    d->SetLastError(32);
    d->SetPNDConnected(true);
    d->SetProgressBytesTransferred(5);
    // The clone copies the transfer list, last error and connection flag and shares the same
    // device, but starts its byte count at 0.
    auto c = d->Clone();
    EXPECT_EQ(c->GetName(), d->GetName());
    EXPECT_EQ(c->GetDriveSerialID(), d->GetDriveSerialID());
    EXPECT_EQ(c->GetTotalCapacity(), d->GetTotalCapacity());
    EXPECT_EQ(c->GetVersionFilePath(), d->GetVersionFilePath());
    EXPECT_EQ(c->GetCleanupFileName(), d->GetCleanupFileName());
    EXPECT_EQ(c->GetFileTransferList(), QStringList{"x"});
    EXPECT_EQ(c->GetLastError(), 32);
    EXPECT_TRUE(c->GetPNDConnected());
    EXPECT_EQ(c->GetProgressBytesTransferred(), 0u);
    EXPECT_EQ(c->GetDevice(), Device);
    auto* installer = dynamic_cast<TFakeInstaller*>(c->GetDriveInstallation());
    ASSERT_NE(installer, nullptr) << "each drive object owns its own installer";
    EXPECT_EQ(installer->Drive, c.get());
    EXPECT_EQ(installer->Location, mtlExtSD);

    // Another card under F: the clone stays with the medium it was made for.
    Drives.unplug("card");
    Drives.plug("other", "Letter=F\n");
    Volumes::rescan();
    // The clone keeps the old root and reports no medium, while a fresh object for F: sees the new
    // card.
    EXPECT_EQ(c->GetRoot(), Drives.root("card"));
    EXPECT_FALSE(c->HasMedium());
    EXPECT_TRUE(TRemovableDrive('F', mtlExtSD).HasMedium());
}

TEST_F(RemovableDriveTest, SubstPathHeads) {
    auto d = card();
    const QString sd = Drives.root("card"), flash = Drives.root("flash");
    struct Case {
        const char* stored;
        QString software;
        bool ok;
        QString dir, rootDir;
    };
    // Each row is stored path, device software path, expected result, expected folder and expected
    // root, where the root is the volume root without its trailing slash. Heads match in any
    // letter case and '/' works like '\'. A path with no known head, one that climbs out or one
    // naming another drive is refused. AsSoftware follows the software path: n/a gives the card, a
    // path on the flash volume gives flash, and a path on no known volume fails.
    const QList<Case> cases = {
        {"SDCard\\Maps\\x.map", "", true, sd + "Maps/x.map", sd.chopped(1)},
        {"sdcard\\Maps\\", "", true, sd + "Maps/", sd.chopped(1)},
        {"Anywhere\\a\\b.txt", "", true, sd + "a/b.txt", sd.chopped(1)},
        {"SDCard", "", true, sd, sd.chopped(1)},
        {"SDCard/Maps/y.map", "", true, sd + "Maps/y.map", sd.chopped(1)},
        {"InternalFlash\\Navigator\\n.exe", "", true, flash + "Navigator/n.exe", flash.chopped(1)},
        {"AsSoftware\\Maps\\z.map", "n/a", true, sd + "Maps/z.map", sd.chopped(1)},
        {"AsSoftware\\Maps\\z.map", flash, true, flash + "Maps/z.map", flash.chopped(1)},
        {"AsSoftware\\Maps\\z.map", "/elsewhere/", false, "", ""},
        {"Maps\\x.map", "", false, "", ""},
        {"SDCard\\..\\..\\etc\\passwd", "", false, "", ""},
        {"SDCard\\C:\\x", "", false, "", ""},
    };
    for (const Case& c : cases) {
        Device->Software = c.software;
        // Preset, so a success that left either output untouched would show as a mismatch.
        QString dir = "unset", rootDir = "unset";
        EXPECT_EQ(d->SubstPath(c.stored, dir, rootDir), c.ok) << c.stored << " " << c.software.toStdString();
        if (c.ok) {
            EXPECT_EQ(dir, c.dir) << c.stored;
            EXPECT_EQ(rootDir, c.rootDir) << c.stored;
        }
    }

    QString dir, rootDir;
    Device->Flash.clear();
    EXPECT_FALSE(d->SubstPath("InternalFlash\\x", dir, rootDir)) << "a device that has not taken its model data";
    Device->Software.clear();
    EXPECT_FALSE(d->SubstPath("AsSoftware\\x", dir, rootDir)) << "empty paths never match";
    // Without a device, only the card heads still resolve.
    d->SetDevice(nullptr);
    EXPECT_FALSE(d->SubstPath("InternalFlash\\x", dir, rootDir));
    EXPECT_FALSE(d->SubstPath("AsSoftware\\x", dir, rootDir)) << "no device";
    EXPECT_TRUE(d->SubstPath("SDCard\\x", dir, rootDir));
}

TEST_F(RemovableDriveTest, UnboundDriveAsksTheProviderBoundOneNever) {
    // Built without a device, the drive asks the services' device provider each time it needs one,
    // so a provider set later is used.
    TRemovableDrive d('F', mtlExtSD, Services);
    QString dir, rootDir;
    EXPECT_FALSE(d.SubstPath("InternalFlash\\x", dir, rootDir));
    Services->SetDeviceProvider([this] { return std::static_pointer_cast<IDriveDevice>(Device); });
    EXPECT_TRUE(d.SubstPath("InternalFlash\\x", dir, rootDir));
    EXPECT_EQ(dir, Drives.root("flash") + "x");

    // A worker's clone keeps the device it was handed, even after that device was freed.
    auto worker = d.Clone();
    auto handed = std::make_shared<TFakeDevice>();
    handed->Flash = "/handed/";
    // A device handed to the clone is used in place of the provider's.
    worker->SetDevice(handed);
    EXPECT_TRUE(worker->SubstPath("InternalFlash\\x", dir, rootDir));
    EXPECT_EQ(dir, "/handed/x");
    // Once the test drops its last reference the clone no longer finds the device, so the clone
    // does not keep it alive.
    handed.reset();
    EXPECT_FALSE(worker->SubstPath("InternalFlash\\x", dir, rootDir));
}

class WriteStreamTest : public RemovableDriveTest {
protected:
    // A repeatable pattern, with each byte i × 7 cut to a char, so a misplaced block shows up in
    // the comparison.
    QByteArray bytes(int n) {
        QByteArray b(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            b[i] = char(i * 7);
        return b;
    }
    // Feeds the data to WriteStreamToFile through a read-only in-memory QIODevice.
    bool write(TRemovableDrive& d, const QByteArray& data, const QString& file) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        return d.WriteStreamToFile(buffer, file);
    }
};

TEST_F(WriteStreamTest, CopiesInBlocksReportingProgress) {
    auto d = card();
    TRecordingProgress progress;
    Device->Progress = &progress;
    const QByteArray data = bytes(100000);
    // Half of the total already counts as done, so the percentages start above 50.
    d->SetProgressTotalBytes(200000);
    d->SetProgressBytesTransferred(100000);
    const QString file = Drives.root("card") + "Maps/b.map";
    ASSERT_TRUE(write(*d, data, file));
    EXPECT_EQ(d->GetLastError(), 0);
    // A successful write also marks the device as connected.
    EXPECT_TRUE(d->GetPNDConnected());
    EXPECT_EQ(Drives.folder().read("card/Maps/b.map"), data);
    EXPECT_EQ(d->GetProgressBytesTransferred(), 200000u);
    // Blocks end at 32,768, 65,536, 98,304 and 100,000 bytes. Adding the prior 100,000 and
    // dividing by 200,000 gives 66.4, 82.8, 99.2 and 100, truncated to 66, 82, 99 and 100.
    EXPECT_EQ(progress.Seen, (QList<int>{66, 82, 99, 100})) << "one report per 32,768-byte block";

    // Replaces an existing file; an empty stream leaves an empty file.
    ASSERT_TRUE(write(*d, {}, file));
    EXPECT_TRUE(Drives.folder().read("card/Maps/b.map").isEmpty());
}

TEST_F(WriteStreamTest, ResultCodes) {
    const QString file = Drives.root("card") + "Maps/c.map";
    {
        auto d = card();
        Device->Connected = false;
        EXPECT_FALSE(write(*d, bytes(10), file));
        EXPECT_EQ(d->GetLastError(), 2250) << "no connected device";
        EXPECT_FALSE(d->GetPNDConnected());
        d->SetPNDConnected(true);
        EXPECT_TRUE(write(*d, bytes(10), file)) << "a confirmed connection is not checked again";
        Device->Connected = true;
    }
    {
        auto d = card();
        TRecordingProgress progress;
        // With AbortAt at 50, the reports stop after 32 and 65 (65,536 of 100,000 bytes), the
        // first at or past 50. The write then fails with 1223 and the drive records the cancel.
        progress.AbortAt = 50;
        Device->Progress = &progress;
        d->SetProgressTotalBytes(100000);
        EXPECT_FALSE(write(*d, bytes(100000), file));
        EXPECT_EQ(d->GetLastError(), 1223);
        EXPECT_TRUE(d->GetProgressCancel());
        EXPECT_EQ(progress.Seen, (QList<int>{32, 65}));
        Device->Progress = nullptr;
    }
    {
        auto d = card();
        // A missing folder is not created, and the write fails with 6.
        EXPECT_FALSE(write(*d, bytes(10), Drives.root("card") + "NoSuchFolder/x"));
        EXPECT_EQ(d->GetLastError(), 6);
        EXPECT_FALSE(write(*d, bytes(10), Drives.folder().file("outside")));
        EXPECT_EQ(d->GetLastError(), 6) << "a path on no volume";
        EXPECT_FALSE(QFile::exists(Drives.folder().file("outside")));
    }
    {
        // A full medium: the file-size limit stands in for it.
        auto d = card();
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // SIGXFSZ is ignored so that passing the limit makes the write fail instead of ending the
        // process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // A 40,000-byte cap lets the first 32,768-byte block through and stops the second.
        small.rlim_cur = 40000;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const bool ok = write(*d, bytes(100000), file);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(ok);
        // Running out of space on the medium is reported as 29.
        EXPECT_EQ(d->GetLastError(), 29);
    }
}

TEST_F(WriteStreamTest, NeverWritesThroughAnUnpluggedRoot) {
    auto d = card();
    auto worker = d->Clone();
    // The clone was bound while the card was plugged in, and after the unplug that volume is gone.
    Drives.unplug("card");
    EXPECT_FALSE(write(*worker, bytes(10), Drives.root("card") + "x.map"));
    EXPECT_EQ(worker->GetLastError(), 6);
    EXPECT_FALSE(QDir(Drives.root("card")).exists()) << "the volume folder is never recreated";

    // The same folder back as a bare folder (another inode): still not that volume.
    QDir().mkpath(Drives.root("card"));
    EXPECT_FALSE(write(*worker, bytes(10), Drives.root("card") + "x.map"));
    EXPECT_FALSE(QFile::exists(Drives.root("card") + "x.map"));
}

} // namespace
