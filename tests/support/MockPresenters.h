/*
 * Each class derives from one presenter interface and overrides its methods with gmock stubs. A
 * view under test can be handed a mock and checked with EXPECT_CALL for which presenter calls it
 * makes and with which arguments. Unstubbed calls return default values: 0 for int, false for bool
 * and a default-constructed object otherwise; void calls do nothing.
 */
#pragma once
// GMock doubles of the presenter interfaces, for tests of the views that report to them.
#include "ui/faces/UPresenterInterfaces.h"

#include <gmock/gmock.h>

// Mocks IPresenter alone; the presenter mocks below derive from their own interfaces, not from
// this class.
class TMockPresenter : public IPresenter {
public:
    MOCK_METHOD(void, Show, (QWidget * Parent), (override));
    // Returns 0 unless stubbed.
    MOCK_METHOD(int, ExitView, (bool Force), (override));
    // BusyMessage is an out-parameter. A test fills it with SetArgReferee<0> next to a Return,
    // since the default leaves it untouched and returns false.
    MOCK_METHOD(bool, IsCloseOK, (QString & BusyMessage), (override));
};

class TMockPresenterMain : public IPresenterMain {
public:
    // Returns a default-constructed event whatever SetOnClose received. A test that needs the
    // handler must capture it from SetOnClose and stub this getter.
    MOCK_METHOD(TPresenterCloseEvent, GetOnClose, (), (const, override));
    MOCK_METHOD(void, SetOnClose, (TPresenterCloseEvent CloseEvent), (override));
    MOCK_METHOD(void, ShowSettings, (), (override));
    MOCK_METHOD(void, ShowNetworkSettings, (), (override));
    MOCK_METHOD(void, ShowShopSettings, (), (override));
    MOCK_METHOD(void, ShowPOIs, (), (override));
    MOCK_METHOD(void, ShowInstalledMaps, (), (override));
    MOCK_METHOD(void, ShowAvailableMaps, (), (override));
    MOCK_METHOD(void, ShowAdditionalMaps, (), (override));
    MOCK_METHOD(void, ShowSoftware, (), (override));
    MOCK_METHOD(void, ShowTours, (), (override));
    MOCK_METHOD(void, ShowAnnouncers, (), (override));
    MOCK_METHOD(void, ShowGPXManager, (), (override));
    MOCK_METHOD(void, ShowTrainingManager, (), (override));
    MOCK_METHOD(void, ShowPluginManager, (), (override));
    MOCK_METHOD(void, ShowURL, (const QString& URL), (override));
    MOCK_METHOD(void, ShowAboutBox, (), (override));
    MOCK_METHOD(void, ShowApplicationHelp, (), (override));
    MOCK_METHOD(void, ShowSoftwareManuals, (), (override));
    MOCK_METHOD(void, ShowSupport, (), (override));
    MOCK_METHOD(void, ShowTourPortal, (), (override));
    MOCK_METHOD(void, ShowMirtShop, (), (override));
    MOCK_METHOD(void, ShowTheftProtectionSettings, (), (override));
    MOCK_METHOD(void, UpdateSoftware, (), (override));
    MOCK_METHOD(void, StartPlugin, (const TDOPlugin& DOPlugin), (override));
    MOCK_METHOD(void, RefreshView, (), (override));
    // Returns false unless stubbed.
    MOCK_METHOD(bool, CloseRequest, (QObject * Sender), (override));
    MOCK_METHOD(void, SelectionChanged, (), (override));
    MOCK_METHOD(void, RequestInstallation, (TDORequestTarget RequestedTarget), (override));
    MOCK_METHOD(void, RequestRemoveInstalled, (TDORequestTarget RequestedTarget), (override));
    MOCK_METHOD(void, RequestMoveInstalled, (TDORequestTarget RequestedTarget), (override));
    MOCK_METHOD(void, RequestInstallationPreview, (TDORequestTarget RequestedTarget), (override));
    MOCK_METHOD(void, RequestRemoveInstalledPreview, (TDORequestTarget RequestedTarget), (override));
    // Only the pointer is passed; matchers compare addresses unless they dereference it, e.g. with
    // Pointee.
    MOCK_METHOD(void, ProgressAborted, (TDOJobProgress * DOJobProgress), (override));
    MOCK_METHOD(void, RequestDeviceBackup, (), (override));
    MOCK_METHOD(void, RequestDeviceRestore, (), (override));
    MOCK_METHOD(void, RequestDeleteBackupSets, (), (override));
    MOCK_METHOD(void, RequestAvailablePlugins, (), (override));
    MOCK_METHOD(void, RequestNewestMaps, (), (override));
    MOCK_METHOD(void, APMSuspendDetected, (), (override));
    MOCK_METHOD(void, APMResumeDetected, (), (override));
};

class TMockPresenterSettings : public IPresenterSettings {
public:
    // As in TMockPresenterMain, the setter and getter of each event share no state.
    MOCK_METHOD(TOnDownloadDirChangedEvent, GetOnDownloadDirChanged, (), (const, override));
    MOCK_METHOD(void, SetOnDownloadDirChanged, (TOnDownloadDirChangedEvent Handler), (override));
    MOCK_METHOD(TOnPathListChangedEvent, GetOnSearchPathsChanged, (), (const, override));
    MOCK_METHOD(void, SetOnSearchPathsChanged, (TOnPathListChangedEvent Handler), (override));
    MOCK_METHOD(void, SaveSettings, (), (override));
    // The settings are only reachable during the call. A matcher such as Pointee or Field must
    // inspect them then, since the mock keeps nothing afterwards.
    MOCK_METHOD(void, SettingsChanged, (const TDOSettings* DOSettings), (override));
    MOCK_METHOD(void, RequestShowMirtNavigatorUpdatesInfo, (), (override));
    MOCK_METHOD(void, RequestChooseDownloadDir, (), (override));
    MOCK_METHOD(void, RequestUpdateDownloadDir, (), (override));
    MOCK_METHOD(void, RequestAddSearchPath, (const QString& StartPath), (override));
    MOCK_METHOD(void, RequestDeleteSearchPath, (), (override));
    MOCK_METHOD(void, RequestUpdateSearchPaths, (), (override));
};

class TMockPresenterNetworkSettings : public IPresenterNetworkSettings {
public:
    MOCK_METHOD(void, SaveSettings, (), (override));
    MOCK_METHOD(void, SettingsChanged, (const TDONetworkSettings* DOSettings), (override));
};

class TMockPresenterShopSettings : public IPresenterShopSettings {
public:
    MOCK_METHOD(void, SaveSettings, (), (override));
    MOCK_METHOD(void, SettingsChanged, (const TDOShopSettings* DOSettings), (override));
};
