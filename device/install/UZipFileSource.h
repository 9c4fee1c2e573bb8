#pragma once
#include <QString>

struct zip;

// Opens a zip archive read-only through a source of our own that reads the file in 1 MiB blocks:
// the library asks for a few KiB at a time, which straight from the file costs a system call each.
// Every reader of packages opens them here: an archive that fails the library's consistency check
// (each local header against its directory record, no two entries of one name) or whose entries
// overlap is refused. nullptr on failure, with ZipError set (ZIP_ER_*: ZIP_ER_INCONS or
// ZIP_ER_EXISTS for those); the caller discards the archive.
[[nodiscard]] zip* OpenZipArchive(const QString& FileName, int& ZipError);
