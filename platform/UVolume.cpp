#include "platform/UVolume.h"

#include <QFile>
#include <QFileIconProvider>
#include <sys/stat.h>
#include <sys/statvfs.h>

bool statVolumeRoot(const QString& Root, uint64_t& Dev, uint64_t& Ino) {
    struct stat st {};
    if (Root.isEmpty() || ::lstat(QFile::encodeName(Root).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    Dev = st.st_dev;
    Ino = st.st_ino;
    return true;
}

bool statVolumeSpace(const QString& Path, int64_t& Total, int64_t& Free) {
    struct statvfs sv {};
    if (Path.isEmpty() || ::statvfs(QFile::encodeName(Path).constData(), &sv) != 0)
        return false;
    Total = int64_t(sv.f_blocks) * int64_t(sv.f_frsize);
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
    return Volume.Letter.isNull() ? name : QStringLiteral("%1 (%2:)").arg(name, Volume.Letter);
}

QIcon volumeIcon(TVolumeKind Kind) {
    static const char* const names[] = {"drive-removable-media", "drive-optical", "drive-harddisk"};
    const QIcon themed = QIcon::fromTheme(QLatin1String(names[Kind]));
    return themed.isNull() ? QFileIconProvider().icon(QFileIconProvider::Drive) : themed;
}
