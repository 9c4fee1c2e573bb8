#pragma once
#include <QString>

// The user's folders the program works in. Each answer ends with "/", or is empty when unknown.
namespace SpecialFolders {
[[nodiscard]] QString documents();
// Where per-user program data lives that is not roamed (XDG data home here).
[[nodiscard]] QString localAppData();

// The temporary folder the program puts its files in: a folder of this user only (mode 0700), made
// once per process under the system temporary folder and checked again on every call, so names
// the program predicts there cannot be planted or read by another user.
[[nodiscard]] QString privateTempDir();
// Makes (or accepts) "trekora-<uid>" under base. An existing entry that is not a real folder owned
// by this user is left alone and a fresh unique folder is made beside it instead. Empty on failure.
[[nodiscard]] QString makePrivateTempDir(const QString& base);
// True when path is a folder (not a link) owned by this user that no one else may enter.
[[nodiscard]] bool isPrivateFolder(const QString& path);
} // namespace SpecialFolders
