// The small files the program reads from a device, each against its reader's size limit: a file of
// exactly the limit is read, one a byte larger is taken as no such file.
#include "SignedDevice.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "device/hardware/TrackFolders.h"
#include "device/hardware/UDeviceInfo.h"
#include "device/hardware/UHardwareController.h"
#include "device/hardware/UProductConfiguration.h"
#include "device/install/UVersionDLL.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Hands a file over in blocks, as the device object does, and stops at the first refused write.
class TBlockReadingDevice : public IProductDevice {
public:
    // Always connected; the flash root is whatever the fixture sets.
    bool IsConnected() const override { return true; }
    QString GetInternalFlashPath() const override { return Flash; }
    // Copies the file in 32 KiB blocks and returns false when the file cannot be opened or a write
    // is short. A stream that caps its size therefore ends the read. An empty block means the end
    // of the file, and the method returns true.
    bool ReadFileToStream(const QString& FileName, QIODevice& Stream) override {
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (;;) {
            const QByteArray block = file.read(32 * 1024);
            if (block.isEmpty())
                return true;
            if (Stream.write(block) != block.size())
                return false;
        }
    }
    QString Flash;
};

class SmallDeviceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The device's flash root is the volume's own folder under the simulated drives.
        Root = Drives.plug("flash", "Letter=E\n");
        Device->Flash = Root;
    }
    // What the navigation software and the identifier folder hold before a case changes one file.
    void WriteUsualFiles() const {
        // Every file is written valid, so each case fails only through the one file it pads.
        write("DeviceInfo.txt", Key.signedFile(TDeviceKey::identity("MIRT-1")));
        write("Navigator/Device.cfg", "[Tracking]\r\nTrackProfileBicyclePath=Tracks\r\n");
        write("Navigator/Navigator.cfg", "[Paths]\r\nGPXImportPaths={InternalFlash}\\GPX\r\n"
                                         "MapReporterPath={InternalFlash}\\MapReports\r\n");
        write("Navigator/Settings.user", "[User]\r\nSpeedProfilePed=3\r\n");
        write("MirtIdentifiers/Version.DLL", "MAP_1\r\n");
        write("MirtIdentifiers/Lastmodified.dll", "MAP_1\t3/15/2024\r\n");
        // The cleanup list names the file written next, so the cleanup case can be seen by that
        // file's deletion.
        write("MirtIdentifiers/Cleanup.DLL", "E:\\Maps\\old.map.5.DELETE\r\n");
        write("Maps/old.map.5.DELETE", "x");
        // The folders that the configuration files name.
        QDir().mkpath(Root + "Tracks");
        QDir().mkpath(Root + "GPX");
        QDir().mkpath(Root + "MapReports");
    }
    void write(const QString& Relative, const QByteArray& Bytes) const {
        // Writes below the "flash" volume, that is below Root.
        Drives.folder().write("flash/" + Relative, Bytes);
    }

    TSimDrives Drives;
    TDeviceKey Key;
    QString Root;
    // Shared, as the configuration holds its device weakly.
    std::shared_ptr<TBlockReadingDevice> Device = std::make_shared<TBlockReadingDevice>();
};

// Content followed by zeros up to Size: a sparse file, cheap however large.
void padTo(const QString& Path, qint64 Size) {
    // Extends the file with zeros. The ASSERT_LE makes sure a file already longer than Size is
    // never cut short.
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_LE(file.size(), Size);
    ASSERT_TRUE(file.resize(Size));
}

TEST_F(SmallDeviceFiles, EachIsReadUpToItsLimitAndNotBeyond) {
    // Both Device.cfg and Navigator.cfg count as taken when GetPaths succeeds.
    const auto gpxFolders = [this] {
        QString track, importFlash, importSD, timeTrial;
        return TTrackFolders::AtRoots(Root, {}).GetPaths("Navigator\\", track, importFlash, importSD, timeTrial);
    };
    // Shared by the two version-DLL cases.
    TRemovableDriveFileOperation files;
    const struct {
        const char* File;
        const char* Reader;
        qint64 Limit;
        std::function<bool()> Taken; // the reader took the file for what it is
    } cases[] = {
        {"DeviceInfo.txt", "the identity check", TDeviceInfo::MaxFileBytes,
         [this] {
             const QString path = Root + "DeviceInfo.txt";
             // Taken only if the signature checks out and the hardware identifier reads back as
             // "MIRT-1".
             return TDeviceController::ValidateDevice(path) && TDeviceInfo(path).GetHardwareIdentifier() == "MIRT-1";
         }},
        {"Navigator/Device.cfg", "the GPX folders", MaxConfigFileBytes, gpxFolders},
        {"Navigator/Navigator.cfg", "the GPX folders", MaxConfigFileBytes, gpxFolders},
        {"Navigator/Navigator.cfg", "the map-report folder", MaxConfigFileBytes,
         [this] { return TProductConfiguration(Device).LoadMapReporterConfig(Root + "Navigator/"); }},
        {"Navigator/Settings.user", "the speed profiles", MaxConfigFileBytes,
         [this] {
             TProductConfiguration configuration(Device);
             double pedestrian = 0, cyclist = 0;
             // Taken only if loading succeeds, the profiles are returned, and the pedestrian speed
             // equals 5.0 * 1.2 = 6.0.
             return configuration.LoadGpxConfig(Root, {}, "Navigator\\") &&
                    configuration.GetGpxSpeedProfiles(pedestrian, cyclist) && pedestrian == 5.0 * 1.2;
         }},
        {"MirtIdentifiers/Version.DLL", "the installed items", TVersionDLL::MaxFileBytes,
         [&] { return TVersionDLL::GetInstalledIdentifiers(files, Root).contains("MAP_1"); }},
        {"MirtIdentifiers/Lastmodified.dll", "the item dates", TVersionDLL::MaxFileBytes,
         [&] { return TVersionDLL::GetLastModifiedDate(files, Root, "MAP_1") > 0; }},
        {"MirtIdentifiers/Cleanup.DLL", "the cleanup on arrival", TRemovableDrive::MaxCleanupFileBytes,
         [this] {
             // The drive processes its cleanup list. Taken when the listed file is gone.
             TRemovableDrive drive('E', mtlPDA);
             drive.ProcessCleanupFile();
             return !QFile::exists(Root + "Maps/old.map.5.DELETE");
         }},
    };
    for (const auto& c : cases) {
        // Each case is tried at exactly the limit and at one byte over it.
        for (const qint64 size : {c.Limit, c.Limit + 1}) {
            SCOPED_TRACE(QStringLiteral("%1 of %2 bytes for %3")
                             .arg(QLatin1String(c.File))
                             .arg(size)
                             .arg(QLatin1String(c.Reader))
                             .toStdString());
            // The files are rewritten on every pass, because the previous pass padded one file and
            // the cleanup case deleted another.
            WriteUsualFiles();
            if (QLatin1String(c.File) == QLatin1String("DeviceInfo.txt")) {
                // The padding lies inside the signed range, so the signature holds at any size.
                const QByteArray section = DeviceInfoSigner::SectionText(TDeviceKey::identity("MIRT-1"));
                // frame is what SignedFile adds around the section. The zeros padding the section
                // are size - frame - section.size(). For example, with a 4096-byte limit, a
                // 300-byte frame and a 100-byte section, 3696 zeros make the file exactly 4096
                // bytes.
                const qint64 frame = DeviceInfoSigner::SignedFile(section, Key.key()).size() - section.size();
                write(c.File, DeviceInfoSigner::SignedFile(section + QByteArray(size - frame - section.size(), '\0'),
                                                           Key.key()));
                // Holds only if the frame does not grow with the section, which this check
                // confirms.
                ASSERT_EQ(QFile(Root + c.File).size(), size);
            } else {
                padTo(Root + c.File, size);
            }
            // The reader must take the file at the limit and refuse it one byte past the limit.
            EXPECT_EQ(c.Taken(), size <= c.Limit);
        }
    }
}

} // namespace
