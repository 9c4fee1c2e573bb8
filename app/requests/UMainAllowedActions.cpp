/*
 * Decides which commands the main window offers and hands the result to the actions view and the
 * main view. UpdateAllowedActions resolves the selected identifiers to catalogue items once and
 * ORs their words into a flag word. Apply turns that word, together with the device, card,
 * firmware-window and GPX state, into the fields of TMainActionFlags and pushes them to the
 * actions view. Warnings reads those same fields, so it must run after Apply. ApplyAllowedActions
 * and UpdateSelectionWarnings run the two halves separately on the install requests' current
 * selection, and each entry does nothing once the presenter has exited.
 */
#include "app/requests/UMainAllowedActions.h"

#include "app/core/UMainActionFlags.h"
#include "app/core/UMainPresenterContext.h"
#include "app/core/UMainPresenterCore.h"
#include "app/requests/UMainInstallRequests.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "foundation/ULanguage.h"

#include <algorithm>

TMainAllowedActions::TMainAllowedActions(const IMainPresenterExit& Exit, TMainPresenterContext& Context,
                                         TMainActionFlags& Flags, TMainInstallRequests& Install)
    : FExit(Exit), FContext(Context), FFlags(Flags), FInstall(Install) {}

// Identifiers the catalogue does not know are skipped, so the list can be shorter than Selection.
// With no controller or no catalogue the list is empty.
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

TMainRemoveRequests::TWordedItems TMainAllowedActions::WordsOf(const TCatalogItemList& Items) const {
    return TMainRemoveRequests::WordsOf(Items, FInstall.FlagSnapshot());
}

// For example, the words iafInstallToFlash|iafOnPC and iafDeleteFromFlash give their OR while a
// device is connected. With no device only the iafOnPC bit survives. An empty selection stays 0,
// since nothing was ORed in.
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
    // Once the presenter has exited, no flag or view is touched.
    if (FExit.Exited())
        return;
    // The items and their words are found once for the flags and the warnings alike.
    const TCatalogItemList items = ItemsOf(Selection);
    const TMainRemoveRequests::TWordedItems worded = WordsOf(items);
    // The mask uses PNDConnected alone; Apply additionally asks IsDeviceReady for the device-bound
    // commands.
    Apply(SelectionFlags(worded, FContext.Env.Services.StateSubject->PNDConnected()), items);
    Warnings(items, worded);
}

// Flags is used as the caller gives it, for example the GPX manager's own word. The selected items
// only decide the preview commands.
void TMainAllowedActions::ApplyAllowedActions(quint32 Flags) {
    if (FExit.Exited())
        return;
    TCatalogItemList selected;
    FInstall.GetSelectedItems(selected);
    Apply(Flags, selected);
}

void TMainAllowedActions::UpdateSelectionWarnings() {
    if (FExit.Exited())
        return;
    TCatalogItemList selected;
    FInstall.GetSelectedItems(selected);
    Warnings(selected, WordsOf(selected));
}

bool TMainAllowedActions::IsDeviceReady() const {
    const IStateSubject& subject = *FContext.Env.Services.StateSubject;
    return subject.HasApplicationState(asDeviceConnected) && subject.HasApplicationState(asDeviceIdentifierOK);
}

// List is appended to, not cleared, so the caller's earlier entries stay.
bool TMainAllowedActions::GetUnmovableSelectedItems(const TCatalogItemList& Items, TCatalogItemList& List) {
    bool found = false;
    for (TAbstractCatalogItem* item : Items)
        if (!item->IsAvailableOn(mtlPDA) && !item->IsAvailableOn(mtlExtSD)) {
            List << item;
            found = true;
        }
    return found;
}

// An empty list passes, since all_of is true on no elements. A web item qualifies only with a size
// above 0.
bool TMainAllowedActions::IsInstallationPreviewPossible(const TCatalogItemList& Items) {
    return std::all_of(Items.begin(), Items.end(), [](TAbstractCatalogItem* Item) {
        return Item->IsAvailableOn(mtlHDD) || Item->IsAvailableOn(mtlCDROM) ||
               (Item->IsAvailableOn(mtlWeb) && Item->GetSize() > 0);
    });
}

// Also true on an empty list.
bool TMainAllowedActions::IsRemovalPreviewPossible(const TCatalogItemList& Items) {
    return std::all_of(Items.begin(), Items.end(), [](TAbstractCatalogItem* Item) {
        return Item->IsAvailableOn(mtlPDA) || Item->IsAvailableOn(mtlExtSD);
    });
}

void TMainAllowedActions::Apply(quint32 Flags, const TCatalogItemList& Items) {
    TMainPresenterContext& c = FContext;
    TMainActionFlags& f = FFlags;
    const TMainPresenterSeams& seams = c.Seams();
    const bool ready = IsDeviceReady();
    const bool cards = c.Env.Services.Drives->Count(true) > 0;
    const bool currentDrive = c.Env.Services.Drives->GetCurrentDrive() != nullptr;
    // While a firmware-update window exists, noFw is false, and every flag below that ANDs it in
    // is false whatever the selection.
    const bool noFw = seams.Updates->FirmwareUpdateWindow() == nullptr;
    const IGpxManagerFrame& gpxFrame = *seams.GpxManager;
    const bool gpxVisible = gpxFrame.Exists() && gpxFrame.Visible();
    // A visible GPX manager frame with a file on the given target enables the command even when
    // the flag word lacks its bit.
    const auto gpx = [&](TAvailableOn Target) { return gpxVisible && gpxFrame.TargetExists(Target); };
    const auto has = [Flags](TItemActionFlag Flag) { return (Flags & Flag) != 0; };
    const std::shared_ptr<const TProduct> product =
        c.FCatalogController ? c.FCatalogController->Product() : std::shared_ptr<const TProduct>();

    // SD-card installation and the flash-to-card move also need at least one counted card. The
    // card-to-flash move needs a current drive instead.
    f.FInstallationToSDCardAllowed = ready && cards && noFw && (has(iafInstallToExternalSD) || gpx(aoPC));
    f.FInstallationToFlashAllowed = ready && noFw && (has(iafInstallToFlash) || gpx(aoPC));
    f.FMoveFromFlashToSDCardAllowed = ready && cards && noFw && (has(iafMoveFlashToExternalSD) || gpx(aoPNDFlash));
    f.FMoveFromSDCardToFlashAllowed =
        ready && currentDrive && noFw && (has(iafMoveExternalSDToFlash) || gpx(aoPCStorageCard));
    f.FDeleteFromPCAllowed = (has(iafOnPC) && noFw) || gpx(aoPC);
    f.FDeleteFromFlashAllowed = ready && noFw && (has(iafDeleteFromFlash) || gpx(aoPNDFlash));
    // Unlike the flash commands, deleting from the card is not tied to IsDeviceReady.
    f.FDeleteFromSDCardAllowed = noFw && (has(iafDeleteFromExternalSD) || gpx(aoPCStorageCard));
    f.FTheftProtectionAllowed = seams.StartScreens->SupportsTheftProt() && noFw;
    f.FNewestMapAllowed =
        c.Env.Services.StateSubject->PNDConnected() && product && product->SupportsNewestMaps() && noFw;
    f.FHelpAllowed = noFw;
    f.FGPXManagerAllowed = noFw;

    // A preview is enabled only when its command is allowed and every selected item qualifies.
    // With an empty selection, the preview follows the command alone.
    const bool installPreview = IsInstallationPreviewPossible(Items);
    const bool removalPreview = IsRemovalPreviewPossible(Items);
    IViewActions& actions = *c.Views.FActionsView;
    actions.AllowInstallationToSDCard(f.FInstallationToSDCardAllowed);
    actions.AllowPreviewInstallationToSDCard(installPreview && f.FInstallationToSDCardAllowed);
    actions.AllowInstallationToFlash(f.FInstallationToFlashAllowed);
    actions.AllowPreviewInstallationToFlash(installPreview && f.FInstallationToFlashAllowed);
    actions.AllowMoveFromFlashToSDCard(f.FMoveFromFlashToSDCardAllowed);
    actions.AllowMoveFromSDCardToFlash(f.FMoveFromSDCardToFlashAllowed);
    actions.AllowDeleteFromPC(f.FDeleteFromPCAllowed);
    actions.AllowDeleteFromFlash(f.FDeleteFromFlashAllowed);
    actions.AllowPreviewDeleteFromFlash(removalPreview && f.FDeleteFromFlashAllowed);
    actions.AllowDeleteFromSDCard(f.FDeleteFromSDCardAllowed);
    actions.AllowPreviewDeleteFromSDCard(removalPreview && f.FDeleteFromSDCardAllowed);
    actions.AllowTheftProtection(f.FTheftProtectionAllowed);
    actions.AllowNewestMap(f.FNewestMapAllowed);
    actions.AllowHelp(f.FHelpAllowed);
    f.RefreshBackupManagerAllowed();
    f.AllowTrainingManager(product && product->SupportsTrainingManager());
    c.Views.FGpxManagerView->AllowGPXManager(f.FGPXManagerAllowed);
}

void TMainAllowedActions::Warnings(const TCatalogItemList& Items, const TMainRemoveRequests::TWordedItems& Worded) {
    TMainPresenterContext& c = FContext;
    TMainActionFlags& f = FFlags;
    IGpxManagerFrame& gpxFrame = *c.Seams().GpxManager;
    QString installText;
    QString removeText;
    QString moveText;
    // With the GPX frame shown, the frame's own checks decide the install and move warnings, no
    // remove warning is set, and Items and Worded are not consulted.
    if (gpxFrame.Exists() && gpxFrame.Visible()) {
        if (gpxFrame.SelectionHasFilesNotToInstall())
            installText = LanguageText("String_Conflicting_Install_Selection");
        if (gpxFrame.SelectionHasFilesNotToMove())
            moveText = LanguageText("String_Conflicting_Move_Selection");
    } else {
        if (std::any_of(Items.begin(), Items.end(), [](TAbstractCatalogItem* Item) { return !IsObtainable(Item); }))
            installText = LanguageText("String_Conflicting_Install_Selection");
        // Deletable by each item's own word, as the remove request sees it.
        TCatalogItemList undeletable;
        if (TMainRemoveRequests::GetUndeletableSelectedItems(Worded, undeletable))
            removeText = LanguageText("String_Conflicting_Remove_Selection");
        TCatalogItemList unmovable;
        if (GetUnmovableSelectedItems(Items, unmovable))
            moveText = LanguageText("String_Conflicting_Move_Selection");
    }
    // Each main-view command is offered when any of its variants was allowed by Apply. The text
    // stays empty when no conflict was found.
    c.Views.FMainView->AllowInstallation(f.FInstallationToFlashAllowed || f.FInstallationToSDCardAllowed, installText);
    c.Views.FMainView->AllowRemoveInstalledItems(
        f.FDeleteFromFlashAllowed || f.FDeleteFromSDCardAllowed || f.FDeleteFromPCAllowed, removeText);
    c.Views.FMainView->AllowMoveInstalledItems(f.FMoveFromFlashToSDCardAllowed || f.FMoveFromSDCardToFlashAllowed,
                                               moveText);
}
