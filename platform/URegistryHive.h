#pragma once
#include "platform/URegistry.h"
#include "platform/URegistryData.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// File access for one hive file: cached reads and locked, atomic read-modify-write.
namespace RegistryHive {

// A hive holds the program's settings and backup sets: some KiB, more with many sets. Every write
// reads, parses and rewrites the whole hive on the user-interface thread (the settings at the end,
// a backup set's record, a plug-in's registration), so the cap is the size the program writes back
// within a second: bin/hive_write_bench measured 0.45-0.8 s for one value in a 4 MiB hive and
// 1.7 s at 6 MiB, on a machine loaded three times over (64 MiB took 8-13 s and 1.9 GB). A file
// larger than this is no hive: it is taken as damaged (and set aside as such) without being read,
// and a change that would take the hive past it is refused.
constexpr qint64 DefaultMaxFileBytes = 4 * 1024 * 1024;
// Sets the size above which a hive counts as damaged; tests lower it.
void SetMaxFileBytes(qint64 Bytes);

// The hive as it is on disk now. The parsed form is kept per file identity (device, inode, size,
// modification and change times) and the file is read again only when that changed, or while it
// is so new that a second edit within the file system's clock tick could hide behind an equal
// identity. A missing or unreadable file is an empty hive, and so is a damaged one (also one over
// the size limit).
[[nodiscard]] std::shared_ptr<const THiveData> load(const QString& file);

// True when the program may write the file (its folder can be created or written, and an existing
// file is writable).
[[nodiscard]] bool writable(const QString& file);

// Applies `change` to the current file contents under an exclusive lock and, when it returns true,
// writes the result to a temporary file and renames it over the hive. New files get `newFileMode`.
// A damaged file (also one over the size limit) is first renamed aside (damagedCopyName) and the
// change applied to an empty hive.
// Throws ERegistryException when the folder, lock or file cannot be written, when another
// process holds the lock longer than `lockTimeout`, or when the changed hive would be larger than
// the size limit (the file then stays as it was).
bool modify(const QString& file, const QString& title, int newFileMode, const std::function<bool(THiveData&)>& change,
            std::chrono::milliseconds lockTimeout = TRegistry::DefaultLockTimeout);

// The name a damaged hive is moved to: "<file>.damaged-<yyyyMMdd-hhmmss>", with "-<n>" added when
// that exists already.
[[nodiscard]] QString damagedCopyName(const QString& file);
// Where a damaged copy of the file was moved by this process since the last call ("" when none).
[[nodiscard]] QString takeDamagedCopy(const QString& file);

} // namespace RegistryHive
