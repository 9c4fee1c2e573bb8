/*
 * Tests how TCatalog reads a catalogue XML file and how it turns elements into items, hardware and
 * products. The tests cover the header fields and categories, the encrypted download address, and
 * failures that reset state left by an earlier load. They also cover the file-size bound, lookup
 * rules for identifiers, and an index built in parallel that must match one built by a single
 * walk. fixtureCatalog loads the shared fixture once for all tests that use it. Other tests write
 * small catalogues into a temporary folder with WriteCatalog.
 */
#include "device/CatalogFixture.h"
#include "device/QtPrinters.h"
#include "device/catalog/UCatalog.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogIndex.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UProduct.h"
#include "device/install/UCatalogFile.h"
#include "foundation/UCryptography.h"
#include "support/FileAccessWatch.h"
#include "tools/catalog/UCatalogGenerator.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {
// The six categories the fixture catalogue contains under its items.
const TCatalogCategorySet AllCategories{citAnnouncer,          citTours,    citSoftware,
                                        citSoftwareComponents, citMapItems, citPOIItems};

// The function-local statics load the fixture on the first call only, and later tests share that
// catalogue. The check still runs on every call, so a failed load is reported in each test that
// relies on it.
TCatalog& fixtureCatalog() {
    static TCatalog catalog;
    static const bool loaded = catalog.LoadXMLFile(CatalogFixture("Cat5.xml"));
    EXPECT_TRUE(loaded) << catalog.LoadError().toStdString();
    return catalog;
}

// Picks the group accessor by the item's dynamic type. Kinds matching none of these casts give an
// empty group, which the patch and tour cases below expect.
QString groupOf(const TAbstractCatalogItem& Item) {
    if (const auto* map = dynamic_cast<const TMapItem*>(&Item))
        return map->Group();
    if (const auto* poi = dynamic_cast<const TPOIItem*>(&Item))
        return poi->Group();
    if (const auto* software = dynamic_cast<const TSoftwareItem*>(&Item))
        return software->GroupName();
    if (const auto* component = dynamic_cast<const TComponentItem*>(&Item))
        return component->Group();
    if (const auto* announcer = dynamic_cast<const TAnnouncerItem*>(&Item))
        return announcer->Group();
    return {};
}
} // namespace

TEST(CatalogReader, HeaderAndCategories) {
    const TCatalog& catalog = fixtureCatalog();
    EXPECT_EQ(catalog.Version(), "5.2");
    EXPECT_DOUBLE_EQ(catalog.TimeStamp(), DateTimeOf(2024, 3, 15, 8, 30));
    EXPECT_EQ(catalog.DownloadURL(), "http://downloads.trekora.example/catalog/Cat5.zip");
    EXPECT_EQ(catalog.AvailableCatalogCategory(), AllCategories);
    EXPECT_TRUE(catalog.LoadError().isEmpty());

    // The partial catalogue has no Timestamp, so TimeStamp reads 0. POIItems outside CatalogItems
    // does not count as a category.
    TempFolder dir;
    TCatalog partial;
    // A version of another major number loads as any other; only the categories present count.
    ASSERT_TRUE(partial.LoadXMLFile(WriteCatalog(
        dir, "<Version>4.0</Version><CatalogItems><MapItems/><TourItems/></CatalogItems><Other><POIItems/></Other>")));
    EXPECT_EQ(partial.Version(), "4.0");
    EXPECT_EQ(partial.TimeStamp(), 0);
    EXPECT_EQ(partial.AvailableCatalogCategory(), (TCatalogCategorySet{citMapItems, citTours}));
}

// The address is stored only in encrypted form and DownloadURL returns the decrypted text. Text
// that fails to decrypt makes the whole load fail and sets LoadError.
TEST(CatalogReader, EncryptedDownloadAddress) {
    TempFolder dir;
    TCatalog catalog;
    const QString address = "https://downloads.trekora.example/private/Cat5.zip";
    ASSERT_TRUE(catalog.LoadXMLFile(
        WriteCatalog(dir, "<DownloadURL>" + TCryptography::EncryptW(address).toUtf8() + "</DownloadURL>")));
    EXPECT_EQ(catalog.DownloadURL(), address);

    // Neither an address nor a valid encryption: the header cannot be read.
    EXPECT_FALSE(catalog.LoadXMLFile(WriteCatalog(dir, "<DownloadURL>garbage</DownloadURL>")));
    EXPECT_FALSE(catalog.LoadError().isEmpty());
}

TEST(CatalogReader, MalformedCatalogue) {
    TempFolder dir;
    const QString file = dir.write("Cat5.xml", "<Catalog>\n<Version>5.2</Version>\n<CatalogItems><MapItems>\n"
                                               "</CatalogItems></Catalog>");
    TCatalog catalog;
    // A catalogue loaded before leaves nothing behind.
    ASSERT_TRUE(catalog.LoadXMLFile(CatalogFixture("Cat5.xml")));
    EXPECT_FALSE(catalog.LoadXMLFile(file));
    EXPECT_EQ(catalog.Version(), "");
    EXPECT_EQ(catalog.TimeStamp(), 0);
    EXPECT_TRUE(catalog.AvailableCatalogCategory().empty());
    EXPECT_EQ(catalog.BuildCatalogItem("MAP_EU_2024"), nullptr);
    EXPECT_EQ(catalog.BuildProduct("Velonix2P"), nullptr);
    // BuildHardwareItem still returns an object after a failed load, only with empty values.
    const auto hardware = catalog.BuildHardwareItem("HW_VELONIX_2");
    ASSERT_NE(hardware, nullptr);
    EXPECT_EQ(hardware->InternalFlashPath(), "");

    TXMLHelper parser;
    ASSERT_FALSE(parser.Load(file));
    EXPECT_EQ(parser.ErrorLine(), 4);
    // LoadError prints the parser's code space-padded to a width of eight, then its line and
    // position, then the reason on the next line.
    EXPECT_EQ(catalog.LoadError(), QString::asprintf("Error %8x loading XML-File in line %d, position %d:\n",
                                                     parser.ErrorCode(), parser.ErrorLine(), parser.ErrorPosition()) +
                                       parser.ErrorReason());
    EXPECT_TRUE(catalog.LoadError().startsWith("Error        ")) << "code in eight places";

    // A missing file fails the same way and also leaves an error text.
    EXPECT_FALSE(catalog.LoadXMLFile(dir.file("missing.xml")));
    EXPECT_FALSE(catalog.LoadError().isEmpty());
}

// GetCatalogVersionFromXML reports success in every case here. When the file does not parse or is
// absent, it empties the version and leaves the caller's time stamp at 42. A file that parses
// without Timestamp sets it to 0.
TEST(CatalogReader, CatalogVersionFromFile) {
    TempFolder dir;
    const QString malformed = dir.write("bad.xml", "<Catalog><Version>9.9</Version>");
    const struct {
        QString File;
        QString Version;
        TDateTime TimeStamp;
    } cases[] = {
        {CatalogFixture("Cat5.xml"), "5.2", DateTimeOf(2024, 3, 15, 8, 30)},
        {WriteCatalog(dir, "<Version>6.1</Version>", "plain.xml"), "6.1", 0},
        // Not parsed: no version, and the caller's time stamp stays.
        {malformed, "", 42.0},
        {dir.file("missing.xml"), "", 42.0},
    };
    for (const auto& c : cases) {
        QString version = "old";
        TDateTime timestamp = 42.0;
        EXPECT_TRUE(TCatalog::GetCatalogVersionFromXML(c.File, version, timestamp)) << c.File.toStdString();
        EXPECT_EQ(version, c.Version);
        EXPECT_DOUBLE_EQ(timestamp, c.TimeStamp) << c.File.toStdString();
    }
}

// A file of the catalogue's name larger than any catalogue (a well-formed one, its tail a hole) is
// not read at all: at start it counts as a catalogue that does not parse, it has no version, and it
// is no catalogue of the program's. One at the bound is read.
TEST(CatalogReader, ACatalogueLargerThanAnyIsNotRead) {
    // The sparse file has a well-formed head and is one byte over CatalogFile::MaxBytes. The watch
    // counts reads of files in the folder.
    TempFolder dir;
    const QByteArray head = "<Catalog><Version>5.0</Version><Timestamp>2024-01-01T00:00:00</Timestamp></Catalog>";
    const QString huge = dir.writeSparse("Cat5.xml", head, CatalogFile::MaxBytes + 1);
    ASSERT_FALSE(huge.isEmpty());
    FileAccessWatch watch(dir.path());
    ASSERT_TRUE(watch.ok());

    TCatalog catalog;
    EXPECT_FALSE(catalog.LoadXMLFile(huge));
    EXPECT_TRUE(catalog.Version().isEmpty());
    EXPECT_FALSE(catalog.LoadError().isEmpty());
    QString version = "old";
    TDateTime timestamp = 42.0;
    // Even for the oversized file the call returns true, while giving no version and keeping the
    // caller's time stamp.
    EXPECT_TRUE(TCatalog::GetCatalogVersionFromXML(huge, version, timestamp));
    EXPECT_EQ(version, "");
    EXPECT_DOUBLE_EQ(timestamp, 42.0);
    EXPECT_FALSE(CatalogFile::IsCatalogue(huge));
    EXPECT_EQ(watch.take("Cat5.xml").Reads, 0) << "not a byte of it read";

    // Shrinking to exactly MaxBytes keeps the head intact, so the bound is inclusive.
    ASSERT_TRUE(QFile::resize(huge, CatalogFile::MaxBytes));
    EXPECT_TRUE(CatalogFile::IsCatalogue(huge));
}

TEST(CatalogReader, BuildsEveryKindFromItsElement) {
    const TCatalog& catalog = fixtureCatalog();
    const struct {
        const char* Identifier;
        TCatalogItemClass Class;
        const char* Group;
    } cases[] = {
        {"SW_NAV_4_2_0", cicSoftware, "Navigator"},
        {"SW_NAV_4_1_5", cicSoftware, "Navigator"},
        {"OS_UPDATE_2024", cicStandAloneOSUpdate, "Navigator"},
        {"PATCH_NAV_4_2_1", cicPatch, ""},
        {"COMP_SPEEDCAMS", cicVariableComponent, "Speed cameras"},
        {"COMP_TRAFFIC", cicComponent, "Voice"},
        {"COMP_VOICE_ENGINE", cicComponent, "Voice"},
        {"MAP_EU_2024", cicMap, "Europe"},
        {"MAP_EU_2024_ASR", cicASRMap, "Europe"},
        {"MAP_ALPS_2023", cicMap, "Alps"},
        {"POI_FUEL", cicPOI, "Fuel"},
        {"TOUR_BAVARIA_LAKES", cicTour, ""},
        {"ANN_DE_ANNA", cicAnnouncer, "German voices"},
    };
    // SCOPED_TRACE names the identifier in any failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Identifier);
        const std::unique_ptr<TAbstractCatalogItem> item = catalog.BuildCatalogItem(c.Identifier);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Identifier(), c.Identifier);
        EXPECT_EQ(item->ItemClass(), c.Class);
        EXPECT_EQ(groupOf(*item), c.Group);
    }

    const auto software = catalog.BuildCatalogItem("SW_NAV_4_2_0");
    const auto& sw = dynamic_cast<const TSoftwareItem&>(*software);
    EXPECT_EQ(sw.VersionNumber(), 40200);
    EXPECT_TRUE(sw.ContainsOsUpdate());
    EXPECT_EQ(sw.InstallTargetRef(), "SW42_TARGETS");

    // The ASR item reports its map's templates in document order, and it is available on the web
    // at its download address.
    const auto asr = catalog.BuildCatalogItem("MAP_EU_2024_ASR");
    EXPECT_EQ(asr->TemplateRef(), (QStringList{"MAPS_V4", "MAPS_V3"})) << "the map's templates";
    EXPECT_TRUE(asr->IsAvailableOn(mtlWeb, "http://downloads.trekora.example/maps/MAP_EU_2024_ASR.zip"));

    const auto tour = catalog.BuildCatalogItem("TOUR_BAVARIA_LAKES");
    EXPECT_EQ(dynamic_cast<const TTourItem&>(*tour).GetRegion("de"), "Bayern");
    const auto poi = catalog.BuildCatalogItem("POI_FUEL");
    EXPECT_EQ(dynamic_cast<const TPOIItem&>(*poi).GetCoverage("DE"), "Europa");
    EXPECT_EQ(poi->GetDisplayName("de"), "Tankstellen");
    // Items keep their document: they answer after the catalogue is gone.
    std::unique_ptr<TAbstractCatalogItem> kept;
    {
        // transient is destroyed at the end of this block, yet the item taken from it still
        // answers below.
        TCatalog transient;
        ASSERT_TRUE(transient.LoadXMLFile(CatalogFixture("Cat5.xml")));
        kept = transient.BuildCatalogItem("MAP_EU_2024");
    }
    EXPECT_EQ(kept->GetDisplayName("de"), "Europa 2024");
}

TEST(CatalogReader, ItemElementsAndTheirEdges) {
    // Wraps VersionOf(Identifier) in an element of the given name, with optional attributes in the
    // opening tag.
    const auto element = [](const QByteArray& Name, const QByteArray& Identifier, const QByteArray& Attributes = {}) {
        return "<" + Name + " " + Attributes + ">" + VersionOf(Identifier) + "</" + Name + ">";
    };
    // BROKEN_MAP has only an Info identifier, TWICE appears in G1 and then G2, " PADDED " keeps
    // its spaces, and the last map holds a processing instruction instead of an identifier.
    const QByteArray maps =
        "<MapItems><MapGroup name='G1'>"
        // The element holding the version record decides the class: a map without one is still a
        // map, if not a loaded one.
        "<MapItem><Info><Identifier>BROKEN_MAP</Identifier></Info></MapItem>" +
        element("MapItem", "TWICE") + "</MapGroup><MapGroup name='G2'>" + element("MapItem", "TWICE") +
        element("MapItem", " PADDED ") +
        "<MapItem><GenericItemVersion><?Identifier PI?></GenericItemVersion></MapItem></MapGroup></MapItems>";
    // The attribute texts test exact matching: lower-case "osonly", a variable flag of '1', and an
    // unrecognised 'maybe'.
    const QByteArray software = "<SoftwareItems><G name='S'>" +
                                element("SoftwareItemVersion", "SW_LOWER", "osUpdate='osonly'") +
                                element("SoftwareComponent", "COMP_ONE", "variable='1'") +
                                element("SoftwareComponent", "COMP_ODD", "variable='maybe'") + "</G></SoftwareItems>";
    TempFolder dir;
    TCatalog catalog;
    ASSERT_TRUE(catalog.LoadXMLFile(
        WriteCatalog(dir, "<CatalogItems>" + maps + "<Unknown>" + element("Thing", "THING") + "</Unknown>" + software +
                              "</CatalogItems><Elsewhere>" + element("MapItem", "OUTSIDE") + "</Elsewhere>")));

    // Found through its Info identifier, it takes its class and group from the surrounding MapItem
    // and MapGroup.
    const auto broken = catalog.BuildCatalogItem("BROKEN_MAP");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->ItemClass(), cicMap);
    EXPECT_EQ(dynamic_cast<const TMapItem&>(*broken).Group(), "G1");

    const auto first = catalog.BuildCatalogItem("TWICE");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dynamic_cast<const TMapItem&>(*first).Group(), "G1") << "the first in document order";

    EXPECT_NE(catalog.BuildCatalogItem(" PADDED "), nullptr);
    EXPECT_EQ(catalog.BuildCatalogItem("PADDED"), nullptr) << "identifiers are not trimmed";
    EXPECT_EQ(catalog.BuildCatalogItem("twice"), nullptr) << "letter case counts";
    EXPECT_EQ(catalog.BuildCatalogItem("THING"), nullptr) << "no item element";
    EXPECT_EQ(catalog.BuildCatalogItem("OUTSIDE"), nullptr) << "only below the catalogue items";
    EXPECT_EQ(catalog.BuildCatalogItem(""), nullptr) << "a processing instruction is no identifier";
    EXPECT_EQ(catalog.BuildCatalogItem("PI"), nullptr);

    // The lower-case attribute does not match, so the item stays plain software. A variable value
    // other than '1' gives a plain component.
    EXPECT_EQ(catalog.BuildCatalogItem("SW_LOWER")->ItemClass(), cicSoftware) << "\"OsOnly\" is exact";
    EXPECT_EQ(catalog.BuildCatalogItem("COMP_ONE")->ItemClass(), cicVariableComponent);
    EXPECT_EQ(catalog.BuildCatalogItem("COMP_ODD")->ItemClass(), cicComponent);
}

// Identifiers are looked up, never made part of an expression: text that would select another
// item if it were spliced into one finds nothing, and an identifier full of XPath syntax is found
// as it is.
TEST(CatalogReader, CraftedIdentifiersFindOnlyThemselves) {
    TempFolder dir;
    const QByteArray odd = "Q&quot;]|//Identifier[.=&quot;A";
    TCatalog catalog;
    ASSERT_TRUE(catalog.LoadXMLFile(WriteCatalog(
        dir, "<CatalogItems><MapItems><G name='g'><MapItem>" + VersionOf("A") + "</MapItem><MapItem>" + VersionOf(odd) +
                 "</MapItem></G></MapItems></CatalogItems>"
                 "<HardwareItems><H><HardwareIdentifier>HW_A</HardwareIdentifier>"
                 "<InternalFlash>Flash</InternalFlash></H></HardwareItems>"
                 "<Products><Product pid='P'/></Products>")));
    // None of these texts is an identifier in the catalogue. Each one finds no item and no
    // product, and gets a hardware object with an empty flash path.
    for (const QString& crafted : {QString("X\"] | //Identifier[.=\"A"), QString("X'] | //Identifier | x['"),
                                   QString("\"] | /Catalog/CatalogItems//Identifier[\"")}) {
        EXPECT_EQ(catalog.BuildCatalogItem(crafted), nullptr) << crafted.toStdString();
        EXPECT_EQ(catalog.BuildHardwareItem(crafted)->InternalFlashPath(), "") << crafted.toStdString();
        EXPECT_EQ(catalog.BuildProduct(crafted), nullptr) << crafted.toStdString();
    }
    const auto found = catalog.BuildCatalogItem("Q\"]|//Identifier[.=\"A");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Identifier(), "Q\"]|//Identifier[.=\"A");
    // The flash folder text "Flash" is returned enclosed in backslashes, as with the fixture's
    // device.
    EXPECT_EQ(catalog.BuildHardwareItem("HW_A")->InternalFlashPath(), "\\Flash\\");
}

// A large catalogue's items are walked in parts by several workers; the index is the one a single
// walk makes: the first of equal identifiers wins, references are listed in document order, and
// elements at every depth below the items are found.
TEST(CatalogReader, AnIndexWalkedInPartsIsTheOneWalkedWhole) {
    // The 40 groups of 3 maps give 120 items with id = (group × 3 + i) % 50. For example, MAP_0
    // stands at group 0 i 0, group 16 i 2 and group 33 i 1, and once more loose at the end. Loose
    // identifiers come in groups 0, 7, 14, 21, 28 and 35.
    QByteArray items;
    for (int group = 0; group < 40; ++group) {
        items += "<MapGroup name='g" + QByteArray::number(group) + "'>";
        for (int i = 0; i < 3; ++i) {
            // Identifiers repeat across groups; "MAP_0" first stands in group 0.
            const int id = (group * 3 + i) % 50;
            items += "<MapItem><GenericItemVersion><Identifier>MAP_" + QByteArray::number(id) +
                     "</Identifier></GenericItemVersion><MapTemplateRef compatibleMapID='T" +
                     QByteArray::number(id % 4) + "'/></MapItem>";
        }
        if (group % 7 == 0)
            items += "<Identifier>LOOSE_" + QByteArray::number(group) + "</Identifier>";
        items += "</MapGroup>";
    }
    const QByteArray text =
        "<Catalog><CatalogItems><Identifier>TOP</Identifier><MapItems>" + items +
        "<Identifier>MAP_0</Identifier></MapItems><POIItems><POIGroup><POIItem>"
        "<HardwareIdentifier>HW</HardwareIdentifier><POITemplateRef compatiblePOIID='T1'/></POIItem></POIGroup>"
        "</POIItems></CatalogItems><HardwareItems><HardwareIdentifier>HW</HardwareIdentifier></HardwareItems>"
        "<Templates><TemplateSets><MapTemplate mapID='T1'><From><CompatibleVersion major='4' minor='2' "
        "release='0'/></From></MapTemplate><MapTemplate mapID='T2'/></TemplateSets></Templates></Catalog>";
    pugi::xml_document document;
    ASSERT_TRUE(document.load_buffer(text.constData(), size_t(text.size())));
    const pugi::xml_node root = document.child("Catalog");

    TCatalogIndex whole;
    whole.Build(document, root, 1);
    // There are 50 distinct map identifiers, 6 loose ones and TOP. Repeats of an identifier do not
    // add to the count.
    ASSERT_EQ(whole.IdentifierCount(), 50 + 6 + 1);
    const pugi::xml_node first = whole.Identifier("MAP_0");
    // From the identifier up through GenericItemVersion and MapItem to the MapGroup, the first
    // MAP_0 is in group g0.
    EXPECT_STREQ(first.parent().parent().parent().attribute("name").value(), "g0");
    // HW stands first under POIItem and later under HardwareItems, and the index keeps the first.
    EXPECT_STREQ(whole.HardwareIdentifier("HW").parent().name(), "POIItem");
    // The ids with id % 4 == 1 are 13 of the 50. The 120 items run twice through ids 0–49 and then
    // through 0–19, which holds 5 more: 13 + 13 + 5 = 31 references.
    EXPECT_EQ(whole.TemplateRefs(trkMap, "T1").size(), 31);

    for (const int workers : {2, 3, 5}) {
        SCOPED_TRACE(workers);
        TCatalogIndex parts;
        parts.Build(document, root, workers);
        EXPECT_EQ(parts.IdentifierCount(), whole.IdentifierCount());
        EXPECT_EQ(parts.Categories(), whole.Categories());
        // Every identifier below the items, duplicates included, must map to the very same node in
        // both indexes.
        for (const pugi::xpath_node& found : root.select_nodes("CatalogItems//Identifier")) {
            const QString key = QString::fromUtf8(found.node().text().get());
            EXPECT_EQ(parts.Identifier(key), whole.Identifier(key)) << key.toStdString();
        }
        EXPECT_EQ(parts.HardwareIdentifier("HW"), whole.HardwareIdentifier("HW"));
        // Only T1 and T2 have template elements, and only T1 has a version range. The checks
        // compare only whether a template is present and its bounds.
        for (const QString id : {"T0", "T1", "T2", "T3"}) {
            EXPECT_EQ(parts.TemplateRefs(trkMap, id), whole.TemplateRefs(trkMap, id)) << id.toStdString();
            const TCatalogIndex::TVersionRange* range = parts.Template(id);
            const TCatalogIndex::TVersionRange* expected = whole.Template(id);
            ASSERT_EQ(range != nullptr, expected != nullptr) << id.toStdString();
            if (range) {
                EXPECT_EQ(std::pair(range->From, range->Upto), std::pair(expected->From, expected->Upto));
            }
        }
        EXPECT_EQ(parts.TemplateRefs(trkPOI, "T1"), whole.TemplateRefs(trkPOI, "T1"));
    }
}

// Items naming the same templates share their list; two pairs whose texts run together alike stay
// apart.
TEST(CatalogReader, TemplatePairsKeepTheirTexts) {
    TempFolder dir;
    // A and B name different pairs, "ab"+"c" and "a"+"bc", whose texts run together alike; D does
    // the same with an empty first text. C repeats A's pair.
    const auto map = [](const QByteArray& Id, const QByteArray& First, const QByteArray& Second) {
        return "<MapItem>" + VersionOf(Id) + "<MapTemplateRef compatibleMapID='" + First +
               "'/><MapTemplateRef compatibleMapID='" + Second + "'/></MapItem>";
    };
    TCatalog catalog;
    ASSERT_TRUE(catalog.LoadXMLFile(WriteCatalog(dir, "<CatalogItems><MapItems><G name='g'>" + map("A", "ab", "c") +
                                                          map("B", "a", "bc") + map("C", "ab", "c") +
                                                          map("D", "", "abc") + "</G></MapItems></CatalogItems>")));
    EXPECT_EQ(catalog.BuildCatalogItem("A")->TemplateRef(), QStringList({"ab", "c"}));
    EXPECT_EQ(catalog.BuildCatalogItem("B")->TemplateRef(), QStringList({"a", "bc"}));
    EXPECT_EQ(catalog.BuildCatalogItem("C")->TemplateRef(), QStringList({"ab", "c"}));
    EXPECT_EQ(catalog.BuildCatalogItem("D")->TemplateRef(), QStringList({"", "abc"}));
}

// A large catalogue's version records are read ahead when it loads, several at once: every item
// built later carries its own element's values, as reading the element gives them.
TEST(CatalogReader, ItemsOfALargeCatalogueCarryTheirOwnVersions) {
    TempFolder dir;
    const QString file = dir.file("Cat5.xml");
    // The generated catalogue of 1500 items is also parsed directly with pugixml, so each item can
    // be checked against its own element's children.
    ASSERT_TRUE(CatalogGenerator::WriteFile(file, 1500));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(file.toUtf8().constData()));
    TCatalog catalog;
    ASSERT_TRUE(catalog.LoadXMLFile(file)) << catalog.LoadError().toStdString();
    int versions = 0;
    for (const pugi::xpath_node& found : document.select_nodes("/Catalog/CatalogItems//GenericItemVersion")) {
        const pugi::xml_node version = found.node();
        const QString identifier = version.child("Identifier").text().get();
        SCOPED_TRACE(identifier.toStdString());
        const auto item = catalog.BuildCatalogItem(identifier);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Name(), QString::fromUtf8(version.child("Name").child("GenericName").text().get()));
        EXPECT_EQ(item->DownloadURL(), QString::fromUtf8(version.child("DownloadURL").text().get()));
        EXPECT_EQ(item->ShopUrl(), QString::fromUtf8(version.child("ShopURL").text().get()));
        EXPECT_EQ(item->GetDisplayVersion(), QString::fromUtf8(version.child("Version").text().get()));
        // CatalogSize is compared with the Size text read as a long long.
        EXPECT_EQ(static_cast<TVersionedCatalogItem&>(*item).CatalogSize(), version.child("Size").text().as_llong());
        ++versions;
    }
    // Confirms the loop ran over most of the generated version records rather than a handful.
    EXPECT_GT(versions, 1000);
}

// An item's version is its first version element, even where its identifier stands in a later one.
TEST(CatalogReader, AnItemReadsItsFirstVersionElement) {
    TempFolder dir;
    TCatalog catalog;
    // The MapItem has a first version element with no identifier, followed by one for MAP_SECOND.
    // The item found through the second takes Name and Size from the first.
    ASSERT_TRUE(catalog.LoadXMLFile(
        WriteCatalog(dir, "<CatalogItems><MapItems><G name='g'><MapItem><GenericItemVersion><Name><GenericName>First"
                          "</GenericName></Name><Size>10</Size></GenericItemVersion>" +
                              VersionOf("MAP_SECOND") + "</MapItem></G></MapItems></CatalogItems>")));
    const auto item = catalog.BuildCatalogItem("MAP_SECOND");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name(), "First");
    EXPECT_EQ(static_cast<TVersionedCatalogItem&>(*item).CatalogSize(), 10);
}

TEST(CatalogReader, DeviceModelsAndProducts) {
    const TCatalog& catalog = fixtureCatalog();
    const auto velonix = catalog.BuildHardwareItem("HW_VELONIX_2");
    ASSERT_NE(velonix, nullptr);
    EXPECT_EQ(velonix->InternalFlashPath(), "\\Flash\\");
    EXPECT_EQ(velonix->SDCardPath(), "\\SD Card\\");
    // InternalHWID holds the fixture's value while HardwareID stays empty.
    EXPECT_EQ(velonix->InternalHWID(), "0x2A01");
    EXPECT_EQ(velonix->HardwareName(), "Velonix 2 Plus");
    EXPECT_EQ(velonix->InstallTargetRef(), "VELONIX_TARGETS");
    EXPECT_EQ(velonix->HardwareID(), "");

    // An unknown device still yields an object, with empty values and a null XML node.
    const auto unknown = catalog.BuildHardwareItem("HW_UNKNOWN");
    ASSERT_NE(unknown, nullptr) << "always an object";
    EXPECT_EQ(unknown->InternalFlashPath(), "");
    EXPECT_TRUE(unknown->XMLNode().IsNull());

    const auto product = catalog.BuildProduct("Velonix2P");
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->ProductID(), "Velonix2P");
    EXPECT_EQ(product->Name(), "Velonix 2 Plus");
    EXPECT_EQ(product->Devices(), QStringList{"HW_VELONIX_2"});
    EXPECT_TRUE(product->SupportsNewestMaps());
    // Product lookups are exact: an empty or differently cased id finds nothing.
    EXPECT_EQ(catalog.BuildProduct(""), nullptr);
    EXPECT_EQ(catalog.BuildProduct("velonix2p"), nullptr);
    EXPECT_EQ(catalog.BuildProduct("Unknown"), nullptr);
}
