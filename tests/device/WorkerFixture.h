#pragma once
// Real job workers run through the job queue over items of the demo-style catalogue.
#include "CatalogFixture.h"
#include "JobQueueFixture.h"
#include "device/UCatalog.h"
#include "device/UCatalogItems.h"
#include "device/UCatalogItemsList.h"

#include <QStringList>

// The items of tests/fixtures/catalog/Cat5.xml, built on demand into one container.
class TCatalogItemsHarness {
public:
    TCatalogItemsHarness() {
        EXPECT_TRUE(Catalog.LoadXMLFile(CatalogFixture("Cat5.xml"))) << Catalog.LoadError().toStdString();
    }

    // The container's item of that identifier, built from the catalogue the first time.
    TAbstractCatalogItem* item(const QString& Identifier) {
        if (TAbstractCatalogItem* found = Items->Find(Identifier))
            return found;
        std::unique_ptr<TAbstractCatalogItem> built = Catalog.BuildCatalogItem(Identifier);
        EXPECT_NE(built, nullptr) << Identifier.toStdString();
        TAbstractCatalogItem* raw = built.get();
        EXPECT_TRUE(Items->AddItem(built));
        return raw;
    }
    // The keys of the item's records of one location.
    static QStringList keysOn(const TAbstractCatalogItem* Item, TMediumTypeLocation Location) {
        QStringList keys;
        for (const TAvailableOnEntry& entry : Item->AvailableOnList())
            if (entry.Location == Location)
                keys << entry.Key;
        return keys;
    }

    TCatalog Catalog;
    std::unique_ptr<TCatalogItems> Items = std::make_unique<TCatalogItems>();
};
