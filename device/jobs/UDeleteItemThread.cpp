/*
 * Deletes one catalog item from a device medium or from the PC. For a device medium, the installed
 * items that depend on it are uninstalled first, each with its own installation strategy, and
 * their records are cleared before the item itself is removed. Progress starts with one partition,
 * and DeleteDependingItems widens it to one per dependent plus one for the item. A cancel or a
 * failure among the dependents stops the job before the item is touched.
 */
#include "device/catalog/UCatalogControllerIntf.h"
#include "device/catalog/UCatalogItem.h"
#include "device/install/UControllers.h"
#include "device/install/UUninstall.h"
#include "device/install/UVersionDLL.h"
#include "device/jobs/UJobThreads.h"
#include "device/strategies/UItemInstallation.h"
#include "platform/WinErrors.h"

int TDeleteItemThread::ExecuteJob() {
    TProgressController progress(this, 1);
    const TDeviceScope scope(*this, &progress);
    TAbstractCatalogItem* item = DeleteItem();
    const std::shared_ptr<IItemInstallation> strategy = ItemInstallation();
    const TMediumTypeLocation target = DeleteTarget();
    const bool onDevice = target == mtlPDA || target == mtlExtSD;

    int result = WinError::Success;
    // Dependents are looked up only for a device medium, and only when the item, its strategy and
    // the catalog controller all exist; otherwise the job goes straight to removing the item.
    if (onDevice && item != nullptr && strategy != nullptr && CatalogController() != nullptr)
        result = DeleteDependingItems(progress);
    // Checked before the item is touched, so a cancel during the dependents leaves the item
    // installed.
    if (Terminated())
        return WinError::Cancelled;
    if (result != WinError::Success)
        return result;

    progress.NextPartition();
    if (onDevice)
        result = UninstallItem(item, TargetPath(), strategy.get());
    else if (target == mtlHDD)
        result = item != nullptr ? item->DeleteFromPC() : WinError::InvalidData;
    else
        result = WinError::InvalidData;
    // The item's files are gone: a cancel that comes now changes nothing of that.
    if (result == WinError::Success)
        WorkDone();
    return result;
}

int TDeleteItemThread::DeleteDependingItems(IProgressController& Progress) {
    TCatalogItemList dependents;
    (void)ItemInstallation()->GetDependendInstalledItems(DeleteItem(), CatalogController()->AvailableCatalogItems(),
                                                         &dependents);
    Progress.SetPartitionCount(uint32_t(dependents.size() + 1));
    const TMediumTypeLocation target = DeleteTarget();
    int result = WinError::Success;
    for (TAbstractCatalogItem* dependent : dependents) {
        // The first dependent that fails ends the loop, and its error becomes the job's result.
        if (Terminated() || result != WinError::Success)
            break;
        // Its record on the medium being cleared, where it has one there.
        QString path = dependent->GetPathToAvailableOnFlag(target);
        if (path.isEmpty())
            path = dependent->GetInstallationPath();
        const std::shared_ptr<IItemInstallation> own = TCatalogItemInstaller::GetInstallationForItem(dependent);
        result = UninstallItem(dependent, path, own.get());
        if (result == WinError::Success)
            MarkAsDeleted(dependent, path, target);
        Progress.NextPartition();
    }
    return result;
}

int TDeleteItemThread::UninstallItem(TAbstractCatalogItem* Item, const QString& Path, IItemInstallation* Strategy) {
    // Every removal, dependents included, gets this job's TargetPath as the root next to the
    // item's own path.
    return RemoveInstalledItem(Item, Strategy, DeviceInstaller(), Path, TargetPath(), SoftwareInstallationPath());
}

void TDeleteItemThread::MarkAsDeleted(TAbstractCatalogItem* Item, const QString& RemovalPath,
                                      TMediumTypeLocation Medium) {
    ChangeItemSynchronized(Item, [&] {
        // The medium's identifier file is the one to change only while the item is recorded there.
        IFileOperation* files = Item->IsAvailableOn(Medium) ? FileAccessOf(Medium) : nullptr;
        Item->RemoveAvailableOnFlag(Medium, RemovalPath, false);
        if (files == nullptr)
            return false;
        (void)TVersionDLL::RemoveIdentifier(*files, RemovalPath, Item->Identifier());
        return true;
    });
}
