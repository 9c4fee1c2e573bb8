#pragma once
#include "backup/UBackupFiles.h"
#include "backup/UBackupThreads.h"
#include "backup/UExcludedFiles.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class IBackupSets;
class IFileOperation;
class IProgress;
class IProgressInfo;
class TBackupSet;
class TCopyFilesThread;
class TDevice;
class TRemovableDrive;
class TWorkerThread;

// One backup operation: made by the presenter, one Execute call, freed in its end event. It holds
// the store and the device it was given until then, so an unplug frees nothing a worker uses.
class TBackupManager {
public:
    using TBackupSetChangedEvent = std::function<void(TBackupSet* BackupSet)>;
    using TFinishedEvent =
        std::function<void(TBackupManager* Sender, TBackupSet* BackupSet, int ResultCode,
                           const QString& LastErrorFileName, IProgress* Progress, IProgressInfo* ProgressInfo)>;

    // Loads the exclusion lists.
    TBackupManager(std::shared_ptr<IBackupSets> AvailableBackupSets, std::shared_ptr<TDevice> Device);
    ~TBackupManager();
    TBackupManager(const TBackupManager&) = delete;
    TBackupManager& operator=(const TBackupManager&) = delete;

    using TDeleteFinishedEvent = std::function<void(TBackupManager* Sender, const QList<TBackupSet*>& BackupSets,
                                                    int ResultCode, IProgress* Progress, IProgressInfo* ProgressInfo)>;

    TBackupSetChangedEvent OnBackupSetChanged;
    TFinishedEvent OnFinished;
    TDeleteFinishedEvent OnDeleteFinished;
    std::function<void(TBackupManager* Sender)> OnGetFilesFinished;
    // What the Progress and ProgressInfo given to the Execute calls live in, when it is shared: each
    // worker holds it (and the device and card it reads) until it has ended, so the manager's owner
    // may go while a worker still runs. The worker's end then reaches nothing of the manager.
    std::shared_ptr<const void> ProgressOwner;

    // Asks a running backup or restore copy to stop after the file it is at (its end event comes
    // with 9000, as after a cancel on its progress). A removal of sets goes on to its end.
    void Cancel();
    // Stops any worker for good and lets go of it (the owner waited for it as long as it could): it
    // ends after the file it is at without reporting to anyone, and no end event comes.
    void Abandon();
    // A worker of this manager runs, or its end event is still to come.
    [[nodiscard]] bool Working() const { return FCopyThread || FDeleteThread; }

    // Backs up the flash root DeviceRootDir (and SDCard when given) into PCRootDir: makes the set's
    // folders, fires OnBackupSetChanged, then lists and copies on a worker. Returns at once; every
    // start, even a refused one, ends in OnFinished after this call has returned: 87 for a missing
    // argument, 15 without a connected device, 123 for a serial that is no plain name, 82 for a
    // folder that cannot be made.
    void ExecuteBackup(TBackupSet* BackupSet, const QString& DeviceRootDir, IFileOperation* DeviceFileOperation,
                       const QString& PCRootDir, const QString& InfoText, TRemovableDrive* SDCard, IProgress* Progress,
                       IProgressInfo* ProgressInfo);

    // Restores BackupSet onto DeviceRootDir (and SDCard when given). Everything is checked before
    // anything is written: the device connected and the set's own (13, 15), the set's flash copy
    // found (3), the card still the medium mounted at its root (15 and the root), the card's copy
    // its "SD" sibling (3), every tree listed (5 or 15 and the folder), room for the copy (112).
    // Then the files are copied first, each replaced atomically, and only after every file was
    // copied and flushed are the device files deleted that the backup does not hold (neither
    // excluded from deletion nor "DeviceInfo.txt" in the flash root). A failed or cancelled copy
    // deletes nothing. Ends in OnFinished, like a backup.
    void ExecuteRestore(TBackupSet* BackupSet, const QString& DeviceRootDir, IFileOperation* DeviceFileOperation,
                        const QString& InfoText, TRemovableDrive* SDCard, IProgress* Progress,
                        IProgressInfo* ProgressInfo);

    // Deletes the listed sets of BackupSets (the list is copied; it stays the caller's) on a worker:
    // their files and emptied folders on this computer, then their registry keys. Ends in
    // OnDeleteFinished with 0, 2 when anything could not be deleted, or 9000 when cancelled. A set
    // with a folder on a removable medium or on a device's drive (BackupFolders) is not touched at
    // all and makes the result 2.
    void ExecuteRemove(std::shared_ptr<IBackupSets> BackupSets, const QList<TBackupSet*>& BackupSetsToDelete,
                       const QString& InfoText, IProgress* Progress, IProgressInfo* ProgressInfo);

    // Makes PCRootDir/Backup/<serial>/<yyyy-mm-dd_hh-nn>/Flash/ and …/SD/ for the connected device;
    // 0 or the code as for ExecuteBackup, the paths empty on failure.
    [[nodiscard]] int CreateBackupFolders(const QString& PCRootDir, const TBackupSet& BackupSet, QString& FlashPath,
                                          QString& SDPath) const;

    // A folder path from the registry is used only when absolute and free of "." and ".." parts.
    [[nodiscard]] static bool isSafeSetFolder(const QString& Path);

    [[nodiscard]] const TExcludedFiles& ExcludedFiles() const { return FExcludedFiles; }

    // Asked inside OnFinished of a restore: whether it touched the device (a file or folder written
    // or deleted, even if it then failed or was cancelled). False when a check stopped it first: the
    // device is as it was.
    [[nodiscard]] bool DeviceWritten() const { return FDeviceWritten; }

    // Asked inside OnDeleteFinished: the folders a removal left as they were, each once with why.
    [[nodiscard]] const QList<TRemovalRefusal>& RemovalRefusals() const { return FRemovalRefusals; }

private:
    void CopyThreadTerminated(TWorkerThread* Sender);
    void StartCopy(std::shared_ptr<TCopyFilesThread> Thread);
    // What a worker reads through plain pointers, for its Holds.
    [[nodiscard]] std::vector<std::shared_ptr<const void>> WorkerHolds() const;
    // OnFinished with Code once the current call has returned, unless the manager is gone by then.
    void FinishLater(int Code, const QString& FileName, IProgress* Progress, IProgressInfo* ProgressInfo);

    std::shared_ptr<IBackupSets> FAvailableBackupSets;
    std::shared_ptr<TDevice> FDevice;
    TExcludedFiles FExcludedFiles;
    TBackupSet* FBackupSet = nullptr;
    std::shared_ptr<TCopyFilesThread> FCopyThread;
    std::shared_ptr<TWorkerThread> FDeleteThread;
    QList<TBackupSet*> FBackupSetsToDelete;
    // The card of the current operation, held by the manager and its copy: its own file interface
    // (with its own drive checks) writes and reads everything below its root.
    std::shared_ptr<TRemovableDrive> FCard;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    bool FRestoring = false;
    bool FDeviceWritten = false;
    QList<TRemovalRefusal> FRemovalRefusals;
};
