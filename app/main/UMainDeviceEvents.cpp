/*
 * Answers device, media and CD events for the main presenter and keeps its device panel (product
 * name, picture, flash and SD-card bars) current. Every post lands in one deque that Drain empties
 * in order, and the FDraining flag keeps a post made inside a handler's dialog loop from running
 * nested; it waits for the outer loop instead. HandleDeviceEvent sends each event to Connection,
 * Removal, CardRemoved or a CD scan, then Tail runs UpdateUI and refreshes the main view. The
 * catalogue controller's hardware item and product, the drives' current drive and
 * FHardwareIdentifier are the state these steps share. A device picture missing from the cache is
 * fetched by FPictures, whose callback redraws the product display.
 */
#include "app/main/UMainDeviceEvents.h"

#include "app/core/UMainActionFlags.h"
#include "app/core/UMainPresenterCore.h"
#include "app/core/UMainPresenterLog.h"
#include "app/main/UDevicePictures.h"
#include "app/requests/UHeldCard.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/catalog/USubCatalogV3.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "device/install/UVersionDLL.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/UWaitCursor.h"

#include <QPixmap>
#include <cmath>

namespace {
// "FormatString_FreeSpace" with the used and the free size.
QString FreeSpaceText(int64_t Total, int64_t Free) {
    // The first value is the used size (Total - Free) and the second is the free size, each shown
    // with two decimals; for example, Total 8e9 and Free 2e9 give 6e9 used.
    return FormatText(LanguageText("FormatString_FreeSpace"),
                      {FormatByteSizeDecimals(Total - Free, 2), FormatByteSizeDecimals(Free, 2)});
}

QString SDCardCaption(QChar Letter) {
    // The drive letter is the only argument of the caption format.
    return FormatText(LanguageText("FormatString_SDCard"), {QString(Letter)});
}
} // namespace

// Example: Total 1000 and Free 125 give 12.5, which rounds to 12 and returns 88. Free 135 gives
// 13.5, which rounds to 14 and returns 86. The early return keeps a size of zero out of the
// division.
int UsedPercent(int64_t Total, int64_t Free) {
    if (Total <= 0)
        return 0;
    // std::nearbyint rounds halves to even in the default rounding mode.
    return 100 - static_cast<int>(std::nearbyint(static_cast<double>(Free) / static_cast<double>(Total) * 100.0));
}

// Only references are kept, so all four objects must outlive this one.
TMainDeviceEvents::TMainDeviceEvents(IMainPresenterCore& Core, IPresenterMain& Main, TMainActionFlags& Flags,
                                     TMainPresenterContext& Context)
    : FCore(Core), FMain(Main), FFlags(Flags), FContext(Context) {}

// Defined here, where the includes give the fetcher's full type for the unique_ptr; the header
// only forward-declares it.
TMainDeviceEvents::~TMainDeviceEvents() = default;

// --- The queue

void TMainDeviceEvents::PostDeviceEvent(TEventTypes EventType, QChar Drive) {
    // Runs at once if no drain is in progress; otherwise it waits behind the entries already
    // queued.
    Post({false, EventType, Drive});
}

void TMainDeviceEvents::PostMediaChange() {
    // Only the last entry is checked. MediaChanged reads the current state when it runs, so a
    // second media entry right behind the first would add nothing, but a media, device, media
    // sequence keeps both media entries.
    if (!FQueue.empty() && FQueue.back().Media)
        return;
    // MediaChanged reads neither the event nor the drive of a media entry.
    Post({true, etUnknown, QChar(' ')});
}

void TMainDeviceEvents::Post(const TEntry& Entry) {
    // Anything posted after exit is dropped.
    if (FCore.Exited())
        return;
    FQueue.push_back(Entry);
    // If this post comes from a dialog loop inside a running handler, Drain returns at once and
    // the outer loop picks up the entry.
    Drain();
}

void TMainDeviceEvents::Drain() {
    if (FDraining)
        return;
    FDraining = true;
    // Exited is checked on every round, so the entries still queued stop as soon as the presenter
    // exits.
    while (!FQueue.empty() && !FCore.Exited()) {
        // Copied, because pop_front destroys the queued element while the handler still needs its
        // values.
        const TEntry entry = FQueue.front();
        FQueue.pop_front();
        // A std::exception is logged against its entry, and the loop goes on with the next entry.
        try {
            if (entry.Media)
                MediaChanged();
            else
                HandleDeviceEvent(entry.Event);
        } catch (const std::exception& e) {
            qCWarning(lcMainPresenter) << "device event" << int(entry.Event) << "failed:" << e.what();
        }
    }
    // The queue is only non-empty here after an exit, and the remaining entries are then
    // discarded.
    FQueue.clear();
    // Cleared so that the next Post drains again.
    FDraining = false;
}

void TMainDeviceEvents::MediaChanged() {
    const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
    // Looks for an external card only when a device is there without an SD medium; the view is
    // refreshed in every case, including when there is no device.
    if (device && !device->HasSDMedium())
        SelectExternalSDCard();
    FCore.RefreshCurrentView();
}

bool TMainDeviceEvents::DeviceStillThere() const {
    const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
    return device && device->IsConnected();
}

void TMainDeviceEvents::Sleep(int Milliseconds) const {
    FContext.Env.Sleep(Milliseconds);
}

// --- The events

void TMainDeviceEvents::HandleDeviceEvent(TEventTypes EventType) {
    // Without a controller the event is ignored completely, including the Tail and the view
    // refresh.
    TCatalogController* controller = FContext.FCatalogController.get();
    if (!controller)
        return;
    IStateSubject& subject = *FContext.Env.Services.StateSubject;
    TRemovableDrives& drives = *FContext.Env.Services.Drives;
    bool deviceChanged = false;
    // deviceChanged is set only for a device arrival, the application start and a device removal.
    // fullTail turns false only when Connection rejects the device.
    bool fullTail = true;
    switch (EventType) {
    case etMassStoragePNDArrived:
    case etApplicationStart:
        deviceChanged = true;
        fullTail = Connection();
        break;
    case etMassStoragePNDRemoved:
        deviceChanged = true;
        Removal();
        break;
    case etUSBDeviceArrived:
    case etUSBMediumArrived:
        // Picks a card only when a device is known and no card is current yet, so an earlier
        // choice is kept.
        if (subject.Device() && drives.GetCurrentDrive() == nullptr)
            SelectExternalSDCard();
        break;
    case etUSBDeviceRemoved:
        // A device removal waits 200 ms after clearing; a medium removal does not wait.
        CardRemoved(true);
        break;
    case etUSBMediumRemoved:
        CardRemoved(false);
        break;
    case etCDArrived:
    case etCDRemoved:
        // After a rescan of the CD drives, the breaking entries are worked out again.
        controller->ScanCDDrives();
        FContext.Seams().Updates->UpdateBreakingFromDevice();
        FContext.Seams().Updates->CleanBreakingEntriesOfLocalItems();
        break;
    case etUnknown:
        break;
    }
    // Runs for every event, etUnknown included.
    Tail(EventType, deviceChanged, fullTail);
}

// Returns false when the device is rejected, which happens when no hardware model can be built or
// the product is missing or does not list the model's internal HWID; the device is disconnected in
// both cases. Returns true when no device is connected (only the plugins are refreshed) and also
// when the device vanished during the card dialog.
bool TMainDeviceEvents::Connection() {
    TWaitCursor wait;
    const TMainPresenterSeams& seams = FContext.Seams();
    IStateSubject& subject = *FContext.Env.Services.StateSubject;
    TCatalogController& controller = *FContext.FCatalogController;
    // Disallowed first and allowed again through FFlags only after a product that supports it is
    // accepted, so a rejected device leaves it off.
    FContext.Views.FActionsView->AllowTrainingManager(false);

    std::shared_ptr<TDevice> device = subject.Device();
    if (device && device->IsConnected()) {
        // Stored before the lookup, so it also holds the identifier of a device that is rejected
        // later.
        FHardwareIdentifier = device->GetHardwareIdentifier();
        const std::shared_ptr<const TCatalogHardwareItem> held = controller.CatalogHardwareItem();
        // A built model never carries the identifier it was looked up by, so every arrival builds
        // it anew; it is complete before the controller publishes it.
        if (!held || held->HardwareID() != FHardwareIdentifier) {
            controller.SetCatalogHardwareItem(nullptr);
            std::unique_ptr<TCatalogHardwareItem> model = controller.BuildHardwareItem(FHardwareIdentifier);
            if (model) {
                device->UpdateDevice(*model);
                // The SD-card and flash paths are set only over a mass-storage connection.
                if (subject.ConnectionType() == ctMassStorage) {
                    model->SetSDCardPath(device->GetSDCardPath());
                    model->SetInternalFlashPath(device->GetInternalFlashPath());
                }
            }
            controller.SetCatalogHardwareItem(std::move(model));
        }
        // Read again: this is either the reused model or the new one, and null means the build
        // failed.
        const std::shared_ptr<const TCatalogHardwareItem> model = controller.CatalogHardwareItem();
        if (!model) {
            device->Disconnect();
            return false;
        }
        // Also runs for a reused model, which the build branch does not reach.
        device->UpdateDevice(*model);
        std::unique_ptr<TProduct> product = controller.CheckForProduct();
        // The product picture is loaded only over mass storage with a product configuration.
        if (product && device->GetProductConfiguration() && subject.ConnectionType() == ctMassStorage)
            product->SetProductImage(PictureOf(product->ProductID(), product.get()));
        if (!product || !product->Devices().contains(model->InternalHWID())) {
            // Not a supported device.
            if (seams.Updates->FirmwareUpdateWindow())
                seams.Updates->FreeFirmwareUpdateWindow();
            controller.SetProduct(nullptr);
            device->Disconnect();
            return false;
        }
        // Read before the product moves into the controller, which leaves the local pointer empty.
        const bool trainingManager = product->SupportsTrainingManager();
        controller.SetProduct(std::move(product));

        seams.NewestMaps->CloseResumeMessage();
        FCore.LeaveViewsForDevice();
        FFlags.RefreshBackupManagerAllowed();
        FFlags.AllowTrainingManager(trainingManager);
        // Theft protection is allowed only while no firmware update window is pending.
        FContext.Views.FActionsView->AllowTheftProtection(seams.StartScreens->SupportsTheftProt() &&
                                                          seams.Updates->FirmwareUpdateWindow() == nullptr);

        // A pending update window belongs to this device when the UUIDs match, which marks the OS
        // update as done; a window for another device is freed. The update timer is stopped in
        // both cases.
        if (IFirmwareUpdateWindow* window = seams.Updates->FirmwareUpdateWindow()) {
            seams.Updates->StopFirmwareUpdateTimer();
            if (window->UUID() == device->GetUUIDString()) {
                window->OSUpdateSuccessful();
                if (!window->ContainsSoftware() && device->DeviceFileOperation())
                    TVersionDLL::SetIdentifier(*device->DeviceFileOperation(), subject.InternalFlash().PathName,
                                               window->Identifier(), 0);
            } else {
                seams.Updates->FreeFirmwareUpdateWindow();
            }
        }

        if (TRemovableDrive* card = FContext.Env.Services.Drives->GetCurrentDrive()) {
            // A card that stayed current lost its locations with the device's removal, and its bar
            // was greyed by a standby meanwhile: it is shown as a card just chosen.
            ShowCurrentCard(*card);
        } else {
            SelectExternalSDCard();
            // The drive dialog ran an event loop: the device may have gone meanwhile.
            if (!DeviceStillThere())
                return true;
        }
        // Items on the flash are marked before the installed software item is detected.
        if (device->DeviceFileOperation())
            AddInstalledItemsOfMedium(model->InternalFlashPath(), *device->DeviceFileOperation(), mtlPDA);
        controller.SetInstalledSoftwareItem(controller.DetectInstalledSoftwareItem());

        // All sources are scanned first, installable items, search paths, CDs and KML POI
        // catalogues, and the breaking entries are then worked out over all of them.
        controller.AddIdentifierListToAvailableIdentifiers(controller.PopulateInstallableItems());
        controller.ScanSearchPaths();
        controller.ScanCDDrives();
        LoadKMLPOICatalogs();
        seams.Updates->UpdateBreakingFromDevice();
        seams.Updates->CleanBreakingEntriesOfLocalItems();

        // Success is shown only at the end, and only if the window still exists and still matches
        // this device.
        if (IFirmwareUpdateWindow* window = seams.Updates->FirmwareUpdateWindow();
            window && window->UUID() == device->GetUUIDString())
            window->ShowSuccess();
    }
    // Also reached when no device is connected.
    seams.Plugins->RefreshPluginList();
    return true;
}

// Tears down the controller's device state and the panel in stages, with 200 ms pauses between
// them (800 ms in all). A pending firmware package without software is deleted, and the update
// timer is restarted; Connection stops that timer on the next arrival.
void TMainDeviceEvents::Removal() {
    TWaitCursor wait;
    const TMainPresenterSeams& seams = FContext.Seams();
    TCatalogController& controller = *FContext.FCatalogController;
    if (TCatalogItems* items = controller.AvailableCatalogItems()) {
        items->RemoveItemLocations(mtlPDA, {}, false);
        items->RemoveItemLocations(mtlExtSD, {}, false);
    }
    // The controller drops only its own references: workers keep the ones they took.
    controller.SetInstalledSoftwareItem(nullptr);
    controller.SetCatalogHardwareItem(nullptr);
    controller.SetProduct(nullptr);
    Sleep(200);
    ShowSDCardPanel(false);
    FContext.Views.FDeviceView->SetDeviceInfoFreeSpace(QString());
    FContext.Views.FDeviceView->SetSDCardInfoFreeSpace(QString());
    // Disconnects only a device that is still connected.
    if (const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
        device && device->IsConnected())
        device->Disconnect();
    Sleep(200);
    FCore.LeaveViewsForDevice();
    // Passes the now empty selection on to the enabling of the actions.
    FMain.SelectionChanged();
    Sleep(200);
    if (IFirmwareUpdateWindow* window = seams.Updates->FirmwareUpdateWindow()) {
        if (!window->ContainsSoftware())
            seams.Updates->DeleteFirmwarePackage(window->Identifier());
        seams.Updates->StartFirmwareUpdateTimer();
    }
    seams.Plugins->RefreshPluginList();
    Sleep(200);
}

void TMainDeviceEvents::CardRemoved(bool Wait) {
    const TRemovableDrive* current = FContext.Env.Services.Drives->GetCurrentDrive();
    // A prepared card that is still current keeps its marks; otherwise every external-SD location
    // is removed.
    if (current == nullptr || !current->HasVersionDLL())
        if (TCatalogItems* items = FContext.FCatalogController->AvailableCatalogItems())
            items->RemoveItemLocations(mtlExtSD, {}, false);
    if (Wait)
        Sleep(200);
}

void TMainDeviceEvents::Tail(TEventTypes EventType, bool DeviceChanged, bool FullTail) {
    IStateSubject& subject = *FContext.Env.Services.StateSubject;
    // UpdateUI runs only for an event other than etUnknown, with the catalogue loaded and no
    // rejected device. CheckPC and Forced both follow DeviceChanged, so other events update the
    // panel without refreshing the view there.
    if (FullTail && subject.HasApplicationState(asCatalogLoaded) && EventType != etUnknown) {
        UpdateUI(DeviceChanged, false, DeviceChanged);
        // The catalogue state is checked again after UpdateUI before the ZIP files are collected.
        if (DeviceChanged && subject.HasApplicationState(asCatalogLoaded) && FContext.FCatalogController)
            FContext.FCatalogController->CollectZIPFiles(FContext.Settings().InternetDownloadDir(), false);
    }
    // The main view is refreshed in every case.
    FMain.RefreshView();
    if (EventType == etMassStoragePNDArrived || EventType == etApplicationStart)
        ShowSDCardUnsupportedHint();
}

void TMainDeviceEvents::ShowSDCardUnsupportedHint() {
    IStateSubject& subject = *FContext.Env.Services.StateSubject;
    TFCParameter& settings = FContext.Settings();
    // Shown only with the device still connected over mass storage, the setting on, a controller
    // present and a product without internal SD-card support.
    if (!DeviceStillThere() || subject.ConnectionType() != ctMassStorage || !settings.ShowSDCardUnsupportedHint() ||
        !FContext.FCatalogController)
        return;
    const std::shared_ptr<const TProduct> product = FContext.FCatalogController->Product();
    if (!product || product->SupportsInternalSDCard())
        return;
    bool checked = false;
    FContext.Seams().Dialogs->ShowMessageWithCheckbox(
        FContext.Window(), LanguageText("String_Internal_SDCard_Not_Supported_Caption"),
        LanguageText("String_Internal_SDCard_Not_Supported_Text"),
        LanguageText("String_Internal_SDCard_Not_Supported_CheckBox"), checked);
    // Ticking the box turns the setting off, so the hint is not shown again.
    settings.SetShowSDCardUnsupportedHint(!checked);
}

// --- The SD card

void TMainDeviceEvents::SelectExternalSDCard() {
    if (!DeviceStillThere())
        return;
    TRemovableDrives& drives = *FContext.Env.Services.Drives;
    TRemovableDrive* card = nullptr;
    // Counts the prepared drives and fills card; when none is prepared the current drive stays as
    // it is.
    const int prepared = drives.CountVersionDLL(card);
    if (prepared == 0)
        return;
    // With more than one prepared drive the user chooses; a null result goes to MakeCardCurrent,
    // which hides the panel.
    if (prepared > 1)
        card = FContext.Seams().Dialogs->SelectRemovableDrive(true);
    // The chosen drive is the list's own object, valid until the next refresh: made current at once.
    MakeCardCurrent(card);
}

void TMainDeviceEvents::MakeCardCurrent(TRemovableDrive* Card) {
    TRemovableDrives& drives = *FContext.Env.Services.Drives;
    // Read before SetCurrentDrive, which would otherwise return Card.
    const TRemovableDrive* previous = drives.GetCurrentDrive();
    // Compared by card identity, so a re-read drive object for the same card does not cause a
    // relist.
    const bool sameCard = previous && Card && TCardIdentity::Of(*previous) == TCardIdentity::Of(*Card);
    drives.SetCurrentDrive(Card);
    // With no card the panel is hidden, the manager is relisted only if a card was current before,
    // and the view is not refreshed.
    if (Card == nullptr) {
        ShowSDCardPanel(false);
        if (previous)
            FContext.Seams().GpxManager->ListCurrentMedia();
        return;
    }
    ShowCurrentCard(*Card);
    // The manager lists the card it was listed with: another card's files come with a relist.
    if (!sameCard)
        FContext.Seams().GpxManager->ListCurrentMedia();
    FCore.RefreshCurrentView();
}

void TMainDeviceEvents::ShowCurrentCard(TRemovableDrive& Card) {
    // The panel is shown before the items are marked and the bar is filled.
    ShowSDCardPanel(true);
    MarkCardItems(Card);
    ShowCardBar(Card);
}

void TMainDeviceEvents::ShowCardBar(const TRemovableDrive& Card) {
    const int64_t total = Card.GetTotalCapacity();
    // A capacity of zero clears the panel: usage 0, the generic caption and a disabled bar.
    if (total > 0) {
        const int64_t free = Card.GetAvailableCapacity();
        IViewDevice& view = *FContext.Views.FDeviceView;
        view.EnableSDCardDiskUsageStatus();
        view.SetSDCardSpaceUsage(UsedPercent(total, free));
        view.SetSDCardCaption(SDCardCaption(Card.GetDriveLetter()));
        view.ShowSDCardStatus();
        view.SetSDCardInfoFreeSpace(FreeSpaceText(total, free));
    } else {
        ClearSDCardPanel();
    }
}

void TMainDeviceEvents::MarkCardItems(TRemovableDrive& Card) {
    // Only a prepared card with file access has its items marked.
    if (Card.HasVersionDLL() && Card.GetDriveFileOperation())
        AddInstalledItemsOfMedium(Card.GetRoot(), *Card.GetDriveFileOperation(), mtlExtSD);
}

void TMainDeviceEvents::ShowSDCardPanel(bool Visible) {
    if (Visible)
        FContext.Views.FDeviceView->ShowSDCardStatus();
    else
        FContext.Views.FDeviceView->HideSDCardStatus();
}

// Empties the bar without hiding the panel; callers hide it separately.
void TMainDeviceEvents::ClearSDCardPanel() {
    IViewDevice& view = *FContext.Views.FDeviceView;
    view.SetSDCardInfoFreeSpace(QString());
    view.SetSDCardSpaceUsage(0);
    view.SetSDCardCaption(LanguageText("String_SDCard"));
    view.DisableSDCardDiskUsageStatus();
}

// --- The panel

void TMainDeviceEvents::UpdateUI(bool CheckPC, bool CheckExtSD, bool Forced) {
    TWaitCursor wait;
    IStateSubject& subject = *FContext.Env.Services.StateSubject;
    TRemovableDrives& drives = *FContext.Env.Services.Drives;
    TCatalogController* controller = FContext.FCatalogController.get();
    IViewDevice& view = *FContext.Views.FDeviceView;
    FContext.Seams().StartScreens->SplashInformation(LanguageText("String_Splash_Screen_Check_Device"));

    std::shared_ptr<TDevice> device = subject.Device();
    // Empty when there is no device.
    const QString hardwareIdentifier = device ? device->GetHardwareIdentifier() : QString();
    if (subject.PNDConnected() && !hardwareIdentifier.isEmpty())
        subject.AddApplicationState(asDeviceConnected);
    else
        subject.RemoveApplicationState(asDeviceConnected);
    if (device && !hardwareIdentifier.isEmpty())
        subject.AddApplicationState(asDeviceIdentifierOK);
    else
        subject.RemoveApplicationState(asDeviceIdentifierOK);
    // Overwritten every time, and cleared when no identifier was read.
    FHardwareIdentifier = hardwareIdentifier;

    view.SetProductName(LanguageText("String_No_Device"));
    view.SetDeviceImage(QPixmap::fromImage(GetDeviceImage(QStringLiteral("n/a"))));

    if (!FHardwareIdentifier.isEmpty()) {
        // Frees every drive object: the current drive is read again afterwards.
        drives.RefreshRemovableDrives();
        TSoftwareItem* software = controller ? controller->InstalledSoftwareItem() : nullptr;
        if (software && device)
            device->SetSubstDirSoftware(software->GetInstallationPath());
        UpdateProductDisplay();
        // device is non-null here, because a non-empty identifier is read only from a device.
        if (device->IsConnected()) {
            // Added again here and removed below for a device that is no longer connected, which
            // overrides the earlier test.
            subject.AddApplicationState(asDeviceIdentifierOK);
            device->UpdateDiskSpaces();
            const TDisk flash = subject.InternalFlash();
            // A flash size of zero gives an empty and disabled bar.
            if (flash.DiskSize > 0) {
                view.SetDeviceSpaceUsage(UsedPercent(flash.DiskSize, flash.FreeDiskSize));
                view.SetDeviceInfoFreeSpace(FreeSpaceText(flash.DiskSize, flash.FreeDiskSize));
                view.EnableDeviceDiskUsageStatus();
            } else {
                view.SetDeviceInfoFreeSpace(QString());
                view.SetDeviceSpaceUsage(0);
                view.DisableDeviceDiskUsageStatus();
            }
            if (const TRemovableDrive* card = drives.GetCurrentDrive()) {
                // Filled and enabled as when the card became current, whichever way it did.
                ShowSDCardPanel(true);
                ShowCardBar(*card);
            } else {
                ClearSDCardPanel();
                ShowSDCardPanel(false);
            }
            // The GUIDs are saved only for a connected device; the software GUID is empty when no
            // installed software is known.
            FContext.Settings().SetHardwareGUID(FHardwareIdentifier);
            FContext.Settings().SetSoftwareGUID(software ? software->Identifier() : QString());
        } else {
            subject.RemoveApplicationState(asDeviceIdentifierOK);
        }
    } else {
        // With no identifier the bars are zeroed, the caption is reset and a connected device's
        // substitution directory is cleared.
        view.SetDeviceSpaceUsage(0);
        view.SetSDCardSpaceUsage(0);
        view.SetSDCardCaption(LanguageText("String_SDCard"));
        if (device && device->IsConnected())
            device->SetSubstDirSoftware(QString());
        UpdateProductDisplay();
    }
    // The view is refreshed when any of the three flags is set.
    if (Forced || CheckPC || CheckExtSD)
        FCore.RefreshCurrentView();
}

void TMainDeviceEvents::UpdateProductDisplay() {
    const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
    IViewDevice& view = *FContext.Views.FDeviceView;
    // A connected device without a product leaves the name and picture as they were, which after
    // UpdateUI means "no device".
    if (device && device->IsConnected()) {
        const std::shared_ptr<const TProduct> product =
            FContext.FCatalogController ? FContext.FCatalogController->Product() : nullptr;
        if (product) {
            view.SetProductName(product->Name());
            // A picture fetched after the device came is in the cache now.
            const QImage picture = product->ProductImage().isNull() ? PictureOf(product->ProductID(), product.get())
                                                                    : product->ProductImage();
            view.SetDeviceImage(QPixmap::fromImage(picture));
        }
    } else {
        view.SetProductName(LanguageText("String_No_Device"));
        view.SetDeviceImage(QPixmap::fromImage(GetDeviceImage(QStringLiteral("n/a"))));
    }
}

// Uses the controller's current product whatever ProductID is asked for, "n/a" included.
QImage TMainDeviceEvents::GetDeviceImage(const QString& ProductID) {
    const std::shared_ptr<const TProduct> product =
        FContext.FCatalogController ? FContext.FCatalogController->Product() : nullptr;
    return PictureOf(ProductID, product.get());
}

QImage TMainDeviceEvents::PictureOf(const QString& ProductID, const TProduct* Product) {
    const TDevicePictureFolders folders{FContext.Env.GraphicsDirectory, FContext.Env.LocalAppDataDirectory};
    QImage picture = ::GetDeviceImage(ProductID, Product, folders);
    // After an exit a missing picture is not fetched.
    if (picture.isNull() && !FCore.Exited()) {
        // The fetcher is made once and reused. Its callback captures this, and the fetcher is
        // owned here, so it goes away together with this object.
        if (!FPictures)
            FPictures = std::make_unique<TDevicePictureFetcher>(FContext.Env.Services.Internet, [this](const QString&) {
                // Whatever the panel shows now gets its picture, if that is the one that came.
                if (!FCore.Exited())
                    UpdateProductDisplay();
            });
        // Returns the null image now; the callback redraws whichever product is current once a
        // picture arrives.
        FPictures->Fetch(DevicePictureSource(ProductID, Product, folders));
    }
    return picture;
}

// --- Items on media

void TMainDeviceEvents::AddInstalledItemsOfMedium(const QString& BasePath, IFileOperation& FileAccess,
                                                  TMediumTypeLocation AvailableOn) {
    TCatalogController* controller = FContext.FCatalogController.get();
    TCatalogItems* items = controller ? controller->AvailableCatalogItems() : nullptr;
    if (!items)
        return;
    const QStringList identifiers = TVersionDLL::GetInstalledIdentifiers(FileAccess, BasePath);
    for (const QString& identifier : identifiers) {
        TAbstractCatalogItem* item = items->Find(identifier);
        if (!item) {
            std::unique_ptr<TAbstractCatalogItem> built = controller->BuildCatalogItem(identifier);
            // An identifier the catalogue does not know marks nothing.
            if (!built)
                continue;
            TAbstractCatalogItem* made = built.get();
            // made is read before AddItem, which gets the owning pointer itself; if AddItem
            // returns false the identifier is looked up again, and the entry is skipped when it is
            // still absent.
            item = items->AddItem(built) ? made : items->Find(identifier);
            if (!item)
                continue;
        }
        item->AddAvailableOnFlag(BasePath, AvailableOn);
        if (auto* variable = dynamic_cast<TVariableComponentItem*>(item);
            variable && (AvailableOn == mtlPDA || AvailableOn == mtlExtSD))
            variable->SetInstalledVersionTimestamp(TVersionDLL::GetLastModifiedDate(FileAccess, BasePath, identifier));
    }
    FContext.Seams().Updates->UpdateBreakingFromDevice();
    FContext.Seams().Updates->CleanBreakingEntriesOfIdentifiers(identifiers);
}

// Reads the KML POI catalogues from every HDD search path and then the download folder, and adds
// each one to the catalogue items.
void TMainDeviceEvents::LoadKMLPOICatalogs() {
    TCatalogController* controller = FContext.FCatalogController.get();
    TCatalogItems* items = controller ? controller->AvailableCatalogItems() : nullptr;
    if (!items)
        return;
    TFCParameter& settings = FContext.Settings();
    const TSubCatalogV3 reader(settings);
    TKMLPOIItemList found;
    for (const QString& folder : std::as_const(settings.HDDSearchPathList()))
        reader.LoadKMLPOICatalogs(&found, folder);
    reader.LoadKMLPOICatalogs(&found, settings.InternetDownloadDir());

    const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
    const std::shared_ptr<const TCatalogHardwareItem> model = controller->CatalogHardwareItem();
    TRemovableDrive* card = FContext.Env.Services.Drives->GetCurrentDrive();
    for (std::unique_ptr<TKMLPOIItem>& poi : found) {
        const QString identifier = poi->Identifier();
        // With a connected device, model and file access, only the flash is checked and the card
        // never is; otherwise the current card is checked.
        if (device && device->IsConnected() && model && device->DeviceFileOperation()) {
            if (TVersionDLL::IsIdentifierInstaller(*device->DeviceFileOperation(), model->InternalFlashPath(),
                                                   identifier))
                poi->AddAvailableOnFlag(model->InternalFlashPath(), mtlPDA);
        } else if (card && card->GetDriveFileOperation() &&
                   TVersionDLL::IsIdentifierInstaller(*card->GetDriveFileOperation(), card->GetRoot(), identifier)) {
            poi->AddAvailableOnFlag(card->GetRoot(), mtlExtSD);
        }
        // release hands ownership over to a base-class pointer for AddItem.
        std::unique_ptr<TAbstractCatalogItem> item(poi.release());
        items->AddItem(item);
    }
}
