/*
 * Reads a volume root's identity through statx and its space through statvfs, and builds the name
 * and icon shown for a volume.
 */
#include "platform/UVolume.h"

#include <QFile>
#include <QFileIconProvider>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

bool statVolumeRoot(const QString& Root, TRootIdentity& Id) {
    struct statx st {};
    if (Root.isEmpty() ||
        ::statx(AT_FDCWD, QFile::encodeName(Root).constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &st) != 0 ||
        !S_ISDIR(st.stx_mode))
        return false;
    // Device, inode and birth time together identify the root; BirthNs stays 0 when the file
    // system reports no birth time.
    Id.Dev = makedev(st.stx_dev_major, st.stx_dev_minor);
    Id.Ino = st.stx_ino;
    Id.BirthNs = (st.stx_mask & STATX_BTIME) ? uint64_t(st.stx_btime.tv_sec) * 1000000000u + st.stx_btime.tv_nsec : 0;
    return true;
}

bool statVolumeSpace(const QString& Path, int64_t& Total, int64_t& Free) {
    struct statvfs sv {};
    if (Path.isEmpty() || ::statvfs(QFile::encodeName(Path).constData(), &sv) != 0)
        return false;
    Total = int64_t(sv.f_blocks) * int64_t(sv.f_frsize);
    // Free counts only the blocks an unprivileged user may take (f_bavail), not every free block;
    // both sizes are in fragment-size units.
    Free = int64_t(sv.f_bavail) * int64_t(sv.f_frsize);
    return true;
}

QString volumeKindText(TVolumeKind Kind) {
    switch (Kind) {
    case vkRemovable:
        return QStringLiteral("Removable Disk");
    case vkOptical:
        return QStringLiteral("CD Drive");
    case vkFixed:
        break;
    }
    return QStringLiteral("Local Disk");
}

QString volumeDisplayName(const TVolume& Volume) {
    const QString name = Volume.Label.isEmpty() ? volumeKindText(Volume.Kind) : Volume.Label;
    // Label MIRT on letter F shows as "MIRT (F:)"; an unlabelled optical volume with no letter
    // shows as "CD Drive".
    return Volume.Letter.isNull() ? name : QStringLiteral("%1 (%2:)").arg(name, Volume.Letter);
}

QIcon volumeIcon(TVolumeKind Kind) {
    static const char* const names[] = {"drive-removable-media", "drive-optical", "drive-harddisk"};
    const QIcon themed = QIcon::fromTheme(QLatin1String(names[Kind]));
    return themed.isNull() ? QFileIconProvider().icon(QFileIconProvider::Drive) : themed;
}
