/*
 * Tests of CatalogGenerator's synthetic catalogues, each read twice: with pugixml as raw XML for
 * counts, names and references, and with TCatalog as the reader sees it, building every
 * identifier. The first test checks the default output item by item and how products, device
 * models and installation locations fit together. The second runs a table of shape options
 * (languages, uninstall rules, group size). The third checks template entries, devices per product
 * and the compact layout. Every case writes its own temporary file with WriteFile before reading
 * it back.
 */
#include "device/CatalogFixture.h"
#include "device/catalog/UCatalog.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UProduct.h"
#include "tools/catalog/UCatalogGenerator.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>

// The synthetic catalogues that load tests, the benchmark and the demo use are read like the real
// one: every identifier gives an item of the kind its prefix names, and products, device models
// and templates fit together.
TEST(CatalogGenerator, WritesACatalogueTheReaderTakes) {
    TempFolder dir;
    const QString file = dir.file("Cat5.xml");
    const int count = 400;
    ASSERT_TRUE(CatalogGenerator::WriteFile(file, count));

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(file.toUtf8().constData()));
    QStringList identifiers;
    // Every Identifier below CatalogItems at any depth, so items nested in groups are counted too.
    for (const pugi::xpath_node& found : document.select_nodes("/Catalog/CatalogItems//Identifier"))
        identifiers << QString::fromUtf8(found.node().text().get());
    // Exactly the asked count, and unchanged after removing duplicates, so every identifier is
    // unique.
    ASSERT_EQ(identifiers.size(), count);
    identifiers.removeDuplicates();
    EXPECT_EQ(identifiers.size(), count);

    TCatalog catalog;
    ASSERT_TRUE(catalog.LoadXMLFile(file)) << catalog.LoadError().toStdString();
    // The prefix up to and including the first underscore names the item class; COMP_ is checked
    // apart, since it may be either component class.
    const QMap<QString, TCatalogItemClass> kinds{
        {"MAP_", cicMap},       {"ASR_", cicASRMap},  {"POI_", cicPOI},     {"TOUR_", cicTour},
        {"ANN_", cicAnnouncer}, {"SW_", cicSoftware}, {"PATCH_", cicPatch}, {"OS_", cicStandAloneOSUpdate},
    };
    QMap<TCatalogItemClass, int> built;
    std::vector<std::unique_ptr<TAbstractCatalogItem>> items;
    const TSoftwareItem* newest = nullptr;
    for (const QString& identifier : identifiers) {
        std::unique_ptr<TAbstractCatalogItem> item = catalog.BuildCatalogItem(identifier);
        ASSERT_NE(item, nullptr) << identifier.toStdString();
        // For "MAP_EU_3" the first underscore is at index 3, giving "MAP_"; with no underscore
        // indexOf gives -1, and left(0) gives an empty prefix.
        const QString prefix = identifier.left(identifier.indexOf('_') + 1);
        if (prefix == "COMP_")
            EXPECT_TRUE(item->ItemClass() == cicComponent || item->ItemClass() == cicVariableComponent);
        else
            EXPECT_EQ(item->ItemClass(), kinds.value(prefix)) << identifier.toStdString();
        ++built[item->ItemClass()];
        // The last software item in document order is taken as the newest.
        if (item->ItemClass() == cicSoftware)
            newest = static_cast<const TSoftwareItem*>(item.get());
        items.push_back(std::move(item));
    }
    // Every item class appears at least once in 400 items.
    for (const TCatalogItemClass kind : {cicMap, cicASRMap, cicPOI, cicTour, cicAnnouncer, cicComponent,
                                         cicVariableComponent, cicSoftware, cicPatch, cicStandAloneOSUpdate})
        EXPECT_GT(built.value(kind), 0) << "kind " << kind;

    // Product 0 lists exactly one device, the internal hardware ID of hardware item 0.
    const auto product = catalog.BuildProduct(CatalogGenerator::ProductId(0));
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->Devices(), QStringList{CatalogGenerator::InternalHwid(0)});
    const auto hardware = catalog.BuildHardwareItem(CatalogGenerator::HardwareId(0));
    EXPECT_EQ(hardware->InternalFlashPath(), "\\Flash\\");
    // Maps may go to the SD card and the external SD card only; the sets are compared as bit
    // masks.
    EXPECT_EQ(catalog.GetAllowedInstallationLocations(hardware.get(), nullptr, "MapItems").bits(),
              (TInstallationLocationSet{ilSDCard, ilExternalSDCard}.bits()));

    // Some content fits the newest software, some does not; the product's lists all name items.
    int compatible = 0;
    // Strictly between zero and the total: some items fit the newest software and some do not.
    for (const auto& item : items)
        compatible += catalog.IsCatalogItemCompatible(item.get(), product.get(), newest) ? 1 : 0;
    EXPECT_GT(compatible, 0);
    EXPECT_LT(compatible, count);
    // Every identifier the product's lists populate names an item the document holds.
    for (const QString& identifier : catalog.PopulateInstallableItems(newest, product.get()))
        EXPECT_TRUE(identifiers.contains(identifier)) << identifier.toStdString();
}

// The shape options change what they name and nothing else the reader relies on: language texts
// in the asked number of languages, rules on every item, groups of the asked size (whose names the
// newest-maps templates still find), and every identifier still builds its item.
TEST(CatalogGenerator, ShapeOptions) {
    // Expected outcomes: the number of Language entries in each Name and Description, whether
    // every version carries uninstall rules, and the largest group size.
    struct TCase {
        CatalogGenerator::TOptions Options;
        int NameLanguages;
        int DescriptionLanguages;
        bool RulesEverywhere;
        int LargestGroup;
    };
    // Options are {Languages, UninstallEverywhere, GroupSize}, with 0 for the default: 2 name
    // languages, 1 description language and groups of up to 25; asking for 1 or 4 languages sets
    // both texts to that count.
    const TCase cases[] = {
        {{}, 2, 1, false, 25},          {{1, false, 0}, 1, 1, false, 25}, {{4, false, 0}, 4, 4, false, 25},
        {{0, true, 0}, 2, 1, true, 25}, {{0, false, 1}, 2, 1, false, 1},  {{0, false, 7}, 2, 1, false, 7},
        {{4, true, 1}, 4, 4, true, 1},
    };
    // Languages are expected in this order; firstCodes(n) takes the first n of them.
    const char* const codes[] = {"en", "de", "fr", "nl"};
    const int count = 400;
    for (const TCase& c : cases) {
        const auto& o = c.Options;
        SCOPED_TRACE(testing::Message() << "languages " << o.Languages << ", rules " << o.UninstallEverywhere
                                        << ", group size " << o.GroupSize);
        TempFolder dir;
        const QString file = dir.file("Cat5.xml");
        ASSERT_TRUE(CatalogGenerator::WriteFile(file, count, o));
        pugi::xml_document document;
        ASSERT_TRUE(document.load_file(file.toUtf8().constData()));

        // The code attributes of a text's Language children, in document order.
        const auto languagesOf = [&](pugi::xml_node text) {
            QStringList found;
            for (pugi::xml_node language : text.children("Language"))
                found << language.attribute("code").value();
            return found;
        };
        const auto firstCodes = [&](int n) {
            QStringList expected;
            for (int k = 0; k < n; ++k)
                expected << codes[k];
            return expected;
        };
        int versions = 0;
        int withRules = 0;
        for (const pugi::xpath_node& found : document.select_nodes("//GenericItemVersion")) {
            const pugi::xml_node version = found.node();
            ++versions;
            withRules += version.child("Uninstall") ? 1 : 0;
            EXPECT_EQ(languagesOf(version.child("Name")), firstCodes(c.NameLanguages));
            EXPECT_EQ(languagesOf(version.child("Description")), firstCodes(c.DescriptionLanguages));
        }
        // Every identifier has one GenericItemVersion except those under ASR elements.
        EXPECT_EQ(versions, count - static_cast<int>(document.select_nodes("//ASR").size()));
        // Without the option, some versions carry rules but not all.
        if (c.RulesEverywhere)
            EXPECT_EQ(withRules, versions);
        else
            EXPECT_LT(withRules, versions);

        // The largest group across all five group kinds, counting only children that hold a
        // version record.
        int largest = 0;
        for (const char* kind : {"MapGroup", "POIGroup", "TourGroup", "ComponentGroup", "AnnouncerGroup"}) {
            QStringList names;
            for (const pugi::xpath_node& group :
                 document.select_nodes((QStringLiteral("/Catalog/CatalogItems/*/") + kind).toUtf8().constData())) {
                names << group.node().attribute("name").value();
                int items = 0;
                for (pugi::xml_node item : group.node().children())
                    items += item.child("GenericItemVersion") ? 1 : 0;
                if (items > largest)
                    largest = items;
                // With an explicit group size, no group is left empty.
                if (o.GroupSize > 0) {
                    EXPECT_GE(items, 1) << kind;
                }
            }
            const qsizetype groups = names.size();
            names.removeDuplicates();
            // Group names do not repeat within a kind.
            EXPECT_EQ(names.size(), groups) << kind << " names repeat";
        }
        EXPECT_EQ(largest, c.LargestGroup);
        // Each newest-map template reference must name an existing MapGroup; the name goes in as
        // an XPath variable, so quotes in a name cannot break the query.
        const pugi::xpath_node_set references = document.select_nodes("//NewestMapItem/GroupRef");
        EXPECT_FALSE(references.empty());
        for (const pugi::xpath_node& reference : references) {
            pugi::xpath_variable_set vars;
            vars.set("name", reference.node().attribute("name").value());
            EXPECT_TRUE(document.select_node("/Catalog/CatalogItems/MapItems/MapGroup[@name=$name]", &vars))
                << reference.node().attribute("name").value();
        }

        TCatalog catalog;
        ASSERT_TRUE(catalog.LoadXMLFile(file)) << catalog.LoadError().toStdString();
        int built = 0;
        for (const pugi::xpath_node& found : document.select_nodes("/Catalog/CatalogItems//Identifier")) {
            const QString identifier = QString::fromUtf8(found.node().text().get());
            const auto item = catalog.BuildCatalogItem(identifier);
            ASSERT_NE(item, nullptr) << identifier.toStdString();
            ++built;
            // With rules on every item, every built item reports that it can be deleted.
            if (c.RulesEverywhere) {
                EXPECT_TRUE(item->IsDeletable()) << identifier.toStdString();
            }
            // With four languages the Dutch display name, asked for as "NL", is the name plus "
            // (nl)"; ASR companions are skipped.
            if (item->ItemClass() != cicASRMap && c.NameLanguages == 4) {
                EXPECT_EQ(item->GetDisplayName("NL"), item->Name() + " (nl)") << identifier.toStdString();
            }
        }
        // All 400 identifiers build, ASR companions included.
        EXPECT_EQ(built, count);
    }
}

// The shapes of templates, devices and layout: the asked number of template entries, each named by
// some item; every product lists the asked number of devices, each a device model of its own; and
// the compact catalogue, with no white space between its elements, holds the same document.
TEST(CatalogGenerator, TemplateDeviceAndLayoutOptions) {
    const int count = 400;
    const auto load = [](const QString& File, pugi::xml_document& Document) {
        return bool(Document.load_file(File.toUtf8().constData()));
    };
    TempFolder dir;
    CatalogGenerator::TOptions many;
    // One template entry per item and two devices per product; compact differs only by its Compact
    // flag, so both files should hold the same document.
    many.Templates = count;
    many.DevicesPerProduct = 2;
    CatalogGenerator::TOptions compact = many;
    compact.Compact = true;
    ASSERT_TRUE(CatalogGenerator::WriteFile(dir.file("many.xml"), count, many));
    ASSERT_TRUE(CatalogGenerator::WriteFile(dir.file("compact.xml"), count, compact));
    pugi::xml_document document;
    ASSERT_TRUE(load(dir.file("many.xml"), document));

    // The compatibleMapID of every template reference, each counted once.
    QStringList referenced;
    for (const pugi::xpath_node& found : document.select_nodes("/Catalog/CatalogItems//MapTemplateRef"))
        referenced << found.node().attribute("compatibleMapID").value();
    referenced.removeDuplicates();
    QStringList entries;
    for (const pugi::xpath_node& found : document.select_nodes("/Catalog/Templates/TemplateSets/MapTemplate/@mapID"))
        entries << found.attribute().value();
    entries.removeDuplicates();
    EXPECT_EQ(entries.size(), count);
    for (const QString& reference : referenced)
        EXPECT_TRUE(entries.contains(reference)) << reference.toStdString();
    // Most maps have a template of their own.
    EXPECT_GT(referenced.size(), document.select_nodes("//MapItem").size() / 2);

    TCatalog catalog;
    // The reader takes the compact file, while the expected values come from the other file's
    // document.
    ASSERT_TRUE(catalog.LoadXMLFile(dir.file("compact.xml"))) << catalog.LoadError().toStdString();
    QStringList devices;
    for (const pugi::xpath_node& found : document.select_nodes("/Catalog/Products/Product/@pid")) {
        const auto product = catalog.BuildProduct(QString::fromUtf8(found.attribute().value()));
        ASSERT_NE(product, nullptr);
        EXPECT_EQ(product->Devices().size(), 2);
        devices << product->Devices();
    }
    // Each model's internal hardware ID is removed once from the products' device list; an empty
    // list afterwards means products and models match one to one.
    for (const pugi::xpath_node& found : document.select_nodes("//HardwareIdentifier")) {
        const auto model = catalog.BuildHardwareItem(QString::fromUtf8(found.node().text().get()));
        EXPECT_TRUE(devices.removeOne(model->InternalHWID())) << model->InternalHWID().toStdString();
    }
    EXPECT_TRUE(devices.isEmpty());

    QFile file(dir.file("compact.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // A trailing newline is allowed, but none may appear between elements.
    EXPECT_FALSE(text.trimmed().contains('\n'));
    EXPECT_FALSE(QString::fromUtf8(text).contains(QRegularExpression(QStringLiteral(">\\s+<"))));
    pugi::xml_document same;
    ASSERT_TRUE(load(dir.file("compact.xml"), same));
    std::ostringstream first, second;
    // Both documents are saved raw, so equal strings mean the compact file parses to the same tree
    // as the other file.
    document.save(first, "", pugi::format_raw);
    same.save(second, "", pugi::format_raw);
    EXPECT_EQ(first.str(), second.str());
}
