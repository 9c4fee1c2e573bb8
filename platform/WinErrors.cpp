/*
 * Translates a POSIX errno value into one of the Windows result codes declared in WinError, using
 * one switch. Several errno values share one code, zero maps to Success, and ENOTEMPTY gives
 * AccessDenied, the same code as EACCES.
 */
#include "platform/WinErrors.h"

#include <cerrno>

int winErrorFromErrno(int err) {
    switch (err) {
    case 0:
        return WinError::Success;
    case ENOENT:
        return WinError::FileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return WinError::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return WinError::AccessDenied;
    case ENOMEM:
        return WinError::NotEnoughMemory;
    case ENODEV:
    case ENXIO:
        return WinError::InvalidDrive;
    case EIO:
        return WinError::WriteFault;
    case EBUSY:
    case ETXTBSY:
        return WinError::SharingViolation;
    case EEXIST:
        return WinError::FileExists;
    case ENOTEMPTY:
        return WinError::AccessDenied;
    case EINVAL:
        return WinError::InvalidParameter;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return WinError::DiskFull;
    case ECANCELED:
        return WinError::Cancelled;
    case ETIMEDOUT:
        return WinError::Timeout;
    // Any errno not named above is reported as a write fault; EAGAIN, for example, becomes
    // WriteFault.
    default:
        return WinError::WriteFault;
    }
}
