/*
 * Tests the simulated volume source that TREKORA_DRIVES points at. Each non-hidden subfolder of
 * the drives folder is a volume with DeviceId "sim:<name>", and an optional <name>.ini beside it
 * sets letter, label, kind, capacity, free space, serial, medium and USB device. The fixture sets
 * the variable to a fresh temp folder for each test, so Volumes and VolumeRoot see only what that
 * test creates. The tests cover parsing and defaults, letter and path lookups, liveness after a
 * medium is removed or a folder deleted, starting over when the variable changes, and how far
 * VolumeRoot::rootOf climbs.
 */
#include "platform/USimulatedVolumeSource.h"
#include "platform/UVolumeRoot.h"
#include "platform/UVolumes.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class SimulatedVolumesTest : public ::testing::Test {
protected:
    // Copies the match into last and returns its address, so the pointer outlives the list; each
    // call overwrites the previous result, so callers dereference at once. Returns null when no
    // volume has that name.
    const TVolume* find(const TVolumeList& list, const QString& name) {
        for (const TVolume& v : list)
            if (v.DeviceId == "sim:" + name) {
                last = v;
                return &last;
            }
        return nullptr;
    }
    TempFolder F;
    // Declared after F, so the folder exists before the variable names it, and the variable is
    // restored before F is destroyed because members die in reverse order.
    ScopedEnv Env{"TREKORA_DRIVES", F.path()};
    TVolume last;
};

TEST_F(SimulatedVolumesTest, IniConventionAndDefaults) {
    F.write("card/Maps/a.map", QByteArray(1 << 20, 'x'));
    // The expectations below show that keys match without regard to case and to spaces around '=',
    // that the section header and the ';' line are skipped, and that the lower-case letter becomes
    // 'G'.
    F.write("card.ini", "[Drive]\nletter=g\nLabel = MIRT SD\nCapacity=32M\nSerial=1a2b-3c4d\n; comment\n");
    F.write("dvd.ini", "Kind=optical\nMedium=no\n");
    QDir().mkpath(F.file("dvd"));
    F.write("plain/x", "12345");
    F.write("fixed.ini", "kind=fixed\nFree=1G\nCapacity=2G\nUsb=\n");
    QDir().mkpath(F.file("fixed"));
    QDir().mkpath(F.file(".incoming"));
    F.write("reader.ini", "Medium=no\nUsb=hub\n");
    QDir().mkpath(F.file("reader"));

    const TVolumeList list = TSimulatedVolumeSource(F.path()).scan();
    // Five volumes remain: card, dvd, plain, fixed and reader.
    ASSERT_EQ(list.size(), 5) << "hidden folders and .ini files are no volumes";

    const TVolume card = *find(list, "card");
    EXPECT_EQ(card.PreferredLetter, QChar('G'));
    EXPECT_EQ(card.Label, "MIRT SD");
    EXPECT_EQ(card.Kind, vkRemovable);
    EXPECT_EQ(card.FileSystem, "vfat");
    // 32M is 32 << 20 = 33554432 bytes; free is that less the 1 MiB map file, 33554432 - 1048576 =
    // 32505856.
    EXPECT_EQ(card.TotalBytes, 32 << 20);
    EXPECT_EQ(card.FreeBytes, (32 << 20) - (1 << 20)) << "free space is what the folder does not hold";
    EXPECT_EQ(card.Serial, 0x1A2B3C4Du);
    EXPECT_EQ(card.Root, F.file("card/"));
    // A removable volume with no Usb key reports its own name here; reader below shows an explicit
    // value winning, and fixed's empty Usb= leaves it empty.
    EXPECT_EQ(card.UsbDevice, "card");
    EXPECT_TRUE(card.HasMedium);

    const TVolume plain = *find(list, "plain");
    EXPECT_EQ(plain.Label, "plain");
    // With no ini file the capacity falls back to 4 GiB, and free is that less the 5-byte file
    // inside.
    EXPECT_EQ(plain.TotalBytes, int64_t(4) << 30);
    EXPECT_EQ(plain.FreeBytes, (int64_t(4) << 30) - 5);
    EXPECT_NE(plain.Serial, 0u);
    EXPECT_TRUE(plain.PreferredLetter.isNull());

    const TVolume dvd = *find(list, "dvd");
    EXPECT_EQ(dvd.Kind, vkOptical);
    EXPECT_FALSE(dvd.HasMedium);
    // With Medium=no there is no root to browse.
    EXPECT_TRUE(dvd.Root.isEmpty());
    EXPECT_TRUE(dvd.UsbDevice.isEmpty());
    EXPECT_EQ(dvd.FileSystem, "iso9660");

    const TVolume fixed = *find(list, "fixed");
    EXPECT_EQ(fixed.Kind, vkFixed);
    EXPECT_EQ(fixed.FreeBytes, int64_t(1) << 30);
    EXPECT_TRUE(fixed.UsbDevice.isEmpty());

    EXPECT_EQ(find(list, "reader")->UsbDevice, "hub");
}

TEST_F(SimulatedVolumesTest, TableAnswersLettersRootsAndPaths) {
    F.write("card.ini", "Letter=F\n");
    QDir().mkpath(F.file("card/Maps"));
    QDir().mkpath(F.file("stick"));
    F.write("disk.ini", "Kind=fixed\n");
    QDir().mkpath(F.file("disk"));
    Volumes::rescan();

    // Letter lookup ignores case, and the two volumes without a Letter key end up on C and D.
    EXPECT_EQ(Volumes::rootOfLetter('f'), F.file("card/"));
    EXPECT_EQ(Volumes::rootOfLetter('C'), F.file("stick/"));
    EXPECT_EQ(Volumes::byLetter('D')->DeviceId, "sim:disk");
    EXPECT_TRUE(Volumes::rootOfLetter('Q').isEmpty());
    // With A as bit 0, C, D and F are bits 2, 3 and 5: 4 + 8 + 32 = 44.
    EXPECT_EQ(Volumes::logicalDriveMask(), (1u << 2) | (1u << 3) | (1u << 5));
    EXPECT_EQ(Volumes::volumeOf(F.file("card/Maps/x.map"))->Letter, QChar('F'));
    EXPECT_EQ(Volumes::volumeOf(F.file("card"))->Letter, QChar('F'));
    // cardboard shares a prefix with card but is a different folder, so a path belongs to a volume
    // only below a whole path component.
    EXPECT_FALSE(Volumes::volumeOf(F.file("cardboard/x")).has_value());
    EXPECT_FALSE(Volumes::volumeOf(F.path()).has_value()) << "the drives folder itself is on no volume";
}

TEST_F(SimulatedVolumesTest, RootStopsBeingLiveWhenUnpluggedOrEmptied) {
    QDir().mkpath(F.file("card"));
    QDir().mkpath(F.file("reader"));
    const TVolume card = *Volumes::rescan().begin();
    ASSERT_EQ(card.DeviceId, "sim:card");
    // With card on C, the letterless reader takes D.
    const TVolume reader = *Volumes::byLetter('D');
    int64_t total = 0, free = 0;
    EXPECT_TRUE(Volumes::isLive(card));
    EXPECT_TRUE(Volumes::querySpace(card, total, free));

    // Written after the scan with no rescan, yet isLive and querySpace below see the medium gone.
    F.write("reader.ini", "Medium=no\n");
    EXPECT_FALSE(Volumes::isLive(reader)) << "the card was taken out of the reader";
    EXPECT_FALSE(Volumes::querySpace(reader, total, free));
    // A failed querySpace sets total to -1.
    EXPECT_EQ(total, -1);

    ASSERT_TRUE(QDir(F.file("card")).removeRecursively());
    EXPECT_FALSE(Volumes::isLive(card));
    EXPECT_FALSE(Volumes::querySpace(card, total, free));
    EXPECT_FALSE(QDir(F.file("card")).exists()) << "nothing recreates an unplugged volume";
}

TEST_F(SimulatedVolumesTest, ChangingTheDrivesFolderStartsOver) {
    QDir().mkpath(F.file("one"));
    ASSERT_EQ(Volumes::rescan().size(), 1);
    TempFolder other;
    QDir().mkpath(other.file("x"));
    QDir().mkpath(other.file("y"));
    ScopedEnv env("TREKORA_DRIVES", other.path());
    // current() notices that the variable changed and scans the new folder without an explicit
    // rescan.
    EXPECT_EQ(Volumes::current().size(), 2);
    EXPECT_EQ(Volumes::rootOfLetter('C'), other.file("x/"));
}

TEST_F(SimulatedVolumesTest, DeletionsStopAtTheVolumeFolder) {
    QDir().mkpath(F.file("card/Maps"));
    QDir().mkpath(F.file(".incoming/x"));
    (void)Volumes::current();
    QDir().mkpath(F.file("later")); // plugged in after the last scan
    EXPECT_EQ(VolumeRoot::rootOf(F.file("card/Maps/a.map")), F.file("card"));
    EXPECT_EQ(VolumeRoot::rootOf(F.file("later/a")), F.file("later"));
    // Files and hidden folders directly in the drives folder belong to no volume, so their root is
    // the drives folder itself.
    EXPECT_EQ(VolumeRoot::rootOf(F.file("card.ini")), F.path());
    EXPECT_EQ(VolumeRoot::rootOf(F.file(".incoming/x")), F.path());
    EXPECT_EQ(VolumeRoot::rootOf(F.path()), F.path());
}

} // namespace
