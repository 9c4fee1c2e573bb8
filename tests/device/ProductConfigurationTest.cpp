/*
 * Tests product configuration lookups against a temporary folder that stands for the device:
 * flash/ plays the internal flash and sd/ plays the card. A fake device returns the configuration
 * files read straight from disk. Fixture tests write Device.cfg, Navigator.cfg and Settings.user
 * in device form, load them through TProductConfiguration, and check the resolved folders, speeds
 * and software paths. Free tests cover SplitString and the product feature timestamp, which need
 * no device.
 */
#include "QtPrinters.h"
#include "device/catalog/UCatalogItems.h"
#include "device/hardware/TrackFolders.h"
#include "device/hardware/UProductConfiguration.h"
#include "foundation/UMemIniFile.h"
#include "support/TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Reads real files by name and logs every requested name in Read, even when it refuses. It refuses
// whenever Connected is false or the file cannot be opened.
class TFakeProductDevice : public IProductDevice {
public:
    bool IsConnected() const override { return Connected; }
    QString GetInternalFlashPath() const override { return Flash; }
    bool ReadFileToStream(const QString& FileName, QIODevice& Stream) override {
        Read << FileName;
        QFile file(FileName);
        if (!Connected || !file.open(QIODevice::ReadOnly))
            return false;
        // QIODevice::write gives -1 on error; an empty file writes 0 bytes and still counts as
        // read.
        return Stream.write(file.readAll()) >= 0;
    }
    bool Connected = true;
    QString Flash;
    QStringList Read;
};

class ProductConfiguration : public ::testing::Test {
protected:
    // Both storage roots exist before each test, and the device reports the flash root as its
    // internal flash.
    void SetUp() override {
        QDir().mkpath(flash());
        QDir().mkpath(sd());
        Device.Flash = flash();
    }
    // The roots end in "/" so that expected paths can be built by appending, as in flash() +
    // "GPX".
    QString flash() const { return F.file("flash/"); }
    QString sd() const { return F.file("sd/"); }
    // Files are placed with "/" on disk, while configuration values use "\\" as on the device.
    void write(const QString& relative, const QByteArray& bytes) const { F.write("flash/" + relative, bytes); }
    // Device.cfg and Navigator.cfg in Navigator\ with the given folder values.
    void writeConfigs(const QByteArray& track, const QByteArray& imports, const QByteArray& extra = {}) const {
        // CRLF line ends, as on the device. extra is appended to Navigator.cfg, for example a
        // [SpeedProfiles] section.
        write("Navigator/Device.cfg",
              "[Tracking]\r\nTrackProfileBicyclePath=" + track + "\r\nTimeTrialStoragePath=TimeTrial\r\n");
        write("Navigator/Navigator.cfg", "[Paths]\r\nGPXImportPaths=" + imports + "\r\n" + extra);
    }

    TempFolder F;
    // The configuration holds its device weakly: the test keeps it.
    const std::shared_ptr<TFakeProductDevice> Held = std::make_shared<TFakeProductDevice>();
    // Device binds to *Held, so Held must stay declared above it, because members are initialised
    // in declaration order.
    TFakeProductDevice& Device = *Held;
};

// An empty text gives no parts, and a trailing separator adds no empty part.
TEST(SplitString, TheImportListRule) {
    const struct {
        const char* Text;
        QStringList Parts;
    } cases[] = {
        {"{InternalFlash}\\GPX;{SDCard}\\GPX", {"{InternalFlash}\\GPX", "{SDCard}\\GPX"}},
        {"A;", {"A"}},
        {"", {}},
        // A part starting with the separator is quoted: it runs to the next single ";".
        {"A;;B", {"A", "B"}},
        {"A;;B;;C", {"A", "B;C"}},
        // After a closing quote only the separator or the end may follow.
        {"A;;B;C", {"A"}},
        {";B;;C", {"B;C"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitString(QString::fromUtf8(c.Text), u';', u';'), c.Parts) << c.Text;
}

// Relative values land under the software folder named by the second argument. A placeholder
// counts only when a separator follows it. Any value that leaves its root, or names a drive,
// resolves to no path.
TEST_F(ProductConfiguration, FolderValuesResolveOnTheDeviceStorages) {
    const TTrackFolders folders = TTrackFolders::AtRoots(flash(), sd());
    // Created in upper case, so the expected paths show that the folder's case on disk wins over
    // the "Navigator\\" that is passed.
    QDir().mkpath(flash() + "NAVIGATOR/Tracks");
    const struct {
        const char* Value;
        std::optional<QString> Path;
        bool OnSDCard;
    } cases[] = {
        {"{InternalFlash}\\GPX", flash() + "GPX", false},
        {"{internalflash}\\GPX\\", flash() + "GPX/", false},
        {"{SDCard}\\GPX", sd() + "GPX", true},
        {"Tracks", flash() + "NAVIGATOR/Tracks", false},
        {"\\Tracks", flash() + "NAVIGATOR/Tracks", false},
        {"\\{InternalFlash}\\GPX", flash() + "GPX", false},
        {"", flash() + "NAVIGATOR/", false},
        {"{InternalFlash}", flash() + "NAVIGATOR/{InternalFlash}", false},
        {"..\\..\\etc", std::nullopt, false},
        {"{InternalFlash}\\..\\x", std::nullopt, false},
        {"{SDCard}\\GPX\\..\\..", std::nullopt, true},
        {"C:\\GPX", std::nullopt, false},
        // Stays inside the software folder, as the doubled separator does on the device.
        {"\\\\server\\share", flash() + "NAVIGATOR/server/share", false},
    };
    for (const auto& c : cases) {
        const TResolvedFolder r = folders.ResolveFolder(QString::fromUtf8(c.Value), "Navigator\\");
        EXPECT_EQ(r.Path, c.Path) << c.Value;
        EXPECT_EQ(r.OnSDCard, c.OnSDCard) << c.Value;
    }
    // Without a current card, the card's folders are unknown.
    EXPECT_EQ(TTrackFolders::AtRoots(flash(), {}).ResolveFolder("{SDCard}\\GPX", "Navigator\\").Path, std::nullopt);
}

// Each case rewrites both files and loads a new configuration, so no case sees another's values.
// "Tracks" resolves under Navigator/ because writing the files created that folder.
TEST_F(ProductConfiguration, ImportListPartsGoToTheStorageTheyName) {
    const struct {
        const char* Imports;
        QString Flash;
        QString SD;
    } cases[] = {
        {"{InternalFlash}\\GPX;{SDCard}\\GPX", flash() + "GPX", sd() + "GPX"},
        // Without ";" the one folder is the flash import folder, whichever storage it names.
        {"{SDCard}\\GPX", sd() + "GPX", ""},
        // A later part overwrites an earlier one of its kind; an unknown part changes nothing.
        {"A;B;{SDCard}\\C;..\\D", flash() + "Navigator/B", sd() + "C"},
    };
    // In the third case "A" and "B" both resolve on flash, so B wins. "{SDCard}\\C" fills the card
    // slot, and "..\\D" resolves nowhere.
    for (const auto& c : cases) {
        writeConfigs("Tracks", c.Imports);
        TProductConfiguration config(Held);
        ASSERT_TRUE(config.LoadGpxConfig(flash(), sd(), "Navigator\\")) << c.Imports;
        QString track, importFlash, importSD;
        EXPECT_TRUE(config.GetGpxPaths(track, importFlash, importSD)) << c.Imports;
        EXPECT_EQ(track, flash() + "Navigator/Tracks");
        EXPECT_EQ(importFlash, c.Flash) << c.Imports;
        EXPECT_EQ(importSD, c.SD) << c.Imports;
    }
}

// A failed load or lookup empties the outputs, as the "x" starting values show.
TEST_F(ProductConfiguration, GpxPathsNeedBothFilesAndBothFolders) {
    TProductConfiguration config(Held);
    QString track = "x", importFlash = "x", importSD = "x";
    // No configuration files exist yet, so loading fails.
    EXPECT_FALSE(config.LoadGpxConfig(flash(), sd(), "Navigator\\"));
    EXPECT_FALSE(config.GetGpxPaths(track, importFlash, importSD));
    EXPECT_EQ(track + importFlash + importSD, "");

    // The track folder leads off the device: unknown, so no paths at all, though the import folder is known.
    writeConfigs("..\\Tracks", "{InternalFlash}\\GPX");
    // Loading succeeds once both files exist. The unresolved track folder only shows when paths
    // are asked for, and it empties importFlash as well.
    EXPECT_TRUE(config.LoadGpxConfig(flash(), sd(), "Navigator\\"));
    EXPECT_FALSE(config.GetGpxPaths(track, importFlash, importSD));
    EXPECT_EQ(importFlash, "");

    // The files are found whatever their letter case.
    QDir().rename(flash() + "Navigator", flash() + "NAVIGATOR");
    QFile::rename(flash() + "NAVIGATOR/Device.cfg", flash() + "NAVIGATOR/DEVICE.CFG");
    // This Device.cfg keeps only the track key, while Navigator.cfg still names
    // {InternalFlash}\GPX for import.
    write("NAVIGATOR/DEVICE.CFG", "[tracking]\r\ntrackprofilebicyclepath={InternalFlash}\\Tracks\r\n");
    EXPECT_TRUE(config.LoadGpxConfig(flash(), sd(), "navigator"));
    EXPECT_TRUE(config.GetGpxPaths(track, importFlash, importSD));
    EXPECT_EQ(track, flash() + "Tracks");

    // Clearing drops everything loaded; the speed lookup then fails and sets both outputs to 0.
    config.ClearProductConfiguration();
    EXPECT_FALSE(config.GetGpxPaths(track, importFlash, importSD));
    double pedestrian = 1, cyclist = 1;
    EXPECT_FALSE(config.GetGpxSpeedProfiles(pedestrian, cyclist));
    EXPECT_EQ(pedestrian + cyclist, 0.0);
}

// Levels 1 to 3 pick Slow, Normal and Fast. Level 4 picks CyclistVeryFast, and since no
// PedestrianVeryFast key is written, pedestrians get 3.9. Level 0 and the unreadable "x" act as
// Normal. Levels with no keys, 5 and 255, take 3.9 and 10.8.
TEST_F(ProductConfiguration, SpeedsFollowTheChosenLevels) {
    const QByteArray speeds = "[SpeedProfiles]\r\nPedestrianSlow=3.1\r\nPedestrianNormal=4\r\nPedestrianFast=6\r\n"
                              "CyclistSlow=11\r\nCyclistNormal=15\r\nCyclistFast=21\r\nCyclistVeryFast=30\r\n";
    const struct {
        const char* Level;
        double Pedestrian;
        double Cyclist;
    } cases[] = {
        {"0", 4, 15},
        {"1", 3.1, 11},
        {"2", 4, 15},
        {"3", 6, 21},
        {"4", 3.9, 30},
        // One byte of the value counts: 256 is level 0, -1 is 255, which has no key.
        {"256", 4, 15},
        {"-1", 3.9, 10.8},
        {"5", 3.9, 10.8},
        {"x", 4, 15},
    };
    for (const auto& c : cases) {
        writeConfigs("Tracks", "GPX", speeds);
        write("Navigator/Save/Settings.user",
              QByteArray("[User]\r\nSpeedProfilePed=") + c.Level + "\r\nSpeedProfileCyc=" + c.Level + "\r\n");
        TProductConfiguration config(Held);
        // No card root is needed for speeds.
        ASSERT_TRUE(config.LoadGpxConfig(flash(), {}, "Navigator\\"));
        double pedestrian = 0, cyclist = 0;
        ASSERT_TRUE(config.GetGpxSpeedProfiles(pedestrian, cyclist));
        // Every speed is scaled by 1.2, so pedestrian level 3 gives 6 * 1.2 = 7.2.
        EXPECT_DOUBLE_EQ(pedestrian, c.Pedestrian * 1.2) << "level " << c.Level;
        EXPECT_DOUBLE_EQ(cyclist, c.Cyclist * 1.2) << "level " << c.Level;
    }
}

TEST_F(ProductConfiguration, SpeedDefaultsWithoutSettingsOrKeys) {
    writeConfigs("Tracks", "GPX");
    TProductConfiguration config(Held);
    ASSERT_TRUE(config.LoadGpxConfig(flash(), {}, "Navigator\\"));
    double pedestrian = 0, cyclist = 0;
    ASSERT_TRUE(config.GetGpxSpeedProfiles(pedestrian, cyclist));
    // With no Settings.user and no [SpeedProfiles] section, the results are 3.9 * 1.2 = 4.68 and
    // 10.8 * 1.2 = 12.96.
    EXPECT_DOUBLE_EQ(pedestrian, 4.68);
    EXPECT_DOUBLE_EQ(cyclist, 12.96);

    // "Settings.user" beside the configuration wins over the one under "Save\"; missing keys take
    // their level's default.
    write("Navigator/Settings.user", "[User]\r\nSpeedProfilePed=3\r\nSpeedProfileCyc=4\r\n");
    write("Navigator/Save/Settings.user", "[User]\r\nSpeedProfilePed=1\r\nSpeedProfileCyc=1\r\n");
    // Loading again on the same configuration rereads the files. Levels 3 and 4 come from the file
    // beside Navigator.cfg and, having no speed keys, fall back to 5.0 and 27.0.
    ASSERT_TRUE(config.LoadGpxConfig(flash(), {}, "Navigator\\"));
    ASSERT_TRUE(config.GetGpxSpeedProfiles(pedestrian, cyclist));
    EXPECT_DOUBLE_EQ(pedestrian, 5.0 * 1.2);
    EXPECT_DOUBLE_EQ(cyclist, 27.0 * 1.2);
}

// LoadMapReporterConfig takes the software folder and reads Navigator.cfg through the device. It
// and GetReportPath succeed only when MapReporterPath resolves on internal flash; text before the
// placeholder is skipped, and a failure empties the folder.
TEST_F(ProductConfiguration, MapReportFolder) {
    const struct {
        const char* Value;
        QString Folder;
    } cases[] = {
        {"{InternalFlash}\\MapReports", flash() + "MapReports"},
        {"ignored{InternalFlash}\\MapReports\\", flash() + "MapReports/"},
        // The device's own card is never a storage here; values without a placeholder name none.
        {"{SDCard}\\MapReports", ""},
        {"E:\\MapReports", ""},
        {"MapReports", ""},
        {"{InternalFlash}\\..\\..\\tmp", ""},
        {"", ""},
    };
    // One configuration serves all cases, and each load replaces the folder found before.
    TProductConfiguration config(Held);
    for (const auto& c : cases) {
        write("Navigator/Navigator.cfg", QByteArray("[Paths]\r\nMapReporterPath=") + c.Value + "\r\n");
        EXPECT_EQ(config.LoadMapReporterConfig(flash() + "Navigator/"), !c.Folder.isEmpty()) << c.Value;
        QString folder = "x";
        EXPECT_EQ(config.GetReportPath(folder), !c.Folder.isEmpty()) << c.Value;
        EXPECT_EQ(folder, c.Folder) << c.Value;
    }
    // The file was read through the fake device, not opened directly.
    EXPECT_EQ(Device.Read.last(), flash() + "Navigator/Navigator.cfg");

    write("Navigator/Navigator.cfg", "[Paths]\r\nMapReporterPath={InternalFlash}\\MapReports\r\n");
    // An empty software folder fails even though the file is valid.
    EXPECT_FALSE(config.LoadMapReporterConfig({}));
    Device.Connected = false;
    // A disconnected device cannot read the file, and the failed load also clears the earlier
    // folder, so GetReportPath fails.
    EXPECT_FALSE(config.LoadMapReporterConfig(flash() + "Navigator/"));
    QString folder;
    EXPECT_FALSE(config.GetReportPath(folder));
}

// Navigator resolves with no folder on flash, Outdoor only once OUTDOOR/ProductFeature.dll exists,
// and Maps never. A failure empties path.
TEST_F(ProductConfiguration, SoftwarePathAndCrossHybridProducts) {
    TProductConfiguration config(Held);
    QString path;
    EXPECT_FALSE(config.IsCrossHybridProduct());
    EXPECT_TRUE(config.GetSoftwarePathFor(flash(), "Navigator\\", path));
    EXPECT_EQ(path, flash() + "Navigator/");
    EXPECT_FALSE(config.GetSoftwarePathFor(flash(), "Outdoor\\", path));
    EXPECT_EQ(path, "");
    EXPECT_FALSE(config.GetSoftwarePathFor(flash(), "Maps\\", path));
    EXPECT_FALSE(config.GetSoftwarePathFor({}, "Navigator\\", path));

    // This one file makes the device a cross-hybrid product and lets "outdoor" resolve to the
    // folder's case on disk.
    write("OUTDOOR/ProductFeature.dll", "x");
    EXPECT_TRUE(config.IsCrossHybridProduct());
    EXPECT_TRUE(config.GetSoftwarePathFor(flash(), "outdoor", path));
    EXPECT_EQ(path, flash() + "OUTDOOR/");

    // GetSoftwarePath succeeds only for an item that is registered as available on the device's
    // flash root.
    TSoftwareItem software("SW");
    EXPECT_FALSE(config.GetSoftwarePath(nullptr, "Navigator\\", path));
    EXPECT_FALSE(config.GetSoftwarePath(&software, "Navigator\\", path)) << "not installed";
    software.AddAvailableOnFlag(flash(), mtlPDA);
    EXPECT_TRUE(config.GetSoftwarePath(&software, "Navigator\\", path));
    EXPECT_EQ(path, flash() + "Navigator/");

    // A configuration without a device, or whose device reports no flash path, is never
    // cross-hybrid.
    EXPECT_FALSE(TProductConfiguration().IsCrossHybridProduct());
    Device.Flash.clear();
    EXPECT_FALSE(config.IsCrossHybridProduct());
}

// A valid yyyy-MM-dd value gives a day count, as a double, from the base date in the first
// expectation. Another format, an impossible day, an empty value or a null ini file gives 0.
TEST(ProductFeature, TimestampIsAnIsoDate) {
    const auto stamp = [](const QByteArray& text) {
        return TProductConfiguration::ReadProductFeatureTimeStamp("[General]\r\nTimestamp=" + text + "\r\n");
    };
    EXPECT_EQ(stamp("2019-05-06"), double(QDate(1899, 12, 30).daysTo(QDate(2019, 5, 6))));
    EXPECT_EQ(stamp("06.05.2019"), 0.0);
    EXPECT_EQ(stamp("2019-02-30"), 0.0);
    EXPECT_EQ(stamp(""), 0.0);
    EXPECT_EQ(TProductConfiguration::ReadProductFeatureTimeStamp(static_cast<const TMemIniFile*>(nullptr)), 0.0);
}

} // namespace
