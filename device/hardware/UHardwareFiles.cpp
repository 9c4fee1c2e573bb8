// The device's own file routines: reading into streams, folder scans, file times and progress.
#include "device/hardware/UHardware.h"

#include "device/drives/URemovableDrive.h"
#include "foundation/UGuiInterfaces.h"
#include "platform/UBeneath.h"
#include "platform/UDirListing.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/UVolumes.h"
#include "platform/UWindowsMask.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <optional>

namespace {

// This is the size of each read in ReadFileToStream; a read shorter than this ends the copy.
constexpr qint64 BlockSize = 32768;

// An invalid time leaves that time of the file as it is.
std::optional<timespec> toTimespec(const QDateTime& time) {
    if (!time.isValid())
        return std::nullopt;
    const qint64 ms = time.toMSecsSinceEpoch();
    // Rounds toward minus infinity so that the remainder stays non-negative. For example, ms =
    // -1500 gives -2 seconds and a tv_nsec of 500000000, where plain division would give -1 and a
    // negative nanosecond part.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return timespec{time_t(seconds), long(ms - seconds * 1000) * 1000000};
}

// Keeps whole milliseconds only; any part below a millisecond is dropped, and the result is in
// UTC.
QDateTime fromTimespec(const timespec& time) {
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

// Lists dir, which must end in a delimiter, depth first: each folder's contents come before the
// folder, and dir itself comes last, so walking DirList from the front empties folders before
// their parents. Files carry their size as data, and folders carry Data.
void scan(const QString& dir, bool recursive, TPathList& dirList, TPathList& fileList, int64_t data) {
    for (const TDirEntry& e : ListDirectory(dir)) {
        const QString path = dir + e.Name;
        if (e.Kind == TEntryKind::ekFolder) {
            const QString sub = path + "/";
            // Without Recursive, only the direct entries are listed; a folder already in DirList
            // is not entered again.
            if (recursive && !dirList.Contains(sub))
                scan(sub, recursive, dirList, fileList, data);
            // Listed here even when its own scan listed it already: callers remove folders in this order.
            dirList.Add(sub, data);
        } else if (e.Kind == TEntryKind::ekFile && !fileList.Contains(path)) {
            // A path already in FileList is neither added nor sized a second time.
            fileList.Add(path, QFileInfo(path).size());
        }
    }
    dirList.Add(dir, data);
}

} // namespace

// Only the percentage is used, clamped to 0..100 before it is narrowed to a byte for SetProgress;
// without a sink the transfer simply goes on.
int TDevice::UpdateProgress(const QString&, int, int, int PercentDone, bool) {
    IProgress* sink = FDeviceProgress;
    if (!sink)
        return WinError::Success;
    bool aborted = false;
    sink->SetProgress(uint8_t(std::clamp(PercentDone, 0, 100)), aborted);
    return aborted ? WinError::Cancelled : WinError::Success;
}

void TDevice::InitProgress(int TotalFiles, int FilesTransferred, int64_t TotalBytes, int64_t BytesTransferred) {
    FProgressTotalFiles = TotalFiles;
    FProgressFilesTransferred = FilesTransferred;
    FProgressTotalBytes = TotalBytes;
    FProgressBytesTransferred = BytesTransferred;
}

void TDevice::SetOnFileProgress(TFileProgressEvent Event) {
    // Paired with the copy taken under the same lock in ReadFileToStream, so the handler can be
    // swapped while a read is running.
    const std::lock_guard guard(FLock);
    FOnFileProgress = std::move(Event);
}

bool TDevice::RenameSharedFile(const QString& FileName, const QString&) {
    int error = 0;
    const bool renamed = FRemovableDrive->RenameSharedFile(FileName, error);
    // After a success, FLastError keeps its previous value.
    if (!renamed)
        FLastError = error;
    return renamed;
}

bool TDevice::RemoveDirectory(const QString& DirName) {
    // The cleaned path is compared with the volume root and then cut by the root's length, leaving
    // the part below the root that removeFolder receives.
    const QString path = QDir::cleanPath(DirName);
    const auto volume = Volumes::volumeOf(path);
    // A volume root is never removed, and nothing is removed through a root that is no longer its volume.
    int error = WinError::PathNotFound;
    if (volume && Volumes::isLive(*volume) && Paths::isStrictlyInside(path, volume->Root))
        error = Beneath::removeFolder(volume->Root, path.mid(volume->Root.size()));
    if (error != WinError::Success)
        FLastError = error;
    return error == WinError::Success;
}

// Copies in blocks of BlockSize and reports after every block. Returns false when not connected,
// on a failed open, read or write, or when the handler clears proceed; in that case the stream
// already holds the blocks written so far.
bool TDevice::ReadFileToStream(const QString& FileName, QIODevice& Stream) {
    if (!FConnected)
        return false;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int64_t size = file.size();
    // An empty file succeeds at once, without any progress call.
    if (size == 0)
        return true;
    TFileProgressEvent progress;
    {
        // The handler is copied under the lock and called outside it.
        const std::lock_guard guard(FLock);
        progress = FOnFileProgress;
    }
    QByteArray block(BlockSize, Qt::Uninitialized);
    int64_t done = 0;
    bool proceed = true;
    for (;;) {
        const qint64 n = file.read(block.data(), BlockSize);
        if (n < 0)
            return false;
        if (n > 0 && Stream.write(block.constData(), n) != n)
            return false;
        done += n;
        if (progress) {
            // Halves round to even.
            const int percent = int(std::nearbyint(double(done) * 100.0 / double(size)));
            progress(this, FileName, percent, done, size, proceed);
        }
        // Example: a size of 65536 reads 32768 (50%), then 32768 (100%), then 0 bytes, which
        // reports 100% again before the loop ends. A size of 40000 reports 82% and then 100%,
        // ending after the short second read.
        if (n < BlockSize || !proceed)
            break;
    }
    return proceed;
}

bool TDevice::WriteStreamToFile(const QString& FileName, QIODevice& Stream) {
    return FRemovableDrive->WriteStreamToFile(Stream, FileName);
}

void TDevice::ScanDirectory(const QString& Dir, bool Recursive, TPathList& DirList, TPathList& FileList, int64_t Data) {
    scan(Paths::includeTrailingDelimiter(Dir), Recursive, DirList, FileList, Data);
}

bool TDevice::GetFileListFromFolder(const QString& SearchFolder, QStringList* FileList, const QString& FileMask) {
    if (!FileList)
        return false;
    const QString folder = Paths::includeTrailingDelimiter(SearchFolder);
    // Appends without clearing the list, and takes any entry kind except missing, folders
    // included, whose name matches the mask.
    for (const TDirEntry& e : ListDirectory(folder))
        if (e.Kind != TEntryKind::ekMissing && MatchesWindowsMask(e.Name, FileMask))
            FileList->append(folder + e.Name);
    // Returns true whenever the list is non-empty afterwards, even when every entry came from an
    // earlier call.
    return !FileList->isEmpty();
}

int TDevice::GetFileTimePDA(const QString& FileName, QDateTime& CreationTime, QDateTime& LastAccessTime,
                            QDateTime& LastWriteTime) {
    if (const int check = connectionCheck(); check != WinError::Success)
        return check;
    TFileHandle file;
    // Any failure to open is reported as InvalidHandle, whatever its cause.
    if (!SafeFile::OpenPath(FileName, SafeFile::TOpenKind::okRead, file).Ok())
        return WinError::InvalidHandle;
    SafeFile::TFileTimes times;
    if (const auto st = SafeFile::Times(file, times); !st.Ok())
        return st.Code();
    // Where no birth time is kept, the status-change time stands in for the creation time.
    CreationTime = fromTimespec(times.HasBirth ? times.Birth : times.Changed);
    LastAccessTime = fromTimespec(times.Access);
    LastWriteTime = fromTimespec(times.Modified);
    return WinError::Success;
}

// The creation-time argument is ignored; only the access and write times are passed on.
int TDevice::SetFileTimePDA(const QString& FileName, const QDateTime&, const QDateTime& LastAccessTime,
                            const QDateTime& LastWriteTime) {
    if (const int check = connectionCheck(); check != WinError::Success)
        return check;
    TFileHandle file;
    if (!SafeFile::OpenPath(FileName, SafeFile::TOpenKind::okWriteExisting, file, SafeFile::TLastLink::llRefuse).Ok())
        return WinError::InvalidHandle;
    return SafeFile::SetTimes(file, toTimespec(LastAccessTime), toTimespec(LastWriteTime)).Code();
}
