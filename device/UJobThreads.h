#pragma once
#include "device/UJobThread.h"
#include "device/ULocations.h"
#include "device/UPendingJob.h"
#include "foundation/UInternetInterface.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class ICatalogController;
class IFileOperation;
class IInstaller;
class IItemInstallation;
class IProgress;
class TAbstractCatalogItem;
class TDevice;
class TRemovableDrive;

// The worker has changed where Item is available and has updated the medium's identifier file
// (user-interface thread).
using TItemAvailabilityChangedEvent = std::function<void(TJobThread* Sender, TAbstractCatalogItem* Item)>;
// The same, relayed by the job that holds the worker; Sender is the job.
using TJobItemAvailabilityChangedEvent = std::function<void(TPendingJob* Sender, TAbstractCatalogItem* Item)>;

// Items a worker works on, in order; the catalogue owns them.
using TJobItemList = QList<TAbstractCatalogItem*>;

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
    [[nodiscard]] TJobItemList DownloadItems() const { return Get(FDownloadItems); }
    void SetDownloadItems(const TJobItemList& Items) { Put(FDownloadItems, Items); }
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

    TJobItemList FDownloadItems;
    QString FDestinationPath;
    bool FSkipExistingFiles = false;
    QHash<const TAbstractCatalogItem*, TInternetCredentials> FCredentials;
};
