// Building items with their companions, compatibility with the connected device, and the newest
// version of an item's group.
#include "device/controller/UCatalogController.h"

#include "device/base/UVersionCompare.h"
#include "device/catalog/UCatalog.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"

namespace {
// Matches regardless of case, so "Ab12" on a product list matches a component whose identifier is
// "AB12".
bool listsIdentifier(const QStringList& List, const QString& Identifier) {
    return List.contains(Identifier, Qt::CaseInsensitive);
}

// Components the product offers only offline lose their web and shop addresses, those offered
// online their shop address, those sold in the shop their download address. Each list applies on
// its own: a component on two lists loses what each of them takes.
void restrictComponentOffers(TComponentItem& Component, const TProduct& Product) {
    const QString& id = Component.Identifier();
    if (listsIdentifier(Product.OptionalComponentsOffline(), id)) {
        Component.RemoveAvailableOnFlag(mtlWeb, {}, false);
        Component.RemoveAvailableOnFlag(mtlShop, {}, false);
    }
    if (listsIdentifier(Product.OptionalComponentsOnline(), id))
        Component.RemoveAvailableOnFlag(mtlShop, {}, false);
    if (listsIdentifier(Product.OptionalComponentsShop(), id))
        Component.RemoveAvailableOnFlag(mtlWeb, {}, false);
}
} // namespace

// Returns null when the view has no catalog or the catalog builds nothing for the identifier.
// Software gets its patches, and a map its ASR map, only when LinkCompanions is set. Components
// are trimmed to the product's offer lists whenever a product is in view. Companions are found or
// added through FindOrAdd, which builds through the catalog directly, so a patch or ASR map added
// that way gets no companions or offer trimming of its own.
std::unique_ptr<TAbstractCatalogItem> TCatalogController::BuildCatalogItem(const QString& Identifier,
                                                                           bool LinkCompanions) {
    const TView view = View();
    if (!view.Catalog)
        return nullptr;
    std::unique_ptr<TAbstractCatalogItem> item = view.Catalog->BuildCatalogItem(Identifier);
    if (!item)
        return nullptr;
    switch (item->ItemClass()) {
    case cicSoftware:
        if (LinkCompanions)
            LinkPatches(static_cast<TSoftwareItem&>(*item), *view.Catalog);
        break;
    case cicComponent:
    case cicVariableComponent:
        if (view.Product)
            restrictComponentOffers(static_cast<TComponentItem&>(*item), *view.Product);
        break;
    case cicMap:
        if (LinkCompanions)
            LinkASR(static_cast<TMapItem&>(*item), *view.Catalog);
        break;
    default:
        break;
    }
    return item;
}

// An item already in the available list is returned as it is. Otherwise one is built and added.
// The raw pointer is read before AddItem, because AddItem is handed the owning pointer. Null when
// building fails or AddItem refuses the item.
TAbstractCatalogItem* TCatalogController::FindOrAdd(const QString& Identifier, const TCatalog& Catalog) {
    if (TAbstractCatalogItem* found = FAvailableCatalogItems->Find(Identifier))
        return found;
    std::unique_ptr<TAbstractCatalogItem> built = Catalog.BuildCatalogItem(Identifier);
    TAbstractCatalogItem* item = built.get();
    return built && FAvailableCatalogItems->AddItem(built) ? item : nullptr;
}

// Each Identifier under Patches/PatchItem/GenericItemVersion in the software's XML is resolved
// through FindOrAdd. The link is made both ways: the patch learns its software and the software
// lists the patch. A software item without an XML node is left unchanged.
void TCatalogController::LinkPatches(TSoftwareItem& Software, const TCatalog& Catalog) {
    const TXMLNode element = Software.XMLNode();
    if (!element)
        return;
    for (const TXMLNode& identifier :
         TXMLHelper::GetSubNodeList(element, QStringLiteral("Patches/PatchItem/GenericItemVersion/Identifier"))) {
        TAbstractCatalogItem* item = FindOrAdd(TXMLHelper::GetTextContent(identifier), Catalog);
        // An identifier that resolves to another class is skipped, but if FindOrAdd just built it,
        // it stays in the available list.
        if (!item || item->ItemClass() != cicPatch)
            continue;
        auto* patch = static_cast<TPatchItem*>(item);
        patch->SetPatchFor(&Software);
        Software.AddPatch(patch);
    }
}

void TCatalogController::LinkASR(TMapItem& Map, const TCatalog& Catalog) {
    // Cleared first, so that a map whose XML has no ASR entry, or names an item that is not an ASR
    // map, ends with no ASR map rather than one from an earlier build.
    Map.SetASR(nullptr);
    const TXMLNode element = Map.XMLNode();
    if (!element)
        return;
    const TXMLNode identifier = TXMLHelper::GetSubNode(element, QStringLiteral("ASR/Identifier"));
    if (!identifier)
        return;
    TAbstractCatalogItem* item = FindOrAdd(TXMLHelper::GetTextContent(identifier), Catalog);
    if (!item || item->ItemClass() != cicASRMap)
        return;
    auto* asr = static_cast<TASRMapItem*>(item);
    asr->SetASRFor(&Map);
    Map.SetASR(asr);
}

// False when there is no catalog or no item. Otherwise compatibility is judged against the viewed
// product and the installed software.
bool TCatalogController::IsCatalogItemCompatible(const TAbstractCatalogItem* CatalogItem) const {
    const TView view = View();
    return view.Catalog && CatalogItem &&
           view.Catalog->IsCatalogItemCompatible(CatalogItem, view.Product.get(), view.InstalledSoftware);
}

// Same as the overload above, but judged against the given software instead of the installed one.
bool TCatalogController::IsCatalogItemCompatible(const TAbstractCatalogItem* CatalogItem,
                                                 const TSoftwareItem* Software) const {
    const TView view = View();
    return view.Catalog && CatalogItem &&
           view.Catalog->IsCatalogItemCompatible(CatalogItem, view.Product.get(), Software);
}

// An empty set when there is no catalog.
TInstallationLocationSet TCatalogController::GetAllowedInstallationLocations(const QString& InstallTargetName) const {
    const TView view = View();
    return view.Catalog ? view.Catalog->GetAllowedInstallationLocations(view.HardwareItem.get(), view.InstalledSoftware,
                                                                        InstallTargetName)
                        : TInstallationLocationSet();
}

// Appends to CompatibleItems without clearing it, so the caller's entries are kept. Only available
// items of ItemClass are tested, each against Software.
void TCatalogController::GetCompatibleItems(const TSoftwareItem* Software, TCatalogItemClass ItemClass,
                                            TCatalogItemList* CompatibleItems) const {
    if (!CompatibleItems)
        return;
    TCatalogItemDictionary items;
    FAvailableCatalogItems->GetAvailableItems(ItemClass, &items);
    for (TAbstractCatalogItem* item : std::as_const(items))
        if (IsCatalogItemCompatible(item, Software))
            CompatibleItems->append(item);
}

// Appends only the available items of ClassType that are flagged as installed. The list is not
// cleared first.
void TCatalogController::GetInstalledItems(TCatalogItemClass ClassType, TCatalogItemList* InstalledItems) const {
    if (!InstalledItems)
        return;
    TCatalogItemDictionary items;
    FAvailableCatalogItems->GetAvailableItems(ClassType, &items, {aifInstalledOnly});
    for (TAbstractCatalogItem* item : std::as_const(items))
        InstalledItems->append(item);
}

// These cases must stay the same as those in GetGroupForItem; LatestInGroup only looks for a group
// when this returns true.
bool TCatalogController::IsGroupedItem(const TAbstractCatalogItem* Item) {
    if (!Item)
        return false;
    switch (Item->ItemClass()) {
    case cicMap:
    case cicASRMap:
    case cicPOI:
    case cicKMLPOI:
    case cicAnnouncer:
    case cicComponent:
    case cicVariableComponent:
        return true;
    default:
        return false;
    }
}

// Null items and classes outside the switch have an empty group, which IsLaterInGroup never
// matches.
QString TCatalogController::GetGroupForItem(const TAbstractCatalogItem* Item) {
    if (!Item)
        return {};
    switch (Item->ItemClass()) {
    case cicMap:
    case cicASRMap:
        return static_cast<const TMapItem*>(Item)->Group();
    case cicPOI:
    case cicKMLPOI:
        return static_cast<const TPOIItem*>(Item)->Group();
    case cicAnnouncer:
        return static_cast<const TAnnouncerItem*>(Item)->Group();
    case cicComponent:
    case cicVariableComponent:
        return static_cast<const TComponentItem*>(Item)->Group();
    default:
        return {};
    }
}

// A candidate outside Group, or any candidate when Group is empty, never wins. The first in-group
// candidate wins when there is no best yet. After that, a candidate replaces the best only when
// the best has a display version and CompareItemVersions rates the candidate's above it. For
// example, best "2.1" and candidate "2.3" gives a result above zero, so the candidate wins. A best
// with an empty version is never replaced.
bool TCatalogController::IsLaterInGroup(const TAbstractCatalogItem* Candidate, const TAbstractCatalogItem* Best,
                                        const QString& Group) {
    if (!Candidate || Group.isEmpty() || GetGroupForItem(Candidate) != Group)
        return false;
    if (!Best)
        return true;
    const QString bestVersion = Best->GetDisplayVersion();
    return !bestVersion.isEmpty() && CompareItemVersions(Candidate->GetDisplayVersion(), bestVersion) > 0;
}

// The named item must be in the available list and belong to a grouped class. Candidates are the
// compatible items of its class, and the best in its group is returned; this may be the item
// itself. Because the comparison is strict, the first of several equal versions in list order is
// kept. Null when no compatible candidate is in the group.
TAbstractCatalogItem* TCatalogController::LatestInGroup(const QString& Identifier, const TSoftwareItem* Software,
                                                        bool BothURLs) const {
    const TAbstractCatalogItem* item = FAvailableCatalogItems->Find(Identifier);
    if (!item || !Software || !IsGroupedItem(item))
        return nullptr;
    const QString group = GetGroupForItem(item);
    TCatalogItemList candidates;
    GetCompatibleItems(Software, item->ItemClass(), &candidates);
    TAbstractCatalogItem* best = nullptr;
    for (TAbstractCatalogItem* candidate : std::as_const(candidates)) {
        // With BothURLs, a candidate missing either its download URL or its shop URL is passed
        // over, even if it has the newest version.
        if (BothURLs && (candidate->DownloadURL().isEmpty() || candidate->ShopUrl().isEmpty()))
            continue;
        if (IsLaterInGroup(candidate, best, group))
            best = candidate;
    }
    return best;
}

TAbstractCatalogItem* TCatalogController::GetLatestCompatibleVersionForItem(const QString& Identifier,
                                                                            const TSoftwareItem* Software) const {
    return LatestInGroup(Identifier, Software, false);
}

TAbstractCatalogItem*
TCatalogController::GetLatestCompatibleVersionForItemWithBothURLs(const QString& Identifier,
                                                                  const TSoftwareItem* Software) const {
    return LatestInGroup(Identifier, Software, true);
}
