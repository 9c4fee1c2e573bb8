/*
 * Runs the main presenter's update checks: the program's own update (information download, offer,
 * installer download with retries, then the end of the run), the catalogue update (download
 * folder, download, reload, upkeep of the breaking file), and the checks of the connected device's
 * software. Breaking-file and firmware calls are passed on unchanged to a TBreakingFile and a
 * TMainFirmwareUpdate owned here. Dialogs, progress windows and reloads run event loops, so after
 * each of them the code asks FCore again whether the run has exited or was asked to end, and
 * whether a device is still there, before going on. The shared FForegroundWork count keeps a
 * second check from starting while a download window is up.
 */
#include "app/updates/UMainProgramUpdates.h"

#include "app/core/UMainPresenterCore.h"
#include "app/core/UMainPresenterLog.h"
#include "app/core/UMainUpdateState.h"
#include "app/core/UTerminateRequest.h"
#include "app/requests/UForegroundWork.h"
#include "app/requests/UMainFirmwareUpdate.h"
#include "app/updates/UBreakingFile.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/controller/UCatalogController.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "device/install/UControllers.h"
#include "device/update/USoftwareUpdate.h"
#include "device/update/UUpdateInfos.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/UWaitCursor.h"
#include "foundation/widgets/UModalRunner.h"
#include "platform/UAtomicReplace.h"
#include "ui/dialogs/FDlgDownloadDir.h"
#include "ui/dialogs/FSoftwareUpdateDlg.h"

#include <QCoreApplication>
#include <QFileInfo>

// Both parts live as long as this object; the firmware part gets the same presenter, state and
// context references, so both see one update state and one foreground-work count.
TMainProgramUpdates::TMainProgramUpdates(IMainPresenterCore& Core, IPresenterMain& Main, TMainUpdateState& UpdateState,
                                         TForegroundWorkCount& ForegroundWork, TMainActionFlags& Flags,
                                         TMainInstallRequests& Install, TMainPresenterContext& Context)
    : FCore(Core), FMain(Main), FUpdateState(UpdateState), FForegroundWork(ForegroundWork), FContext(Context),
      FBreaking(std::make_unique<TBreakingFile>(Context)),
      FFirmware(
          std::make_unique<TMainFirmwareUpdate>(Core, Main, UpdateState, ForegroundWork, Flags, Install, Context)) {}

TMainProgramUpdates::~TMainProgramUpdates() = default;

// Title and Message are both language-file keys; they are looked up here, not shown as given.
void TMainProgramUpdates::ShowMessage(const char* Title, const char* Message) const {
    FContext.Seams().Dialogs->ShowMessage(FContext.Window(), LanguageText(Title), LanguageText(Message));
}

// --- The program

bool TMainProgramUpdates::CheckSoftwareUpdate(bool Silent) {
    // Refused after exit and while any foreground work is counted, which includes this class's own
    // download windows, so checks never nest.
    if (FCore.Exited() || FForegroundWork.Running())
        return false;
    // The installer's start ends the run as a close does: while a backup, restore or deletion goes
    // on without its wizard it is refused as the close is, with the backup manager's busy message.
    if (IPresenter* backup = FContext.SubPresenters.FBackupManager.get()) {
        // IsCloseOK fills busy with the text to show; a silent check drops it and just returns.
        QString busy;
        if (!backup->IsCloseOK(busy)) {
            if (!Silent)
                FContext.Seams().Dialogs->ShowMessage(FContext.Window(),
                                                      LanguageText("String_Application_Busy_Caption"), busy);
            return false;
        }
    }
    TSoftwareUpdate update(FContext.Settings(), FContext.Env.Services.Internet);
    int code = 0;
    {
        TWaitCursor wait;
        // A code of 0 means the information arrived; any other code is an error handled after the
        // switch.
        code = update.DownloadSoftwareUpdateInformation();
    }
    if (code == 0) {
        switch (update.IsSoftwareUpdate()) {
        case SoftwareUpdateResult::Newer:
            // A silent check skips the offer question and goes straight to the download; a
            // non-silent one goes on only when the dialog is accepted.
            if (FCore.EndRequested() || (!Silent && !ShowSoftwareUpdateOffer(update)))
                return false;
            // A run asked to end meanwhile starts no installer and says nothing more.
            if (DownloadProgramUpdate(update) && !FCore.EndRequested() && update.InstallSoftwareUpdate()) {
                // The run ends as a closed window ends it: queues stopped, listed jobs aborted and
                // the settings saved, once the operations on the stack have returned.
                RequestApplicationTerminate();
                // ExitView waits until the operations on the stack have returned, so this call can
                // still return true to its caller first.
                FContext.Operations.WhenIdle([this] { FCore.ExitView(false); });
                return true;
            }
            // Reached when the download was cancelled, refused or failed, or the installer did not
            // start; a run asked to end says nothing.
            if (!FCore.EndRequested())
                ShowMessage("Title_Error", "String_Software_Update_Installer_Error");
            break;
        case SoftwareUpdateResult::InvalidInformation:
            if (!Silent)
                ShowMessage("Title_Error", "String_Software_Update_Info_Invalid");
            break;
        default:
            if (!Silent)
                ShowMessage("Title_Note", "String_Software_Up_To_Date");
            break;
        }
        return false;
    }
    // A silent check stays quiet about every failure to fetch the information.
    if (Silent)
        return false;
    // NoConnection with no connection at all shows its message once, through the shared update
    // state, so repeated checks do not repeat it; NoConnection with a connection falls through to
    // the general download error.
    if (code == SoftwareUpdateResult::NoConnection && !FContext.Env.IsInternetConnected()) {
        FUpdateState.FNoInternetMessage.ShowOnce(
            [this] { ShowMessage("String_No_Internet_Connection_Caption", "String_No_Internet_Connection_Text"); });
    } else if (code == SoftwareUpdateResult::NoInformation) {
        ShowMessage("Title_Error", "String_No_Update_Info_Available");
    } else {
        ShowMessage("Title_Error", "String_Software_Update_Info_Download_Error");
    }
    return false;
}

bool TMainProgramUpdates::ShowSoftwareUpdateOffer(const TSoftwareUpdate& Update) {
    // The dialog's scope ends before processEvents, so it is closed and destroyed before the
    // caller goes on; only a modal result of 1 counts as accepted.
    bool accepted = false;
    {
        TFormSoftwareUpdateDlg dialog(FContext.Window());
        dialog.InitSoftwareUpdateData(Update);
        accepted = RunModal(dialog) == 1;
    }
    QCoreApplication::processEvents();
    return accepted;
}

// Each try runs in its own progress window. A failure asks whether to try again: Yes loops, No
// returns false. Success, an invalid installer or an end request stops the loop. For example, code
// 0 with Cancel unpressed returns true, while a network error followed by No returns false.
bool TMainProgramUpdates::DownloadProgramUpdate(TSoftwareUpdate& Update) {
    int code = 0;
    bool result = false;
    while (!FCore.EndRequested()) {
        {
            // Counted as foreground work for the whole try, so CheckSoftwareUpdate refuses to
            // start inside this window's event loop.
            const TForegroundWork work(FForegroundWork, FContext);
            TFormProgress form(FContext.Window());
            TForegroundProgress progress(form);
            // One step of progress, reported through the form; the controller is shared, so its
            // handler is cleared before the form goes.
            const auto controller = std::make_shared<TProgressController>(&progress, 1);
            ShowProgressWindow(form, ptSoftwareUpdate);
            // The version is an argument: a text from the server never becomes a format.
            form.SetInfoText(FormatText(LanguageText("String_Software_Update_Progress"), {Update.Version()}), false);
            code = Update.DownloadSoftwareUpdate(controller.get());
            form.AfterProgressFinished(code, false);
            // Success and a bad checksum both close the window at once; the result is true only
            // when the user did not press Cancel meanwhile.
            if (code == 0 || code == SoftwareUpdateResult::InvalidInstaller) {
                controller->SetProgressHandler(nullptr);
                form.hide();
                QCoreApplication::processEvents();
                result = !form.CancelPressed();
            } else {
                // Any other failure leaves its error in the window until the user closes it, and
                // only then is the retry question asked.
                WaitForClose(form);
            }
        }
        if (code == 0 || code == SoftwareUpdateResult::InvalidInstaller || FCore.EndRequested())
            break;
        if (!FContext.Seams().Dialogs->ShowYesNoQuestion(
                LanguageText("String_Software_Update_Callback_Heading"),
                LanguageText("String_Software_Update_Callback_Text"),
                LanguageText("String_Software_Update_Callback_Button_OK"),
                LanguageText("String_Software_Update_Callback_Button_Cancel"))) {
            result = false;
            break;
        }
    }
    // A bad checksum never counts as a download, even if the try itself reported success.
    if (code == SoftwareUpdateResult::InvalidInstaller) {
        result = false;
        ShowMessage("Title_Error", "String_Software_Update_Invalid_Checksum");
    }
    return result;
}

bool TMainProgramUpdates::IsUpdateCheckAllowed() const {
    // Any stored state but Denied allows the check.
    return FContext.Settings().UpdateCheckAllowed() != TUpdateManagerState::Denied;
}

// --- The catalogue

bool TMainProgramUpdates::IsCatalogUpdateNeeded() {
    const TCatalogController* controller = FContext.FCatalogController.get();
    // Without a loaded catalogue there is nothing to compare, so no update is asked for.
    if (!controller || !FContext.Env.Services.StateSubject->HasApplicationState(asCatalogLoaded))
        return false;
    const TFCParameter& settings = FContext.Settings();
    // Needed when the loaded catalogue is older than the timestamp stored in the settings, or when
    // the server's update information is newer than the last-modified date stored at the last
    // download.
    if (controller->GetCatalogTimeStamp() < settings.CatalogTimestamp())
        return true;
    return FUpdateState.FUpdateInfos &&
           FUpdateState.FUpdateInfos->CatalogLastModified() > settings.CatalogLastModified();
}

// Order: a usable download folder, the download, its date stored, then the reload with the
// breaking-file upkeep; false at the first step that fails or when the run ends.
bool TMainProgramUpdates::RunCatalogUpdate() {
    TCatalogController* controller = FContext.FCatalogController.get();
    if (FCore.EndRequested() || !controller)
        return false;
    TFCParameter& settings = FContext.Settings();
    // A missing folder is asked for once; if the choice still gives no folder, the update stops
    // with a warning.
    if (!QFileInfo(settings.InternetDownloadDir()).isDir()) {
        ChooseDownloadDirectory();
        if (!QFileInfo(settings.InternetDownloadDir()).isDir()) {
            ShowMessage("Title_Warning", "String_Update_Check_Invalid_Directory");
            return false;
        }
    }
    // Copies of the catalogue that a killed update left half-written beside it go first.
    SafeFile::RemoveStaleReplaceSiblings(settings.InternetDownloadDir(), {QStringLiteral("Cat5.xml")});
    TDateTime lastModified = 0;
    // LastModified is filled by the download and stored only when it succeeded.
    if (!DownloadCatalog(controller->GetCatalogDownloadURL(), settings.InternetDownloadDir(), lastModified))
        return false;
    // The new catalogue is in its place: its date is kept, and the next start loads it when this run
    // was asked to end meanwhile and reloads nothing.
    settings.SetCatalogLastModified(lastModified);
    if (FCore.EndRequested())
        return false;

    bool result = false;
    {
        TWaitCursor wait;
        // The reload announces the device's removal and arrival; they pass the presenter's event
        // queue, which is idle here, so each is handled in order inside the reload.
        const bool loaded = controller->LoadMainCatalog(
            [this](TEventTypes EventType) { FCore.HandleDeviceEvent(EventType, QChar(' ')); });
        // The breaking file is first extended from the device's software, then entries of items
        // that fit again are dropped, so the second step also sees the entries the first one just
        // added.
        if (loaded && !FCore.Exited()) {
            if (TSoftwareItem* software = controller->InstalledSoftwareItem())
                if (const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device())
                    device->SetSubstDirSoftware(software->GetInstallationPath());
            settings.SetCatalogTimestamp(controller->GetCatalogTimeStamp());
            UpdateBreakingFromDevice();
            CleanBreakingEntriesOfLocalItems();
            result = true;
        }
        // The view and product display are refreshed even when the reload failed or the run
        // exited, since the reload may already have changed the controller's state.
        FCore.RefreshCurrentView();
        FCore.UpdateProductDisplay();
    }
    return result;
}

bool TMainProgramUpdates::DownloadCatalog(const QString& URL, const QString& Folder, TDateTime& LastModified) {
    // The download runs on this thread: the window's progress calls keep the events running, and
    // a slow or silent server can be left with its Cancel.
    const TForegroundWork work(FForegroundWork, FContext);
    TFormProgress form(FContext.Window());
    TForegroundProgress progress(form);
    const auto controller = std::make_shared<TProgressController>(&progress, 1);
    ShowProgressWindow(form, ptUpdateCatalog);
    const bool arrived = TDownloadController::GetLatestCatalog(FContext.Env.Services.Internet, URL, Folder,
                                                               LastModified, controller.get());
    // The handler points at the local progress object: it is cleared before the form is hidden and
    // destroyed, so no late progress call reaches them.
    controller->SetProgressHandler(nullptr);
    form.hide();
    QCoreApplication::processEvents();
    return arrived;
}

void TMainProgramUpdates::ChooseDownloadDirectory() {
    const QString oldFolder = FContext.Settings().InternetDownloadDir();
    QString newFolder;
    {
        TFormDownloadDir dialog(FContext.Window());
        dialog.SetSearchDir(oldFolder);
        // A cancelled dialog keeps the old folder and changes nothing.
        if (RunModal(dialog) != 1)
            return;
        newFolder = dialog.SearchDir();
    }
    // The settings page's change of the folder does the same: one piece moves the catalogue, stores
    // the folder and brings the packages' records along (nothing for the same folder).
    FContext.Seams().Backup->DownloadDirChanged(FContext.SubPresenters.FSettingsPresenter.get(), oldFolder, newFolder);
}

// --- Device software

void TMainProgramUpdates::CheckDeviceAndSoftware() {
    IStateSubject& subject = *FContext.Env.Services.StateSubject;
    const TCatalogController* controller = FContext.FCatalogController.get();
    // A connected device whose software is already known needs neither a catalogue update nor a
    // message.
    if (FCore.EndRequested() || !controller)
        return;
    if (const std::shared_ptr<TDevice> device = subject.Device();
        device && device->IsConnected() && controller->InstalledSoftwareItem())
        return;
    // A newer catalogue may teach the program the connected device or its software; the messages
    // below are shown only if it still does not know them.
    RunCatalogUpdate();
    if (FCore.EndRequested())
        return;
    const std::shared_ptr<TDevice> device = subject.Device();
    if (!device)
        return;
    if (!device->IsConnected())
        ShowMessage("Title_Warning", "String_Device_Not_Supported");
    else if (!FContext.FCatalogController || !FContext.FCatalogController->InstalledSoftwareItem())
        ShowMessage("Title_Error", "String_No_Software_Installed");
}

void TMainProgramUpdates::OfferNavigatorSoftwareUpdate() {
    TCatalogController* controller = FContext.FCatalogController.get();
    // Nothing is offered without installed software on a connected device or once the run was
    // asked to end.
    TSoftwareItem* installed = controller ? controller->InstalledSoftwareItem() : nullptr;
    const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
    if (FCore.EndRequested() || !installed || !device || !device->IsConnected())
        return;
    TCatalogItemDictionary software;
    if (TCatalogItems* items = controller->AvailableCatalogItems())
        items->GetAvailableItems(cicSoftware, &software, TAvailableItemsFlags{aifInstalledOnly});
    // No question while the software page is already on show, since it already lists the update.
    if (!installed->UpdateAvailable(software) || FCore.CurrentView() == vtSoftware)
        return;
    if (FContext.Seams().Dialogs->ShowYesNoQuestion(
            LanguageText("String_New_Navigator_Software_Callback_Heading"),
            LanguageText("String_New_Navigator_Software_Callback_Text"),
            LanguageText("String_New_Navigator_Software_Callback_Button_OK"),
            LanguageText("String_New_Navigator_Software_Callback_Button_Cancel")))
        FMain.ShowSoftware();
}

// --- Breaking updates and firmware: the two parts

void TMainProgramUpdates::UpdateBreakingFromDevice() {
    // The breaking-file calls below go straight to the owned TBreakingFile, which reads, signs and
    // writes the file itself.
    FBreaking->UpdateBreakingFromDevice();
}

void TMainProgramUpdates::CleanBreakingEntriesOfLocalItems() {
    FBreaking->CleanBreakingEntriesOfLocalItems();
}

void TMainProgramUpdates::CleanBreakingEntriesOfIdentifiers(const QStringList& Identifiers) {
    FBreaking->CleanBreakingEntriesOfIdentifiers(Identifiers);
}

bool TMainProgramUpdates::ReadBreakingSection(TCatalogItemClass ItemClass, QStringList& Identifiers) {
    return FBreaking->ReadBreakingSection(ItemClass, Identifiers);
}

void TMainProgramUpdates::RecordBreakingUpdate(TAbstractCatalogItem* Item) {
    FBreaking->RecordBreakingUpdate(Item);
}

IFirmwareUpdateWindow* TMainProgramUpdates::FirmwareUpdateWindow() {
    // The firmware calls below go straight to the owned TMainFirmwareUpdate, which keeps the
    // window and timer itself.
    return FFirmware->FirmwareUpdateWindow();
}

void TMainProgramUpdates::FreeFirmwareUpdateWindow() {
    FFirmware->FreeFirmwareUpdateWindow();
}

void TMainProgramUpdates::StartFirmwareUpdateTimer() {
    FFirmware->StartFirmwareUpdateTimer();
}

void TMainProgramUpdates::StopFirmwareUpdateTimer() {
    FFirmware->StopFirmwareUpdateTimer();
}

void TMainProgramUpdates::DeleteFirmwarePackage(const QString& Identifier) {
    FFirmware->DeleteFirmwarePackage(Identifier);
}

void TMainProgramUpdates::StartFirmwareUpdate(TAbstractCatalogItem* Item) {
    FFirmware->StartFirmwareUpdate(Item);
}

void TMainProgramUpdates::OfferFirmwareUpdateOfSoftware(TAbstractCatalogItem* Item) {
    // Uses the item's own installation path on mtlPDA; a null item passes an empty path, and the
    // firmware part decides what that means.
    FFirmware->OfferFirmwareUpdateOfSoftware(Item, Item ? Item->GetInstallationPath() : QString(), mtlPDA);
}

void TMainProgramUpdates::OfferFirmwareUpdateOfSoftware(TAbstractCatalogItem* Item, const QString& InstallationPath,
                                                        TMediumTypeLocation Medium) {
    FFirmware->OfferFirmwareUpdateOfSoftware(Item, InstallationPath, Medium);
}
