/*
 * Tests for TCatalogItems, which keeps catalogue items in one dictionary per kind. The tests cover
 * adding, looking up and removing items by identifier, and choosing items by class and flags
 * through GetAvailableItems. They also check that the lists stay usable while a worker thread
 * reads and the main thread writes. The helper add keeps a typed raw pointer to each item it adds,
 * so a test can compare what Find returns by identity. The helper selected turns each selection
 * into a list of identifiers.
 */
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"

#include "device/QtPrinters.h"
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {
// Makes an item of type T and hands it to AddItem. It returns the item's address, so callers can
// both configure the item and compare Find results with it. A refused add fails the test and names
// the identifier.
template <typename T> T* add(TCatalogItems& items, const char* identifier) {
    std::unique_ptr<TAbstractCatalogItem> item = std::make_unique<T>(identifier);
    // The pointer is read before AddItem, so it does not depend on what the call leaves in item.
    T* raw = static_cast<T*>(item.get());
    EXPECT_TRUE(items.AddItem(item)) << identifier;
    return raw;
}

// Each call fills a fresh dictionary, so one case's result never carries over into the next.
QStringList selected(const TCatalogItems& items, TCatalogItemClass itemClass, TAvailableItemsFlags flags = {}) {
    TCatalogItemDictionary result;
    items.GetAvailableItems(itemClass, &result, flags);
    return result.keys();
}
} // namespace

// A second map "X" is refused and a null item is refused. A POI with the same identifier "X" is
// accepted because it lives in a different kind's dictionary.
TEST(CatalogItems, AddFindAndRemove) {
    TCatalogItems items;
    TMapItem* map = add<TMapItem>(items, "X");
    std::unique_ptr<TAbstractCatalogItem> duplicate = std::make_unique<TMapItem>("X");
    EXPECT_FALSE(items.AddItem(duplicate));
    ASSERT_NE(duplicate, nullptr) << "a refused item stays with the caller";
    std::unique_ptr<TAbstractCatalogItem> none;
    EXPECT_FALSE(items.AddItem(none));

    // Each kind has its own dictionary; maps are looked at first.
    TPOIItem* poi = add<TPOIItem>(items, "X");
    add<TSoftwareItem>(items, "SW");
    EXPECT_EQ(items.Find("X"), map);
    // Lookup is case-sensitive: "x" finds nothing.
    EXPECT_EQ(items.Find("x"), nullptr);
    EXPECT_EQ(items.Find("SW")->ItemClass(), cicSoftware);
    // Only the map entry goes, so the next lookup of "X" falls through to the POI dictionary.
    // Removing an unknown identifier below must pass without failing.
    items.RemoveItem("X");
    EXPECT_EQ(items.Find("X"), poi);
    items.RemoveItem("unknown");
}

TEST(CatalogItems, SelectionByClass) {
    TCatalogItems items;
    TMapItem* map = add<TMapItem>(items, "MAP");
    add<TMapItem>(items, "MAP_PC")->AddAvailableOnFlag("/dl/MAP_PC.zip", mtlHDD);
    add<TASRMapItem>(items, "ASR")->AddAvailableOnFlag("\\Flash\\", mtlPDA);
    map->AddAvailableOnFlag("/media/SD/", mtlExtSD);
    add<TPOIItem>(items, "POI");
    add<TKMLPOIItem>(items, "KML");
    add<TSoftwareItem>(items, "SW");
    add<TPatchItem>(items, "PATCH");
    add<TStandAloneOSUpdateItem>(items, "OS");
    add<TComponentItem>(items, "COMP");
    add<TVariableComponentItem>(items, "VAR");
    add<TAnnouncerItem>(items, "ANN");
    add<TTourItem>(items, "TOUR");

    const struct {
        TCatalogItemClass Class;
        TAvailableItemsFlags Flags;
        QStringList Expected;
    } cases[] = {
        {cicMap, {}, {"MAP", "MAP_PC"}},
        {cicMap, {aifInstalledOnly}, {"MAP"}},
        {cicMap, {aifNoMaps}, {}},
        {cicASRMap, {}, {}},
        {cicPOI, {}, {"POI"}},
        {cicKMLPOI, {}, {"KML"}},
        {cicSoftware, {}, {"SW"}},
        {cicPatch, {}, {"PATCH"}},
        {cicStandAloneOSUpdate, {}, {"OS"}},
        {cicComponent, {}, {"COMP", "VAR"}},
        {cicVariableComponent, {}, {}},
        {cicAnnouncer, {}, {"ANN"}},
        {cicTour, {}, {"TOUR"}},
    };
    // Variable components are listed when asking for cicComponent, but asking for
    // cicVariableComponent lists nothing. aifNoMaps empties even the map query.
    for (const auto& c : cases)
        EXPECT_EQ(selected(items, c.Class, c.Flags), c.Expected) << c.Class;

    // The entry already in the dictionary keeps its null value. The call still returns true
    // because MAP_PC is new, the repeat returns false because nothing is added, and a null
    // dictionary gives false.
    TCatalogItemDictionary result{{"MAP", nullptr}};
    EXPECT_TRUE(items.GetAvailableItems(cicMap, &result));
    EXPECT_EQ(result.value("MAP"), nullptr) << "entries already there are kept";
    EXPECT_FALSE(items.GetAvailableItems(cicMap, &result)) << "nothing new";
    EXPECT_FALSE(items.GetAvailableItems(cicMap, nullptr));

    // Dropping the external SD location (given here without its trailing slash) leaves no
    // installed map.
    items.RemoveItemLocations(mtlExtSD, "/media/SD", true);
    EXPECT_EQ(selected(items, cicMap, {aifInstalledOnly}), QStringList{});
}

// Workers read items and availability while the user-interface thread changes them.
TEST(CatalogItems, ConcurrentReadersAndWriters) {
    TCatalogItems items;
    TMapItem* map = add<TMapItem>(items, "MAP");
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            TCatalogItemDictionary found;
            items.GetAvailableItems(cicMap, &found, {aifInstalledOnly});
            (void)map->IsAvailableOn(mtlPDA, "\\Flash\\", true);
            (void)map->GetInstallationPath();
            (void)items.Find("MAP");
        }
    });
    // Every third pass (i = 0, 3, 6, …) clears all PDA locations while the reader may be walking
    // them.
    for (int i = 0; i < 2000; ++i) {
        map->AddAvailableOnFlag(QString("\\Flash%1\\").arg(i), mtlPDA);
        add<TPOIItem>(items, QString("POI%1").arg(i).toUtf8().constData());
        if (i % 3 == 0)
            items.RemoveItemLocations(mtlPDA, "", false);
    }
    // The reader stops only after the writer finishes, and is joined before the last check so no
    // access outlives items.
    done = true;
    reader.join();
    EXPECT_NE(items.Find("POI1999"), nullptr);
}
