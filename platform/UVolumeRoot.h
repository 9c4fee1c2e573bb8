#pragma once
#include <QString>
#include <functional>
#include <optional>

// The root of the volume that holds a path: the folder that recursive deletions never remove and
// never climb above. A provider (the volume layer, for its simulated drives) may answer first;
// otherwise it is the mount point, found where the device number changes climbing upwards.
namespace VolumeRoot {
// Answers the volume root for a path it knows, or nullopt to leave the path to the mount-point rule.
using TVolumeRootProvider = std::function<std::optional<QString>(const QString& path)>;

// Installs the provider (an empty function removes it) and answers the one it replaces.
TVolumeRootProvider setProvider(TVolumeRootProvider provider);

// Cleaned absolute path without trailing "/" ("/" for the file-system root); empty for a path that
// is not absolute. Works for paths that do not exist yet, through their nearest existing folder.
[[nodiscard]] QString rootOf(const QString& path);
[[nodiscard]] QString mountPointOf(const QString& path);
} // namespace VolumeRoot
