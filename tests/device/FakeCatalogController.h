#pragma once
// A catalogue controller as the offer, the update information and the job workers see it: a
// product, the item container, the device model, the installed software and a compatibility rule
// the test chooses.
#include "device/catalog/UCatalogControllerIntf.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"

#include <QSet>
#include <memory>

class TFakeCatalogController : public ICatalogController {
public:
    std::shared_ptr<const TProduct> Product() const override { return FProduct; }
    TCatalogItems* AvailableCatalogItems() const override { return FItems.get(); }
    std::shared_ptr<const TCatalogHardwareItem> CatalogHardwareItem() const override { return HardwareItem; }
    TSoftwareItem* InstalledSoftwareItem() const override { return InstalledSoftware; }
    bool IsCatalogItemCompatible(const TAbstractCatalogItem* Item) const override {
        return Item && !Incompatible.contains(Item->Identifier());
    }
    QString GetCatalogDownloadURL() const override { return CatalogURL; }

    void SetProduct(std::unique_ptr<const TProduct> Product) { FProduct = std::move(Product); }

    QString CatalogURL;
    QSet<QString> Incompatible;
    std::shared_ptr<const TCatalogHardwareItem> HardwareItem;
    TSoftwareItem* InstalledSoftware = nullptr;

private:
    std::shared_ptr<const TProduct> FProduct;
    std::unique_ptr<TCatalogItems> FItems = std::make_unique<TCatalogItems>();
};
