// Which items each content view lists and the rows it gets, over the device tests' controller.
#include "MainPresenterFakes.h"
#include "app/core/USpaceAccounting.h"
#include "app/main/UCatalogViewItems.h"
#include "device/ControllerFixture.h"
#include "foundation/ULanguage.h"

#include <gtest/gtest.h>

namespace {

// Each location adds exactly one availability record in place().
enum TLocation { Flash, Card, PC, CD, Web, Shop };
// state() turns each value into a product and an installed software item.
enum TState { NoDevice, DeviceWithSoftware, DeviceWithOtherSoftware, DeviceWithoutSoftware };

// Answers the breaking-update file's identifiers per class.
class TBreakingUpdates : public TFakeUpdates {
public:
    // Appends the section of the given class and returns true only when that section has entries.
    // Duplicates are kept, so a test can show that a collector lists an identifier once.
    bool ReadBreakingSection(TCatalogItemClass ItemClass, QStringList& Identifiers) override {
        Identifiers += Sections.value(ItemClass);
        return !Sections.value(ItemClass).isEmpty();
    }
    // Per-class sections. A class with no entry reads as an empty list, and the method returns
    // false for it.
    QMap<TCatalogItemClass, QStringList> Sections;
};

// Runs the catalogue-view collectors and row builders over the device tests' controller. The
// catalogue adds the asr feature, and the English language resource is loaded so that row texts
// come from real strings.
class CatalogViewItemsTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        // The product supports ASR companion maps.
        WriteCatalog(Download, ControllerCatalog().replace("<Device hardwareID=\"HW_1\"/>",
                                                           "<Device hardwareID=\"HW_1\"/><Feature>asr</Feature>"));
        // Loads the catalogue just rewritten above.
        ASSERT_TRUE(controller().LoadMainCatalog());
        // Deletes the language singleton first, so that Init runs on a fresh instance with the
        // English resource file.
        delete TLanguage::Instance();
        ASSERT_TRUE(TLanguage::Instance()->Init(QStringLiteral(TREKORA_SOURCE_DIR "/resources/trekora.en.res")));
    }
    void TearDown() override {
        // Deletes the language singleton again, so that the next test does not find this one
        // already loaded.
        delete TLanguage::Instance();
        ControllerFixture::TearDown();
    }

    // SW_A fits the maps and POIs of template MAPS_4; SW_C does not.
    void state(TState State) {
        // FDevice follows the state and reaches the collectors through source(). NoDevice also
        // leaves the product null.
        FDevice = State != NoDevice;
        controller().SetProduct(State == NoDevice ? nullptr : controller().BuildProduct("Velonix2P"));
        // SW_A is installed with DeviceWithSoftware, SW_C with DeviceWithOtherSoftware, and
        // nothing otherwise.
        controller().SetInstalledSoftwareItem(State == DeviceWithSoftware        ? item<TSoftwareItem>("SW_A")
                                              : State == DeviceWithOtherSoftware ? item<TSoftwareItem>("SW_C")
                                                                                 : nullptr);
    }
    // Only these locations.
    TAbstractCatalogItem* place(const QString& Identifier, std::initializer_list<TLocation> Locations) {
        // Clears every existing record first, so the item ends up with exactly the given
        // locations. For example, {Web, Shop} leaves two records, and {} leaves none.
        TAbstractCatalogItem* it = item(Identifier);
        it->ClearAvailabelOnFlags();
        for (const TLocation location : Locations) {
            switch (location) {
            case Flash:
                it->AddAvailableOnFlag("\\Flash\\", mtlPDA);
                break;
            case Card:
                it->AddAvailableOnFlag("/media/card/", mtlExtSD);
                break;
            case PC:
                // The PC record points at the package's zip file in the search folder.
                it->AddAvailableOnFlag(Search.path() + "/" + Identifier + ".zip", mtlHDD);
                break;
            case CD:
                it->AddAvailableOnFlag("/media/cd/" + Identifier + ".zip", mtlCDROM);
                break;
            case Web:
                it->AddAvailableOnFlag("http://127.0.0.1:9/" + Identifier + ".zip", mtlWeb);
                break;
            case Shop:
                it->AddAvailableOnFlag("http://127.0.0.1:9/shop/" + Identifier, mtlShop);
                break;
            }
        }
        return it;
    }
    // Bundles the controller, the device flag and the fake breaking file that every collector
    // reads.
    TCatalogViewSource source() { return {controller(), FDevice, &Breaking}; }
    // Runs one collector into a new, empty list and returns it.
    TCatalogItemList collect(void (*Collector)(const TCatalogViewSource&, TCatalogItemList&)) {
        TCatalogItemList list;
        Collector(source(), list);
        return list;
    }
    static QStringList ids(const TCatalogItemList& List) {
        QStringList result;
        for (const TAbstractCatalogItem* it : List)
            result << it->Identifier();
        return result;
    }
    static QStringList ids(const QList<TDOCatalogItem>& Rows) {
        QStringList result;
        for (const TDOCatalogItem& row : Rows)
            result << row.Identifier;
        return result;
    }

    TBreakingUpdates Breaking;
    bool FDevice = false;
};

// Each row sets the device state and the locations of POI_FUEL, then checks whether it is listed
// and, if it is, the seven flags of its row.
TEST_F(CatalogViewItemsTest, PointsOfInterestByStateLocationAndCompatibility) {
    struct TCase {
        const char* Name;
        TState State;
        std::initializer_list<TLocation> Locations;
        bool Listed;
        // Of the row when listed: OnDevice, OnSDCard, OnPC, OnLine, OnDVD, InShop, IsCompatible.
        std::array<bool, 7> Flags;
    };
    const TCase cases[] = {
        {"no device, on the PC: incompatible but kept", NoDevice, {PC}, true, {0, 0, 1, 0, 0, 0, 0}},
        {"no device, only on the web", NoDevice, {Web}, false, {}},
        {"no device, on a CD", NoDevice, {CD}, false, {}},
        {"no device, on the flash", NoDevice, {Flash}, true, {1, 0, 0, 0, 0, 0, 0}},
        {"software, only on the web", DeviceWithSoftware, {Web}, true, {0, 0, 0, 1, 0, 0, 1}},
        {"software, on a CD", DeviceWithSoftware, {CD}, true, {0, 0, 0, 0, 1, 0, 1}},
        {"software, in the shop only", DeviceWithSoftware, {Shop}, true, {0, 0, 0, 0, 0, 1, 1}},
        {"software, on the web and in the shop: shop only",
         DeviceWithSoftware,
         {Web, Shop},
         true,
         {0, 0, 0, 0, 0, 1, 1}},
        {"software, nowhere", DeviceWithSoftware, {}, false, {}},
        {"other software, on the PC: dropped with a device", DeviceWithOtherSoftware, {PC}, false, {}},
        {"other software, on the flash", DeviceWithOtherSoftware, {Flash}, true, {1, 0, 0, 0, 0, 0, 0}},
        {"other software, on the card", DeviceWithOtherSoftware, {Card}, true, {0, 1, 0, 0, 0, 0, 0}},
        {"other software, on the web", DeviceWithOtherSoftware, {Web}, false, {}},
        {"no software, only on the web", DeviceWithoutSoftware, {Web}, false, {}},
        {"no software, on the card", DeviceWithoutSoftware, {Card}, true, {0, 1, 0, 0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        state(c.State);
        place("POI_FUEL", c.Locations);
        // POI\ODD is emptied so that it cannot be listed and only POI_FUEL is checked.
        place("POI\\ODD", {});
        const TCatalogItemList list = collect(CollectPOIItems);
        ASSERT_EQ(ids(list), c.Listed ? QStringList{"POI_FUEL"} : QStringList{});
        if (!c.Listed)
            continue;
        // Rows are built only for the listed item. The language argument is "en", to match the
        // resource loaded in SetUp.
        const TCatalogViewRows rows = BuildPOIDataObjects(controller(), list, "en");
        ASSERT_EQ(rows.Rows.size(), 1);
        const TDOCatalogItem& row = rows.Rows[0];
        const std::array<bool, 7> flags{row.OnDevice, row.OnSDCard, row.OnPC,        row.OnLine,
                                        row.OnDVD,    row.InShop,   row.IsCompatible};
        EXPECT_EQ(flags, c.Flags);
        // IncompatibleShown is expected only for an incompatible row on the device or the card.
        // For example, "no device, on the flash" has OnDevice 1 and IsCompatible 0, giving true,
        // while "no device, on the PC" gives false.
        EXPECT_EQ(rows.IncompatibleShown, !row.IsCompatible && (row.OnDevice || row.OnSDCard));
    }
}

// Only MAP_EU_2_9 keeps any location. Each row checks whether it appears in the installed,
// available and additional lists.
TEST_F(CatalogViewItemsTest, MapListsSplitByLocation) {
    struct TCase {
        const char* Name;
        TState State;
        std::initializer_list<TLocation> Locations;
        bool Installed, Available, Additional;
    };
    const TCase cases[] = {
        {"on the flash", DeviceWithSoftware, {Flash}, true, false, false},
        {"on the card and in the shop", DeviceWithSoftware, {Card, Shop}, true, true, false},
        {"on the web and in the shop", DeviceWithSoftware, {Web, Shop}, false, true, false},
        {"only on the web", DeviceWithSoftware, {Web}, false, false, true},
        {"only in the shop", DeviceWithSoftware, {Shop}, false, true, false},
        {"in the shop and on the PC", DeviceWithSoftware, {Shop, PC}, false, true, true},
        {"incompatible on the PC with a device", DeviceWithOtherSoftware, {PC}, false, false, false},
        {"incompatible on the PC without a device", NoDevice, {PC}, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        state(c.State);
        for (const char* other : {"MAP_EU_2_10", "MAP_EU_3", "MAP_EU_41", "MAP_ALPS", "MAP_NOGROUP"})
            place(other, {});
        place("MAP_EU_2_9", c.Locations);
        const QStringList map{"MAP_EU_2_9"};
        EXPECT_EQ(ids(collect(CollectInstalledMapItems)), c.Installed ? map : QStringList{});
        // Places the map again before each collector, because a collector can change the item's
        // records: the next test shows the web record gone after collecting.
        place("MAP_EU_2_9", c.Locations);
        EXPECT_EQ(ids(collect(CollectAvailableMapItems)), c.Available ? map : QStringList{});
        place("MAP_EU_2_9", c.Locations);
        EXPECT_EQ(ids(collect(CollectAdditionalMapItems)), c.Additional ? map : QStringList{});
    }
}

// An available map that is both on the web and in the shop is shown in the shop only, and
// collecting drops its web record.
TEST_F(CatalogViewItemsTest, AvailableMapOnWebAndInShopIsNotOnline) {
    state(DeviceWithSoftware);
    TAbstractCatalogItem* map = place("MAP_EU_2_9", {Web, Shop});
    const TCatalogViewRows rows = BuildMapDataObjects(controller(), collect(CollectAvailableMapItems), "en");
    ASSERT_EQ(ids(rows.Rows), QStringList{"MAP_EU_2_9"});
    EXPECT_FALSE(rows.Rows[0].OnLine);
    EXPECT_TRUE(rows.Rows[0].InShop);
    // The item itself keeps only its shop record.
    EXPECT_FALSE(map->IsAvailableOn(mtlWeb));
    // The second check makes sure the resource string really exists, so this comparison cannot
    // pass with two empty strings.
    EXPECT_EQ(rows.Rows[0].MapType, TLanguage::Instance()->GetStrRes("String_Detailed_Map"));
    EXPECT_FALSE(rows.Rows[0].MapType.isEmpty());
}

TEST_F(CatalogViewItemsTest, BreakingAdditionsOncePerIdentifierOnlyOfTheClassAndWithAnAddress) {
    state(DeviceWithSoftware);
    place("ANN_ANNA", {});
    place("POI_FUEL", {});
    place("POI\\ODD", {});
    // Twice the same identifier: one row with a web record keyed by the download address.
    Breaking.Sections[cicAnnouncer] = {"ANN_ANNA", "ANN_ANNA"};
    EXPECT_EQ(ids(collect(CollectAnnouncerItems)), QStringList{"ANN_ANNA"});
    // The record the collector adds points at the item's download address.
    EXPECT_EQ(item("ANN_ANNA")->GetPathToAvailableOnFlag(mtlWeb), item("ANN_ANNA")->DownloadURL());
    // An identifier whose latest version is of another class adds nothing.
    place("ANN_ANNA", {});
    // Placing ANN_ANNA again removed the web record added before. Here, POI_FUEL sits in the
    // announcer section.
    Breaking.Sections[cicAnnouncer] = {"POI_FUEL"};
    EXPECT_EQ(ids(collect(CollectAnnouncerItems)), QStringList{});
    EXPECT_FALSE(item("POI_FUEL")->IsAvailableOn(mtlWeb));
    // Without a download address no record is made and nothing is added.
    place("ANN_ANNA", {});
    // Clears the download address, so no web record can be made.
    item("ANN_ANNA")->SetDownloadURL({});
    Breaking.Sections[cicAnnouncer] = {"ANN_ANNA"};
    EXPECT_EQ(ids(collect(CollectAnnouncerItems)), QStringList{});
    EXPECT_FALSE(item("ANN_ANNA")->IsAvailableOn(mtlWeb));
}

// The installed software is listed once and first, followed by its patch and its optional
// components. Mandatory components, and OS updates other than the latest compatible one, are left
// out.
TEST_F(CatalogViewItemsTest, SoftwareListsTheInstalledSoftwareOnceAndFirst) {
    state(DeviceWithSoftware);
    place("SW_A", {Flash});
    place("PATCH_A1", {Web});
    place("SW_B", {Web});
    place("SW_C", {Web});
    for (const char* os : {"OS_1", "OS_2", "OS_3"})
        place(os, {Web});
    for (const char* component : {"COMP_MAND", "COMP_OFF", "COMP_ON"})
        place(component, {Web});
    // Both web and shop, so the shop rule can be seen: the web record is dropped.
    place("COMP_SHOP", {Web, Shop});
    const TCatalogItemList list = collect(CollectSoftwareItems);
    const QStringList listed = ids(list);
    ASSERT_GE(listed.size(), 5);
    // Only the first five entries are checked for order; the rest may follow in any order.
    EXPECT_EQ(listed.mid(0, 5), (QStringList{"SW_A", "PATCH_A1", "COMP_OFF", "COMP_ON", "COMP_SHOP"}));
    EXPECT_EQ(listed.count("SW_A"), 1);
    EXPECT_FALSE(listed.contains("COMP_MAND")) << "mandatory components are not offered on their own";
    EXPECT_FALSE(item("COMP_SHOP")->IsAvailableOn(mtlWeb)) << "shop rule";
    // Of the stand-alone OS updates only the latest compatible one.
    const TStandAloneOSUpdateItem* latest = controller().GetLatestStandAloneOSUpdate();
    // This pass checks that OS_1 to OS_3 appear only when one of them is the latest compatible OS
    // update.
    ASSERT_NE(latest, nullptr);
    for (const char* os : {"OS_1", "OS_2", "OS_3"})
        EXPECT_EQ(listed.contains(os), latest->Identifier() == os) << os;

    // Patches and components take SW_A as their parent row; every other row has an empty parent.
    const TCatalogViewRows rows = BuildSoftwareDataObjects(controller(), list, "en");
    for (const TDOCatalogItem& row : rows.Rows) {
        const bool child = row.Identifier == "PATCH_A1" || row.Identifier.startsWith("COMP_");
        EXPECT_EQ(row.ParentID, child ? QString("SW_A") : QString()) << row.Identifier.toStdString();
    }

    // The latest OS update on the flash is hidden; with no latest compatible one every one is.
    place(latest->Identifier(), {Flash});
    // With the latest OS update now on the flash, it leaves the list.
    EXPECT_FALSE(ids(collect(CollectSoftwareItems)).contains(latest->Identifier()));
    state(DeviceWithoutSoftware);
    for (const char* os : {"OS_1", "OS_2", "OS_3"})
        place(os, {Web});
    // The no-latest case is checked only when the controller finds no latest OS update for a
    // device without software.
    if (controller().GetLatestStandAloneOSUpdate() == nullptr) {
        for (const char* os : {"OS_1", "OS_2", "OS_3"})
            EXPECT_FALSE(ids(collect(CollectSoftwareItems)).contains(os)) << os;
    }
}

// The patch of the installed software is listed when it can be obtained from the web or the PC and
// is not already on the flash.
TEST_F(CatalogViewItemsTest, LatestPatchShownOnlyWhenObtainableAndNotOnTheFlash) {
    struct TCase {
        const char* Name;
        std::initializer_list<TLocation> Locations;
        bool Listed;
    };
    const TCase cases[] = {{"on the web", {Web}, true},
                           {"on the PC", {PC}, true},
                           {"on the flash too", {Web, Flash}, false},
                           {"nowhere", {}, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        state(DeviceWithSoftware);
        place("SW_A", {Flash});
        place("PATCH_A1", c.Locations);
        EXPECT_EQ(ids(collect(CollectSoftwareItems)).contains("PATCH_A1"), c.Listed);
    }
    // A patch of another software version is never listed.
    state(DeviceWithOtherSoftware);
    // SW_C is installed here, so SW_A's patch does not belong to it.
    place("PATCH_A1", {Web});
    EXPECT_FALSE(ids(collect(CollectSoftwareItems)).contains("PATCH_A1"));
}

// A software item with an installed patch shows one row: the size is the software's size plus the
// patch's size, and the version is the patch's display version.
TEST_F(CatalogViewItemsTest, SoftwareWithInstalledPatchCountsBothSizesAndShowsThePatchVersion) {
    state(DeviceWithSoftware);
    auto* software = static_cast<TSoftwareItem*>(place("SW_A", {Flash}));
    auto* patch = static_cast<TPatchItem*>(place("PATCH_A1", {Flash}));
    ASSERT_EQ(software->GetLatestInstalledPatch(), patch);
    const TCatalogViewRows rows = BuildSoftwareDataObjects(controller(), {software}, "en");
    ASSERT_EQ(rows.Rows.size(), 1);
    EXPECT_EQ(rows.Rows[0].Size, software->GetSize() + patch->GetSize());
    EXPECT_EQ(rows.Rows[0].Version, patch->GetDisplayVersion());
}

// The required space includes the ASR companion only when the product supports ASR. For example, a
// 1000-byte map with a 300-byte companion needs 1300 on Velonix2P but 1000 on Trail5. A null item
// needs 0.
TEST_F(CatalogViewItemsTest, RequiredSpaceCountsTheASRCompanionOnlyWhereASRIsSupported) {
    state(DeviceWithSoftware);
    auto* map = item<TMapItem>("MAP_EU_3");
    ASSERT_NE(map->ASR(), nullptr);
    map->GenericItemVersion()->SetSize(1000);
    map->ASR()->GenericItemVersion()->SetSize(300);
    ASSERT_TRUE(controller().Product()->SupportsASR());
    EXPECT_EQ(GetItemRequiredSpace(controller(), map), 1300);
    controller().SetProduct(controller().BuildProduct("Trail5"));
    EXPECT_EQ(GetItemRequiredSpace(controller(), map), 1000);
    EXPECT_EQ(GetItemRequiredSpace(controller(), nullptr), 0);
}

TEST_F(CatalogViewItemsTest, RowSizesBelowOneAreZeroAndPOINamesFallBack) {
    state(DeviceWithSoftware);
    TAbstractCatalogItem* poi = place("POI_FUEL", {Web});
    for (const qint64 size : {qint64(0), qint64(-5), qint64(4096)}) {
        // Sizes of 0 and -5 both give a row size of 0, while 4096 stays 4096.
        static_cast<TVersionedCatalogItem*>(poi)->GenericItemVersion()->SetSize(size);
        // A size of 0 is computed from the archive, of which there is none.
        EXPECT_EQ(BuildPOIDataObjects(controller(), {poi}, "en").Rows[0].Size, size > 0 ? size : 0) << size;
    }
    // A KML package with a blank display name shows its catalogue name; no description: none shown.
    auto kml = std::make_unique<TKMLPOIItem>("KML_1");
    // The KML item is built outside the catalogue and is owned by the test through a unique
    // pointer.
    kml->SetName("Catalogue name");
    kml->SetDisplayName("  ");
    const TCatalogViewRows blank = BuildPOIDataObjects(controller(), {kml.get()}, "en");
    EXPECT_EQ(blank.Rows[0].Name, "Catalogue name");
    // No description was set, so no row reports one. With " text " set below, AnyDescription
    // becomes true.
    EXPECT_FALSE(blank.AnyDescription);
    kml->SetDisplayName("Mine");
    kml->SetDescription(" text ");
    const TCatalogViewRows named = BuildPOIDataObjects(controller(), {kml.get()}, "en");
    EXPECT_EQ(named.Rows[0].Name, "Mine");
    EXPECT_TRUE(named.AnyDescription);
}

} // namespace
