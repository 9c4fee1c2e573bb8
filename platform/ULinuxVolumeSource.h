#pragma once
#include "platform/UVolume.h"

#include <QByteArray>

// Mounted volumes of this Linux system, read from the mount table and sysfs.
//
// A mounted file system becomes a volume when a block device backs it (loop devices, squashfs,
// overlay and pseudo file systems do not count) and it is the first mount of that device (bind
// mounts of it are skipped). Kind: optical for sr devices and iso9660/udf; removable when the
// disk's removable flag is 1, it hangs off a USB bus, or it is an SD card on the MMC bus (built-in
// card readers report removable 0); fixed otherwise. Empty slots are listed too, without a root:
// an sr drive with nothing mounted, and a removable disk that holds no medium (size 0).

// Where the source looks; tests point these into a recorded tree.
struct TLinuxVolumeRoots {
    QString MountInfo = QStringLiteral("/proc/self/mountinfo");
    QString Sys = QStringLiteral("/sys");
    QString DevDisk = QStringLiteral("/dev/disk");
};

// One line of the mount table.
struct TMountEntry {
    QString MajorMinor; // "8:17"
    QString FsRoot;     // folder of the file system that is mounted ("/" unless a bind mount)
    QString MountPoint; // unescaped
    QString FsType;
    QString Source;
};

// Parses mountinfo text; mount points and roots have "\040"-style octal escapes undone.
[[nodiscard]] QList<TMountEntry> parseMountInfo(const QByteArray& Text);

class TLinuxVolumeSource : public IVolumeSource {
public:
    explicit TLinuxVolumeSource(TLinuxVolumeRoots Roots = {});
    [[nodiscard]] TVolumeList scan() override;

private:
    TLinuxVolumeRoots FRoots;
};
