// The main presenter's view switches: who is asked to leave, what reaches the view in which order.
#include "MainPresenterFixture.h"
#include "app/main/UMainContentViews.h"
#include "support/MockPresenters.h"

using ::testing::_;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::Return;

namespace {

// Records whether the GPX manager was hidden or shown.
class TFakeGpxFrame : public IGpxManagerFrame {
public:
    // The fake's answers come from the public fields below, so a test can set whether the frame
    // exists, is visible or was initialized before the presenter asks.
    bool Exists() const override { return FExists; }
    bool Visible() const override { return FVisible; }
    // Each visibility change appends "show" or "hide" to Calls in call order, so a test compares
    // the whole sequence rather than only the final state.
    void SetGpxManagerVisible(bool Visible) override {
        FVisible = Visible;
        Calls << (Visible ? "show" : "hide");
    }
    bool Initialized() const override { return FInitialized; }
    // Sets FInitialized as well as recording the call, so Initialized() answers true from then on
    // and a second showing of the manager records no "initialize".
    void InitializeGpxManager() override {
        Calls << "initialize";
        FInitialized = true;
    }
    // These do nothing and are not recorded; no test here checks them.
    void Detach() override {}
    void KillLoadTrackDetailThread() override {}
    void Release() override {}
    // By default the frame exists, is hidden and has not been initialized.
    bool FExists = true;
    bool FVisible = false;
    bool FInitialized = false;
    QStringList Calls;
};

class MainPresenterViewsTest : public MainPresenterTest {
protected:
    // A presenter with every sub-presenter, the window made; the fakes' records cleared.
    void make() {
        // Builds the presenter, hands it every sub-presenter and shows it; the calls made while
        // showing are then cleared from the fake and the main view's mock, so each test checks
        // only what it triggers itself.
        create();
        Presenter->SetSettings(Settings);
        Presenter->SetSettingsPresenter(SettingsEvents);
        Presenter->SetNetworkSettings(Network);
        Presenter->SetShopSettings(Shop);
        Presenter->SetBackupManager(BackupManager);
        Presenter->Show(nullptr);
        Gpx->Calls.clear();
        ::testing::Mock::VerifyAndClearExpectations(&Window->MainView);
    }
    // The fixture's environment with the fake frame put into the GPX manager seam, so the
    // presenter hides, shows and initializes the fake.
    TMainPresenterEnvironment environment() {
        TMainPresenterEnvironment env = MainPresenterTest::environment();
        env.Seams.GpxManager = Gpx;
        return env;
    }
    TMainPresenter& create() {
        // The close callback does nothing; these tests never close the window.
        Presenter = TMainPresenter::Create(environment(), [](IPresenterMain*) {});
        return *Presenter;
    }

    std::shared_ptr<TFakeGpxFrame> Gpx = std::make_shared<TFakeGpxFrame>();
    // NiceMock lets calls a test sets no expectation for pass without warnings.
    std::shared_ptr<NiceMock<TMockPresenter>> Settings = std::make_shared<NiceMock<TMockPresenter>>();
    std::shared_ptr<NiceMock<TMockPresenterSettings>> SettingsEvents =
        std::make_shared<NiceMock<TMockPresenterSettings>>();
    std::shared_ptr<NiceMock<TMockPresenter>> Network = std::make_shared<NiceMock<TMockPresenter>>();
    std::shared_ptr<NiceMock<TMockPresenter>> Shop = std::make_shared<NiceMock<TMockPresenter>>();
    std::shared_ptr<NiceMock<TMockPresenter>> BackupManager = std::make_shared<NiceMock<TMockPresenter>>();
};

// ExitSubViews asks the three settings presenters to leave and the backup manager too, but only
// when IsCloseOK reports it idle.
TEST_F(MainPresenterViewsTest, ExitSubViewsAsksEverySettingsPresenterAndAnIdleBackupManager) {
    struct TCase {
        int Settings, Network, Shop;
        bool BackupIdle;
        int BackupAnswer;
        bool Force;
        bool Result;
    };
    // Any nonzero answer from a settings presenter (170 here) makes the result false, as does 170
    // from an idle backup manager; a busy backup manager is not asked, so {0,0,0,false,170,...}
    // still gives true. With Force set, 995 from the backup manager still gives true, while 170
    // from all three settings presenters gives false.
    const TCase cases[] = {
        {0, 0, 0, true, 0, false, true},       {170, 0, 0, true, 0, false, false}, {0, 170, 0, true, 0, false, false},
        {0, 0, 170, true, 0, false, false},    {0, 0, 0, true, 170, false, false}, {0, 0, 0, false, 170, false, true},
        {170, 170, 170, true, 0, true, false}, {0, 0, 0, true, 995, true, true},
    };
    make();
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Settings << " " << c.Network << " " << c.Shop << " idle " << c.BackupIdle
                                          << " answer " << c.BackupAnswer << " force " << c.Force);
        EXPECT_CALL(*Settings, ExitView(c.Force)).WillOnce(Return(c.Settings));
        EXPECT_CALL(*Network, ExitView(c.Force)).WillOnce(Return(c.Network));
        EXPECT_CALL(*Shop, ExitView(c.Force)).WillOnce(Return(c.Shop));
        // Writes "busy" into the out parameter and reports idleness from the case.
        EXPECT_CALL(*BackupManager, IsCloseOK(_)).WillOnce(Invoke([&](QString& Busy) {
            Busy = "busy";
            return c.BackupIdle;
        }));
        if (c.BackupIdle)
            EXPECT_CALL(*BackupManager, ExitView(c.Force)).WillOnce(Return(c.BackupAnswer));
        else
            EXPECT_CALL(*BackupManager, ExitView(_)).Times(0);
        // Cleared per case so each case's hide is counted alone.
        Gpx->Calls.clear();
        EXPECT_EQ(Presenter->ExitSubViews(c.Force), c.Result);
        // The frame is hidden when the switch is forced or succeeded; a refused unforced switch,
        // e.g. 170 from the settings presenter, leaves it untouched.
        EXPECT_EQ(Gpx->Calls, (c.Force || c.Result) ? QStringList{"hide"} : QStringList{});
        ::testing::Mock::VerifyAndClearExpectations(Settings.get());
        ::testing::Mock::VerifyAndClearExpectations(Network.get());
        ::testing::Mock::VerifyAndClearExpectations(Shop.get());
        ::testing::Mock::VerifyAndClearExpectations(BackupManager.get());
    }
}

TEST_F(MainPresenterViewsTest, ShopSettingsThatStayKeepThePageAndTheCurrentView) {
    make();
    // The backup manager counts as idle, so only the shop's answer decides.
    ON_CALL(*BackupManager, IsCloseOK(_)).WillByDefault(Return(true));
    Presenter->ShowShopSettings();
    ASSERT_EQ(Presenter->ContentViews().CurrentView(), vtShopSettings);
    // The shop settings refuse to leave, so nothing of the installed maps may be populated or
    // displayed and the current view stays.
    EXPECT_CALL(*Shop, ExitView(false)).WillOnce(Return(170));
    EXPECT_CALL(Window->MainView, PopulateInstalledMaps(_)).Times(0);
    EXPECT_CALL(Window->MainView, DisplayInstalledMaps()).Times(0);
    Presenter->ShowInstalledMaps();
    EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtShopSettings);
}

TEST_F(MainPresenterViewsTest, SettingsPageGetsTheEventsAndTheClientArea) {
    make();
    // A nonzero dummy pointer, only passed from the window mock's GetClientArea to the settings
    // presenter's Show and matched there.
    QWidget* area = reinterpret_cast<QWidget*>(0x1);
    TOnDownloadDirChangedEvent downloadDir;
    TOnPathListChangedEvent searchPaths;
    {
        // The page is displayed first, then both handlers are set, then the client area is fetched
        // and handed to the settings presenter.
        InSequence order;
        EXPECT_CALL(Window->MainView, DisplaySettings());
        // The handlers are kept so they can be called after the presenter is gone.
        EXPECT_CALL(*SettingsEvents, SetOnDownloadDirChanged(_)).WillOnce(Invoke([&](auto H) { downloadDir = H; }));
        EXPECT_CALL(*SettingsEvents, SetOnSearchPathsChanged(_)).WillOnce(Invoke([&](auto H) { searchPaths = H; }));
        EXPECT_CALL(Window->View, GetClientArea()).WillOnce(Return(area));
        EXPECT_CALL(*Settings, Show(area));
    }
    Presenter->ShowSettings();
    EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtSettings);
    ASSERT_TRUE(downloadDir && searchPaths);
    // Once the presenter is gone the handlers do nothing.
    Presenter->ExitView(false);
    // After this reset, calling the kept handlers must not reach the destroyed presenter; the test
    // passes if those calls simply return.
    Presenter.reset();
    downloadDir(SettingsEvents.get(), "a", "b");
    searchPaths(SettingsEvents.get(), {"c"});
}

TEST_F(MainPresenterViewsTest, CatalogueViewsPopulateThenEnableThenDisplayThenReadTheSelection) {
    make();
    struct TCase {
        // Pointer to the presenter's show method for this view, called through the shared pointer
        // below.
        void (TMainPresenter::*Show)();
        TAvailableViewTypes View;
    };
    auto& view = Window->MainView;
    const TCase cases[] = {{&TMainPresenter::ShowInstalledMaps, vtInstalledMaps},
                           {&TMainPresenter::ShowAvailableMaps, vtAvailableMaps},
                           {&TMainPresenter::ShowAdditionalMaps, vtAdditionalMaps},
                           {&TMainPresenter::ShowPOIs, vtPOIs},
                           {&TMainPresenter::ShowTours, vtTours},
                           {&TMainPresenter::ShowAnnouncers, vtAnnouncers},
                           {&TMainPresenter::ShowSoftware, vtSoftware}};
    // For each view the expected order is populate, for POIs only then EnablePOIDescription, then
    // EnableCompatibilityDisplay(false), the view's display call, and last GetSelection.
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.View));
        {
            InSequence order;
            switch (c.View) {
            case vtInstalledMaps:
                EXPECT_CALL(view, PopulateInstalledMaps(_));
                break;
            case vtAvailableMaps:
                EXPECT_CALL(view, PopulateAvailableMaps(_));
                break;
            case vtAdditionalMaps:
                EXPECT_CALL(view, PopulateAdditionalMaps(_));
                break;
            case vtPOIs:
                EXPECT_CALL(view, PopulatePOIs(_));
                EXPECT_CALL(view, EnablePOIDescription(_));
                break;
            case vtTours:
                EXPECT_CALL(view, PopulateTours(_));
                break;
            case vtAnnouncers:
                EXPECT_CALL(view, PopulateAnnouncers(_));
                break;
            default:
                EXPECT_CALL(view, PopulateSoftware(_));
                break;
            }
            EXPECT_CALL(view, EnableCompatibilityDisplay(false));
            switch (c.View) {
            case vtInstalledMaps:
                EXPECT_CALL(view, DisplayInstalledMaps());
                break;
            case vtAvailableMaps:
                EXPECT_CALL(view, DisplayAvailableMaps());
                break;
            case vtAdditionalMaps:
                EXPECT_CALL(view, DisplayAdditionalMaps());
                break;
            case vtPOIs:
                EXPECT_CALL(view, DisplayPOIs());
                break;
            case vtTours:
                EXPECT_CALL(view, DisplayTours());
                break;
            case vtAnnouncers:
                EXPECT_CALL(view, DisplayAnnouncers());
                break;
            default:
                EXPECT_CALL(view, DisplaySoftware());
                break;
            }
            EXPECT_CALL(view, GetSelection(_));
        }
        // Set outside the ordered block, so for every other view any EnablePOIDescription call
        // fails the test.
        if (c.View != vtPOIs)
            EXPECT_CALL(view, EnablePOIDescription(_)).Times(0);
        // Starting from the GPX manager makes every show call a real switch to another view.
        Presenter->ContentViews().SetCurrentView(vtGPXManager);
        (Presenter.get()->*c.Show)();
        EXPECT_EQ(Presenter->ContentViews().CurrentView(), c.View);
        ::testing::Mock::VerifyAndClearExpectations(&view);
    }
}

// Showing the GPX manager allows its five commands in order and then displays it, without reading
// a selection or passing one on through Allowed.
TEST_F(MainPresenterViewsTest, GpxManagerIsShownAllowedAndDisplayedWithoutSelection) {
    make();
    const size_t selections = Allowed->Selections.size();
    {
        InSequence order;
        EXPECT_CALL(Window->GpxManagerView, AllowGPXManager(true));
        EXPECT_CALL(Window->GpxManagerView, AllowGpxFileImport(true));
        EXPECT_CALL(Window->GpxManagerView, AllowGpxFileBackup(true));
        EXPECT_CALL(Window->GpxManagerView, AllowGpxFileEdit(true));
        EXPECT_CALL(Window->GpxManagerView, AllowGpxFileShowFolder(true));
        EXPECT_CALL(Window->MainView, DisplayGPXManager());
    }
    EXPECT_CALL(Window->MainView, GetSelection(_)).Times(0);
    Presenter->ShowGPXManager();
    // The first showing hides the frame, shows it and then initializes it once.
    EXPECT_EQ(Gpx->Calls, (QStringList{"hide", "show", "initialize"}));
    EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtGPXManager);
    EXPECT_EQ(Allowed->Selections.size(), selections);
    // Shown again (a refresh, or a switch back to it), the frame keeps the files it listed.
    ::testing::Mock::VerifyAndClearExpectations(&Window->GpxManagerView);
    ::testing::Mock::VerifyAndClearExpectations(&Window->MainView);
    Gpx->Calls.clear();
    // FInitialized is now true, so the frame is only hidden and shown again, keeping what it
    // listed.
    Presenter->ShowGPXManager();
    EXPECT_EQ(Gpx->Calls, (QStringList{"hide", "show"}));
}

TEST_F(MainPresenterViewsTest, RefreshShowsEachViewAgain) {
    make();
    ON_CALL(*BackupManager, IsCloseOK(_)).WillByDefault(Return(true));
    // Walks every view from vtSoftware to vtGPXManager by casting the integers in between, so each
    // value in that range is refreshed.
    for (int v = vtSoftware; v <= vtGPXManager; ++v) {
        SCOPED_TRACE(v);
        Presenter->ContentViews().SetCurrentView(static_cast<TAvailableViewTypes>(v));
        const size_t before = Allowed->Selections.size();
        Presenter->RefreshCurrentView();
        EXPECT_EQ(Presenter->ContentViews().CurrentView(), v);
        // The refresh passes the selection on; the catalogue views once more themselves.
        const bool catalogue = (v >= vtInstalledMaps && v <= vtAnnouncers) || v == vtSoftware;
        EXPECT_EQ(Allowed->Selections.size() - before, catalogue ? 2u : 1u);
    }
}

TEST_F(MainPresenterViewsTest, FirstStartEndsOnTheSettingsPageAfterTheWelcomeAndOffersABackup) {
    connectDevice();
    // Set before the presenter is created and shown, so the showing runs the first-start path.
    TFCParameter::Instance().SetFirstStart(true);
    create();
    Presenter->SetSettings(Settings);
    Presenter->SetSettingsPresenter(SettingsEvents);
    // The settings page may be shown more than once during the first start; at least once is
    // required.
    EXPECT_CALL(*Settings, Show(_)).Times(::testing::AtLeast(1));
    Presenter->Show(nullptr);
    // The welcome screen comes exactly once and the backup is offered once, as the only backup
    // call.
    EXPECT_EQ(Screens->Calls.count("welcome"), 1);
    EXPECT_EQ(Backup->Calls, QStringList{"backup"});
    // The software view does not come back over the settings page.
    EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtSettings);
}

} // namespace
