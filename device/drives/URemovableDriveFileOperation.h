#pragma once
#include "device/base/UInstallation.h"
#include "platform/USafeFile.h"

#include <functional>
#include <memory>
#include <vector>

class TDriveRoot;
class TRemovableDrive;

// Plain file access on the local file system for a drive's storage (full native paths). Whatever
// reports 0 after writing has put its data on the medium.
//
// A path on a drive (the drive's own volume, or another removable volume the volume table knows)
// is worked on below that drive's root held open (TDriveRoot): every write, folder creation,
// rename, delete and read first checks that the root is still the volume it was, a write checks
// again between its blocks, and a failed check is 21 at once. Nothing is ever made at or above a
// drive's root. Paths on no drive (this computer's folders) are plain paths.
class TRemovableDriveFileOperation : public IFileOperation {
public:
    // Without a drive only the volume table decides which paths lie on a drive.
    explicit TRemovableDriveFileOperation(const TRemovableDrive* Drive = nullptr) : FDrive(Drive) {}
    int DeleteFile(const QString& FileName) override;
    // Moves across file systems by copying; an existing target is never replaced (183).
    int MoveFile(const QString& OldFileName, const QString& NewFileName) override;
    // 2 for a missing file; otherwise the opened file at position 0.
    int ReadFile(const QString& FileName, std::unique_ptr<QIODevice>& Stream, IProgress* Progress) override;
    // Replaces the file atomically: the copy goes to a file without a name (a hidden sibling where
    // the file system cannot make one) that is linked in or renamed over the old file, so a failure
    // or cancel leaves the old file as it was. A stream ReadFile opened or another file is copied
    // descriptor to descriptor (inside the kernel where it can be), any other stream in fixed blocks;
    // with a sink, progress and the abort answer are taken after every tenth of the stream.
    // 5 for a read-only file or a folder in the way, 1223 when the sink aborted, 29 for a short copy.
    int WriteFile(const QString& FileName, QIODevice& Stream, IProgress* Progress) override;
    // Keeps the access and modification times of a stream ReadFile opened (OpenedInfo); goes
    // through WriteFile.
    int WriteFileKeepingTimes(const QString& FileName, QIODevice& Stream, bool& TimesKept) override;
    // Under a TReplaceReadOnly.
    bool ReplacesReadOnly() const override { return true; }
    // What the stat made as ReadFile opened Stream says (size, times); null for any other stream.
    [[nodiscard]] static const SafeFile::TFileInfo* OpenedInfo(const QIODevice& Stream);
    // Never a drive's root itself (5).
    int RemoveEmptyFolder(const QString& Folder) override;
    // RootDir is not used.
    int ForceDirectories(const QString& RootDir, const QString& DirName) override;
    bool DirectoryExists(const QString& Dir) override;
    bool FileExists(const QString& FileName) override;
    // The full 64-bit size; 0 when the file does not exist or cannot be read.
    int64_t GetFileSize(const QString& FileName) override;

    // Flushes the file system holding Folder (on a drive: the drive's, checked before and after);
    // 0, 21 for a drive that is gone, or the Windows code of the failure.
    [[nodiscard]] virtual int FlushFileSystem(const QString& Folder);
    // 0 when Path lies on no drive or on a drive that is still there; 21 when its drive is gone.
    [[nodiscard]] int CheckDrive(const QString& Path) const;

    // Test seam: called after each block a write or a move between file systems has put down, with
    // the bytes copied so far, before the drives are checked again (a medium pulled mid-file).
    static void SetBlockHook(std::function<void(int64_t Copied)> Hook);

private:
    int Write(const QString& FileName, QIODevice& Stream, IProgress* Progress, bool KeepTimes);

    const TRemovableDrive* FDrive;
};

// While one lives on a thread, WriteFile and ForceDirectories on that thread leave flushing to the
// batch, so that many files and folders are put on the medium with one flush of its file system
// instead of one each. The drive roots the file operations open on that thread stay open until the
// batch ends, so each later operation on a drive checks it with one look at its root instead of
// opening it anew, and files written one after another into one folder find it open; outside a
// batch nothing holds a drive open (it could not be unmounted).
class TFlushBatch {
public:
    TFlushBatch();
    ~TFlushBatch();
    TFlushBatch(const TFlushBatch&) = delete;
    TFlushBatch& operator=(const TFlushBatch&) = delete;
    // Flushes the file system holding Folder; 0, 21 for a drive that is gone, or a Windows code.
    [[nodiscard]] int Flush(const QString& Folder);
    [[nodiscard]] static bool Active();

private:
    friend struct TBatchRoots;
    struct TWriteFolder;
    TFlushBatch* FOuter;
    std::vector<std::shared_ptr<TDriveRoot>> FRoots;
    // The folder the last write on this thread went into, kept open for the next file into it.
    std::unique_ptr<TWriteFolder> FWriteFolder;
};

// While one lives on a thread, WriteFile on that thread also replaces a regular file without its
// owner write bit (a restore puts back read-only device files), as if the bit had been given
// first: the new file has the old one's mode with that bit. Without it such a file is refused (5).
class TReplaceReadOnly {
public:
    TReplaceReadOnly();
    ~TReplaceReadOnly();
    TReplaceReadOnly(const TReplaceReadOnly&) = delete;
    TReplaceReadOnly& operator=(const TReplaceReadOnly&) = delete;
    [[nodiscard]] static bool Active();
};
