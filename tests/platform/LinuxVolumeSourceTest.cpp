/*
 * Tests the Linux volume scan on a system written into a temporary folder: a mount table file, a
 * sysfs tree of disks with their partitions and major:minor links, and by-label and by-uuid links.
 * SetUp writes the recorded system and scan reads those three roots. The tests check which block
 * devices become volumes and their kind, label, serial, mount root and USB device. A separate test
 * parses mount table lines directly.
 */
#include "platform/ULinuxVolumeSource.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A recorded system: a SATA disk with two partitions, a USB stick, a USB card reader without a
// card, an SD card in a built-in reader, soldered eMMC, an empty DVD drive, a snap (loop) mount,
// an overlay, /proc and a bind mount of the stick that comes before the stick's own mount.
const char* const RecordedMountInfo =
    "21 27 0:20 / /proc rw,relatime shared:12 - proc proc rw\n"
    "27 1 8:1 / @M@/root rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "28 27 8:2 / @M@/home rw,relatime shared:2 - ext4 /dev/sda2 rw\n"
    "41 27 8:17 /DCIM @M@/mnt/photos rw,relatime shared:40 - vfat /dev/sdb1 rw\n"
    "40 27 8:17 / @M@/media/u/MY\\040CARD rw,nosuid,nodev shared:39 - vfat /dev/sdb1 rw,uid=1000\n"
    "42 27 179:1 / @M@/media/u/SDCARD rw,nosuid master:7 - exfat /dev/mmcblk0p1 rw\n"
    "43 27 7:0 / @M@/snap/core/1 ro,nodev shared:20 - squashfs /dev/loop0 ro\n"
    "44 27 0:50 / @M@/merged rw - overlay overlay rw,lowerdir=/a\n"
    "45 27 179:33 / @M@/data rw - ext4 /dev/mmcblk1p1 rw\n";

class LinuxVolumeSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString usb = "devices/pci0000:00/0000:00:14.0/usb1";
        disk("sda", "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "0", "976773168",
             {{"sda1", "8:1"}, {"sda2", "8:2"}});
        disk("sdb", usb + "/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "1", "30310400", {{"sdb1", "8:17"}});
        disk("sdc", usb + "/1-3/1-3.1/1-3.1:1.0/host7/target7:0:0/7:0:0:0/block/sdc", "1", "0", {});
        disk("mmcblk0", "devices/pci0000:00/0000:00:1c.0/rtsx_pci_sdmmc.0/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", "0",
             "62333952", {{"mmcblk0p1", "179:1"}});
        // The SD type makes this card removable although its flag is 0; the MMC type of mmcblk1
        // below keeps that one fixed.
        F.write(
            "sys/devices/pci0000:00/0000:00:1c.0/rtsx_pci_sdmmc.0/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0/device/type",
            "SD\n");
        disk("mmcblk1", "devices/platform/soc/7e300000.mmc/mmc_host/mmc1/mmc1:0001/block/mmcblk1", "0", "30535680",
             {{"mmcblk1p1", "179:33"}});
        F.write("sys/devices/platform/soc/7e300000.mmc/mmc_host/mmc1/mmc1:0001/block/mmcblk1/device/type", "MMC\n");
        disk("sr0", "devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", "1", "0", {});
        disk("loop0", "devices/virtual/block/loop0", "0", "131072", {});
        // loop0 and the overlay and /proc mounts are absent from the expected list.
        link("sys/dev/block/7:0", "../../devices/virtual/block/loop0");

        // The label link escapes the blank as \x20, yet the expected Label is MY CARD. The uuid
        // links feed the serial: 1A2B-3C4D gives 0x1A2B3C4D, 0123456789ABCDEF gives its last eight
        // digits, and the dashed uuid of sda1 gives 0.
        link("dev/disk/by-label/MY\\x20CARD", "../../sdb1");
        link("dev/disk/by-uuid/1A2B-3C4D", "../../sdb1");
        link("dev/disk/by-uuid/0123456789ABCDEF", "../../mmcblk0p1");
        link("dev/disk/by-uuid/6f1c2d3e-aaaa-bbbb-cccc-0123456789ab", "../../sda1");

        for (const char* m :
             {"root", "home", "mnt/photos", "media/u/MY CARD", "media/u/SDCARD", "snap/core/1", "merged", "data"})
            QDir().mkpath(F.file(QString("mnt-tree/") + m));
        // Mount points are rewritten into the temporary tree, whose folders are created just
        // above.
        F.write("mountinfo", QByteArray(RecordedMountInfo).replace("@M@", F.file("mnt-tree").toUtf8()));
    }

    // Writes the removable flag and size in sectors under the device folder and links it from
    // sys/block. Each partition gets a partition file and a link from sys/dev/block under the same
    // major:minor numbers the mount table lines carry.
    void disk(const QString& name, const QString& path, const QByteArray& removable, const QByteArray& size,
              const QList<QPair<QString, QString>>& parts) {
        F.write("sys/" + path + "/removable", removable + "\n");
        F.write("sys/" + path + "/size", size + "\n");
        link("sys/block/" + name, "../" + path);
        for (const auto& [part, majmin] : parts) {
            F.write("sys/" + path + "/" + part + "/partition", "1\n");
            link("sys/dev/block/" + majmin, "../../" + path + "/" + part);
        }
    }
    void link(const QString& at, const QString& target) {
        QDir().mkpath(QFileInfo(F.file(at)).path());
        std::filesystem::create_symlink(target.toStdString(), F.file(at).toStdString());
    }
    // A new source for each call, so each scan reads the files as they are at that moment.
    TVolumeList scan() { return TLinuxVolumeSource({F.file("mountinfo"), F.file("sys"), F.file("dev/disk")}).scan(); }
    const TVolume* find(const TVolumeList& list, const QString& id) {
        for (const TVolume& v : list)
            if (v.DeviceId == id)
                return &v;
        return nullptr;
    }

    TempFolder F;
};

TEST_F(LinuxVolumeSourceTest, ClassifiesRecordedSystem) {
    const TVolumeList list = scan();
    QStringList ids;
    for (const TVolume& v : list)
        ids << v.DeviceId;
    // Mounted partitions come in the order of their first line in the mount table, then the two
    // drives with no mounted partition.
    EXPECT_EQ(ids, QStringList({"/dev/sda1", "/dev/sda2", "/dev/sdb1", "/dev/mmcblk0p1", "/dev/mmcblk1p1", "/dev/sdc",
                                "/dev/sr0"}));

    const TVolume* stick = find(list, "/dev/sdb1");
    ASSERT_TRUE(stick);
    EXPECT_EQ(stick->Kind, vkRemovable);
    // Both sdb1 lines share 8:17. The bind mount's filesystem root is /DCIM, so the expected root
    // is the mount of / with \040 decoded and a trailing slash.
    EXPECT_EQ(stick->Root, F.file("mnt-tree/media/u/MY CARD/")) << "the bind mount listed first must not win";
    EXPECT_EQ(stick->Label, "MY CARD");
    EXPECT_EQ(stick->Serial, 0x1A2B3C4Du);
    EXPECT_EQ(stick->FileSystem, "vfat");
    EXPECT_EQ(stick->DiskId, "/dev/sdb");
    // The USB device is the folder above the interface folder 1-2:1.0; for the reader behind a hub
    // it is 1-3/1-3.1.
    EXPECT_EQ(stick->UsbDevice, "devices/pci0000:00/0000:00:14.0/usb1/1-2");
    EXPECT_TRUE(stick->HasMedium);
    EXPECT_GT(stick->TotalBytes, 0);
    EXPECT_NE(stick->RootId.Dev, 0u);

    const TVolume* card = find(list, "/dev/mmcblk0p1");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->Kind, vkRemovable) << "an SD card in a built-in reader reports removable 0";
    EXPECT_EQ(card->Label, "SDCARD") << "without a by-label link the mount folder names it";
    EXPECT_EQ(card->Serial, 0x89ABCDEFu);
    EXPECT_TRUE(card->UsbDevice.isEmpty());

    EXPECT_EQ(find(list, "/dev/mmcblk1p1")->Kind, vkFixed) << "soldered eMMC";
    EXPECT_EQ(find(list, "/dev/sda1")->Kind, vkFixed);
    EXPECT_EQ(find(list, "/dev/sda1")->Serial, 0u);

    const TVolume* reader = find(list, "/dev/sdc");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Kind, vkRemovable);
    EXPECT_FALSE(reader->HasMedium);
    EXPECT_TRUE(reader->Root.isEmpty());
    EXPECT_EQ(reader->UsbDevice, "devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3.1");

    const TVolume* dvd = find(list, "/dev/sr0");
    ASSERT_TRUE(dvd);
    EXPECT_EQ(dvd->Kind, vkOptical);
    EXPECT_FALSE(dvd->HasMedium);
}

// Giving sdc a size, a partition sdc1 with its 8:33 link and a mount line turns the empty slot
// into one volume for the partition, whose DiskId still names the slot's disk.
TEST_F(LinuxVolumeSourceTest, CardInReaderIsOneDiskWithItsSlot) {
    // The reader gets a card: its partition is mounted and the empty slot disappears.
    F.write("sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3.1/1-3.1:1.0/host7/target7:0:0/7:0:0:0/block/sdc/size",
            "62333952\n");
    F.write("sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3.1/1-3.1:1.0/host7/target7:0:0/7:0:0:0/block/sdc/sdc1/"
            "partition",
            "1\n");
    link("sys/dev/block/8:33", "../../devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3.1/1-3.1:1.0/host7/target7:0:0/"
                               "7:0:0:0/block/sdc/sdc1");
    QDir().mkpath(F.file("mnt-tree/media/u/NO NAME"));
    QByteArray info = F.read("mountinfo");
    info += "50 27 8:33 / " + F.file("mnt-tree").toUtf8() + "/media/u/NO\\040NAME rw - vfat /dev/sdc1 rw\n";
    F.write("mountinfo", info);

    const TVolumeList list = scan();
    EXPECT_EQ(find(list, "/dev/sdc"), nullptr);
    const TVolume* card = find(list, "/dev/sdc1");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->DiskId, "/dev/sdc");
    EXPECT_EQ(card->Kind, vkRemovable);
    EXPECT_EQ(card->Label, "NO NAME");
}

TEST(MountInfo, ParsesFieldsAndEscapes) {
    // The first line has optional fields before the dash, and the line without fields is dropped.
    // The last line is parsed without a final newline.
    const QList<TMountEntry> e = parseMountInfo("36 35 98:0 /mnt1 /mnt/a\\040b\\011c\\134d rw,noatime master:1 "
                                                "shared:2 - ext3 /dev/root rw,errors=continue\n"
                                                "broken line\n"
                                                "37 35 8:1 / /x rw - vfat /dev/my\\040disk rw");
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].MajorMinor, "98:0");
    EXPECT_EQ(e[0].FsRoot, "/mnt1");
    // \040, \011 and \134 decode to a blank, a tab and a backslash.
    EXPECT_EQ(e[0].MountPoint, "/mnt/a b\tc\\d");
    EXPECT_EQ(e[0].FsType, "ext3");
    EXPECT_EQ(e[0].Source, "/dev/root");
    EXPECT_EQ(e[1].Source, "/dev/my disk");
}

} // namespace
