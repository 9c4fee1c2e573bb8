// GPX transfers onto a card that goes away: 21, never "invalid file", and nothing written or made
// where the card was.
#include "GpxDeviceFixture.h"
#include "device/SimDrives.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "gpx/manager/UGpxManager.h"
#include "platform/UPaths.h"
#include "platform/UVolumes.h"
#include "platform/WinErrors.h"
#include "tools/gpx/UFolderGpxDevice.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds a single-track GPX with Points track points, where point i has the latitude text "47."
// followed by i and an elevation of i % 300. With the 40000 points SetUp asks for, each point
// takes about 50 bytes, so the file comes to roughly 2 MB.
QByteArray longTrack(int points) {
    QByteArray gpx = "<gpx><trk><name>t</name><trkseg>";
    for (int i = 0; i < points; ++i)
        gpx += "<trkpt lat=\"47." + QByteArray::number(i) + "\" lon=\"11\"><ele>" + QByteArray::number(i % 300) +
               "</ele></trkpt>";
    return gpx + "</trkseg></trk></gpx>";
}

// A progress controller that pulls the card once the write has passed 30 %.
class TPullingController : public IProgressController {
public:
    std::function<void()> Pull;
    // Only the first progress report at or above 30 runs Pull. std::exchange empties Pull before
    // the call, so later reports find it null and the card is never pulled twice. The cancel flag
    // is left as it comes, so the transfer is never stopped from here.
    void SetProgress(uint8_t Percent, bool&) override {
        if (Percent >= 30 && Pull)
            std::exchange(Pull, nullptr)();
    }
    // The partition calls do nothing, and the controller always reports one partition.
    void NextPartition() override {}
    void SetPartitionCount(uint32_t) override {}
    uint32_t GetPartitionCount() const override { return 1; }
    void SetProgressHandler(IProgress*) override {}
};

// Simulated drives where the flash is plugged as E for the whole test and a card is plugged as F,
// anew for each case, by plugCard.
class GpxDeviceGone : public ::testing::Test {
protected:
    // The volume roots are set up before any drive is plugged, so the flash and the card each
    // count as a volume of their own from the first rescan on.
    void SetUp() override {
        // Flash and card are volumes of their own, whatever another test left as the volume roots.
        Roots =
            std::make_unique<TOwnVolumeRoots>(QStringList{Drives.folder().file("flash"), Drives.folder().file("card")});
        // The flash is plugged before its configuration files are written, and those files name
        // the track folder and the two GPX import folders the manager looks for.
        Drives.plug("flash", "Letter=E\n");
        Drives.folder().write("flash/Navigator/Device.cfg", "[Tracking]\r\nTrackProfileBicyclePath=Tracks\r\n");
        Drives.folder().write("flash/Navigator/Navigator.cfg",
                              "[Paths]\r\nGPXImportPaths={InternalFlash}\\GPX;{SDCard}\\GPX\r\n");
        Device.Flash = Drives.root("flash");
        // Card is only a path here; no card is plugged until plugCard runs.
        Device.Card = Card;
        Source = Pc.write("long.gpx", longTrack(40000));
        // An ASSERT in SetUp ends the test before its body runs when the source can't be read.
        ASSERT_TRUE(File.LoadFromGpxFile(Source));
    }

    void TearDown() override { Roots.reset(); }

    // Gives each case a fresh card at the same letter and path. It unplugs any earlier card, drops
    // what a rename left under Moved, plugs the new card with an empty GPX folder, rescans the
    // volumes and hands the card's file operations to the device. The caller holds the returned
    // drive for the length of the case.
    std::unique_ptr<TRemovableDrive> plugCard() {
        Drives.unplug("card");
        // Clearing Moved means a rename case later sees only what the current case left there.
        QDir(Moved).removeRecursively();
        Drives.plug("card", "Letter=F\n");
        // Card ends with a delimiter, so this makes the GPX folder at the card's root.
        QDir().mkpath(Card + "GPX");
        (void)Volumes::rescan();
        // The letter matches the "Letter=F" the card was plugged with.
        auto drive = std::make_unique<TRemovableDrive>('F', mtlExtSD);
        Device.CardFiles = drive->GetDriveFileOperation();
        return drive;
    }

    // Members are built in the order declared, so Drives has to come before Card and Moved, which
    // are read from it, and Device has to come before Manager, which is built on it.
    TSimDrives Drives;
    TempFolder Pc;
    const QString Card = Drives.root("card");
    const QString Moved = Drives.folder().file("moved");
    TFolderGpxDevice Device;
    TGpxManager Manager{Device, nullptr, TInternetServices{}};
    QString Source;
    TGpxFile File;
    std::unique_ptr<TOwnVolumeRoots> Roots;
};

// Four cases: a card renamed away or unplugged, either before the install starts or once the write
// has reached 30 %. Then a last run that keeps its card.
TEST_F(GpxDeviceGone, InstallOntoACardThatGoesAnswers21) {
    const struct {
        const char* Name;
        bool During; // else before the transfer
        bool Rename; // else removed
    } cases[] = {
        {"renamed before", false, true},
        {"removed before", false, false},
        {"renamed at 30 %", true, true},
        {"removed at 30 %", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case plugs its own card, so one case's leftovers can't reach the next.
        const auto drive = plugCard();
        // Renaming moves the whole card folder to Moved, so its path is gone but its content stays
        // there to check. Unplugging removes it outright. The rescan lets the volume table drop
        // the card either way.
        const auto pull = [&] {
            if (c.Rename)
                QDir().rename(Paths::excludeTrailingDelimiter(Card), Moved);
            else
                Drives.unplug("card");
            (void)Volumes::rescan();
        };
        TPullingController controller;
        // Before the transfer, the card is gone before InstallFile is called; during it, the
        // controller pulls it at the first report of 30 % or more.
        if (c.During)
            controller.Pull = pull;
        else
            pull();
        std::unique_ptr<TGpxFile> existing;
        TGpxFile* installed = nullptr;
        EXPECT_EQ(Manager.InstallFile(&File, aoPCStorageCard, existing, installed, &controller, 1 << 30, Card,
                                      drive->GetDriveFileOperation()),
                  WinError::NotReady);
        // No installed file is handed back when the card goes.
        EXPECT_EQ(installed, nullptr);
        EXPECT_FALSE(QFileInfo::exists(Card)) << "nothing is made where the card was";
        // Only a rename keeps the card's content to look at: just the GPX folder plugCard made,
        // with no part of long.gpx in it.
        if (c.Rename) {
            EXPECT_EQ(entriesBelow(Moved), QStringList{"GPX"}) << "nothing of the file is left on the card";
        }
    }
    // The card itself takes it.
    const auto drive = plugCard();
    std::unique_ptr<TGpxFile> existing;
    TGpxFile* installed = nullptr;
    // This controller has no Pull set, so the card stays for the whole write.
    TPullingController controller;
    EXPECT_EQ(Manager.InstallFile(&File, aoPCStorageCard, existing, installed, &controller, 1 << 30, Card,
                                  drive->GetDriveFileOperation()),
              0);
    // The file on the card has the same bytes as the source on the PC.
    EXPECT_EQ(Drives.folder().read("card/GPX/long.gpx"), Pc.read("long.gpx"));
}

// The card is renamed away before the pictures are copied. The call answers WinError::NotReady,
// creates nothing at the card's path and leaves the pictures on the PC. Once the card is back, the
// pictures land in a folder named after the GPX file.
TEST_F(GpxDeviceGone, GeocachePicturesOntoACardThatWentAnswer21) {
    const QString pictures = Pc.file("images/long/");
    Pc.write("images/long/Cache1/1desc/001.jpg", "jpeg");
    const auto drive = plugCard();
    QDir().rename(Paths::excludeTrailingDelimiter(Card), Moved);
    EXPECT_EQ(Manager.InstallGeocacheImages(&File, pictures, nullptr, Card), WinError::NotReady);
    EXPECT_FALSE(QFileInfo::exists(Card)) << "nothing is made where the card was";
    EXPECT_EQ(entriesBelow(Moved), QStringList{"GPX"});
    EXPECT_EQ(Pc.read("images/long/Cache1/1desc/001.jpg"), "jpeg") << "the pictures stay where they were";

    // The card is moved back without a rescan, and the second call succeeds.
    QDir().rename(Moved, Paths::excludeTrailingDelimiter(Card));
    EXPECT_EQ(Manager.InstallGeocacheImages(&File, pictures, nullptr, Card), 0);
    EXPECT_EQ(Drives.folder().read("card/GPX/long/Cache1/1desc/001.jpg"), "jpeg");
}

// The card is pulled and another goes in at the same place: removing a GPX file with pictures
// touches neither card and answers 21.
TEST_F(GpxDeviceGone, RemovingAFileWithPicturesFromACardThatWasSwappedAnswers21) {
    // One geocache whose long description holds a single escaped img tag, so the loaded file
    // reports geocache images.
    const QByteArray gpx = "<gpx xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0\"><wpt lat=\"47\" "
                           "lon=\"11\"><name>GC1</name><sym>Geocache</sym><groundspeak:cache><groundspeak:name>GC1"
                           "</groundspeak:name><groundspeak:long_description>&lt;img src=\"http://x/a.jpg\"&gt;"
                           "</groundspeak:long_description></groundspeak:cache></wpt></gpx>";
    const auto drive = plugCard();
    Drives.folder().write("card/GPX/walk.gpx", gpx);
    Drives.folder().write("card/GPX/walk/GC1/1desc/001.jpg", "first card");
    TGpxFile file;
    ASSERT_TRUE(file.LoadFromGpxFile(Card + "GPX/walk.gpx"));
    ASSERT_TRUE(file.HasGeocacheImages());

    // The first card goes to Moved, and a second card's files are written at the very same path
    // without plugCard. The drive and its file operations are left as they were for the first
    // card.
    QDir().rename(Paths::excludeTrailingDelimiter(Card), Moved);
    Drives.folder().write("card/GPX/walk.gpx", gpx);
    Drives.folder().write("card/GPX/walk/GC1/1desc/001.jpg", "second card");
    // The uninstall answers WinError::NotReady, and each card keeps its GPX file and its picture.
    EXPECT_EQ(Manager.UninstallFile(&file, aoPCStorageCard, nullptr, Card, drive->GetDriveFileOperation()),
              WinError::NotReady);
    EXPECT_EQ(Drives.folder().read("card/GPX/walk/GC1/1desc/001.jpg"), "second card");
    EXPECT_EQ(Drives.folder().read("moved/GPX/walk/GC1/1desc/001.jpg"), "first card");
    // All six entries of the first card are still under Moved.
    EXPECT_EQ(entriesBelow(Moved), (QStringList{"GPX", "GPX/walk", "GPX/walk.gpx", "GPX/walk/GC1", "GPX/walk/GC1/1desc",
                                                "GPX/walk/GC1/1desc/001.jpg"}));
}

} // namespace
