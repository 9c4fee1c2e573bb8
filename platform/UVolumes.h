#pragma once
#include "platform/UVolume.h"

#include <optional>

// The one place that answers which volumes exist, which drive letter names which root, and which
// volume holds a path. Wherever the program thinks "F:\", it asks here for F's root.
//
// Volumes come from the simulated source while TREKORA_DRIVES names a folder, otherwise from the
// Linux mount table. The set is what the last rescan saw (the first query scans once); the volume
// monitor and the drive list rescan. Letters stay with a volume across rescans. Safe to call from
// any thread.
namespace Volumes {

// Scans the source again, gives letters and returns the new set.
TVolumeList rescan();
// The set of the last scan.
[[nodiscard]] TVolumeList current();

[[nodiscard]] std::optional<TVolume> byLetter(QChar Letter);
// Root of the drive letter with a trailing "/"; empty when no medium is mounted under it.
[[nodiscard]] QString rootOfLetter(QChar Letter);
// The mounted volume whose root holds Path (the deepest one), by the paths alone.
[[nodiscard]] std::optional<TVolume> volumeOf(const QString& Path);
// Bit n set when the letter 'A' + n names a volume, as the logical-drive mask has it.
[[nodiscard]] uint32_t logicalDriveMask();

// Whether Volume's root is still that volume: the folder is there with the device and inode it had,
// and a simulated slot still holds its medium. Nothing may be written through a root that is not.
[[nodiscard]] bool isLive(const TVolume& Volume);
// Total and free bytes now; false (and -1) when the volume is not live or the sizes are unknown.
[[nodiscard]] bool querySpace(const TVolume& Volume, int64_t& Total, int64_t& Free);

// Makes deletions stop at a simulated volume's folder and never touch the drives folder itself
// (VolumeRoot). Done by the first use of this table; callable earlier.
void installVolumeRootProvider();

} // namespace Volumes
