/*
 * Turns POSIX errno values and libzip error codes into the Windows-style codes the installer
 * reports. Open and write errors share the no-room and denied groups, so both map them alike; an
 * open error can also be a sharing violation or a missing file. Other open errors end as
 * OpenFailed, other write errors as WriteFault.
 */
#include "device/install/UZipErrors.h"

#include "platform/WinErrors.h"

#include <cerrno>
#include <zip.h>

namespace {
constexpr int OpenFailed = 110;

bool isNoRoom(int Errno) {
    // EFBIG: a file of 4 GiB or more on FAT32; it must never pass as written.
    return Errno == ENOSPC || Errno == EDQUOT || Errno == EFBIG;
}

bool isDenied(int Errno) {
    return Errno == EACCES || Errno == EPERM || Errno == EROFS || Errno == EISDIR || Errno == ELOOP;
}
} // namespace

int ZipErrors::fromOpenErrno(int Errno) {
    if (isNoRoom(Errno))
        return WinError::DiskFull;
    if (isDenied(Errno))
        return WinError::AccessDenied;
    if (Errno == ETXTBSY || Errno == EBUSY)
        return WinError::SharingViolation;
    if (Errno == ENOENT)
        return WinError::FileNotFound;
    return OpenFailed;
}

int ZipErrors::fromWriteErrno(int Errno) {
    if (isNoRoom(Errno))
        return WinError::DiskFull;
    if (isDenied(Errno))
        return WinError::AccessDenied;
    return WinError::WriteFault;
}

// Damaged, encrypted or unsupported entry data gives InvalidData, a missing entry FileNotFound,
// and anything else, such as a read error, NotReady.
int ZipErrors::fromZipError(int ZipError) {
    switch (ZipError) {
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_INCONS:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_COMPNOTSUPP:
        return WinError::InvalidData;
    case ZIP_ER_NOENT:
        return WinError::FileNotFound;
    default:
        return WinError::NotReady;
    }
}

int ZipErrors::fromOpenError(int ZipError) {
    // Only an inconsistent archive or ZIP_ER_EXISTS counts as damaged; for example ZIP_ER_NOZIP
    // gives NotReady.
    return ZipError == ZIP_ER_INCONS || ZipError == ZIP_ER_EXISTS ? WinError::InvalidData : WinError::NotReady;
}
