// The main window: its creation steps and the hooks of its collaborators in order, the view
// operations it hands them, the skin and the localizer, its layout and side areas, the search box,
// painting, closing (also at logout) and the power events.
#include "MainWindowDoubles.h"
#include "TranslationCheck.h"
#include "foundation/USystemRoutines.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "platform/UPowerEvents.h"
#include "support/FakeSleepNotices.h"
#include "support/MockPresenters.h"
#include "support/RunningMainWindow.h"
#include "support/TestEnvironment.h"
#include "ui/navbar/UCustomNavBar.h"
#include "ui/navbar/frmMenuSidebar.h"
#include "ui/window/FMainView.h"

#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>

using ::testing::_;
using ::testing::Eq;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrictMock;

namespace {

// The window looks for this name in its program folder; each test writes or removes it under
// Program to choose the skin case.
const QString SkinFile = QStringLiteral("RoutixSkin.skinres");
// The localizer file is looked up in the program folder; a test writes it there before Make when
// it wants translated localizer texts.
const QString LocalizerFile = QStringLiteral("DXLocalization.ini");

// Gives the string resource of whichever language LoadProgramLanguage or SetLanguageID set last,
// so the expectations follow the current language rather than fixed English.
QString Text(const char* Key) {
    return TLanguage::Instance()->GetStrRes(QLatin1String(Key));
}

// Reads a resource from the source tree. A file that cannot be opened gives an empty QByteArray,
// so a missing resource shows up as a failed expectation instead of an exception.
QByteArray SourceFile(const char* Relative) {
    QFile file(QStringLiteral(TREKORA_SOURCE_DIR "/") + QLatin1String(Relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stands in for the ending session: the constructor argument is the answer to AllowsInteraction,
// and Cancels counts Cancel calls so the logout test can require exactly one cancel on a refusal.
class FakeSession : public ISessionEnd {
public:
    explicit FakeSession(bool Interaction) : FInteraction(Interaction) {}
    bool AllowsInteraction() override { return FInteraction; }
    void Cancel() override { ++Cancels; }
    int Cancels = 0;

private:
    bool FInteraction;
};

// Each test builds its window through Make, so every window gets a fresh program folder, the
// shared Log, the fake sleep bus and the counted loop end.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCustomNavBarViews();
        LoadProgramLanguage("en");
    }
    void TearDown() override {
        // The window is destroyed first, while the nav bar views and the language it was built
        // with still exist; the views are unregistered and the language instance is deleted only
        // after that.
        Window.reset();
        UnregisterCustomNavBarViews();
        delete TLanguage::Instance();
    }

    // The window over the recording parts (or none), the fake sleep notices and a counted loop end.
    TFormMain& Make(bool WithParts = true) {
        // A fresh options object is filled on each call, so a test may call Make again after
        // Window.reset() and get an independent window.
        TFormMainOptions options;
        options.ProgramFolder = Program.path();
        options.GraphicsFolder = GetGraphicsDirectory();
        // Runs while the window is being constructed. It stores the parts for later checks and
        // logs the menu bar's view id as it is at that point; with WithParts false it returns
        // null, so the window has no grids part.
        options.MakeGrids = [this, WithParts](const TMainWindowParts& Parts) -> std::unique_ptr<IMainWindowGrids> {
            Handed = Parts;
            *Log << QStringLiteral("MakeGrids view %1").arg(Parts.Sidebar->dxNavBarMenu->ViewId());
            if (!WithParts)
                return nullptr;
            auto grids = std::make_unique<TRecordingGrids>(Log);
            // Raw pointer for assertions only: the window owns the returned unique_ptr, so Grids
            // is valid only while Window lives.
            Grids = grids.get();
            return grids;
        };
        // Without parts this hook also returns null, leaving the window with neither collaborator.
        options.MakeActions = [this, WithParts](const TMainWindowParts&) -> std::unique_ptr<IMainWindowActions> {
            *Log << QStringLiteral("MakeActions");
            if (!WithParts)
                return nullptr;
            auto actions = std::make_unique<TRecordingActions>(Log);
            Actions = actions.get();
            return actions;
        };
        // The power events read the fake sleep notices on Bus; tests drive suspend and resume with
        // Bus->Send and read the lock steps back from Bus->Log.
        options.PowerEvents = std::make_unique<TPowerEvents>(std::make_unique<TFakeSleepNotices>(Bus));
        // Counting instead of quitting an event loop lets the closing tests require that the loop
        // end comes exactly once.
        options.EndEventLoop = [this] { ++LoopEnds; };
        Window = std::make_unique<TFormMain>(std::move(options));
        // The offscreen screen is smaller than the window's minimum.
        Window->setWindowState(Qt::WindowNoState);
        // 1024 x 800 is also the minimum size the layout test expects, so the window starts at its
        // smallest size.
        Window->resize(1024, 800);
        return *Window;
    }
    void ShowWindow() {
        Window->show();
        // Delivers the show, layout and resize events before the caller checks geometry or
        // visibility.
        QCoreApplication::processEvents();
    }
    // A StrictMock turns any presenter call that the test did not expect into a failure.
    std::shared_ptr<StrictMock<TMockPresenterMain>> Presenter() {
        auto presenter = std::make_shared<StrictMock<TMockPresenterMain>>();
        Window->SetPresenter(presenter);
        return presenter;
    }
    // The left edges CenterPanelButtons gives the three buttons in the actions panel.
    std::vector<int> CentredLefts() const {
        // Each pair is a button width and its position; three 120-wide buttons are centred in the
        // current width of the actions panel.
        return CenteredButtonLefts(Window->PanelActions->width(), {{120, 0}, {120, 1}, {120, 2}});
    }
    std::vector<int> ButtonLefts() const {
        // Left edges in the same order as CentredLefts (install, delete, move), so the two vectors
        // can be compared directly.
        return {Window->cxButtonInstall->x(), Window->cxButtonDelete->x(), Window->cxButtonMove->x()};
    }

    TempFolder Program;
    // Shared with the recording doubles, which append one text line per call; tests clear it
    // before the step they check.
    std::shared_ptr<QStringList> Log = std::make_shared<QStringList>();
    // Shared with the fake sleep notices: Send delivers a suspend (true) or a resume (false), and
    // Log lists the lock takes and releases.
    std::shared_ptr<TFakeSleepNotices::TState> Bus = std::make_shared<TFakeSleepNotices::TState>();
    TRecordingGrids* Grids = nullptr;
    TRecordingActions* Actions = nullptr;
    TMainWindowParts Handed;
    int LoopEnds = 0;
    // Declared last, so it is destroyed before the doubles' shared Log and Bus.
    std::unique_ptr<TFormMain> Window;
};

// The collaborators' hooks come in the order of the creation steps, each when the steps before it
// are done and the ones after it are not.
TEST_F(MainWindowTest, CreationRunsTheHooksInTheOrderOfItsSteps) {
    // The real skin is written so that the side bar has the skin's views by the time the grids
    // hook runs.
    Program.write(SkinFile, SourceFile("resources/RoutixSkin.skinres"));
    TFormMainOptions options;
    options.ProgramFolder = Program.path();
    options.PowerEvents = std::make_unique<TPowerEvents>(std::make_unique<TFakeSleepNotices>(Bus));
    // Builds its own options instead of using Make, so the hooks can log the state they see and
    // the window stays at its default maximized state.
    TFormMain* window = nullptr;
    // Step 4 sees the side bar (1) with the skin's views (2); step 5 the buttons still enabled.
    options.MakeGrids = [&](const TMainWindowParts& Parts) -> std::unique_ptr<IMainWindowGrids> {
        *Log << QStringLiteral("grids: side bar view %1").arg(Parts.Sidebar->dxNavBarMenu->ViewId());
        auto grids = std::make_unique<TRecordingGrids>(Log);
        Grids = grids.get();
        return grids;
    };
    options.MakeActions = [&](const TMainWindowParts& Parts) -> std::unique_ptr<IMainWindowActions> {
        *Log << QStringLiteral("actions: buttons enabled %1").arg(Parts.cxButtonInstall->isEnabled() ? 1 : 0);
        auto actions = std::make_unique<TRecordingActions>(Log);
        Actions = actions.get();
        return actions;
    };
    Window = std::make_unique<TFormMain>(std::move(options));
    window = Window.get();
    // Exactly these five entries in this order: grids hook, actions hook, then the calls the
    // window makes on its collaborators during the remaining steps.
    EXPECT_EQ(*Log, QStringList({"grids: side bar view 102", "actions: buttons enabled 1", "AllowTrainingManager false",
                                 "CreateJobList", "SetHeaderHints"}));
    // After step 13 the window is maximized (10), translated (11) and its hints set (12).
    EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(window->windowTitle(), "Trekora");
    EXPECT_EQ(window->cxSplitterLeft->toolTip(), Text("String_Hide_Sidebar_Left_Hint"));
    EXPECT_EQ(window->cxSplitterRight->toolTip(), Text("String_Hide_Sidebar_Right_Hint"));
    // The buttons were enabled when the actions hook saw them, but they are disabled once
    // construction has finished.
    for (const QPushButton* button : {window->cxButtonInstall, window->cxButtonDelete, window->cxButtonMove})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_FALSE(window->FSidebarMenuFrame->isHidden());
    EXPECT_FALSE(window->PanelRight->isHidden());
    // RunningMainWindow gives the live window and goes back to null when that window is destroyed.
    EXPECT_EQ(RunningMainWindow(), window);
    Window.reset();
    EXPECT_EQ(RunningMainWindow(), nullptr);
}

TEST_F(MainWindowTest, StepsBetweenTheHooksRunInOrder) {
    // The job list is made before the window is maximized and translated, the header hints after.
    TFormMain* window = nullptr;
    TFormMainOptions options;
    options.ProgramFolder = Program.path();
    options.PowerEvents = std::make_unique<TPowerEvents>(std::make_unique<TFakeSleepNotices>(Bus));
    // Overrides CreateJobList so the window's state can be captured at the moment the window calls
    // it.
    struct TStateAtHook : TRecordingActions {
        using TRecordingActions::TRecordingActions;
        std::function<void()> OnCreateJobList;
        void CreateJobList() override { OnCreateJobList(); }
    };
    // Overrides SetHeaderHints in the same way to capture the state at the later hook.
    struct TGridsAtHook : TRecordingGrids {
        using TRecordingGrids::TRecordingGrids;
        std::function<void()> OnHeaderHints;
        void SetHeaderHints() override { OnHeaderHints(); }
    };
    QMainWindow* form = nullptr;
    QWidget* splitter = nullptr;
    // Reads the maximized flag, title and left splitter tooltip of the form the grids hook
    // captured; a null splitter gives an empty hint instead of a crash.
    const auto describe = [&] {
        return QStringLiteral("maximized %1, title '%2', hint '%3'")
            .arg(form->windowState().testFlag(Qt::WindowMaximized) ? 1 : 0)
            .arg(form->windowTitle())
            .arg(splitter ? splitter->toolTip() : QString());
    };
    QString atJobList;
    QString atHints;
    options.MakeGrids = [&](const TMainWindowParts& Parts) -> std::unique_ptr<IMainWindowGrids> {
        // MakeGrids runs before either hook fires, so form and splitter are already set when
        // describe is called.
        form = Parts.Form;
        splitter = Parts.Form->findChild<QWidget*>(QStringLiteral("cxSplitterLeft"));
        auto grids = std::make_unique<TGridsAtHook>(Log);
        grids->OnHeaderHints = [&] { atHints = describe(); };
        return grids;
    };
    options.MakeActions = [&](const TMainWindowParts&) -> std::unique_ptr<IMainWindowActions> {
        auto actions = std::make_unique<TStateAtHook>(Log);
        actions->OnCreateJobList = [&] { atJobList = describe(); };
        return actions;
    };
    Window = std::make_unique<TFormMain>(std::move(options));
    window = Window.get();
    // When CreateJobList is called, the splitter hint is already translated, but the window is
    // neither maximized nor titled yet.
    EXPECT_EQ(atJobList, QStringLiteral("maximized 0, title '', hint '%1'").arg(Text("String_Hide_Sidebar_Left_Hint")));
    // When SetHeaderHints is called, all three are in place.
    EXPECT_EQ(atHints,
              QStringLiteral("maximized 1, title 'Trekora', hint '%1'").arg(Text("String_Hide_Sidebar_Left_Hint")));
    EXPECT_NE(window, nullptr);
}

TEST_F(MainWindowTest, PartsHandedToTheCollaboratorsAreTheWindowsOwn) {
    // An INI section for the locale number that the German language maps to, holding the one id
    // checked below; German is loaded before Make so the window reads it.
    Program.write(LocalizerFile, "[1031]\nGridFilterAll=(Alle)\n");
    LoadProgramLanguage("de");
    TFormMain& w = Make();
    EXPECT_EQ(Handed.Form, &w);
    EXPECT_EQ(Handed.Sidebar, w.FSidebarMenuFrame);
    // The client area handed out is the one GetClientArea returns, so a widget a collaborator puts
    // there sits where the window lays out its client.
    EXPECT_EQ(Handed.PanelClientArea, w.GetClientArea());
    EXPECT_EQ(Handed.PanelActions, w.PanelActions);
    EXPECT_EQ(Handed.cxLabelGridCaption, w.cxLabelGridCaption);
    EXPECT_EQ(Handed.cxButtonInstall, w.cxButtonInstall);
    EXPECT_EQ(Handed.cxButtonDelete, w.cxButtonDelete);
    EXPECT_EQ(Handed.cxButtonMove, w.cxButtonMove);
    // Each image list joins the graphics directory with its name pattern, for example index 2 with
    // location_%1.png gives location_2.png.
    EXPECT_EQ(Handed.cxImageListLocation->FileName(2), GetGraphicsDirectory() + "location_2.png");
    EXPECT_EQ(Handed.cxImageListGlyphs->FileName(0), GetGraphicsDirectory() + "glyph_0.png");
    EXPECT_EQ(Handed.cxImageListAlertMessage->FileName(1), GetGraphicsDirectory() + "alert_1.png");
    EXPECT_EQ(Handed.LocalizerText("GridFilterAll", "(All)"), "(Alle)");
    // Presenter in the parts is read at the moment of the call: it is null before SetPresenter and
    // then gives the presenter set afterwards, without new parts being handed out.
    EXPECT_EQ(Handed.Presenter(), nullptr);
    const auto presenter = std::make_shared<NiceMock<TMockPresenterMain>>();
    w.SetPresenter(presenter);
    EXPECT_EQ(Handed.Presenter(), presenter);
}

// One row of the forwarding table: the single log line expected and the window call that should
// produce it.
struct TForward {
    const char* Expected;
    std::function<void(TFormMain&)> Call;
};

// Every operation of the collaborators' faces reaches the part that owns it with its arguments.
TEST_F(MainWindowTest, ViewOperationsGoToTheirPart) {
    TDOCatalogItem item;
    TDOPlugin plugin;
    // Two items, so each Populate row expects the count 2 in its log line.
    const QList<TDOCatalogItem> two{item, item};
    const QList<TDOPlugin> plugins{plugin};
    // Set by the CreateProgress row and read by the Update and Remove rows, so the table must keep
    // that order.
    TDOJobProgress* handedJob = nullptr;
    const std::vector<TForward> table = {
        {"DisplaySettings", [](TFormMain& w) { w.DisplaySettings(); }},
        {"DisplayNetworkSettings", [](TFormMain& w) { w.DisplayNetworkSettings(); }},
        {"DisplayShopSettings", [](TFormMain& w) { w.DisplayShopSettings(); }},
        {"DisplayInstalledMaps", [](TFormMain& w) { w.DisplayInstalledMaps(); }},
        {"DisplayAvailableMaps", [](TFormMain& w) { w.DisplayAvailableMaps(); }},
        {"DisplayAdditionalMaps", [](TFormMain& w) { w.DisplayAdditionalMaps(); }},
        {"DisplayPOIs", [](TFormMain& w) { w.DisplayPOIs(); }},
        {"DisplaySoftware", [](TFormMain& w) { w.DisplaySoftware(); }},
        {"DisplayTours", [](TFormMain& w) { w.DisplayTours(); }},
        {"DisplayAnnouncers", [](TFormMain& w) { w.DisplayAnnouncers(); }},
        {"DisplayGPXManager", [](TFormMain& w) { w.DisplayGPXManager(); }},
        {"HideCatalogItems", [](TFormMain& w) { w.HideCatalogItems(); }},
        {"ShowCatalogItems", [](TFormMain& w) { w.ShowCatalogItems(); }},
        {"PopulateInstalledMaps 2", [&](TFormMain& w) { w.PopulateInstalledMaps(two); }},
        {"PopulateAvailableMaps 2", [&](TFormMain& w) { w.PopulateAvailableMaps(two); }},
        {"PopulateAdditionalMaps 2", [&](TFormMain& w) { w.PopulateAdditionalMaps(two); }},
        {"PopulatePOIs 2", [&](TFormMain& w) { w.PopulatePOIs(two); }},
        {"PopulateSoftware 2", [&](TFormMain& w) { w.PopulateSoftware(two); }},
        {"PopulateTours 2", [&](TFormMain& w) { w.PopulateTours(two); }},
        {"PopulateAnnouncers 2", [&](TFormMain& w) { w.PopulateAnnouncers(two); }},
        {"UnselectItems A,B",
         [](TFormMain& w) {
             w.UnselectItems({"A", "B"});
         }},
        {"UpdateItemAvailability item", [&](TFormMain& w) { w.UpdateItemAvailability(item); }},
        {"EnablePOIDescription true", [](TFormMain& w) { w.EnablePOIDescription(true); }},
        {"EnableCompatibilityDisplay false", [](TFormMain& w) { w.EnableCompatibilityDisplay(false); }},
        {"PopulatePlugins 1", [&](TFormMain& w) { w.PopulatePlugins(plugins); }},
        {"RemovePlugin item", [&](TFormMain& w) { w.RemovePlugin(plugin); }},
        {"AllowInstallation true full", [](TFormMain& w) { w.AllowInstallation(true, "full"); }},
        {"AllowRemoveInstalledItems false x", [](TFormMain& w) { w.AllowRemoveInstalledItems(false, "x"); }},
        {"AllowMoveInstalledItems true ", [](TFormMain& w) { w.AllowMoveInstalledItems(true, ""); }},
        {"ShowAlert Note Done false true false", [](TFormMain& w) { w.ShowAlert("Note", "Done", false, true, false); }},
        {"ShowCurrentActions", [](TFormMain& w) { w.ShowCurrentActions(); }},
        {"SetProductName Mirt 7", [](TFormMain& w) { w.SetProductName("Mirt 7"); }},
        {"SetDeviceImage 5", [](TFormMain& w) { w.SetDeviceImage(QPixmap(5, 5)); }},
        {"EnableDeviceDiskUsageStatus", [](TFormMain& w) { w.EnableDeviceDiskUsageStatus(); }},
        {"DisableDeviceDiskUsageStatus", [](TFormMain& w) { w.DisableDeviceDiskUsageStatus(); }},
        {"SetDeviceSpaceUsage 42.5", [](TFormMain& w) { w.SetDeviceSpaceUsage(42.5); }},
        {"SetDeviceInfoFreeSpace 1 GB", [](TFormMain& w) { w.SetDeviceInfoFreeSpace("1 GB"); }},
        {"EnableSDCardDiskUsageStatus", [](TFormMain& w) { w.EnableSDCardDiskUsageStatus(); }},
        {"DisableSDCardDiskUsageStatus", [](TFormMain& w) { w.DisableSDCardDiskUsageStatus(); }},
        {"ShowSDCardStatus", [](TFormMain& w) { w.ShowSDCardStatus(); }},
        {"HideSDCardStatus", [](TFormMain& w) { w.HideSDCardStatus(); }},
        {"SetSDCardSpaceUsage 7", [](TFormMain& w) { w.SetSDCardSpaceUsage(7); }},
        {"SetSDCardInfoFreeSpace 2 GB", [](TFormMain& w) { w.SetSDCardInfoFreeSpace("2 GB"); }},
        {"SetSDCardCaption SD", [](TFormMain& w) { w.SetSDCardCaption("SD"); }},
        {"AllowInstallationToFlash true", [](TFormMain& w) { w.AllowInstallationToFlash(true); }},
        {"AllowInstallationToSDCard false", [](TFormMain& w) { w.AllowInstallationToSDCard(false); }},
        {"AllowMoveFromSDCardToFlash true", [](TFormMain& w) { w.AllowMoveFromSDCardToFlash(true); }},
        {"AllowMoveFromFlashToSDCard false", [](TFormMain& w) { w.AllowMoveFromFlashToSDCard(false); }},
        {"AllowDeleteFromFlash true", [](TFormMain& w) { w.AllowDeleteFromFlash(true); }},
        {"AllowDeleteFromSDCard false", [](TFormMain& w) { w.AllowDeleteFromSDCard(false); }},
        {"AllowDeleteFromPC true", [](TFormMain& w) { w.AllowDeleteFromPC(true); }},
        {"AllowPreviewInstallationToFlash false", [](TFormMain& w) { w.AllowPreviewInstallationToFlash(false); }},
        {"AllowPreviewInstallationToSDCard true", [](TFormMain& w) { w.AllowPreviewInstallationToSDCard(true); }},
        {"AllowPreviewDeleteFromFlash false", [](TFormMain& w) { w.AllowPreviewDeleteFromFlash(false); }},
        {"AllowPreviewDeleteFromSDCard true", [](TFormMain& w) { w.AllowPreviewDeleteFromSDCard(true); }},
        {"AllowTheftProtection false", [](TFormMain& w) { w.AllowTheftProtection(false); }},
        {"AllowNewestMap true", [](TFormMain& w) { w.AllowNewestMap(true); }},
        {"AllowHelp false", [](TFormMain& w) { w.AllowHelp(false); }},
        {"AllowBackupManager true", [](TFormMain& w) { w.AllowBackupManager(true); }},
        {"AllowTrainingManager true", [](TFormMain& w) { w.AllowTrainingManager(true); }},
        {"AllowGPXManager false", [](TFormMain& w) { w.AllowGPXManager(false); }},
        {"AllowGpxFileImport true", [](TFormMain& w) { w.AllowGpxFileImport(true); }},
        {"AllowGpxFileBackup false", [](TFormMain& w) { w.AllowGpxFileBackup(false); }},
        {"AllowGpxFileEdit true", [](TFormMain& w) { w.AllowGpxFileEdit(true); }},
        {"AllowGpxFileShowFolder false", [](TFormMain& w) { w.AllowGpxFileShowFolder(false); }},
        {"CreateProgress Alpen Topo",
         [&](TFormMain& w) {
             // The window takes ownership of the job; the raw pointer is kept to check that later
             // calls and the actions part see the same object.
             auto job = std::make_unique<TDOJobProgress>();
             job->Description = "Alpen Topo";
             handedJob = job.get();
             w.CreateProgress(std::move(job));
         }},
        {"UpdateProgress Alpen Topo", [&](TFormMain& w) { w.UpdateProgress(handedJob); }},
        {"RemoveProgress Alpen Topo", [&](TFormMain& w) { w.RemoveProgress(handedJob); }},
        {"RequestSoftwareView", [](TFormMain& w) { w.RequestSoftwareView(); }},
        {"RequestInstalledMapsView", [](TFormMain& w) { w.RequestInstalledMapsView(); }},
        {"RequestAvailableMapsView", [](TFormMain& w) { w.RequestAvailableMapsView(); }},
        {"RequestAdditionalMapsView", [](TFormMain& w) { w.RequestAdditionalMapsView(); }},
        {"RequestPOIView", [](TFormMain& w) { w.RequestPOIView(); }},
        {"RequestTourView", [](TFormMain& w) { w.RequestTourView(); }},
        {"RequestAnnouncerView", [](TFormMain& w) { w.RequestAnnouncerView(); }},
        {"RequestGpxManagerView", [](TFormMain& w) { w.RequestGpxManagerView(); }},
        {"RequestTrainingManagerView", [](TFormMain& w) { w.RequestTrainingManagerView(); }},
        {"RequestTourPortal", [](TFormMain& w) { w.RequestTourPortal(); }},
        {"RequestGeneralSettingsView", [](TFormMain& w) { w.RequestGeneralSettingsView(); }},
        {"RequestNetworkSettingsView", [](TFormMain& w) { w.RequestNetworkSettingsView(); }},
        {"RequestShopSettingsView", [](TFormMain& w) { w.RequestShopSettingsView(); }},
    };
    TFormMain& w = Make();
    // Clearing before each row and comparing the whole log means a call that reaches no part, or
    // more than one, fails that row.
    for (const TForward& row : table) {
        Log->clear();
        row.Call(w);
        EXPECT_EQ(*Log, QStringList{QString::fromLatin1(row.Expected)});
    }
    // The job handed to CreateProgress ends up held by the actions part, as the same object.
    ASSERT_EQ(Actions->Progress.size(), 1u);
    EXPECT_EQ(Actions->Progress.front().get(), handedJob);

    // The selection comes back through the out parameter, an earlier content cleared.
    QStringList selection{"stale"};
    Log->clear();
    // The recording double answers with one selection, "MAP_1"; the earlier "stale" entry must not
    // remain next to it.
    w.GetSelection(selection);
    EXPECT_EQ(*Log, QStringList{"GetSelection "});
    EXPECT_EQ(selection, QStringList{"MAP_1"});
}

// Without its collaborators every operation does nothing; a job entry handed over is freed (the
// leak check would see it otherwise) and a selection comes back empty.
TEST_F(MainWindowTest, WithoutCollaboratorsOperationsDoNothing) {
    // Both hooks return null, so every operation below has no part to forward to.
    TFormMain& w = Make(false);
    EXPECT_EQ(w.Grids(), nullptr);
    EXPECT_EQ(w.Actions(), nullptr);
    auto job = std::make_unique<TDOJobProgress>();
    // With no actions part to take it, the job handed over here is freed with the unique_ptr.
    w.CreateProgress(std::move(job));
    QStringList selection{"stale"};
    w.GetSelection(selection);
    // The out parameter is cleared even though no part fills it.
    EXPECT_TRUE(selection.isEmpty());
    w.DisplayInstalledMaps();
    w.AllowInstallation(true, "warning");
    w.RequestSoftwareView();
    w.SetDeviceSpaceUsage(50);
    // Showing and resizing must also work with no grid and no job area.
    ShowWindow();
    w.resize(1100, 820);
    QCoreApplication::processEvents();
    // Without a presenter nobody is asked, so close succeeds and the loop end comes once.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(LoopEnds, 1);
}

// Content std::nullopt means no skin file is written for that case.
struct TSkinCase {
    const char* Name;
    std::optional<QByteArray> Content;
    bool Loaded;
};

TEST_F(MainWindowTest, SkinLoadsOnlyWhenReadableUtf8AndNotBlank) {
    // A default TNavBar supplies the view id an unskinned bar is expected to keep.
    const TNavBar standard;
    const std::vector<TSkinCase> cases = {
        {"present", SourceFile("resources/RoutixSkin.skinres"), true},
        {"missing", std::nullopt, false},
        {"blank", QByteArray(" \n\t\n"), false},
        {"not UTF-8", QByteArray("#PanelForm QPushButton { color: #\xff\xfe; }"), false},
    };
    for (const TSkinCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Removing the file first means a case never sees the skin a previous case wrote.
        QFile::remove(Program.file(SkinFile));
        if (c.Content)
            Program.write(SkinFile, *c.Content);
        TFormMain& w = Make();
        EXPECT_EQ(w.SkinLoaded(), c.Loaded);
        // The style sheet is set only when the skin loaded; in every other case it stays empty.
        EXPECT_EQ(w.styleSheet().isEmpty(), !c.Loaded);
        const TFrameMenuSidebar& bar = *w.FSidebarMenuFrame;
        // The menu bar gets its own styled view, while the device and current-actions bars share
        // another; unskinned bars keep the standard id.
        EXPECT_EQ(bar.dxNavBarMenu->ViewId(), c.Loaded ? NavBarViewMenuStyled : standard.ViewId());
        EXPECT_EQ(bar.dxNavBarDevice->ViewId(), c.Loaded ? NavBarViewOtherSkinned : standard.ViewId());
        EXPECT_EQ(bar.dxNavBarCurrentActions->ViewId(), c.Loaded ? NavBarViewOtherSkinned : standard.ViewId());
        // The window opens either way.
        ShowWindow();
        EXPECT_TRUE(w.isVisible());
        // The window is rebuilt for each case, so each case loads the skin from scratch.
        Window.reset();
    }
}

// The sheet reaches the window's own bars, not those of a dialog it owns; a control made after the
// skin keeps the window font given in code (the sheet has no font rule to beat it).
TEST_F(MainWindowTest, SkinStaysInsideTheWindowAndLeavesFontsToCode) {
    Program.write(SkinFile, SourceFile("resources/RoutixSkin.skinres"));
    TFormMain& w = Make();
    ASSERT_TRUE(w.SkinLoaded());
    ShowWindow();
    // The dialog has the window as its parent, and plain has none, so plain shows how an unstyled
    // button looks.
    QDialog dialog(&w);
    auto* dialogBar = new TNavBar(&dialog);
    auto* dialogButton = new QPushButton(QStringLiteral("OK"), &dialog);
    QDialog plain;
    auto* plainButton = new QPushButton(QStringLiteral("OK"), &plain);
    dialog.show();
    plain.show();
    QCoreApplication::processEvents();
    // ensurePolished applies the style sheet now, so Skin() returns what the sheet set rather than
    // the state before polishing.
    dialogBar->ensurePolished();
    w.FSidebarMenuFrame->dxNavBarDevice->ensurePolished();
    EXPECT_TRUE(w.FSidebarMenuFrame->dxNavBarDevice->Skin().Background.isValid());
    EXPECT_FALSE(dialogBar->Skin().Background.isValid());
    // Identical grabs show that the sheet changed nothing in the owned dialog.
    EXPECT_EQ(dialogButton->grab().toImage(), plainButton->grab().toImage());

    // A label created after the skin was applied; SetMainFont gives it the window font, which must
    // survive polishing.
    auto* late = new QLabel(QStringLiteral("Alpen Topo"), w.GetClientArea());
    SetMainFont(late);
    late->show();
    late->ensurePolished();
    EXPECT_EQ(late->font().pixelSize(), 11);
    EXPECT_EQ(late->font().family(), QStringLiteral("Arial"));
}

struct TLocaleCase {
    const char* Code;
    bool WithIni;
    int Locale;
    const char* Text;
};

TEST_F(MainWindowTest, LocalizerLocaleFollowsTheLanguageCode) {
    // Upper- and lower-case codes both map to a locale; an unknown code gives 0 and the English
    // text; a known code without the INI keeps its locale but returns the English text.
    const std::vector<TLocaleCase> cases = {
        {"DE", true, 1031, "(Alle)"}, {"IT", true, 1040, "(Tutti)"}, {"nl", true, 1043, "(Alle)"},
        {"xx", true, 0, "(All)"},     {"de", false, 1031, "(All)"},
    };
    for (const TLocaleCase& c : cases) {
        SCOPED_TRACE(c.Code);
        QFile::remove(Program.file(LocalizerFile));
        if (c.WithIni)
            Program.write(LocalizerFile, SourceFile("resources/DXLocalization.ini"));
        // Set before Make, so the window built next reads this code.
        TLanguage::Instance()->SetLanguageID(QLatin1String(c.Code));
        TFormMain& w = Make();
        EXPECT_EQ(w.LocalizerLocale(), c.Locale);
        EXPECT_EQ(w.LocalizerText("GridFilterAll", "(All)"), QString::fromUtf8(c.Text));
        // An id the file does not know keeps its English text.
        EXPECT_EQ(w.LocalizerText("FilterCustom", "(Custom...)"), "(Custom...)");
        Window.reset();
    }
    // After every case the application's default locale still uses the system decimal point, so
    // the localizer did not change number formatting.
    EXPECT_EQ(QLocale().decimalPoint(), QLocale::system().decimalPoint());
}

TEST_F(MainWindowTest, ProductNewsAndAccessoriesOnlyKeepTheBaseAddressWithAStream) {
    TFormMain& w = Make();
    // An empty QBuffer is enough; only whether the stream is null matters here.
    QBuffer stream;
    w.ShowProductNews(&stream, "https://news.example/img/");
    w.ShowProductAccessories(&stream, "https://shop.example/img/");
    EXPECT_EQ(w.NewsImageBaseURL(), "https://news.example/img/");
    EXPECT_EQ(w.AccessoriesImageBaseURL(), "https://shop.example/img/");
    // A null stream clears the base address of that kind only; the accessories address set above
    // stays.
    w.ShowProductNews(nullptr, "https://other.example/");
    EXPECT_EQ(w.NewsImageBaseURL(), QString());
    EXPECT_EQ(w.AccessoriesImageBaseURL(), "https://shop.example/img/");
    w.ShowProductAccessories(nullptr, "https://other.example/");
    EXPECT_EQ(w.AccessoriesImageBaseURL(), QString());
}

// The background is painted by the form at (0, 0), stretched to 1920 x 1080, behind the controls;
// a missing or unreadable file keeps the picture it had.
TEST_F(MainWindowTest, BackgroundImageIsPaintedAndKeptWhenAFileFails) {
    TFormMain& w = Make();
    // A 4 x 4 picture, so the 1920 x 1080 size below can only come from the window scaling it.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(Program.file("red.png")));
    Program.write("broken.png", "not a picture");
    w.LoadBackgroundImage(Program.file("red.png"));
    ShowWindow();
    const QImage shot = w.grab().toImage();
    // Inside the empty right panel, below the banner: only the background is there.
    const QPoint inRightPanel = w.PanelRight->mapTo(&w, QPoint(100, 300));
    EXPECT_EQ(shot.pixelColor(inRightPanel), QColor(Qt::red));
    EXPECT_EQ(w.ImageBackground->size(), QSize(1920, 1080));
    // A window larger than the picture's design is covered to its far corner.
    for (const QSize large : {QSize(2560, 1440), QSize(3000, 1100)}) {
        w.resize(large);
        ASSERT_EQ(w.size(), large);
        const QImage wide = w.grab().toImage();
        const QPoint corner = w.PanelRight->mapTo(&w, QPoint(w.PanelRight->width() - 2, w.PanelRight->height() - 2));
        // Requiring x > 2500 shows the right panel really reaches the far edge of the enlarged
        // window.
        EXPECT_GT(corner.x(), 2500);
        EXPECT_EQ(wide.pixelColor(corner), QColor(Qt::red)) << large.width() << "x" << large.height();
        const QSize picture = w.ImageBackground->size();
        EXPECT_TRUE(picture.width() >= large.width() && picture.height() >= large.height());
        EXPECT_LE(std::abs(picture.width() * 1080 - picture.height() * 1920), 1920) << "in its proportions";
    }

    // Neither a missing file nor an unreadable one replaces the red picture loaded earlier.
    w.LoadBackgroundImage(Program.file("missing.png"));
    w.LoadBackgroundImage(Program.file("broken.png"));
    EXPECT_EQ(w.ImageBackground->Picture().toImage().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(MainWindowTest, LayoutPlacesTheAreasAroundTheClientPanel) {
    TFormMain& w = Make();
    ShowWindow();
    EXPECT_EQ(w.minimumSize(), QSize(1024, 800));
    EXPECT_EQ(w.font().pixelSize(), 11);
    const QRect sidebar = w.FSidebarMenuFrame->geometry();
    const QRect client = w.PanelClient->geometry();
    const QRect right = w.PanelRight->geometry();
    // The sidebar starts 15 from the left, the right panel is 217 wide and flush with the form's
    // right edge, and the client panel fills the gap between them, 6 below the banner.
    EXPECT_EQ(sidebar.left(), 15);
    EXPECT_GT(client.left(), sidebar.right());
    EXPECT_EQ(right.width(), 217);
    EXPECT_EQ(right.right(), w.PanelForm->width() - 1);
    EXPECT_EQ(client.right(), right.left() - 1);
    EXPECT_EQ(client.top(), w.ImageBannerTop->geometry().bottom() + 1 + 6);
    EXPECT_EQ(w.PanelTop->height(), 30);
    EXPECT_EQ(w.PanelClientArea->geometry().top(), 30);
    EXPECT_EQ(w.PanelActions->height(), 75);
    // The 75-high actions panel sits at the very foot of the client area when no grid is shown.
    EXPECT_EQ(w.PanelActions->geometry().bottom(), w.PanelClientArea->height() - 1);
    EXPECT_EQ(w.cxButtonInstall->size(), QSize(120, 25));
    EXPECT_EQ(ButtonLefts(), CentredLefts());
    // The search box, its background and both splitters start hidden.
    EXPECT_TRUE(w.cxTextEditSearch->isHidden());
    EXPECT_TRUE(w.cxImageSearchBackground->isHidden());
    EXPECT_TRUE(w.cxSplitterLeft->isHidden());
    EXPECT_TRUE(w.cxSplitterRight->isHidden());
}

struct TSideCase {
    const char* Action;
    bool Left;
    bool Right;
};

TEST_F(MainWindowTest, SideAreaActionsOpenAndCloseBothAreasAndCentreTheButtons) {
    TFormMain& w = Make();
    ShowWindow();
    const std::vector<TSideCase> cases = {
        {"acShowLeftSidebar", true, false},
        {"acHideAllSidebars", false, false},
        {"acShowAllSidebars", true, true},
    };
    for (const TSideCase& c : cases) {
        SCOPED_TRACE(c.Action);
        // Moving the install button away first makes sure it is centring after the action that
        // puts it back, not its earlier position.
        w.cxButtonInstall->move(0, w.cxButtonInstall->y());
        // The side actions are found by objectName, as a collaborator would find them.
        w.findChild<QAction*>(QLatin1String(c.Action))->trigger();
        EXPECT_EQ(!w.FSidebarMenuFrame->isHidden(), c.Left);
        EXPECT_EQ(!w.PanelRight->isHidden(), c.Right);
        // Each tooltip offers the opposite of the area's current state, for example Hide while the
        // left area is open.
        EXPECT_EQ(w.cxSplitterLeft->toolTip(),
                  Text(c.Left ? "String_Hide_Sidebar_Left_Hint" : "String_Show_Sidebar_Left_Hint"));
        EXPECT_EQ(w.cxSplitterRight->toolTip(),
                  Text(c.Right ? "String_Hide_Sidebar_Right_Hint" : "String_Show_Sidebar_Right_Hint"));
        // The client panel takes the room the closed areas leave.
        EXPECT_EQ(w.PanelClient->geometry().right() == w.PanelRight->geometry().left() - 1, c.Right);
        EXPECT_EQ(w.PanelClient->x() > w.FSidebarMenuFrame->geometry().right(), c.Left);
        EXPECT_EQ(ButtonLefts(), CentredLefts());
    }
}

TEST_F(MainWindowTest, SearchBoxSelectsAllOnClickAndFocusAndRestoresItsCaption) {
    TFormMain& w = Make();
    ShowWindow();
    QLineEdit& search = *w.cxTextEditSearch;
    search.show();
    w.activateWindow();
    EXPECT_EQ(search.text(), Text("FormMain_cxTextEditSearch"));
    search.setText("Alpen");
    // A click selects the whole text.
    QTest::mouseClick(&search, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(search.selectedText(), "Alpen");

    // A text of blanks only counts as empty: leaving the box puts the caption back, unselected.
    search.setText("   ");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&search, &out);
    EXPECT_EQ(search.text(), Text("FormMain_cxTextEditSearch"));
    EXPECT_FALSE(search.hasSelectedText());
    // Entering the box selects the caption, so typing replaces it.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&search, &in);
    EXPECT_EQ(search.selectedText(), Text("FormMain_cxTextEditSearch"));

    // A text of its own stays when leaving.
    search.setText("Topo");
    QCoreApplication::sendEvent(&search, &out);
    EXPECT_EQ(search.text(), "Topo");
}

// Resizing fits the grid, resizes the job area, puts the actions right below a visible grid and
// centres the buttons last, also when a step throws.
TEST_F(MainWindowTest, ResizeFitsPlacesTheActionsAndCentresEvenAfterAFailure) {
    TFormMain& w = Make();
    // A 300 x 200 grid at the top of the client area; GridWidget and ActiveLevel make the
    // recording double report it as the shown grid.
    auto* grid = new QWidget(w.GetClientArea());
    grid->setGeometry(0, 0, 300, 200);
    Grids->GridWidget = grid;
    Grids->ActiveLevel = true;
    ShowWindow();
    Log->clear();
    w.resize(1100, 820);
    QCoreApplication::processEvents();
    // A single resize fits the grid once and resizes the job area once.
    EXPECT_EQ(Log->filter("FitToContent").size(), 1);
    EXPECT_EQ(Log->filter("ResizeJobArea").size(), 1);
    // The actions panel starts at 201 for a grid 200 high at the top.
    EXPECT_EQ(w.PanelActions->y(), 201);
    EXPECT_EQ(ButtonLefts(), CentredLefts());

    // From here FitToContent throws; the resize must still end with centred buttons.
    Grids->FitThrows = true;
    // Moved away so that only a new centring can make the check below pass.
    w.cxButtonInstall->move(0, w.cxButtonInstall->y());
    w.resize(1200, 850);
    QCoreApplication::processEvents();
    EXPECT_EQ(ButtonLefts(), CentredLefts());

    // Without a shown grid the actions stay at the foot of the client area.
    grid->hide();
    w.resize(1150, 830);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.PanelActions->geometry().bottom(), w.PanelClientArea->height() - 1);
}

TEST_F(MainWindowTest, ShowingSizesTheJobArea) {
    Make();
    Log->clear();
    ShowWindow();
    // Showing alone resizes the job area, and with no jobs the no-actions label is visible.
    EXPECT_FALSE(Log->filter("ResizeJobArea").isEmpty());
    EXPECT_FALSE(Window->FSidebarMenuFrame->LabelNoActions->isHidden());
}

struct TCloseCase {
    const char* Name;
    bool WithPresenter;
    bool Agrees;
    bool ByQuitAction;
};

// Only the presenter's answer closes the window; then the job list goes and the loop ends once.
TEST_F(MainWindowTest, ClosingAsksThePresenterOnce) {
    // Refusal and agreement, through the close box and through acQuit, plus a window with no
    // presenter to ask.
    const std::vector<TCloseCase> cases = {
        {"close box, refused", true, false, false}, {"close box, agreed", true, true, false},
        {"acQuit, refused", true, false, true},     {"acQuit, agreed", true, true, true},
        {"no presenter", false, false, false},
    };
    for (const TCloseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        LoopEnds = 0;
        TFormMain& w = Make();
        ShowWindow();
        std::shared_ptr<StrictMock<TMockPresenterMain>> presenter;
        if (c.WithPresenter) {
            presenter = Presenter();
            // Asked exactly once, with the window itself as the object, and answered with the
            // case's choice.
            EXPECT_CALL(*presenter, CloseRequest(Eq(static_cast<QObject*>(&w)))).WillOnce(Return(c.Agrees));
        }
        Log->clear();
        if (c.ByQuitAction)
            w.acQuit->trigger();
        else
            w.close();
        // The window closes when no presenter exists or when the presenter agrees.
        const bool closes = !c.WithPresenter || c.Agrees;
        EXPECT_EQ(w.isVisible(), !closes);
        EXPECT_EQ(LoopEnds, closes ? 1 : 0);
        // The job list is released only on a real close; a refusal leaves the log empty.
        EXPECT_EQ(*Log, closes ? QStringList{"ReleaseJobList"} : QStringList{});
        if (closes) {
            // Closing once more asks nobody and ends nothing.
            w.close();
            EXPECT_EQ(LoopEnds, 1);
        }
        if (presenter)
            ::testing::Mock::VerifyAndClearExpectations(presenter.get());
        Window.reset();
    }
}

struct TLogoutCase {
    const char* Name;
    bool Interaction;
    bool Agrees;
    bool Asked;
    bool Cancelled;
    bool Closed;
    // The window took the decision; otherwise it is the program's to end its work.
    bool Decided;
};

TEST_F(MainWindowTest, LogoutAsksOnlyWithInteractionAndCancelsOnlyOnARefusal) {
    const std::vector<TLogoutCase> cases = {
        {"refused", true, false, true, true, false, true},
        {"agreed", true, true, true, false, true, true},
        {"no interaction", false, false, false, false, false, false},
    };
    for (const TLogoutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        LoopEnds = 0;
        TFormMain& w = Make();
        ShowWindow();
        auto presenter = Presenter();
        // Without interaction the presenter must not be asked at all.
        if (c.Asked)
            EXPECT_CALL(*presenter, CloseRequest(_)).WillOnce(Return(c.Agrees));
        else
            EXPECT_CALL(*presenter, CloseRequest(_)).Times(0);
        FakeSession session(c.Interaction);
        // SessionEnding reports whether the window took the decision: true after asking, false
        // when interaction is not allowed.
        EXPECT_EQ(w.SessionEnding(session), c.Decided);
        EXPECT_EQ(session.Cancels, c.Cancelled ? 1 : 0);
        EXPECT_EQ(!w.isVisible(), c.Closed);
        EXPECT_EQ(LoopEnds, c.Closed ? 1 : 0);
        ::testing::Mock::VerifyAndClearExpectations(presenter.get());
        Window.reset();
    }
}

// Suspend reaches the presenter while the delay lock is held, which goes right after; resume takes
// a new lock first. A throwing presenter stops nothing; without one nothing is called.
TEST_F(MainWindowTest, PowerEventsReachThePresenterInsideTheDelayLock) {
    Make();
    // Creating the window takes the first lock.
    EXPECT_EQ(Bus->Log, QStringList{"take 10"});
    // Before SetPresenter: the lock still follows the machine, nobody is called.
    ASSERT_TRUE(Bus->Send(true));
    ASSERT_TRUE(Bus->Send(false));
    EXPECT_EQ(Bus->Log, QStringList({"take 10", "release 10", "take 11"}));

    auto presenter = Presenter();
    Bus->Log.clear();
    EXPECT_CALL(*presenter, APMSuspendDetected()).WillOnce([this] { Bus->Log << "suspend"; });
    EXPECT_CALL(*presenter, APMResumeDetected()).WillOnce([this] { Bus->Log << "resume"; });
    Bus->Send(true);
    Bus->Send(false);
    // The presenter hears the suspend before the lock is released, and the resume only after the
    // new lock is taken.
    EXPECT_EQ(Bus->Log, QStringList({"suspend", "release 11", "take 12", "resume"}));
    ::testing::Mock::VerifyAndClearExpectations(presenter.get());

    Bus->Log.clear();
    EXPECT_CALL(*presenter, APMSuspendDetected()).WillOnce([] { throw std::runtime_error("device busy"); });
    // The presenter's exception does not escape Send, and the lock is still released.
    EXPECT_NO_THROW(Bus->Send(true));
    EXPECT_EQ(Bus->Log, QStringList{"release 12"});
    // The next wake goes on as usual.
    EXPECT_CALL(*presenter, APMResumeDetected()).Times(1);
    Bus->Send(false);
    EXPECT_EQ(Bus->Log, QStringList({"release 12", "take 13"}));
}

TEST_F(MainWindowTest, EveryTranslatedComponentHasATextInEveryLanguage) {
    // Each program language is loaded in turn and gets a window without parts, so only the
    // window's own texts are checked.
    for (const char* code : ProgramLanguages) {
        SCOPED_TRACE(code);
        LoadProgramLanguage(code);
        TFormMain& w = Make(false);
        EXPECT_FALSE(w.windowTitle().isEmpty());
        // Checks that no translated text in the window is blank; the label names the language in a
        // failure.
        ExpectNoBlankTexts(w, std::string("FormMain ") + code);
        Window.reset();
    }
}

} // namespace
