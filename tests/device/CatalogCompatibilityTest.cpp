/*
 * Tests the catalogue's compatibility rules: template version ranges, item compatibility for a
 * product and software, installable item lists, installation targets and storage names. It also
 * tests how loading indexes unusual or large documents. The suite fixture loads Cat5.xml once and
 * builds items, a second object of one software version and two products. All tests share these
 * objects and only read them, and the patch is attached to SW420 before any test runs. Several
 * tests write small catalogues through WriteCatalog and VersionOf to isolate one rule. The
 * threaded tests check that concurrent questions get the answers computed alone.
 */
#include "device/CatalogFixture.h"
#include "device/QtPrinters.h"
#include "device/catalog/UCatalog.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UProduct.h"

#include <QMap>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {
// Table rows name fixture objects by enum because those objects exist only after SetUpTestSuite.
// product() and software() turn the enums into pointers, with the No* values giving nullptr.
enum TProductChoice { NoProduct, Velonix, Trail };
// SW420Copy is a separate object with the same version as SW420, used to show that a patch fits by
// object rather than by version.
enum TSoftwareChoice { NoSoftware, SW415, SW420, SW420Copy };

// The fixture catalogue with every item, product and device model built once.
class CatalogCompatibility : public ::testing::Test {
protected:
    // Items are built only after the catalogue loads, and the patch is linked only after SW420
    // exists in FItems.
    static void SetUpTestSuite() {
        FCatalog = new TCatalog;
        ASSERT_TRUE(FCatalog->LoadXMLFile(CatalogFixture("Cat5.xml")));
        // Each built item is owned by a shared_ptr in the map. The released FSoftwareCopy and the
        // products are raw pointers freed in TearDownTestSuite.
        FItems = new QMap<QString, std::shared_ptr<TAbstractCatalogItem>>;
        for (const char* id : {"SW_NAV_4_2_0", "SW_NAV_4_1_5", "OS_UPDATE_2024", "PATCH_NAV_4_2_1", "COMP_SPEEDCAMS",
                               "COMP_VOICE_ENGINE", "COMP_TRAFFIC", "COMP_SHOP_EXTRA", "MAP_EU_2024", "MAP_EU_2024_ASR",
                               "MAP_EU_ROADS", "MAP_ALPS_2023", "POI_FUEL", "TOUR_BAVARIA_LAKES", "ANN_DE_ANNA"})
            FItems->insert(id, std::shared_ptr<TAbstractCatalogItem>(FCatalog->BuildCatalogItem(id)));
        // A second object of the same software version, as a later catalogue load gives one.
        FSoftwareCopy = FCatalog->BuildCatalogItem("SW_NAV_4_2_0").release();
        // The cast relies on this identifier building a TPatchItem. The ItemMatrix patch rows
        // depend on this exact SW420 object.
        static_cast<TPatchItem*>(item("PATCH_NAV_4_2_1"))->SetPatchFor(software(SW420));
        FVelonix = FCatalog->BuildProduct("Velonix2P").release();
        FTrail = FCatalog->BuildProduct("Trail5").release();
    }
    // Objects are freed in reverse order of creation, with the catalogue last.
    static void TearDownTestSuite() {
        delete FTrail;
        delete FVelonix;
        delete FSoftwareCopy;
        delete FItems;
        delete FCatalog;
    }

    // QMap::value gives an empty shared_ptr for an unknown identifier, so an unknown name yields
    // nullptr.
    static TAbstractCatalogItem* item(const QString& Identifier) { return FItems->value(Identifier).get(); }
    static const TProduct* product(TProductChoice Choice) {
        return Choice == Velonix ? FVelonix : Choice == Trail ? FTrail : nullptr;
    }
    // The casts rely on these identifiers building TSoftwareItem objects. NoSoftware yields
    // nullptr.
    static TSoftwareItem* software(TSoftwareChoice Choice) {
        switch (Choice) {
        case SW415:
            return static_cast<TSoftwareItem*>(item("SW_NAV_4_1_5"));
        case SW420:
            return static_cast<TSoftwareItem*>(item("SW_NAV_4_2_0"));
        case SW420Copy:
            return static_cast<TSoftwareItem*>(FSoftwareCopy);
        case NoSoftware:
            break;
        }
        return nullptr;
    }

    // Static members shared by every test in the suite for its whole run.
    static inline TCatalog* FCatalog = nullptr;
    static inline QMap<QString, std::shared_ptr<TAbstractCatalogItem>>* FItems = nullptr;
    static inline TAbstractCatalogItem* FSoftwareCopy = nullptr;
    static inline TProduct* FVelonix = nullptr;
    static inline TProduct* FTrail = nullptr;
};

// Takes the list by value and sorts the copy, so lists can be compared without regard to order.
QStringList sorted(QStringList List) {
    std::sort(List.begin(), List.end());
    return List;
}
} // namespace

// Each row asks whether a version falls inside one template's range, as given by
// BuildCompatibilityList. Bounds are inclusive, and a missing upper bound acts as 998.998.998.
// Version 0.0.0, meaning no software, fits nothing even when the template has no bounds. When a
// template appears twice, the later entry decides.
TEST_F(CatalogCompatibility, TemplateBoundaries) {
    const struct {
        int Major, Minor, Release;
        const char* Template;
        bool Compatible;
    } cases[] = {
        // From 4.2.0, no upper bound (998.998.998).
        {4, 1, 99, "MAPS_V4", false},
        {4, 2, 0, "MAPS_V4", true},
        {998, 998, 998, "MAPS_V4", true},
        {998, 998, 999, "MAPS_V4", false},
        // 4.0.0 to 4.1.99, both ends included.
        {3, 99, 99, "MAPS_V3", false},
        {4, 0, 0, "MAPS_V3", true},
        {4, 1, 99, "MAPS_V3", true},
        {4, 2, 0, "MAPS_V3", false},
        // Neither bound: any software, but none at all.
        {0, 0, 1, "POIS_ALL", true},
        {0, 0, 0, "POIS_ALL", false},
        // Given twice: the later entry (4.2.0 to 4.9.99) decides over the first (from 9.0.0).
        {4, 2, 0, "TOURS_V4", true},
        {9, 0, 0, "TOURS_V4", false},
    };
    // A separate list is built for each version, so rows cannot influence each other.
    for (const auto& c : cases) {
        const TCompatibilityList list = FCatalog->BuildCompatibilityList(c.Major, c.Minor, c.Release);
        EXPECT_EQ(list.value(c.Template), c.Compatible)
            << c.Template << " " << c.Major << "." << c.Minor << "." << c.Release;
    }
    // The entry without attributes is no template.
    EXPECT_EQ(FCatalog->BuildCompatibilityList(4, 2, 0).keys(),
              (QStringList{"ANNOUNCERS_ALL", "MAPS_V3", "MAPS_V4", "POIS_ALL", "TOURS_V4"}));
}

// Each row gives an item, a product, software and the expected answer, with NoProduct and
// NoSoftware passed as nullptr. The grouped comments in the table state the rule that each block
// of rows checks.
TEST_F(CatalogCompatibility, ItemMatrix) {
    const struct {
        const char* Item;
        TProductChoice Product;
        TSoftwareChoice Software;
        bool Compatible;
    } cases[] = {
        // Content goes by its templates: one compatible template is enough.
        {"MAP_EU_2024", NoProduct, SW420, true},
        {"MAP_EU_2024", NoProduct, SW415, true},
        {"MAP_EU_2024", NoProduct, NoSoftware, false},
        {"MAP_EU_ROADS", NoProduct, SW420, false},
        {"MAP_EU_ROADS", Velonix, SW415, true},
        {"MAP_EU_2024_ASR", Velonix, SW420, true},
        {"TOUR_BAVARIA_LAKES", NoProduct, SW420, true},
        {"TOUR_BAVARIA_LAKES", NoProduct, SW415, false},
        {"POI_FUEL", Trail, NoSoftware, false},
        {"ANN_DE_ANNA", Trail, SW415, true},
        // A product excludes items of its own.
        {"MAP_ALPS_2023", NoProduct, SW420, true},
        {"MAP_ALPS_2023", Velonix, SW420, false},
        {"MAP_ALPS_2023", Trail, SW420, true},
        // Software and components go by the product's lists (letter case ignored), not by templates.
        {"SW_NAV_4_2_0", NoProduct, SW420, false},
        {"SW_NAV_4_2_0", Velonix, NoSoftware, true},
        {"SW_NAV_4_2_0", Trail, SW415, false},
        {"SW_NAV_4_1_5", Trail, NoSoftware, true},
        {"OS_UPDATE_2024", Velonix, SW415, true},
        {"OS_UPDATE_2024", Trail, SW415, false},
        {"COMP_SPEEDCAMS", Velonix, NoSoftware, true},
        {"COMP_VOICE_ENGINE", Velonix, SW420, true},
        {"COMP_VOICE_ENGINE", NoProduct, SW420, false},
        {"COMP_TRAFFIC", Trail, SW415, true},
        {"COMP_SHOP_EXTRA", Trail, SW415, false},
        // A patch fits the very software object it was attached to, whatever the product.
        {"PATCH_NAV_4_2_1", NoProduct, SW420, true},
        {"PATCH_NAV_4_2_1", Trail, SW420, true},
        {"PATCH_NAV_4_2_1", Velonix, SW420Copy, false},
        {"PATCH_NAV_4_2_1", Velonix, SW415, false},
        {"PATCH_NAV_4_2_1", Velonix, NoSoftware, false},
    };
    // The enums are streamed as numbers in failure messages, for example "product 1 software 2".
    for (const auto& c : cases)
        EXPECT_EQ(FCatalog->IsCatalogItemCompatible(item(c.Item), product(c.Product), software(c.Software)),
                  c.Compatible)
            << c.Item << " product " << c.Product << " software " << c.Software;
    // A null item is never compatible.
    EXPECT_FALSE(FCatalog->IsCatalogItemCompatible(nullptr, FVelonix, software(SW420)));
}

// Job workers ask while the user-interface thread does, each for its own software.
TEST_F(CatalogCompatibility, ConcurrentQuestions) {
    // Failures are counted in an atomic and checked once, after every thread has joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Even-numbered threads ask about SW420 and odd-numbered ones about SW415, so both
            // versions are queried at the same time.
            const bool newer = t % 2 == 0;
            for (int i = 0; i < 300; ++i) {
                // MAPS_V3 fits 4.1.5 only, MAPS_V4 fits 4.2.0 only.
                const bool roads =
                    FCatalog->IsCatalogItemCompatible(item("MAP_EU_ROADS"), nullptr, software(newer ? SW420 : SW415));
                const bool alps =
                    FCatalog->IsCatalogItemCompatible(item("MAP_ALPS_2023"), nullptr, software(newer ? SW420 : SW415));
                // With newer true, roads must be false and alps true. With newer false, the
                // reverse holds. Any other pair counts as a failure.
                if (roads == newer || alps != newer)
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

// For Velonix with SW420, the list holds compatible content plus the product's software and
// components, compared as sorted sets. It leaves out MAP_EU_ROADS and MAP_EU_2024_ASR.
TEST_F(CatalogCompatibility, InstallableItems) {
    EXPECT_EQ(sorted(FCatalog->PopulateInstallableItems(software(SW420), product(Velonix))),
              sorted({"ANN_DE_ANNA", "MAP_EU_2024", "MAP_ALPS_2023", "POI_FUEL", "TOUR_BAVARIA_LAKES", "SW_NAV_4_2_0",
                      "SW_NAV_4_1_5", "OS_UPDATE_2024", "COMP_SPEEDCAMS", "COMP_TRAFFIC", "COMP_SHOP_EXTRA"}));
    EXPECT_EQ(sorted(FCatalog->PopulateInstallableItems(software(SW415), nullptr)),
              sorted({"ANN_DE_ANNA", "MAP_EU_2024", "MAP_EU_ROADS", "POI_FUEL"}));
    // With neither software nor product, nothing is installable.
    EXPECT_TRUE(FCatalog->PopulateInstallableItems(nullptr, nullptr).isEmpty());
    // With a product and no software, only the product's entries come back, lower-case and in this
    // order, compared without sorting.
    EXPECT_EQ(FCatalog->PopulateInstallableItems(nullptr, product(Trail)),
              (QStringList{"sw_nav_4_1_5", "comp_traffic"}));

    // References found through the version record's identifier or the element's own; duplicates kept;
    // templates in the order of their identifiers, kinds in a fixed order.
    TempFolder dir;
    // The small catalogue is built so that M1 names template B twice. S1 takes its identifier from
    // the Special element itself, and one MapItem has an empty identifier. Templates are in
    // document order B, A, C, and none of them has bounds.
    TCatalog catalog;
    ASSERT_TRUE(catalog.LoadXMLFile(WriteCatalog(
        dir, "<CatalogItems><MapItems><G name='g'>"
             "<MapItem>" +
                 VersionOf("M1") +
                 "<MapTemplateRef compatibleMapID='B'/><MapTemplateRef compatibleMapID='B'/>"
                 "</MapItem>"
                 "<Special><Identifier>S1</Identifier><MapTemplateRef compatibleMapID='A'/></Special>"
                 "<MapItem>" +
                 VersionOf("") +
                 "<MapTemplateRef compatibleMapID='A'/></MapItem>"
                 "</G></MapItems><TourItems><T><TourItemVersion>" +
                 VersionOf("T1") +
                 "<TourTemplateRef compatibleTourID='A'/></TourItemVersion></T></TourItems></CatalogItems>"
                 "<Templates><TemplateSets><E id='B'/><E id='A'/><E id='C'/></TemplateSets></Templates>")));
    auto sw = std::make_unique<TSoftwareItem>("SW");
    sw->SetVersion(1, 0, 0);
    // Template A comes before B: S1 (map kind) and then T1 (tour kind), followed by M1 once for
    // each reference to B. The item with the empty identifier is not listed.
    EXPECT_EQ(catalog.PopulateInstallableItems(sw.get(), nullptr), (QStringList{"S1", "T1", "M1", "M1"}));
}

// Each row gives the device model, software and target name, and the expected set of locations.
TEST_F(CatalogCompatibility, InstallTargetOverrides) {
    const auto velonix = FCatalog->BuildHardwareItem("HW_VELONIX_2");
    const auto trail = FCatalog->BuildHardwareItem("HW_TRAIL_5");
    const TInstallationLocationSet anywhere{ilInternalFlash, ilSDCard, ilExternalSDCard};
    const TInstallationLocationSet flash{ilInternalFlash};
    const TInstallationLocationSet card{ilSDCard, ilExternalSDCard};
    const struct {
        const TCatalogHardwareItem* Device;
        TSoftwareChoice Software;
        const char* Target;
        TInstallationLocationSet Expected;
    } cases[] = {
        // Defaults: components go where the software goes, which is anywhere.
        {nullptr, NoSoftware, "MapItems", anywhere},
        {nullptr, NoSoftware, "PremiumGPSItems", anywhere},
        {nullptr, NoSoftware, "SoftwareComponents", anywhere},
        // The device model's set (storage names in any letter case).
        {velonix.get(), NoSoftware, "MapItems", card},
        {velonix.get(), NoSoftware, "AnnouncerItems", flash},
        {velonix.get(), NoSoftware, "SoftwareComponents", flash},
        {velonix.get(), NoSoftware, "TourItems", anywhere},
        // The installed software's set overrides the device model's.
        {velonix.get(), SW420, "MapItems", flash},
        {velonix.get(), SW420, "TourItems", card},
        {velonix.get(), SW420, "POIItems", flash},
        {velonix.get(), SW415, "POIItems", anywhere},
        // Software said to go where software goes: anywhere, not a question without end.
        {trail.get(), SW415, "SoftwareItems", anywhere},
        {trail.get(), SW415, "SoftwareComponents", anywhere},
        // A target nothing names has no place.
        {velonix.get(), SW420, "Unknown", {}},
        {nullptr, NoSoftware, "", {}},
    };
    // The sets are compared by bits(), so a failure shows the two sets as raw bit values.
    for (const auto& c : cases)
        EXPECT_EQ(FCatalog->GetAllowedInstallationLocations(c.Device, software(c.Software), c.Target).bits(),
                  c.Expected.bits())
            << c.Target << " device " << (c.Device ? "yes" : "no") << " software " << c.Software;

    // Each row gives the text parsed, whether "AsSoftware" is accepted, and the storage expected.
    // Known names match in any case. "AsSoftware" gives isAsSoftware when accepted. With
    // AcceptAsSoftware false, "assoftware" gives isAnywhere. Empty or unknown text such as "Flash"
    // also gives isAnywhere.
    const struct {
        const char* Text;
        bool AcceptAsSoftware;
        TInstallationStorage Storage;
    } storages[] = {
        {"SDCard", false, isSDCard},
        {"sdcard", false, isSDCard},
        {"INTERNALFLASH", true, isInternalFlash},
        {"AsSoftware", true, isAsSoftware},
        {"assoftware", false, isAnywhere},
        {"Anywhere", true, isAnywhere},
        {"", true, isAnywhere},
        {"Flash", true, isAnywhere},
    };
    for (const auto& s : storages)
        EXPECT_EQ(TCatalog::GetStorageFromString(s.Text, s.AcceptAsSoftware), s.Storage) << s.Text;
}

// Items answer by the ranges of the templates they name, whether other items of the catalogue name
// them or not: an item of another catalogue, or one naming a template by an empty identifier. Many
// items naming a few templates and versions between them each keep their own.
TEST_F(CatalogCompatibility, TemplatesOfManyItems) {
    // Template Tk fits 4.0.0 when k is even; the long ones never do.
    constexpr int Templates = 37;
    // Sixty 'L' characters plus a digit make three long template identifiers. Their Upto holds a
    // version without attributes, which by the test's comment no software fits.
    const QByteArray longPrefix(60, 'L');
    QByteArray items = "<SoftwareItems><S name='s'><SoftwareItemVersion>" + VersionOf("SW") +
                       "<SoftwareVersion major='4' minor='0' release='0'/></SoftwareItemVersion></S></SoftwareItems>"
                       "<MapItems><G name='g'>";
    // These loops write 120 map items. Every fifth item (i % 5 == 4) names long template i % 3,
    // and each other item names template T(i % 37). Versions cycle through V0 to V34, so items
    // share versions. For example, i = 9 names the long template ending in 0, i = 37 names T0 and
    // fits, and i = 38 names T1 and does not.
    for (int i = 0; i < 120; ++i) {
        const QByteArray id =
            i % 5 == 4 ? longPrefix + QByteArray::number(i % 3) : "T" + QByteArray::number(i % Templates);
        items += "<MapItem><GenericItemVersion><Identifier>M" + QByteArray::number(i) + "</Identifier><Version>V" +
                 QByteArray::number(i % 35) + "</Version></GenericItemVersion>" + "<MapTemplateRef compatibleMapID='" +
                 id + "'/></MapItem>";
    }
    // NO_ID's reference has no compatibleMapID attribute.
    items += "<MapItem>" + VersionOf("NO_ID") + "<MapTemplateRef/></MapItem></G></MapItems>";
    QByteArray templates;
    // Template Tk starts at major 4 when k is even and at major 5 when k is odd, so software 4.0.0
    // fits only the even ones.
    for (int k = 0; k < Templates; ++k)
        templates += "<E id='T" + QByteArray::number(k) + "'><From><CompatibleVersion major='" +
                     (k % 2 == 0 ? "4" : "5") + "'/></From></E>";
    for (int k = 0; k < 3; ++k)
        templates += "<E id='" + longPrefix + QByteArray::number(k) + "'><Upto><CompatibleVersion/></Upto></E>";
    TempFolder dir;
    TCatalog catalog;
    // UNNAMED appears twice, first up to major 3 and then from major 4. The later entry decides,
    // so UNNAMED fits 4.0.0. The template with the empty identifier starts at major 4.
    ASSERT_TRUE(catalog.LoadXMLFile(
        WriteCatalog(dir, "<CatalogItems>" + items + "</CatalogItems><Templates><TemplateSets>" + templates +
                              "<E id='UNNAMED'><Upto><CompatibleVersion major='3'/></Upto></E>"
                              "<E id=''><From><CompatibleVersion major='4'/></From></E>"
                              "<E id='UNNAMED'><From><CompatibleVersion major='4'/></From></E>"
                              "</TemplateSets></Templates>")));
    // The software comes from this catalogue with version 4.0.0.
    const auto sw = catalog.BuildCatalogItem("SW");
    ASSERT_TRUE(sw);
    const auto* software = static_cast<const TSoftwareItem*>(sw.get());
    for (int i = 0; i < 120; ++i) {
        const auto map = catalog.BuildCatalogItem("M" + QString::number(i));
        ASSERT_TRUE(map);
        const bool isLong = i % 5 == 4;
        const QString id = isLong ? QString(longPrefix) + QString::number(i % 3) : "T" + QString::number(i % Templates);
        EXPECT_EQ(map->TemplateRef(), QStringList{id}) << i;
        EXPECT_EQ(map->GetDisplayVersion(), "V" + QString::number(i % 35)) << i;
        // Item i fits only when it names a short template with an even number: !isLong && (i % 37)
        // % 2 == 0.
        EXPECT_EQ(catalog.IsCatalogItemCompatible(map.get(), nullptr, software), !isLong && (i % Templates) % 2 == 0)
            << i;
    }
    // A reference without its attribute names the template whose identifier is empty.
    const auto noId = catalog.BuildCatalogItem("NO_ID");
    // A reference without the attribute names "", which the template with the empty identifier
    // (from major 4) resolves, so NO_ID fits.
    EXPECT_EQ(noId->TemplateRef(), QStringList{""});
    EXPECT_TRUE(catalog.IsCatalogItemCompatible(noId.get(), nullptr, software));

    // A template no item of a catalogue names: the later entry decides there too.
    TempFolder other;
    TCatalog named;
    ASSERT_TRUE(named.LoadXMLFile(WriteCatalog(
        other, "<CatalogItems><MapItems><G name='g'><MapItem>" + VersionOf("ELSEWHERE") +
                   "<MapTemplateRef compatibleMapID='UNNAMED'/></MapItem></G></MapItems></CatalogItems>")));
    // ELSEWHERE comes from a catalogue that has no templates, so its answer depends on the
    // catalogue asked. catalog resolves UNNAMED by its later entry (true). named and FCatalog do
    // not make it fit (false).
    const auto elsewhere = named.BuildCatalogItem("ELSEWHERE");
    EXPECT_TRUE(catalog.IsCatalogItemCompatible(elsewhere.get(), nullptr, software));
    EXPECT_FALSE(named.IsCatalogItemCompatible(elsewhere.get(), nullptr, software));
    EXPECT_FALSE(FCatalog->IsCatalogItemCompatible(elsewhere.get(), nullptr, software));
}

// A large catalogue is indexed in document order: the first of equal identifiers wins and
// references keep their order.
TEST_F(CatalogCompatibility, LargeCatalogueIndexedInDocumentOrder) {
    // The catalogue has 1500 groups. DUP appears in groups 20 and 1400, and hardware model HW
    // appears in groups 30 and 1450, with the group number as its hwid.
    QByteArray groups;
    for (int g = 0; g < 1500; ++g) {
        const QByteArray n = QByteArray::number(g);
        // The same identifiers early and late, each time with another version.
        const QByteArray id = g == 20 || g == 1400 ? "DUP" : "M" + n;
        groups += "<G name='g" + n + "'><MapItem><GenericItemVersion><Identifier>" + id + "</Identifier><Version>" + n +
                  "</Version></GenericItemVersion><MapTemplateRef compatibleMapID='T'/></MapItem>" +
                  (g == 30 || g == 1450 ? "<Model><HardwareIdentifier hwid='" + n + "'>HW</HardwareIdentifier></Model>"
                                        : QByteArray()) +
                  "</G>";
    }
    TempFolder dir;
    TCatalog catalog;
    ASSERT_TRUE(catalog.LoadXMLFile(WriteCatalog(dir, "<CatalogItems><MapItems>" + groups +
                                                          "</MapItems></CatalogItems><Templates><TemplateSets>"
                                                          "<E id='T'/></TemplateSets></Templates>")));
    // The first occurrence in document order wins, giving version "20" for DUP and hwid "30" for
    // HW.
    EXPECT_EQ(catalog.BuildCatalogItem("DUP")->GetDisplayVersion(), "20");
    EXPECT_EQ(catalog.BuildCatalogItem("M1499")->GetDisplayVersion(), "1499");
    EXPECT_EQ(catalog.BuildHardwareItem("HW")->InternalHWID(), "30");
    EXPECT_TRUE(catalog.AvailableCatalogCategory().contains(citMapItems));
    auto sw = std::make_unique<TSoftwareItem>("SW");
    sw->SetVersion(1, 0, 0);
    const QStringList installable = catalog.PopulateInstallableItems(sw.get(), nullptr);
    // Every reference is listed in document order without removing repeats, so DUP appears at both
    // 20 and 1400 and 1500 entries result.
    ASSERT_EQ(installable.size(), 1500);
    EXPECT_EQ(installable.indexOf("DUP"), 20);
    EXPECT_EQ(installable.lastIndexOf("DUP"), 1400);
    EXPECT_EQ(installable.last(), "M1499");
}
