#pragma once
#include <QString>

class TAbstractCatalogItem;
class TCatalogHardwareItem;
class TCatalogItems;
class TProduct;
class TSoftwareItem;

// What the newest-maps offer, the update information and the job workers ask of the catalogue
// controller. The controller implements it; until a device and a catalogue are there its answers
// are empty.
class ICatalogController {
public:
    virtual ~ICatalogController() = default;
    // The connected device's product; nullptr without one. The controller owns it.
    [[nodiscard]] virtual TProduct* Product() const = 0;
    // The one container of catalogue items, owned by the controller.
    [[nodiscard]] virtual TCatalogItems* AvailableCatalogItems() const = 0;
    // The connected device's model; nullptr without one. The controller owns it.
    [[nodiscard]] virtual TCatalogHardwareItem* CatalogHardwareItem() const = 0;
    // The software on the device (an item of the container); nullptr when none is known.
    [[nodiscard]] virtual TSoftwareItem* InstalledSoftwareItem() const = 0;
    // The item fits the controller's product and the software installed on the device.
    [[nodiscard]] virtual bool IsCatalogItemCompatible(const TAbstractCatalogItem* CatalogItem) const = 0;
    // Download address of the main catalogue's archive; empty while no catalogue is loaded.
    [[nodiscard]] virtual QString GetCatalogDownloadURL() const = 0;
};
