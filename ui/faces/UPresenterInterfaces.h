#pragma once
#include "foundation/UDataExchange.h"

#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;
class IPresenterMain;

// The presenters as the views and the program's start-up reach them. Every interface stands on its
// own: nobody asks one face for another at run time. All calls are made on the user-interface thread.

// What the main, settings and backup-manager presenters share. Presenters are held as
// std::shared_ptr.
class IPresenter {
public:
    virtual ~IPresenter() = default;
    // Creates the presenter's view on first use and shows it inside Parent.
    virtual void Show(QWidget* Parent) = 0;
    // Asks the presenter to leave its view: 0 done, 170 busy (the view stays), 995 aborted.
    virtual int ExitView(bool Force) = 0;
    // True when the program may close now; otherwise BusyMessage says what is still running.
    virtual bool IsCloseOK(QString& BusyMessage) = 0;
};

// Called when the main window may close. The presenter is no QObject, so the handler is given the
// presenter itself and recognises it by its interface.
using TPresenterCloseEvent = std::function<void(IPresenterMain* Sender)>;

// The main presenter as the main window reports every user command to it. Catalogue rows and
// plug-in entries travel as data objects; the presenter answers through the view faces.
class IPresenterMain {
public:
    virtual ~IPresenterMain() = default;
    [[nodiscard]] virtual TPresenterCloseEvent GetOnClose() const = 0;
    virtual void SetOnClose(TPresenterCloseEvent CloseEvent) = 0;
    virtual void ShowSettings() = 0;
    virtual void ShowNetworkSettings() = 0;
    virtual void ShowShopSettings() = 0;
    virtual void ShowPOIs() = 0;
    virtual void ShowInstalledMaps() = 0;
    virtual void ShowAvailableMaps() = 0;
    virtual void ShowAdditionalMaps() = 0;
    virtual void ShowSoftware() = 0;
    virtual void ShowTours() = 0;
    virtual void ShowAnnouncers() = 0;
    virtual void ShowGPXManager() = 0;
    virtual void ShowTrainingManager() = 0;
    virtual void ShowPluginManager() = 0;
    // A shop link of a grid was clicked; opened in the browser when it is an absolute address.
    virtual void ShowURL(const QString& URL) = 0;
    virtual void ShowAboutBox() = 0;
    virtual void ShowApplicationHelp() = 0;
    virtual void ShowSoftwareManuals() = 0;
    virtual void ShowSupport() = 0;
    virtual void ShowTourPortal() = 0;
    virtual void ShowMirtShop() = 0;
    virtual void ShowTheftProtectionSettings() = 0;
    virtual void UpdateSoftware() = 0;
    // A plug-in menu entry was clicked; the entry is the window's and only valid during the call.
    virtual void StartPlugin(const TDOPlugin& DOPlugin) = 0;
    virtual void RefreshView() = 0;
    // The window (Sender) is asked to close; true lets it close. On false the presenter has
    // already shown what still runs; on true it has already called its close handler.
    virtual bool CloseRequest(QObject* Sender) = 0;
    // The ticked rows changed; the presenter asks the view for the selection.
    virtual void SelectionChanged() = 0;
    virtual void RequestInstallation(TDORequestTarget RequestedTarget) = 0;
    virtual void RequestRemoveInstalled(TDORequestTarget RequestedTarget) = 0;
    virtual void RequestMoveInstalled(TDORequestTarget RequestedTarget) = 0;
    virtual void RequestInstallationPreview(TDORequestTarget RequestedTarget) = 0;
    virtual void RequestRemoveInstalledPreview(TDORequestTarget RequestedTarget) = 0;
    // The user confirmed cancelling a job: the very object handed to the window (its Aborted flag
    // already set), matched by identity.
    virtual void ProgressAborted(TDOJobProgress* DOJobProgress) = 0;
    virtual void RequestDeviceBackup() = 0;
    virtual void RequestDeviceRestore() = 0;
    virtual void RequestDeleteBackupSets() = 0;
    virtual void RequestAvailablePlugins() = 0;
    virtual void RequestNewestMaps() = 0;
    virtual void APMSuspendDetected() = 0;
    virtual void APMResumeDetected() = 0;
};

class IPresenterSettings;

// The general settings page reports a new download folder and new search folders to whoever set
// these handlers (the main presenter); Sender is the settings presenter.
using TOnDownloadDirChangedEvent =
    std::function<void(IPresenterSettings* Sender, const QString& OldPath, const QString& NewPath)>;
using TOnPathListChangedEvent = std::function<void(IPresenterSettings* Sender, const QStringList& NewPaths)>;

// The sub-presenters the program hands to the main presenter, each also as IPresenter. Their slots
// are declared in slot order as the presenters that implement them are built.

// The general settings presenter.
class IPresenterSettings {
public:
    virtual ~IPresenterSettings() = default;
    [[nodiscard]] virtual TOnDownloadDirChangedEvent GetOnDownloadDirChanged() const = 0;
    virtual void SetOnDownloadDirChanged(TOnDownloadDirChangedEvent Handler) = 0;
    [[nodiscard]] virtual TOnPathListChangedEvent GetOnSearchPathsChanged() const = 0;
    virtual void SetOnSearchPathsChanged(TOnPathListChangedEvent Handler) = 0;
    // Writes the folder, the search folders and the navigation-software hint as the page shows them.
    virtual void SaveSettings() = 0;
    // Writes only the values marked changed; nothing for nullptr.
    virtual void SettingsChanged(const TDOSettings* DOSettings) = 0;
    virtual void RequestShowMirtNavigatorUpdatesInfo() = 0;
    virtual void RequestChooseDownloadDir() = 0;
    virtual void RequestUpdateDownloadDir() = 0;
    virtual void RequestAddSearchPath(const QString& StartPath) = 0;
    virtual void RequestDeleteSearchPath() = 0;
    virtual void RequestUpdateSearchPaths() = 0;
};

// The proxy settings presenter.
class IPresenterNetworkSettings {
public:
    virtual ~IPresenterNetworkSettings() = default;
    // Writes all ten values as the page shows them.
    virtual void SaveSettings() = 0;
    // Writes only the values marked changed; nothing for nullptr.
    virtual void SettingsChanged(const TDONetworkSettings* DOSettings) = 0;
};

// The shop account presenter.
class IPresenterShopSettings {
public:
    virtual ~IPresenterShopSettings() = default;
    // Writes the page's four values and clears the pending changes.
    virtual void SaveSettings() = 0;
    // Recomputes the pending changes against the values last saved; nullptr means none.
    virtual void SettingsChanged(const TDOShopSettings* DOSettings) = 0;
};

class IPresenterBackupManager;
class IProgress;
class IProgressInfo;

// What the backup manager is set to show next.
enum class TBackupMode { bmBackup, bmRestore, bmDelete };

// The folder the user chose for a backup; Sender is the backup-manager presenter.
using TOnDefaultBackupPathChangedEvent =
    std::function<void(IPresenterBackupManager* Sender, const QString& NewBackupPath)>;
// The display name of a product identifier.
using TGetProductNameEvent = std::function<QString(const QString& ProductID)>;
// A restore has changed the device; Sender is the backup-manager presenter.
using TDeviceRestoredEvent = std::function<void(IPresenterBackupManager* Sender)>;

// The backup manager, as the main presenter and the three wizards reach it. The data objects and
// the progress sinks stay the caller's.
class IPresenterBackupManager {
public:
    virtual ~IPresenterBackupManager() = default;
    [[nodiscard]] virtual TOnDefaultBackupPathChangedEvent GetOnDefaultBackupPathChanged() const = 0;
    virtual void SetOnDefaultBackupPathChanged(TOnDefaultBackupPathChangedEvent DefaultBackupPathChangedEvent) = 0;
    [[nodiscard]] virtual TGetProductNameEvent GetOnGetProductName() const = 0;
    virtual void SetOnGetProductName(TGetProductNameEvent GetProductNameEvent) = 0;
    [[nodiscard]] virtual TDeviceRestoredEvent GetOnDeviceRestoreFinished() const = 0;
    virtual void SetOnDeviceRestoreFinished(TDeviceRestoredEvent DeviceRestoredEvent) = 0;
    // The mode of the next Show.
    virtual void SetBackupMode(TBackupMode BackupMode) = 0;
    // The connected device's product, stored in new sets.
    virtual void SetProductID(const QString& ProductID) = 0;
    // Used for the default description of a backup.
    virtual void SetProductName(const QString& ProductName) = 0;
    // The default target folder.
    virtual void SetBackupDirectory(const QString& BackupDirectory) = 0;
    // Refills the data object's drive list (the drive list's own objects).
    virtual void GetAvailableSDCards(TDODeviceBackup* DODeviceBackup, bool WithVersionDllOnly) = 0;
    virtual void ExecuteDeviceBackup(TDODeviceBackup* DODeviceBackup, IProgress* Progress,
                                     IProgressInfo* ProgressInfo) = 0;
    // The backup wizard is being destroyed.
    virtual void BackupWizardFinished() = 0;
    virtual void ExecuteDeviceRestore(TDODeviceRestore* DODeviceRestore, IProgress* Progress,
                                      IProgressInfo* ProgressInfo) = 0;
    // The restore wizard is being destroyed.
    virtual void RestoreWizardFinished() = 0;
    virtual void ExecuteDeleteBackupSets(TDODeleteBackupSets* DODeleteBackupSets, IProgress* Progress,
                                         IProgressInfo* ProgressInfo) = 0;
    // The delete wizard is being destroyed.
    virtual void DeleteBackupSetsWizardFinished() = 0;
    // Writes a changed set to the registry.
    virtual void UpdateBackupSet(TBackupSet* BackupSet) = 0;
    // Through the product-name event; empty without one.
    [[nodiscard]] virtual QString GetProductName(const QString& ProductID) = 0;
};
