#include "device/drives/URemovableDriveFileOperation.h"

#include "foundation/UGuiInterfaces.h"
#include "platform/UBeneath.h"
#include "platform/UPaths.h"
#include "platform/UWriteAll.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 CopyBlock = 1 << 20;

// An open folder descriptor that closes itself.
class TFolderFd {
public:
    explicit TFolderFd(const QString& Folder)
        : FFd(::open(QFile::encodeName(Folder.isEmpty() ? QStringLiteral(".") : Folder).constData(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~TFolderFd() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFolderFd(const TFolderFd&) = delete;
    TFolderFd& operator=(const TFolderFd&) = delete;
    [[nodiscard]] int fd() const { return FFd; }

private:
    int FFd;
};

// A missing folder is a missing path, as the system the codes come from reports it.
int folderError(int Errno) {
    return Errno == ENOENT ? WinError::PathNotFound : winErrorFromErrno(Errno);
}

// Copies up to Count bytes of Stream to Fd in fixed blocks; Copied counts what was written whole.
// Error receives the Windows code of a failed read or write.
bool copyBlocks(QIODevice& Stream, int Fd, qint64 Count, QByteArray& Buffer, qint64& Copied, int& Error) {
    while (Count > 0) {
        const qint64 n = Stream.read(Buffer.data(), std::min(Count, qint64(Buffer.size())));
        if (n < 0) {
            Error = WinError::ReadFault;
            return false;
        }
        if (n == 0)
            return true;
        if (const int err = WriteAll(Fd, Buffer.constData(), size_t(n)); err != 0) {
            Error = winErrorFromErrno(err);
            return false;
        }
        Copied += n;
        Count -= n;
    }
    return true;
}

thread_local TFlushBatch* CurrentBatch = nullptr;

QByteArray siblingName(const QString& Name) {
    return QFile::encodeName("." + Name + "." + QString::number(QRandomGenerator::global()->bounded(1000000)) + ".tmp");
}
} // namespace

int TRemovableDriveFileOperation::DeleteFile(const QString& FileName) {
    return ::unlink(QFile::encodeName(FileName).constData()) == 0 ? WinError::Success : winErrorFromErrno(errno);
}

int TRemovableDriveFileOperation::MoveFile(const QString& OldFileName, const QString& NewFileName) {
    const TFolderFd from(Paths::folderOf(OldFileName));
    const TFolderFd to(Paths::folderOf(NewFileName));
    if (from.fd() < 0 || to.fd() < 0)
        return folderError(errno);
    const QByteArray oldName = QFile::encodeName(Paths::fileNameOf(OldFileName));
    const QByteArray newName = QFile::encodeName(Paths::fileNameOf(NewFileName));
    int rc = Beneath::renameNoReplace(from.fd(), oldName, to.fd(), newName);
    if (rc == WinError::FileExists)
        return WinError::AlreadyExists;
    if (rc == WinError::NotSameDevice) {
        // Another medium: copy, then delete the source once the copy is on the medium.
        const int in = ::openat(from.fd(), oldName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0)
            return winErrorFromErrno(errno);
        struct stat st {};
        if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(in);
            return WinError::NotSameDevice;
        }
        const int out = ::openat(to.fd(), newName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 st.st_mode & 07777);
        if (out < 0) {
            const int err = errno;
            ::close(in);
            return err == EEXIST ? WinError::AlreadyExists : winErrorFromErrno(err);
        }
        QFile source;
        (void)source.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        QByteArray buffer(CopyBlock, Qt::Uninitialized);
        qint64 copied = 0;
        rc = WinError::Success;
        if (!copyBlocks(source, out, st.st_size, buffer, copied, rc) || copied != st.st_size)
            rc = rc != WinError::Success ? rc : WinError::WriteFault;
        if (rc == WinError::Success && ::fsync(out) != 0)
            rc = winErrorFromErrno(errno);
        ::close(out);
        if (rc != WinError::Success) {
            ::unlinkat(to.fd(), newName.constData(), 0);
            return rc;
        }
        (void)::unlinkat(from.fd(), oldName.constData(), 0);
    }
    if (rc == WinError::Success) {
        ::fsync(to.fd());
        ::fsync(from.fd());
    }
    return rc;
}

int TRemovableDriveFileOperation::ReadFile(const QString& FileName, std::unique_ptr<QIODevice>& Stream, IProgress*) {
    Stream.reset();
    const QByteArray name = QFile::encodeName(FileName);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT ? WinError::FileNotFound : winErrorFromErrno(errno);
    if (S_ISDIR(st.st_mode))
        return WinError::AccessDenied;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return winErrorFromErrno(errno);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return WinError::AccessDenied;
    }
    Stream = std::move(file);
    return WinError::Success;
}

int TRemovableDriveFileOperation::WriteFile(const QString& FileName, QIODevice& Stream, IProgress* Progress) {
    const QString name = Paths::fileNameOf(FileName);
    const TFolderFd folder(Paths::folderOf(FileName));
    if (name.isEmpty())
        return WinError::AccessDenied;
    if (folder.fd() < 0)
        return folderError(errno);
    const QByteArray target = QFile::encodeName(name);
    // An existing read-only file or a folder of that name cannot be opened for writing.
    struct stat old {};
    const bool exists = ::fstatat(folder.fd(), target.constData(), &old, 0) == 0;
    if (exists && (S_ISDIR(old.st_mode) || (S_ISREG(old.st_mode) && !(old.st_mode & S_IWUSR))))
        return WinError::AccessDenied;

    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = siblingName(name);
        fd = ::openat(folder.fd(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return winErrorFromErrno(errno);
    if (exists && S_ISREG(old.st_mode))
        (void)::fchmod(fd, old.st_mode & 07777);

    int rc = WinError::Success;
    const qint64 size = Stream.size();
    QByteArray buffer(std::min<qint64>(CopyBlock, std::max<qint64>(size, 1)), Qt::Uninitialized);
    qint64 copied = 0;
    if (!Stream.seek(0)) {
        rc = WinError::ReadFault;
    } else if (!Progress) {
        if (!copyBlocks(Stream, fd, size, buffer, copied, rc) || copied != size)
            rc = rc != WinError::Success ? rc : WinError::WriteFault;
    } else {
        // About ten reports per file: a tenth of the stream, rounded, in whole KiB, plus one KiB.
        const qint64 tenth = (qint64(std::nearbyint(double(size) / 10.0)) / 1024 + 1) * 1024;
        bool aborted = false;
        while (copied < size && !aborted) {
            const qint64 before = copied;
            if (!copyBlocks(Stream, fd, std::min(tenth, size - copied), buffer, copied, rc))
                break;
            if (copied == before)
                break;
            Progress->SetProgress(uint8_t(copied * 100 / size), aborted);
        }
        if (rc == WinError::Success)
            rc = aborted ? WinError::Cancelled : (copied == size ? WinError::Success : WinError::WriteFault);
    }
    const bool batched = TFlushBatch::Active();
    if (rc == WinError::Success && !batched && ::fsync(fd) != 0)
        rc = winErrorFromErrno(errno);
    if (::close(fd) != 0 && rc == WinError::Success)
        rc = winErrorFromErrno(errno);
    if (rc == WinError::Success && ::renameat(folder.fd(), temp.constData(), folder.fd(), target.constData()) != 0)
        rc = winErrorFromErrno(errno);
    if (rc != WinError::Success) {
        ::unlinkat(folder.fd(), temp.constData(), 0);
        return rc;
    }
    return batched || ::fsync(folder.fd()) == 0 ? WinError::Success : winErrorFromErrno(errno);
}

int TRemovableDriveFileOperation::ForceDirectories(const QString&, const QString& DirName) {
    const QString path = QDir::cleanPath(DirName);
    if (!path.startsWith('/'))
        return WinError::PathNotFound;
    QString current;
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
        const QString parent = current.isEmpty() ? QStringLiteral("/") : current;
        current += "/" + part;
        const QByteArray encoded = QFile::encodeName(current);
        if (::mkdir(encoded.constData(), 0777) == 0) {
            // The new folder's entry in its parent must reach the medium like the files put into it.
            const TFolderFd folder(parent);
            if (folder.fd() >= 0)
                ::fsync(folder.fd());
            continue;
        }
        if (errno != EEXIST)
            return winErrorFromErrno(errno);
        struct stat st {};
        if (::stat(encoded.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return WinError::AlreadyExists;
    }
    return WinError::Success;
}

bool TRemovableDriveFileOperation::DirectoryExists(const QString& Dir) {
    return QFileInfo(Dir).isDir();
}

bool TRemovableDriveFileOperation::FileExists(const QString& FileName) {
    return QFileInfo(FileName).isFile();
}

int64_t TRemovableDriveFileOperation::GetFileSize(const QString& FileName) {
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st {};
    const int64_t size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
    ::close(fd);
    return size;
}

TFlushBatch::TFlushBatch() : FOuter(CurrentBatch) {
    CurrentBatch = this;
}

TFlushBatch::~TFlushBatch() {
    CurrentBatch = FOuter;
}

bool TFlushBatch::Active() {
    return CurrentBatch != nullptr;
}

int TFlushBatch::Flush(const QString& Folder) {
    const TFolderFd folder(Folder);
    if (folder.fd() < 0)
        return folderError(errno);
    return ::syncfs(folder.fd()) == 0 ? WinError::Success : winErrorFromErrno(errno);
}
