#pragma once
#include <QString>

struct zip;

// Opens a zip archive read-only through a source of our own that reads the file in 1 MiB blocks:
// the library asks for a few KiB at a time, which straight from the file costs a system call each.
// nullptr on failure, with ZipError set (ZIP_ER_*); the caller discards the archive.
[[nodiscard]] zip* OpenZipArchive(const QString& FileName, int& ZipError);
