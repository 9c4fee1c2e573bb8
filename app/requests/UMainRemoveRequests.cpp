/*
 * Handles the user's requests to delete or move installed catalogue items and to preview memory
 * use before an installation or deletion. Each request pairs the selected items with their action
 * words, worked out for the card held at the start, and asks for confirmation in dialogs. It then
 * re-checks Ready() and that the media are still present. Deletions queue one job per confirmed
 * medium per item, and moves queue one job per item. Each job is first listed through
 * TMainJobEvents::AddJob and then enqueued with its own clone of the card. While the GPX manager
 * exists and is visible, deletions and moves go to it instead.
 */
#include "app/requests/UMainRemoveRequests.h"

#include "app/core/UMainPresenterCore.h"
#include "app/requests/UHeldCard.h"
#include "app/requests/UMainInstallRequests.h"
#include "app/requests/UMainJobEvents.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "device/jobs/UJobInterface.h"
#include "device/strategies/UItemInstallation.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/URtfText.h"
#include "platform/USaturating.h"

#include <algorithm>

namespace {

// Separates paragraphs and lines in the dialog bodies built below.
const QString LineBreak = QStringLiteral("\r\n");

} // namespace

TMainRemoveRequests::TMainRemoveRequests(IPresenterMain& Main, IMainPresenterCore& Core, TMainPresenterContext& Context,
                                         TMainInstallRequests& Install, TMainJobEvents& JobEvents)
    : FMain(Main), FCore(Core), FContext(Context), FInstall(Install), FJobEvents(JobEvents) {}

// Every request checks this again after each dialog, because the presenter may have exited or lost
// its catalogue controller or job queue while the dialog was open.
bool TMainRemoveRequests::Ready() const {
    return !FCore.Exited() && FContext.FCatalogController && FContext.FJobQueue;
}

// Only flash and card have words; any other location, such as the PC, gives an empty string.
QString TMainRemoveRequests::MediumText(TMediumTypeLocation Location) const {
    if (Location == mtlPDA)
        return LanguageText("String_DEVICE");
    if (Location == mtlExtSD)
        return LanguageText("String_SDCARD");
    return {};
}

// The selection comes from the install side, and its flags are worked out against the given card's
// root (empty without a card), so that flags and dialog texts describe the same drive.
TMainRemoveRequests::TWordedItems TMainRemoveRequests::SelectedWithWords(const TRemovableDrive* Card) const {
    TCatalogItemList selected;
    FInstall.GetSelectedItems(selected);
    TItemFlagSnapshot snapshot = FInstall.FlagSnapshot();
    // The words follow the drive the request works with, not whatever is current later.
    snapshot.DriveKey = Card ? Card->GetRoot() : QString();
    return WordsOf(selected, snapshot);
}

// Keeps the list's order, giving one entry per listed item, so an item listed twice appears twice.
TMainRemoveRequests::TWordedItems TMainRemoveRequests::WordsOf(const TCatalogItemList& Items,
                                                               const TItemFlagSnapshot& Snapshot) {
    TWordedItems result;
    result.reserve(Items.size());
    for (TAbstractCatalogItem* item : Items)
        result.push_back({item, GetItemActionFlags(item, Snapshot)});
    return result;
}

// --- Deletions

bool TMainRemoveRequests::DeletableOn(const TWordedItem& Item, TMediumTypeLocation Medium) {
    // Flash and card need their own delete flag, while the PC only needs iafOnPC: being on the PC
    // is enough to delete it there. Any other medium is never deletable.
    switch (Medium) {
    case mtlPDA:
        return (Item.Word & iafDeleteFromFlash) != 0;
    case mtlExtSD:
        return (Item.Word & iafDeleteFromExternalSD) != 0;
    case mtlHDD:
        return (Item.Word & iafOnPC) != 0;
    default:
        return false;
    }
}

// An item counts as undeletable only when none of the three media allows deletion. Such items are
// appended to List, which is not cleared first, and the result tells whether anything was
// appended.
bool TMainRemoveRequests::GetUndeletableSelectedItems(const TWordedItems& Items, TCatalogItemList& List) {
    bool found = false;
    for (const TWordedItem& item : Items)
        if (!DeletableOn(item, mtlPDA) && !DeletableOn(item, mtlExtSD) && !DeletableOn(item, mtlHDD)) {
            List << item.Item;
            found = true;
        }
    return found;
}

// A null list gives false, and so does an empty one, because any_of finds nothing.
bool TMainRemoveRequests::AnyItemOn(const TWordedItems* Items, TMediumTypeLocation Medium) {
    if (!Items)
        return false;
    return std::any_of(Items->begin(), Items->end(),
                       [Medium](const TWordedItem& Item) { return DeletableOn(Item, Medium); });
}

// A null list gives false, but an empty list gives true, because all_of holds vacuously.
bool TMainRemoveRequests::AllItemsOn(const TWordedItems* Items, TMediumTypeLocation Medium) {
    if (!Items)
        return false;
    return std::all_of(Items->begin(), Items->end(),
                       [Medium](const TWordedItem& Item) { return DeletableOn(Item, Medium); });
}

// Each ticked target that does not hold every item gets its warning; unticked targets and fully
// covered ones leave their field empty. Example: with device and PC ticked, AllOnDevice true and
// AllOnPC false, only NotAllOnPC is set.
TDeleteNotAllWarnings TMainRemoveRequests::ConfirmDeleteSelectionChanged(TDeleteTargets Ticked, bool AllOnDevice,
                                                                         bool AllOnSDCard, bool AllOnPC) {
    TDeleteNotAllWarnings warnings;
    if (Ticked.contains(dtDevice) && !AllOnDevice)
        warnings.NotAllOnDevice = LanguageText("String_Confirm_Delete_Ignore_Not_On_Device");
    if (Ticked.contains(dtSDCard) && !AllOnSDCard)
        warnings.NotAllOnSDCard = LanguageText("String_Confirm_Delete_Ignore_Not_On_SDCard");
    if (Ticked.contains(dtPC) && !AllOnPC)
        warnings.NotAllOnPC = LanguageText("String_Confirm_Delete_Ignore_Not_On_PC");
    return warnings;
}

// The body is the formatted question, then a blank line and the ignore text if any, then a blank
// line and the warnings one per line. The result is the user's yes.
bool TMainRemoveRequests::ConfirmDeletion(const QString& TargetText, const QString& IgnoreText,
                                          const QStringList& Warnings) {
    // Each piece is formatted once, names only ever as arguments or joined lines; the joined body
    // is shown as it is and never formatted again.
    QString body = FormatBody(LanguageText("String_Confirm_Delete_Text"), {TargetText}).Text();
    if (!IgnoreText.isEmpty())
        body += LineBreak + LineBreak + IgnoreText;
    if (!Warnings.isEmpty())
        body += LineBreak + LineBreak + Warnings.join(LineBreak);
    return FContext.Seams().Dialogs->ShowYesNoQuestion(LanguageText("String_Confirm_Delete_Heading"), body,
                                                       LanguageText("String_Confirm_Delete_Yes"),
                                                       LanguageText("String_Confirm_Delete_No"));
}

// Flow: the selection's words, warnings for undeletable items, the confirmation dialog, a check
// that the confirmed media are still present, then delete jobs for every deletable item.
void TMainRemoveRequests::RequestRemoveInstalled(TDORequestTarget RequestedTarget) {
    const TMainPresenterSeams& seams = FContext.Seams();
    if (seams.GpxManager->Exists() && seams.GpxManager->Visible()) {
        seams.GpxManager->DeleteGpxFiles(RequestedTarget);
        return;
    }
    if (!Ready())
        return;
    // The card is held: a modal step may free the list's drive objects or make another card current.
    const THeldCard card(FContext.Env.Services.Drives->GetCurrentDrive());
    // Taken before any dialog and passed to MediumStillThere afterwards, together with the held
    // card.
    const QString flashKey = FContext.Env.Services.StateSubject->SubstDirInternalFlash();
    const TWordedItems items = SelectedWithWords(card.Copy());
    if (items.isEmpty())
        return;

    TCatalogItemList undeletable;
    QStringList warnings;
    // The heading line comes first, then one line per undeletable item; those items are shown but
    // never get jobs.
    if (GetUndeletableSelectedItems(items, undeletable)) {
        warnings << LanguageText("String_Confirm_Delete_Warning");
        for (TAbstractCatalogItem* item : std::as_const(undeletable))
            warnings << TMainInstallRequests::WarningLine(FContext.Settings(), item);
    }
    // Worked out once, before any dialog. The any-values enable the automatic dialog's boxes and
    // gate the medium check, while the all-values decide the ignore texts and warnings.
    const bool onDevice = AnyItemOn(&items, mtlPDA);
    const bool onCard = AnyItemOn(&items, mtlExtSD);
    const bool onPC = AnyItemOn(&items, mtlHDD);
    const bool allOnDevice = AllItemsOn(&items, mtlPDA);
    const bool allOnCard = AllItemsOn(&items, mtlExtSD);
    const bool allOnPC = AllItemsOn(&items, mtlHDD);

    TDeleteTargets targets;
    bool confirmed = false;
    // An explicit target fixes the single medium and adds its ignore text only when not every item
    // is there. rtAuto lets the dialog fill in the targets, and any other request does nothing.
    switch (RequestedTarget) {
    case rtDevice:
        targets.include(dtDevice);
        confirmed = ConfirmDeletion(
            LanguageText("String_Confirm_Delete_From_Device"),
            allOnDevice ? QString() : LanguageText("String_Confirm_Delete_Ignore_Not_On_Device"), warnings);
        break;
    case rtSDCard:
        targets.include(dtSDCard);
        confirmed = ConfirmDeletion(LanguageText("String_Confirm_Delete_From_SDCard"),
                                    allOnCard ? QString() : LanguageText("String_Confirm_Delete_Ignore_Not_On_SDCard"),
                                    warnings);
        break;
    case rtPC:
        targets.include(dtPC);
        confirmed =
            ConfirmDeletion(LanguageText("String_Confirm_Delete_From_PC"),
                            allOnPC ? QString() : LanguageText("String_Confirm_Delete_Ignore_Not_On_PC"), warnings);
        break;
    case rtAuto: {
        TDeleteConfirmation confirmation;
        confirmation.DeleteText = LanguageText("FormConfirmDelete_cxLabelConfirmDelete");
        confirmation.Warnings = warnings;
        confirmation.EnableDevice = onDevice;
        confirmation.EnableSDCard = onCard;
        confirmation.EnablePC = onPC;
        confirmation.AllOnDevice = allOnDevice;
        confirmation.AllOnSDCard = allOnCard;
        confirmation.AllOnPC = allOnPC;
        // Captures the all-values by value, so the dialog can recompute its warnings each time the
        // user ticks a box, without touching this object.
        confirmation.OnSelectionChanged = [allOnDevice, allOnCard, allOnPC](TDeleteTargets Ticked) {
            return ConfirmDeleteSelectionChanged(Ticked, allOnDevice, allOnCard, allOnPC);
        };
        confirmed = seams.Dialogs->ShowConfirmDelete(confirmation, targets);
        break;
    }
    default:
        return;
    }
    // Nothing is queued when the user declined, ticked nothing, or the presenter is no longer
    // ready.
    if (!confirmed || targets.empty() || !Ready())
        return;
    // The media the user confirmed must still be there.
    if (targets.contains(dtDevice) && onDevice && !FInstall.MediumStillThere(itDevice, card, flashKey))
        return;
    if (targets.contains(dtSDCard) && onCard && !FInstall.MediumStillThere(itSDCard, card, flashKey))
        return;
    // The held card's copy goes to every item, so all jobs of this request work with the same
    // card.
    for (const TWordedItem& item : items)
        if (!undeletable.contains(item.Item))
            CreateDeleteJobs(item, targets, card.Copy());
}

// Steps run in the fixed order device, card, PC, and a step makes a job only when its target was
// confirmed and the item's word allows it. Example: targets device and card with a word allowing
// only the card gives one job.
void TMainRemoveRequests::CreateDeleteJobs(const TWordedItem& Item, TDeleteTargets Targets,
                                           const TRemovableDrive* Card) {
    if (!Item.Item || !Ready())
        return;
    TCatalogController& controller = *FContext.FCatalogController;
    const IStateSubject& subject = *FContext.Env.Services.StateSubject;
    const std::shared_ptr<TDevice> device = subject.Device();
    const QString name = ItemDisplayNameWithVersion(FContext.Settings(), Item.Item);
    const struct {
        TDeleteTarget Target;
        TMediumTypeLocation Medium;
        const char* TextKey;
    } steps[] = {
        {dtDevice, mtlPDA, "String_DEVICE"}, {dtSDCard, mtlExtSD, "String_SDCARD"}, {dtPC, mtlHDD, "String_PC"}};
    for (const auto& step : steps) {
        if (!Targets.contains(step.Target) || !DeletableOn(Item, step.Medium))
            continue;
        TDeleteJobSettings settings;
        settings.Device = device;
        settings.CatalogController = &controller;
        settings.DeleteItem = Item.Item;
        settings.ItemInstallation = TCatalogItemInstaller::GetInstallationForItem(Item.Item);
        // The software's installation path is set only while the controller has an installed
        // software item.
        if (const TSoftwareItem* installed = controller.InstalledSoftwareItem())
            settings.SoftwareInstallationPath = installed->GetInstallationPath();
        settings.DeleteTarget = step.Medium;
        // A flash deletion needs the device, else that step is skipped; when a card is held, the
        // job also gets its clone.
        if (step.Medium == mtlPDA) {
            if (!device)
                continue;
            settings.TargetPath = subject.SubstDirInternalFlash();
            settings.DeviceInstaller = device->DeviceInstallation();
            if (Card)
                settings.RemovableDrive = Card->Clone();
        } else if (step.Medium == mtlExtSD) {
            // A card deletion without a held card is skipped; the PC step gets neither a target
            // path nor an installer here.
            if (!Card)
                continue;
            // The job's own copy, with that copy's installer: the list's drive may go meanwhile.
            std::shared_ptr<TRemovableDrive> copy = Card->Clone();
            settings.TargetPath = copy->GetRoot();
            settings.DeviceInstaller = copy->GetDriveInstallation();
            settings.RemovableDrive = std::move(copy);
        }
        // The same text names the job and its progress record, for example the item's name and
        // version followed by the card's word.
        const QString description =
            FormatText(LanguageText("String_Deleting_Item"), {name, LanguageText(step.TextKey)});
        TJobRequest request = MakeDeleteJob(Item.Item->Identifier(), description, settings);
        // The job is listed with its record before Enqueue, so its mapping exists by the time the
        // queue reports it.
        FJobEvents.AddJob(request.Id(), CreateJobProgress(Item.Item->Identifier(), description, qtDevice));
        FContext.FJobQueue->Enqueue(std::move(request));
    }
}

// --- Moves

TMediumTypeLocation TMainRemoveRequests::MoveSource(const TWordedItem& Item, TDORequestTarget RequestedTarget) {
    // A move to the card starts on the flash, and a move to the device starts on the card. rtAuto
    // prefers the flash, then the card. mtlWeb means there is no source.
    switch (RequestedTarget) {
    case rtSDCard:
        return mtlPDA;
    case rtDevice:
        return mtlExtSD;
    case rtAuto:
        if (Item.Item->IsAvailableOn(mtlPDA))
            return mtlPDA;
        if (Item.Item->IsAvailableOn(mtlExtSD))
            return mtlExtSD;
        return mtlWeb;
    default:
        return mtlWeb;
    }
}

// A null list gives true at once. Otherwise each item that cannot move is appended, and the result
// tells whether any was appended.
bool TMainRemoveRequests::GetItemsNotToMove(const TWordedItems& Items, TDORequestTarget RequestedTarget,
                                            TCatalogItemList* List, const TRemovableDrive* Drive) {
    if (!List)
        return true;
    bool added = false;
    for (const TWordedItem& item : Items) {
        const bool onFlash = item.Item->IsAvailableOn(mtlPDA);
        const bool onCard = item.Item->IsAvailableOn(mtlExtSD);
        bool skip = true;
        // rtDevice needs the item only on the card, and rtSDCard needs a drive and the item only
        // on the flash. rtAuto needs the item on exactly one medium, plus a drive when that medium
        // is the flash. Any other request skips every item. Example: rtAuto with an item only on
        // the flash and no drive skips it.
        switch (RequestedTarget) {
        case rtDevice:
            skip = !onCard || onFlash;
            break;
        case rtSDCard:
            skip = !Drive || !onFlash || onCard;
            break;
        case rtAuto:
            skip = onFlash == onCard || (onFlash && !Drive);
            break;
        default:
            break;
        }
        if (!skip) {
            // The item's own word decides whether it may go that way.
            const TItemActionFlags needed =
                MoveSource(item, RequestedTarget) == mtlPDA ? iafMoveFlashToExternalSD : iafMoveExternalSDToFlash;
            skip = (item.Word & needed) == 0;
        }
        if (skip) {
            *List << item.Item;
            added = true;
        }
    }
    return added;
}

// The body is the heading text and a blank line, then one line per skipped item with its name and
// version. A yes means the move goes on without those items.
bool TMainRemoveRequests::ConfirmSkippedMoveItems(const TCatalogItemList& List) {
    // As for deletions: each line formatted once with the name as its argument, then joined.
    QString body = LanguageText("String_Confirm_Move_Warning_Text") + LineBreak + LineBreak;
    const QString format = LanguageText("String_Confirm_Move_Warning_Item");
    for (TAbstractCatalogItem* item : List) {
        const QString name = ItemDisplayName(FContext.Settings(), item) + " (" + item->GetDisplayVersion() + ")";
        body += FormatBody(format, {name}).Text() + LineBreak;
    }
    return FContext.Seams().Dialogs->ShowYesNoQuestion(LanguageText("Title_Note"), body,
                                                       LanguageText("String_Confirm_Move_OK"),
                                                       LanguageText("String_Confirm_Move_Cancel"));
}

// Flow: hold or choose a card, get the words, confirm the skipped items, re-check the media, check
// space on both sides, then create one move job per remaining item.
void TMainRemoveRequests::RequestMoveInstalled(TDORequestTarget RequestedTarget) {
    const TMainPresenterSeams& seams = FContext.Seams();
    if (seams.GpxManager->Exists() && seams.GpxManager->Visible()) {
        seams.GpxManager->MoveSelectedGpxFiles(RequestedTarget);
        return;
    }
    // Nothing moves to the PC.
    if (!Ready() || RequestedTarget == rtPC)
        return;
    TRemovableDrives& drives = *FContext.Env.Services.Drives;
    const IStateSubject& subject = *FContext.Env.Services.StateSubject;
    const QString flashKey = subject.SubstDirInternalFlash();
    // Read before any dialog, so a device connected only later does not count for this request.
    const bool connected = subject.PNDConnected();
    // The card is held from here, whatever an arrival makes current meanwhile.
    THeldCard card(drives.GetCurrentDrive());
    // When no card is current the user picks one. Cancelling leaves the card unheld, and the
    // request then ends at the check below.
    if (!card.Held()) {
        if (TRemovableDrive* chosen = seams.Dialogs->SelectRemovableDrive(false)) {
            // The dialog's answer lives until the drive list's next refresh: held at once.
            card = THeldCard(chosen);
            FCore.MakeCardCurrent(chosen);
        }
    }
    if (!Ready())
        return;

    TWordedItems items = SelectedWithWords(card.Copy());
    if (items.isEmpty())
        return;
    TCatalogItemList skipped;
    if (GetItemsNotToMove(items, RequestedTarget, &skipped, card.Copy())) {
        if (!ConfirmSkippedMoveItems(skipped))
            return;
        // Only after the user agrees are the skipped items dropped from the list.
        items.removeIf([&skipped](const TWordedItem& Item) { return skipped.contains(Item.Item); });
    }
    // Without the device or a card from the start nothing moves, and nothing more is shown; media
    // that went while the user answered are named.
    if (!Ready() || !card.Held() || !connected || items.isEmpty())
        return;
    // A move reads from one medium and writes to the other, so both must still be present.
    if (!FInstall.MediumStillThere(itDevice, card, flashKey) || !FInstall.MediumStillThere(itSDCard, card, flashKey))
        return;

    TCatalogItemList toCard;
    TCatalogItemList toFlash;
    for (const TWordedItem& item : std::as_const(items))
        (MoveSource(item, RequestedTarget) == mtlPDA ? toCard : toFlash) << item.Item;
    TSpaceFigures flash;
    TSpaceFigures onCard;
    // Both checks share one computation.
    TSpaceAccounting accounting(*FContext.FCatalogController);
    // Both checks run even when the first fails. When the flash fails, its figures are shown with
    // mpMoveSDCardToFlash, even if the card failed too; otherwise the card's figures are shown.
    const bool flashOK = FInstall.CheckSpaceOnInternalFlash(toFlash, flash, &accounting);
    const bool cardOK = FInstall.CheckSpaceOnRemovableDrive(card.Find(drives), toCard, onCard, &accounting);
    if (!flashOK || !cardOK) {
        const TSpaceFigures& shown = flashOK ? onCard : flash;
        seams.Dialogs->ShowMemoryPreview(flashOK ? mpMoveFlashToSD : mpMoveSDCardToFlash, shown.CurrentUsed,
                                         shown.CurrentFree, shown.PreviewUsed, shown.PreviewFree, false);
        return;
    }
    for (const TWordedItem& item : std::as_const(items)) {
        const TMediumTypeLocation source = MoveSource(item, RequestedTarget);
        // The target is always the other medium, so mtlWeb as a source, which the filtering above
        // excludes, would still target the flash.
        CreateMoveJob(item.Item, source, source == mtlPDA ? mtlExtSD : mtlPDA, *card.Copy());
    }
}

// Needs the device for either direction; without it no job is made and nothing is shown.
void TMainRemoveRequests::CreateMoveJob(TAbstractCatalogItem* Item, TMediumTypeLocation SourceLocation,
                                        TMediumTypeLocation TargetLocation, const TRemovableDrive& Card) {
    if (!Item || !Ready())
        return;
    const IStateSubject& subject = *FContext.Env.Services.StateSubject;
    const std::shared_ptr<TDevice> device = subject.Device();
    if (!device)
        return;
    // The worker's own copy of the card, and that copy's installer and file access: the drive list
    // frees its objects on its next refresh while the worker may still run.
    std::shared_ptr<TRemovableDrive> copy = Card.Clone();
    const QString flash = subject.SubstDirInternalFlash();
    TMoveJobSettings settings;
    settings.Device = device;
    settings.CatalogController = FContext.FCatalogController.get();
    settings.MoveItem = Item;
    settings.SourceLocation = SourceLocation;
    settings.TargetLocation = TargetLocation;
    // Flash to card takes the device's installer and file access for the source and the clone's
    // file access for the target; card to flash is the reverse, with the clone's installer.
    if (SourceLocation == mtlPDA) {
        settings.SourceDir = flash;
        settings.TargetDir = copy->GetRoot();
        settings.SourceInstaller = device->DeviceInstallation();
        settings.SourceFileOperation = device->DeviceFileOperation();
        settings.TargetFileOperation = copy->GetDriveFileOperation();
    } else {
        settings.SourceDir = copy->GetRoot();
        settings.TargetDir = flash;
        settings.SourceInstaller = copy->GetDriveInstallation();
        settings.SourceFileOperation = copy->GetDriveFileOperation();
        settings.TargetFileOperation = device->DeviceFileOperation();
    }
    settings.RemovableDrive = std::move(copy);
    // Formatted with the item's name and version, then the source and target words from
    // MediumText.
    const QString description =
        FormatText(LanguageText("String_Moving_Item"), {ItemDisplayNameWithVersion(FContext.Settings(), Item),
                                                        MediumText(SourceLocation), MediumText(TargetLocation)});
    TJobRequest request = MakeMoveJob(Item->Identifier(), description, settings);
    FJobEvents.AddJob(request.Id(), CreateJobProgress(Item->Identifier(), description, qtDevice));
    FContext.FJobQueue->Enqueue(std::move(request));
}

// --- Previews

void TMainRemoveRequests::RequestInstallationPreview(TDORequestTarget RequestedTarget) {
    // Only device and card previews exist. After a confirmed preview, the installation gets the
    // held card only when a card preview held one; a device preview leaves it unheld, so nullptr
    // is passed.
    THeldCard shown;
    if ((RequestedTarget == rtDevice || RequestedTarget == rtSDCard) &&
        ShowInstallationPreview(RequestedTarget, &shown))
        FInstall.RequestInstallation(RequestedTarget, shown.Held() ? &shown : nullptr);
}

// For callers that only need the answer: the card held for the preview is released on return.
bool TMainRemoveRequests::ShowInstallationPreview(TDORequestTarget RequestedTarget) {
    THeldCard shown;
    return ShowInstallationPreview(RequestedTarget, &shown);
}

// The selection is split by target, and only the part meant for the requested medium is measured.
// The preview's answer is returned, with the fits result passed along to the dialog.
bool TMainRemoveRequests::ShowInstallationPreview(TDORequestTarget RequestedTarget, THeldCard* Shown) {
    if (!Ready())
        return false;
    IMainDialogs& dialogs = *FContext.Seams().Dialogs;
    TCatalogItemList selected;
    FInstall.GetSelectedItems(selected);
    // What the request would install there.
    const TMainInstallRequests::TTargetItems split = FInstall.SplitByTarget(selected);
    TSpaceFigures figures;
    if (RequestedTarget == rtDevice) {
        const bool fits = FInstall.CheckSpaceOnInternalFlash(split.Device, figures);
        return dialogs.ShowMemoryPreview(mpCopyPCToFlash, figures.CurrentUsed, figures.CurrentFree, figures.PreviewUsed,
                                         figures.PreviewFree, fits);
    }
    if (RequestedTarget != rtSDCard)
        return false;
    TRemovableDrives& drives = *FContext.Env.Services.Drives;
    TRemovableDrive* drive = drives.GetCurrentDrive();
    // With no current card the user picks one, which is held before it is made current, because
    // making it current may refresh the drive list.
    const bool chosen = drive == nullptr;
    if (chosen)
        drive = dialogs.SelectRemovableDrive(false);
    if (!drive || !Ready())
        return false;
    // The card the preview shows is the one the installation that follows writes to.
    *Shown = THeldCard(drive);
    if (chosen)
        FCore.MakeCardCurrent(drive);
    // Checked again because making the card current may end or change the presenter's state.
    if (!Ready())
        return false;
    const bool fits = FInstall.CheckSpaceOnRemovableDrive(Shown->Copy(), split.Card, figures);
    return dialogs.ShowMemoryPreview(mpCopyPCToSDCard, figures.CurrentUsed, figures.CurrentFree, figures.PreviewUsed,
                                     figures.PreviewFree, fits);
}

// A confirmed device or card preview leads to the main presenter's removal request for the same
// target.
void TMainRemoveRequests::RequestRemoveInstalledPreview(TDORequestTarget RequestedTarget) {
    if ((RequestedTarget == rtDevice || RequestedTarget == rtSDCard) && ShowRemovePreview(RequestedTarget))
        FMain.RequestRemoveInstalled(RequestedTarget);
}

// The preview subtracts what the selection frees and adds the queued jobs' balance to free space.
// Example: size 1000, free 200, freed 300 and balance 50 give used 800, a previewed used of 500
// and a previewed free of 550.
bool TMainRemoveRequests::ShowRemovePreview(TDORequestTarget RequestedTarget) {
    if (!Ready() || (RequestedTarget != rtDevice && RequestedTarget != rtSDCard))
        return false;
    // Held even for the device, so that the words below follow the current card's root.
    const THeldCard card(FContext.Env.Services.Drives->GetCurrentDrive());
    if (RequestedTarget == rtSDCard && !card.Held())
        return false;
    qint64 size = 0;
    qint64 free = 0;
    TSpaceMedium medium;
    TMemoryPreviewType type = mpDeleteFlash;
    if (RequestedTarget == rtDevice) {
        const TDisk flash = FContext.Env.Services.StateSubject->InternalFlash();
        size = flash.DiskSize;
        free = flash.FreeDiskSize;
        medium = FInstall.FlashMedium();
    } else {
        size = card.Copy()->GetTotalCapacity();
        free = card.Copy()->GetAvailableCapacity();
        medium = TMainInstallRequests::CardMedium(*card.Copy());
        type = mpDeleteExternalSDCard;
    }
    qint64 freed = 0;
    // Only items deletable from the previewed medium count towards the freed size, added with
    // saturating sums.
    for (const TWordedItem& item : SelectedWithWords(card.Copy()))
        if (DeletableOn(item, medium.Location))
            freed = SaturatingAdd(freed, item.Item->GetSize());
    const qint64 balance = GetQueuedJobsSpaceBalance(*FContext.FCatalogController, *FContext.FJobQueue, medium);
    const qint64 used = SaturatingSub(size, free);
    return FContext.Seams().Dialogs->ShowMemoryPreview(type, used, free, SaturatingSub(used, freed),
                                                       SaturatingAdd(SaturatingAdd(free, freed), balance), true);
}
