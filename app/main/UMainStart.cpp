// The way in: construction with the first half of the start sequence, Show with the second half,
// the first start and the handlers for removable media, registry changes and idle time.
#include "app/core/UMainPresenterCore.h"
#include "app/core/UMainPresenterLog.h"
#include "app/core/UMainUpdateState.h"
#include "app/core/UTerminateRequest.h"
#include "app/main/UMainLifecycle.h"
#include "app/requests/UMainFirmwareUpdate.h"
#include "app/requests/UMainJobEvents.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "device/update/UUpdateInfos.h"
#include "foundation/RegMonitor.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/UWaitCursor.h"
#include "platform/CommaText.h"

#include <QFileInfo>
#include <functional>

// Construct makes the OS-update timer, the job queue and the idle timer, then
// InitializeApplication checks the system and the settings hive, builds the catalogue controller,
// loads the main catalogue, hooks drive events, the plug-in host, the state observer and the
// registry monitor. Show later makes the window and walks RunStartSequence, a table of steps that
// stops as soon as the run is asked to end. Registry changes only set FSearchPathChanged and arm
// the idle timer; ApplicationIdle then reloads the search paths inside an operation scope.
// FContext and FUpdateState are shared with the presenter and its other collaborators, and FExited
// silences both late handlers.
Q_LOGGING_CATEGORY(lcMainPresenter, "trekora.app.mainpresenter")

namespace {
const QString SettingsKey = QStringLiteral("Software\\Trekora\\Trekora");

} // namespace

TMainLifecycle::TMainLifecycle(IMainPresenterCore& Core, IPresenterMain& Main, TMainUpdateState& UpdateState,
                               const TForegroundWorkCount& ForegroundWork, TMainPresenterContext& Context)
    : FCore(Core), FMain(Main), FUpdateState(UpdateState), FForegroundWork(ForegroundWork), FContext(Context) {}

void TMainLifecycle::Construct() {
    FUpdateState.FTimerOSUpdate = std::make_unique<QTimer>();
    // The setting is in seconds; TimeoutMilliseconds turns it into the interval the timer takes.
    FUpdateState.FTimerOSUpdate->setInterval(TimeoutMilliseconds(FContext.Settings().OSUpdateTimeoutSeconds()));
    FContext.FJobQueue = FContext.Env.MakeJobQueue();
    // Services gets a non-owning pointer; FContext.FJobQueue owns the queue and keeps it alive.
    FContext.Env.Services.JobQueue = FContext.FJobQueue.get();
    FJobEvents->MakeMappings();

    // Qt has no idle event: a zero-interval single shot runs once the events queued now are done.
    FIdleTimer.setSingleShot(true);
    FIdleTimer.setInterval(0);
    // The connection lives as long as FIdleTimer, a member, so the captured this is still valid
    // whenever the slot can fire.
    QObject::connect(&FIdleTimer, &QTimer::timeout, [this] { ApplicationIdle(); });

    InitializeApplication();
}

void TMainLifecycle::InitializeApplication() {
    const TMainPresenterSeams& seams = FContext.Seams();
    TServices& services = FContext.Env.Services;
    // A declined warning has already requested termination; returning here leaves the controller
    // null, which the later start steps check for.
    if (!FContext.Env.IsOSSupported() && !CheckOperatingSystem())
        return;
    ReportSettingsHive();

    FContext.FCatalogController =
        std::make_unique<TCatalogController>(FContext.Settings(), *services.StateSubject, FContext.Env.ProgramFolder);
    // As with the queue, the context owns the controller and services only point at it.
    services.CatalogController = FContext.FCatalogController.get();
    FCore.ForgetHardwareIdentifier();

    seams.StartScreens->ShowSplash();
    seams.StartScreens->SplashInformation(LanguageText("String_Splash_Screen_Check_Catalog"));
    // On failure the error is shown and termination requested; everything after is skipped, so
    // FUpdateInfos stays null (RunStartSequence checks it) and no observer or registry monitor is
    // set up.
    if (!FContext.FCatalogController->LoadMainCatalog()) {
        seams.Dialogs->ShowMessage(FContext.Window(), LanguageText("Title_Error"),
                                   LanguageText("String_Error_NoCatalogFile"));
        RequestApplicationTerminate();
        return;
    }

    seams.Updates->UpdateBreakingFromDevice();
    seams.Updates->CleanBreakingEntriesOfLocalItems();

    FUpdateState.FUpdateInfos = std::make_unique<TUpdateInfos>(FContext.Settings(), FContext.Env.Services.Internet);
    seams.StartScreens->SplashInformation(LanguageText("String_Splash_Screen_Start"));

    // Additions and removals go to the same handler; the drives argument is not used.
    services.Drives->SetOnMediaAdded([this](TRemovableDrives*) { FCore.RemovableMediaChanged(); });
    services.Drives->SetOnMediaRemoved([this](TRemovableDrives*) { FCore.RemovableMediaChanged(); });

    seams.Plugins->CreateHost();
    seams.Plugins->RefreshPluginList();

    // The subject is kept so the lifecycle holds the one it attached the observer to.
    FStateSubject = services.StateSubject;
    FStateSubject->AttachObserver(&FCore.Observer());

    StartRegistryMonitor();
}

void TMainLifecycle::ReportSettingsHive() {
    // Before anything is written: a damaged hive is set aside now, so the user can be told.
    const THiveCheck check = TRegistry::CheckHive(rkCurrentUser);
    IMainDialogs& dialogs = *FContext.Seams().Dialogs;
    // The two checks are independent: a damaged and unwritable hive gives both warnings, one after
    // the other.
    if (!check.DamagedCopy.isEmpty()) {
        qCWarning(lcMainPresenter) << "damaged settings file set aside as" << check.DamagedCopy;
        dialogs.ShowMessage(FContext.Window(), LanguageText("Title_Warning"),
                            FormatText(LanguageText("String_Settings_Damaged"), {check.DamagedCopy}));
    }
    if (!check.Writable) {
        qCWarning(lcMainPresenter).noquote() << "settings cannot be written:" << check.Error;
        // The message names the folder that holds the hive file, not the file itself.
        dialogs.ShowMessage(FContext.Window(), LanguageText("Title_Warning"),
                            FormatText(LanguageText("String_Settings_Not_Writable"),
                                       {QFileInfo(TRegistry::HiveFilePath(rkCurrentUser)).path()}));
    }
}

bool TMainLifecycle::CheckOperatingSystem() {
    TFCParameter& settings = FContext.Settings();
    // Once the user has ticked the box, the warning is never shown again and the check passes.
    if (settings.IgnoreOSWarning())
        return true;
    bool checked = false;
    const bool next = FContext.Seams().Dialogs->ShowYesNoQuestionWithCheckbox(
        LanguageText("Title_Warning"), LanguageText("String_OS_Not_Supported_Text"),
        LanguageText("String_OS_Not_Supported_Button_Next"), LanguageText("String_OS_Not_Supported_Button_Close"),
        LanguageText("String_OS_Not_Supported_Checkbox"), checked);
    if (next) {
        // Only on Next is the checkbox saved, so ticking it silences later runs; an unticked Next
        // shows the warning again next time.
        settings.SetIgnoreOSWarning(checked);
        return true;
    }
    FContext.Seams().StartScreens->SplashFadeOut();
    // Close always clears the flag, so a ticked box together with Close is not remembered.
    settings.SetIgnoreOSWarning(false);
    if (FContext.Seams().WindowFactory->Exists())
        FContext.Seams().WindowFactory->Hide();
    // Returning false makes InitializeApplication stop before any controller is built.
    RequestApplicationTerminate();
    return false;
}

void TMainLifecycle::StartRegistryMonitor() {
    auto monitor = std::make_unique<TRegMonitor>();
    monitor->SetRootKey(rkCurrentUser);
    monitor->SetKey(SettingsKey);
    // Changes anywhere below the settings key also trigger RegistryChanged.
    monitor->SetMonitorSubkeys(true);
    monitor->OnChange = [this](TRegMonitor*) { RegistryChanged(); };
    try {
        // Before the first save the user's hive has no settings key, and the monitor watches only
        // a key that exists.
        TRegistry registry(rkCurrentUser);
        // The true argument creates the key; a failure is only logged, and a SetActive that then
        // throws is caught below.
        if (!registry.OpenKey(SettingsKey, true))
            qCWarning(lcMainPresenter) << "settings key could not be created";
        monitor->SetActive(true);
    } catch (const std::exception& e) {
        qCWarning(lcMainPresenter) << "running without the registry monitor:" << e.what();
    }
    // The monitor is kept even when activation failed; it then simply stays inactive.
    FRegMonitor = std::move(monitor);
}

void TMainLifecycle::Show() {
    IMainWindowFactory& window = *FContext.Seams().WindowFactory;
    if (!window.Exists()) {
        // First Show only: the faces are made and the main view gets a counted reference through
        // SharedMain, which is why the presenter must be made as a shared object.
        FContext.Views.SetFaces(window.Create());
        FContext.Views.FMainView->SetPresenter(FCore.SharedMain());
        const QString background = FContext.Env.GraphicsDirectory + QStringLiteral("bg_image.jpg");
        if (QFileInfo(background).isFile())
            FContext.Views.FMainView->LoadBackgroundImage(background);
    } else if (window.IsHidden()) {
        FContext.Views.FView->Show(nullptr);
    }
    FMain.SelectionChanged();
    RunStartSequence();
}

void TMainLifecycle::RunStartSequence() {
    const TMainPresenterSeams& seams = FContext.Seams();
    IStateSubject& subject = *FContext.Env.Services.StateSubject;
    TFCParameter& settings = FContext.Settings();
    TCatalogController* controller = FContext.FCatalogController.get();

    seams.StartScreens->SplashInformation(LanguageText("String_Splash_Screen_Check_Software_Updates"));
    // Without an internet connection no update download follows, so the splash goes away at once.
    if (!FContext.Env.IsInternetConnected())
        seams.StartScreens->SplashFadeOut();

    // Set by the gathering step and read by the catalogue-update and no-internet steps.
    bool gathered = false;
    // The steps in their order. Downloads, dialogs and device events run the event loop, where the
    // session may end or a close be agreed: before each step the sequence looks whether the run was
    // asked to end and stops there, so nothing new starts and the exit, which saves the settings,
    // follows at once.
    const std::function<bool()> steps[] = {
        // True when the installer was started: the run ends.
        [&] { return seams.Updates->CheckSoftwareUpdate(true); },
        [&] {
            FCore.UpdateUI(true, true, true);
            // Gathering needs a loaded catalogue and the update information object; otherwise
            // gathered stays false and no catalogue update is tried.
            if (subject.HasApplicationState(asCatalogLoaded) && FUpdateState.FUpdateInfos) {
                FUpdateState.FUpdateInfos->GatherUpdateInformation(controller);
                gathered = FUpdateState.FUpdateInfos->Gathered();
            }
            return false;
        },
        [&] {
            if (gathered && seams.Updates->IsCatalogUpdateNeeded())
                seams.Updates->UpdateCatalog();
            return false;
        },
        [&] {
            // Only a mass-storage device is opened here; any other kind waits for a later device
            // event.
            if (subject.CheckForConnectedDevice() != ctMassStorage)
                return false;
            const std::shared_ptr<TDevice> device = subject.Device();
            // The hardware item is built only for a connected device with a controller; a null
            // model leaves the device untouched but still replaces the controller's item.
            if (device && device->Connect() && controller) {
                TWaitCursor wait;
                std::unique_ptr<TCatalogHardwareItem> model =
                    controller->BuildHardwareItem(device->GetHardwareIdentifier());
                if (model)
                    device->UpdateDevice(*model);
                controller->SetCatalogHardwareItem(std::move(model));
                // The device is announced as an application-start event; the space stands for no
                // particular drive letter.
                FCore.HandleDeviceEvent(etApplicationStart, QChar(' '));
            }
            return false;
        },
        [&] {
            FCore.RefreshCurrentView();
            seams.StartScreens->SplashInformation(LanguageText("String_Splash_Screen_Init_Done"));
            seams.StartScreens->SplashFadeOut();
            return false;
        },
        [&] {
            // A missing catalogue gets only the message; with a catalogue, an unidentified device,
            // no controller or no installed software lead to the device and software check.
            if (!subject.HasApplicationState(asCatalogLoaded))
                seams.Dialogs->ShowMessage(FContext.Window(), LanguageText("String_Missing_Catalog_Caption"),
                                           LanguageText("String_Missing_Catalog_Text"));
            else if (!subject.HasApplicationState(asDeviceIdentifierOK) || !controller ||
                     controller->InstalledSoftwareItem() == nullptr)
                seams.Updates->CheckDeviceAndSoftware();
            return false;
        },
        [&] {
            FCore.ExitSubViews(true);
            FContext.Views.FMainView->DisplaySoftware();
            // ShowSoftware runs only when this was not the first start, which opens the settings
            // instead, and the run was not asked to end.
            if (!HandleFirstStart() && !EndRequested())
                FMain.ShowSoftware();
            return false;
        },
        [&] {
            // Warns only when update checks are not denied, nothing was gathered and there is
            // still no connection; ShowOnce keeps it to one message.
            if (settings.UpdateCheckAllowed() != TUpdateManagerState::Denied && !gathered &&
                !FContext.Env.IsInternetConnected()) {
                FUpdateState.FNoInternetMessage.ShowOnce([&] {
                    seams.Dialogs->ShowMessage(FContext.Window(), LanguageText("Title_Warning"),
                                               LanguageText("String_Update_Check_No_Internet"));
                });
            }
            return false;
        },
        [&] {
            seams.NewestMaps->UploadMapReports();
            return false;
        },
        [&] {
            if (settings.MNUpdateCheckAllowed())
                seams.Updates->OfferNavigatorSoftwareUpdate();
            return false;
        },
    };
    for (const std::function<bool()>& step : steps) {
        // EndRequested is checked before each step, and a step answering true also ends the
        // sequence; only the first step can, when the installer was started, and then the splash
        // fades and no later step runs.
        if (EndRequested() || step()) {
            seams.StartScreens->SplashFadeOut();
            return;
        }
    }
    // The pseudo-random generator needs no seeding: QRandomGenerator::global() is seeded by Qt.
}

bool TMainLifecycle::HandleFirstStart() {
    TFCParameter& settings = FContext.Settings();
    // Read before it is cleared, so the caller learns whether this run was the first start.
    const bool firstStart = settings.FirstStart();
    if (!firstStart)
        return false;
    TCatalogController* controller = FContext.FCatalogController.get();
    FContext.Seams().StartScreens->ShowWelcome(FContext.Window(),
                                               controller ? controller->InstalledSoftwareItem() : nullptr);
    // The welcome page was seen; a run asked to end meanwhile opens no page and offers no backup.
    if (!EndRequested()) {
        FMain.ShowSettings();
        if (FCore.IsBackupAllowed() && !EndRequested())
            FMain.RequestDeviceBackup();
    }
    // Cleared even when the run was asked to end, so the welcome page is not shown again on the
    // next start.
    settings.SetFirstStart(false);
    return true;
}

void TMainLifecycle::RegistryChanged() {
    // After exit, registry notifications are ignored.
    if (FExited)
        return;
    QStringList fresh;
    TCatalogController::GetSearchPathsFromRegistry(&fresh);
    // The lists are compared as joined text, so order counts: registry entries A,B against stored
    // B,A count as a change.
    if (CommaText::join(fresh) != CommaText::join(FContext.Settings().HDDSearchPathList())) {
        FSearchPathChanged = true;
        // Further changes before the idle slot runs only restart the single-shot timer, so a burst
        // of changes is handled once.
        FIdleTimer.start();
    }
}

void TMainLifecycle::ApplicationIdle() {
    if (FExited || !FSearchPathChanged)
        return;
    // The scope makes this an operation, so a close agreed during the refresh is carried out once
    // it ends.
    const TMainOperations::TScope operation(FContext.Operations);
    TWaitCursor wait;
    if (FContext.FCatalogController)
        FContext.FCatalogController->UpdateSearchPaths();
    FCore.RefreshCurrentView();
    FCore.UpdateUI(true, false, false);
    FSearchPathChanged = false;
}
