#pragma once
// A catalogue controller as the offer and the update information see it: a product, the item
// container and a compatibility rule the test chooses.
#include "device/UCatalogControllerIntf.h"
#include "device/UCatalogItemsList.h"
#include "device/UProduct.h"

#include <QSet>
#include <memory>

class TFakeCatalogController : public ICatalogController {
public:
    TProduct* Product() const override { return FProduct.get(); }
    TCatalogItems* AvailableCatalogItems() const override { return FItems.get(); }
    bool IsCatalogItemCompatible(const TAbstractCatalogItem* Item) const override {
        return Item && !Incompatible.contains(Item->Identifier());
    }
    QString GetCatalogDownloadURL() const override { return CatalogURL; }

    void SetProduct(std::unique_ptr<TProduct> Product) { FProduct = std::move(Product); }

    QString CatalogURL;
    QSet<QString> Incompatible;

private:
    std::unique_ptr<TProduct> FProduct;
    std::unique_ptr<TCatalogItems> FItems = std::make_unique<TCatalogItems>();
};
