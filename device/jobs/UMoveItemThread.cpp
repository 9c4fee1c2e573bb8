/*
 * Moves an installed catalog item between the device's flash and its SD card, as a worker run by
 * the job queues. ExecuteJob splits progress into two parts. In the first part, and only when
 * moving flash to card or card to flash, DeleteExistingItems finds installed items of the same
 * class that conflictsWith flags and removes each from the target medium through
 * DeleteConflictedVersion. In the second part the source medium's installer moves the item's
 * files. A removal first deletes the files, then clears the medium's identifier entry and the
 * item's availability record.
 */
#include "device/catalog/UCatalogControllerIntf.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/drives/URemovableDrive.h"
#include "device/hardware/UHardware.h"
#include "device/install/UControllers.h"
#include "device/install/UUninstall.h"
#include "device/install/UVersionDLL.h"
#include "device/jobs/UJobThreads.h"
#include "device/strategies/UItemInstallation.h"
#include "platform/WinErrors.h"

namespace {
// Whether Other stands in the way of Moved on the target: the same group (and, for maps, the same
// map type); any other software version unless a patch moves; other kinds never.
bool conflictsWith(const TAbstractCatalogItem* Moved, const TAbstractCatalogItem* Other) {
    // Maps conflict only when both group and map type match, so two maps of one group but
    // different map types can stay side by side.
    if (const auto* a = dynamic_cast<const TMapItem*>(Moved)) {
        const auto* b = dynamic_cast<const TMapItem*>(Other);
        return b && a->Group() == b->Group() && a->MapType() == b->MapType();
    }
    if (const auto* a = dynamic_cast<const TPOIItem*>(Moved)) {
        const auto* b = dynamic_cast<const TPOIItem*>(Other);
        return b && a->Group() == b->Group();
    }
    if (const auto* a = dynamic_cast<const TAnnouncerItem*>(Moved)) {
        const auto* b = dynamic_cast<const TAnnouncerItem*>(Other);
        return b && a->Group() == b->Group();
    }
    if (const auto* a = dynamic_cast<const TComponentItem*>(Moved)) {
        const auto* b = dynamic_cast<const TComponentItem*>(Other);
        return b && a->Group() == b->Group();
    }
    // A moved software item clashes with every other software item, but a moved patch clashes with
    // none.
    if (dynamic_cast<const TSoftwareItem*>(Moved))
        return dynamic_cast<const TSoftwareItem*>(Other) && !dynamic_cast<const TPatchItem*>(Moved);
    return false;
}
} // namespace

int TMoveItemThread::ExecuteJob() {
    // Two progress parts: clearing the target of conflicts, then the move itself.
    TProgressController progress(this, 2);
    const TDeviceScope scope(*this, &progress);
    if (Terminated())
        return WinError::Cancelled;
    const TMediumTypeLocation source = SourceLocation();
    const TMediumTypeLocation target = TargetLocation();
    // Other source and target pairs skip the clearing step and go straight to the move.
    const bool toFlash = source == mtlExtSD && target == mtlPDA;
    const bool toCard = source == mtlPDA && target == mtlExtSD;

    int result = WinError::Success;
    if (toFlash || toCard)
        result = DeleteExistingItems(progress, toFlash);
    // A cancel is checked before the error code, so it wins even when a deletion failed.
    if (Terminated())
        return WinError::Cancelled;
    if (result != WinError::Success)
        return result;

    progress.NextPartition();
    TAbstractCatalogItem* item = MoveItem();
    IInstaller* installer = SourceInstaller();
    if (item == nullptr || installer == nullptr)
        return WinError::InvalidData;
    // The removal rules depend on where the item and the installed software live; an empty
    // software path is passed on when no software is installed.
    const std::unique_ptr<TUninstall> rules = RulesFor(item, item->GetInstallationPath(), InstalledSoftwarePath());
    result = installer->Move(rules.get(), SourceDir(), TargetDir(), TargetFileOperation());
    // The files are on the target and gone from the source: a cancel that comes now changes nothing.
    if (result == WinError::Success)
        WorkDone();
    return result;
}

QString TMoveItemThread::InstalledSoftwarePath() const {
    const ICatalogController* controller = CatalogController();
    const TAbstractCatalogItem* software = controller ? controller->InstalledSoftwareItem() : nullptr;
    return software ? software->GetInstallationPath() : QString();
}

int TMoveItemThread::DeleteExistingItems(IProgressController& Progress, bool ToFlash) {
    const ICatalogController* controller = CatalogController();
    const TAbstractCatalogItem* moved = MoveItem();
    // With nothing to compare against there is nothing to delete, which counts as success rather
    // than failure.
    if (controller == nullptr || moved == nullptr || controller->AvailableCatalogItems() == nullptr)
        return WinError::Success;
    // The items of its class that lie on the flash or an SD card.
    TCatalogItemDictionary sameKind;
    (void)controller->AvailableCatalogItems()->GetAvailableItems(moved->ItemClass(), &sameKind, {aifInstalledOnly});
    TCatalogItemList conflicts;
    for (TAbstractCatalogItem* other : std::as_const(sameKind))
        if (other != moved && conflictsWith(moved, other))
            conflicts << other;

    // The first part is re-split into one part per conflict (three conflicts give three) and the
    // saved count is restored on every path, including a failure; with no conflicts the count is
    // left as it was.
    const uint32_t partitions = Progress.GetPartitionCount();
    if (!conflicts.isEmpty())
        Progress.SetPartitionCount(uint32_t(conflicts.size()));
    int result = WinError::Success;
    for (TAbstractCatalogItem* conflict : std::as_const(conflicts)) {
        result = DeleteConflictedVersion(conflict, ToFlash ? mtlPDA : mtlExtSD);
        // The first failure stops the loop and is returned; conflicts already deleted stay
        // deleted.
        if (result != WinError::Success)
            break;
        Progress.NextPartition();
    }
    Progress.SetPartitionCount(partitions);
    return result;
}

int TMoveItemThread::DeleteConflictedVersion(TAbstractCatalogItem* Item, TMediumTypeLocation Medium) {
    const std::shared_ptr<TDevice> device = Device();
    const std::shared_ptr<TRemovableDrive> drive = RemovableDrive();
    // A missing device, or a missing card for the card medium, means nothing can be removed there,
    // and this is reported as success.
    if (!device || !device->IsConnected() || CatalogController() == nullptr)
        return WinError::Success;
    if (Medium == mtlExtSD && !drive)
        return WinError::Success;
    // The medium's root and the installer working on it.
    const QString base = Medium == mtlPDA ? FlashRoot() : DriveRoot();
    IInstaller* installer = InstallerOf(Medium);
    // An item not recorded as available below this root is skipped as success.
    if (base.isEmpty() || installer == nullptr || !Item->IsAvailableOn(Medium, base, true))
        return WinError::Success;

    const std::shared_ptr<IItemInstallation> strategy = TCatalogItemInstaller::GetInstallationForItem(Item);
    const int result = RemoveInstalledItem(Item, strategy.get(), installer, Item->GetInstallationPath(), base,
                                           InstalledSoftwarePath());
    // After a failed removal the identifier file and availability records are left as they were.
    if (result != WinError::Success)
        return result;
    IFileOperation* files = FileAccessOf(Medium);
    // The identifier removal's result is ignored: the availability flag is cleared either way, and
    // it is also cleared when the medium has no file access.
    ChangeItemSynchronized(Item, [&] {
        if (files != nullptr)
            (void)TVersionDLL::RemoveIdentifier(*files, base, Item->Identifier());
        // Every record below the root: the item is gone from that medium.
        Item->RemoveAvailableOnFlag(Medium, base, true);
        return true;
    });
    return WinError::Success;
}
