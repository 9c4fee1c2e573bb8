#pragma once
#include "backup/UBackupFiles.h"
#include "platform/UWorkerThread.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IFileOperation;
class IProgress;
class IProgressInfo;

namespace BackupProgress {
// 100 × Done ÷ Total rounded to the nearest, halves to even, at most 100. A total of 0 reports 0
// until the work has ended (Finished), then 100.
[[nodiscard]] uint8_t percent(int64_t Done, int64_t Total, bool Finished);
// What one file costs a copy besides its bytes (opening, making and flushing it), in bytes.
inline constexpr int64_t FileCost = 64 * 1024;
// The copy's percentage over bytes and files together: Bytes of TotalBytes (counted up to
// TotalBytes, the space in use the copy started with) plus FileCost for each of Files of
// TotalFiles, so that many small files after a large one never read as done. Below 100 until the
// copy has ended (Finished), then 100.
[[nodiscard]] uint8_t copyPercent(int64_t Bytes, int64_t TotalBytes, int64_t Files, int64_t TotalFiles, bool Finished);
} // namespace BackupProgress

// Copies a list of files through a file interface, one stream per file, replacing each target
// atomically; the target file systems are flushed once after the last file, again after a
// restore's delete phase, and also after a failure or cancel that followed a write. Progress goes
// out by bytes and files (BackupProgress::copyPercent), through synchronised calls, only when the
// percentage changes, 100 ms have passed, or after the last file; the abort answer is read at each
// report. A drive that goes (21 from its
// file interface) stops everything at once.
class TCopyFilesThread : public TWorkerThread {
public:
    // Set before Start; the lists are not owned and must outlive the thread (Holds may keep them).
    const std::vector<TFileTransfer>* Files = nullptr;
    // Trees listed on the worker before copying (a large device never freezes the window): each
    // source's folders are made under its target and its files, minus Exclusions, copied after
    // Files. A tree that cannot be listed is the result.
    struct TCopyRoot {
        QString SourceRoot;
        QString TargetRoot;
        QStringList Exclusions;
    };
    std::vector<TCopyRoot> Roots;
    IFileOperation* FileOperation = nullptr;
    // The file interfaces of the drives: a path below Root (with a trailing "/") goes through Files,
    // so that each drive's own checks guard it; any other path through FileOperation.
    struct TDriveFiles {
        QString Root;
        IFileOperation* Files = nullptr;
    };
    std::vector<TDriveFiles> DriveFiles;
    // The folders written below: each is flushed once at the end, a failed flush being the result.
    QStringList TargetRoots;
    int64_t TotalBytes = 0;
    // A format text with two placeholders: transferred and total bytes.
    QString InfoText;
    IProgress* Progress = nullptr;
    IProgressInfo* ProgressInfo = nullptr;
    // A restore's second phase, run only after every file was copied and flushed: these device
    // files are deleted (the first failure is the result, after the loop; a drive gone ends it at
    // once), their emptied folders removed up to (not including) their root, and each backup
    // tree's folders made again so the backup's empty folders remain. Then the targets are flushed
    // once more before success is reported.
    struct TCleanRoot {
        QString DeviceRoot;
        QString BackupRoot;
    };
    QStringList DeleteAfterCopy;
    // A restore replaces read-only device files as well: a target without its owner write bit,
    // which the file interface's WriteFile refuses, gets it first (a drive's own write is told so
    // and gives it the bit as it replaces it).
    bool MakeTargetsWritable = false;
    std::vector<TCleanRoot> CleanRoots;
    // What the plain pointers above reach (the device and a card with their file interfaces, the
    // transfers, the progress sinks): held until the thread has ended, so that no order of teardown
    // frees any of it under the copy.
    std::vector<std::shared_ptr<const void>> Holds;

    // Test seam: runs on the worker before each file is copied, with a test that answers whether
    // the copy has been told to stop (Terminate), so a test can hold a copy at a file until then.
    using TFileHook = std::function<void(const TFileTransfer& File, const std::function<bool()>& Stopping)>;
    static void SetFileHook(TFileHook Hook);
    // Test seam: runs as a copy thread object goes (its work, end handler included, is over), on
    // the thread that lets go of it last.
    static void SetGoneHook(std::function<void()> Hook);
    ~TCopyFilesThread() override;

    // 0, 9000 when cancelled, else a Windows code; valid once the end handler runs.
    [[nodiscard]] int ReturnValue() const;
    [[nodiscard]] QString LastErrorFileName() const;
    [[nodiscard]] int64_t TransferredBytes() const;
    // Whether anything was done to the targets: true from the first folder or file write on, even
    // one that failed (a conservative answer: the targets may have changed).
    [[nodiscard]] bool StartedWriting() const;

protected:
    void Execute() override;

private:
    // Sends progress and info through the bridge; true when the sink asked to stop.
    bool Report(int64_t Transferred, int64_t FilesDone, bool Finished);
    // The copy loop; 0, or the result already set.
    int CopyAll();
    // 0, or the first failure (21 at once when a drive goes) with its file name.
    int DeleteReplaced(QString& FileName);
    // Flushes every target root; the first failure's code with the root.
    int FlushTargets(QString& FileName);
    [[nodiscard]] IFileOperation& FilesFor(const QString& Path) const;
    void SetResult(int Code, const QString& FileName);
    void MarkStartedWriting();

    std::vector<TFileTransfer> FListed;
    // Target folders this copy made or found (ending in "/"): made once, not again per file.
    QSet<QString> FMadeFolders;
    mutable std::mutex CS;
    int FReturnValue = 0;
    QString FLastErrorFileName;
    int64_t FTransferredBytes = 0;
    bool FStartedWriting = false;
};

class IBackupSets;
class TBackupSet;

// A set's folder that a removal left as it was, and why (a language text).
struct TRemovalRefusal {
    QString Folder;
    QString Reason;
};

// Deletes whole backup sets from this computer: each set's files, then its emptied folders, then
// its registry key (through the store, on the user-interface thread). Only inside each set's own
// folder (TBackupSetFolder), reached without following a link; a set whose record names anything
// else, or whose folder holds another set's, is left as it is, named in Refusals with the reason,
// and counts as a failed deletion (2). Its record goes all the same.
class TDeleteBackupSetsThread : public TWorkerThread {
public:
    std::shared_ptr<IBackupSets> AvailableBackupSets;
    // A copy of the caller's list; the sets themselves belong to the store.
    std::vector<TBackupSet*> BackupSetsToDelete;
    // A format text with two placeholders: done and total files.
    QString InfoText;
    IProgress* Progress = nullptr;
    IProgressInfo* ProgressInfo = nullptr;
    std::function<void(TWorkerThread* Sender)> OnGetFilesFinished;
    // What Progress and ProgressInfo live in: held until the thread has ended.
    std::vector<std::shared_ptr<const void>> Holds;

    [[nodiscard]] int ReturnValue() const;
    [[nodiscard]] int TotalFilesCount() const;
    // The folders left as they were, each once with why; valid once ended.
    [[nodiscard]] QList<TRemovalRefusal> Refusals() const;

protected:
    void Execute() override;

private:
    bool Report(int Done, int Total, bool Finished);

    mutable std::mutex CS;
    int FReturnValue = 0;
    int FTotalFilesCount = 0;
    QList<TRemovalRefusal> FRefusals;
};
