/*
 * Runs one backup, restore or removal of backup sets, each on a worker thread, with the result
 * delivered through the On… events. The Execute calls check their inputs on the caller's thread.
 * They then either end early through a deferred event or build a TCopyFilesThread or
 * TDeleteBackupSetsThread and start it. FAlive is the shared liveness flag: every deferred call
 * and worker callback captures a weak_ptr to it and does nothing once it has expired, which
 * destruction and Abandon bring about. Holds keep the device, card and progress owner alive while
 * a worker needs them.
 */
#include "backup/UBackupManager.h"

#include "backup/UBackupFolders.h"
#include "backup/UBackupSet.h"
#include "backup/UBackupSetFolder.h"
#include "backup/UBackupThreads.h"
#include "backup/URegistryBackupSets.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "device/hardware/UHardware.h"
#include "foundation/UGuiInterfaces.h"
#include "foundation/ULanguage.h"
#include "platform/PlainName.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/WinErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>
#include <QTimer>
#include <algorithm>

namespace {
// What a removal answers for a set it refused to delete: the set was not deleted.
constexpr int NotDeleted = WinError::FileNotFound;
} // namespace

TBackupManager::TBackupManager(std::shared_ptr<IBackupSets> AvailableBackupSets, std::shared_ptr<TDevice> Device)
    : FAvailableBackupSets(std::move(AvailableBackupSets)), FDevice(std::move(Device)) {
    FExcludedFiles.LoadExclusions();
}

// Destroying FAlive expires every weak_ptr the callbacks captured, so neither a pending deferred
// event nor a worker's end reaches this object afterwards; Terminate only asks the workers to
// stop.
TBackupManager::~TBackupManager() {
    *FAlive = false;
    // Nobody hears the end of work that outlives its manager: it stops as soon as it can.
    if (FCopyThread)
        FCopyThread->Terminate();
    if (FDeleteThread)
        FDeleteThread->Terminate();
}

void TBackupManager::Cancel() {
    if (FCopyThread)
        FCopyThread->Terminate();
}

void TBackupManager::Abandon() {
    // Whatever of the workers still reaches the manager finds it gone.
    FAlive = std::make_shared<bool>(true);
    if (FCopyThread)
        FCopyThread->Abandon();
    if (FDeleteThread)
        FDeleteThread->Abandon();
    // Dropping both pointers makes Working() false at once, since no end event will come to clear
    // them.
    FCopyThread.reset();
    FDeleteThread.reset();
}

std::vector<std::shared_ptr<const void>> TBackupManager::WorkerHolds() const {
    return {FDevice, FCard, ProgressOwner};
}

int TBackupManager::CreateBackupFolders(const QString& PCRootDir, const TBackupSet& BackupSet, QString& FlashPath,
                                        QString& SDPath) const {
    FlashPath.clear();
    SDPath.clear();
    // The out-paths are cleared before this check, so a caller reading them after any failure sees
    // empty strings.
    if (!FDevice || !FDevice->IsConnected())
        return WinError::InvalidDrive;
    const QString serial = FDevice->GetSerialNumber();
    // The serial comes from the device: it may only ever name one folder.
    if (!isPlainName(serial))
        return WinError::InvalidName;
    // Example: PCRootDir "C:/B" gives "C:/B/Backup/<serial>/<timestamp folder>/Flash/" and its
    // sibling ".../SD/"; both are made even when no card will be copied.
    const QString base = Paths::includeTrailingDelimiter(PCRootDir) + QStringLiteral("Backup/") + serial +
                         QStringLiteral("/") + BackupTimestamp::folderName(BackupSet.Timestamp()) + QStringLiteral("/");
    const QString flash = base + QStringLiteral("Flash/");
    const QString sd = base + QStringLiteral("SD/");
    if (!QDir().mkpath(flash) || !QDir().mkpath(sd))
        return WinError::CannotMake;
    // The out-paths are filled only after both folders exist.
    FlashPath = flash;
    SDPath = sd;
    return 0;
}

void TBackupManager::FinishLater(int Code, const QString& FileName, IProgress* Progress, IProgressInfo* ProgressInfo) {
    // FBackupSet is cleared before the deferred call, so a new Execute may start at once; the set
    // travels in the capture instead.
    TBackupSet* set = FBackupSet;
    FBackupSet = nullptr;
    std::weak_ptr<bool> alive = FAlive;
    // A zero-delay single shot runs from the event loop, so OnFinished never fires inside the
    // Execute call that was refused.
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive, set, Code, FileName, Progress, ProgressInfo] {
        if (alive.expired() || !OnFinished)
            return;
        OnFinished(this, set, Code, FileName, Progress, ProgressInfo);
    });
}

void TBackupManager::ExecuteBackup(TBackupSet* BackupSet, const QString& DeviceRootDir,
                                   IFileOperation* DeviceFileOperation, const QString& PCRootDir,
                                   const QString& InfoText, TRemovableDrive* SDCard, IProgress* Progress,
                                   IProgressInfo* ProgressInfo) {
    // Set before any check, because FinishLater takes the set from here and clears it.
    FBackupSet = BackupSet;
    if (!BackupSet || !DeviceFileOperation || DeviceRootDir.isEmpty() || PCRootDir.isEmpty()) {
        FinishLater(WinError::InvalidParameter, {}, Progress, ProgressInfo);
        return;
    }
    if (ProgressInfo)
        ProgressInfo->SetInfoText(LanguageText("String_Backup_Manager_Backup_Search_Files_Text"), false);
    QString flash, sd;
    if (const int code = CreateBackupFolders(PCRootDir, *BackupSet, flash, sd); code != 0) {
        FinishLater(code, {}, Progress, ProgressInfo);
        return;
    }
    BackupSet->SetPathFlash(flash);
    BackupSet->SetPathSDCard(sd);
    // Evidence, kept with the set, that its backup has not finished: without it the set could never
    // be told apart from a complete one whose completion was not stored.
    if (const int code = TBackupSetFolder::Mark(*BackupSet); code != 0) {
        // The name reported is the set's timestamp folder, the parent of Flash, without its
        // trailing delimiter.
        FinishLater(code, Paths::excludeTrailingDelimiter(Paths::folderOf(Paths::excludeTrailingDelimiter(flash))),
                    Progress, ProgressInfo);
        return;
    }
    // Fired only once the folders and the mark exist, so a listener sees a set whose paths are
    // real.
    if (OnBackupSetChanged)
        OnBackupSetChanged(BackupSet);

    auto thread = std::make_shared<TCopyFilesThread>();
    // Each root pairs a device tree with its target folder and the backup exclusions; DriveFiles
    // tells the copy which file interface reads below which root.
    thread->Roots.push_back({DeviceRootDir, flash, FExcludedFiles.ExcludeFromBackup});
    thread->DriveFiles.push_back({DeviceRootDir, DeviceFileOperation});
    thread->TargetRoots = {flash};
    // The total is the set's stored sizes: flash, plus the card only when a card is copied.
    int64_t total = BackupSet->SizeFlash();
    if (SDCard) {
        // The clone is kept by the manager and handed to the worker through WorkerHolds in
        // StartCopy.
        FCard = SDCard->Clone();
        thread->Roots.push_back({FCard->GetRoot(), sd, FExcludedFiles.ExcludeFromBackup});
        thread->DriveFiles.push_back({FCard->GetRoot(), FCard->GetDriveFileOperation()});
        total += BackupSet->SizeSDCard();
    }
    thread->FileOperation = DeviceFileOperation;
    thread->TotalBytes = total;
    thread->InfoText = InfoText;
    thread->Progress = Progress;
    thread->ProgressInfo = ProgressInfo;
    StartCopy(thread);
}

void TBackupManager::StartCopy(std::shared_ptr<TCopyFilesThread> Thread) {
    // Called after any card clone is set in FCard, so the clone is among the worker's holds.
    for (std::shared_ptr<const void>& hold : WorkerHolds())
        Thread->Holds.push_back(std::move(hold));
    // Only a weak flag is captured, so once Abandon or destruction has expired it, the worker's
    // end is dropped.
    Thread->SetOnTerminate([this, alive = std::weak_ptr<bool>(FAlive)](TWorkerThread* Sender) {
        if (!alive.expired())
            CopyThreadTerminated(Sender);
    });
    // Set before Start, so Working() is already true while the worker runs.
    FCopyThread = Thread;
    Thread->Start();
}

namespace {

// A restore's plan for one root: what is copied onto it and what is there now.
struct TRestoreRoot {
    QString BackupRoot;
    QString DeviceRoot;
};

int64_t freeBytes(const QString& path) {
    const QStorageInfo info(path);
    // A path whose storage cannot be read counts as no free space, which fails the room check for
    // any restore that needs bytes.
    return info.isValid() ? info.bytesAvailable() : 0;
}

} // namespace

void TBackupManager::ExecuteRestore(TBackupSet* BackupSet, const QString& DeviceRootDir,
                                    IFileOperation* DeviceFileOperation, const QString& InfoText,
                                    TRemovableDrive* SDCard, IProgress* Progress, IProgressInfo* ProgressInfo) {
    FBackupSet = BackupSet;
    // Both flags are reset first, so DeviceWritten() reads false after every refusal below.
    FRestoring = true;
    FDeviceWritten = false;
    if (!BackupSet || !DeviceFileOperation || DeviceRootDir.isEmpty()) {
        FinishLater(WinError::InvalidParameter, {}, Progress, ProgressInfo);
        return;
    }
    if (ProgressInfo)
        ProgressInfo->SetInfoText(LanguageText("String_Backup_Manager_Restore_Search_Files_Text"), false);
    if (!FDevice) {
        FinishLater(WinError::InvalidDrive, {}, Progress, ProgressInfo);
        return;
    }
    // The set must belong to this very device: serial and UUID are both compared ignoring case.
    if (!FDevice->IsConnected() ||
        FDevice->GetSerialNumber().compare(BackupSet->SerialNumber(), Qt::CaseInsensitive) != 0 ||
        FDevice->GetUUIDString().compare(BackupSet->UUID(), Qt::CaseInsensitive) != 0) {
        FinishLater(WinError::InvalidData, {}, Progress, ProgressInfo);
        return;
    }
    // Only a real folder that holds this set's copy is read from.
    const QString flash = Paths::includeTrailingDelimiter(BackupSet->PathFlash());
    // Beyond being absolute and free of dot parts, the flash folder must not itself be a link, and
    // the set must report its data found.
    if (!isSafeSetFolder(flash) || QFileInfo(Paths::excludeTrailingDelimiter(flash)).isSymLink() ||
        !BackupSet->BackupDataFound()) {
        FinishLater(WinError::PathNotFound, flash, Progress, ProgressInfo);
        return;
    }
    std::vector<TRestoreRoot> roots{{flash, Paths::includeTrailingDelimiter(DeviceRootDir)}};
    std::vector<TCopyFilesThread::TDriveFiles> drives{{roots.front().DeviceRoot, DeviceFileOperation}};
    if (SDCard) {
        // The card the user chose must still be the one mounted there: never write to a root that
        // was unplugged or now holds another medium.
        if (!SDCard->IsLive() || SDCard->GetRoot().isEmpty()) {
            FinishLater(WinError::InvalidDrive, SDCard->GetRoot(), Progress, ProgressInfo);
            return;
        }
        const QString card = Paths::includeTrailingDelimiter(SDCard->GetRoot());
        const QString sd = Paths::includeTrailingDelimiter(BackupSet->PathSDCard());
        // The card's copy must be exactly the "SD" folder next to Flash: flash
        // ".../<stamp>/Flash/" gives ".../<stamp>/SD/", and any other stored SD path is refused.
        const QString sibling = Paths::folderOf(Paths::excludeTrailingDelimiter(flash)) + QStringLiteral("SD/");
        if (sd != sibling || !QFileInfo(Paths::excludeTrailingDelimiter(sd)).isDir() ||
            QFileInfo(Paths::excludeTrailingDelimiter(sd)).isSymLink()) {
            FinishLater(WinError::PathNotFound, sd, Progress, ProgressInfo);
            return;
        }
        roots.push_back({sd, card});
        // The card is cloned only after all its checks have passed.
        FCard = SDCard->Clone();
        drives.push_back({card, FCard->GetDriveFileOperation()});
    }

    // Read by the copy until it has ended; it holds them.
    auto allTransfers = std::make_shared<std::vector<TFileTransfer>>();
    QStringList toDelete;
    qint64 copied = 0;
    for (const TRestoreRoot& root : roots) {
        std::vector<TFileTransfer> transfers;
        // Each root is listed twice: the backup side minus restore exclusions, then the device
        // side minus the files excluded from deletion; the second listing runs only when the first
        // succeeded.
        TListResult listed = BackupFiles::CollectFileTransfers(root.BackupRoot, root.DeviceRoot,
                                                               FExcludedFiles.ExcludeFromRestore, transfers);
        QStringList present;
        if (listed.Ok())
            listed = BackupFiles::CollectFilesExcluding(root.DeviceRoot, FExcludedFiles.ExcludeFromDelete, present);
        if (!listed.Ok()) {
            FinishLater(listed.Code, listed.FileName, Progress, ProgressInfo);
            return;
        }
        // Room for copy-first: what the backup adds beyond the files it replaces, plus the largest
        // file (its atomic replacement holds both copies for a moment).
        // One plain look per file: this runs on the user-interface thread for every file.
        const auto sizeOf = [](const QString& File) {
            SafeFile::TFileInfo info;
            // A file whose stat fails counts as zero bytes.
            return SafeFile::StatPath(File, info).Ok() ? info.Size : int64_t(0);
        };
        QHash<QString, int64_t> presentSizes;
        presentSizes.reserve(present.size());
        for (const QString& file : std::as_const(present))
            presentSizes.insert(file.toCaseFolded(), sizeOf(file));
        int64_t needed = 0;
        int64_t largest = 0;
        QSet<QString> restored;
        for (const TFileTransfer& t : transfers) {
            // A target outside the device root stops the restore before anything is written.
            if (!Paths::isStrictlyInside(t.TargetPath, root.DeviceRoot)) {
                FinishLater(WinError::PathNotFound, t.TargetPath, Progress, ProgressInfo);
                return;
            }
            const int64_t size = sizeOf(t.SourcePath);
            copied += size;
            // Worked example: backup file A of 5 bytes replaces a 3-byte A, and new file B has 2
            // bytes. needed = 2 + 2 = 4 and largest = 5, so 9 bytes must be free.
            needed += size - presentSizes.value(t.TargetPath.toCaseFolded(), 0);
            largest = std::max(largest, size);
            restored.insert(t.TargetPath.toCaseFolded());
        }
        // A device that went while it was listed is not ready, not full.
        const auto* files = dynamic_cast<const TRemovableDriveFileOperation*>(
            root.DeviceRoot == roots.front().DeviceRoot ? DeviceFileOperation : FCard->GetDriveFileOperation());
        // The first root uses the device's interface and any other root the card's; an interface
        // that is not a removable-drive one skips the check. It runs before the free-space test,
        // so an absent device reports its own code rather than a full disk.
        if (const int gone = files ? files->CheckDrive(root.DeviceRoot) : 0; gone != 0) {
            FinishLater(gone, root.DeviceRoot, Progress, ProgressInfo);
            return;
        }
        if (needed + largest > freeBytes(root.DeviceRoot)) {
            FinishLater(WinError::DiskFull, root.DeviceRoot, Progress, ProgressInfo);
            return;
        }
        // "DeviceInfo.txt" in the flash root is kept even when the backup lacks it; the card root
        // gets no such exception.
        const QString identity = (root.DeviceRoot + QStringLiteral("DeviceInfo.txt")).toCaseFolded();
        for (const QString& file : std::as_const(present)) {
            const QString folded = file.toCaseFolded();
            // A device file the backup overwrites is not deleted afterwards; every other file
            // still listed on the device is.
            if (restored.contains(folded) || (root.BackupRoot == flash && folded == identity))
                continue;
            toDelete << file;
        }
        // Nothing reaches a worker until every root has passed all its checks.
        allTransfers->insert(allTransfers->end(), transfers.begin(), transfers.end());
    }

    auto thread = std::make_shared<TCopyFilesThread>();
    // The thread reads Files through a plain pointer; the shared_ptr in Holds keeps the vector
    // alive until the worker ends.
    thread->Files = allTransfers.get();
    thread->Holds.push_back(allTransfers);
    thread->FileOperation = DeviceFileOperation;
    thread->DriveFiles = drives;
    thread->MakeTargetsWritable = true;
    thread->DeleteAfterCopy = toDelete;
    for (const TRestoreRoot& root : roots) {
        thread->TargetRoots << root.DeviceRoot;
        thread->CleanRoots.push_back({root.DeviceRoot, root.BackupRoot});
    }
    // A set's sizes are the device's figures when it was made; figures that were out of date then
    // must not make the progress read "more of less".
    thread->TotalBytes = std::max(BackupSet->SizeFlash() + (SDCard ? BackupSet->SizeSDCard() : 0), copied);
    thread->InfoText = InfoText;
    thread->Progress = Progress;
    thread->ProgressInfo = ProgressInfo;
    StartCopy(thread);
}

bool TBackupManager::isSafeSetFolder(const QString& Path) {
    // Example: "C:/B/../x/" is refused for its ".." part, while "C:/B/x/" passes; empty parts from
    // doubled slashes are skipped.
    if (!QDir::isAbsolutePath(Path))
        return false;
    for (const QString& part : Path.split(u'/', Qt::SkipEmptyParts))
        if (part == QStringLiteral(".") || part == QStringLiteral(".."))
            return false;
    return true;
}

void TBackupManager::CopyThreadTerminated(TWorkerThread* Sender) {
    // The static_cast holds because only StartCopy installs this handler, and only on copy
    // threads.
    auto* thread = static_cast<TCopyFilesThread*>(Sender);
    TBackupSet* set = FBackupSet;
    FBackupSet = nullptr;
    const int code = thread->ReturnValue();
    const QString name = thread->LastErrorFileName();
    IProgress* progress = thread->Progress;
    IProgressInfo* info = thread->ProgressInfo;
    // Only a restore counts as writing the device; after a backup this stays false.
    FDeviceWritten = FRestoring && thread->StartedWriting();
    // The thread holds itself until this handler has returned; the manager may go inside OnFinished.
    FCopyThread.reset();
    if (OnFinished)
        OnFinished(this, set, code, name, progress, info);
}

void TBackupManager::ExecuteRemove(std::shared_ptr<IBackupSets> BackupSets,
                                   const QList<TBackupSet*>& BackupSetsToDelete, const QString& InfoText,
                                   IProgress* Progress, IProgressInfo* ProgressInfo) {
    // The caller's whole list is kept, so OnDeleteFinished reports the sets as asked, refused ones
    // included.
    FBackupSetsToDelete = BackupSetsToDelete;
    FRemovalRefusals.clear();
    // A set whose folders lie on a device or a card is left alone, registry key included: deleting
    // "its" files would delete the device's own. It counts as not deleted.
    QList<TBackupSet*> deletable;
    bool refused = false;
    for (TBackupSet* set : BackupSetsToDelete) {
        // A set is refused when either its flash or its SD folder is refused; it is recorded once,
        // under its flash folder.
        if (set && (BackupFolders::IsRefusedForDeletion(set->PathFlash()) ||
                    BackupFolders::IsRefusedForDeletion(set->PathSDCard()))) {
            refused = true;
            FRemovalRefusals.append({Paths::excludeTrailingDelimiter(set->PathFlash()),
                                     LanguageText("String_Backup_Manager_Removal_On_Device")});
        } else
            deletable << set;
    }
    if (!BackupSets || deletable.isEmpty()) {
        // Example: two sets, both refused, give NotDeleted; an empty list or no store gives
        // InvalidParameter. Either way the event is deferred like FinishLater's.
        const int code = BackupSets && refused ? NotDeleted : WinError::InvalidParameter;
        std::weak_ptr<bool> alive = FAlive;
        QTimer::singleShot(0, QCoreApplication::instance(), [this, alive, code, Progress, ProgressInfo] {
            if (!alive.expired() && OnDeleteFinished)
                OnDeleteFinished(this, FBackupSetsToDelete, code, Progress, ProgressInfo);
        });
        return;
    }
    if (ProgressInfo)
        ProgressInfo->SetInfoText(LanguageText("String_Backup_Manager_Delete_Backup_Sets_Search_Files_Text"), false);
    auto thread = std::make_shared<TDeleteBackupSetsThread>();
    thread->AvailableBackupSets = std::move(BackupSets);
    // Only the deletable sets reach the worker.
    thread->BackupSetsToDelete.assign(deletable.begin(), deletable.end());
    thread->InfoText = InfoText;
    thread->Progress = Progress;
    thread->ProgressInfo = ProgressInfo;
    thread->Holds = WorkerHolds();
    const std::weak_ptr<bool> alive = FAlive;
    thread->OnGetFilesFinished = [this, alive](TWorkerThread*) {
        if (!alive.expired() && OnGetFilesFinished)
            OnGetFilesFinished(this);
    };
    thread->SetOnTerminate([this, alive, refused](TWorkerThread* Sender) {
        if (alive.expired())
            return;
        auto* ended = static_cast<TDeleteBackupSetsThread*>(Sender);
        // A worker that deleted all it was given still ends with NotDeleted when any set was
        // refused up front; a failure code from the worker is passed on as it is.
        const int code = refused && ended->ReturnValue() == 0 ? NotDeleted : ended->ReturnValue();
        // The worker's own refusals follow the ones made up front.
        FRemovalRefusals << ended->Refusals();
        IProgress* progress = ended->Progress;
        IProgressInfo* info = ended->ProgressInfo;
        // Reset before the event, since OnDeleteFinished may delete this manager.
        FDeleteThread.reset();
        if (OnDeleteFinished)
            OnDeleteFinished(this, FBackupSetsToDelete, code, progress, info);
    });
    FDeleteThread = thread;
    thread->Start();
}
