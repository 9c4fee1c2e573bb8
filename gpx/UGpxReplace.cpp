// Stands in for the platform's atomic replace until that is available to this library; the one
// place of the GPX code that calls the file system directly.
#include "gpx/UGpxReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Closes a descriptor when it goes.
struct TFd {
    int Fd = -1;
    ~TFd() {
        if (Fd >= 0)
            ::close(Fd);
    }
};
} // namespace

bool GpxReplace::ReplaceFile(const QString& FileName, const QByteArray& Bytes, const TWriteFunction& Writer) {
    const QFileInfo info(FileName);
    const QByteArray name = QFile::encodeName(info.fileName());
    TFd folder;
    folder.Fd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.Fd < 0)
        return false;
    struct stat old {};
    if (::fstatat(folder.Fd, name.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode))
        return false;
    QByteArray sibling;
    TFd file;
    for (int attempt = 0; attempt < 16 && file.Fd < 0; ++attempt) {
        sibling = "." + name + "." + QByteArray::number(QRandomGenerator::global()->bounded(1000000)) + ".tmp";
        file.Fd = ::openat(folder.Fd, sibling.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.Fd < 0 && errno != EEXIST)
            return false;
    }
    if (file.Fd < 0)
        return false;
    const bool written = WriteAll(file.Fd, Bytes.constData(), static_cast<size_t>(Bytes.size()), Writer) == 0 &&
                         ::fchmod(file.Fd, old.st_mode & 07777) == 0 && ::fsync(file.Fd) == 0;
    const int fd = file.Fd;
    file.Fd = -1;
    if (::close(fd) != 0 || !written || ::renameat(folder.Fd, sibling.constData(), folder.Fd, name.constData()) != 0) {
        ::unlinkat(folder.Fd, sibling.constData(), 0);
        return false;
    }
    // The new name is durable once the folder is flushed; the file is in place either way.
    ::fsync(folder.Fd);
    return true;
}
