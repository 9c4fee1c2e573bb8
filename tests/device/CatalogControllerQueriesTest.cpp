/*
 * Tests of the catalogue controller's queries on the fixture catalogue: building items and the
 * links they make (a patch to its software, an ASR companion to its map), how a product's optional
 * lists take web and shop offers away from components, which items are compatible with a software
 * or installed, and which version of a group is the latest. All tests but the last start from the
 * fixture's loaded catalogue. The last compares hand-built map items through the static
 * IsLaterInGroup with no controller. Helpers print results as strings, so a failed expectation
 * shows readable values rather than pointers.
 */
#include "ControllerFixture.h"

namespace {
using CatalogControllerQueries = ControllerFixture;

// Prints both availability flags as 0 or 1, so one string comparison checks the pair, e.g. "web=1
// shop=0" for an item offered online only.
QString offers(const TAbstractCatalogItem* Item) {
    return QStringLiteral("web=%1 shop=%2").arg(Item->IsAvailableOn(mtlWeb)).arg(Item->IsAvailableOn(mtlShop));
}

// A null result prints as "none", so the group queries below compare identifiers, not pointers.
QString idOf(const TAbstractCatalogItem* Item) {
    return Item ? Item->Identifier() : QStringLiteral("none");
}
} // namespace

TEST_F(CatalogControllerQueries, BuildingLinksPatchesAndCompanions) {
    loaded();
    // An identifier the catalogue lacks builds nothing.
    EXPECT_EQ(controller().BuildCatalogItem("NOT_THERE"), nullptr);

    auto* software = item<TSoftwareItem>("SW_A");
    // Looked up in the container rather than built, so finding it shows that building SW_A
    // registered its patch there.
    auto* patch = static_cast<TPatchItem*>(items().Find("PATCH_A1"));
    ASSERT_NE(patch, nullptr) << "the patch is registered in the container";
    EXPECT_EQ(patch->PatchFor(), software);
    EXPECT_EQ(software->Patches(), QList<TPatchItem*>{patch});

    auto* map = item<TMapItem>("MAP_EU_3");
    auto* asr = static_cast<TASRMapItem*>(items().Find("MAP_EU_3_ASR"));
    ASSERT_NE(asr, nullptr);
    EXPECT_EQ(map->ASR(), asr);
    EXPECT_EQ(asr->ASRFor(), map);
    // A map without a companion answers a null ASR.
    EXPECT_EQ(item<TMapItem>("MAP_EU_2_9")->ASR(), nullptr);

    // Built for a comparison only: nothing in the container learns of it.
    const auto alone = controller().BuildCatalogItem("SW_B", false);
    ASSERT_NE(alone, nullptr);
    const auto aloneMap = controller().BuildCatalogItem("MAP_EU_3", false);
    // The map built alone gets no companion link, and the registered companion still points at the
    // container's MAP_EU_3, not at this copy.
    EXPECT_EQ(static_cast<TMapItem*>(aloneMap.get())->ASR(), nullptr);
    EXPECT_EQ(asr->ASRFor(), map);
}

// The product's optional lists decide where a component is offered; without a product every
// address stays.
TEST_F(CatalogControllerQueries, ComponentOffersFollowTheProduct) {
    loaded();
    // Each call builds a fresh item, so the flags reflect whatever product is set at that moment.
    const auto offersOf = [&](const char* Id) { return offers(controller().BuildCatalogItem(Id).get()); };
    // With no product set, even COMP_OFF keeps both addresses.
    EXPECT_EQ(offersOf("COMP_OFF"), "web=1 shop=1");
    controller().SetProduct(controller().BuildProduct("Velonix2P"));
    // Once the product is set, each component keeps only what its list leaves: COMP_MAND both,
    // COMP_ON web only, COMP_SHOP shop only, COMP_OFF neither.
    EXPECT_EQ(offersOf("COMP_MAND"), "web=1 shop=1");
    EXPECT_EQ(offersOf("COMP_OFF"), "web=0 shop=0") << "listed as comp_off";
    EXPECT_EQ(offersOf("COMP_ON"), "web=1 shop=0");
    EXPECT_EQ(offersOf("COMP_SHOP"), "web=0 shop=1");
}

// Each list takes away its own addresses, whatever other list also names the component: one
// offered online and in the shop keeps neither address.
TEST_F(CatalogControllerQueries, AComponentOnTwoListsLosesWhatEachListTakes) {
    // The fixture catalogue with COMP_ON added to the product's shop list; it is loaded directly
    // so this edited copy is the one read.
    WriteCatalog(Download, ControllerCatalog().replace("</Shop>", "<IdentifierRef>COMP_ON</IdentifierRef></Shop>"));
    ASSERT_TRUE(controller().LoadMainCatalog());
    controller().SetProduct(controller().BuildProduct("Velonix2P"));
    const auto offersOf = [&](const char* Id) { return offers(controller().BuildCatalogItem(Id).get()); };
    // COMP_ON loses web through its own list and shop through the added one; COMP_SHOP, on one
    // list only, is unchanged.
    EXPECT_EQ(offersOf("COMP_ON"), "web=0 shop=0");
    EXPECT_EQ(offersOf("COMP_SHOP"), "web=0 shop=1");
}

TEST_F(CatalogControllerQueries, CompatibleAndInstalledItems) {
    loaded();
    for (const char* id : {"MAP_EU_2_9", "MAP_EU_2_10", "MAP_EU_3", "MAP_EU_41", "MAP_ALPS", "POI_FUEL"})
        item(id);
    controller().SetProduct(controller().BuildProduct("Velonix2P"));
    const auto* sw5 = item<TSoftwareItem>("SW_C");
    TCatalogItemList maps;
    // Of the six candidate maps only MAP_EU_3 fits SW_C, and its ASR companion is not listed
    // beside it.
    controller().GetCompatibleItems(sw5, cicMap, &maps);
    EXPECT_EQ(maps, TCatalogItemList{item("MAP_EU_3")}) << "no ASR companion";
    // A null output list is accepted.
    controller().GetCompatibleItems(sw5, cicMap, nullptr);

    // Marked as present on the internal flash or the SD card, so these count as installed.
    item("MAP_ALPS")->AddAvailableOnFlag("\\Flash\\", mtlPDA);
    item("MAP_EU_3_ASR")->AddAvailableOnFlag("\\Flash\\", mtlPDA);
    item("POI_FUEL")->AddAvailableOnFlag("/media/SD/", mtlExtSD);
    TCatalogItemList installed;
    // Both calls append to the same list, maps first, then POIs; the companion marked on flash
    // does not appear among the installed maps.
    controller().GetInstalledItems(cicMap, &installed);
    controller().GetInstalledItems(cicPOI, &installed);
    EXPECT_EQ(installed, TCatalogItemList({item("MAP_ALPS"), item("POI_FUEL")}));
    // A null output list is accepted here too.
    controller().GetInstalledItems(cicMap, nullptr);

    // The ASR companion and a component belong to groups; software and null do not, and an
    // ungrouped item answers an empty group name.
    EXPECT_TRUE(TCatalogController::IsGroupedItem(item("MAP_EU_3_ASR")));
    EXPECT_TRUE(TCatalogController::IsGroupedItem(item("COMP_OFF")));
    EXPECT_FALSE(TCatalogController::IsGroupedItem(item("SW_A")));
    EXPECT_FALSE(TCatalogController::IsGroupedItem(nullptr));
    EXPECT_EQ(TCatalogController::GetGroupForItem(item("MAP_EU_3_ASR")), "Europe");
    EXPECT_EQ(TCatalogController::GetGroupForItem(item("ANN_ANNA")), "Voices");
    EXPECT_EQ(TCatalogController::GetGroupForItem(item("SW_A")), "");
}

// Versions of a group compare as dotted numbers (2.10 is later than 2.9); only items of the same
// class, group and compatibility count.
TEST_F(CatalogControllerQueries, LatestCompatibleVersionOfAGroup) {
    loaded();
    for (const char* id : {"MAP_EU_2_9", "MAP_EU_2_10", "MAP_EU_3", "MAP_EU_41", "MAP_ALPS", "MAP_NOGROUP"})
        item(id);
    const auto* sw41 = item<TSoftwareItem>("SW_A");
    const auto* sw42 = item<TSoftwareItem>("SW_B");
    const auto latest = [&](const char* Id, const TSoftwareItem* Software) {
        return idOf(controller().GetLatestCompatibleVersionForItem(Id, Software));
    };
    // Within MAP_EU_2_9's group for SW_B, 2.10 beats 2.9 because the parts compare as numbers (10
    // > 9), not as text.
    EXPECT_EQ(latest("MAP_EU_2_9", sw42), "MAP_EU_2_10");
    EXPECT_EQ(latest("MAP_EU_2_10", sw42), "MAP_EU_2_10");
    EXPECT_EQ(latest("MAP_EU_2_9", sw41), "MAP_EU_41") << "2.11 fits 4.1 only";
    // MAP_ALPS answers itself.
    EXPECT_EQ(latest("MAP_ALPS", sw42), "MAP_ALPS");
    EXPECT_EQ(latest("MAP_EU_2_9", item<TSoftwareItem>("SW_C")), "MAP_EU_3");
    // Null software, an unknown identifier, an ungrouped item, a companion and an empty group all
    // give no result.
    EXPECT_EQ(latest("MAP_EU_2_9", nullptr), "none");
    EXPECT_EQ(latest("NOT_THERE", sw42), "none");
    EXPECT_EQ(latest("SW_A", sw42), "none") << "not grouped";
    EXPECT_EQ(latest("MAP_EU_3_ASR", item<TSoftwareItem>("SW_C")), "none") << "companions are not selected";
    EXPECT_EQ(latest("MAP_NOGROUP", sw42), "none") << "an empty group matches nothing";

    // Only versions with both a download and a shop address: 2.11 has no shop page.
    EXPECT_EQ(idOf(controller().GetLatestCompatibleVersionForItemWithBothURLs("MAP_EU_2_9", sw41)), "MAP_EU_2_10");
}

TEST_F(CatalogControllerQueries, GroupAndVersionComparison) {
    // Candidate and Best are "group:version" specs; Replaces is whether the candidate should take
    // Best's place in Group.
    struct Case {
        const char* Candidate; // group:version
        const char* Best;      // nullptr: none yet
        const char* Group;
        bool Replaces;
    };
    // Traces: "2.10" over "2.9" wins since 10 > 9; an empty version neither wins nor is beaten;
    // group H never counts for G; an empty Group matches nothing, even with no best yet; "02.1"
    // over "2.0" wins since 02 equals 2 and then 1 > 0.
    const Case cases[] = {
        {"G:1.0", nullptr, "G", true},  {"G:2.10", "G:2.9", "G", true},       {"G:2.9", "G:2.10", "G", false},
        {"G:2.9", "G:2.9", "G", false}, {"G:2.0", "G:", "G", false},          {"G:", "G:1.0", "G", false},
        {"H:9.0", "G:1.0", "G", false}, {":1.0", nullptr, "", false},         {"G:1.0", nullptr, "", false},
        {"G:02.1", "G:2.0", "G", true}, {"G:2024.10", "G:2024.9", "G", true},
    };
    TempFolder folder;
    TXMLHelper xml;
    // Splits the spec at its first colon, loads a one-version map document into a TMapItem and
    // sets the group separately, since the document names none; map.xml is rewritten on each call.
    const auto mapOf = [&](const QString& Spec) {
        const QString group = Spec.section(':', 0, 0);
        const QString version = Spec.section(':', 1);
        EXPECT_TRUE(
            xml.Load(folder.write("map.xml", "<MapItem><GenericItemVersion><Identifier>M</Identifier><Version>" +
                                                 version.toUtf8() + "</Version></GenericItemVersion></MapItem>"),
                     "MapItem"));
        auto map = std::make_unique<TMapItem>("M");
        map->LoadFromXML(xml.RootNode());
        map->SetGroup(group);
        return map;
    };
    for (const Case& c : cases) {
        const auto candidate = mapOf(c.Candidate);
        // A null Best stands for "no best found yet".
        const auto best = c.Best ? mapOf(c.Best) : nullptr;
        EXPECT_EQ(TCatalogController::IsLaterInGroup(candidate.get(), best.get(), c.Group), c.Replaces)
            << c.Candidate << " over " << (c.Best ? c.Best : "none");
    }
}
