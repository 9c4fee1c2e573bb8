/*
 * Builds the item lists and the display rows of the catalogue views: maps, POIs, KML POIs, tours,
 * announcers and software. Each Collect function takes the container's items of one class, drops
 * the hidden ones and those its view's predicate rejects, optionally applies rule R and rule S,
 * and appends the rest once per identifier. Some then append breaking updates. Rule S and the
 * breaking additions change the items' location records, so a Collect call changes the online
 * flags that a later Build call shows for the same items. Each Build function turns a list into
 * rows: baseRow fills the fields every view shares, and the view's own lambda adds or overwrites
 * its columns.
 */
#include "app/main/UCatalogViewItems.h"
#include "app/core/UMainPresenterSeams.h"
#include "app/core/USpaceAccounting.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UGenericItemVersion.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "foundation/ULanguage.h"

#include <QSet>
#include <functional>

namespace {

using TLookup = TAbstractCatalogItem* (TCatalogController::*)(const QString&, const TSoftwareItem*) const;

// Item must not be null: every caller passes an item taken from the container or a list.
bool on(const TAbstractCatalogItem* Item, TMediumTypeLocation Location) {
    return Item->IsAvailableOn(Location);
}

// The three software classes, used by IsItemHidden to let software, patches and OS updates stay
// visible when no software is installed.
bool isSoftwareItem(const TAbstractCatalogItem* Item) {
    const TCatalogItemClass c = Item->ItemClass();
    return c == cicSoftware || c == cicPatch || c == cicStandAloneOSUpdate;
}

bool isComponentItem(const TAbstractCatalogItem* Item) {
    return Item->ItemClass() == cicComponent || Item->ItemClass() == cicVariableComponent;
}

// Of the class as the selections of the container have it (components include variable ones).
bool isOfClass(const TAbstractCatalogItem* Item, TCatalogItemClass ItemClass) {
    // For example, a cicVariableComponent item asked for cicComponent matches. Any other class
    // must be equal exactly.
    return ItemClass == cicComponent ? isComponentItem(Item) : Item->ItemClass() == ItemClass;
}

// The container's items of the classes, in identifier order.
TCatalogItemDictionary available(const TCatalogViewSource& Source, std::initializer_list<TCatalogItemClass> Classes) {
    TCatalogItemDictionary items;
    // A missing container yields an empty dictionary. Each class adds into the same dictionary.
    if (const TCatalogItems* container = Source.Controller.AvailableCatalogItems())
        for (const TCatalogItemClass itemClass : Classes)
            container->GetAvailableItems(itemClass, &items);
    return items;
}

// Appends to a list each identifier once, as AddUniqueItem does, without scanning the list for
// every item: a view collects tens of thousands.
class TUniqueAppender {
public:
    explicit TUniqueAppender(TCatalogItemList& List) : FList(List) {
        // The set is seeded from the list, so identifiers appended before the appender was made
        // are not added again. Anything appended to the list later by other means is not seen, so
        // an appender must be made after such appends.
        FSeen.reserve(List.size());
        for (const TAbstractCatalogItem* item : std::as_const(List))
            if (item)
                FSeen.insert(item->Identifier());
    }
    void Add(TAbstractCatalogItem* Item) {
        // One hash lookup per item instead of a scan of the whole list.
        if (Item && !FSeen.contains(Item->Identifier())) {
            FSeen.insert(Item->Identifier());
            FList.append(Item);
        }
    }

private:
    TCatalogItemList& FList;
    QSet<QString> FSeen;
};

// Rule R: an incompatible item stays only on the PC while no device is there, or on the device.
bool keptByIncompatibilityRule(const TCatalogViewSource& Source, const TAbstractCatalogItem* Item) {
    // Compatible items always pass. For an incompatible map only on the PC, it is kept with no
    // device connected and dropped once one is connected.
    if (Source.Controller.IsCatalogItemCompatible(Item))
        return true;
    return (on(Item, mtlHDD) && !Source.DeviceConnected) || on(Item, mtlPDA) || on(Item, mtlExtSD);
}

// Rule S: an item both on the web and in the shop is offered through the shop only. The item
// itself loses its web record (a catalogue reload makes it anew).
void applyShopRule(TAbstractCatalogItem* Item) {
    // The change is made on the shared catalogue item, so baseRow later reports it as shop-only
    // and not online.
    if (on(Item, mtlWeb) && on(Item, mtlShop))
        Item->RemoveAvailableOnFlag(mtlWeb, {}, false);
}

// The breaking additions: for each identifier the breaking-update file lists for the class, the
// latest compatible version for the installed software, offered for download.
void addBreakingItems(const TCatalogViewSource& Source, TCatalogItemClass ItemClass, TLookup Lookup,
                      TCatalogItemList& Items) {
    // Without a breaking-update file, nothing is added.
    if (!Source.Updates)
        return;
    QStringList identifiers;
    Source.Updates->ReadBreakingSection(ItemClass, identifiers);
    const TSoftwareItem* software = Source.Controller.InstalledSoftwareItem();
    TUniqueAppender appender(Items);
    for (const QString& identifier : std::as_const(identifiers)) {
        // The lookup is one of the controller's methods, asked against the installed software,
        // which may be nullptr.
        TAbstractCatalogItem* item = (Source.Controller.*Lookup)(identifier, software);
        // The lookup may return an item of another class than the section it was listed under.
        // Such items are skipped.
        if (!item || !isOfClass(item, ItemClass))
            continue;
        // Without a download address a web record would offer a download that cannot start.
        const QString url = item->DownloadURL();
        if (url.isEmpty())
            continue;
        // The web record keyed by the URL is added before the duplicate check, so an item already
        // in the list gets it as well.
        item->AddAvailableOnFlag(url, mtlWeb);
        appender.Add(item);
    }
}

// Every item of the class that is not hidden and that Keep accepts, with rule R when asked and
// rule S when asked.
template <typename TKeep>
void collect(const TCatalogViewSource& Source, TCatalogItemClass ItemClass, bool RuleR, bool RuleS,
             TCatalogItemList& Items, TKeep Keep) {
    const TCatalogItemDictionary items = available(Source, {ItemClass});
    TUniqueAppender appender(Items);
    for (TAbstractCatalogItem* item : items) {
        // Hidden items are dropped before the view's own predicate is asked.
        if (IsItemHidden(Source, item) || !Keep(item))
            continue;
        // IsItemHidden already drops incompatible items found neither on the device nor on the PC.
        // So rule R only additionally drops incompatible items found on the PC alone while a
        // device is connected.
        if (RuleR && !keptByIncompatibilityRule(Source, item))
            continue;
        // Rule S is applied only to items that are kept.
        if (RuleS)
            applyShopRule(item);
        appender.Add(item);
    }
}

// A product names its components without regard to letter case.
TAbstractCatalogItem* findComponent(const TCatalogItems& Container, const QString& Identifier) {
    // Find may return an item of another class with that identifier, hence the class check before
    // the case-insensitive scan.
    if (TAbstractCatalogItem* item = Container.Find(Identifier); item && isComponentItem(item))
        return item;
    TCatalogItemDictionary components;
    Container.GetAvailableItems(cicComponent, &components);
    for (TAbstractCatalogItem* item : std::as_const(components))
        if (item->Identifier().compare(Identifier, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

// The predicate for views that take every item that is not hidden.
bool always(const TAbstractCatalogItem*) {
    return true;
}

// The fields every view shows; the flags of IncompatibleShown on Rows.
TDOCatalogItem baseRow(const TCatalogController& Controller, TAbstractCatalogItem* Item, const QString& LanguageCode,
                       TCatalogViewRows& Rows) {
    TDOCatalogItem row;
    row.Identifier = Item->Identifier();
    row.IsCompatible = Controller.IsCatalogItemCompatible(Item);
    row.Name = Item->GetDisplayName(LanguageCode);
    row.Version = Item->GetDisplayVersion();
    row.ShopURL = Item->ShopUrl();
    // Companion maps are included; the package's declared room is not. A size of zero or less
    // shows as 0.
    const qint64 size = GetItemRequiredSpace(Controller, Item);
    row.Size = size > 0 ? size : 0;
    row.OnDevice = on(Item, mtlPDA);
    row.OnSDCard = on(Item, mtlExtSD);
    row.OnPC = on(Item, mtlHDD);
    // An item on the web and in the shop that is not available locally counts as an online update.
    // For example, web plus shop without a local copy gives OnLineUpdate true and OnLine false;
    // web alone gives OnLine true.
    row.OnLineUpdate = on(Item, mtlWeb) && on(Item, mtlShop) && !Item->IsLocallyAvailable();
    row.OnLine = on(Item, mtlWeb) && !row.OnLineUpdate;
    row.OnDVD = on(Item, mtlCDROM);
    row.InShop = on(Item, mtlShop);
    // The flag is only ever set, never cleared, so one such row marks the whole view.
    if (!row.IsCompatible && (row.OnDevice || row.OnSDCard))
        Rows.IncompatibleShown = true;
    return row;
}

template <typename TFill>
TCatalogViewRows build(const TCatalogController& Controller, const TCatalogItemList& Items, const QString& LanguageCode,
                       TFill Fill) {
    TCatalogViewRows rows;
    rows.Rows.reserve(Items.size());
    for (TAbstractCatalogItem* item : Items) {
        TDOCatalogItem row = baseRow(Controller, item, LanguageCode, rows);
        // Fill runs after baseRow, so it may overwrite shared fields such as Name, Size and
        // Version.
        Fill(item, row, rows);
        rows.Rows.append(std::move(row));
    }
    return rows;
}

} // namespace

bool AddUniqueItem(TCatalogItemList& List, TAbstractCatalogItem* Item) {
    // Returns false for nullptr or for an item that the comparer finds equal to one already
    // present, and true once appended. Each call scans the whole list.
    if (!Item)
        return false;
    for (const TAbstractCatalogItem* present : std::as_const(List))
        if (TAbstractCatalogItemComparer::Compare(present, Item) == 0)
            return false;
    List.append(Item);
    return true;
}

bool IsItemHidden(const TCatalogViewSource& Source, const TAbstractCatalogItem* Item) {
    // An incompatible item found neither on the device nor on the PC is always hidden. Any item
    // with a device, PC, CD or shop record is shown.
    const bool onDevice = on(Item, mtlPDA) || on(Item, mtlExtSD);
    if (!Source.Controller.IsCatalogItemCompatible(Item) && !onDevice && !on(Item, mtlHDD))
        return true;
    if (onDevice || on(Item, mtlHDD) || on(Item, mtlCDROM) || on(Item, mtlShop))
        return false;
    // For an item only on the web, the result depends on this check. It is hidden with no device
    // connected. It is also hidden when no software is installed, unless the item is software or a
    // component; a web-only map, for example, is then hidden.
    const bool noSource = !Source.DeviceConnected || (Source.Controller.InstalledSoftwareItem() == nullptr &&
                                                      !isSoftwareItem(Item) && !isComponentItem(Item));
    return !on(Item, mtlWeb) || noSource;
}

namespace {
// LatestOSUpdate is asked only for a stand-alone OS update, and at most once: finding the latest
// goes through every software item of the catalogue.
bool softwareItemHidden(const TCatalogViewSource& Source, const TAbstractCatalogItem* Item,
                        const TAbstractCatalogItem* LatestPatch,
                        const std::function<const TStandAloneOSUpdateItem*()>& LatestOSUpdate) {
    const TSoftwareItem* installed = Source.Controller.InstalledSoftwareItem();
    // The installed version itself is hidden here, because CollectSoftwareItems adds it first on
    // its own.
    if (installed && installed->Identifier() == Item->Identifier())
        return true;
    switch (Item->ItemClass()) {
    case cicStandAloneOSUpdate: {
        // An OS update already on the device flash is hidden. Otherwise it is shown only when its
        // version number equals the latest one's; with no latest update, it is hidden.
        if (on(Item, mtlPDA))
            return true;
        const TStandAloneOSUpdateItem* latest = LatestOSUpdate();
        return !latest || static_cast<const TSoftwareItem*>(Item)->VersionNumber() != latest->VersionNumber();
    }
    case cicPatch: {
        const TSoftwareItem* patchFor = static_cast<const TPatchItem*>(Item)->PatchFor();
        // A patch is shown only when it is the given LatestPatch, belongs to the installed
        // software and is not on the device. With LatestPatch nullptr, as in step 2, every patch
        // is hidden.
        const bool belongs = installed && patchFor && patchFor->Identifier() == installed->Identifier();
        return !(LatestPatch == Item && belongs && !on(Item, mtlPDA));
    }
    default:
        // Software versions and components are never hidden by this check.
        return false;
    }
}

// The latest stand-alone OS update, looked up on the first question and kept for the rest.
class TLatestOSUpdate {
public:
    explicit TLatestOSUpdate(const TCatalogViewSource& Source) : FSource(Source) {}
    const TStandAloneOSUpdateItem* operator()() {
        // FLooked also caches a nullptr result, so a catalogue without any such update is searched
        // only once.
        if (!FLooked) {
            FLatest = FSource.Controller.GetLatestStandAloneOSUpdate();
            FLooked = true;
        }
        return FLatest;
    }

private:
    const TCatalogViewSource& FSource;
    const TStandAloneOSUpdateItem* FLatest = nullptr;
    bool FLooked = false;
};
} // namespace

bool IsSoftwareItemHidden(const TCatalogViewSource& Source, const TAbstractCatalogItem* Item,
                          const TAbstractCatalogItem* LatestPatch) {
    TLatestOSUpdate latest(Source);
    // std::ref makes the std::function call this cache rather than a copy of it.
    return softwareItemHidden(Source, Item, LatestPatch, std::ref(latest));
}

void CollectInstalledMapItems(const TCatalogViewSource& Source, TCatalogItemList& Items) {
    // Installed maps are those on the device flash or on a card.
    collect(Source, cicMap, false, true, Items,
            [](const TAbstractCatalogItem* Item) { return on(Item, mtlPDA) || on(Item, mtlExtSD); });
}

void CollectAvailableMapItems(const TCatalogViewSource& Source, TCatalogItemList& Items) {
    // Shop maps come first, then the breaking maps found by the lookup that needs both URLs.
    collect(Source, cicMap, false, true, Items, [](const TAbstractCatalogItem* Item) { return on(Item, mtlShop); });
    addBreakingItems(Source, cicMap, &TCatalogController::GetLatestCompatibleVersionForItemWithBothURLs, Items);
}

void CollectAdditionalMapItems(const TCatalogViewSource& Source, TCatalogItemList& Items) {
    collect(Source, cicMap, false, false, Items, [&Source](const TAbstractCatalogItem* Item) {
        // Incompatible maps are kept only on the PC with no device connected. For example, a map
        // in the shop and on a CD passes, while a map only in the shop, or in the shop and on the
        // web, does not.
        if (!Source.Controller.IsCatalogItemCompatible(Item) && !(on(Item, mtlHDD) && !Source.DeviceConnected))
            return false;
        if (on(Item, mtlPDA) || on(Item, mtlExtSD))
            return false;
        if (on(Item, mtlShop) && !on(Item, mtlHDD) && !on(Item, mtlWeb) && !on(Item, mtlCDROM))
            return false;
        return !(on(Item, mtlShop) && on(Item, mtlWeb));
    });
    addBreakingItems(Source, cicMap, &TCatalogController::GetLatestCompatibleVersionForItemWithBothURLs, Items);
}

void CollectPOIItems(const TCatalogViewSource& Source, TCatalogItemList& Items) {
    // POIs take every item that is not hidden, under both rules.
    collect(Source, cicPOI, true, true, Items, always);
    addBreakingItems(Source, cicPOI, &TCatalogController::GetLatestCompatibleVersionForItem, Items);
}

void CollectKMLPOIItems(const TCatalogViewSource& Source, TCatalogItemList& Items) {
    // KML POIs apply only rule R and get no breaking additions.
    collect(Source, cicKMLPOI, true, false, Items, always);
}

void CollectTourItems(const TCatalogViewSource& Source, TCatalogItemList& Items) {
    // Tours, like KML POIs, apply only rule R and get no breaking additions.
    collect(Source, cicTour, true, false, Items, always);
}

void CollectAnnouncerItems(const TCatalogViewSource& Source, TCatalogItemList& Items) {
    // Announcers apply both rules and get breaking additions, like POIs.
    collect(Source, cicAnnouncer, true, true, Items, always);
    addBreakingItems(Source, cicAnnouncer, &TCatalogController::GetLatestCompatibleVersionForItem, Items);
}

void CollectSoftwareItems(const TCatalogViewSource& Source, TCatalogItemList& Items) {
    // Step 1: the installed software first, its latest patch, the product's optional components.
    if (TSoftwareItem* installed = Source.Controller.InstalledSoftwareItem()) {
        // The installed software is listed whether or not IsItemHidden would hide it.
        AddUniqueItem(Items, installed);
        TPatchItem* patch = installed->GetLatestPatch();
        // Passing the patch as its own LatestPatch lets softwareItemHidden accept it when it
        // belongs to the installed software.
        if (patch && !on(patch, mtlPDA) && !IsItemHidden(Source, patch) && !IsSoftwareItemHidden(Source, patch, patch))
            AddUniqueItem(Items, patch);
    }
    if (const std::shared_ptr<const TProduct> product = Source.Controller.Product()) {
        if (const TCatalogItems* container = Source.Controller.AvailableCatalogItems()) {
            // The lists are taken in this order, and AddUniqueItem drops identifiers repeated
            // across them.
            for (const QStringList* list : {&product->OptionalComponentsOffline(), &product->OptionalComponentsOnline(),
                                            &product->OptionalComponentsShop()}) {
                for (const QString& identifier : *list) {
                    TAbstractCatalogItem* item = findComponent(*container, identifier);
                    if (!item || !isComponentItem(item) || IsItemHidden(Source, item))
                        continue;
                    applyShopRule(item);
                    AddUniqueItem(Items, item);
                }
            }
        }
        // Breaking components are added only while a product is known.
        addBreakingItems(Source, cicComponent, &TCatalogController::GetLatestCompatibleVersionForItem, Items);
    }
    // Step 2: software versions, patches and stand-alone OS updates (patches only come in step 1).
    const TCatalogItemDictionary items = available(Source, {cicSoftware, cicPatch, cicStandAloneOSUpdate});
    // Made after step 1, so the installed software, its patch and the components are not listed
    // twice.
    TUniqueAppender appender(Items);
    // One cache serves the whole loop, so the latest OS update is looked up at most once per call.
    TLatestOSUpdate latest(Source);
    for (TAbstractCatalogItem* item : items) {
        if (IsItemHidden(Source, item) || softwareItemHidden(Source, item, nullptr, std::ref(latest)) ||
            !keptByIncompatibilityRule(Source, item))
            continue;
        appender.Add(item);
    }
}

TCatalogViewRows BuildMapDataObjects(const TCatalogController& Controller, const TCatalogItemList& Items,
                                     const QString& LanguageCode) {
    // The texts are looked up once for all rows.
    const QString majorRoads = LanguageText("String_Major_Roads");
    const QString detailed = LanguageText("String_Detailed_Map");
    return build(Controller, Items, LanguageCode,
                 [&](TAbstractCatalogItem* Item, TDOCatalogItem& Row, TCatalogViewRows&) {
                     Row.Coverage = Item->GetDescription(LanguageCode);
                     // Rows of other classes or other map types keep the MapType that baseRow
                     // left.
                     if (const auto* map = dynamic_cast<const TMapItem*>(Item)) {
                         if (map->MapType() == mtMajorRoads)
                             Row.MapType = majorRoads;
                         else if (map->MapType() == mtDetails)
                             Row.MapType = detailed;
                     }
                 });
}

TCatalogViewRows BuildPOIDataObjects(const TCatalogController& Controller, const TCatalogItemList& Items,
                                     const QString& LanguageCode) {
    return build(Controller, Items, LanguageCode,
                 [&](TAbstractCatalogItem* Item, TDOCatalogItem& Row, TCatalogViewRows& Rows) {
                     Row.Description = Item->GetDescription(LanguageCode);
                     // When the display name is blank, the plain name is used instead.
                     if (Row.Name.trimmed().isEmpty())
                         Row.Name = Item->Name();
                     if (const auto* poi = dynamic_cast<const TPOIItem*>(Item))
                         Row.Coverage = poi->GetCoverage(LanguageCode);
                     // Set when at least one row has a description that is not blank.
                     if (!Row.Description.trimmed().isEmpty())
                         Rows.AnyDescription = true;
                 });
}

TCatalogViewRows BuildTourDataObjects(const TCatalogController& Controller, const TCatalogItemList& Items,
                                      const QString& LanguageCode) {
    return build(Controller, Items, LanguageCode,
                 [&](TAbstractCatalogItem* Item, TDOCatalogItem& Row, TCatalogViewRows&) {
                     if (const auto* tour = dynamic_cast<const TTourItem*>(Item)) {
                         Row.Region = tour->GetRegion(LanguageCode);
                         // GenericItemVersion is dereferenced without a check.
                         Row.Content = tour->GenericItemVersion()->GetDescription(LanguageCode);
                     }
                 });
}

TCatalogViewRows BuildAnnouncerDataObjects(const TCatalogController& Controller, const TCatalogItemList& Items,
                                           const QString& LanguageCode) {
    return build(Controller, Items, LanguageCode,
                 [](TAbstractCatalogItem* Item, TDOCatalogItem& Row, TCatalogViewRows&) {
                     // Rows of any other class keep the Language that baseRow left.
                     if (const auto* announcer = dynamic_cast<const TAnnouncerItem*>(Item))
                         Row.Language = announcer->Language();
                 });
}

TCatalogViewRows BuildSoftwareDataObjects(const TCatalogController& Controller, const TCatalogItemList& Items,
                                          const QString& LanguageCode) {
    // Carried from row to row, so this relies on list order. A patch or component row takes the
    // identifier of the last regular software row before it, or an empty string if there is none.
    // For example, [installed, patch, component] from step 1 gives both the installed software's
    // identifier.
    QString lastSoftware;
    return build(Controller, Items, LanguageCode,
                 [&](TAbstractCatalogItem* Item, TDOCatalogItem& Row, TCatalogViewRows&) {
                     Row.Description = Item->GetDescription(LanguageCode);
                     if (TAbstractCatalogItem::IsRegularSoftwareItem(Item)) {
                         lastSoftware = Item->Identifier();
                         if (TPatchItem* patch = static_cast<TSoftwareItem*>(Item)->GetLatestInstalledPatch()) {
                             // A plain sum of the two catalogue sizes, unlike baseRow's figure.
                             // The version shown is the patch's.
                             Row.Size = Item->GetSize() + patch->GetSize();
                             Row.Version = patch->GetDisplayVersion();
                         }
                     } else if (Item->ItemClass() == cicPatch || isComponentItem(Item)) {
                         Row.ParentID = lastSoftware;
                     }
                 });
}
