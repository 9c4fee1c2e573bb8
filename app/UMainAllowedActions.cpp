/*
 * Decides which install, move, delete and preview actions the main window offers for the current
 * selection, and which conflict warnings go beside them. UpdateAllowedActions first derives a flag
 * word from the selected items' own words and the device state. Apply then combines those flags
 * with device readiness, drives, the firmware window, the GPX frame and the product, stores each
 * result in the context's allowance fields and passes them to the actions view. Warnings reads
 * those same fields for the main view, so it reflects whatever the last Apply wrote. Every public
 * entry does nothing once the context has exited.
 */
#include "app/UMainAllowedActions.h"

#include "app/UMainInstallRequests.h"
#include "app/UMainPresenter.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "foundation/ULanguage.h"

#include <algorithm>

namespace {

QString Text(const char* Key) {
    return TLanguage::Instance()->GetStrRes(QString::fromLatin1(Key));
}

} // namespace

TMainAllowedActions::TMainAllowedActions(TMainPresenter& Presenter, TMainPresenterContext& Context,
                                         TMainInstallRequests& Install)
    : FPresenter(Presenter), FContext(Context), FInstall(Install) {}

// Identifiers not found in the catalogue are dropped. With no controller or no catalogue the list
// is empty, and SelectionFlags then gives no flag at all.
TCatalogItemList TMainAllowedActions::ItemsOf(const QStringList& Selection) const {
    TCatalogItemList result;
    TCatalogItems* items = FContext.FCatalogController ? FContext.FCatalogController->AvailableCatalogItems() : nullptr;
    if (!items)
        return result;
    result.reserve(Selection.size());
    for (const QString& identifier : Selection)
        if (TAbstractCatalogItem* item = items->Find(identifier))
            result << item;
    return result;
}

// The words come from the install requests' current flag snapshot, the same words the remove
// request judges by.
TMainRemoveRequests::TWordedItems TMainAllowedActions::WordsOf(const TCatalogItemList& Items) const {
    return TMainRemoveRequests::WordsOf(Items, FInstall.FlagSnapshot());
}

// ORs the items' words together; with nothing selected or no device connected, only iafOnPC can
// survive. Example: words iafOnPC|iafDeleteFromFlash and iafInstallToFlash with no device give
// just iafOnPC.
TItemActionFlags TMainAllowedActions::SelectionFlags(const TMainRemoveRequests::TWordedItems& Items,
                                                     bool DeviceConnected) {
    TItemActionFlags flags = 0;
    for (const TMainRemoveRequests::TWordedItem& item : Items)
        flags |= item.Word;
    if (Items.isEmpty() || !DeviceConnected)
        flags &= iafOnPC;
    return flags;
}

void TMainAllowedActions::UpdateAllowedActions(const QStringList& Selection) {
    if (FContext.FExited)
        return;
    // The items and their words are found once for the flags and the warnings alike.
    const TCatalogItemList items = ItemsOf(Selection);
    const TMainRemoveRequests::TWordedItems worded = WordsOf(items);
    Apply(SelectionFlags(worded, FContext.Env.Services.StateSubject->PNDConnected()), items);
    Warnings(items, worded);
}

// The caller's flags are applied as given, against the selection the install requests hold now;
// the warnings are left as they were.
void TMainAllowedActions::ApplyAllowedActions(quint32 Flags) {
    if (FContext.FExited)
        return;
    TCatalogItemList selected;
    FInstall.GetSelectedItems(selected);
    Apply(Flags, selected);
}

void TMainAllowedActions::UpdateSelectionWarnings() {
    if (FContext.FExited)
        return;
    TCatalogItemList selected;
    FInstall.GetSelectedItems(selected);
    Warnings(selected, WordsOf(selected));
}

// A connected device whose identifier is not yet OK is not ready.
bool TMainAllowedActions::IsDeviceReady() const {
    const IStateSubject& subject = *FContext.Env.Services.StateSubject;
    return subject.HasApplicationState(asDeviceConnected) && subject.HasApplicationState(asDeviceIdentifierOK);
}

// Appends to List each item that is on neither mtlPDA nor mtlExtSD, keeping what List already
// holds; answers true when at least one was added.
bool TMainAllowedActions::GetUnmovableSelectedItems(const TCatalogItemList& Items, TCatalogItemList& List) {
    bool found = false;
    for (TAbstractCatalogItem* item : Items)
        if (!item->IsAvailableOn(mtlPDA) && !item->IsAvailableOn(mtlExtSD)) {
            List << item;
            found = true;
        }
    return found;
}

// Each item needs a hard-disk or CD source, or a web source with a known positive size; an empty
// list gives true, as all_of does.
bool TMainAllowedActions::IsInstallationPreviewPossible(const TCatalogItemList& Items) {
    return std::all_of(Items.begin(), Items.end(), [](TAbstractCatalogItem* Item) {
        return Item->IsAvailableOn(mtlHDD) || Item->IsAvailableOn(mtlCDROM) ||
               (Item->IsAvailableOn(mtlWeb) && Item->GetSize() > 0);
    });
}

// Each item must already be on mtlPDA or mtlExtSD; an empty list gives true.
bool TMainAllowedActions::IsRemovalPreviewPossible(const TCatalogItemList& Items) {
    return std::all_of(Items.begin(), Items.end(), [](TAbstractCatalogItem* Item) {
        return Item->IsAvailableOn(mtlPDA) || Item->IsAvailableOn(mtlExtSD);
    });
}

// Every allowance except the training manager's requires that no firmware-update window is open.
void TMainAllowedActions::Apply(quint32 Flags, const TCatalogItemList& Items) {
    TMainPresenterContext& c = FContext;
    const TMainPresenterSeams& seams = c.Seams();
    const bool ready = IsDeviceReady();
    const bool cards = c.Env.Services.Drives->Count(true) > 0;
    const bool currentDrive = c.Env.Services.Drives->GetCurrentDrive() != nullptr;
    const bool noFw = seams.Updates->FirmwareUpdateWindow() == nullptr;
    const IGpxManagerFrame& gpxFrame = *seams.GpxManager;
    // The GPX frame's targets count only while it exists and is shown; a target it reports then
    // allows the matching action even when the flags do not.
    const bool gpxVisible = gpxFrame.Exists() && gpxFrame.Visible();
    const auto gpx = [&](TAvailableOn Target) { return gpxVisible && gpxFrame.TargetExists(Target); };
    const auto has = [Flags](TItemActionFlag Flag) { return (Flags & Flag) != 0; };
    const std::shared_ptr<const TProduct> product =
        c.FCatalogController ? c.FCatalogController->Product() : std::shared_ptr<const TProduct>();

    // Installing to the card also needs at least one card in the drive list (Count(true) > 0).
    c.FInstallationToSDCardAllowed = ready && cards && noFw && (has(iafInstallToExternalSD) || gpx(aoPC));
    c.FInstallationToFlashAllowed = ready && noFw && (has(iafInstallToFlash) || gpx(aoPC));
    c.FMoveFromFlashToSDCardAllowed = ready && cards && noFw && (has(iafMoveFlashToExternalSD) || gpx(aoPNDFlash));
    // Moving to flash requires a current drive, not merely a listed card.
    c.FMoveFromSDCardToFlashAllowed =
        ready && currentDrive && noFw && (has(iafMoveExternalSDToFlash) || gpx(aoPCStorageCard));
    // Deleting from the PC and from the card do not require a ready device.
    c.FDeleteFromPCAllowed = (has(iafOnPC) && noFw) || gpx(aoPC);
    c.FDeleteFromFlashAllowed = ready && noFw && (has(iafDeleteFromFlash) || gpx(aoPNDFlash));
    c.FDeleteFromSDCardAllowed = noFw && (has(iafDeleteFromExternalSD) || gpx(aoPCStorageCard));
    c.FTheftProtectionAllowed = seams.StartScreens->SupportsTheftProt() && noFw;
    // With no catalogue controller the product is null, so both product-dependent actions are off.
    c.FNewestMapAllowed =
        c.Env.Services.StateSubject->PNDConnected() && product && product->SupportsNewestMaps() && noFw;
    c.FHelpAllowed = noFw;
    c.FGPXManagerAllowed = noFw;
    c.FTrainingManagerAllowed = product && product->SupportsTrainingManager();

    // A preview is offered only where its action is allowed and every selected item qualifies.
    const bool installPreview = IsInstallationPreviewPossible(Items);
    const bool removalPreview = IsRemovalPreviewPossible(Items);
    IViewActions& actions = *c.FActionsView;
    actions.AllowInstallationToSDCard(c.FInstallationToSDCardAllowed);
    actions.AllowPreviewInstallationToSDCard(installPreview && c.FInstallationToSDCardAllowed);
    actions.AllowInstallationToFlash(c.FInstallationToFlashAllowed);
    actions.AllowPreviewInstallationToFlash(installPreview && c.FInstallationToFlashAllowed);
    actions.AllowMoveFromFlashToSDCard(c.FMoveFromFlashToSDCardAllowed);
    actions.AllowMoveFromSDCardToFlash(c.FMoveFromSDCardToFlashAllowed);
    actions.AllowDeleteFromPC(c.FDeleteFromPCAllowed);
    actions.AllowDeleteFromFlash(c.FDeleteFromFlashAllowed);
    actions.AllowPreviewDeleteFromFlash(removalPreview && c.FDeleteFromFlashAllowed);
    actions.AllowDeleteFromSDCard(c.FDeleteFromSDCardAllowed);
    actions.AllowPreviewDeleteFromSDCard(removalPreview && c.FDeleteFromSDCardAllowed);
    actions.AllowTheftProtection(c.FTheftProtectionAllowed);
    actions.AllowNewestMap(c.FNewestMapAllowed);
    actions.AllowHelp(c.FHelpAllowed);
    FPresenter.RefreshBackupManagerAllowed();
    actions.AllowTrainingManager(c.FTrainingManagerAllowed);
    c.FGpxManagerView->AllowGPXManager(c.FGPXManagerAllowed);
}

// While the GPX frame is visible, its own selection decides the install and move warnings and no
// remove warning is given. Otherwise the catalogue items decide all three warnings.
void TMainAllowedActions::Warnings(const TCatalogItemList& Items, const TMainRemoveRequests::TWordedItems& Worded) {
    TMainPresenterContext& c = FContext;
    IGpxManagerFrame& gpxFrame = *c.Seams().GpxManager;
    QString installText;
    QString removeText;
    QString moveText;
    if (gpxFrame.Exists() && gpxFrame.Visible()) {
        if (gpxFrame.SelectionHasFilesNotToInstall())
            installText = Text("String_Conflicting_Install_Selection");
        if (gpxFrame.SelectionHasFilesNotToMove())
            moveText = Text("String_Conflicting_Move_Selection");
    } else {
        // A single item that cannot be obtained is enough for the install warning.
        if (std::any_of(Items.begin(), Items.end(), [](TAbstractCatalogItem* Item) { return !IsObtainable(Item); }))
            installText = Text("String_Conflicting_Install_Selection");
        // Deletable by each item's own word, as the remove request sees it.
        TCatalogItemList undeletable;
        if (TMainRemoveRequests::GetUndeletableSelectedItems(Worded, undeletable))
            removeText = Text("String_Conflicting_Remove_Selection");
        TCatalogItemList unmovable;
        if (GetUnmovableSelectedItems(Items, unmovable))
            moveText = Text("String_Conflicting_Move_Selection");
    }
    // Each group is enabled when any of its allowances from the last Apply holds; the text stays
    // empty when no conflict was found.
    c.FMainView->AllowInstallation(c.FInstallationToFlashAllowed || c.FInstallationToSDCardAllowed, installText);
    c.FMainView->AllowRemoveInstalledItems(
        c.FDeleteFromFlashAllowed || c.FDeleteFromSDCardAllowed || c.FDeleteFromPCAllowed, removeText);
    c.FMainView->AllowMoveInstalledItems(c.FMoveFromFlashToSDCardAllowed || c.FMoveFromSDCardToFlashAllowed, moveText);
}
