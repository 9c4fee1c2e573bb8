#pragma once
#include "platform/UVolume.h"

// Simulated drives for the tests and the demo, used whenever TREKORA_DRIVES=DIR is set.
//
// Every subfolder of DIR is a mounted volume; folders whose names start with "." are ignored, so a
// volume is plugged in whole by filling ".name" and then renaming it to "name". Removing the folder
// unplugs it. Nothing in the program ever creates or recreates such a folder.
//
// An optional DIR/<name>.ini beside the folder describes the volume: "key=value" lines, keys in any
// letter case, ";" and "#" start comments, section headers are ignored.
//   Letter=F          the drive letter it asks for; it gets it when that letter is free
//   Label=MIRT        volume label (default: the folder name)
//   Kind=removable    removable, optical or fixed (default: removable)
//   FileSystem=vfat   (default: vfat; iso9660 for optical, ext4 for fixed)
//   Capacity=32M      total bytes; the suffixes K, M, G, T are binary units (default: 4G)
//   Free=10M          free bytes (default: the capacity less the bytes the folder holds, so writes
//                     and installs change it; never below 0)
//   Serial=1A2B-3C4D  volume serial, eight hexadecimal digits, the dash optional (default: derived
//                     from the folder name)
//   Medium=no         the slot holds no medium, like a card reader without a card: the volume is
//                     listed without root and sizes (default: yes)
//   Usb=reader1       the USB device the volume hangs off; volumes with the same value are one
//                     device (default: the folder name for removable volumes, none for the others;
//                     an empty "Usb=" means none)
//
// USB devices and media: creating a folder whose .ini says Medium=no plugs in a card reader
// without a card (a USB device arrives, its volume has no medium); rewriting the .ini with
// Medium=yes inserts a card (medium arrival), Medium=no takes it out again (medium removal);
// removing the folder unplugs the reader. A device with a card slot is two folders sharing one Usb
// value. Write the .ini before the folder appears, so the first scan already sees it.
class TSimulatedVolumeSource : public IVolumeSource {
public:
    explicit TSimulatedVolumeSource(QString Folder);
    [[nodiscard]] TVolumeList scan() override;
    [[nodiscard]] const QString& folder() const { return FFolder; }

    // Whether the .ini beside a simulated volume still says its slot holds a medium.
    [[nodiscard]] static bool mediumPresent(const QString& IniPath);
    // Capacity and free bytes as the .ini and the folder's content say now.
    [[nodiscard]] static bool querySpace(const QString& Root, const QString& IniPath, int64_t& Total, int64_t& Free);

private:
    QString FFolder;
};
