/*
 * Decides whether a folder belongs to removable media or to a connected device, so that it is
 * never treated as a backup. Each test tries several spellings of the folder: as written, and with
 * its links resolved. The removable test matches them against the current volume list, and the
 * device test looks for the identity file both in the folder and at its volume's root.
 */
#include "backup/UBackupFolders.h"

#include "platform/UPaths.h"
#include "platform/UVolume.h"
#include "platform/UVolumes.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString IdentityFile = QStringLiteral("DeviceInfo.txt");

// The folder as written (made absolute and clean) and, when it exists, with its links resolved;
// each with a trailing delimiter.
QStringList spellings(const QString& Folder) {
    const QString absolute = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    QStringList result{Paths::includeTrailingDelimiter(absolute)};
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing folder is compared
    // only as written.
    if (!canonical.isEmpty())
        result << Paths::includeTrailingDelimiter(canonical);
    return result;
}

// One folder inside the other, or both the same.
bool nested(const QString& A, const QString& B) {
    // Both sides end in a delimiter, so "C:/ab/" does not count as inside "C:/a/"; the comparison
    // is case-sensitive.
    return A.startsWith(B) || B.startsWith(A);
}

} // namespace

bool BackupFolders::IsOnRemovableMedium(const QString& Folder) {
    if (Folder.trimmed().isEmpty())
        return false;
    const QStringList folder = spellings(Folder);
    for (const TVolume& volume : Volumes::current()) {
        if (volume.Root.isEmpty() || (volume.Kind != vkRemovable && volume.Kind != vkOptical))
            continue;
        for (const QString& root : spellings(volume.Root))
            for (const QString& path : folder)
                if (nested(path, root))
                    return true;
    }
    return false;
}

bool BackupFolders::IsOnDeviceDrive(const QString& Folder) {
    if (Folder.trimmed().isEmpty())
        return false;
    for (const QString& path : spellings(Folder)) {
        if (!QFileInfo(path + IdentityFile).isFile())
            continue;
        const std::optional<TVolume> volume = Volumes::volumeOf(path);
        // Both the folder itself and its volume's root must hold the identity file; one without
        // the other does not count.
        if (volume && !volume->Root.isEmpty() && QFileInfo(volume->Root + IdentityFile).isFile())
            return true;
    }
    return false;
}

bool BackupFolders::IsRefusedForDeletion(const QString& Folder) {
    return IsOnRemovableMedium(Folder) || IsOnDeviceDrive(Folder);
}
