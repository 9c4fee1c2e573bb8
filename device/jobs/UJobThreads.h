#pragma once
#include "device/base/UInstallation.h"
#include "device/base/ULocations.h"
#include "device/jobs/UJobThread.h"
#include "device/jobs/UPendingJob.h"
#include "foundation/UInternetInterface.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class ICatalogController;
class IItemInstallation;
class IProgress;
class TAbstractCatalogItem;
class TDevice;
class TRemovableDrive;
class TUninstall;

// The worker has changed where Item is available and has updated the medium's identifier file
// (user-interface thread).
using TItemAvailabilityChangedEvent = std::function<void(TJobThread* Sender, TAbstractCatalogItem* Item)>;
// The same, relayed by the job that holds the worker; Sender is the job.
using TJobItemAvailabilityChangedEvent = std::function<void(TPendingJob* Sender, TAbstractCatalogItem* Item)>;

// Base of the four job workers: a lock of its own guarding the settings the presenter gives before
// the worker starts. It is held only while a setting is read or written, never with another lock.
class TItemJobThread : public TJobThread {
protected:
    template <typename T> [[nodiscard]] T Get(const T& Field) const {
        const std::lock_guard guard(FCS);
        return Field;
    }
    template <typename T> void Put(T& Field, T Value) {
        const std::lock_guard guard(FCS);
        Field = std::move(Value);
    }
    [[nodiscard]] std::unique_lock<std::mutex> LockSettings() const { return std::unique_lock(FCS); }

private:
    mutable std::mutex FCS;
};

// Base of the workers that change the device or an SD card. They keep the device object through a
// reference of their own and the drive as the job's own copy, so a device unplugged meanwhile is
// still an object that answers (as disconnected) and no live drive list is touched.
class TDeviceJobThread : public TItemJobThread {
public:
    [[nodiscard]] std::shared_ptr<TDevice> Device() const { return Get(FDevice); }
    void SetDevice(std::shared_ptr<TDevice> Device) { Put(FDevice, std::move(Device)); }
    // A copy of the current drive (never the drive list's own object), shared with the job.
    [[nodiscard]] std::shared_ptr<TRemovableDrive> RemovableDrive() const { return Get(FRemovableDrive); }
    void SetRemovableDrive(std::shared_ptr<TRemovableDrive> Drive) { Put(FRemovableDrive, std::move(Drive)); }
    // Not owned; it outlives every job.
    [[nodiscard]] ICatalogController* CatalogController() const { return Get(FCatalogController); }
    void SetCatalogController(ICatalogController* Controller) { Put(FCatalogController, Controller); }
    // Fired (user-interface thread) after the worker changed where an item is and its identifier file.
    void SetOnItemAvailabilityChanged(TItemAvailabilityChangedEvent Event) { Put(FOnItemAvailabilityChanged, Event); }

protected:
    // Runs Change on the user-interface thread, where availability records and identifier files are
    // read, and then fires OnItemAvailabilityChanged(Item) when Change answers true.
    void ChangeItemSynchronized(TAbstractCatalogItem* Item, const std::function<bool()>& Change);

    // Binds the drive copy to the worker's device and points the device's progress at Progress until
    // the scope ends, whatever way ExecuteJob leaves.
    class TDeviceScope {
    public:
        TDeviceScope(TDeviceJobThread& Worker, IProgress* Progress);
        ~TDeviceScope();
        TDeviceScope(const TDeviceScope&) = delete;
        TDeviceScope& operator=(const TDeviceScope&) = delete;

    private:
        std::shared_ptr<TDevice> FDevice;
    };

    // The drive's letter root ("F:\" on the device's side), or empty without a drive.
    [[nodiscard]] QString DriveRoot() const;
    // The device's flash root, or empty without a device.
    [[nodiscard]] QString FlashRoot() const;
    // The file access of a medium: the device's for the flash, the drive's for an SD card.
    [[nodiscard]] IFileOperation* FileAccessOf(TMediumTypeLocation Medium) const;
    // A copy of the item's uninstall rules with the storage roots filled in: the device's flash, the
    // drive copy's root as the SD card, and Anywhere and Software as given. The item's own rules are
    // read by the user-interface thread meanwhile and are never written here. nullptr without rules.
    [[nodiscard]] std::unique_ptr<TUninstall> RulesFor(const TAbstractCatalogItem* Item, const QString& AnywherePath,
                                                       const QString& SoftwarePath) const;

private:
    std::shared_ptr<TDevice> FDevice;
    std::shared_ptr<TRemovableDrive> FRemovableDrive;
    ICatalogController* FCatalogController = nullptr;
    TItemAvailabilityChangedEvent FOnItemAvailabilityChanged;
};

// Downloads the zip packages of a list of items (one progress partition each) into a PC folder and
// records each one there. Results: 0; 1223 cancelled; 8001 the download left no file; 8002 the file
// is no valid zip archive (it is deleted); else the download's code. The first failure ends the list.
class TDownloadItemThread : public TItemJobThread {
public:
    static constexpr int DownloadedFileMissing = 8001;
    static constexpr int DownloadedFileInvalid = 8002;

    // A copy of the list is kept.
    [[nodiscard]] TCatalogItemList DownloadItems() const { return Get(FDownloadItems); }
    void SetDownloadItems(const TCatalogItemList& Items) { Put(FDownloadItems, Items); }
    // The folder on the PC.
    [[nodiscard]] QString DestinationPath() const { return Get(FDestinationPath); }
    void SetDestinationPath(const QString& Path) { Put(FDestinationPath, Path); }
    // A package already in the folder is kept (and recorded) instead of fetched again.
    [[nodiscard]] bool SkipExistingFiles() const { return Get(FSkipExistingFiles); }
    void SetSkipExistingFiles(bool Skip) { Put(FSkipExistingFiles, Skip); }
    // The account an item's server wants; sent as basic authentication with that item's request only.
    void SetCredentials(const TAbstractCatalogItem* Item, const TInternetCredentials& Credentials);

protected:
    int ExecuteJob() override;
    [[nodiscard]] bool ReportsStartWhenTerminated() const override { return true; }

private:
    // One item: 0 when its package is in the folder, valid, and recorded.
    [[nodiscard]] int DownloadItem(TAbstractCatalogItem* Item, IProgress* Progress);

    TCatalogItemList FDownloadItems;
    QString FDestinationPath;
    bool FSkipExistingFiles = false;
    QHash<const TAbstractCatalogItem*, TInternetCredentials> FCredentials;
};

// Installs one catalogue item on the flash or an SD card, in three progress partitions: it removes
// the installed items that conflict with it (a failure there is skipped), installs the item through
// its strategy and then the items the strategy says go with it, recording each of those. The item
// itself is recorded by the presenter once the job has ended with 0. An install onto an SD card
// whose device went meanwhile ends with 2250.
class TInstallItemThread : public TDeviceJobThread {
public:
    // Installation path of the device software installed now, or empty.
    [[nodiscard]] QString SoftwareInstallationPath() const { return Get(FSoftwareInstallationPath); }
    void SetSoftwareInstallationPath(const QString& Path) { Put(FSoftwareInstallationPath, Path); }
    [[nodiscard]] TAbstractCatalogItem* InstallItem() const { return Get(FInstallItem); }
    void SetInstallItem(TAbstractCatalogItem* Item) { Put(FInstallItem, Item); }
    // The item's strategy.
    [[nodiscard]] std::shared_ptr<IItemInstallation> ItemInstallation() const { return Get(FItemInstallation); }
    void SetItemInstallation(std::shared_ptr<IItemInstallation> Strategy) { Put(FItemInstallation, Strategy); }
    // mtlPDA (the flash) or mtlExtSD (an SD card).
    [[nodiscard]] TMediumTypeLocation InstallationTarget() const { return Get(FInstallationTarget); }
    void SetInstallationTarget(TMediumTypeLocation Target) { Put(FInstallationTarget, Target); }
    // The root to install into.
    [[nodiscard]] QString InstallationPath() const { return Get(FInstallationPath); }
    void SetInstallationPath(const QString& Path) { Put(FInstallationPath, Path); }
    // The target medium's installer: the device's or the drive copy's.
    [[nodiscard]] IInstaller* DeviceInstaller() const { return Get(FDeviceInstaller); }
    void SetDeviceInstaller(IInstaller* Installer) { Put(FDeviceInstaller, Installer); }

protected:
    int ExecuteJob() override;

private:
    void RemoveConflictingItems(IProgress& Progress);
    void InstallDependingItems(IProgress& Progress);
    void MarkAsInstalled(TAbstractCatalogItem* Item, const QString& InstallationPath, TMediumTypeLocation Target);

    QString FSoftwareInstallationPath;
    TAbstractCatalogItem* FInstallItem = nullptr;
    std::shared_ptr<IItemInstallation> FItemInstallation;
    TMediumTypeLocation FInstallationTarget = mtlPDA;
    QString FInstallationPath;
    IInstaller* FDeviceInstaller = nullptr;
};

// Deletes one item from the flash, an SD card or the PC. On the flash or a card the installed items
// that depend on it go first, each in a progress partition of its own; the first failure ends the
// job. The item itself is unrecorded by the presenter once the job has ended with 0.
class TDeleteItemThread : public TDeviceJobThread {
public:
    [[nodiscard]] TAbstractCatalogItem* DeleteItem() const { return Get(FDeleteItem); }
    void SetDeleteItem(TAbstractCatalogItem* Item) { Put(FDeleteItem, Item); }
    [[nodiscard]] std::shared_ptr<IItemInstallation> ItemInstallation() const { return Get(FItemInstallation); }
    void SetItemInstallation(std::shared_ptr<IItemInstallation> Strategy) { Put(FItemInstallation, Strategy); }
    [[nodiscard]] QString SoftwareInstallationPath() const { return Get(FSoftwareInstallationPath); }
    void SetSoftwareInstallationPath(const QString& Path) { Put(FSoftwareInstallationPath, Path); }
    // The medium's root.
    [[nodiscard]] QString TargetPath() const { return Get(FTargetPath); }
    void SetTargetPath(const QString& Path) { Put(FTargetPath, Path); }
    [[nodiscard]] IInstaller* DeviceInstaller() const { return Get(FDeviceInstaller); }
    void SetDeviceInstaller(IInstaller* Installer) { Put(FDeviceInstaller, Installer); }
    // mtlPDA, mtlExtSD or mtlHDD (the item's packages on the PC); anything else gives 13.
    [[nodiscard]] TMediumTypeLocation DeleteTarget() const { return Get(FDeleteTarget); }
    void SetDeleteTarget(TMediumTypeLocation Target) { Put(FDeleteTarget, Target); }

protected:
    int ExecuteJob() override;

private:
    [[nodiscard]] int DeleteDependingItems(IProgressController& Progress);
    [[nodiscard]] int UninstallItem(TAbstractCatalogItem* Item, const QString& Path, IItemInstallation* Strategy);
    void MarkAsDeleted(TAbstractCatalogItem* Item, const QString& RemovalPath, TMediumTypeLocation Medium);

    TAbstractCatalogItem* FDeleteItem = nullptr;
    std::shared_ptr<IItemInstallation> FItemInstallation;
    QString FSoftwareInstallationPath;
    QString FTargetPath;
    IInstaller* FDeviceInstaller = nullptr;
    TMediumTypeLocation FDeleteTarget = mtlPDA;
};

// Moves one installed item between the flash and an SD card in two progress partitions: first the
// items on the target that conflict with it are removed (the first failure ends the job), then the
// source medium's installer moves the files. The moved item's records are updated by the presenter
// once the job has ended with 0.
class TMoveItemThread : public TDeviceJobThread {
public:
    [[nodiscard]] TAbstractCatalogItem* MoveItem() const { return Get(FMoveItem); }
    void SetMoveItem(TAbstractCatalogItem* Item) { Put(FMoveItem, Item); }
    // Roots of the two media.
    [[nodiscard]] QString SourceDir() const { return Get(FSourceDir); }
    void SetSourceDir(const QString& Dir) { Put(FSourceDir, Dir); }
    [[nodiscard]] QString TargetDir() const { return Get(FTargetDir); }
    void SetTargetDir(const QString& Dir) { Put(FTargetDir, Dir); }
    // mtlPDA and mtlExtSD in either order; any other pair moves without removing conflicts.
    [[nodiscard]] TMediumTypeLocation SourceLocation() const { return Get(FSourceLocation); }
    void SetSourceLocation(TMediumTypeLocation Location) { Put(FSourceLocation, Location); }
    [[nodiscard]] TMediumTypeLocation TargetLocation() const { return Get(FTargetLocation); }
    void SetTargetLocation(TMediumTypeLocation Location) { Put(FTargetLocation, Location); }
    // The source medium's installer, which moves the files.
    [[nodiscard]] IInstaller* SourceInstaller() const { return Get(FSourceInstaller); }
    void SetSourceInstaller(IInstaller* Installer) { Put(FSourceInstaller, Installer); }
    [[nodiscard]] IFileOperation* SourceFileOperation() const { return Get(FSourceFileOperation); }
    void SetSourceFileOperation(IFileOperation* Files) { Put(FSourceFileOperation, Files); }
    [[nodiscard]] IFileOperation* TargetFileOperation() const { return Get(FTargetFileOperation); }
    void SetTargetFileOperation(IFileOperation* Files) { Put(FTargetFileOperation, Files); }

protected:
    int ExecuteJob() override;

private:
    // Removes from the target medium the installed items of the moved item's kind that conflict
    // with it, one partition each; the first failure's code or 0.
    [[nodiscard]] int DeleteExistingItems(IProgressController& Progress, bool ToFlash);
    // Uninstalls Item from Medium (the flash or the drive copy's card) and clears its records and
    // identifier there; 0 without doing anything unless it lies there and the device is connected.
    [[nodiscard]] int DeleteConflictedVersion(TAbstractCatalogItem* Item, TMediumTypeLocation Medium);
    // The installed device software's installation path, or empty.
    [[nodiscard]] QString InstalledSoftwarePath() const;

    TAbstractCatalogItem* FMoveItem = nullptr;
    QString FSourceDir;
    QString FTargetDir;
    TMediumTypeLocation FSourceLocation = mtlWeb;
    TMediumTypeLocation FTargetLocation = mtlWeb;
    IInstaller* FSourceInstaller = nullptr;
    IFileOperation* FSourceFileOperation = nullptr;
    IFileOperation* FTargetFileOperation = nullptr;
};

// The jobs keep what the presenter's end handlers need of their workers, which free themselves when
// they end; the presenter copies it from the worker when it makes the job.

// An install or delete job: the settings both keep, and the availability changes of its worker (of
// class TWorker) relayed as the job's own OnItemAvailabilityChanged.
template <typename TWorker> class TDeviceItemJob : public TPendingJob {
public:
    TDeviceItemJob(const QString& Identifier, std::unique_ptr<TJobThread> JobThread, TQueueType QueueType,
                   TJobNotifyEvent OnJobQueued, TJobNotifyEvent OnJobStarted, TJobProgressEvent OnJobProgress,
                   TJobFinishedEvent OnJobFinished, TJobNotifyEvent OnJobDeQueued,
                   TJobItemAvailabilityChangedEvent OnItemAvailabilityChanged)
        : TPendingJob(Identifier, std::move(JobThread), QueueType, std::move(OnJobQueued), std::move(OnJobStarted),
                      std::move(OnJobProgress), std::move(OnJobFinished), std::move(OnJobDeQueued)),
          OnItemAvailabilityChanged(std::move(OnItemAvailabilityChanged)) {
        auto* worker = dynamic_cast<TWorker*>(this->JobThread());
        if (worker == nullptr)
            return;
        // The job is found through the worker's link to it, which is cleared whenever the job lets
        // go of the worker, so a freed job is never reached.
        worker->SetOnItemAvailabilityChanged([](TJobThread* Sender, TAbstractCatalogItem* Item) {
            if (dynamic_cast<TWorker*>(Sender) == nullptr || Item == nullptr)
                return;
            auto* job = dynamic_cast<TDeviceItemJob*>(Sender->JobRef());
            if (job != nullptr && job->OnItemAvailabilityChanged)
                job->OnItemAvailabilityChanged(job, Item);
        });
    }

    std::shared_ptr<IItemInstallation> ItemInstallation;
    IInstaller* DeviceInstaller = nullptr;
    QString SoftwareInstallationPath;
    std::shared_ptr<TRemovableDrive> RemovableDrive;
    TJobItemAvailabilityChangedEvent OnItemAvailabilityChanged;
};

class TInstallJob : public TDeviceItemJob<TInstallItemThread> {
public:
    using TDeviceItemJob::TDeviceItemJob;

    TMediumTypeLocation InstallationTarget = mtlPDA;
    QString InstallationPath;
    // The announcers installed before a software item is installed, to be installed again after it.
    TCatalogItemList PreviouslyInstalledAnnouncers;
};

class TDeleteJob : public TDeviceItemJob<TDeleteItemThread> {
public:
    using TDeviceItemJob::TDeviceItemJob;

    TMediumTypeLocation DeleteTarget = mtlPDA;
    QString TargetPath;
};

class TMoveJob : public TPendingJob {
public:
    using TPendingJob::TPendingJob;

    TMediumTypeLocation SourceLocation = mtlWeb;
    TMediumTypeLocation TargetLocation = mtlWeb;
    QString SourceDir;
    QString TargetDir;
};
