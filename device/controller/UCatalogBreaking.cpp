// Local items that a software update would make unusable ("breaking" items).
#include "device/controller/UCatalogController.h"

#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {
// The classes breaking lists are kept for, in the order the presenter writes them.
constexpr TCatalogItemClass BreakingClasses[] = {cicMap, cicPOI, cicAnnouncer, cicComponent};
// Length of FBreaking.Items and of the output array in UpdateBreakingElements, both indexed by
// breakingIndex.
constexpr int BreakingClassCount = int(std::size(BreakingClasses));

// A class and its descendant share one list (cicASRMap with cicMap, cicKMLPOI with cicPOI,
// cicVariableComponent with cicComponent); -1 for every other class.
int breakingIndex(TCatalogItemClass ItemClass) {
    switch (ItemClass) {
    case cicMap:
    case cicASRMap:
        return 0;
    case cicPOI:
    case cicKMLPOI:
        return 1;
    case cicAnnouncer:
        return 2;
    case cicComponent:
    case cicVariableComponent:
        return 3;
    default:
        return -1;
    }
}
} // namespace

// Current only for the same address and, for a non-null candidate, the same identifier. nullptr
// matches the initial state, so asking first with no candidate gives empty lists with nothing
// computed.
bool TCatalogController::TBreakingLists::ComputedFor(const TSoftwareItem* Candidate) const {
    return Candidate == Software && (!Candidate || Candidate->Identifier() == SoftwareIdentifier);
}

// The dictionary is emptied before each class, so each lookup starts empty; the result follows
// BreakingClasses order.
TCatalogItemList TCatalogController::BreakingCandidates() const {
    TCatalogItemDictionary items;
    TCatalogItemList result;
    // Maps without ASR companions, catalogue POI packages without KML ones, announcers, components.
    for (const TCatalogItemClass itemClass : BreakingClasses) {
        items.clear();
        FAvailableCatalogItems->GetAvailableItems(itemClass, &items);
        for (TAbstractCatalogItem* item : std::as_const(items))
            result.append(item);
    }
    return result;
}

// Recomputed only when the candidate changes. An item breaks when it is locally available, fits
// the installed software and does not fit the candidate.
void TCatalogController::ComputeBreakingLists(const TSoftwareItem* Candidate) {
    if (FBreaking.ComputedFor(Candidate))
        return;
    for (QStringList& list : FBreaking.Items)
        list.clear();
    for (const TAbstractCatalogItem* item : BreakingCandidates())
        if (item->IsLocallyAvailable() && IsCatalogItemCompatible(item) && !IsCatalogItemCompatible(item, Candidate))
            FBreaking.Items[breakingIndex(item->ItemClass())].append(item->Identifier());
    FBreaking.Software = Candidate;
    FBreaking.SoftwareIdentifier = Candidate ? Candidate->Identifier() : QString();
}

// Only cicSoftware is judged; patches and stand-alone OS updates return false before the lock is
// taken.
bool TCatalogController::IsBreakingUpdate(const TSoftwareItem* Software) {
    if (!Software || Software->ItemClass() != cicSoftware)
        return false;
    const std::lock_guard guard(FBreakingLock);
    ComputeBreakingLists(Software);
    return std::any_of(std::begin(FBreaking.Items), std::end(FBreaking.Items),
                       [](const QStringList& list) { return !list.isEmpty(); });
}

// Appends to the caller's list without clearing it.
void TCatalogController::GetBreakingElements(const TSoftwareItem* Software, TCatalogItemClass ItemClass,
                                             QStringList* BreakingIdentifiers) {
    if (!BreakingIdentifiers)
        return;
    const std::lock_guard guard(FBreakingLock);
    ComputeBreakingLists(Software);
    // The four classes themselves; a descendant class asked for directly has no list.
    const int index = breakingIndex(ItemClass);
    // Rejects a descendant class: cicKMLPOI maps to index 1, but BreakingClasses[1] is cicPOI, so
    // nothing is appended.
    if (index >= 0 && BreakingClasses[index] == ItemClass)
        *BreakingIdentifiers += FBreaking.Items[index];
}

// Extends the current lists in place; the recorded candidate stays and nothing is recomputed.
bool TCatalogController::UpdateBreakingElements(const QString& OriginalSoftwareID, const QStringList& VersionHistory,
                                                QStringList* NewBreakingMapItems, QStringList* NewBreakingPOIItems,
                                                QStringList* NewBreakingAnouncerItems,
                                                QStringList* NewBreakingComponentItems) {
    // The software versions the device had, oldest decision first. One the container lacks is
    // built for the comparison alone and freed afterwards.
    std::vector<std::unique_ptr<TAbstractCatalogItem>> built;
    QList<const TSoftwareItem*> earlier;
    // The original software first, then the history in the given order.
    for (const QString& identifier : QStringList{OriginalSoftwareID} + VersionHistory) {
        TAbstractCatalogItem* item = FAvailableCatalogItems->Find(identifier);
        if (!item) {
            // Built without companions, so nothing in the container refers to it; built keeps it
            // alive while earlier points at it. A null result is skipped below.
            built.push_back(BuildCatalogItem(identifier, false));
            item = built.back().get();
        }
        // Only these classes are compared, and each is treated as a TSoftwareItem.
        if (item && (item->ItemClass() == cicSoftware || item->ItemClass() == cicPatch ||
                     item->ItemClass() == cicStandAloneOSUpdate))
            earlier.append(static_cast<const TSoftwareItem*>(item));
    }

    QStringList* added[BreakingClassCount] = {NewBreakingMapItems, NewBreakingPOIItems, NewBreakingAnouncerItems,
                                              NewBreakingComponentItems};
    bool changed = false;
    // Taken only after the items are built, so building happens outside this lock.
    const std::lock_guard guard(FBreakingLock);
    for (const TAbstractCatalogItem* item : BreakingCandidates()) {
        QStringList& list = FBreaking.Items[breakingIndex(item->ItemClass())];
        // Skipped when ungrouped, not local, still fitting the installed software, or already
        // listed.
        if (!IsGroupedItem(item) || !item->IsLocallyAvailable() || IsCatalogItemCompatible(item) ||
            list.contains(item->Identifier()))
            continue;
        const bool fittedBefore = std::any_of(earlier.cbegin(), earlier.cend(), [&](const TSoftwareItem* software) {
            return IsCatalogItemCompatible(item, software);
        });
        if (!fittedBefore)
            continue;
        list.append(item->Identifier());
        // A null output list is skipped; the item is still recorded in FBreaking.
        if (QStringList* target = added[breakingIndex(item->ItemClass())])
            target->append(item->Identifier());
        changed = true;
    }
    return changed;
}
