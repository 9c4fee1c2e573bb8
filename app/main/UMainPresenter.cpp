/*
 * Forwards the main window's entries to collaborators that share one context: lifecycle, device
 * events, content views, plug-ins, commands, job events, install and remove requests, and the
 * seams held in the context. Most entries are wrapped in Operation, so they do nothing after the
 * exit, and a close agreed during one of them waits until the outermost call returns. The
 * constructor builds the collaborators, fills the seams the environment left empty, runs the
 * lifecycle's Construct and then attaches the job events. The exit and the destruction go through
 * the lifecycle, which frees the owned parts in order.
 */
#include "app/main/UMainPresenter.h"

#include "app/main/UMainCommands.h"
#include "app/main/UMainContentViews.h"
#include "app/main/UMainDeviceEvents.h"
#include "app/main/UMainLifecycle.h"
#include "app/main/UMainPlugins.h"
#include "app/requests/UMainAllowedActions.h"
#include "app/requests/UMainBackupRequests.h"
#include "app/requests/UMainGpxTransfers.h"
#include "app/requests/UMainInstallRequests.h"
#include "app/requests/UMainJobEvents.h"
#include "app/requests/UMainRemoveRequests.h"
#include "app/updates/UMainNewestMaps.h"
#include "app/updates/UMainProgramUpdates.h"
#include "device/controller/UCatalogController.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UProductConfiguration.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "device/jobs/UJobInterface.h"

// Work is called directly inside the scope, so the scope also ends when Work raises.
template <typename TWork> void TMainPresenter::Operation(TWork&& Work) {
    if (FLifecycle->Exited())
        return;
    // Last: when it ends the outermost operation, a close agreed meanwhile exits the presenter.
    const TMainOperations::TScope operation(FContext.Operations);
    Work();
}

// The presenter is handed out in a shared_ptr, built with the key argument its constructor takes.
std::shared_ptr<TMainPresenter> TMainPresenter::Create(TMainPresenterEnvironment Environment,
                                                       TPresenterCloseEvent OnClose) {
    return std::make_shared<TMainPresenter>(TMakeKey(), std::move(Environment), std::move(OnClose));
}

// FActionFlags gets a callback to IsBackupAllowed, which reads FLifecycle, so that callback must
// not run before FLifecycle is constructed.
TMainPresenter::TMainPresenter(TMakeKey, TMainPresenterEnvironment Environment, TPresenterCloseEvent OnClose)
    : FContext(std::move(Environment)), FActionFlags(FContext.Views, [this] { return IsBackupAllowed(); }),
      FLifecycle(std::make_unique<TMainLifecycle>(*this, *this, FUpdateState, FForegroundWork, FContext)),
      FDeviceEvents(std::make_unique<TMainDeviceEvents>(*this, *this, FActionFlags, FContext)),
      FContentViews(std::make_unique<TMainContentViews>(*this, *this, FContext)),
      FPlugins(std::make_shared<TMainPlugins>(*this, *FLifecycle, FContext)),
      FCommands(std::make_unique<TMainCommands>(FContext)),
      FJobEvents(std::make_unique<TMainJobEvents>(*this, FActionFlags, FUpdateState.FNoInternetMessage, FContext)),
      FInstallRequests(std::make_unique<TMainInstallRequests>(*this, FContext, *FJobEvents)) {
    // The lifecycle holds the close handler; GetOnClose and SetOnClose read and replace it there.
    FLifecycle->SetOnClose(std::move(OnClose));
    // Each seam is filled only when the environment left it empty, so a seam handed in by a test
    // stays. The default plug-in seam is the same FPlugins object the plug-in entries use.
    if (!FContext.Env.Seams.Plugins)
        FContext.Env.Seams.Plugins = FPlugins;
    if (!FContext.Env.Seams.Backup)
        FContext.Env.Seams.Backup = std::make_shared<TMainBackupRequests>(*this, FActionFlags, FContext);
    if (!FContext.Env.Seams.NewestMaps)
        FContext.Env.Seams.NewestMaps = std::make_shared<TMainNewestMaps>(*this, FContext, *FJobEvents);
    // The remove requests are always built here, after the install and job events they refer to.
    FRemoveRequests = std::make_unique<TMainRemoveRequests>(*this, *this, FContext, *FInstallRequests, *FJobEvents);
    if (!FContext.Env.Seams.AllowedActions)
        FContext.Env.Seams.AllowedActions =
            std::make_shared<TMainAllowedActions>(*FLifecycle, FContext, FActionFlags, *FInstallRequests);
    if (!FContext.Env.Seams.Updates)
        FContext.Env.Seams.Updates = std::make_shared<TMainProgramUpdates>(*this, *this, FUpdateState, FForegroundWork,
                                                                           FActionFlags, *FInstallRequests, FContext);
    if (!FContext.Env.Seams.GpxManager)
        FContext.Env.Seams.GpxManager = std::make_shared<TMainGpxTransfers>(*this, FContext);
    // The job events are handed to the lifecycle before Construct. The install requests are set on
    // the job events, and the job events attached, only after Construct.
    FLifecycle->SetJobEvents(FJobEvents.get());
    FLifecycle->Construct();
    FJobEvents->SetInstallRequests(FInstallRequests.get());
    FJobEvents->Attach();
}

// Once ExitView or the destruction has run, this stays true.
bool TMainPresenter::Exited() const {
    return FLifecycle->Exited();
}

TAvailableViewTypes TMainPresenter::CurrentView() const {
    return FContentViews->CurrentView();
}

void TMainPresenter::ForgetHardwareIdentifier() {
    FDeviceEvents->ForgetHardwareIdentifier();
}

// Destroy also runs when ExitView ran before, detaching and freeing whatever is still held before
// the members themselves go.
TMainPresenter::~TMainPresenter() {
    FLifecycle->Destroy();
}

TPresenterCloseEvent TMainPresenter::GetOnClose() const {
    return FLifecycle->OnClose();
}

void TMainPresenter::SetOnClose(TPresenterCloseEvent CloseEvent) {
    FLifecycle->SetOnClose(std::move(CloseEvent));
}

// --- Content views

void TMainPresenter::ShowSettings() {
    Operation([&] { FContentViews->ShowSettings(); });
}

void TMainPresenter::ShowNetworkSettings() {
    Operation([&] { FContentViews->ShowNetworkSettings(); });
}

void TMainPresenter::ShowShopSettings() {
    Operation([&] { FContentViews->ShowShopSettings(); });
}

void TMainPresenter::ShowPOIs() {
    Operation([&] { FContentViews->ShowCatalogView(vtPOIs); });
}

void TMainPresenter::ShowInstalledMaps() {
    Operation([&] { FContentViews->ShowCatalogView(vtInstalledMaps); });
}

void TMainPresenter::ShowAvailableMaps() {
    Operation([&] { FContentViews->ShowCatalogView(vtAvailableMaps); });
}

void TMainPresenter::ShowAdditionalMaps() {
    Operation([&] { FContentViews->ShowCatalogView(vtAdditionalMaps); });
}

void TMainPresenter::ShowSoftware() {
    Operation([&] { FContentViews->ShowCatalogView(vtSoftware); });
}

void TMainPresenter::ShowTours() {
    Operation([&] { FContentViews->ShowCatalogView(vtTours); });
}

void TMainPresenter::ShowAnnouncers() {
    Operation([&] { FContentViews->ShowCatalogView(vtAnnouncers); });
}

void TMainPresenter::ShowGPXManager() {
    Operation([&] { FContentViews->ShowGPXManager(); });
}

// --- Commands and links

void TMainPresenter::ShowURL(const QString& URL) {
    Operation([&] { FCommands->ShowURL(URL); });
}

void TMainPresenter::ShowAboutBox() {
    Operation([&] { FCommands->ShowAboutBox(); });
}

void TMainPresenter::ShowApplicationHelp() {
    Operation([&] { FCommands->ShowApplicationHelp(); });
}

void TMainPresenter::ShowSoftwareManuals() {
    Operation([&] { FCommands->ShowPage(TWebPage::SoftwareManuals); });
}

void TMainPresenter::ShowSupport() {
    Operation([&] { FCommands->ShowPage(TWebPage::Support); });
}

void TMainPresenter::ShowTourPortal() {
    Operation([&] { FCommands->ShowPage(TWebPage::TourPortal); });
}

void TMainPresenter::ShowMirtShop() {
    Operation([&] { FCommands->ShowPage(TWebPage::MirtShop); });
}

void TMainPresenter::ShowTheftProtectionSettings() {
    Operation([&] { FCommands->ShowTheftProtectionSettings(); });
}

void TMainPresenter::UpdateSoftware() {
    Operation([&] { FContext.Seams().Updates->CheckSoftwareUpdate(false); });
}

// --- Plug-ins (app/UMainPlugins): nothing raised leaves these entries.

void TMainPresenter::ShowTrainingManager() {
    // There are two layers: Operation skips the call after the exit and tracks it, and RunEntry
    // turns anything raised into an error message, so nothing leaves the entry.
    Operation([this] { FPlugins->RunEntry([this] { FPlugins->ShowTrainingManager(); }); });
}

void TMainPresenter::ShowPluginManager() {
    Operation([this] { FPlugins->RunEntry([this] { FPlugins->ShowPluginManager(); }); });
}

void TMainPresenter::StartPlugin(const TDOPlugin& DOPlugin) {
    Operation([&] { FPlugins->RunEntry([&] { FPlugins->StartPlugin(DOPlugin); }); });
}

void TMainPresenter::RefreshView() {
    // All three flags are true, forcing a full update. UpdateUI opens its own Operation inside
    // this one, and the scopes nest.
    Operation([this] { UpdateUI(true, true, true); });
}

bool TMainPresenter::CloseRequest(QObject* Sender) {
    // This is not wrapped in Operation: a close may arrive while operations run, and the lifecycle
    // defers the exit in that case.
    return FLifecycle->CloseRequest(Sender);
}

void TMainPresenter::SelectionChanged() {
    Operation([&] { FContentViews->SelectionChanged(); });
}

// --- Requests, jobs, plug-ins, newest maps and standby come with their parts.

void TMainPresenter::RequestInstallation(TDORequestTarget RequestedTarget) {
    Operation([&] { FInstallRequests->RequestInstallation(RequestedTarget); });
}

void TMainPresenter::RequestRemoveInstalled(TDORequestTarget RequestedTarget) {
    Operation([&] { FRemoveRequests->RequestRemoveInstalled(RequestedTarget); });
}

void TMainPresenter::RequestMoveInstalled(TDORequestTarget RequestedTarget) {
    Operation([&] { FRemoveRequests->RequestMoveInstalled(RequestedTarget); });
}

void TMainPresenter::RequestInstallationPreview(TDORequestTarget RequestedTarget) {
    Operation([&] { FRemoveRequests->RequestInstallationPreview(RequestedTarget); });
}

void TMainPresenter::RequestRemoveInstalledPreview(TDORequestTarget RequestedTarget) {
    Operation([&] { FRemoveRequests->RequestRemoveInstalledPreview(RequestedTarget); });
}
void TMainPresenter::ProgressAborted(TDOJobProgress* DOJobProgress) {
    Operation([&] { FJobEvents->ProgressAborted(DOJobProgress); });
}

void TMainPresenter::RequestDeviceBackup() {
    Operation([&] { FContext.Seams().Backup->RequestDeviceBackup(); });
}

void TMainPresenter::RequestDeviceRestore() {
    Operation([&] { FContext.Seams().Backup->RequestDeviceRestore(); });
}

void TMainPresenter::RequestDeleteBackupSets() {
    Operation([&] { FContext.Seams().Backup->RequestDeleteBackupSets(); });
}

void TMainPresenter::RequestAvailablePlugins() {
    Operation([this] { FPlugins->RunEntry([this] { FPlugins->RequestAvailablePlugins(); }); });
}
void TMainPresenter::RequestNewestMaps() {
    Operation([&] { FContext.Seams().NewestMaps->OfferNewestMaps(); });
}

void TMainPresenter::APMSuspendDetected() {
    Operation([&] { FContext.Seams().NewestMaps->APMSuspendDetected(); });
}

void TMainPresenter::APMResumeDetected() {
    Operation([&] { FContext.Seams().NewestMaps->APMResumeDetected(); });
}

// --- IPresenter

void TMainPresenter::Show(QWidget*) {
    Operation([&] { FLifecycle->Show(); });
}

int TMainPresenter::ExitView(bool) {
    // The flag is ignored. When the lifecycle has already exited, its ExitView returns 0 at once.
    const int result = FLifecycle->ExitView();
    // Last: the keep-awake request goes with the jobs.
    FJobEvents->Detach();
    return result;
}

bool TMainPresenter::IsCloseOK(QString& BusyMessage) {
    return FLifecycle->IsCloseOK(BusyMessage);
}

// --- IObserver

void TMainPresenter::UpdateObserver() {
    // While a subject is attached, its latest event and drive are read. Without one, etUnknown and
    // a space are posted all the same.
    Operation([this] {
        QChar drive(' ');
        TEventTypes event = etUnknown;
        if (IStateSubject* subject = FLifecycle->StateSubject())
            event = subject->GetLatestEvent(drive);
        FDeviceEvents->PostDeviceEvent(event, drive);
    });
}

void TMainPresenter::RemoveSubject(ISubject* Subject) {
    // This is not wrapped in Operation, so the subject's going is recorded even after the exit.
    FLifecycle->RemoveSubject(Subject);
}

// --- Accessors

bool TMainPresenter::GetNavigatorSoftwarePath(QString& Path) const {
    // Path is cleared first, so a false result leaves it empty. Both a device configuration and a
    // controller are needed.
    Path.clear();
    const TCatalogController* controller = FContext.FCatalogController.get();
    const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
    const std::shared_ptr<TProductConfiguration> configuration = device ? device->GetProductConfiguration() : nullptr;
    if (!configuration || !controller)
        return false;
    // The installed software item is looked up on each call and passed with the folder name to the
    // configuration, which fills Path.
    return configuration->GetSoftwarePath(controller->DetectInstalledSoftwareItem(), QStringLiteral("Navigator\\"),
                                          Path);
}

TSoftwareItem* TMainPresenter::GetInstalledSoftwareItem() const {
    // After the controller is freed at the exit, this yields nullptr, as does the catalogue
    // accessor below.
    return FContext.FCatalogController ? FContext.FCatalogController->InstalledSoftwareItem() : nullptr;
}

TCatalogItems* TMainPresenter::GetAvailableCatalogItems() const {
    return FContext.FCatalogController ? FContext.FCatalogController->AvailableCatalogItems() : nullptr;
}

TRemovableDrive* TMainPresenter::SelectRemovableDrive(bool ShowVersionDLLOnly) {
    return FContext.Seams().Dialogs->SelectRemovableDrive(ShowVersionDLLOnly);
}

// --- Shared with the collaborators

void TMainPresenter::RefreshCurrentView() {
    Operation([&] { FContentViews->RefreshCurrentView(); });
}

void TMainPresenter::HandleDeviceEvent(TEventTypes EventType, QChar Drive) {
    Operation([&] { FDeviceEvents->PostDeviceEvent(EventType, Drive); });
}

void TMainPresenter::RemovableMediaChanged() {
    Operation([this] { FDeviceEvents->PostMediaChange(); });
}

void TMainPresenter::UpdateUI(bool CheckPC, bool CheckExtSD, bool Forced) {
    Operation([&] { FDeviceEvents->UpdateUI(CheckPC, CheckExtSD, Forced); });
}

void TMainPresenter::SelectExternalSDCard() {
    Operation([&] { FDeviceEvents->SelectExternalSDCard(); });
}

void TMainPresenter::MakeCardCurrent(TRemovableDrive* Card) {
    Operation([&] { FDeviceEvents->MakeCardCurrent(Card); });
}

void TMainPresenter::PopulateCatalogView(TAvailableViewTypes View) {
    Operation([&] { FContentViews->PopulateCatalogView(View); });
}

bool TMainPresenter::ExitSubViews(bool Force) {
    bool result = true;
    // When Operation skips Work after the exit, result stays true.
    Operation([&] { result = FContentViews->ExitSubViews(Force); });
    return result;
}

void TMainPresenter::LeaveViewsForDevice() {
    Operation([this] { FContentViews->LeaveViewsForDevice(); });
}

bool TMainPresenter::IsBackupAllowed() const {
    // A backup is allowed only before the exit, with a queue, a device connected as mass storage,
    // no firmware update window and no job queued. A mass-storage device with one queued job
    // yields false.
    if (FLifecycle->Exited() || !FContext.FJobQueue)
        return false;
    bool hasDevice = false;
    TConnectionType type = ctNone;
    FContext.Env.Services.StateSubject->ConnectionState(hasDevice, type);
    if (!hasDevice || type != ctMassStorage || FContext.Seams().Updates->FirmwareUpdateWindow() != nullptr)
        return false;
    return FContext.FJobQueue->CountAllQueuedJobs().Total() == 0;
}

bool TMainPresenter::HandleFirstStart() {
    return FLifecycle->HandleFirstStart();
}

void TMainPresenter::UpdateProductDisplay() {
    Operation([&] { FDeviceEvents->UpdateProductDisplay(); });
}
