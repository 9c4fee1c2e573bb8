#include "app/USpaceAccounting.h"

#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/strategies/UItemInstallation.h"

qint64 GetItemRequiredSpace(const TCatalogController& Controller, TAbstractCatalogItem* Item) {
    if (!Item)
        return 0;
    qint64 size = Item->GetSize();
    const std::shared_ptr<IItemInstallation> installation = TCatalogItemInstaller::GetInstallationForItem(Item);
    if (!installation)
        return size;
    // Held for the whole question, so a device change meanwhile cannot free them.
    const std::shared_ptr<const TProduct> product = Controller.Product();
    const std::shared_ptr<const TCatalogHardwareItem> hardware = Controller.CatalogHardwareItem();
    TCatalogItemList dependent;
    installation->GetDependendItemsToInstall(
        Item, Controller.AvailableCatalogItems(), product.get(), hardware.get(),
        [&Controller](const TAbstractCatalogItem* Candidate) { return Controller.IsCatalogItemCompatible(Candidate); },
        &dependent);
    for (TAbstractCatalogItem* companion : std::as_const(dependent))
        if (companion && companion->ItemClass() == cicASRMap)
            size += companion->GetSize();
    return size;
}
