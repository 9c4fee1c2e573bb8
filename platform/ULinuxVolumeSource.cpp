#include "platform/ULinuxVolumeSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// Mount tables escape blank, tab, newline and backslash as a backslash and three octal digits.
QString unescapeOctal(const QByteArray& Field) {
    QByteArray out;
    out.reserve(Field.size());
    for (qsizetype i = 0; i < Field.size(); ++i) {
        if (Field[i] == '\\' && i + 3 < Field.size()) {
            const QByteArray oct = Field.mid(i + 1, 3);
            bool ok = true;
            for (char c : oct)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                out.append(char(oct.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(Field[i]);
    }
    return QString::fromUtf8(out);
}

// udev escapes blanks and other unsafe bytes of labels as "\xHH".
QString unescapeHex(const QString& Name) {
    QByteArray in = QFile::encodeName(Name), out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int v = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

// Pseudo, layered and network file systems get no volume.
bool isSkippedFileSystem(const QString& Type) {
    static const QSet<QString> pseudo = {"proc",        "sysfs",    "devtmpfs",   "devpts",   "tmpfs",     "ramfs",
                                         "cgroup",      "cgroup2",  "securityfs", "debugfs",  "tracefs",   "pstore",
                                         "bpf",         "mqueue",   "hugetlbfs",  "configfs", "fusectl",   "autofs",
                                         "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",     "selinuxfs", "overlay",
                                         "squashfs",    "nfs",      "nfs4",       "cifs",     "smb3"};
    return pseudo.contains(Type) || Type.startsWith(QLatin1String("fuse."));
}

bool isVirtualDisk(const QString& DiskName) {
    static const QRegularExpression re(QStringLiteral("^(loop|ram|zram|nbd)\\d+$"));
    return re.match(DiskName).hasMatch();
}

QString readLine(const QString& File) {
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

// A FAT or exFAT volume id ("1A2B-3C4D") is the volume serial; NTFS keeps the serial in the low
// 32 bits of its 64-bit id. Other file systems have none here.
uint32_t serialFromUuid(const QString& Uuid) {
    static const QRegularExpression fat(QStringLiteral("^([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})$"));
    static const QRegularExpression ntfs(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    if (const auto m = fat.match(Uuid); m.hasMatch())
        return (m.captured(1) + m.captured(2)).toUInt(nullptr, 16);
    if (ntfs.match(Uuid).hasMatch())
        return Uuid.right(8).toUInt(nullptr, 16);
    return 0;
}

// What sysfs says about one block device.
struct TBlockInfo {
    QString Name;     // "sdb1"
    QString DiskName; // "sdb"
    QString DiskPath; // sysfs folder of the disk
    QString RelPath;  // disk path below the sysfs root, for bus tests
    bool Valid = false;
};

class TSysfs {
public:
    explicit TSysfs(const QString& Root) : FRoot(QFileInfo(Root).canonicalFilePath()) {}

    TBlockInfo byMajorMinor(const QString& MajorMinor) const { return fromNode(FRoot + "/dev/block/" + MajorMinor); }
    TBlockInfo byName(const QString& Name) const { return fromNode(FRoot + "/class/block/" + Name); }
    QStringList diskNames() const {
        return QDir(FRoot + "/block").entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    TBlockInfo disk(const QString& Name) const { return fromNode(FRoot + "/block/" + Name); }

private:
    TBlockInfo fromNode(const QString& Link) const {
        TBlockInfo info;
        const QString node = QFileInfo(Link).canonicalFilePath();
        if (node.isEmpty() || FRoot.isEmpty() || !node.startsWith(FRoot + "/"))
            return info;
        info.Name = QFileInfo(node).fileName();
        info.DiskPath = QFileInfo::exists(node + "/partition") ? QFileInfo(node).path() : node;
        info.DiskName = QFileInfo(info.DiskPath).fileName();
        info.RelPath = info.DiskPath.mid(FRoot.size());
        info.Valid = true;
        return info;
    }
    QString FRoot;
};

bool isOpticalDisk(const QString& DiskName) {
    return DiskName.startsWith(QLatin1String("sr"));
}

bool isRemovableDisk(const TBlockInfo& Info) {
    if (readLine(Info.DiskPath + "/removable") == QLatin1String("1"))
        return true;
    static const QRegularExpression usb(QStringLiteral("/usb\\d+/"));
    if (usb.match(Info.RelPath).hasMatch())
        return true;
    // SD cards on the MMC bus; soldered eMMC storage reports the type "MMC" and stays fixed.
    if (Info.DiskName.startsWith(QLatin1String("mmcblk")) || Info.RelPath.contains(QLatin1String("/mmc_host/")))
        return readLine(Info.DiskPath + "/device/type") != QLatin1String("MMC");
    return false;
}

// The USB device a disk hangs off: its sysfs path up to the last port component ("1-2.3").
QString usbDeviceOf(const TBlockInfo& Info) {
    static const QRegularExpression port(QStringLiteral("^\\d+-\\d+(\\.\\d+)*$"));
    const QStringList parts = Info.RelPath.split('/', Qt::SkipEmptyParts);
    qsizetype last = -1;
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (port.match(parts[i]).hasMatch())
            last = i;
    return last < 0 ? QString() : parts.mid(0, last + 1).join('/');
}

// Names in a /dev/disk/by-* folder keyed by the block device their link points at.
QHash<QString, QString> linksByDevice(const QString& Folder) {
    QHash<QString, QString> out;
    const QFileInfoList links = QDir(Folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& link : links) {
        if (!link.isSymLink())
            continue;
        const QString target = QFileInfo(link.symLinkTarget()).fileName();
        if (!out.contains(target))
            out.insert(target, link.fileName());
    }
    return out;
}

} // namespace

QList<TMountEntry> parseMountInfo(const QByteArray& Text) {
    QList<TMountEntry> out;
    for (const QByteArray& line : Text.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        const qsizetype dash = f.indexOf("-", 6);
        if (f.size() < 10 || dash < 0 || dash + 2 >= f.size())
            continue;
        TMountEntry e;
        e.MajorMinor = QString::fromLatin1(f[2]);
        e.FsRoot = unescapeOctal(f[3]);
        e.MountPoint = unescapeOctal(f[4]);
        e.FsType = QString::fromUtf8(f[dash + 1]);
        e.Source = unescapeOctal(f[dash + 2]);
        out.append(e);
    }
    return out;
}

TLinuxVolumeSource::TLinuxVolumeSource(TLinuxVolumeRoots Roots) : FRoots(std::move(Roots)) {}

TVolumeList TLinuxVolumeSource::scan() {
    QFile file(FRoots.MountInfo);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // /proc files report size 0, so read until the end instead of trusting size().
    const QList<TMountEntry> mounts = parseMountInfo(file.readAll());
    const TSysfs sys(FRoots.Sys);
    const QHash<QString, QString> labels = linksByDevice(FRoots.DevDisk + "/by-label");
    const QHash<QString, QString> uuids = linksByDevice(FRoots.DevDisk + "/by-uuid");

    TVolumeList out;
    QHash<QString, qsizetype> byDevice; // block name → index in out
    QSet<QString> disksInUse;
    QSet<QString> boundFirst; // devices listed through a bind mount so far
    for (const TMountEntry& m : mounts) {
        if (isSkippedFileSystem(m.FsType))
            continue;
        TBlockInfo info = sys.byMajorMinor(m.MajorMinor);
        // Some file systems (btrfs) report an anonymous device number; their source names the device.
        if (!info.Valid && m.Source.startsWith(QLatin1String("/dev/")))
            info = sys.byName(QFileInfo(m.Source).fileName());
        if (!info.Valid || isVirtualDisk(info.DiskName))
            continue;
        const auto seen = byDevice.constFind(info.Name);
        // Bind mounts of a listed device get no volume of their own; the mount of the file system's
        // own root wins over a bind mount of one of its folders that came first.
        if (seen != byDevice.constEnd() && (m.FsRoot != QLatin1String("/") || !boundFirst.contains(info.Name)))
            continue;
        TVolume v;
        v.Origin = voSystem;
        v.DeviceId = "/dev/" + info.Name;
        v.DiskId = "/dev/" + info.DiskName;
        v.FileSystem = m.FsType;
        v.Kind =
            isOpticalDisk(info.DiskName) || m.FsType == QLatin1String("iso9660") || m.FsType == QLatin1String("udf")
                ? vkOptical
                : (isRemovableDisk(info) ? vkRemovable : vkFixed);
        v.UsbDevice = usbDeviceOf(info);
        v.Root = m.MountPoint.endsWith('/') ? m.MountPoint : m.MountPoint + "/";
        v.HasMedium = true;
        v.Label =
            labels.contains(info.Name) ? unescapeHex(labels.value(info.Name)) : QFileInfo(m.MountPoint).fileName();
        v.Serial = serialFromUuid(uuids.value(info.Name));
        if (!statVolumeSpace(v.Root, v.TotalBytes, v.FreeBytes))
            v.TotalBytes = v.FreeBytes = -1;
        if (!statVolumeRoot(v.Root, v.RootId))
            v.RootId = {};
        if (m.FsRoot != QLatin1String("/"))
            boundFirst.insert(info.Name);
        else
            boundFirst.remove(info.Name);
        disksInUse.insert(info.DiskName);
        if (seen != byDevice.constEnd()) {
            out[*seen] = v;
            continue;
        }
        byDevice.insert(info.Name, out.size());
        out.append(v);
    }

    // Empty slots: optical drives with nothing mounted, removable disks without a medium.
    for (const QString& name : sys.diskNames()) {
        if (disksInUse.contains(name) || isVirtualDisk(name))
            continue;
        const TBlockInfo info = sys.disk(name);
        if (!info.Valid)
            continue;
        const bool optical = isOpticalDisk(name);
        if (!optical && !(isRemovableDisk(info) && readLine(info.DiskPath + "/size") == QLatin1String("0")))
            continue;
        TVolume v;
        v.Origin = voSystem;
        v.DeviceId = v.DiskId = "/dev/" + name;
        v.Kind = optical ? vkOptical : vkRemovable;
        v.UsbDevice = usbDeviceOf(info);
        out.append(v);
    }
    return out;
}
