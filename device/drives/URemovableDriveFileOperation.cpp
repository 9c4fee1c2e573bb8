#include "device/drives/URemovableDriveFileOperation.h"

#include "device/drives/UDriveRoot.h"
#include "device/drives/URemovableDrive.h"
#include "foundation/UGuiInterfaces.h"
#include "platform/UAtomicReplace.h"
#include "platform/UBeneath.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/UVolumes.h"
#include "platform/UWriteAll.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <unistd.h>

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

std::mutex& hookLock() {
    static std::mutex lock;
    return lock;
}

std::function<void(int64_t)>& blockHook() {
    static std::function<void(int64_t)> hook;
    return hook;
}

void afterBlock(int64_t Copied) {
    std::function<void(int64_t)> hook;
    {
        const std::lock_guard guard(hookLock());
        hook = blockHook();
    }
    if (hook)
        hook(Copied);
}

thread_local TFlushBatch* CurrentBatch = nullptr;
} // namespace

struct TFlushBatch::TWriteFolder {
    // The drive it lies on (a root the batch holds), none for a folder of this computer.
    const TDriveRoot* Drive = nullptr;
    // Below the drive's root, or the full path.
    QString Path;
    TFileHandle Handle;
    // Whether files without a name can be made in it, once asked.
    std::optional<bool> TakesUnnamed;
};

// The drive roots the current thread's batch holds open.
struct TBatchRoots {
    // The root of Volume that is held open, if any.
    static std::shared_ptr<TDriveRoot> find(const TVolume& Volume) {
        if (!CurrentBatch)
            return nullptr;
        for (const std::shared_ptr<TDriveRoot>& root : CurrentBatch->FRoots)
            if (root->Root() == Volume.Root && root->RootId() == Volume.RootId)
                return root;
        return nullptr;
    }
    static void keep(std::shared_ptr<TDriveRoot> Root) {
        if (CurrentBatch)
            CurrentBatch->FRoots.push_back(std::move(Root));
    }
    // The folder the batch keeps for writes; none outside a batch.
    static TFlushBatch::TWriteFolder* writeFolder() {
        if (!CurrentBatch)
            return nullptr;
        if (!CurrentBatch->FWriteFolder)
            CurrentBatch->FWriteFolder = std::make_unique<TFlushBatch::TWriteFolder>();
        return CurrentBatch->FWriteFolder.get();
    }
    // After a rename or a removal the kept folder may no longer be where its path says.
    static void forgetWriteFolder() {
        if (CurrentBatch && CurrentBatch->FWriteFolder)
            *CurrentBatch->FWriteFolder = {};
    }
};

namespace {

// Where one path lies: below a drive's root (held open, Parts below it) or on this computer.
struct TPlace {
    std::shared_ptr<TDriveRoot> Drive;
    QStringList Parts;
};

// The drive a path lies on: the operation's own drive, else a removable volume of the table.
std::optional<TVolume> driveVolumeOf(const TRemovableDrive* Drive, const QString& Path) {
    if (!Path.startsWith('/'))
        return std::nullopt;
    const QString path = Paths::includeTrailingDelimiter(QDir::cleanPath(Path));
    // The own drive is recognised by its root even after the table has forgotten it.
    if (Drive)
        if (std::optional<TVolume> own = Drive->GetVolume(); own && !own->Root.isEmpty() && path.startsWith(own->Root))
            return own;
    std::optional<TVolume> other = Volumes::volumeOf(path);
    if (other && !other->Root.isEmpty() && (other->Origin == voSimulated || other->Kind != vkFixed))
        return other;
    return std::nullopt;
}

// 0 with Place filled, or 21 when Path lies on a drive that is gone. CheckHeld false leaves a root
// the batch holds unchecked, for an operation that checks it itself before it changes anything.
int locate(const TRemovableDrive* Drive, const QString& Path, TPlace& Place, bool CheckHeld = true) {
    Place = {};
    const std::optional<TVolume> volume = driveVolumeOf(Drive, Path);
    if (!volume)
        return WinError::Success;
    // A root the batch holds is checked once; a new one is checked as it is opened.
    std::shared_ptr<TDriveRoot> root = TBatchRoots::find(*volume);
    if (root) {
        if (CheckHeld && !root->StillThere())
            return WinError::NotReady;
    } else {
        root = std::make_shared<TDriveRoot>();
        if (const int rc = root->Open(*volume); rc != WinError::Success)
            return rc;
        TBatchRoots::keep(root);
    }
    if (!root->PartsOf(Path, Place.Parts))
        return WinError::NotReady;
    Place.Drive = std::move(root);
    return WinError::Success;
}

// What failed on a drive that has gone meanwhile failed because it went.
int notReadyOr(const TPlace& Place, int Code) {
    return Code != WinError::Success && Place.Drive && !Place.Drive->StillThere() ? WinError::NotReady : Code;
}

// Opens the folder that holds Path and names the entry in it; a path on this computer by its
// full path, one on a drive below the drive's root.
int openParent(const TPlace& Place, const QString& Path, TFileHandle& Folder, QString& Name) {
    if (!Place.Drive) {
        Name = Paths::fileNameOf(Path);
        const TFileStatus st = openFolder(Paths::folderOf(Path), Folder);
        return st.Ok() ? WinError::Success : folderError(st);
    }
    if (Place.Parts.isEmpty()) {
        Name.clear();
        return WinError::AccessDenied;
    }
    QStringList parent = Place.Parts;
    Name = parent.takeLast();
    return notReadyOr(Place, Place.Drive->OpenFolder(parent, Folder));
}

// The folder a write puts its new file into, and the file's name there.
struct TWriteTarget {
    const TFileHandle* Folder = nullptr;
    QString Name;
    std::optional<bool>* TakesUnnamed = nullptr;
    TFileHandle Own;
    std::optional<bool> OwnTakesUnnamed;
};

// Opens the folder that holds Path for a write. A batch keeps the folder of its last write, so
// files written one after another into one folder open it once. That is no less safe than opening
// it per file: on a drive it was opened below the held root, which every write checks before its
// file takes a name.
int openWriteFolder(const TPlace& Place, const QString& Path, TWriteTarget& Target) {
    QString folder;
    if (Place.Drive) {
        if (Place.Parts.isEmpty())
            return WinError::AccessDenied;
        Target.Name = Place.Parts.last();
        folder = Place.Parts.mid(0, Place.Parts.size() - 1).join('/');
    } else {
        Target.Name = Paths::fileNameOf(Path);
        folder = Paths::folderOf(Path);
    }
    if (Target.Name.isEmpty())
        return WinError::AccessDenied;
    auto* kept = TBatchRoots::writeFolder();
    if (kept && kept->Handle.IsOpen() && kept->Drive == Place.Drive.get() && kept->Path == folder) {
        Target.Folder = &kept->Handle;
        Target.TakesUnnamed = &kept->TakesUnnamed;
        return WinError::Success;
    }
    QString name;
    if (const int rc = openParent(Place, Path, Target.Own, name); rc != WinError::Success)
        return rc;
    if (!kept) {
        Target.Folder = &Target.Own;
        Target.TakesUnnamed = &Target.OwnTakesUnnamed;
        return WinError::Success;
    }
    *kept = {Place.Drive.get(), folder, std::move(Target.Own), std::nullopt};
    Target.Folder = &kept->Handle;
    Target.TakesUnnamed = &kept->TakesUnnamed;
    return WinError::Success;
}

// A file opened by ReadFile: a write that copies it checks its drive as well (when it lies on one),
// and knows its size and times from the stat made when it was opened. It reads at its position
// with pread, so opening and seeking it cost no system call (a QFile on the descriptor would look
// at the file and its position again).
class TDriveFile : public QIODevice {
public:
    TDriveFile(TFileHandle File, const SafeFile::TFileInfo& FileInfo) : Handle(std::move(File)), Info(FileInfo) {}
    std::shared_ptr<const TDriveRoot> Source;
    TFileHandle Handle;
    SafeFile::TFileInfo Info;

    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return Info.Size; }

protected:
    qint64 readData(char* Data, qint64 MaxSize) override {
        for (;;) {
            const ssize_t n = ::pread(Handle.Get(), Data, size_t(MaxSize), off_t(pos()));
            if (n >= 0)
                return qint64(n);
            if (errno != EINTR)
                return -1;
        }
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

// Whether the drives a copy reads from and writes to are both still there.
bool drivesThere(const TDriveRoot* Target, const TDriveRoot* Source) {
    return (!Target || Target->StillThere()) && (!Source || Source->StillThere());
}

// Copies up to Count bytes of Stream to File in fixed blocks; Copied counts what was written whole.
// Error receives the Windows code of a failed read or write, 21 when a drive went between blocks.
bool copyBlocks(QIODevice& Stream, const TFileHandle& File, qint64 Count, QByteArray& Buffer, qint64& Copied,
                int& Error, const std::function<bool()>& StillThere = {}) {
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
        afterBlock(Copied);
        if (StillThere && !StillThere()) {
            Error = WinError::NotReady;
            return false;
        }
    }
    return true;
}

} // namespace

void TRemovableDriveFileOperation::SetBlockHook(std::function<void(int64_t Copied)> Hook) {
    const std::lock_guard guard(hookLock());
    blockHook() = std::move(Hook);
}

int TRemovableDriveFileOperation::DeleteFile(const QString& FileName) {
    TPlace place;
    if (const int rc = locate(FDrive, FileName, place); rc != WinError::Success)
        return rc;
    if (!place.Drive)
        return SafeFile::RemovePath(FileName).Code();
    TFileHandle folder;
    QString name;
    int rc = openParent(place, FileName, folder, name);
    if (rc == WinError::PathNotFound)
        return WinError::FileNotFound; // as a deletion of a full path reports it
    if (rc == WinError::Success)
        rc = SafeFile::RemoveAt(folder, name).Code();
    return notReadyOr(place, rc);
}

int TRemovableDriveFileOperation::MoveFile(const QString& OldFileName, const QString& NewFileName) {
    TBatchRoots::forgetWriteFolder();
    TPlace fromPlace, toPlace;
    if (const int rc = locate(FDrive, OldFileName, fromPlace); rc != WinError::Success)
        return rc;
    if (const int rc = locate(FDrive, NewFileName, toPlace); rc != WinError::Success)
        return rc;
    TFileHandle from, to;
    QString oldName, newName;
    const int fromOpened = openParent(fromPlace, OldFileName, from, oldName);
    if (const int rc = openParent(toPlace, NewFileName, to, newName); rc != WinError::Success)
        return rc;
    if (fromOpened != WinError::Success)
        return fromOpened;
    const auto stillThere = [&] { return drivesThere(toPlace.Drive.get(), fromPlace.Drive.get()); };
    int rc = Beneath::renameNoReplace(from, oldName, to, newName);
    if (rc == WinError::FileExists)
        return WinError::AlreadyExists;
    if (rc == WinError::NotSameDevice) {
        // Another medium: copy, then delete the source once the copy is on the medium.
        TFileHandle in;
        if (const TFileStatus st = SafeFile::OpenAt(from, oldName, TOpenKind::okRead, in); !st.Ok())
            return notReadyOr(fromPlace, st.Code());
        SafeFile::TFileInfo info;
        if (!SafeFile::Stat(in, info).Ok() || info.Kind != TEntryKind::ekFile)
            return WinError::NotSameDevice;
        TFileHandle out;
        if (const TFileStatus st = SafeFile::OpenAt(to, newName, TOpenKind::okCreateNew, out, info.Mode); !st.Ok())
            return st.Errno() == EEXIST ? WinError::AlreadyExists : notReadyOr(toPlace, st.Code());
        QFile source;
        // The file owns the descriptor once it is open; until then the handle does.
        if (source.open(in.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            (void)in.Release();
        QByteArray buffer(CopyBlock, Qt::Uninitialized);
        qint64 copied = 0;
        rc = WinError::Success;
        if (!copyBlocks(source, out, info.Size, buffer, copied, rc, stillThere) || copied != info.Size)
            rc = rc != WinError::Success ? rc : WinError::WriteFault;
        if (rc == WinError::Success)
            if (const TFileStatus st = SafeFile::Flush(out); !st.Ok())
                rc = st.Code();
        out.Reset();
        if (rc == WinError::Success && !stillThere())
            rc = WinError::NotReady;
        if (rc != WinError::Success) {
            (void)SafeFile::RemoveAt(to, newName);
            return rc == WinError::NotReady ? rc : notReadyOr(toPlace, notReadyOr(fromPlace, rc));
        }
        (void)SafeFile::RemoveAt(from, oldName);
    }
    if (rc == WinError::Success) {
        (void)SafeFile::Flush(to);
        (void)SafeFile::Flush(from);
    }
    return notReadyOr(toPlace, notReadyOr(fromPlace, rc));
}

int TRemovableDriveFileOperation::ReadFile(const QString& FileName, std::unique_ptr<QIODevice>& Stream, IProgress*) {
    Stream.reset();
    TPlace place;
    if (const int rc = locate(FDrive, FileName, place); rc != WinError::Success)
        return rc;
    TFileHandle handle;
    SafeFile::TFileInfo info;
    if (!place.Drive) {
        if (const TFileStatus st = SafeFile::OpenPath(FileName, TOpenKind::okRead, handle); !st.Ok())
            return st.Code();
        // What was opened: a folder opens for reading as well, and is refused here.
        if (!SafeFile::Stat(handle, info).Ok())
            return WinError::ReadFault;
        if (info.Kind == TEntryKind::ekFolder)
            return WinError::AccessDenied;
    } else {
        if (place.Parts.isEmpty())
            return WinError::AccessDenied;
        const TFileStatus st =
            SafeFile::OpenBeneath(place.Drive->Handle(), place.Parts.join('/'), TOpenKind::okRead, handle);
        if (!st.Ok())
            return notReadyOr(place, st.Errno() == ENOENT ? WinError::FileNotFound : st.Code());
        if (!SafeFile::Stat(handle, info).Ok() || info.Kind != TEntryKind::ekFile)
            return WinError::AccessDenied;
    }
    auto file = std::make_unique<TDriveFile>(std::move(handle), info);
    file->Source = place.Drive;
    if (!file->open(QIODevice::ReadOnly))
        return WinError::AccessDenied;
    Stream = std::move(file);
    return WinError::Success;
}

namespace {
// A copy that keeps times asks for them beside the call to WriteFile, so that what an operation
// derived from this one does in its WriteFile still happens; Kept tells whether they were set.
struct TKeepTimesRequest {
    const QIODevice* Stream = nullptr;
    bool Kept = false;
};
thread_local TKeepTimesRequest KeepTimesRequest;
} // namespace

int TRemovableDriveFileOperation::WriteFile(const QString& FileName, QIODevice& Stream, IProgress* Progress) {
    const bool keep = KeepTimesRequest.Stream == &Stream;
    KeepTimesRequest.Stream = nullptr;
    return Write(FileName, Stream, Progress, keep);
}

int TRemovableDriveFileOperation::WriteFileKeepingTimes(const QString& FileName, QIODevice& Stream, bool& TimesKept) {
    KeepTimesRequest = {&Stream, false};
    const int rc = WriteFile(FileName, Stream, nullptr);
    TimesKept = KeepTimesRequest.Kept;
    KeepTimesRequest = {};
    return rc;
}

const SafeFile::TFileInfo* TRemovableDriveFileOperation::OpenedInfo(const QIODevice& Stream) {
    const auto* file = dynamic_cast<const TDriveFile*>(&Stream);
    return file ? &file->Info : nullptr;
}

int TRemovableDriveFileOperation::Write(const QString& FileName, QIODevice& Stream, IProgress* Progress,
                                        bool KeepTimes) {
    // A new root is checked as it is opened. A root the batch holds is checked once per file, just
    // before the new file takes its name, and between blocks: whatever is written before goes below
    // the held root, so onto that very medium, and is dropped when the check fails. A source drive
    // was checked when its file was opened.
    TPlace place;
    if (const int rc = locate(FDrive, FileName, place, false); rc != WinError::Success)
        return rc;
    // A copy from a drive stops as well when that drive goes.
    const auto* driveSource = dynamic_cast<const TDriveFile*>(&Stream);
    const TDriveRoot* source = driveSource ? driveSource->Source.get() : nullptr;
    const auto stillThere = [&] { return drivesThere(place.Drive.get(), source); };
    TWriteTarget target;
    if (const int opened = openWriteFolder(place, FileName, target); opened != WinError::Success)
        return opened;
    const TFileHandle& folder = *target.Folder;
    const QString& name = target.Name;
    // After a failed write the next one opens its folder anew.
    struct TKeepFolder {
        bool Written = false;
        ~TKeepFolder() {
            if (!Written)
                TBatchRoots::forgetWriteFolder();
        }
    } keepFolder;
    // An existing read-only file or a folder of that name cannot be opened for writing. One look at
    // the name serves this test and the replace's mode; a link is followed for the test only.
    SafeFile::TFileInfo old;
    (void)SafeFile::StatAt(folder, name, old, SafeFile::TLastLink::llRefuse);
    SafeFile::TFileInfo followed = old;
    if (old.Kind == TEntryKind::ekSymLink)
        (void)SafeFile::StatAt(folder, name, followed, SafeFile::TLastLink::llFollow);
    if (followed.Kind == TEntryKind::ekFolder)
        return WinError::AccessDenied;
    if (followed.Kind == TEntryKind::ekFile && !followed.OwnerCanWrite()) {
        if (!TReplaceReadOnly::Active() || old.Kind != TEntryKind::ekFile)
            return WinError::AccessDenied;
        // As if the owner write bit had been given first: the replacement keeps the mode with it.
        old.Mode |= 0200;
    }

    SafeFile::TReplaceOptions options;
    options.Flush = !TFlushBatch::Active();
    options.Existing = old;
    options.Unnamed = true;
    if (!*target.TakesUnnamed)
        *target.TakesUnnamed = SafeFile::TakesUnnamedFiles(folder);
    options.FolderTakesUnnamed = *target.TakesUnnamed;
    SafeFile::TAtomicReplace replace;
    if (const TFileStatus st = replace.Begin(folder, name, options); !st.Ok())
        return notReadyOr(place, st.Code());

    int rc = WinError::Success;
    const qint64 size = driveSource ? driveSource->Info.Size : Stream.size();
    // A file source is copied descriptor to descriptor, inside the kernel where it can be.
    auto* file = qobject_cast<QFile*>(&Stream);
    const int sourceFd = driveSource ? driveSource->Handle.Get() : file ? file->handle() : -1;
    QByteArray buffer;
    if (sourceFd < 0)
        buffer = QByteArray(std::min<qint64>(CopyBlock, std::max<qint64>(size, 1)), Qt::Uninitialized);
    qint64 copied = 0;
    // Copies Count bytes, checking the drives at least every TDriveRoot::CheckInterval bytes.
    const auto copy = [&](qint64 Count) {
        if (sourceFd < 0)
            return copyBlocks(Stream, replace.File(), Count, buffer, copied, rc, stillThere);
        while (Count > 0) {
            const qint64 chunk = std::min<qint64>(Count, TDriveRoot::CheckInterval);
            int64_t done = 0;
            const int err = CopyRange(sourceFd, copied, replace.File(), chunk, done);
            copied += done;
            Count -= done;
            if (err != 0) {
                rc = winErrorFromErrno(err);
                return false;
            }
            afterBlock(copied);
            // After the last block the check before the file is put in place follows.
            if (copied < size && !stillThere()) {
                rc = WinError::NotReady;
                return false;
            }
            if (done < chunk)
                return true; // the end of the source
        }
        return true;
    };
    // A descriptor copy reads from offset 0 whatever the position: no seek needed.
    if (sourceFd < 0 && !Stream.seek(0)) {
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
    // Nothing is put in place on a drive that went while it was written. A source copied in one
    // block was checked as it was opened, within that block; a longer one after its last block.
    const TDriveRoot* sourceToCheck = size > TDriveRoot::CheckInterval || sourceFd < 0 ? source : nullptr;
    if (rc == WinError::Success && !drivesThere(place.Drive.get(), sourceToCheck))
        rc = WinError::NotReady;
    // A replace that is not committed removes its sibling: the old file stays as it was.
    if (rc != WinError::Success)
        return rc == WinError::NotReady || stillThere() ? rc : WinError::NotReady;
    // Set on the new file before it takes the name, as it will be kept.
    if (KeepTimes && driveSource) {
        (void)SafeFile::SetTimes(replace.File(), driveSource->Info.Accessed, driveSource->Info.Modified);
        KeepTimesRequest.Kept = true;
    }
    rc = notReadyOr(place, replace.Commit().Code());
    keepFolder.Written = rc == WinError::Success;
    return rc;
}

int TRemovableDriveFileOperation::RemoveEmptyFolder(const QString& Folder) {
    TBatchRoots::forgetWriteFolder();
    const QString path = Paths::excludeTrailingDelimiter(QDir::cleanPath(Folder));
    TPlace place;
    if (const int rc = locate(FDrive, path, place); rc != WinError::Success)
        return rc;
    if (!place.Drive)
        return SafeFile::RemoveEmptyFolderPath(path).Code();
    TFileHandle parent;
    QString name;
    int rc = openParent(place, path, parent, name);
    if (rc == WinError::Success)
        rc = SafeFile::RemoveFolderAt(parent, name).Code();
    return notReadyOr(place, rc);
}

int TRemovableDriveFileOperation::ForceDirectories(const QString&, const QString& DirName) {
    TPlace place;
    if (const int rc = locate(FDrive, DirName, place); rc != WinError::Success)
        return rc;
    if (place.Drive)
        return notReadyOr(place, place.Drive->MakeFolders(place.Parts, !TFlushBatch::Active()));
    const QString path = QDir::cleanPath(DirName);
    if (!path.startsWith('/'))
        return WinError::PathNotFound;
    // Mostly the folder is there already: one look instead of one per folder on the way.
    if (SafeFile::TFileInfo there; SafeFile::StatPath(path, there).Ok() && there.Kind == TEntryKind::ekFolder)
        return WinError::Success;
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

int TRemovableDriveFileOperation::CheckDrive(const QString& Path) const {
    TPlace place;
    return locate(FDrive, Path, place);
}

int TRemovableDriveFileOperation::FlushFileSystem(const QString& Folder) {
    TPlace place;
    if (const int rc = locate(FDrive, Folder, place); rc != WinError::Success)
        return rc;
    if (place.Drive) {
        const int rc = SafeFile::FlushFileSystem(place.Drive->Handle()).Code();
        // A flush that reached a drive pulled meanwhile proves nothing.
        return place.Drive->StillThere() ? rc : WinError::NotReady;
    }
    TFileHandle folder;
    if (const TFileStatus st = openFolder(Folder, folder); !st.Ok())
        return folderError(st);
    return SafeFile::FlushFileSystem(folder).Code();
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

namespace {
thread_local int ReplaceReadOnlyDepth = 0;
} // namespace

TReplaceReadOnly::TReplaceReadOnly() {
    ++ReplaceReadOnlyDepth;
}

TReplaceReadOnly::~TReplaceReadOnly() {
    --ReplaceReadOnlyDepth;
}

bool TReplaceReadOnly::Active() {
    return ReplaceReadOnlyDepth > 0;
}

int TFlushBatch::Flush(const QString& Folder) {
    return TRemovableDriveFileOperation().FlushFileSystem(Folder);
}
