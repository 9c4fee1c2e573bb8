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
      FLifecycle(std::make_unique<TMainLifecycle>(*this, *this, FUpdateState, FForegroundWork, FContext)),
      FDeviceEvents(std::make_unique<TMainDeviceEvents>(*this, *this, FActionFlags, FContext)),
      FContentViews(std::make_unique<TMainContentViews>(*this, *this, FContext)),
      FPlugins(std::make_shared<TMainPlugins>(*this, *FLifecycle, FContext)),
      FCommands(std::make_unique<TMainCommands>(FContext)),
      FJobEvents(std::make_unique<TMainJobEvents>(*this, FActionFlags, FUpdateState.FNoInternetMessage, FContext)),
      FInstallRequests(std::make_unique<TMainInstallRequests>(*this, FContext, *FJobEvents)) {
    FLifecycle->SetOnClose(std::move(OnClose));
    if (!FContext.Env.Seams.Plugins)
        FContext.Env.Seams.Plugins = FPlugins;
    if (!FContext.Env.Seams.Backup)
        FContext.Env.Seams.Backup = std::make_shared<TMainBackupRequests>(*this, FActionFlags, FContext);
    if (!FContext.Env.Seams.NewestMaps)
        FContext.Env.Seams.NewestMaps = std::make_shared<TMainNewestMaps>(*this, FContext, *FJobEvents);
    FRemoveRequests =
        std::make_unique<TMainRemoveRequests>(*this, *FLifecycle, FContext, *FInstallRequests, *FJobEvents);
    if (!FContext.Env.Seams.AllowedActions)
        FContext.Env.Seams.AllowedActions =
            std::make_shared<TMainAllowedActions>(*FLifecycle, FContext, FActionFlags, *FInstallRequests);
    if (!FContext.Env.Seams.Updates)
        FContext.Env.Seams.Updates = std::make_shared<TMainProgramUpdates>(*this, *this, FUpdateState, FForegroundWork,
                                                                           FActionFlags, *FInstallRequests, FContext);
    if (!FContext.Env.Seams.GpxManager)
        FContext.Env.Seams.GpxManager = std::make_shared<TMainGpxTransfers>(FContext);
    FLifecycle->SetJobEvents(FJobEvents.get());
    FLifecycle->Construct();
    FJobEvents->SetInstallRequests(FInstallRequests.get());
    FJobEvents->Attach();
}

bool TMainPresenter::Exited() const {
    return FLifecycle->Exited();
}

TAvailableViewTypes TMainPresenter::CurrentView() const {
    return FContentViews->CurrentView();
}

void TMainPresenter::ForgetHardwareIdentifier() {
    FDeviceEvents->ForgetHardwareIdentifier();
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
    if (!FLifecycle->Exited())
        FContentViews->ShowSettings();
}

void TMainPresenter::ShowNetworkSettings() {
    if (!FLifecycle->Exited())
        FContentViews->ShowNetworkSettings();
}

void TMainPresenter::ShowShopSettings() {
    if (!FLifecycle->Exited())
        FContentViews->ShowShopSettings();
}

void TMainPresenter::ShowPOIs() {
    if (!FLifecycle->Exited())
        FContentViews->ShowCatalogView(vtPOIs);
}

void TMainPresenter::ShowInstalledMaps() {
    if (!FLifecycle->Exited())
        FContentViews->ShowCatalogView(vtInstalledMaps);
}

void TMainPresenter::ShowAvailableMaps() {
    if (!FLifecycle->Exited())
        FContentViews->ShowCatalogView(vtAvailableMaps);
}

void TMainPresenter::ShowAdditionalMaps() {
    if (!FLifecycle->Exited())
        FContentViews->ShowCatalogView(vtAdditionalMaps);
}

void TMainPresenter::ShowSoftware() {
    if (!FLifecycle->Exited())
        FContentViews->ShowCatalogView(vtSoftware);
}

void TMainPresenter::ShowTours() {
    if (!FLifecycle->Exited())
        FContentViews->ShowCatalogView(vtTours);
}

void TMainPresenter::ShowAnnouncers() {
    if (!FLifecycle->Exited())
        FContentViews->ShowCatalogView(vtAnnouncers);
}

void TMainPresenter::ShowGPXManager() {
    if (!FLifecycle->Exited())
        FContentViews->ShowGPXManager();
}

// --- Commands and links

void TMainPresenter::ShowURL(const QString& URL) {
    if (!FLifecycle->Exited())
        FCommands->ShowURL(URL);
}

void TMainPresenter::ShowAboutBox() {
    if (!FLifecycle->Exited())
        FCommands->ShowAboutBox();
}

void TMainPresenter::ShowApplicationHelp() {
    if (!FLifecycle->Exited())
        FCommands->ShowApplicationHelp();
}

void TMainPresenter::ShowSoftwareManuals() {
    if (!FLifecycle->Exited())
        FCommands->ShowPage(TWebPage::SoftwareManuals);
}

void TMainPresenter::ShowSupport() {
    if (!FLifecycle->Exited())
        FCommands->ShowPage(TWebPage::Support);
}

void TMainPresenter::ShowTourPortal() {
    if (!FLifecycle->Exited())
        FCommands->ShowPage(TWebPage::TourPortal);
}

void TMainPresenter::ShowMirtShop() {
    if (!FLifecycle->Exited())
        FCommands->ShowPage(TWebPage::MirtShop);
}

void TMainPresenter::ShowTheftProtectionSettings() {
    if (!FLifecycle->Exited())
        FCommands->ShowTheftProtectionSettings();
}

void TMainPresenter::UpdateSoftware() {
    if (!FLifecycle->Exited())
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
    if (!FLifecycle->Exited())
        FContentViews->SelectionChanged();
}

// --- Requests, jobs, plug-ins, newest maps and standby come with their parts.

void TMainPresenter::RequestInstallation(TDORequestTarget RequestedTarget) {
    if (!FLifecycle->Exited())
        FInstallRequests->RequestInstallation(RequestedTarget);
}

void TMainPresenter::RequestRemoveInstalled(TDORequestTarget RequestedTarget) {
    if (!FLifecycle->Exited())
        FRemoveRequests->RequestRemoveInstalled(RequestedTarget);
}

void TMainPresenter::RequestMoveInstalled(TDORequestTarget RequestedTarget) {
    if (!FLifecycle->Exited())
        FRemoveRequests->RequestMoveInstalled(RequestedTarget);
}

void TMainPresenter::RequestInstallationPreview(TDORequestTarget RequestedTarget) {
    if (!FLifecycle->Exited())
        FRemoveRequests->RequestInstallationPreview(RequestedTarget);
}

void TMainPresenter::RequestRemoveInstalledPreview(TDORequestTarget RequestedTarget) {
    if (!FLifecycle->Exited())
        FRemoveRequests->RequestRemoveInstalledPreview(RequestedTarget);
}
void TMainPresenter::ProgressAborted(TDOJobProgress* DOJobProgress) {
    if (!FLifecycle->Exited())
        FJobEvents->ProgressAborted(DOJobProgress);
}

void TMainPresenter::RequestDeviceBackup() {
    if (!FLifecycle->Exited())
        FContext.Seams().Backup->RequestDeviceBackup();
}

void TMainPresenter::RequestDeviceRestore() {
    if (!FLifecycle->Exited())
        FContext.Seams().Backup->RequestDeviceRestore();
}

void TMainPresenter::RequestDeleteBackupSets() {
    if (!FLifecycle->Exited())
        FContext.Seams().Backup->RequestDeleteBackupSets();
}

void TMainPresenter::RequestAvailablePlugins() {
    FPlugins->RunEntry([this] { FPlugins->RequestAvailablePlugins(); });
}
void TMainPresenter::RequestNewestMaps() {
    if (!FLifecycle->Exited())
        FContext.Seams().NewestMaps->OfferNewestMaps();
}

void TMainPresenter::APMSuspendDetected() {
    if (!FLifecycle->Exited())
        FContext.Seams().NewestMaps->APMSuspendDetected();
}

void TMainPresenter::APMResumeDetected() {
    if (!FLifecycle->Exited())
        FContext.Seams().NewestMaps->APMResumeDetected();
}

// --- IPresenter

void TMainPresenter::Show(QWidget*) {
    if (!FLifecycle->Exited())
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
    if (FLifecycle->Exited())
        return;
    QChar drive(' ');
    TEventTypes event = etUnknown;
    if (IStateSubject* subject = FLifecycle->StateSubject())
        event = subject->GetLatestEvent(drive);
    HandleDeviceEvent(event, drive);
}

void TMainPresenter::RemoveSubject(ISubject* Subject) {
    FLifecycle->RemoveSubject(Subject);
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
    if (!FLifecycle->Exited())
        FContentViews->RefreshCurrentView();
}

void TMainPresenter::HandleDeviceEvent(TEventTypes EventType, QChar Drive) {
    FDeviceEvents->PostDeviceEvent(EventType, Drive);
}

void TMainPresenter::RemovableMediaChanged() {
    FDeviceEvents->PostMediaChange();
}

void TMainPresenter::UpdateUI(bool CheckPC, bool CheckExtSD, bool Forced) {
    if (!FLifecycle->Exited())
        FDeviceEvents->UpdateUI(CheckPC, CheckExtSD, Forced);
}

void TMainPresenter::SelectExternalSDCard() {
    if (!FLifecycle->Exited())
        FDeviceEvents->SelectExternalSDCard();
}

void TMainPresenter::PopulateCatalogView(TAvailableViewTypes View) {
    if (!FLifecycle->Exited())
        FContentViews->PopulateCatalogView(View);
}

bool TMainPresenter::ExitSubViews(bool Force) {
    return FContentViews->ExitSubViews(Force);
}

void TMainPresenter::LeaveViewsForDevice() {
    FContentViews->LeaveViewsForDevice();
}

bool TMainPresenter::IsBackupAllowed() const {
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
    if (!FLifecycle->Exited())
        FDeviceEvents->UpdateProductDisplay();
}
