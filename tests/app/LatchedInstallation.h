/*
 * A catalogue installation strategy for tests that installs nothing and parks the worker thread
 * inside GetDependendItemsToInstall until the test calls Release. After the wait it records the
 * product id and hardware model the worker passed in. The test polls Entered to learn that the
 * worker is parked, acts while it is held, then calls Release. SeenProduct and SeenModel are
 * written only after the wait ends. MakeLatchedInstallJob places such a strategy in an install job
 * for an item onto the device's internal flash.
 */
#pragma once
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/hardware/UHardware.h"
#include "device/jobs/UJobInterface.h"
#include "device/strategies/UItemInstallation.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// Installs nothing and holds the worker inside GetDependendItemsToInstall until released; then
// reads the product and model the worker handed it.
class TLatchedInstallation : public TCatalogDefaultInstallation {
public:
    // Reports success (0) without touching the item or the installer.
    int Install(TAbstractCatalogItem*, IInstaller&, const QString&) override { return 0; }
    bool GetDependendItemsToInstall(TAbstractCatalogItem*, const TCatalogItems*, const TProduct* Product,
                                    const TCatalogHardwareItem* HardwareItem, const TCheckCompatibilityMethod&,
                                    TCatalogItemList*) override {
        std::unique_lock lock(FLock);
        Entered = true;
        // The predicate form returns at once if Release came before the wait, and it also ignores
        // spurious wakeups. FRelease is never reset, so later calls pass straight through.
        FReleased.wait(lock, [this] { return FRelease; });
        SeenProduct = Product ? Product->ProductID() : QString();
        SeenModel = HardwareItem ? HardwareItem->InternalHWID() : QString();
        // Returns false without adding anything to the output list.
        return false;
    }
    void Release() {
        {
            // FRelease is set under the lock, so a waiter that is between checking the predicate
            // and sleeping cannot miss the notification.
            const std::lock_guard guard(FLock);
            FRelease = true;
        }
        FReleased.notify_all();
    }
    // Atomic because the worker sets it and the test thread reads it without taking FLock.
    std::atomic<bool> Entered{false};
    QString SeenProduct, SeenModel;

private:
    std::mutex FLock;
    std::condition_variable FReleased;
    bool FRelease = false;
};

// An install job of Item onto the device's flash that installs through Strategy.
inline TJobRequest MakeLatchedInstallJob(const std::shared_ptr<TDevice>& Device, TCatalogController& Controller,
                                         TAbstractCatalogItem* Item, std::shared_ptr<TLatchedInstallation> Strategy) {
    TInstallJobSettings settings;
    settings.Device = Device;
    settings.CatalogController = &Controller;
    settings.InstallItem = Item;
    settings.ItemInstallation = std::move(Strategy);
    // The path and installer are read from the device when the job is made, not when it runs.
    settings.InstallationPath = Device->GetInternalFlashPath();
    settings.DeviceInstaller = Device->DeviceInstallation();
    // The item's identifier is passed as both of MakeInstallJob's first two arguments.
    return MakeInstallJob(Item->Identifier(), Item->Identifier(), settings);
}
