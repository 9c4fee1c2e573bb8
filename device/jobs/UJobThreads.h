#pragma once
#include "device/base/UInstallation.h"
#include "device/base/ULocations.h"
#include "device/jobs/UItemDownload.h"
#include "device/jobs/UJobSettings.h"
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
class TCatalogHardwareItem;
class TDevice;
class TProduct;
class TRemovableDrive;
class TUninstall;

// The worker has changed where Item is available and has updated the medium's identifier file
// (user-interface thread).
using TItemAvailabilityChangedEvent = std::function<void(TJobThread* Sender, TAbstractCatalogItem* Item)>;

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
    [[nodiscard]] std::shared_ptr<TDevice> Device() const { return Get(DeviceSide().Device); }
    void SetDevice(std::shared_ptr<TDevice> Device) { Put(DeviceSide().Device, std::move(Device)); }
    // A copy of the current drive (never the drive list's own object), shared with the job.
    [[nodiscard]] std::shared_ptr<TRemovableDrive> RemovableDrive() const { return Get(DeviceSide().RemovableDrive); }
    void SetRemovableDrive(std::shared_ptr<TRemovableDrive> Drive) {
        Put(DeviceSide().RemovableDrive, std::move(Drive));
    }
    // Not owned; it outlives every job.
    [[nodiscard]] ICatalogController* CatalogController() const { return Get(DeviceSide().CatalogController); }
    void SetCatalogController(ICatalogController* Controller) { Put(DeviceSide().CatalogController, Controller); }
    // Fired (user-interface thread) after the worker changed where an item is and its identifier file.
    void SetOnItemAvailabilityChanged(TItemAvailabilityChangedEvent Event) { Put(FOnItemAvailabilityChanged, Event); }

protected:
    // The device side of the worker's settings (a part of its own settings).
    [[nodiscard]] virtual const TDeviceJobSettings& DeviceSide() const = 0;
    virtual TDeviceJobSettings& DeviceSide() = 0;

    // Runs Change on the user-interface thread, where availability records and identifier files are
    // read, and then fires OnItemAvailabilityChanged(Item) when Change answers true.
    void ChangeItemSynchronized(TAbstractCatalogItem* Item, const std::function<bool()>& Change);

    // The controller's product and hardware item as they were when the run began.
    struct TCatalogDevice {
        std::shared_ptr<const TProduct> Product;
        std::shared_ptr<const TCatalogHardwareItem> HardwareItem;
    };

    // Opened first thing in ExecuteJob: binds the drive copy to the worker's device, points the
    // device's progress at Progress, and takes the controller's product and hardware item, which
    // the whole run uses while the controller may replace its own (a device change, a catalogue
    // reload). Until the scope ends, whatever way ExecuteJob leaves.
    class TDeviceScope {
    public:
        TDeviceScope(TDeviceJobThread& Worker, IProgress* Progress);
        ~TDeviceScope();
        TDeviceScope(const TDeviceScope&) = delete;
        TDeviceScope& operator=(const TDeviceScope&) = delete;

        [[nodiscard]] const TCatalogDevice& CatalogDevice() const { return FCatalogDevice; }

    private:
        std::shared_ptr<TDevice> FDevice;
        TCatalogDevice FCatalogDevice;
    };

    // The drive's letter root ("F:\" on the device's side), or empty without a drive.
    [[nodiscard]] QString DriveRoot() const;
    // The device's flash root, or empty without a device.
    [[nodiscard]] QString FlashRoot() const;
    // The file access of a medium: the device's for the flash, the drive's for an SD card.
    [[nodiscard]] IFileOperation* FileAccessOf(TMediumTypeLocation Medium) const;
    // The installer of a medium: the device's for the flash, the drive copy's for an SD card;
    // nullptr when the worker has no such medium.
    [[nodiscard]] IInstaller* InstallerOf(TMediumTypeLocation Medium) const;
    // Removes an installed item as every removal does: Strategy uninstalls it through the installer
    // of the medium it lies on, by its rules with Anywhere at ItemPath, and removes the folders the
    // rules name once they are empty, those of Anywhere below Root, that medium's root for the item.
    // 13 without a strategy or installer.
    [[nodiscard]] int RemoveInstalledItem(TAbstractCatalogItem* Item, IItemInstallation* Strategy,
                                          IInstaller* Installer, const QString& ItemPath, const QString& Root,
                                          const QString& SoftwarePath) const;
    // A copy of the item's uninstall rules with the storage roots filled in: the device's flash, the
    // drive copy's root as the SD card, and Anywhere and Software as given. The item's own rules are
    // read by the user-interface thread meanwhile and are never written here. nullptr without rules.
    [[nodiscard]] std::unique_ptr<TUninstall> RulesFor(const TAbstractCatalogItem* Item, const QString& AnywherePath,
                                                       const QString& SoftwarePath) const;

private:
    TItemAvailabilityChangedEvent FOnItemAvailabilityChanged;
};

// Downloads the zip packages of a list of items (one progress partition each) into a PC folder and
// records each one there. Results: 0; 1223 cancelled; 8001 the download left no file; 8002 the file
// is no valid zip archive (it is deleted); else the download's code. The first failure ends the list.
class TDownloadItemThread : public TItemJobThread {
public:
    static constexpr int DownloadedFileMissing = ItemDownloadResult::FileMissing;
    static constexpr int DownloadedFileInvalid = ItemDownloadResult::InvalidArchive;

    // Every setting at once.
    [[nodiscard]] TDownloadJobSettings Settings() const { return Get(FSettings); }
    void SetSettings(const TDownloadJobSettings& Settings) { Put(FSettings, Settings); }

    // A copy of the list is kept.
    [[nodiscard]] TCatalogItemList DownloadItems() const { return Get(FSettings.DownloadItems); }
    void SetDownloadItems(const TCatalogItemList& Items) { Put(FSettings.DownloadItems, Items); }
    // The folder on the PC.
    [[nodiscard]] QString DestinationPath() const { return Get(FSettings.DestinationPath); }
    void SetDestinationPath(const QString& Path) { Put(FSettings.DestinationPath, Path); }
    // A package already in the folder is kept (and recorded) instead of fetched again.
    [[nodiscard]] bool SkipExistingFiles() const { return Get(FSettings.SkipExistingFiles); }
    void SetSkipExistingFiles(bool Skip) { Put(FSettings.SkipExistingFiles, Skip); }
    // The account an item's server wants; sent as basic authentication with that item's request only.
    void SetCredentials(const TAbstractCatalogItem* Item, const TInternetCredentials& Credentials);
    // The item whose download failed and ended the list; nullptr when none did (also when cancelled).
    [[nodiscard]] TAbstractCatalogItem* FailedItem() const { return Get(FFailedItem); }

protected:
    int ExecuteJob() override;
    [[nodiscard]] bool ReportsStartWhenTerminated() const override { return true; }

private:
    // One item: 0 when its package is in the folder, valid, and recorded.
    [[nodiscard]] int DownloadItem(TAbstractCatalogItem* Item, IProgress* Progress);

    TDownloadJobSettings FSettings;
    TAbstractCatalogItem* FFailedItem = nullptr;
};

// Installs one catalogue item on the flash or an SD card, in three progress partitions: it removes
// the installed items that conflict with it (a failure there is skipped), installs the item through
// its strategy and then the items the strategy says go with it, recording each of those. The item
// itself is recorded by the presenter once the job has ended with 0. An install onto an SD card
// whose device went meanwhile ends with 2250.
class TInstallItemThread : public TDeviceJobThread {
public:
    // Every setting at once.
    [[nodiscard]] TInstallJobSettings Settings() const { return Get(FSettings); }
    void SetSettings(const TInstallJobSettings& Settings) { Put(FSettings, Settings); }
    // Installation path of the device software installed now, or empty.
    [[nodiscard]] QString SoftwareInstallationPath() const { return Get(FSettings.SoftwareInstallationPath); }
    void SetSoftwareInstallationPath(const QString& Path) { Put(FSettings.SoftwareInstallationPath, Path); }
    [[nodiscard]] TAbstractCatalogItem* InstallItem() const { return Get(FSettings.InstallItem); }
    void SetInstallItem(TAbstractCatalogItem* Item) { Put(FSettings.InstallItem, Item); }
    // The item's strategy.
    [[nodiscard]] std::shared_ptr<IItemInstallation> ItemInstallation() const {
        return Get(FSettings.ItemInstallation);
    }
    void SetItemInstallation(std::shared_ptr<IItemInstallation> Strategy) { Put(FSettings.ItemInstallation, Strategy); }
    // mtlPDA (the flash) or mtlExtSD (an SD card).
    [[nodiscard]] TMediumTypeLocation InstallationTarget() const { return Get(FSettings.InstallationTarget); }
    void SetInstallationTarget(TMediumTypeLocation Target) { Put(FSettings.InstallationTarget, Target); }
    // The root to install into.
    [[nodiscard]] QString InstallationPath() const { return Get(FSettings.InstallationPath); }
    void SetInstallationPath(const QString& Path) { Put(FSettings.InstallationPath, Path); }
    // The target medium's installer: the device's or the drive copy's.
    [[nodiscard]] IInstaller* DeviceInstaller() const { return Get(FSettings.DeviceInstaller); }
    void SetDeviceInstaller(IInstaller* Installer) { Put(FSettings.DeviceInstaller, Installer); }

protected:
    [[nodiscard]] const TDeviceJobSettings& DeviceSide() const override { return FSettings; }
    TDeviceJobSettings& DeviceSide() override { return FSettings; }
    int ExecuteJob() override;

private:
    void RemoveConflictingItems(IProgress& Progress);
    void InstallDependingItems(IProgress& Progress, const TCatalogDevice& CatalogDevice);
    void MarkAsInstalled(TAbstractCatalogItem* Item, const QString& InstallationPath, TMediumTypeLocation Target);

    TInstallJobSettings FSettings;
};

// Deletes one item from the flash, an SD card or the PC. On the flash or a card the installed items
// that depend on it go first, each in a progress partition of its own; the first failure ends the
// job. The item itself is unrecorded by the presenter once the job has ended with 0.
class TDeleteItemThread : public TDeviceJobThread {
public:
    // Every setting at once.
    [[nodiscard]] TDeleteJobSettings Settings() const { return Get(FSettings); }
    void SetSettings(const TDeleteJobSettings& Settings) { Put(FSettings, Settings); }
    [[nodiscard]] TAbstractCatalogItem* DeleteItem() const { return Get(FSettings.DeleteItem); }
    void SetDeleteItem(TAbstractCatalogItem* Item) { Put(FSettings.DeleteItem, Item); }
    [[nodiscard]] std::shared_ptr<IItemInstallation> ItemInstallation() const {
        return Get(FSettings.ItemInstallation);
    }
    void SetItemInstallation(std::shared_ptr<IItemInstallation> Strategy) { Put(FSettings.ItemInstallation, Strategy); }
    [[nodiscard]] QString SoftwareInstallationPath() const { return Get(FSettings.SoftwareInstallationPath); }
    void SetSoftwareInstallationPath(const QString& Path) { Put(FSettings.SoftwareInstallationPath, Path); }
    // The medium's root.
    [[nodiscard]] QString TargetPath() const { return Get(FSettings.TargetPath); }
    void SetTargetPath(const QString& Path) { Put(FSettings.TargetPath, Path); }
    [[nodiscard]] IInstaller* DeviceInstaller() const { return Get(FSettings.DeviceInstaller); }
    void SetDeviceInstaller(IInstaller* Installer) { Put(FSettings.DeviceInstaller, Installer); }
    // mtlPDA, mtlExtSD or mtlHDD (the item's packages on the PC); anything else gives 13.
    [[nodiscard]] TMediumTypeLocation DeleteTarget() const { return Get(FSettings.DeleteTarget); }
    void SetDeleteTarget(TMediumTypeLocation Target) { Put(FSettings.DeleteTarget, Target); }

protected:
    [[nodiscard]] const TDeviceJobSettings& DeviceSide() const override { return FSettings; }
    TDeviceJobSettings& DeviceSide() override { return FSettings; }
    int ExecuteJob() override;

private:
    [[nodiscard]] int DeleteDependingItems(IProgressController& Progress);
    [[nodiscard]] int UninstallItem(TAbstractCatalogItem* Item, const QString& Path, IItemInstallation* Strategy);
    void MarkAsDeleted(TAbstractCatalogItem* Item, const QString& RemovalPath, TMediumTypeLocation Medium);

    TDeleteJobSettings FSettings;
};

// Moves one installed item between the flash and an SD card in two progress partitions: first the
// items on the target that conflict with it are removed (the first failure ends the job), then the
// source medium's installer moves the files. The moved item's records are updated by the presenter
// once the job has ended with 0.
class TMoveItemThread : public TDeviceJobThread {
public:
    // Every setting at once.
    [[nodiscard]] TMoveJobSettings Settings() const { return Get(FSettings); }
    void SetSettings(const TMoveJobSettings& Settings) { Put(FSettings, Settings); }
    [[nodiscard]] TAbstractCatalogItem* MoveItem() const { return Get(FSettings.MoveItem); }
    void SetMoveItem(TAbstractCatalogItem* Item) { Put(FSettings.MoveItem, Item); }
    // Roots of the two media.
    [[nodiscard]] QString SourceDir() const { return Get(FSettings.SourceDir); }
    void SetSourceDir(const QString& Dir) { Put(FSettings.SourceDir, Dir); }
    [[nodiscard]] QString TargetDir() const { return Get(FSettings.TargetDir); }
    void SetTargetDir(const QString& Dir) { Put(FSettings.TargetDir, Dir); }
    // mtlPDA and mtlExtSD in either order; any other pair moves without removing conflicts.
    [[nodiscard]] TMediumTypeLocation SourceLocation() const { return Get(FSettings.SourceLocation); }
    void SetSourceLocation(TMediumTypeLocation Location) { Put(FSettings.SourceLocation, Location); }
    [[nodiscard]] TMediumTypeLocation TargetLocation() const { return Get(FSettings.TargetLocation); }
    void SetTargetLocation(TMediumTypeLocation Location) { Put(FSettings.TargetLocation, Location); }
    // The source medium's installer, which moves the files.
    [[nodiscard]] IInstaller* SourceInstaller() const { return Get(FSettings.SourceInstaller); }
    void SetSourceInstaller(IInstaller* Installer) { Put(FSettings.SourceInstaller, Installer); }
    [[nodiscard]] IFileOperation* SourceFileOperation() const { return Get(FSettings.SourceFileOperation); }
    void SetSourceFileOperation(IFileOperation* Files) { Put(FSettings.SourceFileOperation, Files); }
    [[nodiscard]] IFileOperation* TargetFileOperation() const { return Get(FSettings.TargetFileOperation); }
    void SetTargetFileOperation(IFileOperation* Files) { Put(FSettings.TargetFileOperation, Files); }

protected:
    [[nodiscard]] const TDeviceJobSettings& DeviceSide() const override { return FSettings; }
    TDeviceJobSettings& DeviceSide() override { return FSettings; }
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

    TMoveJobSettings FSettings;
};

// The jobs keep their settings for whoever reads them once the job has ended (the worker is gone
// by then).

// An install or delete job: the availability changes of its worker (of class TWorker) relayed as
// the job's own OnItemAvailabilityChanged.
template <typename TWorker> class TDeviceItemJob : public TPendingJob {
public:
    TDeviceItemJob(TMakeKey Key, const QString& Identifier, std::unique_ptr<TJobThread> JobThread, TQueueType QueueType,
                   TJobNotifyEvent OnJobQueued, TJobNotifyEvent OnJobStarted, TJobProgressEvent OnJobProgress,
                   TJobFinishedEvent OnJobFinished, TJobNotifyEvent OnJobDeQueued,
                   TJobItemAvailabilityChangedEvent OnItemAvailabilityChanged = nullptr)
        : TPendingJob(Key, Identifier, std::move(JobThread), QueueType, std::move(OnJobQueued), std::move(OnJobStarted),
                      std::move(OnJobProgress), std::move(OnJobFinished), std::move(OnJobDeQueued)) {
        SetOnItemAvailabilityChanged(std::move(OnItemAvailabilityChanged));
        auto* worker = dynamic_cast<TWorker*>(this->JobThread());
        if (worker == nullptr)
            return;
        // The job is found through the worker's weak link to it, which is cleared whenever the job
        // lets go of the worker, so a job that is gone is never reached.
        worker->SetOnItemAvailabilityChanged([](TJobThread* Sender, TAbstractCatalogItem* Item) {
            if (dynamic_cast<TWorker*>(Sender) == nullptr || Item == nullptr)
                return;
            if (const std::shared_ptr<TPendingJob> job = Sender->JobRef())
                if (const TJobItemAvailabilityChangedEvent handler = job->OnItemAvailabilityChanged())
                    handler(job.get(), Item);
        });
    }
};

class TInstallJob : public TDeviceItemJob<TInstallItemThread> {
public:
    using TDeviceItemJob::TDeviceItemJob;

    TInstallJobSettings Settings;
};

class TDeleteJob : public TDeviceItemJob<TDeleteItemThread> {
public:
    using TDeviceItemJob::TDeviceItemJob;

    TDeleteJobSettings Settings;
};

class TMoveJob : public TPendingJob {
public:
    using TPendingJob::TPendingJob;

    TMoveJobSettings Settings;
};

// A download job keeps the item whose download failed: a list holds an item's companions too, and
// the one that failed is the one to name.
class TDownloadJob : public TPendingJob {
public:
    using TPendingJob::TPendingJob;

    // Set when the job ends; nullptr when no download failed.
    [[nodiscard]] TAbstractCatalogItem* FailedItem() const { return FFailedItem; }

protected:
    void KeepOutcomeOf(const TJobThread& Worker) override;

private:
    TAbstractCatalogItem* FFailedItem = nullptr;
};
