/*
 * File-system helpers for absolute POSIX paths: listing files and folders by a Windows-style mask,
 * deleting files and whole trees, removing folders left empty, copying and moving files while
 * returning Windows error codes, and converting file times to day counts. Listing and deletion
 * recurse through ListDirectory, and each folder path they pass on ends in '/'.
 * DeleteDirectoryTree first deletes the files, then lists the subfolders, then climbs through
 * RemoveEmptyDirectories. Each public entry point that walks or removes folders returns without
 * acting on a relative path.
 */
#include "foundation/UFileRoutines.h"

#include "platform/UAtomicReplace.h"
#include "platform/UDirListing.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/UVolumeRoot.h"
#include "platform/UWindowsMask.h"
#include "platform/UWriteAll.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>

namespace {
// Refuses what a recursive deletion must never start from: relative paths (an empty folder would
// otherwise name the working folder or "/"), the file-system root, and a folder that is a link.
bool mayDeleteIn(const QString& folder) {
    if (!folder.startsWith('/'))
        return false;
    const QString cleaned = QDir::cleanPath(folder);
    return cleaned != "/" && EntryKindOf(cleaned) == TEntryKind::ekFolder;
}

// Entries named with a leading dot, whether files or folders, are left alone by deletion.
bool isHidden(const QString& name) {
    return name.startsWith('.');
}

// Files and links of this folder go first, then subfolders are entered. Folders themselves are
// never removed here.
void deleteFilesIn(const QString& base, bool recursive) {
    const std::vector<TDirEntry> entries = ListDirectory(base);
    for (const TDirEntry& entry : entries) {
        if (isHidden(entry.Name))
            continue;
        // unlink removes a link itself, never what it points to.
        if (entry.Kind == TEntryKind::ekFile || entry.Kind == TEntryKind::ekSymLink)
            (void)SafeFile::RemovePath(base + entry.Name);
    }
    if (!recursive)
        return;
    for (const TDirEntry& entry : entries) {
        if (entry.Kind == TEntryKind::ekFolder && !isHidden(entry.Name))
            deleteFilesIn(base + entry.Name + "/", true);
    }
}

// Only subfolders whose own names match the mask are entered, so "*.txt" descends only into
// folders named like that. Their files are listed before this folder's files. followTop applies to
// the top folder alone.
bool findFilesIn(const QString& base, const QString& mask, QStringList& list, bool recursive, bool followTop) {
    const std::vector<TDirEntry> entries = ListDirectory(base, followTop);
    bool found = false;
    if (recursive) {
        for (const TDirEntry& entry : entries) {
            if (entry.Kind != TEntryKind::ekFolder || !MatchesWindowsMask(entry.Name, mask))
                continue;
            findFilesIn(base + entry.Name + "/", mask, list, true, false);
            found = !list.isEmpty();
        }
    }
    for (const TDirEntry& entry : entries) {
        if (entry.Kind == TEntryKind::ekFile && MatchesWindowsMask(entry.Name, mask)) {
            list << base + entry.Name;
            found = true;
        }
    }
    return found;
}

// Each folder is appended after everything beneath it, so "base/a/b/" comes before "base/a/".
void findDirectoriesIn(QStringList& list, const QString& base, const QString& mask, bool recursive, bool followTop) {
    for (const TDirEntry& entry : ListDirectory(base, followTop)) {
        if (entry.Kind != TEntryKind::ekFolder || !MatchesWindowsMask(entry.Name, mask))
            continue;
        const QString folder = base + entry.Name + "/";
        if (recursive)
            findDirectoriesIn(list, folder, mask, true, false);
        list << folder;
    }
}

// Day count since 1899-12-30 plus the time of day as a fraction. For example, 1900-01-01 06:00
// gives 2.25.
TDateTime fieldsToDateTime(const QDate& date, const QTime& time) {
    constexpr double MsPerDay = 86400000.0;
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date)) + time.msecsSinceStartOfDay() / MsPerDay;
}
} // namespace

bool FindFiles(const QString& Folder, const QString& Mask, QStringList& List, bool Recursive) {
    if (!Folder.startsWith('/'))
        return false;
    return findFilesIn(Paths::includeTrailingDelimiter(Folder), Mask, List, Recursive, true);
}

void FindDirectories(QStringList& List, const QString& Folder, const QString& Mask, bool Recursive) {
    if (Folder.startsWith('/'))
        findDirectoriesIn(List, Paths::includeTrailingDelimiter(Folder), Mask, Recursive, true);
}

void DeleteFilesInDirectory(const QString& Folder, bool Recursive) {
    if (mayDeleteIn(Folder))
        deleteFilesIn(Paths::includeTrailingDelimiter(Folder), Recursive);
}

// Climbs from the folder of FileName while that folder lies strictly inside both its volume root
// and StopFolder, stopping at the first folder that cannot be removed. For example, file
// "/d/x/y/f" with StopFolder "/d" removes "/d/x/y" and then "/d/x" if empty, but never "/d".
void RemoveEmptyDirectories(const QString& FileName, const QString& StopFolder) {
    const QString folder = Paths::folderOf(FileName);
    if (!folder.startsWith('/'))
        return;
    QString current = QDir::cleanPath(folder);
    const QString root = VolumeRoot::rootOf(current);
    const QString stop = StopFolder.isEmpty() ? QString() : QDir::cleanPath(StopFolder);
    // rmdir neither follows a link nor removes a folder that still holds anything.
    while (Paths::isStrictlyInside(current, root) && (stop.isEmpty() || Paths::isStrictlyInside(current, stop)) &&
           SafeFile::RemoveEmptyFolderPath(current).Ok())
        current = QDir::cleanPath(Paths::folderOf(current));
}

void DeleteDirectoryTree(const QString& Folder) {
    if (!mayDeleteIn(Folder))
        return;
    const QString base = Paths::includeTrailingDelimiter(Folder);
    // Files go first, so that the folders can be empty when the climb reaches them.
    DeleteFilesInDirectory(base, true);
    QStringList folders;
    findDirectoriesIn(folders, base, "*.*", true, false);
    for (qsizetype i = folders.size() - 1; i >= 0; --i)
        RemoveEmptyDirectories(folders[i]);
    // Also when there was no subfolder to start the climb from.
    RemoveEmptyDirectories(base);
}

// Copies into a temporary file through TAtomicReplace in the target's folder and commits it over
// To. A missing target folder gives PathNotFound.
int CopyFileReplacing(const QString& From, const QString& To) {
    TFileHandle source;
    if (const SafeFile::TFileStatus st = SafeFile::OpenPath(From, SafeFile::TOpenKind::okRead, source); !st.Ok())
        return st.Code();
    TFileHandle folder;
    if (const SafeFile::TFileStatus st = SafeFile::OpenPath(Paths::folderOf(To), SafeFile::TOpenKind::okFolder, folder);
        !st.Ok())
        return st.Errno() == ENOENT ? WinError::PathNotFound : st.Code();
    SafeFile::TAtomicReplace replace;
    if (const SafeFile::TFileStatus st = replace.Begin(folder, QFileInfo(To).fileName()); !st.Ok())
        return st.Code();
    int64_t copied = 0;
    // INT64_MAX asks for everything up to the source's end. The errno from CopyRange is turned
    // into a Windows code.
    if (const int err = CopyRange(source.Get(), 0, replace.File(), INT64_MAX, copied); err != 0)
        return SafeFile::TFileStatus(err).Code();
    const SafeFile::TFileStatus st = replace.Commit();
    // A failed commit still counts as success when Replaced() reports that the target was already
    // swapped.
    return st.Ok() || replace.Replaced() ? WinError::Success : st.Code();
}

// A missing path or a folder gives 0. Only an existing file that cannot be opened throws.
qint64 GetLocalFileSize(const QString& FileName) {
    if (!QFileInfo(FileName).isFile())
        return 0;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileOpenError("Cannot open file \"" + FileName.toStdString() + "\". " +
                             file.errorString().toStdString());
    return file.size();
}

// An invalid time gives Jan1900. KeepAsIs takes UTC fields, otherwise local ones; for example,
// 12:00 UTC in a UTC+2 zone becomes 14:00 unless KeepAsIs.
TDateTime FileTimeToDateTime(const QDateTime& FileTime, bool KeepAsIs) {
    if (!FileTime.isValid())
        return DateTimeScale::Jan1900;
    const QDateTime converted = KeepAsIs ? FileTime.toUTC() : FileTime.toLocalTime();
    if (!converted.isValid())
        return DateTimeScale::Jan1900;
    return fieldsToDateTime(converted.date(), converted.time());
}

// The time_t value is read as seconds since the Unix epoch in UTC.
TDateTime FileTimeToDateTime(std::time_t FileTime, bool KeepAsIs) {
    return FileTimeToDateTime(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(FileTime), Qt::UTC), KeepAsIs);
}

int ReplaceFile(const QString& From, const QString& To) {
    const SafeFile::TFileStatus renamed = SafeFile::RenamePath(From, To);
    if (renamed.Ok())
        return WinError::Success;
    // ENOENT counts as PathNotFound only when the target's folder is missing; a missing source
    // keeps the rename's own code.
    if (renamed.Errno() == ENOENT && !QFileInfo(Paths::folderOf(To)).isDir())
        return WinError::PathNotFound;
    // Only a rename across file systems (EXDEV) falls back to copying the data.
    if (renamed.Errno() != EXDEV)
        return renamed.Code();
    QFile source(From);
    QSaveFile target(To);
    if (!source.open(QIODevice::ReadOnly))
        return WinError::FileNotFound;
    if (!target.open(QIODevice::WriteOnly))
        return QFileInfo(Paths::folderOf(To)).isDir() ? WinError::AccessDenied : WinError::PathNotFound;
    while (!source.atEnd()) {
        // The data is copied in blocks of 1 << 20 bytes, that is 1 MiB.
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFileDevice::NoError)
            return WinError::ReadFault;
        if (target.write(block) != block.size())
            return WinError::WriteFault;
    }
    if (!target.commit())
        return WinError::WriteFault;
    // The source is removed only after the copy is committed, and the result of this removal is
    // not checked.
    QFile::remove(From);
    return WinError::Success;
}
