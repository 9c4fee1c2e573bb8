#pragma once
#include "device/base/UInstallation.h"
#include "device/base/ULocations.h"
#include "device/catalog/UCatalogControllerIntf.h"
#include "device/catalog/UCatalogIndex.h"
#include "device/catalog/UCatalogItem.h"
#include "device/hardware/UEventTypes.h"
#include "platform/DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class IStateSubject;
class TCatalog;
class TStateSubjectLink;
struct TVariableComponentDateSource;
class TCatalogHardwareItem;
class TFCParameter;
class TCatalogItems;
class TMapItem;
class TProduct;
class TSoftwareItem;
class TStandAloneOSUpdateItem;

// Tells the presenter that the connected device goes away (etMassStoragePNDRemoved) and comes back
// (etMassStoragePNDArrived) around a catalogue reload.
using TStateEventCallback = std::function<void(TEventTypes EventType)>;

// The one object through which the program reaches the catalogue: it loads "Cat5.xml", owns the
// container of item objects, records the packages (zip archives named after item identifiers)
// found in PC folders, the download folder and on CD drives, identifies the connected device's
// product, answers compatibility questions for the connected device and its installed software,
// compares item versions within a group and works out which local items a software update would
// make unusable ("breaking" items).
//
// The user-interface thread loads, scans and sets the device data; job workers ask compatibility
// and version questions meanwhile. The catalogue, product and hardware item are held so that a
// question in progress keeps the ones it started with; the breaking lists have a lock of their own.
class TCatalogController : public ICatalogController {
public:
    // Settings: the folders and search paths; StateSubject: the device, the CD drives and the
    // application state asCatalogLoaded. Both outlive the controller. ProgramFolder: where the
    // catalogue shipped with the program lies (empty: the settings' program folder).
    TCatalogController(TFCParameter& Settings, IStateSubject& StateSubject, const QString& ProgramFolder = {});
    ~TCatalogController();
    TCatalogController(const TCatalogController&) = delete;
    TCatalogController& operator=(const TCatalogController&) = delete;

    // What the variable components of its catalogues are dated with: the device the state subject
    // holds, while this controller exists.
    [[nodiscard]] const std::shared_ptr<const TVariableComponentDateSource>& VariableComponentDates() const {
        return FDateSource;
    }

    // --- Catalogue

    // Loads the newer of the program folder's and the download folder's "Cat5.xml" and scans for
    // packages; false when there is none or it cannot be loaded. A copy that parses is preferred
    // over one that does not, which is still taken when it is all there is. Around the reload a connected device is
    // announced as removed and, on every path, connected again and announced as arrived.
    bool LoadMainCatalog(const TStateEventCallback& StateEventCallback = {});
    // Copies "Cat5.xml" from SourceDir to DestinationDir unless the destination holds one as new or
    // newer. A file there that is no catalogue is kept, renamed (CatalogFile::SetAsideForeignFile),
    // and the copy takes its name; SetAsideName (when given) receives the new name of such a file,
    // empty when none was renamed. A copy that fails gives the file its name back. 0 (copied or
    // nothing to do), 2 (no source), 11 (either file could not be read), the error of setting aside
    // or of the copy; the copy replaces the destination in one step. The source stays: the caller
    // removes it once the new folder is stored.
    [[nodiscard]] static int CopyCatalogFile(const QString& SourceDir, const QString& DestinationDir,
                                             QString* SetAsideName = nullptr);
    // Of the loaded catalogue; empty, 0 or empty without one.
    [[nodiscard]] TCatalogCategorySet GetAvailableCatalogCategory() const;
    [[nodiscard]] TDateTime GetCatalogTimeStamp() const;
    [[nodiscard]] QString GetCatalogDownloadURL() const override;
    // A new item with its patches (software) or its ASR companion (maps) linked and registered in
    // the container; for a component, the product's optional lists decide whether its web and shop
    // addresses are offered. nullptr for an identifier the catalogue does not know. The caller adds
    // the item to the container. Without LinkCompanions the item is built alone, for a comparison
    // only: nothing in the container then points at it.
    [[nodiscard]] std::unique_ptr<TAbstractCatalogItem> BuildCatalogItem(const QString& Identifier,
                                                                         bool LinkCompanions = true);
    // Always a new object; empty when the model is unknown or no catalogue is loaded.
    [[nodiscard]] std::unique_ptr<TCatalogHardwareItem> BuildHardwareItem(const QString& Identifier) const;
    [[nodiscard]] std::unique_ptr<TProduct> BuildProduct(const QString& Identifier) const;
    // Identifiers installable for the installed software and the product.
    [[nodiscard]] QStringList PopulateInstallableItems() const;
    [[nodiscard]] TCatalogItems* AvailableCatalogItems() const override { return FAvailableCatalogItems.get(); }

    // --- Packages

    // Records the packages of one folder (Recursive: and of its sub-folders not starting with ".")
    // with Location, after forgetting what was recorded there before. Links are never followed
    // and unreadable folders are skipped.
    void CollectZIPFiles(const QString& Path, bool Recursive, TMediumTypeLocation Location);
    // The same with mtlCDROM for a folder on an optical volume, else mtlHDD.
    void CollectZIPFiles(const QString& Path, bool Recursive);
    // The search folders in list order, then the download folder; not recursively.
    void ScanSearchPaths();
    // Every CD drive holding a disc, recursively.
    void ScanCDDrives();
    // Takes the search folders from the registry, scanning those that are new; folders dropped from
    // the list keep their packages.
    void UpdateSearchPaths();
    // Replaces the list by the current user's "SearchPaths"; empty when it is missing or unreadable.
    static void GetSearchPathsFromRegistry(QStringList* SearchPaths);
    // Builds and adds every identifier the container lacks and the catalogue knows.
    void AddIdentifierListToAvailableIdentifiers(const QStringList& List);

    // --- Device product and software

    // The connected device's product: named by its product file, except that a serial number
    // beginning with "MQX07" is always a "Velonix2P"; nullptr without a device, a readable
    // non-empty product file or a catalogue product of that identifier.
    [[nodiscard]] std::unique_ptr<TProduct> CheckForProduct() const;
    // The catalogue's name of the product; empty when unknown.
    [[nodiscard]] QString GetProductName(const QString& ProductID) const;
    // The regular software item on the device or an SD card (of several, the last by identifier).
    [[nodiscard]] TSoftwareItem* DetectInstalledSoftwareItem() const;
    // Of the stand-alone OS updates fitting the product and installed software, the highest version
    // (the first found of equal ones).
    [[nodiscard]] TStandAloneOSUpdateItem* GetLatestStandAloneOSUpdate() const;

    // The connected device's model and product. The setters take objects that are complete (the
    // presenter sets the model's paths and the product's picture first) and from then on only
    // read; a replacement or nullptr drops only the controller's own reference.
    [[nodiscard]] std::shared_ptr<const TCatalogHardwareItem> CatalogHardwareItem() const override;
    void SetCatalogHardwareItem(std::unique_ptr<const TCatalogHardwareItem> HardwareItem);
    [[nodiscard]] std::shared_ptr<const TProduct> Product() const override;
    void SetProduct(std::unique_ptr<const TProduct> Product);
    // The software on the device: an item of the container.
    [[nodiscard]] TSoftwareItem* InstalledSoftwareItem() const override;
    void SetInstalledSoftwareItem(TSoftwareItem* Software);

    // --- Compatibility and versions

    // With the product and installed software (or another software item).
    [[nodiscard]] bool IsCatalogItemCompatible(const TAbstractCatalogItem* CatalogItem) const override;
    [[nodiscard]] bool IsCatalogItemCompatible(const TAbstractCatalogItem* CatalogItem,
                                               const TSoftwareItem* Software) const;
    // For the device model and installed software.
    [[nodiscard]] TInstallationLocationSet GetAllowedInstallationLocations(const QString& InstallTargetName) const;
    // Appends the container's items of that class (as GetAvailableItems selects them) that fit
    // Software; nothing for nullptr.
    void GetCompatibleItems(const TSoftwareItem* Software, TCatalogItemClass ItemClass,
                            TCatalogItemList* CompatibleItems) const;
    // Appends the container's items of that class on the device or an SD card; nothing for nullptr.
    void GetInstalledItems(TCatalogItemClass ClassType, TCatalogItemList* InstalledItems) const;
    // Maps, POI packages, announcers and components (with their descendants).
    [[nodiscard]] static bool IsGroupedItem(const TAbstractCatalogItem* Item);
    [[nodiscard]] static QString GetGroupForItem(const TAbstractCatalogItem* Item);
    // The newest version, fitting Software, of the item's group among the items of its own class;
    // nullptr for an unknown or ungrouped item or without Software.
    [[nodiscard]] TAbstractCatalogItem* GetLatestCompatibleVersionForItem(const QString& Identifier,
                                                                          const TSoftwareItem* Software) const;
    // The same counting only versions with both a download and a shop address.
    [[nodiscard]] TAbstractCatalogItem*
    GetLatestCompatibleVersionForItemWithBothURLs(const QString& Identifier, const TSoftwareItem* Software) const;
    // Whether Candidate replaces Best as the newest of Group: it must be of that non-empty group;
    // it replaces no best at all, and otherwise only a best with a version that its own display
    // version is later than (CompareItemVersions).
    [[nodiscard]] static bool IsLaterInGroup(const TAbstractCatalogItem* Candidate, const TAbstractCatalogItem* Best,
                                             const QString& Group);

    // --- Breaking updates

    // Whether installing Software would make local items that fit the installed software unusable;
    // false for nullptr, patches and stand-alone OS updates.
    [[nodiscard]] bool IsBreakingUpdate(const TSoftwareItem* Software);
    // Appends the identifiers of the items of that class (maps, POI packages, announcers,
    // components) that Software would break.
    void GetBreakingElements(const TSoftwareItem* Software, TCatalogItemClass ItemClass,
                             QStringList* BreakingIdentifiers);
    // After a software change: adds the grouped local items that no longer fit but fitted the
    // software OriginalSoftwareID or one of VersionHistory; their identifiers are appended to the
    // given lists. True when anything was added.
    bool UpdateBreakingElements(const QString& OriginalSoftwareID, const QStringList& VersionHistory,
                                QStringList* NewBreakingMapItems, QStringList* NewBreakingPOIItems,
                                QStringList* NewBreakingAnouncerItems, QStringList* NewBreakingComponentItems);

private:
    // The breaking items of the last candidate, by identifier (equality as the item comparer has
    // it), so that a list never holds an item the container has freed since: maps, POI packages,
    // announcers, components. The candidate is kept by address and identifier, as an address alone
    // may be taken again by another object.
    struct TBreakingLists {
        QStringList Items[4];
        const TSoftwareItem* Software = nullptr;
        QString SoftwareIdentifier;
        [[nodiscard]] bool ComputedFor(const TSoftwareItem* Candidate) const;
    };
    // The state a question is answered with, held for its duration.
    struct TView {
        std::shared_ptr<const TCatalog> Catalog;
        std::shared_ptr<const TProduct> Product;
        std::shared_ptr<const TCatalogHardwareItem> HardwareItem;
        const TSoftwareItem* InstalledSoftware = nullptr;
    };
    [[nodiscard]] TView View() const;
    [[nodiscard]] std::shared_ptr<const TCatalog> MainCatalog() const;
    // Steps of LoadMainCatalog: the newer copy as the main catalogue; false when there is none.
    bool ReplaceMainCatalog();
    [[nodiscard]] QString DownloadFolder() const;
    void LinkPatches(TSoftwareItem& Software, const TCatalog& Catalog);
    void LinkASR(TMapItem& Map, const TCatalog& Catalog);
    // The container's item, or one built from the catalogue and added; nullptr when neither.
    TAbstractCatalogItem* FindOrAdd(const QString& Identifier, const TCatalog& Catalog);
    [[nodiscard]] TAbstractCatalogItem* LatestInGroup(const QString& Identifier, const TSoftwareItem* Software,
                                                      bool BothURLs) const;
    // With FBreakingLock held.
    void ComputeBreakingLists(const TSoftwareItem* Candidate);
    [[nodiscard]] TCatalogItemList BreakingCandidates() const;

    TFCParameter& FSettings;
    IStateSubject& FStateSubject;
    // The subject as the date source reaches it: withdrawn when the controller goes, so items and
    // catalogues that outlive it no longer ask.
    const std::shared_ptr<TStateSubjectLink> FSubjectLink;
    const std::shared_ptr<const TVariableComponentDateSource> FDateSource;
    const QString FProgramFolder;
    mutable std::mutex FLock; // the catalogue and device data below
    std::shared_ptr<const TCatalog> FMainCatalog;
    std::unique_ptr<TCatalogItems> FAvailableCatalogItems;
    std::shared_ptr<const TCatalogHardwareItem> FCatalogHardwareItem;
    std::shared_ptr<const TProduct> FProduct;
    TSoftwareItem* FInstalledSoftwareItem = nullptr;

    std::mutex FBreakingLock;
    TBreakingLists FBreaking;
};
