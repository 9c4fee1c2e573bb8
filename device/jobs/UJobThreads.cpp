/*
 * Implements the steps that the install, delete and move workers share. TDeviceScope keeps the
 * worker's device for one run, binds the drive copy to it, routes device progress to the worker,
 * and snapshots the controller's product and hardware item. The medium lookups map mtlPDA to the
 * device and mtlExtSD to the drive copy. RemoveInstalledItem uninstalls through a strategy using
 * rules that RulesFor copies and fills in. ChangeItemSynchronized applies availability changes on
 * the user-interface thread.
 */
#include "device/jobs/UJobThreads.h"

#include "device/catalog/UCatalogControllerIntf.h"
#include "device/catalog/UCatalogItem.h"
#include "device/drives/URemovableDrive.h"
#include "device/hardware/UHardware.h"
#include "device/install/UUninstall.h"
#include "device/strategies/UItemInstallation.h"
#include "platform/WinErrors.h"

// FDevice holds its own reference, so the destructor unbinds progress on the same device object
// even if the worker's Device setting changes during the run.
TDeviceJobThread::TDeviceScope::TDeviceScope(TDeviceJobThread& Worker, IProgress* Progress) : FDevice(Worker.Device()) {
    if (const ICatalogController* controller = Worker.CatalogController())
        FCatalogDevice = {controller->Product(), controller->CatalogHardwareItem()};
    // Nothing on the worker's thread may ask for the live device: the copy works for this one, and
    // for none at all when the job was given none.
    if (const auto drive = Worker.RemovableDrive())
        drive->SetDevice(FDevice);
    if (FDevice)
        FDevice->SetOnDeviceProgress(Progress);
}

// Progress is unbound however ExecuteJob leaves, so the device no longer reports into this run
// afterwards.
TDeviceJobThread::TDeviceScope::~TDeviceScope() {
    if (FDevice)
        FDevice->SetOnDeviceProgress(nullptr);
}

QString TDeviceJobThread::DriveRoot() const {
    const auto drive = RemovableDrive();
    return drive ? drive->GetRoot() : QString();
}

QString TDeviceJobThread::FlashRoot() const {
    const auto device = Device();
    return device ? device->GetInternalFlashPath() : QString();
}

// Any other medium, for example mtlHDD, gives nullptr.
IFileOperation* TDeviceJobThread::FileAccessOf(TMediumTypeLocation Medium) const {
    if (Medium == mtlPDA) {
        const auto device = Device();
        return device.get();
    }
    if (Medium == mtlExtSD) {
        const auto drive = RemovableDrive();
        return drive ? drive->GetDriveFileOperation() : nullptr;
    }
    return nullptr;
}

IInstaller* TDeviceJobThread::InstallerOf(TMediumTypeLocation Medium) const {
    if (Medium == mtlPDA) {
        const auto device = Device();
        return device.get();
    }
    if (Medium == mtlExtSD) {
        const auto drive = RemovableDrive();
        return drive ? drive->GetDriveInstallation() : nullptr;
    }
    return nullptr;
}

int TDeviceJobThread::RemoveInstalledItem(TAbstractCatalogItem* Item, IItemInstallation* Strategy,
                                          IInstaller* Installer, const QString& ItemPath, const QString& Root,
                                          const QString& SoftwarePath) const {
    // A missing item, strategy or installer gives 13. An item without rules still reaches
    // Uninstall, with nullptr rules.
    if (Item == nullptr || Strategy == nullptr || Installer == nullptr)
        return WinError::InvalidData;
    const std::unique_ptr<TUninstall> rules = RulesFor(Item, ItemPath, SoftwarePath);
    return Strategy->Uninstall(rules.get(), *Installer, Root);
}

std::unique_ptr<TUninstall> TDeviceJobThread::RulesFor(const TAbstractCatalogItem* Item, const QString& AnywherePath,
                                                       const QString& SoftwarePath) const {
    const TUninstall* own = Item ? Item->Uninstall() : nullptr;
    if (own == nullptr)
        return nullptr;
    // Only a clone is filled in, because the user-interface thread reads the item's own rules
    // meanwhile.
    std::unique_ptr<TUninstall> rules = own->Clone();
    rules->SetInternalFlashPath(FlashRoot());
    rules->SetSDCardPath(DriveRoot());
    rules->SetAnyWherePath(AnywherePath);
    rules->SetSoftwarePath(SoftwarePath);
    return rules;
}

void TDeviceJobThread::ChangeItemSynchronized(TAbstractCatalogItem* Item, const std::function<bool()>& Change) {
    Synchronize([this, Item, &Change] {
        if (!Change())
            return;
        // The handler is copied under the settings lock and fires only when Change answered true
        // and Item is non-null.
        if (const TItemAvailabilityChangedEvent handler = Get(FOnItemAvailabilityChanged); handler && Item)
            handler(this, Item);
    });
}
