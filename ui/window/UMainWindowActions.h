#pragma once
#include "ui/window/UAlertWindows.h"
#include "ui/window/UMainWindowParts.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QPushButton;
class TJobList;

// The main window's commands: one action per command, each calling one presenter operation (none
// before the window has a presenter); the menu bar whose entries run them; the three action
// buttons; the device panel of the side bar; the plug-in menu; the job list and the alerts.
// Every way of running a command (menu entry, button, key, side-bar request) goes through the
// action's trigger, so a disabled action never runs.
class TMainWindowActions : public QObject, public IMainWindowActions {
    Q_OBJECT
public:
    // Timer: the alerts' clock (null: the event loop's).
    TMainWindowActions(const TMainWindowParts& Parts, std::unique_ptr<IAlertTimer> Timer = nullptr);
    ~TMainWindowActions() override;

    // The action or menu-bar entry of that name, or null.
    [[nodiscard]] QAction* Action(const QString& Name) const;
    [[nodiscard]] QMenu* Menu(const QString& Name) const;
    [[nodiscard]] QMenuBar* MenuBar() const { return FMenuBar; }
    // Null before CreateJobList and after ReleaseJobList.
    [[nodiscard]] const TJobList* JobList() const { return FJobList.get(); }
    [[nodiscard]] const TAlertWindowManager& Alerts() const { return *FAlerts; }

    // IViewDevice
    void SetProductName(const QString& ProductName) override;
    void SetDeviceImage(const QPixmap& DeviceImage) override;
    void EnableDeviceDiskUsageStatus() override;
    void DisableDeviceDiskUsageStatus() override;
    void SetDeviceSpaceUsage(double PercentFull) override;
    void SetDeviceInfoFreeSpace(const QString& FreeOnDevice) override;
    void EnableSDCardDiskUsageStatus() override;
    void DisableSDCardDiskUsageStatus() override;
    void ShowSDCardStatus() override;
    void HideSDCardStatus() override;
    void SetSDCardSpaceUsage(double PercentFull) override;
    void SetSDCardInfoFreeSpace(const QString& FreeOnSDCard) override;
    void SetSDCardCaption(const QString& Caption) override;

    // IViewActions
    void AllowInstallationToFlash(bool Allow) override;
    void AllowInstallationToSDCard(bool Allow) override;
    void AllowMoveFromSDCardToFlash(bool Allow) override;
    void AllowMoveFromFlashToSDCard(bool Allow) override;
    void AllowDeleteFromFlash(bool Allow) override;
    void AllowDeleteFromSDCard(bool Allow) override;
    void AllowDeleteFromPC(bool Allow) override;
    void AllowPreviewInstallationToFlash(bool Allow) override;
    void AllowPreviewInstallationToSDCard(bool Allow) override;
    void AllowPreviewDeleteFromFlash(bool Allow) override;
    void AllowPreviewDeleteFromSDCard(bool Allow) override;
    void AllowTheftProtection(bool Allow) override;
    void AllowNewestMap(bool Allow) override;
    void AllowHelp(bool Allow) override;
    void AllowBackupManager(bool Allow) override;
    void AllowTrainingManager(bool Allow) override;

    // IViewGpxManager
    void AllowGPXManager(bool Allow) override;
    void AllowGpxFileImport(bool Allow) override;
    void AllowGpxFileBackup(bool Allow) override;
    void AllowGpxFileEdit(bool Allow) override;
    void AllowGpxFileShowFolder(bool Allow) override;

    // IViewProgress
    void CreateProgress(std::unique_ptr<TDOJobProgress> DOJobProgress) override;
    void UpdateProgress(TDOJobProgress* DOJobProgress) override;
    void RemoveProgress(TDOJobProgress* DOJobProgress) override;

    // IExecuteAction
    void RequestSoftwareView() override;
    void RequestInstalledMapsView() override;
    void RequestAvailableMapsView() override;
    void RequestAdditionalMapsView() override;
    void RequestPOIView() override;
    void RequestTourView() override;
    void RequestAnnouncerView() override;
    void RequestGpxManagerView() override;
    void RequestTrainingManagerView() override;
    void RequestTourPortal() override;
    void RequestGeneralSettingsView() override;
    void RequestNetworkSettingsView() override;
    void RequestShopSettingsView() override;

    // IMainWindowActions
    void CreateJobList() override;
    void ResizeJobArea() override;
    void ReleaseJobList() override;
    void PopulatePlugins(const QList<TDOPlugin>& Data) override;
    void RemovePlugin(const TDOPlugin& DOPlugin) override;
    void AllowInstallation(bool Allow, const QString& WarningMessage) override;
    void AllowRemoveInstalledItems(bool Allow, const QString& WarningMessage) override;
    void AllowMoveInstalledItems(bool Allow, const QString& WarningMessage) override;
    void ShowAlert(const QString& Caption, const QString& Text, bool IsWarning, bool IsError,
                   bool IsConfirmationNeeded) override;
    void ShowCurrentActions() override;

private:
    void CreateActions();
    void CreateMenus();
    void CreatePluginMenu();
    void ConnectButtons();
    QAction* AddAction(const char* Name, void (*Call)(IPresenterMain&));
    // A menu-bar entry that runs Target and follows its enabled state.
    QAction* AddEntry(QMenu* Menu, const char* Name, QAction* Target, int Glyph = -1);
    // An entry that runs an action of another part of the window, found by name when it runs.
    QAction* AddForeignEntry(QMenu* Menu, const char* Name, const char* TargetName);
    QAction* AddViewEntry(QMenu* Menu, const char* Name, const char* RequestAction);
    QMenu* AddMenu(QWidget* Parent, const char* Name);
    void Run(const char* Name);
    void ViewEntryTriggered(QAction* Entry, bool Checked);
    void Enable(const char* Name, bool Allow);
    void Show(const char* Name, bool Visible);
    void EnableWhenAny(const char* Menu, std::initializer_list<const char*> Actions);
    void AllowButton(QPushButton* Button, bool Allow, const QString& WarningMessage);
    void StartPlugin(QAction* Entry);

    TMainWindowParts FParts;
    QHash<QString, QAction*> FActions;
    QHash<QString, QMenu*> FMenus;
    QMenuBar* FMenuBar = nullptr;
    QActionGroup* FViewGroup = nullptr;
    // The view entry shown as pressed, and the one pressed before it: a click on a view entry
    // does not press it, only the display of the view does.
    QPointer<QAction> FShownView;
    QPointer<QAction> FShownBefore;
    std::unique_ptr<TJobList> FJobList;
    // Shared with the job list, which holds the alerts while its cancel question is open.
    std::shared_ptr<TAlertWindowManager> FAlerts;
};
