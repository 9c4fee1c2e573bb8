#include "device/strategies/UItemInstallation.h"

#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "platform/UTextCodec1252.h"
#include "platform/WinErrors.h"

namespace {

bool isInstalled(const TAbstractCatalogItem* Item) {
    return Item->IsAvailableOn(mtlPDA) || Item->IsAvailableOn(mtlExtSD);
}

bool isListed(const TCatalogItemList& List, const TAbstractCatalogItem* Item) {
    for (const TAbstractCatalogItem* listed : List)
        if (TAbstractCatalogItemComparer::Compare(listed, Item) == 0)
            return true;
    return false;
}

void appendOnce(TCatalogItemList& List, TAbstractCatalogItem* Item) {
    if (!isListed(List, Item))
        List.append(Item);
}

// The items of exactly that class on the device or an SD card.
TCatalogItemList installedOfClass(const TCatalogItems& CatalogItems, TCatalogItemClass ItemClass) {
    TCatalogItemDictionary found;
    CatalogItems.GetAvailableItems(ItemClass, &found, TAvailableItemsFlags{aifInstalledOnly});
    return found.values();
}

} // namespace

// --- TCatalogDefaultInstallation

int TCatalogDefaultInstallation::Install(TAbstractCatalogItem* InstallItem, IInstaller& DiskInstaller,
                                         const QString& AnywherePath) {
    const QString zip = InstallItem ? InstallItem->GetInstallableZIPFile() : QString();
    if (zip.isEmpty())
        return WinError::FileNotFound;
    return DiskInstaller.Install(zip, Cp1252::decode(InstallItem->Password()), AnywherePath, false);
}

int TCatalogDefaultInstallation::Uninstall(const TUninstall* UninstallInformation, IInstaller& DiskInstaller,
                                           const QString& AnywherePath) {
    return DiskInstaller.Uninstall(UninstallInformation, AnywherePath);
}

bool TCatalogDefaultInstallation::DefaultIsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                                       TCatalogItemList* ConflictedItems) {
    if (!Item || !ConflictedItems || !isInstalled(Item))
        return true;
    // An installed copy is removed, with what goes with it, before the item is installed again.
    ConflictedItems->append(Item);
    TCatalogItemInstaller::GetInstallationForItem(Item)->GetDependendInstalledItems(Item, CatalogItems,
                                                                                    ConflictedItems);
    return false;
}

bool TCatalogDefaultInstallation::IsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                                TCatalogItemList* ConflictedItems) {
    return DefaultIsInstallable(Item, CatalogItems, ConflictedItems);
}

bool TCatalogDefaultInstallation::GetDependendInstalledItems(TAbstractCatalogItem*, const TCatalogItems*,
                                                             TCatalogItemList*) {
    return false;
}

bool TCatalogDefaultInstallation::GetDependendItemsToInstall(TAbstractCatalogItem*, const TCatalogItems*,
                                                             const TProduct*, const TCatalogHardwareItem*,
                                                             const TCheckCompatibilityMethod&, TCatalogItemList*) {
    return false;
}

// --- TGroupedItemInstallation

bool TGroupedItemInstallation::IsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                             TCatalogItemList* ConflictedItems) {
    bool result = DefaultIsInstallable(Item, CatalogItems, ConflictedItems);
    if (!Item || !CatalogItems || !ConflictedItems)
        return result;
    const QString group = TCatalogController::GetGroupForItem(Item);
    for (TAbstractCatalogItem* installed : installedOfClass(*CatalogItems, Item->ItemClass())) {
        if (TCatalogController::GetGroupForItem(installed) != group || isListed(*ConflictedItems, installed))
            continue;
        ConflictedItems->append(installed);
        result = false;
    }
    return result;
}

// --- TMapItemInstallation

bool TMapItemInstallation::GetDependendInstalledItems(TAbstractCatalogItem* Item, const TCatalogItems*,
                                                      TCatalogItemList* CleanUpItems) {
    const auto* map = dynamic_cast<const TMapItem*>(Item);
    TASRMapItem* companion = map ? map->ASR() : nullptr;
    if (!companion || !CleanUpItems || !isInstalled(companion))
        return false;
    CleanUpItems->append(companion);
    return true;
}

bool TMapItemInstallation::GetDependendItemsToInstall(TAbstractCatalogItem* Item, const TCatalogItems*,
                                                      const TProduct* Product, const TCatalogHardwareItem*,
                                                      const TCheckCompatibilityMethod&,
                                                      TCatalogItemList* DependentItems) {
    const auto* map = dynamic_cast<const TMapItem*>(Item);
    TASRMapItem* companion = map ? map->ASR() : nullptr;
    if (!companion || !DependentItems || !Product || !Product->SupportsASR())
        return false;
    DependentItems->append(companion);
    return true;
}

// --- TSoftwareItemInstallation

bool TSoftwareItemInstallation::IsInstallable(TAbstractCatalogItem*, const TCatalogItems* CatalogItems,
                                              TCatalogItemList* ConflictedItems) {
    if (!CatalogItems || !ConflictedItems)
        return true;
    // Components and voices go with every software version: with two versions installed they
    // would be met twice, and each must be removed once.
    for (TAbstractCatalogItem* software : installedOfClass(*CatalogItems, cicSoftware)) {
        appendOnce(*ConflictedItems, software);
        TCatalogItemList dependents;
        GetDependendInstalledItems(software, CatalogItems, &dependents);
        for (TAbstractCatalogItem* dependent : std::as_const(dependents))
            appendOnce(*ConflictedItems, dependent);
    }
    return true;
}

bool TSoftwareItemInstallation::GetDependendInstalledItems(TAbstractCatalogItem* Item,
                                                           const TCatalogItems* CatalogItems,
                                                           TCatalogItemList* CleanUpItems) {
    if (!Item || !CleanUpItems || !isInstalled(Item))
        return false;
    const qsizetype before = CleanUpItems->size();
    if (CatalogItems) {
        *CleanUpItems += installedOfClass(*CatalogItems, cicComponent);
        *CleanUpItems += installedOfClass(*CatalogItems, cicAnnouncer);
    }
    if (const auto* software = dynamic_cast<const TSoftwareItem*>(Item))
        for (TPatchItem* patch : software->Patches())
            if (isInstalled(patch))
                CleanUpItems->append(patch);
    return CleanUpItems->size() > before;
}

bool TSoftwareItemInstallation::GetDependendItemsToInstall(TAbstractCatalogItem*, const TCatalogItems* CatalogItems,
                                                           const TProduct* Product, const TCatalogHardwareItem*,
                                                           const TCheckCompatibilityMethod& CheckCompatibilityMethod,
                                                           TCatalogItemList* DependentItems) {
    if (!Product || !CatalogItems || !DependentItems)
        return false;
    bool appended = false;
    for (const QString& identifier : Product->MandatoryComponents()) {
        TAbstractCatalogItem* item = CatalogItems->Find(identifier);
        if (!dynamic_cast<TComponentItem*>(item) || !CheckCompatibilityMethod || !CheckCompatibilityMethod(item))
            continue;
        DependentItems->append(item);
        appended = true;
    }
    return appended;
}

// --- TPatchItemInstallation

bool TPatchItemInstallation::IsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                           TCatalogItemList* ConflictedItems) {
    return DefaultIsInstallable(Item, CatalogItems, ConflictedItems);
}

bool TPatchItemInstallation::GetDependendInstalledItems(TAbstractCatalogItem*, const TCatalogItems*,
                                                        TCatalogItemList*) {
    return false;
}

bool TPatchItemInstallation::GetDependendItemsToInstall(TAbstractCatalogItem*, const TCatalogItems*, const TProduct*,
                                                        const TCatalogHardwareItem*, const TCheckCompatibilityMethod&,
                                                        TCatalogItemList*) {
    return false;
}

// --- TStandAloneOSUpdateItemInstallation

int TStandAloneOSUpdateItemInstallation::Uninstall(const TUninstall*, IInstaller&, const QString&) {
    return WinError::NotSupported;
}

bool TStandAloneOSUpdateItemInstallation::IsInstallable(TAbstractCatalogItem* Item, const TCatalogItems*,
                                                        TCatalogItemList*) {
    return Item != nullptr;
}

bool TStandAloneOSUpdateItemInstallation::GetDependendInstalledItems(TAbstractCatalogItem*, const TCatalogItems*,
                                                                     TCatalogItemList*) {
    return false;
}

bool TStandAloneOSUpdateItemInstallation::GetDependendItemsToInstall(TAbstractCatalogItem*, const TCatalogItems*,
                                                                     const TProduct*, const TCatalogHardwareItem*,
                                                                     const TCheckCompatibilityMethod&,
                                                                     TCatalogItemList*) {
    return false;
}

// --- TCatalogItemInstaller

std::shared_ptr<IItemInstallation> TCatalogItemInstaller::GetInstallationForItem(const TAbstractCatalogItem* Item) {
    // Derived kinds are tested before their parents.
    if (dynamic_cast<const TKMLPOIItem*>(Item))
        return std::make_shared<TKMLPoiInstaller>();
    if (dynamic_cast<const TPOIItem*>(Item))
        return std::make_shared<TGroupedItemInstallation>();
    if (dynamic_cast<const TMapItem*>(Item))
        return std::make_shared<TMapItemInstallation>();
    if (dynamic_cast<const TPatchItem*>(Item))
        return std::make_shared<TPatchItemInstallation>();
    if (dynamic_cast<const TStandAloneOSUpdateItem*>(Item))
        return std::make_shared<TStandAloneOSUpdateItemInstallation>();
    if (dynamic_cast<const TSoftwareItem*>(Item))
        return std::make_shared<TSoftwareItemInstallation>();
    return std::make_shared<TCatalogDefaultInstallation>();
}
