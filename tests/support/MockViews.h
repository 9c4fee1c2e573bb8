/*
 * Each class overrides one view or action interface with gmock stubs, so a presenter test can pass
 * mocks in place of real widgets. With EXPECT_CALL it then checks what the presenter asks them to
 * display, allow or report. Calls not stubbed do nothing or return a default value, and nothing is
 * written into reference out-parameters. Gmock's default naggy mode lets uninteresting calls
 * through with a warning. A call to a method that has expectations must match one of them.
 */
#pragma once
// GMock doubles of the view faces and of the side bar's action interface, for presenter tests.
#include "ui/faces/UCommunicationInterfaces.h"
#include "ui/faces/UViewInterfaces.h"

#include <QPixmap>
#include <gmock/gmock.h>

class TMockView : public IView {
public:
    // Returns nullptr unless stubbed.
    MOCK_METHOD(QWidget*, GetClientArea, (), (override));
    MOCK_METHOD(void, Show, (QWidget * Parent), (override));
};

class TMockViewMain : public IViewMain {
public:
    // The mock holds the shared_ptr only until the call returns. A test that needs the presenter
    // later must save it with an action such as SaveArg, which also keeps the presenter alive.
    MOCK_METHOD(void, SetPresenter, (std::shared_ptr<IPresenterMain> Presenter), (override));
    MOCK_METHOD(void, DisplaySettings, (), (override));
    MOCK_METHOD(void, DisplayNetworkSettings, (), (override));
    MOCK_METHOD(void, DisplayShopSettings, (), (override));
    MOCK_METHOD(void, DisplayInstalledMaps, (), (override));
    MOCK_METHOD(void, DisplayAvailableMaps, (), (override));
    MOCK_METHOD(void, DisplayAdditionalMaps, (), (override));
    MOCK_METHOD(void, DisplayPOIs, (), (override));
    MOCK_METHOD(void, DisplaySoftware, (), (override));
    MOCK_METHOD(void, DisplayTours, (), (override));
    MOCK_METHOD(void, DisplayAnnouncers, (), (override));
    MOCK_METHOD(void, DisplayGPXManager, (), (override));
    MOCK_METHOD(void, HideCatalogItems, (), (override));
    MOCK_METHOD(void, ShowCatalogItems, (), (override));
    // Lists arrive by const reference and are valid only during the call. Matchers such as SizeIs
    // or ElementsAre inspect them then, and SaveArg copies them.
    MOCK_METHOD(void, PopulateInstalledMaps, (const QList<TDOCatalogItem>& Data), (override));
    MOCK_METHOD(void, PopulateAvailableMaps, (const QList<TDOCatalogItem>& Data), (override));
    MOCK_METHOD(void, PopulateAdditionalMaps, (const QList<TDOCatalogItem>& Data), (override));
    MOCK_METHOD(void, PopulatePOIs, (const QList<TDOCatalogItem>& Data), (override));
    MOCK_METHOD(void, PopulateSoftware, (const QList<TDOCatalogItem>& Data), (override));
    MOCK_METHOD(void, PopulateTours, (const QList<TDOCatalogItem>& Data), (override));
    MOCK_METHOD(void, PopulateAnnouncers, (const QList<TDOCatalogItem>& Data), (override));
    MOCK_METHOD(void, PopulatePlugins, (const QList<TDOPlugin>& Data), (override));
    MOCK_METHOD(void, RemovePlugin, (const TDOPlugin& DOPlugin), (override));
    // Selection is an out-parameter: without SetArgReferee<0>, the caller's list comes back
    // unchanged.
    MOCK_METHOD(void, GetSelection, (QStringList & Selection), (override));
    MOCK_METHOD(void, UnselectItems, (const QStringList& Selection), (override));
    // Allow and WarningMessage arrive together, so one expectation can match both.
    MOCK_METHOD(void, AllowInstallation, (bool Allow, const QString& WarningMessage), (override));
    MOCK_METHOD(void, AllowRemoveInstalledItems, (bool Allow, const QString& WarningMessage), (override));
    MOCK_METHOD(void, AllowMoveInstalledItems, (bool Allow, const QString& WarningMessage), (override));
    MOCK_METHOD(void, UpdateItemAvailability, (const TDOCatalogItem& DOCatalogItem), (override));
    // A test can match any subset of the five arguments with _ for the rest, e.g. (_, _, true, _,
    // _) to catch every call with IsWarning set.
    MOCK_METHOD(void, ShowAlert,
                (const QString& Caption, const QString& Text, bool IsWarning, bool IsError, bool IsConfirmationNeeded),
                (override));
    // The device is not read unless an action reads it, so a test that checks its content must
    // read it in an action during the call.
    MOCK_METHOD(void, ShowProductNews, (QIODevice * HtmlSteam, const QString& BaseURL), (override));
    MOCK_METHOD(void, ShowProductAccessories, (QIODevice * HtmlSteam, const QString& BaseURL), (override));
    MOCK_METHOD(void, ShowCurrentActions, (), (override));
    MOCK_METHOD(void, EnablePOIDescription, (bool Enabled), (override));
    MOCK_METHOD(void, EnableCompatibilityDisplay, (bool Enabled), (override));
    MOCK_METHOD(void, LoadBackgroundImage, (const QString& ImagePath), (override));
};

class TMockViewDevice : public IViewDevice {
public:
    MOCK_METHOD(void, SetProductName, (const QString& ProductName), (override));
    MOCK_METHOD(void, SetDeviceImage, (const QPixmap& DeviceImage), (override));
    MOCK_METHOD(void, EnableDeviceDiskUsageStatus, (), (override));
    MOCK_METHOD(void, DisableDeviceDiskUsageStatus, (), (override));
    // The percentages are doubles; DoubleEq or DoubleNear match them reliably, while Eq compares
    // exactly.
    MOCK_METHOD(void, SetDeviceSpaceUsage, (double PercentFull), (override));
    MOCK_METHOD(void, SetDeviceInfoFreeSpace, (const QString& FreeOnDevice), (override));
    MOCK_METHOD(void, EnableSDCardDiskUsageStatus, (), (override));
    MOCK_METHOD(void, DisableSDCardDiskUsageStatus, (), (override));
    MOCK_METHOD(void, ShowSDCardStatus, (), (override));
    MOCK_METHOD(void, HideSDCardStatus, (), (override));
    MOCK_METHOD(void, SetSDCardSpaceUsage, (double PercentFull), (override));
    MOCK_METHOD(void, SetSDCardInfoFreeSpace, (const QString& FreeOnSDCard), (override));
    MOCK_METHOD(void, SetSDCardCaption, (const QString& Caption), (override));
};

class TMockViewActions : public IViewActions {
public:
    // Each call carries one flag. Expecting the whole set of calls on a StrictMock catches any
    // extra one.
    MOCK_METHOD(void, AllowInstallationToFlash, (bool Allow), (override));
    MOCK_METHOD(void, AllowInstallationToSDCard, (bool Allow), (override));
    MOCK_METHOD(void, AllowMoveFromSDCardToFlash, (bool Allow), (override));
    MOCK_METHOD(void, AllowMoveFromFlashToSDCard, (bool Allow), (override));
    MOCK_METHOD(void, AllowDeleteFromFlash, (bool Allow), (override));
    MOCK_METHOD(void, AllowDeleteFromSDCard, (bool Allow), (override));
    MOCK_METHOD(void, AllowDeleteFromPC, (bool Allow), (override));
    MOCK_METHOD(void, AllowPreviewInstallationToFlash, (bool Allow), (override));
    MOCK_METHOD(void, AllowPreviewInstallationToSDCard, (bool Allow), (override));
    MOCK_METHOD(void, AllowPreviewDeleteFromFlash, (bool Allow), (override));
    MOCK_METHOD(void, AllowPreviewDeleteFromSDCard, (bool Allow), (override));
    MOCK_METHOD(void, AllowTheftProtection, (bool Allow), (override));
    MOCK_METHOD(void, AllowNewestMap, (bool Allow), (override));
    MOCK_METHOD(void, AllowHelp, (bool Allow), (override));
    MOCK_METHOD(void, AllowBackupManager, (bool Allow), (override));
    MOCK_METHOD(void, AllowTrainingManager, (bool Allow), (override));
};

class TMockViewGpxManager : public IViewGpxManager {
public:
    MOCK_METHOD(void, AllowGPXManager, (bool Allow), (override));
    MOCK_METHOD(void, AllowGpxFileImport, (bool Allow), (override));
    MOCK_METHOD(void, AllowGpxFileBackup, (bool Allow), (override));
    MOCK_METHOD(void, AllowGpxFileEdit, (bool Allow), (override));
    MOCK_METHOD(void, AllowGpxFileShowFolder, (bool Allow), (override));
};

class TMockViewProgress : public IViewProgress {
public:
    // The mock receives ownership of the job progress. Unless an action moves it out, it is
    // destroyed when the call returns, so a test that keeps the raw pointer for UpdateProgress
    // must take ownership in that action.
    MOCK_METHOD(void, CreateProgress, (std::unique_ptr<TDOJobProgress> DOJobProgress), (override));
    // Update and remove get raw pointers, which a test can match by address against the object
    // passed to CreateProgress.
    MOCK_METHOD(void, UpdateProgress, (TDOJobProgress * DOJobProgress), (override));
    MOCK_METHOD(void, RemoveProgress, (TDOJobProgress * DOJobProgress), (override));
};

class TMockExecuteAction : public IExecuteAction {
public:
    // Each call reports one request without arguments, so a test checks only which method was
    // called and how often.
    MOCK_METHOD(void, RequestSoftwareView, (), (override));
    MOCK_METHOD(void, RequestInstalledMapsView, (), (override));
    MOCK_METHOD(void, RequestAvailableMapsView, (), (override));
    MOCK_METHOD(void, RequestAdditionalMapsView, (), (override));
    MOCK_METHOD(void, RequestPOIView, (), (override));
    MOCK_METHOD(void, RequestTourView, (), (override));
    MOCK_METHOD(void, RequestAnnouncerView, (), (override));
    MOCK_METHOD(void, RequestGpxManagerView, (), (override));
    MOCK_METHOD(void, RequestTrainingManagerView, (), (override));
    MOCK_METHOD(void, RequestTourPortal, (), (override));
    MOCK_METHOD(void, RequestGeneralSettingsView, (), (override));
    MOCK_METHOD(void, RequestNetworkSettingsView, (), (override));
    MOCK_METHOD(void, RequestShopSettingsView, (), (override));
};

class TMockViewSettings : public IViewSettings {
public:
    MOCK_METHOD(void, SetPresenter, (IPresenterSettings * Presenter), (override));
    MOCK_METHOD(void, PopulateSettings, (const TDOSettings* DOSettings), (override));
    MOCK_METHOD(void, UpdateSettings, (const TDOSettings* DOSettings), (override));
    // Fills the caller's object only through an action such as SetArgReferee<0>; otherwise the
    // caller gets its object back unchanged.
    MOCK_METHOD(void, GetSettings, (TDOSettings & DOSettings), (override));
    MOCK_METHOD(void, ShowWarningDownloadDir, (const QString& Warning), (override));
};

class TMockViewNetworkSettings : public IViewNetworkSettings {
public:
    MOCK_METHOD(void, SetPresenter, (IPresenterNetworkSettings * Presenter), (override));
    MOCK_METHOD(void, PopulateSettings, (const TDONetworkSettings* DOSettings), (override));
    MOCK_METHOD(void, UpdateSettings, (const TDONetworkSettings* DOSettings), (override));
    // As with TMockViewSettings, the argument is left untouched unless stubbed.
    MOCK_METHOD(void, GetSettings, (TDONetworkSettings & DOSettings), (override));
};

class TMockViewShopSettings : public IViewShopSettings {
public:
    MOCK_METHOD(void, SetPresenter, (IPresenterShopSettings * Presenter), (override));
    MOCK_METHOD(void, PopulateSettings, (const TDOShopSettings* DOSettings), (override));
    MOCK_METHOD(void, GetSettings, (TDOShopSettings & DOSettings), (override));
    // The flag is the only argument, so Eq(true) or Eq(false) tells the two cases apart.
    MOCK_METHOD(void, AllowApplyChanges, (bool Allow), (override));
};
