#pragma once

// What went wrong while unpacking a package, as the Windows code the installer reports:
// 2 not found, 5 access denied (a link where a folder or file should be counts so), 13 damaged
// data or a wrong password, 21 the archive itself failed, 29 write fault, 32 in use, 110 open
// failed, 112 no room (a full disk, a quota, or a file too large for the file system).
namespace ZipErrors {
[[nodiscard]] int fromOpenErrno(int Errno);
[[nodiscard]] int fromWriteErrno(int Errno);
// A libzip error code (ZIP_ER_*) met while reading an entry.
[[nodiscard]] int fromZipError(int ZipError);
// Why an archive could not be opened: 13 for one whose entries contradict each other or overlap,
// 21 for anything else that is no readable zip archive.
[[nodiscard]] int fromOpenError(int ZipError);
} // namespace ZipErrors
