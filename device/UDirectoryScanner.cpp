/*
 * Collects the folders and files below one storage folder into lists the caller owns, and refuses
 * folders that resolve outside the storage root. TStorageScanner keeps the root in two forms,
 * cleaned and canonical. ScanDirectory checks the requested folder against both forms, fills
 * case-insensitive sets from what the lists already hold, then hands over to the recursive scan.
 * Because of those sets, several calls into the same lists add each file once. Folders are
 * appended after their contents, so the deepest come first, and each carries the caller's tag.
 */
#include "device/UDirectoryScanner.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {
QString withSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

struct ScanState {
    QList<TScannedDirectory>& Dirs;
    QList<TScannedFile>& Files;
    QSet<QString> KnownDirs;  // lower case
    QSet<QString> KnownFiles; // lower case
    int Tag;
};

// A subfolder already known by its lower-case path is not descended into again, which avoids
// repeat descents when the lists came in filled.
void scan(const QString& dir, bool recursive, ScanState& state) {
    const QDir folder(dir);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        // Links are excluded both by the entry filter and by this check, so their targets are not
        // scanned.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            const QString sub = withSlash(dir + entry.fileName());
            if (recursive && !state.KnownDirs.contains(sub.toLower()))
                scan(sub, recursive, state);
            state.Dirs.append({sub, state.Tag});
            state.KnownDirs.insert(sub.toLower());
        } else {
            const QString file = dir + entry.fileName();
            // Files compare case-insensitively, so "A.TXT" met after "a.txt" is dropped.
            if (state.KnownFiles.contains(file.toLower()))
                continue;
            state.Files.append({file, entry.size()});
            state.KnownFiles.insert(file.toLower());
        }
    }
    state.Dirs.append({dir, state.Tag});
    state.KnownDirs.insert(dir.toLower());
}
} // namespace

// FRoot stays empty when Root does not exist, and IsInsideRoot then refuses every folder.
TStorageScanner::TStorageScanner(const QString& Root) : FGivenRoot(withSlash(QDir::cleanPath(Root))) {
    const QString canonical = QFileInfo(Root).canonicalFilePath();
    FRoot = canonical.isEmpty() ? QString() : withSlash(canonical);
}

bool TStorageScanner::IsInsideRoot(const QString& Dir) const {
    if (FRoot.isEmpty())
        return false;
    // The canonical form resolves "..", "." and links in the parents, so a folder reached through a
    // link that points elsewhere is refused too.
    const QString canonical = QFileInfo(Dir).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    // Both sides end in "/", so root "/media/sd" accepts "/media/sd/Maps" but not "/media/sdx".
    return withSlash(canonical).startsWith(FRoot);
}

void TStorageScanner::ScanDirectory(const QString& Dir, bool Recursive, QList<TScannedDirectory>& DirList,
                                    QList<TScannedFile>& FileList, int Tag) {
    const QString dir = withSlash(Dir);
    ScanState state{DirList, FileList, {}, {}, Tag};
    for (const TScannedDirectory& d : DirList)
        state.KnownDirs.insert(d.Path.toLower());
    for (const TScannedFile& f : FileList)
        state.KnownFiles.insert(f.Path.toLower());
    const QString clean = QDir::cleanPath(Dir);
    if (!QFileInfo::exists(clean)) {
        // A missing folder is still recorded, as the device scan does; it simply holds nothing.
        if (withSlash(clean).startsWith(FGivenRoot) || (!FRoot.isEmpty() && withSlash(clean).startsWith(FRoot)))
            DirList.append({dir, Tag});
        return;
    }
    // A link, or a folder outside the root, adds nothing to either list.
    if (QFileInfo(clean).isSymLink() || !IsInsideRoot(clean))
        return;
    scan(dir, Recursive, state);
}
