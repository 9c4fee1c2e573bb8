/*
 * Turns the main view's catalog selection into queued install jobs. RequestInstallation hands the
 * request to the GPX manager when it is shown, or to the firmware update path for a lone
 * stand-alone OS update. Otherwise it splits the selection into device and card items, checks free
 * space, asks the user for a target under rtAuto, and checks again that the chosen medium is still
 * there before it creates jobs. CreateInstallJobs builds one install job per item, chained behind
 * a download job when parts must be fetched, and registers each job with FJobEvents before it is
 * enqueued. The space checks can share one TSpaceAccounting, so a single computation covers both
 * media.
 */
#include "app/requests/UMainInstallRequests.h"

#include "app/core/UMainPresenterCore.h"
#include "app/requests/UMainJobEvents.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "device/jobs/UJobInterface.h"
#include "device/strategies/UItemInstallation.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"

#include <optional>

namespace {

// True when the item already has a copy on the PC's disk or on a CD, so GetItemsToDownload leaves
// it out.
bool IsOnPCOrCD(const TAbstractCatalogItem* Item) {
    return Item->IsAvailableOn(mtlHDD) || Item->IsAvailableOn(mtlCDROM);
}

} // namespace

// Only a selection of exactly one item that casts to TStandAloneOSUpdateItem counts. Item is set
// to nullptr in every other case, so it is never left stale.
bool GetSelectedStandAloneOSUpdate(const TCatalogItemList& Selection, TStandAloneOSUpdateItem*& Item) {
    Item = Selection.size() == 1 ? dynamic_cast<TStandAloneOSUpdateItem*>(Selection.front()) : nullptr;
    return Item != nullptr;
}

TMainInstallRequests::TMainInstallRequests(IMainPresenterCore& Core, TMainPresenterContext& Context,
                                           TMainJobEvents& JobEvents)
    : FCore(Core), FContext(Context), FJobEvents(JobEvents) {}

// --- Selection

void TMainInstallRequests::GetSelectedItems(TCatalogItemList& List) const {
    // List is appended to, not cleared. Identifiers the catalog doesn't find are skipped, and with
    // no controller or no available items nothing is added.
    QStringList selection;
    FContext.Views.FMainView->GetSelection(selection);
    TCatalogItems* items = FContext.FCatalogController ? FContext.FCatalogController->AvailableCatalogItems() : nullptr;
    if (!items)
        return;
    for (const QString& identifier : std::as_const(selection))
        if (TAbstractCatalogItem* item = items->Find(identifier))
            List << item;
}

// Appends only the unobtainable items to List and answers whether there was at least one.
bool TMainInstallRequests::GetUnobtainableSelectedItems(TCatalogItemList& List) const {
    TCatalogItemList selected;
    GetSelectedItems(selected);
    bool found = false;
    for (TAbstractCatalogItem* item : std::as_const(selected))
        if (!IsObtainable(item)) {
            List << item;
            found = true;
        }
    return found;
}

// Without a catalog controller, HardwareItem and both function members stay empty. The lambdas
// capture the raw controller pointer, so a snapshot must not be used after the controller is gone.
TItemFlagSnapshot TMainInstallRequests::FlagSnapshot() const {
    TItemFlagSnapshot snapshot;
    const IStateSubject& subject = *FContext.Env.Services.StateSubject;
    snapshot.DeviceConnected = subject.PNDConnected();
    snapshot.FlashKey = subject.SubstDirInternalFlash();
    snapshot.DeviceSDKey = subject.SubstDirSDCard();
    // DriveKey stays empty when no drive is current.
    if (const TRemovableDrive* card = FContext.Env.Services.Drives->GetCurrentDrive())
        snapshot.DriveKey = card->GetRoot();
    if (const TCatalogController* controller = FContext.FCatalogController.get()) {
        snapshot.HardwareItem = controller->CatalogHardwareItem();
        snapshot.AllowedLocations = [controller](const QString& Name) {
            return controller->GetAllowedInstallationLocations(Name);
        };
        snapshot.IsCompatible = [controller](const TAbstractCatalogItem* Item) {
            return controller->IsCatalogItemCompatible(Item);
        };
    }
    return snapshot;
}

bool TMainInstallRequests::IsSameFlash(const QString& FlashKey) const {
    const IStateSubject& subject = *FContext.Env.Services.StateSubject;
    // The flash path taken at the start of a request is compared with the current one, so a device
    // that was swapped counts as gone even if a device is connected now.
    return subject.PNDConnected() && subject.SubstDirInternalFlash() == FlashKey;
}

bool TMainInstallRequests::MediumStillThere(TInstallationTarget Target, const THeldCard& Card,
                                            const QString& FlashKey) const {
    // A card target looks its held card up in the drive list as it is now. The device target
    // compares flash keys. Either failure tells the user which medium went, so callers only
    // return.
    if (Target == itSDCard ? Card.Find(*FContext.Env.Services.Drives) != nullptr : IsSameFlash(FlashKey))
        return true;
    if (Target == itSDCard)
        TellCardGone(FContext, Card.Identity().Letter);
    else
        TellDeviceGone(FContext);
    return false;
}

// Each item goes either to Dropped or to Device. It also goes to Card when an SD location is
// allowed, so Card is always a subset of Device. Example: three usable items, one of them allowed
// on SD, give Device 3 and Card 1.
TMainInstallRequests::TTargetItems TMainInstallRequests::SplitByTarget(const TCatalogItemList& Items) const {
    TTargetItems result;
    const TItemFlagSnapshot snapshot = FlagSnapshot();
    for (TAbstractCatalogItem* item : Items) {
        // An empty IsCompatible, meaning no controller, makes every item incompatible and so
        // dropped.
        const bool compatible = snapshot.IsCompatible && snapshot.IsCompatible(item);
        if (!IsObtainable(item) || !compatible || IsFirmwareUpdateOnFlash(item, snapshot)) {
            result.Dropped << item;
            continue;
        }
        result.Device << item;
        const TInstallationLocationSet allowed = snapshot.AllowedLocations(item->InstallTargetName());
        if (allowed.contains(ilSDCard) || allowed.contains(ilExternalSDCard))
            result.Card << item;
    }
    return result;
}

QString TMainInstallRequests::WarningLine(const TFCParameter& Settings, TAbstractCatalogItem* Item) {
    // Gives a bullet, the display name, then the display version in parentheses, one line per
    // dropped item in the confirmation.
    return QStringLiteral("\u2022 ") + ItemDisplayName(Settings, Item) + " (" + Item->GetDisplayVersion() + ")";
}

// --- The request

void TMainInstallRequests::RequestInstallation(TDORequestTarget RequestedTarget) {
    // With no shown card, the request holds the current drive, if there is one.
    RequestInstallation(RequestedTarget, nullptr);
}

void TMainInstallRequests::RequestInstallation(TDORequestTarget RequestedTarget, const THeldCard* Shown) {
    const TMainPresenterSeams& seams = FContext.Seams();
    // While the GPX manager is shown, the request is about its files, not catalog items.
    if (seams.GpxManager->Exists() && seams.GpxManager->Visible()) {
        seams.GpxManager->InstallGpxFiles(RequestedTarget);
        return;
    }
    if (!FContext.FCatalogController || !FContext.FJobQueue)
        return;
    TCatalogItemList selected;
    GetSelectedItems(selected);
    // A lone stand-alone OS update never becomes an install job; it starts the firmware update
    // instead.
    if (TStandAloneOSUpdateItem* firmware = nullptr; GetSelectedStandAloneOSUpdate(selected, firmware)) {
        seams.Updates->StartFirmwareUpdate(firmware);
        return;
    }
    if (selected.isEmpty())
        return;

    IStateSubject& subject = *FContext.Env.Services.StateSubject;
    TRemovableDrives& drives = *FContext.Env.Services.Drives;
    // The card the confirmation names, or a direct target's, is held from here: a modal step may
    // free the list's drive objects, and an arrival may make another card current.
    THeldCard card(Shown ? Shown->Copy() : drives.GetCurrentDrive());
    const QString flashKey = subject.SubstDirInternalFlash();
    const TTargetItems split = SplitByTarget(selected);
    const bool connected = subject.PNDConnected();
    // At least one drive must be counted for the card option to be offered at all.
    const bool cardsExist = drives.Count(true) >= 1;
    TSpaceFigures figures;
    // Only the confirmation shows what fits where: a direct target checks its own medium once,
    // below. Both checks share one computation.
    bool deviceOK = false;
    bool cardOK = false;
    // Only rtAuto computes space here, because the confirmation dialog shows both options. The
    // device and card checks share one accounting so they draw on the same figures.
    if (RequestedTarget == rtAuto) {
        TSpaceAccounting accounting(*FContext.FCatalogController);
        deviceOK =
            connected && !split.Device.isEmpty() && CheckSpaceOnInternalFlash(split.Device, figures, &accounting);
        cardOK = cardsExist && !split.Card.isEmpty();
        // When cards exist but none is held yet, cardOK stays true without a space check. The
        // space is checked once the user has picked a card, further down.
        if (cardOK && card.Held())
            cardOK = CheckSpaceOnRemovableDrive(card.Copy(), split.Card, figures, &accounting);
    }

    TInstallationTarget target = itNone;
    switch (RequestedTarget) {
    case rtDevice:
        target = itDevice;
        break;
    case rtSDCard:
        target = itSDCard;
        break;
    case rtAuto: {
        TInstallationConfirmation confirmation;
        confirmation.InstallationText = LanguageText("FormConfirmInstallation_cxLabelConfirmInstallation");
        if (!split.Dropped.isEmpty()) {
            confirmation.Warnings << LanguageText("String_Confirm_Installation_Warning");
            for (TAbstractCatalogItem* item : split.Dropped)
                confirmation.Warnings << WarningLine(FContext.Settings(), item);
        }
        if (!deviceOK)
            confirmation.Warnings << LanguageText("String_Confirm_Installation_Not_Enough_Memory_On_Device");
        if (!cardsExist) {
            confirmation.Warnings << LanguageText("String_Confirm_Installation_No_SDCard_Available");
        } else {
            // Because Card is a subset of Device, a smaller Card list means some items may not go
            // on a card. With Device 3 and Card 1, the warning is shown.
            if (split.Card.size() < split.Device.size())
                confirmation.Warnings << LanguageText("String_Confirm_Installation_SDCard_Prohibited");
            if (!cardOK && !split.Card.isEmpty())
                confirmation.Warnings << LanguageText("String_Confirm_Installation_Not_Enough_Memory_On_SDCard");
        }
        confirmation.EnableDevice = deviceOK;
        confirmation.EnableSDCard = cardOK;
        if (card.Held())
            confirmation.AssignedSDCardDrive = QString(card.Identity().Letter) + ":";
        // An answer other than device or card ends the request at the check that follows.
        target = seams.Dialogs->ShowConfirmInstallation(confirmation);
        break;
    }
    // Any other requested target does nothing.
    default:
        return;
    }
    if (target != itDevice && target != itSDCard)
        return;
    // Installing to the card installs only the items allowed there, not the whole Device list.
    const TCatalogItemList& items = target == itDevice ? split.Device : split.Card;
    if (items.isEmpty())
        return;

    if (target == itSDCard) {
        // A direct card request, or a confirmation given with no card held, has the user pick a
        // drive. The pick also becomes the current card.
        if (!card.Held()) {
            // The dialog's answer lives until the drive list's next refresh: held at once.
            TRemovableDrive* drive = seams.Dialogs->SelectRemovableDrive(false);
            if (!drive)
                return;
            card = THeldCard(drive);
            FCore.MakeCardCurrent(drive);
        }
        // Checked as it is now; the card the user confirmed or chose may have gone meanwhile.
        const TRemovableDrive* there = card.Find(drives);
        if (!MediumStillThere(target, card, flashKey))
            return;
        // No accounting is passed, so the check builds its own. It fills figures, which the memory
        // preview then shows if the user asks for it.
        if (!CheckSpaceOnRemovableDrive(there, items, figures)) {
            if (seams.Dialogs->ShowYesNoQuestion(LanguageText("String_Callback_Insufficient_Memory_Caption"),
                                                 LanguageText("String_Callback_Insufficient_Memory_Text"),
                                                 LanguageText("String_Callback_Insufficient_Memory_Button_Preview"),
                                                 LanguageText("String_Callback_Insufficient_Memory_Button_Back")))
                seams.Dialogs->ShowMemoryPreview(mpCopyPCToSDCard, figures.CurrentUsed, figures.CurrentFree,
                                                 figures.PreviewUsed, figures.PreviewFree, false);
            return;
        }
    } else if (!connected || !MediumStillThere(target, card, flashKey)) {
        return;
    }

    // A backup is offered only when there is software to install and none of it contains an OS
    // update.
    if (FCore.IsBackupAllowed()) {
        bool software = false;
        bool firmware = false;
        for (TAbstractCatalogItem* item : items)
            if (IsSoftwareKindItem(item)) {
                software = true;
                firmware = firmware || static_cast<const TSoftwareItem*>(item)->ContainsOsUpdate();
            }
        if (software && !firmware)
            seams.Backup->RequestDeviceBackup();
    }
    // The backup step can take time and run dialogs, so the presenter, controller and queue are
    // checked again here.
    if (FCore.Exited() || !FContext.FCatalogController || !FContext.FJobQueue)
        return;
    // The medium must still be the one the request was about.
    if (!MediumStillThere(target, card, flashKey))
        return;
    // For the device target, card.Copy() may be null; CreateInstallJobs uses Drive only for card
    // targets. Each job clones the drive it gets.
    for (TAbstractCatalogItem* item : items)
        CreateInstallJobs(item, target, card.Copy());
}

// --- Jobs

void TMainInstallRequests::GetItemsToDownload(TAbstractCatalogItem* Item, TCatalogItemList& List) const {
    // Appends in this order: mandatory components, then the ASR companion, then the item itself.
    // Only parts that are not already on the PC or a CD are added.
    if (!Item || !FContext.FCatalogController)
        return;
    const TCatalogController& controller = *FContext.FCatalogController;
    const std::shared_ptr<const TProduct> product = controller.Product();
    TCatalogItems* items = controller.AvailableCatalogItems();
    // Mandatory components of the product are added only for device software items.
    if (IsDeviceSoftwareItem(Item) && product && items) {
        for (const QString& identifier : product->MandatoryComponents())
            if (TAbstractCatalogItem* component = items->Find(identifier); component && !IsOnPCOrCD(component))
                List << component;
    }
    if (const auto* map = dynamic_cast<const TMapItem*>(Item); map && product && product->SupportsASR()) {
        TAbstractCatalogItem* companion = map->ASR();
        // The companion is skipped when it is the item itself, is already local, or has no
        // download URL to fetch it from.
        if (companion && companion != Item && !IsOnPCOrCD(companion) && !companion->DownloadURL().isEmpty())
            List << companion;
    }
    // An item that is neither local nor offered on the web adds nothing, and its install job runs
    // without a download in front.
    if (!IsOnPCOrCD(Item) && Item->IsAvailableOn(mtlWeb))
        List << Item;
}

bool TMainInstallRequests::CreateInstallJobsOnCurrentMedium(TAbstractCatalogItem* Item, TInstallationTarget Target) {
    if (Target != itSDCard)
        return CreateInstallJobs(Item, Target, nullptr);
    const TRemovableDrive* current = FContext.Env.Services.Drives->GetCurrentDrive();
    if (!current)
        return false;
    // The clone lives only for this call, which is enough because CreateInstallJobs makes its own
    // copy for the job.
    const std::unique_ptr<TRemovableDrive> card = current->Clone();
    return CreateInstallJobs(Item, Target, card.get());
}

bool TMainInstallRequests::CreateInstallJobs(TAbstractCatalogItem* Item, TInstallationTarget Target,
                                             const TRemovableDrive* Drive) {
    // A card target needs a drive. Any target other than device or card makes no job.
    if (!Item || (Target != itDevice && Target != itSDCard) || (Target == itSDCard && !Drive))
        return false;
    if (FCore.Exited() || !FContext.FCatalogController || !FContext.FJobQueue)
        return false;
    TCatalogController& controller = *FContext.FCatalogController;
    const IStateSubject& subject = *FContext.Env.Services.StateSubject;
    // The device may be null for a card target; only the device target requires it.
    const std::shared_ptr<TDevice> device = subject.Device();
    if (Target == itDevice && !device)
        return false;

    const QString name = ItemDisplayNameWithVersion(FContext.Settings(), Item);
    TCatalogItemList downloads;
    GetItemsToDownload(Item, downloads);

    bool breaking = false;
    // The breaking answer is taken now and passed with the job to FJobEvents.AddJob.
    if (IsDeviceSoftwareItem(Item) && controller.IsBreakingUpdate(static_cast<const TSoftwareItem*>(Item))) {
        // Recorded before the worker exists; the answer stays with the job, as the controller's
        // answer changes once the item is the installed software.
        FContext.Seams().Updates->RecordBreakingUpdate(Item);
        breaking = true;
    }

    TInstallJobSettings settings;
    settings.Device = device;
    settings.CatalogController = &controller;
    settings.InstallItem = Item;
    settings.ItemInstallation = TCatalogItemInstaller::GetInstallationForItem(Item);
    if (const TSoftwareItem* installed = controller.InstalledSoftwareItem())
        settings.SoftwareInstallationPath = installed->GetInstallationPath();
    if (Target == itDevice) {
        settings.InstallationTarget = mtlPDA;
        settings.InstallationPath = subject.SubstDirInternalFlash();
        settings.DeviceInstaller = device->DeviceInstallation();
        // A device install also carries a clone of the current card, when one is current.
        if (const TRemovableDrive* current = FContext.Env.Services.Drives->GetCurrentDrive())
            settings.RemovableDrive = current->Clone();
    } else {
        // Each job works with a copy of its own, so a failed job deletes only what it wrote.
        std::shared_ptr<TRemovableDrive> card = Drive->Clone();
        settings.InstallationTarget = mtlExtSD;
        settings.InstallationPath = card->GetRoot();
        settings.DeviceInstaller = card->GetDriveInstallation();
        settings.RemovableDrive = std::move(card);
    }
    if (IsDeviceSoftwareItem(Item))
        controller.GetInstalledItems(cicAnnouncer, &settings.PreviouslyInstalledAnnouncers);

    const QString installDescription = FormatText(LanguageText("String_Installing_Item"), {name});
    TJobRequest request = MakeInstallJob(Item->Identifier(), installDescription, settings);
    // The id is read before request can be moved into the head of a download chain.
    const TJobId installJob = request.Id();
    FJobEvents.AddJob(installJob, CreateJobProgress(Item->Identifier(), installDescription, qtDevice), breaking);
    // When parts must be fetched, the download job becomes the head and the install job runs after
    // it. Both are registered for progress, but only the install job carries the breaking flag.
    if (!downloads.isEmpty()) {
        TDownloadJobSettings download;
        download.DownloadItems = downloads;
        download.DestinationPath = FContext.Settings().InternetDownloadDir();
        // Makes sure the download directory ends in a slash.
        if (!download.DestinationPath.endsWith('/'))
            download.DestinationPath += '/';
        download.Internet = FContext.Env.Services.Internet;
        const QString downloadDescription = FormatText(LanguageText("String_Downloading_Item"), {name});
        TJobRequest head = MakeDownloadJob(Item->Identifier(), downloadDescription, download);
        FJobEvents.AddJob(head.Id(), CreateJobProgress(Item->Identifier(), downloadDescription, qtInternet));
        head.Then(std::move(request));
        request = std::move(head);
    }
    // A zero result from Enqueue counts as failure.
    return FContext.FJobQueue->Enqueue(std::move(request)) != 0;
}

// --- Space

TSpaceMedium TMainInstallRequests::FlashMedium() const {
    return {FContext.Env.Services.StateSubject->SubstDirInternalFlash(), mtlPDA};
}

TSpaceMedium TMainInstallRequests::CardMedium(const TRemovableDrive& Drive) {
    return {Drive.GetRoot(), mtlExtSD};
}

bool TMainInstallRequests::CheckSpaceOnInternalFlash(const TCatalogItemList& Items, TSpaceFigures& Figures,
                                                     TSpaceAccounting* Accounting) const {
    if (!FContext.FCatalogController || !FContext.FJobQueue)
        return false;
    // A caller's accounting is used when one is given, so several checks in a row share figures.
    // Otherwise one is made just for this check.
    std::optional<TSpaceAccounting> own;
    if (!Accounting)
        Accounting = &own.emplace(*FContext.FCatalogController);
    const TDisk flash = FContext.Env.Services.StateSubject->InternalFlash();
    // Compares the items against the flash's total and free size and fills Figures for the
    // preview.
    return CheckSpaceOnMedium(*Accounting, *FContext.FJobQueue, FlashMedium(), flash.DiskSize, flash.FreeDiskSize,
                              Items, Figures);
}

bool TMainInstallRequests::CheckSpaceOnRemovableDrive(const TRemovableDrive* Drive, const TCatalogItemList& Items,
                                                      TSpaceFigures& Figures, TSpaceAccounting* Accounting) const {
    // A null drive, or no controller or queue, answers false, which the confirmation shows as not
    // enough room on the card.
    if (!Drive || !FContext.FCatalogController || !FContext.FJobQueue)
        return false;
    std::optional<TSpaceAccounting> own;
    if (!Accounting)
        Accounting = &own.emplace(*FContext.FCatalogController);
    return CheckSpaceOnMedium(*Accounting, *FContext.FJobQueue, CardMedium(*Drive), Drive->GetTotalCapacity(),
                              Drive->GetAvailableCapacity(), Items, Figures);
}
