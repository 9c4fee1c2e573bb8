/*
 * Builds the run's presenters over process-wide services: the settings object, the removable-drive
 * list and the plug-in registry, plus one lazily made state subject that every presenter shares.
 * CreateSubPresenters and CreateMainPresenter both go through StateSubject(), so whichever of them
 * runs first makes the subject. InjectSubPresenters hands the sub-presenters to the main presenter
 * and keeps only a weak reference to the backup manager, which StartEnded uses. The window factory
 * made in CreateMainPresenter backs the window calls, and each of them does nothing before it
 * exists or after DestroyWindow. FreeServices drops the subject before freeing the drive list it
 * was made over.
 */
#include "app/start/UProgramPresenterFactory.h"

#include "app/main/UMainPresenter.h"
#include "app/settings/UNetworkSettingsPresenter.h"
#include "app/settings/USettingsPresenter.h"
#include "app/settings/UShopSettingsPresenter.h"
#include "app/settings/frmNetworkSettingsView.h"
#include "app/settings/frmSettingsView.h"
#include "app/settings/frmShopSettingsView.h"
#include "app/start/UMainWindowFactory.h"
#include "app/start/UProgramWindows.h"
#include "backup/FBackupWizards.h"
#include "backup/UBackupManagerPresenter.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UMessageHandling.h"
#include "foundation/UParameter.h"
#include "foundation/UPluginManager.h"

#include <QApplication>
#include <utility>

TProgramPresenterFactory::TProgramPresenterFactory(QString ProgramPath, TInternetServices Internet)
    : FProgramPath(std::move(ProgramPath)), FInternet(std::move(Internet)) {}

TProgramPresenterFactory::~TProgramPresenterFactory() = default;

// Made on the first call over the drive-list instance and kept until FreeServices; a call after
// FreeServices makes a new one.
TStateSubject& TProgramPresenterFactory::StateSubject() {
    if (!FStateSubject)
        FStateSubject = std::make_unique<TStateSubject>(TRemovableDrives::Instance());
    return *FStateSubject;
}

TFCParameter& TProgramPresenterFactory::ProgramSettings() {
    return TFCParameter::Instance();
}

// Starts from the services given at construction and replaces only Settings with what the settings
// object holds now, so a proxy or time-out changed in the settings reaches each later caller.
TInternetServices TProgramPresenterFactory::Internet() {
    TInternetServices internet = FInternet;
    internet.Settings = InternetServicesFrom(ProgramSettings()).Settings;
    return internet;
}

// Each sub-presenter fills two fields, its IPresenter face and its own interface, both sharing one
// owner; all four presenters get the same settings object and state subject.
TSubPresenters TProgramPresenterFactory::CreateSubPresenters() {
    TFCParameter& settings = TFCParameter::Instance();
    TStateSubject& subject = StateSubject();
    TSubPresenters subs;
    auto general = std::make_shared<TSettingsPresenter>(settings, &subject);
    subs.Settings = general;
    subs.SettingsPresenter = general;
    auto network = std::make_shared<TNetworkSettingsPresenter>(settings, &subject);
    subs.NetworkSettings = network;
    subs.NetworkSettingsPresenter = network;
    // The shop settings presenter takes only the address opener of the current services.
    auto shop = std::make_shared<TShopSettingsPresenter>(settings, &subject, Internet().URLOpener);
    subs.ShopSettings = shop;
    subs.ShopSettingsPresenter = shop;
    auto backup = std::make_shared<TBackupManagerPresenter>(&subject, TRemovableDrives::Instance(),
                                                            MakeBackupWizardFactory(&subject));
    subs.BackupManager = backup;
    subs.BackupManagerPresenter = backup;
    return subs;
}

TMainPresenterFaces TProgramPresenterFactory::CreateMainPresenter(TPresenterCloseEvent OnClose) {
    TMainPresenterEnvironment environment;
    environment.Services.Settings = &TFCParameter::Instance();
    environment.Services.Internet = Internet();
    environment.Services.StateSubject = &StateSubject();
    environment.Services.Drives = &TRemovableDrives::Instance();
    environment.ProgramPath = FProgramPath;
    // Each call makes a new window factory and drops this object's hold on the previous one; the
    // same factory goes into the presenter's seams.
    FWindowFactory = std::make_shared<TMainWindowFactory>();
    environment.Seams.WindowFactory = FWindowFactory;
    // Fills the start-screen and OS-update seams with the program's windows over the same subject.
    UseProgramWindows(environment.Seams, StateSubject());
    environment.PluginServices.Registry = TPluginManager::Instance();
    std::shared_ptr<TMainPresenter> presenter = TMainPresenter::Create(std::move(environment), std::move(OnClose));
    return {presenter, presenter};
}

void TProgramPresenterFactory::InjectSubPresenters(const TMainPresenterFaces& Main, const TSubPresenters& Subs) {
    // A main presenter of another type gets no sub-presenters, and FBackupManager stays empty, so
    // StartEnded then does nothing.
    const auto presenter = std::dynamic_pointer_cast<TMainPresenter>(Main.Main);
    if (!presenter)
        return;
    presenter->SetSettings(Subs.Settings);
    presenter->SetSettingsPresenter(Subs.SettingsPresenter);
    presenter->SetNetworkSettings(Subs.NetworkSettings);
    presenter->SetNetworkSettingsPresenter(Subs.NetworkSettingsPresenter);
    presenter->SetShopSettings(Subs.ShopSettings);
    presenter->SetShopSettingsPresenter(Subs.ShopSettingsPresenter);
    presenter->SetBackupManager(Subs.BackupManager);
    presenter->SetBackupManagerPresenter(Subs.BackupManagerPresenter);
    // Weak, because the main presenter owns the backup manager; once the presenter is gone, lock()
    // in StartEnded yields null.
    FBackupManager = std::dynamic_pointer_cast<TBackupManagerPresenter>(Subs.BackupManager);
}

void TProgramPresenterFactory::StartEnded() {
    // After the start's own dialogs, which its message would come under or over, and before the
    // user's first command, which a removal still running would turn away as busy.
    if (const std::shared_ptr<TBackupManagerPresenter> backup = FBackupManager.lock())
        backup->TellWorkLeftByEarlierRun();
}

void TProgramPresenterFactory::ReleaseWindowPresenter() {
    if (FWindowFactory && FWindowFactory->Form())
        FWindowFactory->Form()->SetPresenter(nullptr);
}

void TProgramPresenterFactory::BringWindowToFront() {
    QWidget* window = FWindowFactory ? FWindowFactory->Window() : nullptr;
    // Before the window exists the start is still running and shows it itself; a window the
    // presenter hid stays hidden.
    if (window == nullptr || FWindowFactory->IsHidden())
        return;
    // Clears only the minimized bit, so a maximized or full-screen state is kept.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    // A dialog open over the window is what the user has to answer first.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != window) {
        modal->raise();
        modal->activateWindow();
    }
}

bool TProgramPresenterFactory::SessionEndingAtWindow(ISessionEnd& Session) {
    TFormMain* window = FWindowFactory ? FWindowFactory->Form() : nullptr;
    // A window not shown yet, or hidden by the presenter, has nobody to ask.
    return window != nullptr && window->isVisible() && window->SessionEnding(Session);
}

void TProgramPresenterFactory::DestroyWindow() {
    if (FWindowFactory)
        FWindowFactory->DestroyWindow();
    FWindowFactory.reset();
}

void TProgramPresenterFactory::FreeServices() {
    // The subject goes before the drive list it was built over is freed.
    FStateSubject.reset();
    TRemovableDrives::FreeInstance();
}
