/*
 * Lists a folder tree through SafeFile handles and turns that listing into work for a copy.
 * ListTree opens the root and hands it to walk, which goes down one folder at a time.
 * CollectFilesExcluding filters the listing. CollectFileTransfers maps each remaining file from
 * the source root to the target root, and MakeFolders applies the same mapping to folders. The
 * only shared state is the test hook, which walk consults before it lists each folder.
 */
#include "backup/UBackupFiles.h"

#include "platform/UPaths.h"
#include "platform/USafeFile.h"

#include <QDir>
#include <QSet>

namespace {

// A function-local static, so the hook exists before any caller sets it; while it is empty, no
// listing is made to fail.
std::function<bool(const QString&)>& failureHook() {
    static std::function<bool(const QString&)> hook;
    return hook;
}

// Walks one open folder (path ending in "/"); false with Result set when a folder cannot be read.
bool walk(const TFileHandle& Folder, const QString& Path, QStringList* Files, QStringList* Folders, QStringList* Others,
          TListResult& Result) {
    std::vector<TDirEntry> entries;
    if ((failureHook() && failureHook()(Path)) || !SafeFile::List(Folder, entries, true).Ok()) {
        Result = {5, Path};
        return false;
    }
    // Sorting by name ignoring case makes the output order independent of the order in which the
    // system returns entries.
    std::sort(entries.begin(), entries.end(), [](const TDirEntry& a, const TDirEntry& b) {
        return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
    });
    for (const TDirEntry& entry : entries) {
        if (entry.Kind == TEntryKind::ekFile) {
            if (Files)
                *Files << Path + entry.Name;
        } else if (entry.Kind == TEntryKind::ekFolder) {
            // A folder is appended before its own contents are walked, so in Folders every parent
            // comes before its children, and a Make called in list order meets each parent first.
            const QString sub = Path + entry.Name + QStringLiteral("/");
            if (Folders)
                *Folders << sub;
            TFileHandle handle;
            // The subfolder is opened relative to the parent's open handle, not by its full path
            // string.
            if (!SafeFile::OpenAt(Folder, entry.Name, SafeFile::TOpenKind::okFolder, handle).Ok()) {
                Result = {5, sub};
                return false;
            }
            if (!walk(handle, sub, Files, Folders, Others, Result))
                return false;
        } else if (Others) {
            *Others << Path + entry.Name;
        }
    }
    return true;
}

} // namespace

namespace BackupFiles {

TListResult ListTree(const QString& Root, QStringList* Files, QStringList* Folders, QStringList* Others) {
    TListResult result;
    const QString root = Paths::includeTrailingDelimiter(Root);
    TFileHandle handle;
    if (!SafeFile::OpenPath(root, SafeFile::TOpenKind::okFolder, handle).Ok())
        return {15, root};
    // walk's answer is not needed here: on failure walk has already written the folder into
    // result, and result stays Ok when the whole tree was read.
    walk(handle, root, Files, Folders, Others, result);
    return result;
}

TListResult CollectFilesExcluding(const QString& Root, const QStringList& Exclusions, QStringList& List,
                                  QStringList* Folders) {
    QStringList files;
    const TListResult result = ListTree(Root, &files, Folders);
    if (!result.Ok())
        return result;
    QSet<QString> excluded;
    for (const QString& entry : Exclusions)
        if (const auto path = Paths::joinRelative(Paths::excludeTrailingDelimiter(Root), entry))
            excluded.insert(path->toCaseFolded());
    // Each entry removes only the first file of its path.
    for (const QString& file : std::as_const(files)) {
        const QString folded = file.toCaseFolded();
        // remove answers true only while the folded path is still in the set, so a second listed
        // file that folds to the same path is kept.
        if (excluded.remove(folded))
            continue;
        List << file;
    }
    return result;
}

TListResult CollectFileTransfers(const QString& SourceRoot, const QString& TargetRoot, const QStringList& Exclusions,
                                 std::vector<TFileTransfer>& Transfers, QStringList* Folders) {
    QStringList files;
    const TListResult result = CollectFilesExcluding(SourceRoot, Exclusions, files, Folders);
    const QString source = Paths::includeTrailingDelimiter(SourceRoot);
    const QString target = Paths::includeTrailingDelimiter(TargetRoot);
    for (const QString& file : std::as_const(files))
        Transfers.push_back({file, target + file.mid(source.size())});
    return result;
}

int CopyDirectoryTree(const QString& SourceRoot, const QString& TargetRoot,
                      const std::function<int(const QString& Folder)>& Make) {
    QStringList folders;
    (void)ListTree(SourceRoot, nullptr, &folders);
    return MakeFolders(folders, SourceRoot, TargetRoot, Make);
}

int MakeFolders(const QStringList& Folders, const QString& SourceRoot, const QString& TargetRoot,
                const std::function<int(const QString& Folder)>& Make) {
    constexpr int NotReady = 21;
    const QStringList& folders = Folders;
    const QString source = Paths::includeTrailingDelimiter(SourceRoot);
    const QString target = Paths::includeTrailingDelimiter(TargetRoot);
    for (const QString& folder : std::as_const(folders)) {
        // Same mapping as for files: the folder's path after the source root is put under the
        // target root.
        const QString made = target + folder.mid(source.size());
        // Without Make, mkpath's answer is dropped; with Make, any answer other than NotReady goes
        // on to the next folder.
        if (!Make)
            QDir().mkpath(made);
        else if (Make(made) == NotReady)
            return NotReady;
    }
    return 0;
}

void SetListFailureHook(std::function<bool(const QString& Folder)> Hook) {
    failureHook() = std::move(Hook);
}

} // namespace BackupFiles
