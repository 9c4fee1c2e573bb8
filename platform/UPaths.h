#pragma once
#include <QString>
#include <optional>

// Paths inside the program are native absolute paths with "/"; a folder keeps a trailing "/" wherever
// the stored Windows form keeps a trailing backslash. Backslash paths that arrive from device files,
// zip entries or the catalogue cross into native form only through joinRelative / resolveCaseInsensitive.
namespace Paths {
[[nodiscard]] QString includeTrailingDelimiter(const QString& path);
// A folder in the one form the program keeps it in, with its trailing "/"; an empty text (no
// folder) stays empty rather than becoming the root.
[[nodiscard]] QString asFolder(const QString& path);
// A path as a message names it: one longer than maxLength characters keeps its start and its end
// around "…", maxLength characters at most; a character of two UTF-16 units is never cut in half.
[[nodiscard]] QString shortenedForMessage(const QString& path, qsizetype maxLength = 120);
// Keeps "/" itself as it is: the file-system root has no shorter form.
[[nodiscard]] QString excludeTrailingDelimiter(const QString& path);
// The folder part of a path including its trailing "/" (empty when the path has no "/").
[[nodiscard]] QString folderOf(const QString& path);
// The last component of a path (empty for a folder path ending in "/").
[[nodiscard]] QString fileNameOf(const QString& path);
// True when path lies below root (root itself is not inside). Both are compared textually after cleaning.
[[nodiscard]] bool isStrictlyInside(const QString& path, const QString& root);

// Joins a relative path written with "\" (or "/") under root. Refused (nullopt): a ".." part, a path
// starting with a separator (absolute or UNC), any part holding ":" (drive letters and streams) or NUL.
// A root that is not absolute is refused as well. Empty and "." parts are skipped, so "" names root itself; a trailing
// separator is kept.
[[nodiscard]] std::optional<QString> joinRelative(const QString& root, const QString& relative);

// As joinRelative, but each component that does not exist with the exact spelling is replaced by an
// existing entry of the same name ignoring case (first in sorted order); components after the first
// missing one stay as written. For device files on case-sensitive file systems.
[[nodiscard]] std::optional<QString> resolveCaseInsensitive(const QString& root, const QString& relative);
// The existing file or folder named by relative under root, matched ignoring case; nullopt when none.
[[nodiscard]] std::optional<QString> findCaseInsensitive(const QString& root, const QString& relative);
} // namespace Paths
