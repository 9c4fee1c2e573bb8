#pragma once
#include "app/core/UForegroundWorkCount.h"
#include "app/core/UMainActionFlags.h"
#include "app/core/UMainPresenterContext.h"
#include "app/core/UMainPresenterCore.h"
#include "app/core/UMainUpdateState.h"
#include "app/plugins/URoutixHost.h"
#include "device/hardware/UEventTypes.h"
#include "ui/faces/UPresenterInterfaces.h"

#include <QString>
#include <memory>

class TAbstractCatalogItem;
class TCatalogItems;
class TMainCommands;
class TMainContentViews;
class TMainDeviceEvents;
class TMainInstallRequests;
class TMainJobEvents;
class TMainLifecycle;
class TMainPlugins;
class TMainRemoveRequests;
class TRemovableDrive;
class TSoftwareItem;

// The application flow: start-up, device events, the catalogue views, requests and jobs, backups,
// updates, plug-ins and the way out. A wide interface over one context; the work is done by
// collaborators in their own files (start and exit, device events, content views, ...).
//
// Made only as a counted object (the main window keeps a counted reference). Everything runs on the
// user-interface thread. After ExitView every operation does nothing.
class TMainPresenter : public IObserver,
                       public IPresenterMain,
                       public IPresenter,
                       public IMainPresenterCore,
                       public IRoutixHostPresenter,
                       public std::enable_shared_from_this<TMainPresenter> {
    struct TMakeKey {};

public:
    // Makes the presenter and runs the first half of the start sequence. When that decides the run
    // ends (the application's terminate request is set) it returns at once, without a window or an
    // observer; the caller then only drops it.
    [[nodiscard]] static std::shared_ptr<TMainPresenter> Create(TMainPresenterEnvironment Environment,
                                                                TPresenterCloseEvent OnClose);
    TMainPresenter(TMakeKey, TMainPresenterEnvironment Environment, TPresenterCloseEvent OnClose);
    ~TMainPresenter() override;
    TMainPresenter(const TMainPresenter&) = delete;
    TMainPresenter& operator=(const TMainPresenter&) = delete;

    // The sub-presenters, each injected once as IPresenter and once as its own interface; a
    // missing one is nullptr.
    [[nodiscard]] std::shared_ptr<IPresenter> Settings() const { return FContext.SubPresenters.FSettings; }
    void SetSettings(std::shared_ptr<IPresenter> Value) { FContext.SubPresenters.FSettings = std::move(Value); }
    [[nodiscard]] std::shared_ptr<IPresenterSettings> SettingsPresenter() const {
        return FContext.SubPresenters.FSettingsPresenter;
    }
    void SetSettingsPresenter(std::shared_ptr<IPresenterSettings> Value) {
        FContext.SubPresenters.FSettingsPresenter = std::move(Value);
    }
    [[nodiscard]] std::shared_ptr<IPresenter> NetworkSettings() const {
        return FContext.SubPresenters.FNetworkSettings;
    }
    void SetNetworkSettings(std::shared_ptr<IPresenter> Value) {
        FContext.SubPresenters.FNetworkSettings = std::move(Value);
    }
    [[nodiscard]] std::shared_ptr<IPresenterNetworkSettings> NetworkSettingsPresenter() const {
        return FContext.SubPresenters.FNetworkSettingsPresenter;
    }
    void SetNetworkSettingsPresenter(std::shared_ptr<IPresenterNetworkSettings> Value) {
        FContext.SubPresenters.FNetworkSettingsPresenter = std::move(Value);
    }
    [[nodiscard]] std::shared_ptr<IPresenter> ShopSettings() const { return FContext.SubPresenters.FShopSettings; }
    void SetShopSettings(std::shared_ptr<IPresenter> Value) { FContext.SubPresenters.FShopSettings = std::move(Value); }
    [[nodiscard]] std::shared_ptr<IPresenterShopSettings> ShopSettingsPresenter() const {
        return FContext.SubPresenters.FShopSettingsPresenter;
    }
    void SetShopSettingsPresenter(std::shared_ptr<IPresenterShopSettings> Value) {
        FContext.SubPresenters.FShopSettingsPresenter = std::move(Value);
    }
    [[nodiscard]] std::shared_ptr<IPresenter> BackupManager() const { return FContext.SubPresenters.FBackupManager; }
    void SetBackupManager(std::shared_ptr<IPresenter> Value) {
        FContext.SubPresenters.FBackupManager = std::move(Value);
    }
    [[nodiscard]] std::shared_ptr<IPresenterBackupManager> BackupManagerPresenter() const {
        return FContext.SubPresenters.FBackupManagerPresenter;
    }
    void SetBackupManagerPresenter(std::shared_ptr<IPresenterBackupManager> Value) {
        FContext.SubPresenters.FBackupManagerPresenter = std::move(Value);
    }
    [[nodiscard]] IViewMain* MainView() const { return FContext.Views.FMainView; }

    // IPresenterMain
    [[nodiscard]] TPresenterCloseEvent GetOnClose() const override;
    void SetOnClose(TPresenterCloseEvent CloseEvent) override;
    void ShowSettings() override;
    void ShowNetworkSettings() override;
    void ShowShopSettings() override;
    void ShowPOIs() override;
    void ShowInstalledMaps() override;
    void ShowAvailableMaps() override;
    void ShowAdditionalMaps() override;
    void ShowSoftware() override;
    void ShowTours() override;
    void ShowAnnouncers() override;
    void ShowGPXManager() override;
    void ShowTrainingManager() override;
    void ShowPluginManager() override;
    void ShowURL(const QString& URL) override;
    void ShowAboutBox() override;
    void ShowApplicationHelp() override;
    void ShowSoftwareManuals() override;
    void ShowSupport() override;
    void ShowTourPortal() override;
    void ShowMirtShop() override;
    void ShowTheftProtectionSettings() override;
    void UpdateSoftware() override;
    void StartPlugin(const TDOPlugin& DOPlugin) override;
    void RefreshView() override;
    bool CloseRequest(QObject* Sender) override;
    void SelectionChanged() override;
    void RequestInstallation(TDORequestTarget RequestedTarget) override;
    void RequestRemoveInstalled(TDORequestTarget RequestedTarget) override;
    void RequestMoveInstalled(TDORequestTarget RequestedTarget) override;
    void RequestInstallationPreview(TDORequestTarget RequestedTarget) override;
    void RequestRemoveInstalledPreview(TDORequestTarget RequestedTarget) override;
    void ProgressAborted(TDOJobProgress* DOJobProgress) override;
    void RequestDeviceBackup() override;
    void RequestDeviceRestore() override;
    void RequestDeleteBackupSets() override;
    void RequestAvailablePlugins() override;
    void RequestNewestMaps() override;
    void APMSuspendDetected() override;
    void APMResumeDetected() override;

    // IPresenter
    // Creates the main window on first use (the parent is not used) and runs the second half of
    // the start sequence.
    void Show(QWidget* Parent) override;
    // Stops the queues, aborts the listed jobs, saves the settings, frees the catalogue controller
    // and lets go of the window; 0.
    int ExitView(bool Force) override;
    // False while either queue holds a job; BusyMessage then says so.
    bool IsCloseOK(QString& BusyMessage) override;

    // IObserver
    void UpdateObserver() override;
    void RemoveSubject(ISubject* Subject) override;

    // For the plug-in host object: the device software's "Navigator/" folder when a device with a
    // product configuration and the controller are there; otherwise empty and false.
    bool GetNavigatorSoftwarePath(QString& Path) const override;
    [[nodiscard]] TSoftwareItem* GetInstalledSoftwareItem() const override;
    [[nodiscard]] TCatalogItems* GetAvailableCatalogItems() const override;
    // The drive the user picks (prepared cards only with the flag); nullptr when none.
    TRemovableDrive* SelectRemovableDrive(bool ShowVersionDLLOnly);

    // IMainPresenterCore: shared with the collaborators.
    [[nodiscard]] std::shared_ptr<IPresenterMain> SharedMain() override { return weak_from_this().lock(); }
    [[nodiscard]] IObserver& Observer() override { return *this; }
    // Shows the current content view again, then passes the selection on.
    void RefreshCurrentView() override;
    // Device events and media changes are handled one after the other, in the order they came.
    void HandleDeviceEvent(TEventTypes EventType, QChar Drive) override;
    void RemovableMediaChanged() override;
    void UpdateUI(bool CheckPC, bool CheckExtSD, bool Forced) override;
    void SelectExternalSDCard();
    void MakeCardCurrent(TRemovableDrive* Card) override;
    // Fills a catalogue view's rows anew, leaving and showing no view.
    void PopulateCatalogView(TAvailableViewTypes View) override;
    // Asks every sub-presenter to leave its view; false when one is busy.
    bool ExitSubViews(bool Force) override;
    void LeaveViewsForDevice() override;
    // A device on mass storage, no firmware-update window and both queues empty.
    [[nodiscard]] bool IsBackupAllowed() const override;
    [[nodiscard]] bool Exited() const override;
    [[nodiscard]] TAvailableViewTypes CurrentView() const override;
    void ForgetHardwareIdentifier() override;
    // The first start's welcome, settings and backup offer; the FirstStart setting as it was.
    bool HandleFirstStart();
    // The device panel's product name, picture and space figures.
    void UpdateProductDisplay() override;

    // The install side and the job events, for the remove and move requests and the actions.
    [[nodiscard]] TMainInstallRequests& InstallRequests() { return *FInstallRequests; }
    [[nodiscard]] TMainJobEvents& JobEvents() { return *FJobEvents; }
    [[nodiscard]] TMainRemoveRequests& RemoveRequests() { return *FRemoveRequests; }

    [[nodiscard]] TMainPresenterContext& Context() { return FContext; }
    [[nodiscard]] const TMainPresenterContext& Context() const { return FContext; }
    [[nodiscard]] TMainActionFlags& ActionFlags() { return FActionFlags; }
    [[nodiscard]] TMainUpdateState& UpdateState() { return FUpdateState; }
    [[nodiscard]] const TMainLifecycle& Lifecycle() const { return *FLifecycle; }
    [[nodiscard]] TMainContentViews& ContentViews() { return *FContentViews; }
    [[nodiscard]] const TMainDeviceEvents& DeviceEvents() const { return *FDeviceEvents; }

private:
    // Runs Work as one of the presenter's operations (TMainOperations), unless the presenter has
    // exited: a close agreed inside it exits the presenter once the outermost operation returns.
    template <typename TWork> void Operation(TWork&& Work);

    TMainPresenterContext FContext;
    TMainActionFlags FActionFlags;
    TMainUpdateState FUpdateState;
    TForegroundWorkCount FForegroundWork;
    std::unique_ptr<TMainLifecycle> FLifecycle;
    std::unique_ptr<TMainDeviceEvents> FDeviceEvents;
    std::unique_ptr<TMainContentViews> FContentViews;
    std::shared_ptr<TMainPlugins> FPlugins;
    std::unique_ptr<TMainCommands> FCommands;
    std::unique_ptr<TMainJobEvents> FJobEvents;
    std::unique_ptr<TMainInstallRequests> FInstallRequests;
    std::unique_ptr<TMainRemoveRequests> FRemoveRequests;
};
