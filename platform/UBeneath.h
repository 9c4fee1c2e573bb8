#pragma once
#include "platform/USafeFile.h"

#include <QString>

// File operations on a path below a root that never follow a symbolic link below that root, so a
// link planted on removable media cannot send a deletion elsewhere. Relative paths use "/" and must
// already be checked (no "..", not absolute; see Paths::joinRelative). Results are Windows codes.
namespace Beneath {

// The folder Root/Relative opened for the primitives' *At calls. "" opens Root itself.
[[nodiscard]] SafeFile::TFileStatus openFolder(const QString& Root, const QString& Relative, TFileHandle& Folder);
// The folder Root/Relative opened as openFolder does, each missing folder on the way made first. A
// link anywhere below Root is refused (ELOOP), as is a file in the way (ENOTDIR).
[[nodiscard]] SafeFile::TFileStatus makeFolders(const QString& Root, const QString& Relative, TFileHandle& Folder);
// Deletes the file (or the link itself) Root/Relative.
[[nodiscard]] int deleteFile(const QString& Root, const QString& Relative);
// Removes the empty folder Root/Relative; a folder that is not empty gives 145.
[[nodiscard]] int removeFolder(const QString& Root, const QString& Relative);
// Renames From (in folder FromDir) to To (in folder ToDir) unless To exists; 80 when it does,
// 17 (ERROR_NOT_SAME_DEVICE) across file systems. File systems without no-replace renames get a
// check before a plain rename.
[[nodiscard]] int renameNoReplace(const TFileHandle& FromDir, const QString& From, const TFileHandle& ToDir,
                                  const QString& To);

} // namespace Beneath
