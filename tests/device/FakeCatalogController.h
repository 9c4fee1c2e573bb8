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
    TProduct* Product() const override { return FProduct.get(); }
    TCatalogItems* AvailableCatalogItems() const override { return FItems.get(); }
    TCatalogHardwareItem* CatalogHardwareItem() const override { return HardwareItem; }
    TSoftwareItem* InstalledSoftwareItem() const override { return InstalledSoftware; }
    bool IsCatalogItemCompatible(const TAbstractCatalogItem* Item) const override {
        return Item && !Incompatible.contains(Item->Identifier());
    }
    QString GetCatalogDownloadURL() const override { return CatalogURL; }

    void SetProduct(std::unique_ptr<TProduct> Product) { FProduct = std::move(Product); }

    QString CatalogURL;
    QSet<QString> Incompatible;
    TCatalogHardwareItem* HardwareItem = nullptr;
    TSoftwareItem* InstalledSoftware = nullptr;

private:
    std::unique_ptr<TProduct> FProduct;
    std::unique_ptr<TCatalogItems> FItems = std::make_unique<TCatalogItems>();
};
