/*
 * Checks how catalogue items read themselves from XML. Each test writes a small document as text,
 * loads it through element() and passes a node to an item's LoadFromXML, then checks what the item
 * answers. version() wraps the fields given in the shared GenericItemVersion record, so every item
 * type meets the same generic fields beside its own elements. Cases cover software and patch
 * version numbers, the record's names, sizes, addresses and time stamps, encrypted download
 * addresses, component, POI and tour details, the ASR companion of a map, uninstall rules, and
 * hardware models and products.
 */
#include "device/QtPrinters.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UProduct.h"
#include "foundation/UCryptography.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
// Loads a small document and answers its root element; the node keeps the document alive.
TXMLNode element(const QString& xml) {
    // The file only has to exist while Load reads it; the node returned below is used after both
    // dir and helper have gone out of scope.
    TempFolder dir;
    TXMLHelper helper;
    // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions returning
    // void; a failed load is reported and a root node is still returned.
    EXPECT_TRUE(helper.Load(dir.write("doc.xml", xml.toUtf8())));
    return helper.RootNode();
}

// Wraps inner in a version record whose Identifier is identifier; with the default every item here
// carries ITEM, whatever name its constructor was given.
QString version(const QString& inner, const QString& identifier = "ITEM") {
    return "<GenericItemVersion><Identifier>" + identifier + "</Identifier>" + inner + "</GenericItemVersion>";
}

// A generic name with English and German display names, and a Description in English only, so
// look-ups can be checked both for a listed language and for the fall-back.
const char* const Names = "<Name><GenericName>Generic</GenericName>"
                          "<Language code=\"en\">English</Language><Language code=\"de\">Deutsch</Language></Name>"
                          "<Description><Language code=\"en\">About</Language></Description>";
} // namespace

// Each case loads a SoftwareItemVersion with the given osUpdate attribute and SoftwareVersion
// element, then checks the OS-update flag, the packed version number and the install target set.
TEST(CatalogXML, SoftwareVersionsAndOsUpdates) {
    // The expected numbers fit major×10000 + minor×100 + release: 4, 10 and 2 give 41002; an
    // unreadable minor counts as 0, so 4 and x give 40000; no SoftwareVersion gives 0; a major of
    // 2000000000 must stop at 2147483647, the largest int, rather than overflow. osUpdate is
    // matched with case, so osonly is no OS update.
    const struct {
        const char* Attributes;
        const char* Version;
        bool ContainsOsUpdate;
        int Number;
    } cases[] = {
        {"osUpdate=\"OsAndSoftware\"", "<SoftwareVersion major=\"4\" minor=\"10\" release=\"2\"/>", true, 41002},
        {"osUpdate=\"OsOnly\"", "<SoftwareVersion major=\"4\" minor=\"x\"/>", true, 40000},
        {"osUpdate=\"osonly\"", "", false, 0},
        {"", "<SoftwareVersion major=\"2000000000\" minor=\"1\"/>", false, 2147483647},
    };
    for (const auto& c : cases) {
        TSoftwareItem item("SW");
        // The empty record comes before the SoftwareVersion element, and targetSetID of
        // InstallTargetsRef is what InstallTargetRef returns.
        ASSERT_TRUE(item.LoadFromXML(element(QString("<SoftwareItemVersion %1>%2%3"
                                                     "<InstallTargetsRef targetSetID=\"T1\"/></SoftwareItemVersion>")
                                                 .arg(c.Attributes, version(""), c.Version))));
        EXPECT_EQ(item.ContainsOsUpdate(), c.ContainsOsUpdate) << c.Attributes;
        EXPECT_EQ(item.VersionNumber(), c.Number) << c.Attributes;
        EXPECT_EQ(item.InstallTargetRef(), "T1");
    }
    // A PatchItem without a version record fails to load, yet its SoftwareVersion has already been
    // taken in: major 1 alone gives 1×10000 = 10000.
    TPatchItem patch("P");
    EXPECT_FALSE(patch.LoadFromXML(element("<PatchItem><SoftwareVersion major=\"1\"/></PatchItem>")))
        << "no version element";
    EXPECT_EQ(patch.VersionNumber(), 10000) << "the software version is read first";
}

// A map with every record field, two template references and a map type in the wrong case; then a
// map with a time stamp and a negative size, and one with no record at all.
TEST(CatalogXML, VersionRecord) {
    TMapItem map("MAP");
    const TDateTime before = DateTimeScale::now();
    ASSERT_TRUE(map.LoadFromXML(
        element("<MapItem mapType=\"detailedmap\">" +
                version(QString(Names) + "<Version>2024.1</Version><DownloadURL>http://host/MAP.zip</DownloadURL>"
                                         "<Size>5000000000</Size><ShopURL>http://shop/MAP</ShopURL>") +
                "<MapTemplateRef compatibleMapID=\"M1\"/><MapTemplateRef/></MapItem>")));
    EXPECT_EQ(map.Name(), "Generic");
    EXPECT_EQ(map.GetDisplayVersion(), "2024.1");
    // 5000000000 does not fit in 32 bits, so the size must travel as a 64-bit value.
    EXPECT_EQ(map.GetSize(), 5000000000LL);
    // detailedmap in lower case does not match the DetailedMap type, so the type stays mtUnknown.
    EXPECT_EQ(map.MapType(), mtUnknown) << "map types are exact";
    // A MapTemplateRef without compatibleMapID still adds an empty entry, and the list keeps
    // element order.
    EXPECT_EQ(map.TemplateRef(), (QStringList{"M1", ""}));
    // Web availability follows DownloadURL and shop availability follows ShopURL; each is checked
    // with the address read from the record.
    EXPECT_TRUE(map.IsAvailableOn(mtlWeb, "http://host/MAP.zip"));
    EXPECT_TRUE(map.IsAvailableOn(mtlShop, "http://shop/MAP"));
    EXPECT_EQ(map.ShopUrl(), "http://shop/MAP");
    // Without a time stamp the item carries the time it was loaded.
    EXPECT_NEAR(map.TimeStamp(), DateTimeScale::now(), 1.0 / 24);
    // The load time may not be earlier than the moment taken just before the load.
    EXPECT_GE(map.TimeStamp(), before);
    // No Uninstall element means no deletion rules, so the item is not deletable.
    EXPECT_FALSE(map.IsDeletable());

    // Language codes are compared without case, so EN finds en; an unlisted code falls back to the
    // generic name, while a description missing that language comes back empty.
    EXPECT_EQ(map.GetDisplayName("EN"), "English");
    EXPECT_EQ(map.GetDisplayName("fr"), "Generic");
    EXPECT_EQ(map.GetDescription("En"), "About");
    EXPECT_EQ(map.GetDescription("de"), "");
    // A code is a value, never part of the expression.
    EXPECT_EQ(map.GetDisplayName("en\"] | //*[\""), "Generic");

    // MajorRoads in exact case is recognised; the time stamp has no zone and must equal the local
    // QDateTime of its fields, and a negative size is stored as 0.
    TMapItem roads("ROADS");
    ASSERT_TRUE(roads.LoadFromXML(element("<MapItem mapType=\"MajorRoads\">" +
                                          version("<Timestamp>2019-05-06T10:20:30</Timestamp><Size>-5</Size>") +
                                          "</MapItem>")));
    EXPECT_EQ(roads.MapType(), mtMajorRoads);
    EXPECT_EQ(roads.TimeStamp(), DateTimeScale::fromQDateTime(QDateTime(QDate(2019, 5, 6), QTime(10, 20, 30))));
    EXPECT_EQ(roads.GenericItemVersion()->Size(), 0) << "a negative size is unknown";
    // With no DownloadURL the item is not offered on the web.
    EXPECT_FALSE(roads.IsAvailableOn(mtlWeb));

    // The missing record stops the load before mapType is applied, unlike PatchItem, whose
    // SoftwareVersion is read before the record check.
    TMapItem missing("NONE");
    EXPECT_FALSE(missing.LoadFromXML(element("<MapItem mapType=\"MajorRoads\"/>")));
    EXPECT_EQ(missing.MapType(), mtUnknown) << "nothing further is read";
}

// Each value comes from the first element of exactly its name: names that share a beginning or a
// first letter with one, a processing instruction of the same name and a later repeat are passed by.
TEST(CatalogXML, VersionRecordTakesTheFirstElementOfEachName) {
    TMapItem map("MAP");
    // Decoys for each field: Names and N beside Name, a processing instruction and Versions before
    // Version, Sizes, Storage and S before Size, Shop and Download before the real addresses, Time
    // before Timestamp; each real element is then repeated with a value that must be ignored.
    ASSERT_TRUE(map.LoadFromXML(element(
        "<MapItem>" +
        version("<Names><GenericName>Not this</GenericName></Names><N/>"
                "<Name><GenericName>Generic</GenericName></Name><Name><GenericName>Later</GenericName></Name>"
                "<?Version 9.9?><Versions>8.8</Versions><Version>2024.1</Version><Version>7.7</Version>"
                "<Sizes>7</Sizes><Storage>3</Storage><S/><Size>42</Size><Size>99</Size>"
                "<Shop>http://shop/NOT</Shop><ShopURL>http://shop/MAP</ShopURL><ShopURL>http://shop/LATER</ShopURL>"
                "<Download>http://host/NOT.zip</Download><DownloadURL>http://host/MAP.zip</DownloadURL>"
                "<Time>2001-01-01T00:00:00</Time><Timestamp>2019-05-06T10:20:30</Timestamp>") +
        "</MapItem>")));
    EXPECT_EQ(map.Name(), "Generic");
    EXPECT_EQ(map.GetDisplayVersion(), "2024.1");
    // 42 rather than 7, 3 or 99: only the first element named exactly Size counts.
    EXPECT_EQ(map.GetSize(), 42);
    EXPECT_EQ(map.ShopUrl(), "http://shop/MAP");
    EXPECT_EQ(map.DownloadURL(), "http://host/MAP.zip");
    EXPECT_EQ(map.TimeStamp(), DateTimeScale::fromQDateTime(QDateTime(QDate(2019, 5, 6), QTime(10, 20, 30))));
}

// The address is stored as EncryptW output, and loading decrypts it so DownloadURL answers the
// plain address; LanguageISO and the announcer template reference are read alongside.
TEST(CatalogXML, DownloadAddresses) {
    const QString encrypted = TCryptography::EncryptW("https://host/secret/ENC.zip");
    TAnnouncerItem announcer("ENC");
    ASSERT_TRUE(announcer.LoadFromXML(
        element("<AnnouncerItem>" + version("<DownloadURL>" + encrypted + "</DownloadURL>") +
                "<AnnouncerTemplateRef compatibleAnnouncerID=\"A1\"/><LanguageISO>de</LanguageISO></AnnouncerItem>")));
    EXPECT_EQ(announcer.DownloadURL(), "https://host/secret/ENC.zip");
    EXPECT_TRUE(announcer.IsAvailableOn(mtlWeb));
    EXPECT_EQ(announcer.Language(), "de");
    EXPECT_EQ(announcer.TemplateRef(), QStringList{"A1"});

    // An address that is neither plain nor a valid encryption is dropped; the item still loads.
    TTourItem tour("BAD");
    ASSERT_TRUE(tour.LoadFromXML(element("<TourItemVersion>" +
                                         version("<DownloadURL>garbage-address</DownloadURL><Size>12</Size>") +
                                         "<TourTemplateRef compatibleTourID=\"T1\"/></TourItemVersion>")));
    // The rejected address leaves DownloadURL empty, which in turn makes the tour unavailable on
    // the web.
    EXPECT_EQ(tour.DownloadURL(), "");
    EXPECT_FALSE(tour.IsAvailableOn(mtlWeb));
    EXPECT_EQ(tour.GetSize(), 12);
    EXPECT_EQ(tour.TemplateRef(), QStringList{"T1"});
}

TEST(CatalogXML, ComponentsPoisAndTours) {
    // Only true and 1 set the variable flag; a missing attribute and yes both leave it false.
    const struct {
        const char* Variable;
        bool Expected;
    } flags[] = {{"", false}, {"variable=\"true\"", true}, {"variable=\"1\"", true}, {"variable=\"yes\"", false}};
    for (const auto& f : flags) {
        TComponentItem component("C");
        EXPECT_TRUE(component.LoadFromXML(
            element(QString("<SoftwareComponent %1>").arg(f.Variable) + version("") + "</SoftwareComponent>")));
        EXPECT_EQ(component.Variable(), f.Expected) << f.Variable;
    }

    // The POI source is Mirt when the Source element is missing or unrecognised; KML is matched
    // with case, so kml also gives Mirt. Coverage is looked up with the language code in any case.
    const struct {
        const char* Source;
        TPOISource Expected;
    } sources[] = {{"<Source><POISource>Mirt</POISource></Source>", psMirt},
                   {"", psMirt},
                   {"<Source><POISource>KML</POISource></Source>", psKML},
                   {"<Source><POISource>kml</POISource></Source>", psMirt}};
    for (const auto& s : sources) {
        TPOIItem poi("POI");
        ASSERT_TRUE(poi.LoadFromXML(element(QString("<POIItem>") + version("") + s.Source +
                                            "<Coverage><Language code=\"en\">Europe</Language></Coverage>"
                                            "<POITemplateRef compatiblePOIID=\"P1\"/></POIItem>")));
        EXPECT_EQ(poi.POISource(), s.Expected) << s.Source;
        EXPECT_FALSE(poi.IsUserPOI());
        EXPECT_EQ(poi.GetCoverage("EN"), "Europe");
    }
    // A TKMLPOIItem reports the KML source and counts as a user POI even without a Source element.
    TKMLPOIItem kml("KML");
    ASSERT_TRUE(kml.LoadFromXML(element("<POIItem>" + version("") + "</POIItem>")));
    EXPECT_EQ(kml.POISource(), psKML);
    EXPECT_TRUE(kml.IsUserPOI());

    // The Region is a sibling of the tour inside Tours, so loading the tour does not reach it;
    // SetRegionNode hands it over afterwards.
    const TXMLNode tours = element("<Tours><Region><Language code=\"EN\">Alps</Language>"
                                   "<Language code=\"de\">Alpen</Language></Region>"
                                   "<TourItemVersion>" +
                                   version("") + "</TourItemVersion></Tours>");
    TTourItem tour("TOUR");
    ASSERT_TRUE(tour.LoadFromXML(TXMLHelper::GetSubNode(tours, "TourItemVersion")));
    EXPECT_EQ(tour.GetRegion("EN"), "") << "no region given yet";
    tour.SetRegionNode(TXMLHelper::GetSubNode(tours, "Region"));
    EXPECT_EQ(tour.GetRegion("EN"), "Alps") << "the code is taken as given";
    // Unlike names, descriptions and coverage, region codes are compared with case: the element
    // says EN, so en finds nothing.
    EXPECT_EQ(tour.GetRegion("en"), "");
    EXPECT_EQ(tour.GetRegion("de"), "Alpen");
}

TEST(CatalogXML, AsrCompanion) {
    const TXMLNode map = element("<MapItem><MapTemplateRef compatibleMapID=\"M1\"/><MapTemplateRef "
                                 "compatibleMapID=\"M2\"/><ASR><Identifier>ASR1</Identifier>"
                                 "<DownloadURL>http://host/ASR1.zip</DownloadURL><Size>77</Size>"
                                 "<Uninstall><DeleteFiles><FileItem><Directory>ASR</Directory><FileMask>*"
                                 "</FileMask></FileItem></DeleteFiles></Uninstall></ASR></MapItem>");
    // The ASR element is a reduced record with no Name; its template references are those of the
    // enclosing MapItem, M1 and M2, and its type is mtASR without any mapType attribute.
    TASRMapItem asr("ASR1");
    EXPECT_TRUE(asr.LoadFromXML(TXMLHelper::GetSubNode(map, "ASR")));
    EXPECT_EQ(asr.MapType(), mtASR);
    EXPECT_EQ(asr.Name(), "");
    EXPECT_TRUE(asr.IsAvailableOn(mtlWeb, "http://host/ASR1.zip"));
    EXPECT_EQ(asr.GetSize(), 77);
    // Its one DeleteFiles rule makes the companion deletable.
    EXPECT_TRUE(asr.IsDeletable());
    EXPECT_EQ(asr.TemplateRef(), (QStringList{"M1", "M2"}));
    EXPECT_EQ(asr.GetDisplayName("en"), "");
}

// Storage keywords are matched without case and an unknown one becomes stAnywhere; directories
// gain a trailing backslash when they lack one.
TEST(CatalogXML, UninstallRules) {
    TMapItem map("MAP");
    ASSERT_TRUE(map.LoadFromXML(element("<MapItem>" + version(R"(<Uninstall>
        <DeleteFiles>
          <FileItem><Storage>sdcard</Storage><Directory>Maps</Directory><FileMask>*.map</FileMask>
                    <Recursive>false</Recursive></FileItem>
          <FileItem><Storage>Elsewhere</Storage><FileMask>x?.txt</FileMask></FileItem>
        </DeleteFiles>
        <KeepFiles><FileItem><Storage>InternalFlash</Storage><Directory>Maps\Keep\</Directory></FileItem></KeepFiles>
        <DeleteEmptyDirectories><DirectoryItem><Storage>AsSoftware</Storage><Directory>Maps</Directory></DirectoryItem>
        </DeleteEmptyDirectories></Uninstall>)") +
                                        "</MapItem>")));
    // Uninstall returns a pointer to the rules; each rule set keeps element order.
    const TUninstall& rules = *map.Uninstall();
    ASSERT_EQ(rules.DeleteFiles().Count(), 2);
    const TFileItem& first = *rules.DeleteFiles().GetItem(0);
    EXPECT_EQ(first.Storage(), stSDCard);
    EXPECT_EQ(first.Directory(), "Maps\\");
    EXPECT_EQ(first.FileMask(), "*.map");
    EXPECT_TRUE(first.Recursive()) << "presence counts, not the text";
    // Elsewhere is no storage keyword, so the rule covers stAnywhere; this rule has no Recursive
    // element, so it is false.
    EXPECT_EQ(rules.DeleteFiles().GetItem(1)->Storage(), stAnywhere);
    EXPECT_FALSE(rules.DeleteFiles().GetItem(1)->Recursive());
    EXPECT_EQ(rules.KeepFiles().GetItem(0)->Directory(), "Maps\\Keep\\");
    EXPECT_EQ(rules.DeleteEmptyDirs().GetItem(0)->Storage(), stAsSoftware);
    // Any rule makes the item deletable; the empty Uninstall element below gives none, so that
    // item is not.
    EXPECT_TRUE(map.IsDeletable());

    // The copy of a version record has rules of its own.
    const auto copy = map.GenericItemVersion()->Clone();
    // Clone gives the copy its own Uninstall object, holding the same two delete rules.
    EXPECT_NE(copy->Uninstall(), map.Uninstall());
    EXPECT_EQ(copy->Uninstall()->DeleteFiles().Count(), 2);

    TMapItem empty("EMPTY");
    ASSERT_TRUE(empty.LoadFromXML(element("<MapItem>" + version("<Uninstall/>") + "</MapItem>")));
    EXPECT_FALSE(empty.IsDeletable());
}

// Rules of one set that repeat a folder or a mask read as rules that do not, and a record read
// again takes the new element's rules only.
TEST(CatalogXML, UninstallRulesRepeatingTexts) {
    // The same folder appears under several masks and sets, with and without a trailing backslash,
    // and there are empty Directory and FileMask elements; each must still give a rule of its own
    // in order, with a backslash added only to non-empty folders.
    TMapItem map("MAP");
    ASSERT_TRUE(map.LoadFromXML(element("<MapItem>" + version(R"(<Uninstall><DeleteFiles>
          <FileItem><Directory>maps\A</Directory><FileMask>*.*</FileMask></FileItem>
          <FileItem><Directory>maps\A</Directory><FileMask>*.map</FileMask></FileItem>
          <FileItem><Directory>maps\B\</Directory><FileMask>*.map</FileMask></FileItem>
          <FileItem><Directory>maps\A</Directory><FileMask>*.asr</FileMask></FileItem>
          <FileItem><Directory/><FileMask/></FileItem>
          <FileItem><Directory/><FileMask>*.MAP</FileMask></FileItem>
        </DeleteFiles>
        <KeepFiles><FileItem><Directory>maps\B\</Directory><FileMask>*.*</FileMask></FileItem></KeepFiles>
        <DeleteEmptyDirectories><DirectoryItem><Directory>maps\A</Directory></DirectoryItem>
          <DirectoryItem><Directory>maps\B</Directory></DirectoryItem></DeleteEmptyDirectories></Uninstall>)") +
                                        "</MapItem>")));
    const TUninstall& rules = *map.Uninstall();
    const struct {
        const char* Directory;
        const char* Mask;
    } deletes[] = {
        {"maps\\A\\", "*.*"}, {"maps\\A\\", "*.map"}, {"maps\\B\\", "*.map"}, {"maps\\A\\", "*.asr"}, {"", ""},
        {"", "*.MAP"}};
    ASSERT_EQ(rules.DeleteFiles().Count(), int(std::size(deletes)));
    for (int i = 0; i < rules.DeleteFiles().Count(); ++i) {
        EXPECT_EQ(rules.DeleteFiles().GetItem(i)->Directory(), deletes[i].Directory) << i;
        EXPECT_EQ(rules.DeleteFiles().GetItem(i)->FileMask(), deletes[i].Mask) << i;
    }
    ASSERT_EQ(rules.KeepFiles().Count(), 1);
    EXPECT_EQ(rules.KeepFiles().GetItem(0)->Directory(), "maps\\B\\");
    EXPECT_EQ(rules.KeepFiles().GetItem(0)->FileMask(), "*.*");
    ASSERT_EQ(rules.DeleteEmptyDirs().Count(), 2);
    // DeleteEmptyDirectories folders get the same trailing backslash as file rules.
    EXPECT_EQ(rules.DeleteEmptyDirs().GetItem(0)->Directory(), "maps\\A\\");
    EXPECT_EQ(rules.DeleteEmptyDirs().GetItem(1)->Directory(), "maps\\B\\");

    // Loading into the same item again replaces all three rule sets: one delete rule remains and
    // the keep and empty-directory sets become empty.
    ASSERT_TRUE(map.LoadFromXML(element(
        "<MapItem>" +
        version("<Uninstall><DeleteFiles><FileItem><Directory>poi</Directory><FileMask>*.*</FileMask></FileItem>"
                "</DeleteFiles></Uninstall>") +
        "</MapItem>")));
    ASSERT_EQ(map.Uninstall()->DeleteFiles().Count(), 1);
    EXPECT_EQ(map.Uninstall()->DeleteFiles().GetItem(0)->Directory(), "poi\\");
    EXPECT_EQ(map.Uninstall()->KeepFiles().Count(), 0);
    EXPECT_EQ(map.Uninstall()->DeleteEmptyDirs().Count(), 0);
}

TEST(CatalogXML, DeviceModelAndProduct) {
    const struct {
        const char* Flash;
        const char* Expected;
    } paths[] = {{"<InternalFlash>Flash</InternalFlash>", "\\Flash\\"},
                 {"<InternalFlash>Flash\\</InternalFlash>", "\\Flash\\"},
                 {"", ""}};
    for (const auto& p : paths) {
        TCatalogHardwareItem model("HW1");
        ASSERT_TRUE(model.LoadFromXML(element(QString("<Model>%1<SDCard>Card</SDCard>"
                                                      "<HardwareIdentifier hwid=\"7\" name=\"Trail 5\">HW1"
                                                      "</HardwareIdentifier><InstallTargetsRef targetSetID=\"S\"/>"
                                                      "</Model>")
                                                  .arg(p.Flash))));
        EXPECT_EQ(model.InternalFlashPath(), p.Expected) << p.Flash;
        EXPECT_EQ(model.SDCardPath(), "\\Card\\");
        EXPECT_EQ(model.InternalHWID(), "7");
        EXPECT_EQ(model.HardwareName(), "Trail 5");
        EXPECT_EQ(model.InstallTargetRef(), "S");
        EXPECT_EQ(model.HardwareID(), "");
    }
    // A null node fails to load.
    EXPECT_FALSE(TCatalogHardwareItem("X").LoadFromXML(TXMLNode()));

    // A bare product has none of the optional features but does support the internal SD card,
    // which only the sdCardUnsupported feature turns off.
    TProduct plain("P0");
    ASSERT_TRUE(plain.LoadFromXML(element("<Product pid=\"P0\"/>")));
    EXPECT_FALSE(plain.SupportsASR());
    EXPECT_FALSE(plain.SupportsNewestMaps());
    EXPECT_FALSE(plain.SupportsTrainingManager());
    EXPECT_TRUE(plain.SupportsInternalSDCard());

    // Feature names are matched with case, so asr and sdCardUnsupported count and NewestMaps does
    // not. Identifier lists keep duplicates: C1 appears twice among the mandatory components.
    TProduct product("P1");
    ASSERT_TRUE(product.LoadFromXML(element(R"(<Product pid="P1"><Name><GenericName>Trail</GenericName></Name>
        <Device hardwareID="HW1"/><Device hardwareID="HW2"/>
        <ExcludedItems><IdentifierRef>X1</IdentifierRef></ExcludedItems>
        <Software><MandatoryComponents><IdentifierRef>C1</IdentifierRef><IdentifierRef>C1</IdentifierRef>
        </MandatoryComponents><OptionalComponents><Offline><IdentifierRef>C2</IdentifierRef></Offline>
        <Online><IdentifierRef>C3</IdentifierRef></Online><Shop><IdentifierRef>C4</IdentifierRef></Shop>
        </OptionalComponents><SoftwareItem><IdentifierRef>SW1</IdentifierRef></SoftwareItem></Software>
        <Feature>asr</Feature><Feature>sdCardUnsupported</Feature><Feature>NewestMaps</Feature>
        <NewestMapsTemplateRef newestMapsID="N1"/></Product>)")));
    EXPECT_EQ(product.Name(), "Trail");
    EXPECT_EQ(product.Devices(), (QStringList{"HW1", "HW2"}));
    EXPECT_EQ(product.Excludes(), QStringList{"X1"});
    EXPECT_EQ(product.MandatoryComponents(), (QStringList{"C1", "C1"}));
    EXPECT_EQ(product.OptionalComponentsOffline(), QStringList{"C2"});
    EXPECT_EQ(product.OptionalComponentsOnline(), QStringList{"C3"});
    EXPECT_EQ(product.OptionalComponentsShop(), QStringList{"C4"});
    EXPECT_EQ(product.CompatibleSoftwareItems(), QStringList{"SW1"});
    EXPECT_TRUE(product.SupportsASR());
    EXPECT_FALSE(product.SupportsInternalSDCard());
    EXPECT_FALSE(product.SupportsNewestMaps()) << "feature names are exact";
    // GetNewestMapsSupport answers whether the feature is on, yet still replaces the list it is
    // given with the NewestMapsTemplateRef identifiers, so old is dropped; a null pointer is
    // accepted.
    QStringList templates{"old"};
    EXPECT_FALSE(product.GetNewestMapsSupport(&templates));
    EXPECT_EQ(templates, QStringList{"N1"});
    EXPECT_FALSE(product.GetNewestMapsSupport(nullptr));
}
