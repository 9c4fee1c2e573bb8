/*
 * Tests for the per-kind installation strategies. They check which strategy GetInstallationForItem
 * picks for each item class, which installed items each strategy reports as conflicts, and which
 * dependents it adds or removes. They also check how Install and Uninstall are passed on to a
 * recording disk installer. Each test builds its items from one shared catalogue into the
 * fixture's own TCatalogItems. An availability flag on the flash or the card is what makes an item
 * count as installed.
 */
#include "CatalogFixture.h"
#include "QtPrinters.h"
#include "RecordingInstaller.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/install/UUninstall.h"
#include "device/strategies/UItemInstallation.h"
#include "platform/WinErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <typeindex>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// The function-local statics load Cat5.xml once for the whole test binary, so every test shares
// one catalogue. Because ok is kept, a failed load is reported again by EXPECT_TRUE in each test
// that calls this.
const TCatalog& catalog() {
    static TCatalog loaded;
    static const bool ok = loaded.LoadXMLFile(CatalogFixture("Cat5.xml"));
    EXPECT_TRUE(ok);
    return loaded;
}

// Keeps the list's order, so ElementsAre checks the order the strategy produced and not just the
// members.
QStringList identifiers(const TCatalogItemList& Items) {
    QStringList result;
    for (const TAbstractCatalogItem* item : Items)
        result << item->Identifier();
    return result;
}

// Where add places an item. NotInstalled adds no availability flag. OnFlash flags mtlPDA at
// "\Flash\". OnCard flags mtlExtSD at "/media/card/".
enum TWhere { NotInstalled, OnFlash, OnCard };

// The catalogue's items in a container of their own, placed where a test wants them.
class ItemInstallation : public ::testing::Test {
protected:
    // Builds a fresh object from the shared catalogue, so a change one test makes to an item never
    // reaches another test.
    TAbstractCatalogItem* add(const QString& Identifier, TWhere Where = NotInstalled) {
        std::unique_ptr<TAbstractCatalogItem> item = catalog().BuildCatalogItem(Identifier);
        return adopt(std::move(item), Where);
    }
    // The raw pointer is taken before Item is handed to Items.AddItem, which may leave Item empty.
    // The pointer stays usable while Items holds the object.
    TAbstractCatalogItem* adopt(std::unique_ptr<TAbstractCatalogItem> Item, TWhere Where) {
        EXPECT_TRUE(Item);
        TAbstractCatalogItem* raw = Item.get();
        if (Where == OnFlash)
            raw->AddAvailableOnFlag("\\Flash\\", mtlPDA);
        if (Where == OnCard)
            raw->AddAvailableOnFlag("/media/card/", mtlExtSD);
        EXPECT_TRUE(Items.AddItem(Item));
        return raw;
    }
    // The dynamic_cast yields null when the catalogue builds an item of another class than T.
    template <typename T> T* add(const QString& Identifier, TWhere Where = NotInstalled) {
        return dynamic_cast<T*>(add(Identifier, Where));
    }
    // The map "MAP_EU_2024" with its companion linked as the controller links them.
    TMapItem* mapWithCompanion(TWhere MapWhere, TWhere CompanionWhere) {
        // Links both directions, so map->ASR() finds the companion and the companion knows its
        // map, as the strategies expect.
        auto* map = add<TMapItem>("MAP_EU_2024", MapWhere);
        auto* companion = add<TASRMapItem>("MAP_EU_2024_ASR", CompanionWhere);
        map->SetASR(companion);
        companion->SetASRFor(map);
        return map;
    }
    static std::unique_ptr<TProduct> product(const QString& Id) { return catalog().BuildProduct(Id); }

    // Goes through the strategy GetInstallationForItem picks, as the worker does. Conflicts are
    // checked against the fixture's Items and appended to List.
    bool isInstallable(TAbstractCatalogItem* Item, TCatalogItemList& List) {
        return TCatalogItemInstaller::GetInstallationForItem(Item)->IsInstallable(Item, &Items, &List);
    }

    // A fresh container for each test, so the items of one test never appear as installed in the
    // next.
    TCatalogItems Items;
};

// The kind of the item decides the strategy. A KML POI gets its own installer and not the grouped
// one, and an ASR companion shares the map strategy. Components, voices, tours and a null item all
// fall back to the default strategy.
TEST(CatalogItemInstaller, TakesTheFirstKindThatHoldsDerivedKindsFirst) {
    struct Case {
        std::shared_ptr<TAbstractCatalogItem> Item;
        std::type_index Strategy;
    };
    const std::vector<Case> cases = {
        {std::make_shared<TKMLPOIItem>("K"), typeid(TKMLPoiInstaller)},
        {std::make_shared<TPOIItem>("P"), typeid(TGroupedItemInstallation)},
        {std::make_shared<TMapItem>("M"), typeid(TMapItemInstallation)},
        {std::make_shared<TASRMapItem>("A"), typeid(TMapItemInstallation)},
        {std::make_shared<TPatchItem>("PA"), typeid(TPatchItemInstallation)},
        {std::make_shared<TStandAloneOSUpdateItem>("OS"), typeid(TStandAloneOSUpdateItemInstallation)},
        {std::make_shared<TSoftwareItem>("SW"), typeid(TSoftwareItemInstallation)},
        {std::make_shared<TComponentItem>("C"), typeid(TCatalogDefaultInstallation)},
        {std::make_shared<TVariableComponentItem>("V"), typeid(TCatalogDefaultInstallation)},
        {std::make_shared<TAnnouncerItem>("AN"), typeid(TCatalogDefaultInstallation)},
        {std::make_shared<TTourItem>("T"), typeid(TCatalogDefaultInstallation)},
        {nullptr, typeid(TCatalogDefaultInstallation)},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<IItemInstallation> strategy = TCatalogItemInstaller::GetInstallationForItem(c.Item.get());
        ASSERT_TRUE(strategy);
        const IItemInstallation& chosen = *strategy;
        // typeid on the dereferenced shared_ptr gives the dynamic type of the strategy, not
        // IItemInstallation.
        EXPECT_EQ(std::type_index(typeid(chosen)), c.Strategy)
            << (c.Item ? c.Item->Identifier() : "nullptr").toStdString();
    }
}

// The tour is on the card, so it is reported as its own conflict. The voice is installable even
// though the voice engine is on the flash, because the default strategy only looks at the item
// itself.
TEST_F(ItemInstallation, AnInstalledItemConflictsWithItselfOnly) {
    auto* tour = add("TOUR_BAVARIA_LAKES", OnCard);
    auto* voice = add("ANN_DE_ANNA");
    add("COMP_VOICE_ENGINE", OnFlash);

    TCatalogItemList conflicts;
    EXPECT_FALSE(isInstallable(tour, conflicts));
    EXPECT_THAT(identifiers(conflicts), ElementsAre("TOUR_BAVARIA_LAKES"));

    conflicts.clear();
    EXPECT_TRUE(isInstallable(voice, conflicts));
    EXPECT_THAT(conflicts, IsEmpty());
    TCatalogDefaultInstallation strategy;
    // Given no conflict list, the default strategy reports even the installed tour as installable.
    // Given a null item, it reports true as well.
    EXPECT_TRUE(strategy.IsInstallable(tour, &Items, nullptr));
    EXPECT_TRUE(strategy.IsInstallable(nullptr, &Items, &conflicts));
}

// The map's conflicts come in this order: the map, its companion, then the other installed Europe
// map. The Alps map, on the flash but of another group, is never listed.
TEST_F(ItemInstallation, MapsConflictWithinTheirGroup) {
    TMapItem* europe = mapWithCompanion(OnFlash, OnFlash);
    add("MAP_EU_ROADS", OnCard);
    add("MAP_ALPS_2023", OnFlash);

    TCatalogItemList conflicts;
    EXPECT_FALSE(isInstallable(europe, conflicts));
    EXPECT_THAT(identifiers(conflicts), ElementsAre("MAP_EU_2024", "MAP_EU_2024_ASR", "MAP_EU_ROADS"))
        << "the map itself with its companion, then the other installed map of Europe; never the Alps";

    // A map not yet installed still finds its group's installed maps.
    europe->ClearAvailabelOnFlags();
    conflicts.clear();
    // After its flags are cleared, the map is no longer installed. Its companion is still flagged
    // on the flash yet is no longer listed; only the other Europe map is.
    EXPECT_FALSE(isInstallable(europe, conflicts));
    EXPECT_THAT(identifiers(conflicts), ElementsAre("MAP_EU_ROADS"));

    conflicts.clear();
    // Once the other Europe map is gone, only the Alps map is left, and it is of another group.
    Items.RemoveItem("MAP_EU_ROADS");
    EXPECT_TRUE(isInstallable(europe, conflicts));
    EXPECT_THAT(conflicts, IsEmpty()) << "the Alps map is of another group";
}

// The older POI is given group "Fuel" by SetGroup and conflicts with the new Fuel POI. The KML
// item in the same group does not, because conflicts depend on class as well as group.
TEST_F(ItemInstallation, PointsOfInterestConflictWithinTheirGroupAndClass) {
    auto* fuel = add("POI_FUEL");
    auto older = std::make_unique<TPOIItem>("POI_FUEL_2023");
    older->SetGroup("Fuel");
    adopt(std::move(older), OnFlash);
    auto user = std::make_unique<TKMLPOIItem>("MY_FUEL_STOPS");
    user->SetGroup("Fuel");
    TAbstractCatalogItem* kml = adopt(std::move(user), OnCard);

    TCatalogItemList conflicts;
    EXPECT_FALSE(isInstallable(fuel, conflicts));
    EXPECT_THAT(identifiers(conflicts), ElementsAre("POI_FUEL_2023")) << "a user's KML package is no catalogue POI";

    conflicts.clear();
    EXPECT_FALSE(isInstallable(kml, conflicts));
    EXPECT_THAT(identifiers(conflicts), ElementsAre("MY_FUEL_STOPS")) << "KML packages conflict only with themselves";
}

// The candidate stays installable while the list gathers both installed versions, wherever each
// is. It also gathers the installed components, the installed voice and the installed patch. It
// leaves out the uninstalled patch and COMP_TRAFFIC, and the OS update, tour and map.
TEST_F(ItemInstallation, SoftwareListsEveryInstalledVersionWithWhatGoesWithItAndNeverBlocks) {
    auto* current = add<TSoftwareItem>("SW_NAV_4_2_0", OnFlash);
    auto* patch1 = add<TPatchItem>("PATCH_NAV_4_2_1", OnFlash);
    auto* patch2 = add<TPatchItem>("PATCH_NAV_4_2_2");
    for (TPatchItem* patch : {patch1, patch2}) {
        patch->SetPatchFor(current);
        current->AddPatch(patch);
    }
    add("SW_NAV_4_1_5", OnCard);
    add("OS_UPDATE_2024", OnFlash);
    add("COMP_VOICE_ENGINE", OnFlash);
    add("COMP_SPEEDCAMS", OnCard);
    add("COMP_TRAFFIC");
    add("ANN_DE_ANNA", OnFlash);
    add("TOUR_BAVARIA_LAKES", OnFlash);
    add("MAP_ALPS_2023", OnFlash);
    auto newer = std::make_unique<TSoftwareItem>("SW_NAV_5_0_0");
    TAbstractCatalogItem* candidate = adopt(std::move(newer), NotInstalled);

    TCatalogItemList conflicts;
    EXPECT_TRUE(isInstallable(candidate, conflicts));
    // Components and voices go with both installed versions and are listed once.
    EXPECT_THAT(identifiers(conflicts), UnorderedElementsAre("SW_NAV_4_1_5", "SW_NAV_4_2_0", "COMP_VOICE_ENGINE",
                                                             "COMP_SPEEDCAMS", "ANN_DE_ANNA", "PATCH_NAV_4_2_1"));

    TSoftwareItemInstallation software;
    TCatalogItemList removed;
    // Returns true with the installed version's dependents: its installed patch, components and
    // voice, but not the other software version.
    EXPECT_TRUE(software.GetDependendInstalledItems(current, &Items, &removed));
    EXPECT_THAT(identifiers(removed),
                UnorderedElementsAre("COMP_VOICE_ENGINE", "COMP_SPEEDCAMS", "ANN_DE_ANNA", "PATCH_NAV_4_2_1"));
    removed.clear();
    // An item that is not installed has no installed dependents, so the call returns false and
    // adds nothing.
    EXPECT_FALSE(software.GetDependendInstalledItems(candidate, &Items, &removed)) << "not installed";
    EXPECT_THAT(removed, IsEmpty());

    // A patch conflicts only with itself and takes nothing with it.
    conflicts.clear();
    EXPECT_FALSE(isInstallable(patch1, conflicts));
    EXPECT_THAT(identifiers(conflicts), ElementsAre("PATCH_NAV_4_2_1"));
    conflicts.clear();
    EXPECT_TRUE(isInstallable(patch2, conflicts));
    EXPECT_THAT(conflicts, IsEmpty());
}

// For the OS update, IsInstallable is true even while it is installed and false for a null item.
// It brings no dependents, and Uninstall refuses with NotSupported before any installer call.
TEST_F(ItemInstallation, TheStandAloneOSUpdateIsNeverBlockedNorRemoved) {
    auto* os = add("OS_UPDATE_2024", OnFlash);
    add("SW_NAV_4_2_0", OnFlash);
    const std::shared_ptr<IItemInstallation> strategy = TCatalogItemInstaller::GetInstallationForItem(os);
    TCatalogItemList list;
    EXPECT_TRUE(strategy->IsInstallable(os, &Items, &list));
    EXPECT_FALSE(strategy->IsInstallable(nullptr, &Items, &list));
    EXPECT_FALSE(strategy->GetDependendInstalledItems(os, &Items, &list));
    EXPECT_THAT(list, IsEmpty());

    TRecordingInstaller installer;
    EXPECT_EQ(strategy->Uninstall(os->Uninstall(), installer, "/media/flash/"), WinError::NotSupported);
    EXPECT_THAT(installer.Calls, IsEmpty());
}

// Velonix2P is asserted to support ASR and yields the companion. Trail5, a null product, or a map
// with no companion all yield false and an empty list.
TEST_F(ItemInstallation, TheASRCompanionGoesWithItsMapWhenTheProductSupportsASR) {
    TMapItem* europe = mapWithCompanion(OnFlash, NotInstalled);
    TMapItemInstallation strategy;
    const auto velonix = product("Velonix2P");
    const auto trail = product("Trail5");
    ASSERT_TRUE(velonix && trail);
    ASSERT_TRUE(velonix->SupportsASR());

    TCatalogItemList toInstall;
    EXPECT_TRUE(strategy.GetDependendItemsToInstall(europe, &Items, velonix.get(), nullptr, {}, &toInstall));
    EXPECT_THAT(identifiers(toInstall), ElementsAre("MAP_EU_2024_ASR"));
    toInstall.clear();
    EXPECT_FALSE(strategy.GetDependendItemsToInstall(europe, &Items, trail.get(), nullptr, {}, &toInstall));
    EXPECT_FALSE(strategy.GetDependendItemsToInstall(europe, &Items, nullptr, nullptr, {}, &toInstall));
    EXPECT_FALSE(
        strategy.GetDependendItemsToInstall(add("MAP_ALPS_2023"), &Items, velonix.get(), nullptr, {}, &toInstall))
        << "no companion";
    EXPECT_THAT(toInstall, IsEmpty());

    // Removed with the map only when it is installed.
    TCatalogItemList removed;
    // The companion is not installed yet, so nothing is removed with the map. After it is flagged
    // on the card it is listed.
    EXPECT_FALSE(strategy.GetDependendInstalledItems(europe, &Items, &removed));
    europe->ASR()->AddAvailableOnFlag("/media/card/", mtlExtSD);
    EXPECT_TRUE(strategy.GetDependendInstalledItems(europe, &Items, &removed));
    EXPECT_THAT(identifiers(removed), ElementsAre("MAP_EU_2024_ASR"));
}

// The product lists TRAFFIC, UNKNOWN, the roads map, VOICE_ENGINE and SPEEDCAMS, and the items are
// added in another order. UNKNOWN is not in Items. The roads map is never put to the check.
// TRAFFIC is asked and rejected, leaving VOICE_ENGINE then SPEEDCAMS in the product's order.
TEST_F(ItemInstallation, SoftwareBringsTheCompatibleMandatoryComponentsInTheProductsOrder) {
    TempFolder folder;
    WriteCatalog(folder, "<Products><Product pid=\"P\"><Software><MandatoryComponents>"
                         "<IdentifierRef>COMP_TRAFFIC</IdentifierRef><IdentifierRef>UNKNOWN</IdentifierRef>"
                         "<IdentifierRef>MAP_EU_ROADS</IdentifierRef><IdentifierRef>COMP_VOICE_ENGINE</IdentifierRef>"
                         "<IdentifierRef>COMP_SPEEDCAMS</IdentifierRef>"
                         "</MandatoryComponents></Software></Product></Products>");
    TCatalog products;
    ASSERT_TRUE(products.LoadXMLFile(folder.file("Cat5.xml")));
    const auto product = products.BuildProduct("P");
    ASSERT_TRUE(product);
    auto* software = add("SW_NAV_4_2_0");
    for (const char* id : {"COMP_SPEEDCAMS", "COMP_VOICE_ENGINE", "COMP_TRAFFIC", "MAP_EU_ROADS"})
        add(id);
    QStringList asked;
    // Records each item it is asked about, so the test can see which items reach the compatibility
    // check.
    const TCheckCompatibilityMethod fits = [&](const TAbstractCatalogItem* Item) {
        asked << Item->Identifier();
        return Item->Identifier() != "COMP_TRAFFIC";
    };

    TSoftwareItemInstallation strategy;
    TCatalogItemList toInstall;
    EXPECT_TRUE(strategy.GetDependendItemsToInstall(software, &Items, product.get(), nullptr, fits, &toInstall));
    EXPECT_THAT(identifiers(toInstall), ElementsAre("COMP_VOICE_ENGINE", "COMP_SPEEDCAMS"));
    EXPECT_THAT(asked, ElementsAre("COMP_TRAFFIC", "COMP_VOICE_ENGINE", "COMP_SPEEDCAMS")) << "components only";

    toInstall.clear();
    // With an empty check method, no product, or no Items, the strategy returns false and adds
    // nothing.
    EXPECT_FALSE(strategy.GetDependendItemsToInstall(software, &Items, product.get(), nullptr, {}, &toInstall))
        << "without a compatibility check nothing is taken";
    EXPECT_FALSE(strategy.GetDependendItemsToInstall(software, &Items, nullptr, nullptr, fits, &toInstall));
    EXPECT_FALSE(strategy.GetDependendItemsToInstall(software, nullptr, product.get(), nullptr, fits, &toInstall));
    EXPECT_THAT(toInstall, IsEmpty());
    // The patch strategy brings no dependents even with a full set of arguments.
    EXPECT_FALSE(TPatchItemInstallation().GetDependendItemsToInstall(software, &Items, product.get(), nullptr, fits,
                                                                     &toInstall));
}

// With no mtlHDD package flag, or with a null item, Install returns FileNotFound before the
// installer is called. With one, the package path and the target are passed on and the installer's
// 112 comes back unchanged. Uninstall hands the installer the same rules object and path and
// returns its 32.
TEST_F(ItemInstallation, InstallAndUninstallGoToTheDiskInstaller) {
    TempFolder packages;
    auto* map = add("MAP_ALPS_2023");
    TRecordingInstaller installer;
    installer.InstallResult = 112;
    TCatalogDefaultInstallation strategy;

    EXPECT_EQ(strategy.Install(map, installer, "/media/card/"), WinError::FileNotFound);
    EXPECT_EQ(strategy.Install(nullptr, installer, "/media/card/"), WinError::FileNotFound);
    EXPECT_THAT(installer.Calls, IsEmpty());

    const QString zip = packages.write("MAP_ALPS_2023.zip", "package");
    map->AddAvailableOnFlag(zip, mtlHDD);
    EXPECT_EQ(strategy.Install(map, installer, "/media/card/"), 112);
    EXPECT_THAT(installer.Calls, ElementsAre("Install " + zip + " [] /media/card/ plain"));

    installer.UninstallResult = 32;
    TUninstall rules;
    EXPECT_EQ(TMapItemInstallation().Uninstall(&rules, installer, "/media/flash/"), 32);
    EXPECT_EQ(installer.UninstalledRules, &rules);
    EXPECT_EQ(installer.Calls.back(), "Uninstall /media/flash/");
}

} // namespace
