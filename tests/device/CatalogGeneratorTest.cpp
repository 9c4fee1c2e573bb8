#include "device/CatalogFixture.h"
#include "device/catalog/UCatalog.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UProduct.h"
#include "tools/catalog/UCatalogGenerator.h"

#include <QMap>
#include <gtest/gtest.h>
#include <pugixml.hpp>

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
    for (const pugi::xpath_node& found : document.select_nodes("/Catalog/CatalogItems//Identifier"))
        identifiers << QString::fromUtf8(found.node().text().get());
    ASSERT_EQ(identifiers.size(), count);
    identifiers.removeDuplicates();
    EXPECT_EQ(identifiers.size(), count);

    TCatalog catalog;
    ASSERT_TRUE(catalog.LoadXMLFile(file)) << catalog.LoadError().toStdString();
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
        const QString prefix = identifier.left(identifier.indexOf('_') + 1);
        if (prefix == "COMP_")
            EXPECT_TRUE(item->ItemClass() == cicComponent || item->ItemClass() == cicVariableComponent);
        else
            EXPECT_EQ(item->ItemClass(), kinds.value(prefix)) << identifier.toStdString();
        ++built[item->ItemClass()];
        if (item->ItemClass() == cicSoftware)
            newest = static_cast<const TSoftwareItem*>(item.get());
        items.push_back(std::move(item));
    }
    for (const TCatalogItemClass kind : {cicMap, cicASRMap, cicPOI, cicTour, cicAnnouncer, cicComponent,
                                         cicVariableComponent, cicSoftware, cicPatch, cicStandAloneOSUpdate})
        EXPECT_GT(built.value(kind), 0) << "kind " << kind;

    const auto product = catalog.BuildProduct(CatalogGenerator::ProductId(0));
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->Devices(), QStringList{CatalogGenerator::HardwareId(0)});
    const auto hardware = catalog.BuildHardwareItem(CatalogGenerator::HardwareId(0));
    EXPECT_EQ(hardware->InternalFlashPath(), "\\Flash\\");
    EXPECT_EQ(catalog.GetAllowedInstallationLocations(hardware.get(), nullptr, "MapItems").bits(),
              (TInstallationLocationSet{ilSDCard, ilExternalSDCard}.bits()));

    // Some content fits the newest software, some does not; the product's lists all name items.
    int compatible = 0;
    for (const auto& item : items)
        compatible += catalog.IsCatalogItemCompatible(item.get(), product.get(), newest) ? 1 : 0;
    EXPECT_GT(compatible, 0);
    EXPECT_LT(compatible, count);
    for (const QString& identifier : catalog.PopulateInstallableItems(newest, product.get()))
        EXPECT_TRUE(identifiers.contains(identifier)) << identifier.toStdString();
}
