#include "platform/UBeneath.h"

#include "platform/WinErrors.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens every component below Root without following links; Last receives the final component.
int openParent(const QString& Root, const QString& Relative, QByteArray& Last) {
    QStringList parts = Relative.split('/', Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        errno = EINVAL;
        return -1;
    }
    Last = QFile::encodeName(parts.takeLast());
    return Beneath::openFolder(Root, parts.join('/'));
}

int removeAt(const QString& Root, const QString& Relative, int Flags) {
    QByteArray last;
    const int fd = openParent(Root, Relative, last);
    if (fd < 0)
        return winErrorFromErrno(errno);
    const int rc = ::unlinkat(fd, last.constData(), Flags);
    const int err = errno;
    ::close(fd);
    if (rc == 0)
        return WinError::Success;
    if ((Flags & AT_REMOVEDIR) && (err == ENOTEMPTY || err == EEXIST))
        return WinError::DirNotEmpty;
    return winErrorFromErrno(err);
}

} // namespace

int Beneath::openFolder(const QString& Root, const QString& Relative) {
    int fd = ::open(QFile::encodeName(Root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const QString& part : Relative.split('/', Qt::SkipEmptyParts)) {
        if (fd < 0)
            break;
        const int next =
            ::openat(fd, QFile::encodeName(part).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        ::close(fd);
        fd = next;
        errno = err;
    }
    return fd;
}

int Beneath::deleteFile(const QString& Root, const QString& Relative) {
    return removeAt(Root, Relative, 0);
}

int Beneath::removeFolder(const QString& Root, const QString& Relative) {
    return removeAt(Root, Relative, AT_REMOVEDIR);
}

int Beneath::renameNoReplace(int FromDir, const QByteArray& From, int ToDir, const QByteArray& To) {
    if (::renameat2(FromDir, From.constData(), ToDir, To.constData(), RENAME_NOREPLACE) == 0)
        return WinError::Success;
    if (errno == EXDEV)
        return WinError::NotSameDevice;
    if (errno != EINVAL && errno != ENOSYS)
        return winErrorFromErrno(errno);
    struct stat st {};
    if (::fstatat(ToDir, To.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return WinError::FileExists;
    if (::renameat(FromDir, From.constData(), ToDir, To.constData()) == 0)
        return WinError::Success;
    return errno == EXDEV ? WinError::NotSameDevice : winErrorFromErrno(errno);
}
