#pragma once
#include <QString>

// Where backups may lie. A backup is a copy on this computer: a folder on the device's flash, an
// SD card or a disc (or one holding such a drive's root) is never taken for one, so no backup,
// restore or deletion works on a device's own files as if they were a backup.
namespace BackupFolders {

// Whether Folder lies on a removable or optical volume of the last drive scan or contains the root
// of one. Links are followed as far as the folder exists.
[[nodiscard]] bool IsOnRemovableMedium(const QString& Folder);

// Whether Folder holds "DeviceInfo.txt" at its top and lies on a drive whose root holds one: a
// connected device's drive, whatever kind of volume the system calls it.
[[nodiscard]] bool IsOnDeviceDrive(const QString& Folder);

// A folder whose files a deletion may never touch: either of the above.
[[nodiscard]] bool IsRefusedForDeletion(const QString& Folder);

} // namespace BackupFolders
