/*
 * Lists a folder's entries through SafeFile, opening it with or without following a final link,
 * and sorts them; EntryKindOf reports the kind of one path itself without following a link.
 */
#include "platform/UDirListing.h"

#include "platform/USafeFile.h"

#include <algorithm>

std::vector<TDirEntry> ListDirectory(const QString& folder, bool followFolderLink) {
    std::vector<TDirEntry> entries;
    TFileHandle dir;
    if (!SafeFile::OpenPath(folder, SafeFile::TOpenKind::okFolder, dir,
                            followFolderLink ? SafeFile::TLastLink::llFollow : SafeFile::TLastLink::llRefuse)
             .Ok())
        return entries;
    // An unreadable folder lists as empty; entries read before a failure still count.
    (void)SafeFile::List(dir, entries, true);
    // Names that differ ignoring case sort that way; names equal apart from case fall back to a
    // plain UTF-16 comparison, so "A" always lands before "a" and the order never depends on the
    // listing.
    std::sort(entries.begin(), entries.end(), [](const TDirEntry& a, const TDirEntry& b) {
        const int byCase = a.Name.compare(b.Name, Qt::CaseInsensitive);
        return byCase != 0 ? byCase < 0 : a.Name < b.Name;
    });
    return entries;
}

TEntryKind EntryKindOf(const QString& path) {
    SafeFile::TFileInfo info;
    (void)SafeFile::StatPath(path, info, SafeFile::TLastLink::llRefuse);
    return info.Kind;
}
