#pragma once
#include "device/catalog/UCatalogItem.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

// Selection flags of GetAvailableItems, by the values callers pass.
enum TAvailableItemsFlag {
    aifNoMaps = 1,       // a map selection yields nothing
    aifInstalledOnly = 4 // only items on the device or an SD card
};
using TAvailableItemsFlags = TEnumSet<TAvailableItemsFlag>;

// The one owner of all catalogue item objects of a run, one dictionary per kind, keyed by identifier
// (letter case counts). Job workers read it while the user-interface thread changes it, so every
// operation takes the container's lock. Items handed out stay valid until RemoveItem or the end.
class TCatalogItems {
public:
    TCatalogItems();
    ~TCatalogItems();
    TCatalogItems(const TCatalogItems&) = delete;
    TCatalogItems& operator=(const TCatalogItems&) = delete;

    // Takes the item when its identifier is new in its kind's dictionary; otherwise answers false
    // and the item stays with the caller.
    bool AddItem(std::unique_ptr<TAbstractCatalogItem>& Item);
    // Maps, POIs, software, components, announcers, tours, in this order; nullptr when none has it.
    [[nodiscard]] TAbstractCatalogItem* Find(const QString& Identifier) const;
    void RemoveItem(const QString& Identifier);
    // RemoveAvailableOnFlag on every item.
    void RemoveItemLocations(TMediumTypeLocation Location, const QString& Path, bool Recursive);
    // Adds the items of exactly that class (not its descendants, except that components include
    // variable ones) that Items lacks; answers whether Items grew.
    bool GetAvailableItems(TCatalogItemClass ItemClass, TCatalogItemDictionary* Items,
                           TAvailableItemsFlags Flags = {}) const;

private:
    using TDictionary = std::map<QString, std::unique_ptr<TAbstractCatalogItem>>;
    [[nodiscard]] TDictionary* DictionaryFor(TCatalogItemClass ItemClass);

    mutable std::recursive_mutex FLock;
    TDictionary FPOIItems;
    TDictionary FAnnouncerItems;
    TDictionary FSoftwareItems;
    TDictionary FTourItems;
    TDictionary FMapItems;
    TDictionary FSubCatalogItems;
    TDictionary FComponentItems;
};
