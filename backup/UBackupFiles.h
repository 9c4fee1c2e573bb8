#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One file to copy.
struct TFileTransfer {
    QString SourcePath;
    QString TargetPath;
};

// The outcome of listing a tree: 0, or a Windows code and the folder that could not be read (15
// when the root itself is gone, 5 for a folder below it that cannot be opened or listed).
struct TListResult {
    int Code = 0;
    QString FileName;
    [[nodiscard]] bool Ok() const { return Code == 0; }
};

namespace BackupFiles {

// Every regular file (Files) and folder (Folders, may be null) below Root, full paths, folders
// ending in "/". Links and special files are neither listed nor entered. A folder that cannot be
// listed ends the walk with its name: a backup missing it must not count as complete.
// Links and special files go to Others when given (to delete them as they are).
TListResult ListTree(const QString& Root, QStringList* Files, QStringList* Folders, QStringList* Others = nullptr);

// The files below Root minus the exclusion entries. An entry is a relative file path joined under
// Root (a leading separator, "..", or a drive excludes nothing) and removes the first listed file of
// that path ignoring case; an entry naming a folder excludes nothing. Folders, when given, receives
// every folder below Root from the same listing.
TListResult CollectFilesExcluding(const QString& Root, const QStringList& Exclusions, QStringList& List,
                                  QStringList* Folders = nullptr);

// One transfer per listed file below SourceRoot: the target is TargetRoot + the file's path after
// SourceRoot.
TListResult CollectFileTransfers(const QString& SourceRoot, const QString& TargetRoot, const QStringList& Exclusions,
                                 std::vector<TFileTransfer>& Transfers, QStringList* Folders = nullptr);

// Makes every folder below SourceRoot under TargetRoot as well (empty folders survive a copy),
// through Make when given (the target drive's folder creation), else on this computer. Failures
// are not reported (a write into a missing folder fails with its own code), except a Make that
// answers 21: the target drive is gone, nothing more is made and 21 is the answer.
[[nodiscard]] int CopyDirectoryTree(const QString& SourceRoot, const QString& TargetRoot,
                                    const std::function<int(const QString& Folder)>& Make = {});
// The same for folders already listed below SourceRoot.
[[nodiscard]] int MakeFolders(const QStringList& Folders, const QString& SourceRoot, const QString& TargetRoot,
                              const std::function<int(const QString& Folder)>& Make = {});

// Test seam: answers true for a folder whose listing is to fail as unreadable.
void SetListFailureHook(std::function<bool(const QString& Folder)> Hook);

} // namespace BackupFiles
