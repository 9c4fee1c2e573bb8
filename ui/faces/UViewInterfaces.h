#pragma once
#include "foundation/UDataExchange.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class IPresenterBackupManager;
class IPresenterMain;
class QIODevice;
class QPixmap;
class QWidget;

// The faces through which the presenters drive their views. The main window implements the six
// faces IView, IViewMain, IViewDevice, IViewActions, IViewGpxManager and IViewProgress; the
// presenter is handed each one separately and holds them as plain pointers, so they never keep the
// window alive. All calls are made on the user-interface thread.

// What every view offers (the main window, the settings pages, the wizards).
class IView {
public:
    virtual ~IView() = default;
    // The panel a presenter places a sub-view in.
    [[nodiscard]] virtual QWidget* GetClientArea() = 0;
    virtual void Show(QWidget* Parent) = 0;
};

// The main window's content. The lists given to the Populate operations and the item given to
// UpdateItemAvailability stay the caller's: the window copies what it shows and keeps no reference.
class IViewMain {
public:
    virtual ~IViewMain() = default;
    // The window keeps this counted reference until it is destroyed.
    virtual void SetPresenter(std::shared_ptr<IPresenterMain> Presenter) = 0;
    virtual void DisplaySettings() = 0;
    virtual void DisplayNetworkSettings() = 0;
    virtual void DisplayShopSettings() = 0;
    virtual void DisplayInstalledMaps() = 0;
    virtual void DisplayAvailableMaps() = 0;
    virtual void DisplayAdditionalMaps() = 0;
    virtual void DisplayPOIs() = 0;
    virtual void DisplaySoftware() = 0;
    virtual void DisplayTours() = 0;
    virtual void DisplayAnnouncers() = 0;
    virtual void DisplayGPXManager() = 0;
    virtual void HideCatalogItems() = 0;
    virtual void ShowCatalogItems() = 0;
    virtual void PopulateInstalledMaps(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulateAvailableMaps(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulateAdditionalMaps(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulatePOIs(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulateSoftware(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulateTours(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulateAnnouncers(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulatePlugins(const QList<TDOPlugin>& Data) = 0;
    virtual void RemovePlugin(const TDOPlugin& DOPlugin) = 0;
    // Clears Selection and fills it with the identifiers of the ticked rows of the active grid.
    virtual void GetSelection(QStringList& Selection) = 0;
    // Clears the tick of every row, in every grid, whose identifier is listed.
    virtual void UnselectItems(const QStringList& Selection) = 0;
    virtual void AllowInstallation(bool Allow, const QString& WarningMessage) = 0;
    virtual void AllowRemoveInstalledItems(bool Allow, const QString& WarningMessage) = 0;
    virtual void AllowMoveInstalledItems(bool Allow, const QString& WarningMessage) = 0;
    virtual void UpdateItemAvailability(const TDOCatalogItem& DOCatalogItem) = 0;
    virtual void ShowAlert(const QString& Caption, const QString& Text, bool IsWarning, bool IsError,
                           bool IsConfirmationNeeded) = 0;
    // The stream may be null: BaseURL is then cleared.
    virtual void ShowProductNews(QIODevice* HtmlSteam, const QString& BaseURL) = 0;
    virtual void ShowProductAccessories(QIODevice* HtmlSteam, const QString& BaseURL) = 0;
    virtual void ShowCurrentActions() = 0;
    virtual void EnablePOIDescription(bool Enabled) = 0;
    virtual void EnableCompatibilityDisplay(bool Enabled) = 0;
    virtual void LoadBackgroundImage(const QString& ImagePath) = 0;
};

// The device panel of the side bar.
class IViewDevice {
public:
    virtual ~IViewDevice() = default;
    virtual void SetProductName(const QString& ProductName) = 0;
    // The picture is copied.
    virtual void SetDeviceImage(const QPixmap& DeviceImage) = 0;
    virtual void EnableDeviceDiskUsageStatus() = 0;
    virtual void DisableDeviceDiskUsageStatus() = 0;
    // 0 to 100.
    virtual void SetDeviceSpaceUsage(double PercentFull) = 0;
    virtual void SetDeviceInfoFreeSpace(const QString& FreeOnDevice) = 0;
    virtual void EnableSDCardDiskUsageStatus() = 0;
    virtual void DisableSDCardDiskUsageStatus() = 0;
    virtual void ShowSDCardStatus() = 0;
    virtual void HideSDCardStatus() = 0;
    // 0 to 100.
    virtual void SetSDCardSpaceUsage(double PercentFull) = 0;
    virtual void SetSDCardInfoFreeSpace(const QString& FreeOnSDCard) = 0;
    virtual void SetSDCardCaption(const QString& Caption) = 0;
};

// The actions, buttons and menus the presenter allows or forbids.
class IViewActions {
public:
    virtual ~IViewActions() = default;
    virtual void AllowInstallationToFlash(bool Allow) = 0;
    virtual void AllowInstallationToSDCard(bool Allow) = 0;
    virtual void AllowMoveFromSDCardToFlash(bool Allow) = 0;
    virtual void AllowMoveFromFlashToSDCard(bool Allow) = 0;
    virtual void AllowDeleteFromFlash(bool Allow) = 0;
    virtual void AllowDeleteFromSDCard(bool Allow) = 0;
    virtual void AllowDeleteFromPC(bool Allow) = 0;
    virtual void AllowPreviewInstallationToFlash(bool Allow) = 0;
    virtual void AllowPreviewInstallationToSDCard(bool Allow) = 0;
    virtual void AllowPreviewDeleteFromFlash(bool Allow) = 0;
    virtual void AllowPreviewDeleteFromSDCard(bool Allow) = 0;
    virtual void AllowTheftProtection(bool Allow) = 0;
    virtual void AllowNewestMap(bool Allow) = 0;
    virtual void AllowHelp(bool Allow) = 0;
    virtual void AllowBackupManager(bool Allow) = 0;
    virtual void AllowTrainingManager(bool Allow) = 0;
};

// What the GPX manager's selection allows. Only AllowGPXManager changes the main window; the GPX
// commands themselves live in the GPX manager frame.
class IViewGpxManager {
public:
    virtual ~IViewGpxManager() = default;
    virtual void AllowGPXManager(bool Allow) = 0;
    virtual void AllowGpxFileImport(bool Allow) = 0;
    virtual void AllowGpxFileBackup(bool Allow) = 0;
    virtual void AllowGpxFileEdit(bool Allow) = 0;
    virtual void AllowGpxFileShowFolder(bool Allow) = 0;
};

// The job-progress list. CreateProgress hands the entry's data object to the window, which frees
// it in RemoveProgress; the presenter keeps a plain pointer, changes the object's fields, passes
// that same pointer to UpdateProgress and RemoveProgress (entries are found by identity, not by
// identifier) and never uses it after RemoveProgress. A pointer never handed over changes nothing.
class IViewProgress {
public:
    virtual ~IViewProgress() = default;
    virtual void CreateProgress(std::unique_ptr<TDOJobProgress> DOJobProgress) = 0;
    virtual void UpdateProgress(TDOJobProgress* DOJobProgress) = 0;
    virtual void RemoveProgress(TDOJobProgress* DOJobProgress) = 0;
};

class IPresenterSettings;
class IPresenterNetworkSettings;
class IPresenterShopSettings;

// The general settings page. The data objects stay the caller's; the page copies what it shows.
class IViewSettings {
public:
    virtual ~IViewSettings() = default;
    virtual void SetPresenter(IPresenterSettings* Presenter) = 0;
    // Shows every value and clears the page's change flags; nothing for nullptr.
    virtual void PopulateSettings(const TDOSettings* DOSettings) = 0;
    // Shows the values marked changed and clears the page's flags of them; nothing for nullptr.
    virtual void UpdateSettings(const TDOSettings* DOSettings) = 0;
    virtual void GetSettings(TDOSettings& DOSettings) = 0;
    // An empty text hides the warning.
    virtual void ShowWarningDownloadDir(const QString& Warning) = 0;
};

// The proxy settings page.
class IViewNetworkSettings {
public:
    virtual ~IViewNetworkSettings() = default;
    virtual void SetPresenter(IPresenterNetworkSettings* Presenter) = 0;
    virtual void PopulateSettings(const TDONetworkSettings* DOSettings) = 0;
    virtual void UpdateSettings(const TDONetworkSettings* DOSettings) = 0;
    virtual void GetSettings(TDONetworkSettings& DOSettings) = 0;
};

// The shop account page.
class IViewShopSettings {
public:
    virtual ~IViewShopSettings() = default;
    virtual void SetPresenter(IPresenterShopSettings* Presenter) = 0;
    virtual void PopulateSettings(const TDOShopSettings* DOSettings) = 0;
    virtual void GetSettings(TDOShopSettings& DOSettings) = 0;
    virtual void AllowApplyChanges(bool Allow) = 0;
};

// The three backup-manager wizards; each implements the operations of its own mode and leaves the
// others empty. A wizard holds its presenter as a plain pointer (the presenter owns the wizard).
// The data objects stay the caller's and are valid during the call only: a wizard keeps what it
// needs (clones of drives, the store's sets through the iterator it was given).
class IViewBackupManager {
public:
    virtual ~IViewBackupManager() = default;
    virtual void SetPresenter(IPresenterBackupManager* Presenter) = 0;
    virtual void PopulateBackupSettings(const TDODeviceBackup& DODeviceBackup) = 0;
    virtual void PopulateRestoreSettings(const TDODeviceRestore& DODeviceRestore) = 0;
    virtual void PopulateDeleteBackupSetsSettings(const TDODeleteBackupSets& DODeleteBackupSets) = 0;
    virtual void NotifyBackupFinished() = 0;
    virtual void NotifyRestoreFinished() = 0;
    virtual void NotifyDeleteFinished() = 0;
    // The cancel that ended a backup must not stop the removal of its set.
    virtual void ResetAbortedState() = 0;
    // The drives are the drive list's own objects, freed by its next refresh: the wizard clones
    // what it keeps.
    virtual void UpdateAvailableSDCards(const TDODeviceBackup& DODeviceBackup) = 0;
    virtual void CloseWizard(bool Force) = 0;
};
