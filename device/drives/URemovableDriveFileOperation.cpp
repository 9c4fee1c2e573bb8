#include "device/drives/URemovableDriveFileOperation.h"

#include "foundation/UGuiInterfaces.h"
#include "platform/UAtomicReplace.h"
#include "platform/UBeneath.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/UWriteAll.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>

namespace {
constexpr qint64 CopyBlock = 1 << 20;

using SafeFile::TFileStatus;
using SafeFile::TOpenKind;

// The folder a full path names; "" is the working folder.
TFileStatus openFolder(const QString& Folder, TFileHandle& Handle) {
    return SafeFile::OpenPath(Folder.isEmpty() ? QStringLiteral(".") : Folder, TOpenKind::okFolder, Handle);
}

// A missing folder is a missing path, as the system the codes come from reports it.
int folderError(const TFileStatus& Status) {
    return Status.Errno() == ENOENT ? WinError::PathNotFound : Status.Code();
}

// Copies up to Count bytes of Stream to File in fixed blocks; Copied counts what was written whole.
// Error receives the Windows code of a failed read or write.
bool copyBlocks(QIODevice& Stream, const TFileHandle& File, qint64 Count, QByteArray& Buffer, qint64& Copied,
                int& Error) {
    while (Count > 0) {
        const qint64 n = Stream.read(Buffer.data(), std::min(Count, qint64(Buffer.size())));
        if (n < 0) {
            Error = WinError::ReadFault;
            return false;
        }
        if (n == 0)
            return true;
        if (const int err = WriteAll(File, Buffer.constData(), size_t(n)); err != 0) {
            Error = winErrorFromErrno(err);
            return false;
        }
        Copied += n;
        Count -= n;
    }
    return true;
}

thread_local TFlushBatch* CurrentBatch = nullptr;
} // namespace

int TRemovableDriveFileOperation::DeleteFile(const QString& FileName) {
    return SafeFile::RemovePath(FileName).Code();
}

int TRemovableDriveFileOperation::MoveFile(const QString& OldFileName, const QString& NewFileName) {
    TFileHandle from, to;
    const TFileStatus fromOpened = openFolder(Paths::folderOf(OldFileName), from);
    const TFileStatus toOpened = openFolder(Paths::folderOf(NewFileName), to);
    if (!toOpened.Ok())
        return folderError(toOpened);
    if (!fromOpened.Ok())
        return folderError(fromOpened);
    const QString oldName = Paths::fileNameOf(OldFileName);
    const QString newName = Paths::fileNameOf(NewFileName);
    int rc = Beneath::renameNoReplace(from, oldName, to, newName);
    if (rc == WinError::FileExists)
        return WinError::AlreadyExists;
    if (rc == WinError::NotSameDevice) {
        // Another medium: copy, then delete the source once the copy is on the medium.
        TFileHandle in;
        if (const TFileStatus st = SafeFile::OpenAt(from, oldName, TOpenKind::okRead, in); !st.Ok())
            return st.Code();
        SafeFile::TFileInfo info;
        if (!SafeFile::Stat(in, info).Ok() || info.Kind != TEntryKind::ekFile)
            return WinError::NotSameDevice;
        TFileHandle out;
        if (const TFileStatus st = SafeFile::OpenAt(to, newName, TOpenKind::okCreateNew, out, info.Mode); !st.Ok())
            return st.Errno() == EEXIST ? WinError::AlreadyExists : st.Code();
        QFile source;
        // The file owns the descriptor once it is open; until then the handle does.
        if (source.open(in.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            (void)in.Release();
        QByteArray buffer(CopyBlock, Qt::Uninitialized);
        qint64 copied = 0;
        rc = WinError::Success;
        if (!copyBlocks(source, out, info.Size, buffer, copied, rc) || copied != info.Size)
            rc = rc != WinError::Success ? rc : WinError::WriteFault;
        if (rc == WinError::Success)
            if (const TFileStatus st = SafeFile::Flush(out); !st.Ok())
                rc = st.Code();
        out.Reset();
        if (rc != WinError::Success) {
            (void)SafeFile::RemoveAt(to, newName);
            return rc;
        }
        (void)SafeFile::RemoveAt(from, oldName);
    }
    if (rc == WinError::Success) {
        (void)SafeFile::Flush(to);
        (void)SafeFile::Flush(from);
    }
    return rc;
}

int TRemovableDriveFileOperation::ReadFile(const QString& FileName, std::unique_ptr<QIODevice>& Stream, IProgress*) {
    Stream.reset();
    SafeFile::TFileInfo info;
    if (const TFileStatus st = SafeFile::StatPath(FileName, info); !st.Ok())
        return st.Code();
    if (info.Kind == TEntryKind::ekFolder)
        return WinError::AccessDenied;
    TFileHandle handle;
    if (const TFileStatus st = SafeFile::OpenPath(FileName, TOpenKind::okRead, handle); !st.Ok())
        return st.Code();
    auto file = std::make_unique<QFile>();
    if (!file->open(handle.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return WinError::AccessDenied;
    (void)handle.Release(); // the file closes it now
    Stream = std::move(file);
    return WinError::Success;
}

int TRemovableDriveFileOperation::WriteFile(const QString& FileName, QIODevice& Stream, IProgress* Progress) {
    const QString name = Paths::fileNameOf(FileName);
    TFileHandle folder;
    const TFileStatus opened = openFolder(Paths::folderOf(FileName), folder);
    if (name.isEmpty())
        return WinError::AccessDenied;
    if (!opened.Ok())
        return folderError(opened);
    // An existing read-only file or a folder of that name cannot be opened for writing.
    SafeFile::TFileInfo old;
    if (SafeFile::StatAt(folder, name, old, SafeFile::TLastLink::llFollow).Ok() &&
        (old.Kind == TEntryKind::ekFolder || (old.Kind == TEntryKind::ekFile && !old.OwnerCanWrite())))
        return WinError::AccessDenied;

    SafeFile::TReplaceOptions options;
    options.Flush = !TFlushBatch::Active();
    SafeFile::TAtomicReplace replace;
    if (const TFileStatus st = replace.Begin(folder, name, options); !st.Ok())
        return st.Code();

    int rc = WinError::Success;
    const qint64 size = Stream.size();
    // A file source is copied descriptor to descriptor, inside the kernel where it can be.
    auto* file = qobject_cast<QFile*>(&Stream);
    const int sourceFd = file ? file->handle() : -1;
    QByteArray buffer;
    if (sourceFd < 0)
        buffer = QByteArray(std::min<qint64>(CopyBlock, std::max<qint64>(size, 1)), Qt::Uninitialized);
    qint64 copied = 0;
    const auto copy = [&](qint64 Count) {
        if (sourceFd < 0)
            return copyBlocks(Stream, replace.File(), Count, buffer, copied, rc);
        int64_t done = 0;
        const int err = CopyRange(sourceFd, copied, replace.File(), Count, done);
        copied += done;
        if (err != 0)
            rc = winErrorFromErrno(err);
        return err == 0;
    };
    if (!Stream.seek(0)) {
        rc = WinError::ReadFault;
    } else if (!Progress) {
        if (!copy(size) || copied != size)
            rc = rc != WinError::Success ? rc : WinError::WriteFault;
    } else {
        // About ten reports per file: a tenth of the stream, rounded, in whole KiB, plus one KiB.
        const qint64 tenth = (qint64(std::nearbyint(double(size) / 10.0)) / 1024 + 1) * 1024;
        bool aborted = false;
        while (copied < size && !aborted) {
            const qint64 before = copied;
            if (!copy(std::min(tenth, size - copied)))
                break;
            if (copied == before)
                break;
            Progress->SetProgress(uint8_t(copied * 100 / size), aborted);
        }
        if (rc == WinError::Success)
            rc = aborted ? WinError::Cancelled : (copied == size ? WinError::Success : WinError::WriteFault);
    }
    // A replace that is not committed removes its sibling: the old file stays as it was.
    if (rc != WinError::Success)
        return rc;
    return replace.Commit().Code();
}

int TRemovableDriveFileOperation::ForceDirectories(const QString&, const QString& DirName) {
    const QString path = QDir::cleanPath(DirName);
    if (!path.startsWith('/'))
        return WinError::PathNotFound;
    QString current;
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
        const QString parent = current.isEmpty() ? QStringLiteral("/") : current;
        current += "/" + part;
        const TFileStatus made = SafeFile::MakeFolderPath(current);
        if (made.Ok()) {
            // The new folder's entry in its parent must reach the medium like the files put into it;
            // under a batch its one flush of the file system takes it along.
            if (!TFlushBatch::Active())
                (void)SafeFile::FlushFolder(parent);
            continue;
        }
        if (made.Errno() != EEXIST)
            return made.Code();
        SafeFile::TFileInfo info;
        if (!SafeFile::StatPath(current, info).Ok() || info.Kind != TEntryKind::ekFolder)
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
    TFileHandle file;
    SafeFile::TFileInfo info;
    if (!SafeFile::OpenPath(FileName, TOpenKind::okRead, file).Ok() || !SafeFile::Stat(file, info).Ok())
        return 0;
    return info.Kind == TEntryKind::ekFile ? info.Size : 0;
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
    TFileHandle folder;
    if (const TFileStatus st = openFolder(Folder, folder); !st.Ok())
        return folderError(st);
    return SafeFile::FlushFileSystem(folder).Code();
}
