#pragma once
#include "device/base/UInstallation.h"

#include <QString>
#include <memory>

// The installation strategies, one per kind of catalogue item. "Installed" means available on the
// device (mtlPDA) or on an SD card (mtlExtSD). Strategies hold no state; a new one is made per
// request and used through its interface.

// Any item: installs its package, uninstalls by its rules, conflicts with itself when installed.
class TCatalogDefaultInstallation : public IItemInstallation {
public:
    // The item's installable package through DiskInstaller; 2 when there is none.
    int Install(TAbstractCatalogItem* InstallItem, IInstaller& DiskInstaller, const QString& AnywherePath) override;
    int Uninstall(const TUninstall* UninstallInformation, IInstaller& DiskInstaller,
                  const QString& AnywherePath) override;
    // An installed item conflicts with itself and what goes with it (false); otherwise true.
    bool IsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                       TCatalogItemList* ConflictedItems) override;
    bool GetDependendInstalledItems(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    TCatalogItemList* CleanUpItems) override;
    bool GetDependendItemsToInstall(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    const TProduct* Product, const TCatalogHardwareItem* CatalogHardwareItem,
                                    const TCheckCompatibilityMethod& CheckCompatibilityMethod,
                                    TCatalogItemList* DependentItems) override;

protected:
    // The default test, shared by every strategy that keeps or extends it.
    static bool DefaultIsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                     TCatalogItemList* ConflictedItems);
};

// Points of interest and maps: one installed item per group.
class TGroupedItemInstallation : public TCatalogDefaultInstallation {
public:
    // The default test, and every installed item of the same class and group conflicts as well.
    bool IsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                       TCatalogItemList* ConflictedItems) override;
};

// Maps: the ASR companion goes with its map.
class TMapItemInstallation : public TGroupedItemInstallation {
public:
    // The companion when it is installed.
    bool GetDependendInstalledItems(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    TCatalogItemList* CleanUpItems) override;
    // The companion when the product supports ASR.
    bool GetDependendItemsToInstall(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    const TProduct* Product, const TCatalogHardwareItem* CatalogHardwareItem,
                                    const TCheckCompatibilityMethod& CheckCompatibilityMethod,
                                    TCatalogItemList* DependentItems) override;
};

// Device software: one version on the device at a time, with its components and voices.
class TSoftwareItemInstallation : public TCatalogDefaultInstallation {
public:
    // Never blocks (true): lists every installed software item with what goes with it, to be
    // removed first.
    bool IsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                       TCatalogItemList* ConflictedItems) override;
    // When Item is installed: every installed component and announcer, and its installed patches.
    bool GetDependendInstalledItems(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    TCatalogItemList* CleanUpItems) override;
    // The product's mandatory components, in its order, that the compatibility check accepts.
    bool GetDependendItemsToInstall(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    const TProduct* Product, const TCatalogHardwareItem* CatalogHardwareItem,
                                    const TCheckCompatibilityMethod& CheckCompatibilityMethod,
                                    TCatalogItemList* DependentItems) override;
};

// Patches of a software version: conflict only with themselves; nothing goes with them.
class TPatchItemInstallation : public TSoftwareItemInstallation {
public:
    bool IsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                       TCatalogItemList* ConflictedItems) override;
    bool GetDependendInstalledItems(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    TCatalogItemList* CleanUpItems) override;
    bool GetDependendItemsToInstall(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    const TProduct* Product, const TCatalogHardwareItem* CatalogHardwareItem,
                                    const TCheckCompatibilityMethod& CheckCompatibilityMethod,
                                    TCatalogItemList* DependentItems) override;
};

// A system update on its own: never blocked, never removed (Uninstall answers 50).
class TStandAloneOSUpdateItemInstallation : public TSoftwareItemInstallation {
public:
    int Uninstall(const TUninstall* UninstallInformation, IInstaller& DiskInstaller,
                  const QString& AnywherePath) override;
    // True for any item; nothing is listed.
    bool IsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                       TCatalogItemList* ConflictedItems) override;
    bool GetDependendInstalledItems(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    TCatalogItemList* CleanUpItems) override;
    bool GetDependendItemsToInstall(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    const TProduct* Product, const TCatalogHardwareItem* CatalogHardwareItem,
                                    const TCheckCompatibilityMethod& CheckCompatibilityMethod,
                                    TCatalogItemList* DependentItems) override;
};

// A user's points of interest delivered as a KML package: the package holds, under the item's
// identifier, the zip package to install into the storage's "POIData\UserPOIS\" folder.
class TKMLPoiInstaller : public TCatalogDefaultInstallation {
public:
    // The inner package is unpacked into a private temporary folder (the outer one may lie on a
    // read-only disc) that is removed on every path. 2 without the package or without the inner
    // entry, 50 when the identifier is not a plain file name, 82 without a temporary folder,
    // otherwise the result of reading the package or of installing the inner one.
    int Install(TAbstractCatalogItem* InstallItem, IInstaller& DiskInstaller, const QString& AnywherePath) override;

    // AnywherePath, unless it already lies in "POIData/UserPOIS/", followed by that folder.
    [[nodiscard]] static QString TargetRoot(const QString& AnywherePath);
};

class TCatalogItemInstaller {
public:
    // A new strategy for the item's kind, the first that holds of: KML points of interest, points
    // of interest, maps, patches, stand-alone OS updates, software, anything else.
    [[nodiscard]] static std::shared_ptr<IItemInstallation> GetInstallationForItem(const TAbstractCatalogItem* Item);
};
