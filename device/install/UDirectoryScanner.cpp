/*
 * Lists a folder tree under one storage root into lists the caller owns, skipping any path already
 * listed. The constructor keeps the cleaned given root and its canonical form. ScanDirectory
 * checks the requested folder against them and seeds lower-case sets from the lists. It then
 * recurses through scan, which appends each folder after its contents.
 */
#include "device/install/UDirectoryScanner.h"

#include "platform/UDirListing.h"
#include "platform/UPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {
// Shared by every level of one scan; the sets hold lower-cased paths so that duplicate checks
// ignore letter case.
struct ScanState {
    QList<TScannedDirectory>& Dirs;
    QList<TScannedFile>& Files;
    QSet<QString> KnownDirs;  // lower case
    QSet<QString> KnownFiles; // lower case
    int Tag;
};

void scan(const QString& dir, bool recursive, ScanState& state) {
    for (const TDirEntry& entry : ListDirectory(dir)) {
        if (entry.Kind == TEntryKind::ekFolder) {
            const QString sub = dir + entry.Name + QLatin1Char('/');
            // A known sub-folder is not descended into again, yet it is still appended below,
            // which gives the double listing of a recursive scan.
            if (recursive && !state.KnownDirs.contains(sub.toLower()))
                scan(sub, recursive, state);
            state.Dirs.append({sub, state.Tag});
            state.KnownDirs.insert(sub.toLower());
        } else if (entry.Kind == TEntryKind::ekFile) {
            const QString file = dir + entry.Name;
            if (state.KnownFiles.contains(file.toLower()))
                continue;
            state.Files.append({file, QFileInfo(file).size()});
            state.KnownFiles.insert(file.toLower());
        }
    }
    state.Dirs.append({dir, state.Tag});
    state.KnownDirs.insert(dir.toLower());
}
} // namespace

TStorageScanner::TStorageScanner(const QString& Root)
    : FGivenRoot(Paths::includeTrailingDelimiter(QDir::cleanPath(Root))) {
    // canonicalFilePath is empty when Root does not exist, which leaves FRoot empty so that
    // IsInsideRoot refuses every folder.
    const QString canonical = QFileInfo(Root).canonicalFilePath();
    FRoot = canonical.isEmpty() ? QString() : Paths::includeTrailingDelimiter(canonical);
}

bool TStorageScanner::IsInsideRoot(const QString& Dir) const {
    if (FRoot.isEmpty())
        return false;
    // The canonical form resolves "..", "." and links in the parents, so a folder reached through a
    // link that points elsewhere is refused too.
    const QString canonical = QFileInfo(Dir).canonicalFilePath();
    return !canonical.isEmpty() && Paths::includeTrailingDelimiter(canonical).startsWith(FRoot);
}

void TStorageScanner::ScanDirectory(const QString& Dir, bool Recursive, QList<TScannedDirectory>& DirList,
                                    QList<TScannedFile>& FileList, int Tag) {
    const QString dir = Paths::includeTrailingDelimiter(Dir);
    const QString clean = QDir::cleanPath(Dir);
    const TEntryKind kind = EntryKindOf(clean);
    if (kind == TEntryKind::ekMissing) {
        // A missing folder is still recorded, as the device scan does; it simply holds nothing.
        const QString folder = Paths::includeTrailingDelimiter(clean);
        // A missing folder has no canonical path, so it is also checked against the root as it was
        // given.
        if (folder.startsWith(FGivenRoot) || (!FRoot.isEmpty() && folder.startsWith(FRoot)))
            DirList.append({dir, Tag});
        return;
    }
    if (kind != TEntryKind::ekFolder || !IsInsideRoot(clean))
        return;
    ScanState state{DirList, FileList, {}, {}, Tag};
    // Seeding from the lists means a second call with the same lists adds only what is new.
    for (const TScannedDirectory& d : DirList)
        state.KnownDirs.insert(d.Path.toLower());
    for (const TScannedFile& f : FileList)
        state.KnownFiles.insert(f.Path.toLower());
    scan(dir, Recursive, state);
}
