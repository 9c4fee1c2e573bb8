/*
 * Keeps catalogue items in six dictionaries keyed by identifier, one per family of item classes,
 * and guards every access with one recursive mutex. DictionaryFor maps a class to its family's
 * dictionary. AddItem takes ownership of a new item only when its identifier is not yet in that
 * dictionary. Find searches all six in a fixed order, and RemoveItem erases through Find and
 * DictionaryFor. GetAvailableItems copies raw pointers of one class into the caller's dictionary;
 * the items stay owned here, so those pointers must not outlive the item's removal.
 */
#include "device/UCatalogItemsList.h"

TCatalogItems::TCatalogItems() = default;

TCatalogItems::~TCatalogItems() = default;

// Maps share a dictionary with ASR maps, POIs with KML POIs, components with variable components,
// and software with patches and stand-alone OS updates; a value outside the enumeration gives
// null.
TCatalogItems::TDictionary* TCatalogItems::DictionaryFor(TCatalogItemClass ItemClass) {
    switch (ItemClass) {
    case cicMap:
    case cicASRMap:
        return &FMapItems;
    case cicPOI:
    case cicKMLPOI:
        return &FPOIItems;
    case cicAnnouncer:
        return &FAnnouncerItems;
    case cicSoftware:
    case cicPatch:
    case cicStandAloneOSUpdate:
        return &FSoftwareItems;
    case cicTour:
        return &FTourItems;
    case cicComponent:
    case cicVariableComponent:
        return &FComponentItems;
    }
    return nullptr;
}

// Item is taken by reference and moved from only on success; on a null item, an unknown class or a
// duplicate identifier in its dictionary the caller keeps ownership and gets false.
bool TCatalogItems::AddItem(std::unique_ptr<TAbstractCatalogItem>& Item) {
    if (!Item)
        return false;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    TDictionary* dictionary = DictionaryFor(Item->ItemClass());
    if (!dictionary || dictionary->count(Item->Identifier()) != 0)
        return false;
    // Copied first so the key does not depend on Item while it is being moved into the dictionary.
    const QString identifier = Item->Identifier();
    dictionary->emplace(identifier, std::move(Item));
    return true;
}

// Returns the first match in the order maps, POIs, software, components, announcers, tours.
// AddItem checks duplicates only within one dictionary, so an identifier repeated in a later
// dictionary is hidden here.
TAbstractCatalogItem* TCatalogItems::Find(const QString& Identifier) const {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    for (const TDictionary* dictionary :
         {&FMapItems, &FPOIItems, &FSoftwareItems, &FComponentItems, &FAnnouncerItems, &FTourItems}) {
        const auto found = dictionary->find(Identifier);
        if (found != dictionary->end())
            return found->second.get();
    }
    return nullptr;
}

void TCatalogItems::RemoveItem(const QString& Identifier) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // The mutex is recursive, so Find can lock it again on this thread.
    TAbstractCatalogItem* item = Find(Identifier);
    if (!item)
        return;
    DictionaryFor(item->ItemClass())->erase(Identifier);
}

// Every item in all six dictionaries is asked to drop the location; which entries match is left to
// RemoveAvailableOnFlag.
void TCatalogItems::RemoveItemLocations(TMediumTypeLocation Location, const QString& Path, bool Recursive) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    for (TDictionary* dictionary :
         {&FPOIItems, &FMapItems, &FSoftwareItems, &FComponentItems, &FTourItems, &FAnnouncerItems})
        for (auto& [identifier, item] : *dictionary)
            item->RemoveAvailableOnFlag(Location, Path, Recursive);
}

// Entries already in Items are kept and not replaced, so calls for several classes accumulate. The
// result is true only when this call added at least one entry; a null Items gives false.
bool TCatalogItems::GetAvailableItems(TCatalogItemClass ItemClass, TCatalogItemDictionary* Items,
                                      TAvailableItemsFlags Flags) const {
    if (!Items)
        return false;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    const qsizetype before = Items->size();

    const TDictionary* source = nullptr;
    std::function<bool(const TAbstractCatalogItem&)> wanted;
    switch (ItemClass) {
    case cicMap:
        if (Flags.contains(aifNoMaps))
            return false;
        source = &FMapItems;
        wanted = [](const TAbstractCatalogItem& item) { return item.ItemClass() == cicMap; };
        break;
    case cicPOI:
        source = &FPOIItems;
        // A POI request takes every item of the POI dictionary except KML POIs.
        wanted = [](const TAbstractCatalogItem& item) { return item.ItemClass() != cicKMLPOI; };
        break;
    case cicKMLPOI:
        source = &FPOIItems;
        wanted = [](const TAbstractCatalogItem& item) { return item.ItemClass() == cicKMLPOI; };
        break;
    case cicSoftware:
        source = &FSoftwareItems;
        wanted = [](const TAbstractCatalogItem& item) { return item.ItemClass() == cicSoftware; };
        break;
    case cicPatch:
    case cicStandAloneOSUpdate:
        source = &FSoftwareItems;
        wanted = [ItemClass](const TAbstractCatalogItem& item) { return item.ItemClass() == ItemClass; };
        break;
    case cicAnnouncer:
        source = &FAnnouncerItems;
        wanted = [](const TAbstractCatalogItem& item) { return item.ItemClass() == cicAnnouncer; };
        break;
    case cicTour:
        source = &FTourItems;
        wanted = [](const TAbstractCatalogItem& item) { return item.ItemClass() == cicTour; };
        break;
    case cicComponent:
        source = &FComponentItems;
        wanted = [](const TAbstractCatalogItem& item) {
            return item.ItemClass() == cicComponent || item.ItemClass() == cicVariableComponent;
        };
        break;
    // ASR maps are never returned, and variable components come only with a cicComponent request.
    case cicASRMap:
    case cicVariableComponent:
        return false;
    }
    if (!source)
        return false;

    for (const auto& [identifier, item] : *source) {
        if (!wanted(*item) || Items->contains(identifier))
            continue;
        // With aifInstalledOnly an item needs a PDA or external SD location; an item recorded only
        // on mtlHDD is skipped.
        if (Flags.contains(aifInstalledOnly) && !item->IsAvailableOn(mtlPDA) && !item->IsAvailableOn(mtlExtSD))
            continue;
        Items->insert(identifier, item.get());
    }
    return Items->size() > before;
}
