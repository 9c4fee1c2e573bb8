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

std::shared_ptr<TMainPresenter> TMainPresenter::Create(TMainPresenterEnvironment Environment,
                                                       TPresenterCloseEvent OnClose) {
    return std::make_shared<TMainPresenter>(TMakeKey(), std::move(Environment), std::move(OnClose));
}

TMainPresenter::TMainPresenter(TMakeKey, TMainPresenterEnvironment Environment, TPresenterCloseEvent OnClose)
    : FContext(std::move(Environment)), FActionFlags(FContext.Views, [this] { return IsBackupAllowed(); }),
      FLifecycle(std::make_unique<TMainLifecycle>(*this, *this, FUpdateState, FContext)),
      FDeviceEvents(std::make_unique<TMainDeviceEvents>(*this, *this, FActionFlags, FContext)),
      FContentViews(std::make_unique<TMainContentViews>(*this, *this, FContext)),
      FPlugins(std::make_shared<TMainPlugins>(*this, FContext)), FCommands(std::make_unique<TMainCommands>(FContext)),
      FJobEvents(std::make_unique<TMainJobEvents>(*this, FActionFlags, FUpdateState.FNoInternetMessage, FContext)),
      FInstallRequests(std::make_unique<TMainInstallRequests>(*this, FContext, *FJobEvents)) {
    FLifecycle->SetOnClose(std::move(OnClose));
    if (!FContext.Env.Seams.Plugins)
        FContext.Env.Seams.Plugins = FPlugins;
    if (!FContext.Env.Seams.Backup)
        FContext.Env.Seams.Backup = std::make_shared<TMainBackupRequests>(*this, FActionFlags, FContext);
    if (!FContext.Env.Seams.NewestMaps)
        FContext.Env.Seams.NewestMaps = std::make_shared<TMainNewestMaps>(*this, FContext, *FJobEvents);
    FRemoveRequests = std::make_unique<TMainRemoveRequests>(*this, FContext, *FInstallRequests, *FJobEvents);
    if (!FContext.Env.Seams.AllowedActions)
        FContext.Env.Seams.AllowedActions =
            std::make_shared<TMainAllowedActions>(FContext, FActionFlags, *FInstallRequests);
    if (!FContext.Env.Seams.Updates)
        FContext.Env.Seams.Updates = std::make_shared<TMainProgramUpdates>(*this, *this, FUpdateState, FActionFlags,
                                                                           *FInstallRequests, FContext);
    if (!FContext.Env.Seams.GpxManager)
        FContext.Env.Seams.GpxManager = std::make_shared<TMainGpxTransfers>(FContext);
    FLifecycle->Construct();
    FJobEvents->SetInstallRequests(FInstallRequests.get());
    FJobEvents->Attach();
}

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
    if (!FContext.FExited)
        FContentViews->ShowSettings();
}

void TMainPresenter::ShowNetworkSettings() {
    if (!FContext.FExited)
        FContentViews->ShowNetworkSettings();
}

void TMainPresenter::ShowShopSettings() {
    if (!FContext.FExited)
        FContentViews->ShowShopSettings();
}

void TMainPresenter::ShowPOIs() {
    if (!FContext.FExited)
        FContentViews->ShowCatalogView(vtPOIs);
}

void TMainPresenter::ShowInstalledMaps() {
    if (!FContext.FExited)
        FContentViews->ShowCatalogView(vtInstalledMaps);
}

void TMainPresenter::ShowAvailableMaps() {
    if (!FContext.FExited)
        FContentViews->ShowCatalogView(vtAvailableMaps);
}

void TMainPresenter::ShowAdditionalMaps() {
    if (!FContext.FExited)
        FContentViews->ShowCatalogView(vtAdditionalMaps);
}

void TMainPresenter::ShowSoftware() {
    if (!FContext.FExited)
        FContentViews->ShowCatalogView(vtSoftware);
}

void TMainPresenter::ShowTours() {
    if (!FContext.FExited)
        FContentViews->ShowCatalogView(vtTours);
}

void TMainPresenter::ShowAnnouncers() {
    if (!FContext.FExited)
        FContentViews->ShowCatalogView(vtAnnouncers);
}

void TMainPresenter::ShowGPXManager() {
    if (!FContext.FExited)
        FContentViews->ShowGPXManager();
}

// --- Commands and links

void TMainPresenter::ShowURL(const QString& URL) {
    if (!FContext.FExited)
        FCommands->ShowURL(URL);
}

void TMainPresenter::ShowAboutBox() {
    if (!FContext.FExited)
        FCommands->ShowAboutBox();
}

void TMainPresenter::ShowApplicationHelp() {
    if (!FContext.FExited)
        FCommands->ShowApplicationHelp();
}

void TMainPresenter::ShowSoftwareManuals() {
    if (!FContext.FExited)
        FCommands->ShowPage(TWebPage::SoftwareManuals);
}

void TMainPresenter::ShowSupport() {
    if (!FContext.FExited)
        FCommands->ShowPage(TWebPage::Support);
}

void TMainPresenter::ShowTourPortal() {
    if (!FContext.FExited)
        FCommands->ShowPage(TWebPage::TourPortal);
}

void TMainPresenter::ShowMirtShop() {
    if (!FContext.FExited)
        FCommands->ShowPage(TWebPage::MirtShop);
}

void TMainPresenter::ShowTheftProtectionSettings() {
    if (!FContext.FExited)
        FCommands->ShowTheftProtectionSettings();
}

void TMainPresenter::UpdateSoftware() {
    if (!FContext.FExited)
        FContext.Seams().Updates->CheckSoftwareUpdate(false);
}

// --- Plug-ins (app/UMainPlugins): nothing raised leaves these entries.

void TMainPresenter::ShowTrainingManager() {
    FPlugins->RunEntry([this] { FPlugins->ShowTrainingManager(); });
}

void TMainPresenter::ShowPluginManager() {
    FPlugins->RunEntry([this] { FPlugins->ShowPluginManager(); });
}

void TMainPresenter::StartPlugin(const TDOPlugin& DOPlugin) {
    FPlugins->RunEntry([&] { FPlugins->StartPlugin(DOPlugin); });
}

void TMainPresenter::RefreshView() {
    UpdateUI(true, true, true);
}

bool TMainPresenter::CloseRequest(QObject* Sender) {
    return FLifecycle->CloseRequest(Sender);
}

void TMainPresenter::SelectionChanged() {
    if (!FContext.FExited)
        FContentViews->SelectionChanged();
}

// --- Requests, jobs, plug-ins, newest maps and standby come with their parts.

void TMainPresenter::RequestInstallation(TDORequestTarget RequestedTarget) {
    if (!FContext.FExited)
        FInstallRequests->RequestInstallation(RequestedTarget);
}

void TMainPresenter::RequestRemoveInstalled(TDORequestTarget RequestedTarget) {
    if (!FContext.FExited)
        FRemoveRequests->RequestRemoveInstalled(RequestedTarget);
}

void TMainPresenter::RequestMoveInstalled(TDORequestTarget RequestedTarget) {
    if (!FContext.FExited)
        FRemoveRequests->RequestMoveInstalled(RequestedTarget);
}

void TMainPresenter::RequestInstallationPreview(TDORequestTarget RequestedTarget) {
    if (!FContext.FExited)
        FRemoveRequests->RequestInstallationPreview(RequestedTarget);
}

void TMainPresenter::RequestRemoveInstalledPreview(TDORequestTarget RequestedTarget) {
    if (!FContext.FExited)
        FRemoveRequests->RequestRemoveInstalledPreview(RequestedTarget);
}
void TMainPresenter::ProgressAborted(TDOJobProgress* DOJobProgress) {
    if (!FContext.FExited)
        FJobEvents->ProgressAborted(DOJobProgress);
}

void TMainPresenter::RequestDeviceBackup() {
    if (!FContext.FExited)
        FContext.Seams().Backup->RequestDeviceBackup();
}

void TMainPresenter::RequestDeviceRestore() {
    if (!FContext.FExited)
        FContext.Seams().Backup->RequestDeviceRestore();
}

void TMainPresenter::RequestDeleteBackupSets() {
    if (!FContext.FExited)
        FContext.Seams().Backup->RequestDeleteBackupSets();
}

void TMainPresenter::RequestAvailablePlugins() {
    FPlugins->RunEntry([this] { FPlugins->RequestAvailablePlugins(); });
}
void TMainPresenter::RequestNewestMaps() {
    if (!FContext.FExited)
        FContext.Seams().NewestMaps->OfferNewestMaps();
}

void TMainPresenter::APMSuspendDetected() {
    if (!FContext.FExited)
        FContext.Seams().NewestMaps->APMSuspendDetected();
}

void TMainPresenter::APMResumeDetected() {
    if (!FContext.FExited)
        FContext.Seams().NewestMaps->APMResumeDetected();
}

// --- IPresenter

void TMainPresenter::Show(QWidget*) {
    if (!FContext.FExited)
        FLifecycle->Show();
}

int TMainPresenter::ExitView(bool) {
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
    if (FContext.FExited)
        return;
    QChar drive(' ');
    TEventTypes event = etUnknown;
    if (FContext.FStateSubject)
        event = FContext.FStateSubject->GetLatestEvent(drive);
    HandleDeviceEvent(event, drive);
}

void TMainPresenter::RemoveSubject(ISubject* Subject) {
    if (Subject != nullptr && Subject == static_cast<ISubject*>(FContext.FStateSubject))
        FContext.FStateSubject = nullptr;
}

// --- Accessors

bool TMainPresenter::GetNavigatorSoftwarePath(QString& Path) const {
    Path.clear();
    const TCatalogController* controller = FContext.FCatalogController.get();
    const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
    const std::shared_ptr<TProductConfiguration> configuration = device ? device->GetProductConfiguration() : nullptr;
    if (!configuration || !controller)
        return false;
    return configuration->GetSoftwarePath(controller->DetectInstalledSoftwareItem(), QStringLiteral("Navigator\\"),
                                          Path);
}

TSoftwareItem* TMainPresenter::GetInstalledSoftwareItem() const {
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
    if (!FContext.FExited)
        FContentViews->RefreshCurrentView();
}

void TMainPresenter::HandleDeviceEvent(TEventTypes EventType, QChar Drive) {
    FDeviceEvents->PostDeviceEvent(EventType, Drive);
}

void TMainPresenter::RemovableMediaChanged() {
    FDeviceEvents->PostMediaChange();
}

void TMainPresenter::UpdateUI(bool CheckPC, bool CheckExtSD, bool Forced) {
    if (!FContext.FExited)
        FDeviceEvents->UpdateUI(CheckPC, CheckExtSD, Forced);
}

void TMainPresenter::SelectExternalSDCard() {
    if (!FContext.FExited)
        FDeviceEvents->SelectExternalSDCard();
}

void TMainPresenter::PopulateCatalogView(TAvailableViewTypes View) {
    if (!FContext.FExited)
        FContentViews->PopulateCatalogView(View);
}

bool TMainPresenter::ExitSubViews(bool Force) {
    return FContentViews->ExitSubViews(Force);
}

bool TMainPresenter::IsBackupAllowed() const {
    if (FContext.FExited || !FContext.FJobQueue)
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
    if (!FContext.FExited)
        FDeviceEvents->UpdateProductDisplay();
}
