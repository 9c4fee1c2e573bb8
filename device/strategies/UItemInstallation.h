#pragma once
#include "device/base/UInstallation.h"
#include "device/catalog/UCatalogItem.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <map>
#include <memory>

// The installed items of a catalogue, looked up once for many questions in a row (a space check
// over a whole selection): each class is walked at most once, a group's items are found by their
// group. Holds while no item's records change; a new one is made per computation.
class TInstalledItemsIndex {
public:
    explicit TInstalledItemsIndex(const TCatalogItems* CatalogItems) : FCatalogItems(CatalogItems) {}
    [[nodiscard]] const TCatalogItems* CatalogItems() const { return FCatalogItems; }
    // The items of exactly that class (as TCatalogItems::GetAvailableItems selects them) on the
    // device or an SD card, in identifier order; empty without a catalogue.
    [[nodiscard]] const TCatalogItemList& OfClass(TCatalogItemClass ItemClass) const;
    // Those of them in Group, in the same order.
    [[nodiscard]] const TCatalogItemList& OfClassInGroup(TCatalogItemClass ItemClass, const QString& Group) const;

private:
    friend class TSoftwareItemInstallation;
    const TCatalogItems* FCatalogItems;
    mutable std::map<TCatalogItemClass, TCatalogItemList> FByClass;
    mutable std::map<TCatalogItemClass, QHash<QString, TCatalogItemList>> FByGroup;
    // What installing device software removes first; the same for every software item.
    mutable std::shared_ptr<const TCatalogItemList> FSoftwareConflicts;
};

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
    // Both look the installed items up for this one question (IsInstallableAmong and
    // GetDependendInstalledAmong over a new index).
    bool IsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                       TCatalogItemList* ConflictedItems) final;
    bool GetDependendInstalledItems(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    TCatalogItemList* CleanUpItems) final;
    bool GetDependendItemsToInstall(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    const TProduct* Product, const TCatalogHardwareItem* CatalogHardwareItem,
                                    const TCheckCompatibilityMethod& CheckCompatibilityMethod,
                                    TCatalogItemList* DependentItems) override;

    // IsInstallable and GetDependendInstalledItems over installed items already looked up, for
    // many items in a row: the same answers and lists.
    // An installed item conflicts with itself and what goes with it (false); otherwise true.
    virtual bool IsInstallableAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
                                    TCatalogItemList* ConflictedItems);
    // None (false).
    virtual bool GetDependendInstalledAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
                                            TCatalogItemList* CleanUpItems);
    // What IsInstallableAmong lists for Item into an empty list. Items that conflict with the same
    // installed items whoever they are share one list, so a caller can tell it has met it before.
    [[nodiscard]] virtual std::shared_ptr<const TCatalogItemList> ConflictsAmong(TAbstractCatalogItem* Item,
                                                                                 const TInstalledItemsIndex& Installed);

protected:
    // The default test, shared by every strategy that keeps or extends it.
    static bool DefaultIsInstallable(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
                                     TCatalogItemList* ConflictedItems);
};

// Points of interest and maps: one installed item per group.
class TGroupedItemInstallation : public TCatalogDefaultInstallation {
public:
    // The default test, and every installed item of the same class and group conflicts as well.
    bool IsInstallableAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
                            TCatalogItemList* ConflictedItems) override;
};

// Maps: the ASR companion goes with its map.
class TMapItemInstallation : public TGroupedItemInstallation {
public:
    // The companion when it is installed.
    bool GetDependendInstalledAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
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
    bool IsInstallableAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
                            TCatalogItemList* ConflictedItems) override;
    // When Item is installed: every installed component and announcer, and its installed patches.
    bool GetDependendInstalledAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
                                    TCatalogItemList* CleanUpItems) override;
    // One list for every software item of the index.
    [[nodiscard]] std::shared_ptr<const TCatalogItemList>
    ConflictsAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed) override;
    // The product's mandatory components, in its order, that the compatibility check accepts.
    bool GetDependendItemsToInstall(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    const TProduct* Product, const TCatalogHardwareItem* CatalogHardwareItem,
                                    const TCheckCompatibilityMethod& CheckCompatibilityMethod,
                                    TCatalogItemList* DependentItems) override;

private:
    [[nodiscard]] const std::shared_ptr<const TCatalogItemList>&
    SoftwareConflicts(const TInstalledItemsIndex& Installed);
};

// Patches of a software version: conflict only with themselves; nothing goes with them.
class TPatchItemInstallation : public TSoftwareItemInstallation {
public:
    // Its own list, as the default strategy makes it.
    [[nodiscard]] std::shared_ptr<const TCatalogItemList>
    ConflictsAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed) override;
    bool IsInstallableAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
                            TCatalogItemList* ConflictedItems) override;
    bool GetDependendInstalledAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
                                    TCatalogItemList* CleanUpItems) override;
    bool GetDependendItemsToInstall(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                    const TProduct* Product, const TCatalogHardwareItem* CatalogHardwareItem,
                                    const TCheckCompatibilityMethod& CheckCompatibilityMethod,
                                    TCatalogItemList* DependentItems) override;
};

// A system update on its own: never blocked, never removed (Uninstall answers 50).
class TStandAloneOSUpdateItemInstallation : public TSoftwareItemInstallation {
public:
    // Its own list, as the default strategy makes it.
    [[nodiscard]] std::shared_ptr<const TCatalogItemList>
    ConflictsAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed) override;
    int Uninstall(const TUninstall* UninstallInformation, IInstaller& DiskInstaller,
                  const QString& AnywherePath) override;
    // True for any item; nothing is listed.
    bool IsInstallableAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
                            TCatalogItemList* ConflictedItems) override;
    bool GetDependendInstalledAmong(TAbstractCatalogItem* Item, const TInstalledItemsIndex& Installed,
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
    // The same strategy with its questions over an index of installed items.
    [[nodiscard]] static std::shared_ptr<TCatalogDefaultInstallation>
    GetStrategyForItem(const TAbstractCatalogItem* Item);
};
