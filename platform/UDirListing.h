#pragma once
#include <QString>
#include <vector>

// One folder's entries as they are on disk, links not followed: a symbolic link is reported as a
// link whatever it points to, so callers that walk trees never leave the tree through one.
enum class TEntryKind { ekFile, ekFolder, ekSymLink, ekOther, ekMissing };

struct TDirEntry {
    QString Name;
    TEntryKind Kind;
};

// The entries of folder except "." and "..", sorted by name ignoring case; empty when unreadable.
// A folder that is itself a link is listed only with followFolderLink (a starting folder the user
// named); walks pass false on the way down, so a folder swapped for a link after it was listed is
// not entered.
[[nodiscard]] std::vector<TDirEntry> ListDirectory(const QString& folder, bool followFolderLink = false);
// The kind of the entry at path itself (a link is ekSymLink).
[[nodiscard]] TEntryKind EntryKindOf(const QString& path);
