/*
 * TCatalogItems keeps every catalogue item in one map per kind, keyed by identifier, and owns each
 * item through a unique_ptr. DictionaryFor sends each class to its kind's map, so AddItem,
 * RemoveItem and Find agree on where an item lives. Every public method takes the recursive lock;
 * RemoveItem calls Find while already holding it, which the recursive mutex allows.
 * GetAvailableItems copies raw pointers into the caller's dictionary, and they stay usable only
 * while the item is still in its map.
 */
#include "device/catalog/UCatalogItemsList.h"

TCatalogItems::TCatalogItems() = default;

TCatalogItems::~TCatalogItems() = default;

// Subclasses share their base kind's map, so an ASR map sits with maps and a patch with software.
// Any class not listed gives nullptr; FSubCatalogItems is never chosen here.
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

// Item is taken by reference so that, on a false answer, the caller's unique_ptr still holds the
// item; only a successful emplace moves it out.
bool TCatalogItems::AddItem(std::unique_ptr<TAbstractCatalogItem>& Item) {
    if (!Item)
        return false;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    TDictionary* dictionary = DictionaryFor(Item->ItemClass());
    if (!dictionary || dictionary->count(Item->Identifier()) != 0)
        return false;
    // The key is copied before the move so it no longer depends on Item once ownership passes to
    // the map.
    const QString identifier = Item->Identifier();
    dictionary->emplace(identifier, std::move(Item));
    return true;
}

// Kinds are searched in a fixed order and the first hit wins, so an identifier present in two
// kinds' maps yields the earlier kind's item.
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
    // Find locks again inside this lock, which the recursive mutex permits; the erase then uses
    // the map of the class that was found.
    TAbstractCatalogItem* item = Find(Identifier);
    if (!item)
        return;
    DictionaryFor(item->ItemClass())->erase(Identifier);
}

void TCatalogItems::RemoveItemLocations(TMediumTypeLocation Location, const QString& Path, bool Recursive) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // Each item drops its matching locations itself; the container only walks all six kind maps.
    for (TDictionary* dictionary :
         {&FPOIItems, &FMapItems, &FSoftwareItems, &FComponentItems, &FTourItems, &FAnnouncerItems})
        for (auto& [identifier, item] : *dictionary)
            item->RemoveAvailableOnFlag(Location, Path, Recursive);
}

bool TCatalogItems::GetAvailableItems(TCatalogItemClass ItemClass, TCatalogItemDictionary* Items,
                                      TAvailableItemsFlags Flags) const {
    if (!Items)
        return false;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // The size is noted first so the answer tells whether this call added anything, not whether
    // Items is non-empty. Example: Items holds 3 entries and nothing new is found, so the answer
    // is false.
    const qsizetype before = Items->size();

    // Classes are compared by identity, except that plain POIs exclude KML packages and components
    // include variable ones.
    const TDictionary* source = nullptr;
    // Default rule: exact class. Example: cicPatch searches FSoftwareItems but keeps only the
    // items whose class is cicPatch.
    std::function<bool(TCatalogItemClass)> wanted = [ItemClass](TCatalogItemClass c) { return c == ItemClass; };
    switch (ItemClass) {
    case cicMap:
        if (Flags.contains(aifNoMaps))
            return false;
        source = &FMapItems;
        break;
    case cicPOI:
        wanted = [](TCatalogItemClass c) { return c != cicKMLPOI; };
        [[fallthrough]];
    case cicKMLPOI:
        source = &FPOIItems;
        break;
    case cicSoftware:
    case cicPatch:
    case cicStandAloneOSUpdate:
        source = &FSoftwareItems;
        break;
    case cicAnnouncer:
        source = &FAnnouncerItems;
        break;
    case cicTour:
        source = &FTourItems;
        break;
    case cicComponent:
        wanted = [](TCatalogItemClass c) { return c == cicComponent || c == cicVariableComponent; };
        source = &FComponentItems;
        break;
    case cicASRMap:
    case cicVariableComponent:
        // ASR maps and variable components cannot be asked for directly; variable components come
        // only through the cicComponent case.
        return false;
    }
    if (!source)
        return false;

    for (const auto& [identifier, item] : *source) {
        // An identifier already in Items keeps its entry there and is not replaced.
        if (!wanted(item->ItemClass()) || Items->contains(identifier))
            continue;
        // With aifInstalledOnly, an item must be on the device (mtlPDA) or an external SD card
        // (mtlExtSD).
        if (Flags.contains(aifInstalledOnly) && !item->IsAvailableOn(mtlPDA) && !item->IsAvailableOn(mtlExtSD))
            continue;
        Items->insert(identifier, item.get());
    }
    return Items->size() > before;
}
