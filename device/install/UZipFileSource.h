#pragma once
#include <QString>
#include <cstdint>

struct zip;

// The largest size an archive may declare for one entry or for all of them together: 2^47 bytes
// (128 TiB), the most the largest memory card format can hold. An archive that declares more is
// no package for any medium and is refused as a damaged one is.
constexpr uint64_t MaxDeclaredZipBytes = uint64_t(1) << 47;

// Opens a zip archive read-only through a source of our own. While it opens, every byte is read
// at most once: the end record, the central directory in one read and the fixed part of each local
// header in the order of the file are read for the layout check and kept for the library, which
// then finds them without reading again. After that the file is read in 1 MiB blocks: the library
// asks for a few KiB at a time, which straight from the file costs a system call each.
// Every reader of packages opens them here: an archive that fails the library's consistency check
// (each local header against its directory record, no two entries of one name), whose entries
// overlap, or that declares more than MaxDeclaredZipBytes is refused. nullptr on failure, with
// ZipError set (ZIP_ER_*: ZIP_ER_INCONS or ZIP_ER_EXISTS for those); the caller discards the archive.
[[nodiscard]] zip* OpenZipArchive(const QString& FileName, int& ZipError);

// Bytes read from archive files through OpenZipArchive's archives on the calling thread so far.
[[nodiscard]] uint64_t ZipBytesReadOnThisThread();
