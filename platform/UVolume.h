#pragma once
#include <QChar>
#include <QIcon>
#include <QList>
#include <QString>
#include <cstdint>

// One mounted file system (or an empty drive slot) as the program sees it: what Windows calls a
// logical drive. Roots are native absolute folders with a trailing "/".

enum TVolumeKind { vkRemovable, vkOptical, vkFixed };

// Which folder a root is: device, inode and birth time (0 where the file system keeps none). A
// folder removed and made again, or a mount point left bare on the system disk, differs.
struct TRootIdentity {
    uint64_t Dev = 0;
    uint64_t Ino = 0;
    uint64_t BirthNs = 0;
    bool operator==(const TRootIdentity&) const = default;
};

// Where a volume was found; decides how its liveness and free space are checked later.
enum TVolumeOrigin { voSystem, voSimulated };

struct TVolume {
    // Stable identity of the volume while it stays: "/dev/sdb1", "/dev/sr0" or "sim:<folder>".
    QString DeviceId;
    // The whole disk holding it; a card reader keeps its disk while cards come and go.
    QString DiskId;
    // The USB device it hangs off ("" when none); volumes of one device share it.
    QString UsbDevice;
    // Mount folder with a trailing "/"; empty while the slot holds no medium.
    QString Root;
    // 'C'..'Z' once the letter table has given one; a null QChar when every letter is taken.
    QChar Letter;
    // A letter the volume asks for (simulated volumes only); a null QChar for none.
    QChar PreferredLetter;
    QString Label;
    QString FileSystem;
    TVolumeKind Kind = vkFixed;
    TVolumeOrigin Origin = voSystem;
    bool HasMedium = false;
    // Bytes as last scanned; -1 when unknown. Drive objects ask again live (Volumes::querySpace).
    int64_t TotalBytes = -1;
    int64_t FreeBytes = -1;
    // Volume serial as FAT and exFAT store it (the "1A2B-3C4D" volume id); 0 when the file system has none.
    uint32_t Serial = 0;
    // Root as it was scanned: once it differs, Root is no longer this volume (unmounted, leaving a
    // bare folder on the system disk, or a removed simulated folder).
    TRootIdentity RootId;
    // The .ini beside a simulated volume (it may not exist); consulted again for medium and sizes.
    QString SimIniPath;
};

using TVolumeList = QList<TVolume>;

// Where volumes come from. Each scan returns every volume without letters; the letter table gives them.
class IVolumeSource {
public:
    virtual ~IVolumeSource() = default;
    [[nodiscard]] virtual TVolumeList scan() = 0;
};

// The identity of a folder, without following a final symlink; false when it is no folder.
[[nodiscard]] bool statVolumeRoot(const QString& Root, TRootIdentity& Id);
// Total and free bytes of the file system holding Path (free: what an ordinary user may use).
[[nodiscard]] bool statVolumeSpace(const QString& Path, int64_t& Total, int64_t& Free);

// "Removable Disk", "CD Drive", "Local Disk": the shell's type name of a drive root.
[[nodiscard]] QString volumeKindText(TVolumeKind Kind);
// "LABEL (F:)", or the type name in place of a missing label.
[[nodiscard]] QString volumeDisplayName(const TVolume& Volume);
// The shell's icon of a drive of that kind.
[[nodiscard]] QIcon volumeIcon(TVolumeKind Kind);
