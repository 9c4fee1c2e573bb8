#include "device/catalog/UCatalogControllerIntf.h"
#include "device/catalog/UCatalogItem.h"
#include "device/drives/URemovableDrive.h"
#include "device/hardware/UHardware.h"
#include "device/install/UControllers.h"
#include "device/install/UUninstall.h"
#include "device/install/UVersionDLL.h"
#include "device/jobs/UJobThreads.h"
#include "device/strategies/UItemInstallation.h"
#include "platform/WinErrors.h"

namespace {
// The medium an installed item is taken from: the flash first, then an SD card; Otherwise when it
// lies on neither.
TMediumTypeLocation mediumOf(const TAbstractCatalogItem& Item, TMediumTypeLocation Otherwise) {
    if (Item.IsAvailableOn(mtlPDA))
        return mtlPDA;
    if (Item.IsAvailableOn(mtlExtSD))
        return mtlExtSD;
    return Otherwise;
}
} // namespace

int TInstallItemThread::ExecuteJob() {
    TProgressController progress(this, 3);
    const TDeviceScope scope(*this, &progress);
    TAbstractCatalogItem* item = InstallItem();
    const std::shared_ptr<IItemInstallation> strategy = ItemInstallation();
    IInstaller* installer = DeviceInstaller();
    const TMediumTypeLocation target = InstallationTarget();

    if (item != nullptr && installer != nullptr && strategy != nullptr && !Terminated())
        RemoveConflictingItems(progress);
    const std::shared_ptr<TRemovableDrive> drive = RemovableDrive();
    if (target == mtlExtSD && drive)
        drive->SetPNDConnected(true);

    progress.NextPartition();
    if (Terminated())
        return WinError::Cancelled;
    int result = item != nullptr && installer != nullptr && strategy != nullptr
                     ? strategy->Install(item, *installer, InstallationPath())
                     : WinError::InvalidData;
    // The card may have taken files while its device went: nothing of this install counts then.
    if (target == mtlExtSD) {
        const std::shared_ptr<TDevice> device = Device();
        if (device && !device->IsConnected())
            result = WinError::DeviceNotConnected;
    }
    if (result == WinError::Success) {
        // The item's files are all in place: a cancel from here on only spares its dependent items.
        WorkDone();
        progress.NextPartition();
        if (!Terminated())
            InstallDependingItems(progress, scope.CatalogDevice());
    }
    return result;
}

void TInstallItemThread::RemoveConflictingItems(IProgress& Progress) {
    TAbstractCatalogItem* item = InstallItem();
    const std::shared_ptr<IItemInstallation> strategy = ItemInstallation();
    IInstaller& installer = *DeviceInstaller();
    const ICatalogController* controller = CatalogController();
    TCatalogItemList conflicts;
    // Only the list counts: it names the installed items to remove first.
    (void)strategy->IsInstallable(item, controller ? controller->AvailableCatalogItems() : nullptr, &conflicts);

    bool aborted = false;
    Progress.SetProgress(0, aborted);
    const qsizetype count = conflicts.size();
    for (qsizetype i = 0; i < count && !aborted; ++i) {
        TAbstractCatalogItem* conflict = conflicts[i];
        // Records, file access and identifier file all of the medium the item is found on.
        const TMediumTypeLocation medium = mediumOf(*conflict, installer.GetWorkingMediumTypeLocation());
        QString basePath = conflict->GetPathToAvailableOnFlag(medium);
        if (basePath.isEmpty())
            basePath = conflict->GetInstallationPath();
        // Removed as an ordinary removal takes it from that medium, emptied folders included: through
        // that medium's installer with the item's root there, whichever medium this install is for.
        IInstaller* own = InstallerOf(medium);
        const int removed = RemoveInstalledItem(conflict, strategy.get(), own ? own : &installer, basePath, basePath,
                                                SoftwareInstallationPath());
        // A conflicting item that cannot be removed keeps its records; the install goes on.
        if (removed == WinError::Success) {
            IFileOperation* files = FileAccessOf(medium);
            ChangeItemSynchronized(conflict, [&] {
                conflict->RemoveAvailableOnFlag(medium, basePath, false);
                if (files != nullptr)
                    (void)TVersionDLL::RemoveIdentifier(*files, basePath, conflict->Identifier());
                return true;
            });
        }
        Progress.SetProgress(uint8_t((i + 1) * 100 / count), aborted);
    }
    if (!aborted)
        Progress.SetProgress(100, aborted);
}

void TInstallItemThread::InstallDependingItems(IProgress& Progress, const TCatalogDevice& CatalogDevice) {
    TAbstractCatalogItem* item = InstallItem();
    const std::shared_ptr<IItemInstallation> strategy = ItemInstallation();
    IInstaller& installer = *DeviceInstaller();
    const QString path = InstallationPath();
    const TMediumTypeLocation target = InstallationTarget();
    const ICatalogController* controller = CatalogController();
    TCheckCompatibilityMethod compatible;
    if (controller != nullptr)
        compatible = [controller](const TAbstractCatalogItem* Item) {
            return controller->IsCatalogItemCompatible(Item);
        };
    TCatalogItemList dependents;
    const bool any = strategy->GetDependendItemsToInstall(
        item, controller ? controller->AvailableCatalogItems() : nullptr, CatalogDevice.Product.get(),
        CatalogDevice.HardwareItem.get(), compatible, &dependents);

    bool aborted = false;
    Progress.SetProgress(0, aborted);
    const qsizetype count = dependents.size();
    for (qsizetype i = 0; any && i < count && !aborted; ++i) {
        TAbstractCatalogItem* dependent = dependents[i];
        // A dependent item that fails is simply not recorded; the job's result stays.
        const std::shared_ptr<IItemInstallation> own = TCatalogItemInstaller::GetInstallationForItem(dependent);
        if (own && own->Install(dependent, installer, path) == WinError::Success)
            MarkAsInstalled(dependent, path, target);
        Progress.SetProgress(uint8_t(i * 100 / count), aborted);
    }
    if (!aborted)
        Progress.SetProgress(100, aborted);
}

void TInstallItemThread::MarkAsInstalled(TAbstractCatalogItem* Item, const QString& InstallationPath,
                                         TMediumTypeLocation Target) {
    IFileOperation* files = FileAccessOf(Target);
    ChangeItemSynchronized(Item, [&] {
        Item->AddAvailableOnFlag(InstallationPath, Target);
        if (files != nullptr)
            (void)TVersionDLL::SetIdentifier(*files, InstallationPath, Item->Identifier(), 0);
        return true;
    });
}
