#pragma once
#include "platform/DateTime.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <ctime>
#include <stdexcept>

// File searches, recursive deletion and file times. Folder paths may be given with or without a
// trailing "/"; folder paths handed back end with "/". None of these follow a symbolic link below
// the folder they are given: a link is never searched or descended, and deletion removes only the
// link. The deleting routines act only on absolute paths, never on "/", and never remove the root
// of the volume that holds the path (VolumeRoot::rootOf) or anything above it.

// A file that exists could not be opened.
class EFileOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Appends the files of Folder whose names match Mask (a Windows mask). When Recursive, the
// subfolders matching Mask are searched first, depth first, so their files come before the folder's
// own. True when a file of this folder was added, or when List held anything after a subfolder search.
bool FindFiles(const QString& Folder, const QString& Mask, QStringList& List, bool Recursive);
// Appends the subfolders of Folder matching Mask (each with a trailing "/"); when Recursive each is
// searched first, so deeper folders come before their parents.
void FindDirectories(QStringList& List, const QString& Folder, const QString& Mask, bool Recursive);
// Deletes the files of Folder except hidden ones (names starting with ".") and special files (pipes,
// sockets, devices); failures are ignored. When Recursive, the same in every subfolder whose name does
// not start with "."; the folders stay.
void DeleteFilesInDirectory(const QString& Folder, bool Recursive);
// Removes the folder part of FileName and then each parent while removal succeeds (only empty
// folders go), stopping below the volume root, and, when StopFolder is given, below that folder:
// StopFolder and what lies above it stay, and nothing outside it is removed.
void RemoveEmptyDirectories(const QString& FileName, const QString& StopFolder = {});
// Deletes the files below Folder and removes every subfolder, then Folder itself and each parent that
// has become empty, stopping below the volume root. Hidden files keep their folders.
void DeleteDirectoryTree(const QString& Folder);
// Puts the file From in place of To in one step, replacing an existing To: a rename, or across
// file systems a complete copy beside To renamed over it, after which From is deleted. 0 or the
// Windows code of the failure (To is then as it was).
[[nodiscard]] int ReplaceFile(const QString& From, const QString& To);
// Copies the file From over To in one step: the copy is written beside To and renamed over it, so
// To is at every moment the old file or the whole copy. 0 or the Windows code of the failure.
[[nodiscard]] int CopyFileReplacing(const QString& From, const QString& To);
// 0 for a missing file, else its size; an existing file that cannot be opened raises EFileOpenError.
[[nodiscard]] qint64 GetLocalFileSize(const QString& FileName);
// A file time as a TDateTime in local time, or, with KeepAsIs, with its UTC fields taken as they
// are; 1900-01-01 for a time that cannot be converted.
[[nodiscard]] TDateTime FileTimeToDateTime(const QDateTime& FileTime, bool KeepAsIs = false);
[[nodiscard]] TDateTime FileTimeToDateTime(std::time_t FileTime, bool KeepAsIs = false);
