#pragma once
#include "platform/URegistryData.h"

#include <QString>
#include <functional>
#include <memory>

// File access for one hive file: cached reads and locked, atomic read-modify-write.
namespace RegistryHive {

// The hive as it is on disk now: the file is read on every call (a hand edit is seen at once) and
// parsed only when its bytes changed. A missing or unreadable file is an empty hive.
[[nodiscard]] std::shared_ptr<const THiveData> load(const QString& file);

// True when the program may write the file (its folder can be created or written, and an existing
// file is writable).
[[nodiscard]] bool writable(const QString& file);

// Applies `change` to the current file contents under an exclusive lock and, when it returns true,
// writes the result to a temporary file and renames it over the hive. New files get `newFileMode`.
// Throws ERegistryException when the folder, lock or file cannot be written.
bool modify(const QString& file, const QString& title, int newFileMode, const std::function<bool(THiveData&)>& change);

} // namespace RegistryHive
