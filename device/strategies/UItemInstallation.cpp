/*
 * Decides, per kind of catalogue item, how it is installed and uninstalled, which installed items
 * conflict with it, and what must go or come with it. GetStrategyForItem picks a strategy from the
 * item's dynamic type. The strategies' questions run over a TInstalledItemsIndex, which fetches a
 * class's installed items from the catalogue once and groups them on first demand; for software it
 * also caches one shared conflict list. IsInstallable and GetDependendInstalledItems build a fresh
 * index per call, while the Among variants let a caller reuse one index for many items. Conflict
 * and dependency methods append to the caller's list and never clear it.
 */
#include "device/strategies/UItemInstallation.h"

#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "platform/UTextCodec1252.h"
#include "platform/WinErrors.h"

namespace {

// Only two locations count as installed, the device's own storage and the external SD card; any
// other availability is ignored.
bool isInstalled(const TAbstractCatalogItem* Item) {
    return Item->IsAvailableOn(mtlPDA) || Item->IsAvailableOn(mtlExtSD);
}

// Whether one of the first Count entries of List is Item (by identifier).
bool isListed(const TCatalogItemList& List, qsizetype Count, const TAbstractCatalogItem* Item) {
    // Only the prefix up to Count is searched, so entries the caller appends after taking Count
    // are never compared.
    for (qsizetype i = 0; i < Count; ++i)
        if (TAbstractCatalogItemComparer::Compare(List[i], Item) == 0)
            return true;
    return false;
}

// What identifies a listed item for TAbstractCatalogItemComparer: its identifier; nullptr matches
// no item.
QSet<QString> identifiersOf(const TCatalogItemList& List) {
    QSet<QString> identifiers;
    identifiers.reserve(List.size());
    for (const TAbstractCatalogItem* listed : List)
        if (listed)
            identifiers.insert(listed->Identifier());
    return identifiers;
}

} // namespace

// --- TInstalledItemsIndex

const TCatalogItemList& TInstalledItemsIndex::OfClass(TCatalogItemClass ItemClass) const {
    // Each class is asked of the catalogue once; later calls return the cached list, including an
    // empty one cached when there was no catalogue or no installed item.
    const auto found = FByClass.find(ItemClass);
    if (found != FByClass.end())
        return found->second;
    // operator[] inserts the empty entry before it is filled, and std::map never moves its nodes
    // on later insertions, so the returned reference stays valid for the index's lifetime.
    TCatalogItemList& items = FByClass[ItemClass];
    if (FCatalogItems) {
        TCatalogItemDictionary selected;
        // aifInstalledOnly restricts the catalogue's selection to installed items; values() yields
        // them in the dictionary's own order.
        FCatalogItems->GetAvailableItems(ItemClass, &selected, TAvailableItemsFlags{aifInstalledOnly});
        items = selected.values();
    }
    return items;
}

const TCatalogItemList& TInstalledItemsIndex::OfClassInGroup(TCatalogItemClass ItemClass, const QString& Group) const {
    // A class's split into groups is built on the first group question for that class, from
    // OfClass, and then serves every group of that class.
    auto byGroup = FByGroup.find(ItemClass);
    if (byGroup == FByGroup.end()) {
        byGroup = FByGroup.emplace(ItemClass, QHash<QString, TCatalogItemList>{}).first;
        // Each installed item lands in exactly one bucket, keyed by GetGroupForItem, and keeps
        // OfClass's order within it.
        for (TAbstractCatalogItem* item : OfClass(ItemClass))
            byGroup->second[TCatalogController::GetGroupForItem(item)].append(item);
    }
    // A static empty list lets a group with no installed item return a reference without inserting
    // an empty bucket.
    static const TCatalogItemList none;
    const auto found = byGroup->second.constFind(Group);
    return found == byGroup->second.constEnd() ? none : *found;
}

// --- TCatalogDefaultInstallation

int TCatalogDefaultInstallation::Install(TAbstractCatalogItem* InstallItem, IInstaller& DiskInstaller,
                                         const QString& AnywherePath) {
    // A null item and an item without an installable zip both return FileNotFound, and
    // DiskInstaller is not called.
    const QString zip = InstallItem ? InstallItem->GetInstallableZIPFile() : QString();
    if (zip.isEmpty())
        return WinError::FileNotFound;
    // The password is decoded from Windows-1252 before it is handed on; the final false is where
    // TKMLPoiInstaller passes true.
    return DiskInstaller.Install(zip, Cp1252::decode(InstallItem->Password()), AnywherePath, false);
}

int TCatalogDefaultInstallation::Uninstall(const TUninstall* UninstallInformation, IInstaller& DiskInstaller,
                                           const QString& AnywherePath) {
    // Forwards to the installer unchanged; only TStandAloneOSUpdateItemInstallation overrides
    // this.
    return DiskInstaller.Uninstall(UninstallInformation, AnywherePath);
}

bool TCatalogDefaultInstallation::DefaultIsInstallable(TAbstractCatalogItem* Item,
                                                       const TInstalledItemsIndex& Installed,
                                                       TCatalogItemList* ConflictedItems) {
    // A null item or null list answers true and lists nothing; an item not yet installed has
    // nothing to conflict with.
    if (!Item || !ConflictedItems || !isInstalled(Item))
        return true;
    // An installed copy is removed, with what goes with it, before the item is installed again.
    ConflictedItems->append(Item);
    // Dependents come from a fresh strategy for the item's own kind, not from this object. For a
    // map this adds its installed ASR companion; for software, every installed component and
    // announcer plus its installed patches.
    TCatalogItemInstaller::GetStrategyForItem(Item)->GetDependendInstalledAmong(Item, Installed, ConflictedItems);
    return false;
}

bool TCatalogDefaultInstallation::IsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                                TCatalogItemList* ConflictedItems) {
    // Every call walks the catalogue anew, so a caller asking about many items should reuse one
    // index through IsInstallableAmong.
    return IsInstallableAmong(Item, TInstalledItemsIndex(CatalogItems), ConflictedItems);
}

bool TCatalogDefaultInstallation::GetDependendInstalledItems(TAbstractCatalogItem* Item,
                                                             const TCatalogItems* CatalogItems,
                                                             TCatalogItemList* CleanUpItems) {
    return GetDependendInstalledAmong(Item, TInstalledItemsIndex(CatalogItems), CleanUpItems);
}

bool TCatalogDefaultInstallation::IsInstallableAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
                                                     TCatalogItemList* ConflictedItems) {
    return DefaultIsInstallable(Item, Installed, ConflictedItems);
}

bool TCatalogDefaultInstallation::GetDependendInstalledAmong(TAbstractCatalogItem*, const TInstalledItemsIndex&,
                                                             TCatalogItemList*) {
    // The default kind has nothing that goes with it; CleanUpItems is left untouched.
    return false;
}

std::shared_ptr<const TCatalogItemList>
TCatalogDefaultInstallation::ConflictsAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed) {
    // A new list per call, so two items never share it; the software strategy overrides this to
    // return one shared list.
    auto conflicts = std::make_shared<TCatalogItemList>();
    IsInstallableAmong(Item, Installed, conflicts.get());
    return conflicts;
}

bool TCatalogDefaultInstallation::GetDependendItemsToInstall(TAbstractCatalogItem*, const TCatalogItems*,
                                                             const TProduct*, const TCatalogHardwareItem*,
                                                             const TCheckCompatibilityMethod&, TCatalogItemList*) {
    return false;
}

// --- TGroupedItemInstallation

bool TGroupedItemInstallation::IsInstallableAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
                                                  TCatalogItemList* ConflictedItems) {
    // The default check runs first and may already list Item and its dependents; the loop then
    // adds the other installed items of the same class and group.
    bool result = DefaultIsInstallable(Item, Installed, ConflictedItems);
    // Without a catalogue there is nothing to group, so only the default result stands.
    if (!Item || !Installed.CatalogItems() || !ConflictedItems)
        return result;
    // The group's items have distinct identifiers: only what was listed before can repeat one.
    const qsizetype before = ConflictedItems->size();
    // Example, starting from an empty list: Item is installed in group G, and B is also installed
    // in G. The default check lists Item, so before is 1. The loop skips Item through isListed,
    // appends B, and the result is false.
    for (TAbstractCatalogItem* installed :
         Installed.OfClassInGroup(Item->ItemClass(), TCatalogController::GetGroupForItem(Item))) {
        if (isListed(*ConflictedItems, before, installed))
            continue;
        ConflictedItems->append(installed);
        // Any other installed member of the group blocks installation, even when Item itself is
        // not installed.
        result = false;
    }
    return result;
}

// --- TMapItemInstallation

bool TMapItemInstallation::GetDependendInstalledAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex&,
                                                      TCatalogItemList* CleanUpItems) {
    // Only map items carry an ASR companion; any other item, or a map without one, yields nothing.
    const auto* map = dynamic_cast<const TMapItem*>(Item);
    TASRMapItem* companion = map ? map->ASR() : nullptr;
    // A companion that is not installed needs no clean-up, so nothing is listed and the answer is
    // false.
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
    // The companion is added whenever the product supports ASR, whether or not it is already
    // installed; the catalogue and hardware item are not consulted.
    if (!companion || !DependentItems || !Product || !Product->SupportsASR())
        return false;
    DependentItems->append(companion);
    return true;
}

// --- TSoftwareItemInstallation

const std::shared_ptr<const TCatalogItemList>&
TSoftwareItemInstallation::SoftwareConflicts(const TInstalledItemsIndex& Installed) {
    // Computed once per index and then shared, so every software item asked about over the same
    // index gets the same pointer.
    if (Installed.FSoftwareConflicts)
        return Installed.FSoftwareConflicts;
    // Components and voices go with every software version: with two versions installed they
    // would be met twice, and each must be removed once.
    auto conflicts = std::make_shared<TCatalogItemList>();
    QSet<QString> listed;
    // Deduplicates by identifier, and the first occurrence keeps its place. With versions V1 and
    // V2 installed, the list runs V1, the components and announcers, V1's patches, V2, then V2's
    // patches.
    const auto appendOnce = [&](TAbstractCatalogItem* Item) {
        if (Item && !listed.contains(Item->Identifier())) {
            listed.insert(Item->Identifier());
            conflicts->append(Item);
        }
    };
    for (TAbstractCatalogItem* software : Installed.OfClass(cicSoftware)) {
        appendOnce(software);
        TCatalogItemList dependents;
        // The dependents come through the virtual GetDependendInstalledAmong; for this class that
        // is every installed component and announcer plus this version's installed patches.
        GetDependendInstalledAmong(software, Installed, &dependents);
        for (TAbstractCatalogItem* dependent : std::as_const(dependents))
            appendOnce(dependent);
    }
    // Stored on the index through friendship and a mutable member, so a const index still carries
    // the cache.
    Installed.FSoftwareConflicts = std::move(conflicts);
    return Installed.FSoftwareConflicts;
}

bool TSoftwareItemInstallation::IsInstallableAmong(TAbstractCatalogItem*, const TInstalledItemsIndex& Installed,
                                                   TCatalogItemList* ConflictedItems) {
    // Without a catalogue or a list, nothing is computed and the answer is true.
    if (!Installed.CatalogItems() || !ConflictedItems)
        return true;
    // What the caller listed already is not listed again.
    const QSet<QString> listedBefore = identifiersOf(*ConflictedItems);
    // Item is ignored because the conflicts are the same for every software item. Identifiers
    // already in the caller's list are skipped, and the shared list itself is never changed.
    for (TAbstractCatalogItem* conflict : *SoftwareConflicts(Installed))
        if (!listedBefore.contains(conflict->Identifier()))
            ConflictedItems->append(conflict);
    return true;
}

std::shared_ptr<const TCatalogItemList>
TSoftwareItemInstallation::ConflictsAmong(TAbstractCatalogItem*, const TInstalledItemsIndex& Installed) {
    // Without a catalogue a new empty list is returned and nothing is cached on the index.
    if (!Installed.CatalogItems())
        return std::make_shared<const TCatalogItemList>();
    return SoftwareConflicts(Installed);
}

bool TSoftwareItemInstallation::GetDependendInstalledAmong(TAbstractCatalogItem* Item,
                                                           const TInstalledItemsIndex& Installed,
                                                           TCatalogItemList* CleanUpItems) {
    // A software item that is not installed has nothing to clean up, even when components are
    // installed.
    if (!Item || !CleanUpItems || !isInstalled(Item))
        return false;
    const qsizetype before = CleanUpItems->size();
    // Components and announcers are taken whatever software they belong to.
    if (Installed.CatalogItems()) {
        *CleanUpItems += Installed.OfClass(cicComponent);
        *CleanUpItems += Installed.OfClass(cicAnnouncer);
    }
    // Patches come from the item itself, so they are checked even without a catalogue, each by its
    // own installed state.
    if (const auto* software = dynamic_cast<const TSoftwareItem*>(Item))
        for (TPatchItem* patch : software->Patches())
            if (isInstalled(patch))
                CleanUpItems->append(patch);
    // True only when this call added something; entries the caller already had do not count.
    return CleanUpItems->size() > before;
}

bool TSoftwareItemInstallation::GetDependendItemsToInstall(TAbstractCatalogItem*, const TCatalogItems* CatalogItems,
                                                           const TProduct* Product, const TCatalogHardwareItem*,
                                                           const TCheckCompatibilityMethod& CheckCompatibilityMethod,
                                                           TCatalogItemList* DependentItems) {
    if (!Product || !CatalogItems || !DependentItems)
        return false;
    bool appended = false;
    // Identifiers are resolved in the product's order. One that is not found, is not a component,
    // or is rejected by the check is skipped.
    for (const QString& identifier : Product->MandatoryComponents()) {
        TAbstractCatalogItem* item = CatalogItems->Find(identifier);
        // An empty compatibility check rejects every item rather than accepting all of them.
        if (!dynamic_cast<TComponentItem*>(item) || !CheckCompatibilityMethod || !CheckCompatibilityMethod(item))
            continue;
        DependentItems->append(item);
        appended = true;
    }
    return appended;
}

// --- TPatchItemInstallation

bool TPatchItemInstallation::IsInstallableAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
                                                TCatalogItemList* ConflictedItems) {
    // Patches use the plain default test, not the software strategy's, and their own strategy adds
    // no dependents, so an installed patch conflicts only with itself.
    return DefaultIsInstallable(Item, Installed, ConflictedItems);
}

bool TPatchItemInstallation::GetDependendInstalledAmong(TAbstractCatalogItem*, const TInstalledItemsIndex&,
                                                        TCatalogItemList*) {
    return false;
}

bool TPatchItemInstallation::GetDependendItemsToInstall(TAbstractCatalogItem*, const TCatalogItems*, const TProduct*,
                                                        const TCatalogHardwareItem*, const TCheckCompatibilityMethod&,
                                                        TCatalogItemList*) {
    return false;
}

std::shared_ptr<const TCatalogItemList> TPatchItemInstallation::ConflictsAmong(TAbstractCatalogItem* Item,
                                                                               const TInstalledItemsIndex& Installed) {
    // Calls the base version explicitly, bypassing the software strategy's shared list, so each
    // patch gets a list of its own.
    return TCatalogDefaultInstallation::ConflictsAmong(Item, Installed);
}

// --- TStandAloneOSUpdateItemInstallation

int TStandAloneOSUpdateItemInstallation::Uninstall(const TUninstall*, IInstaller&, const QString&) {
    // Uninstalling is refused without calling the installer.
    return WinError::NotSupported;
}

bool TStandAloneOSUpdateItemInstallation::IsInstallableAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex&,
                                                             TCatalogItemList*) {
    // Only a null item answers false, and the conflict list is left untouched.
    return Item != nullptr;
}

bool TStandAloneOSUpdateItemInstallation::GetDependendInstalledAmong(TAbstractCatalogItem*, const TInstalledItemsIndex&,
                                                                     TCatalogItemList*) {
    return false;
}

bool TStandAloneOSUpdateItemInstallation::GetDependendItemsToInstall(TAbstractCatalogItem*, const TCatalogItems*,
                                                                     const TProduct*, const TCatalogHardwareItem*,
                                                                     const TCheckCompatibilityMethod&,
                                                                     TCatalogItemList*) {
    return false;
}

std::shared_ptr<const TCatalogItemList>
TStandAloneOSUpdateItemInstallation::ConflictsAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed) {
    // The base version fills its list through this class's IsInstallableAmong, which lists
    // nothing, so the list returned is always empty.
    return TCatalogDefaultInstallation::ConflictsAmong(Item, Installed);
}

// --- TCatalogItemInstaller

std::shared_ptr<IItemInstallation> TCatalogItemInstaller::GetInstallationForItem(const TAbstractCatalogItem* Item) {
    // The same object GetStrategyForItem makes, handed out through the narrower interface.
    return GetStrategyForItem(Item);
}

std::shared_ptr<TCatalogDefaultInstallation>
TCatalogItemInstaller::GetStrategyForItem(const TAbstractCatalogItem* Item) {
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
    // Anything unmatched, including a null item, gets the default strategy.
    return std::make_shared<TCatalogDefaultInstallation>();
}
