// The program's main window driven through the main presenter over the real job queue: the GPX
// manager keeps what the user chose across refreshes and job ends, the view the presenter counts
// as current is the one shown, and the card's usage bar comes back after a standby.
#include "InstallJobsFixture.h"
#include "MainWindowShownView.h"

#include "app/main/UMainContentViews.h"
#include "app/requests/UMainGpxTransfers.h"
#include "app/start/UMainWindowFactory.h"
#include "device/hardware/UMessageHandling.h"
#include "gpx/frame/frmGpxManager.h"
#include "gpx/model/UGpxFile.h"
#include "platform/UPowerEvents.h"
#include "platform/UUiBridge.h"
#include "platform/UVolumes.h"
#include "support/FakeSleepNotices.h"
#include "support/ScriptedModalRunner.h"

#include <QAction>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

const QByteArray FlashGpx = "<gpx><metadata><name>F</name><desc>along the river</desc></metadata><trk><name>F</name>"
                            "<trkseg><trkpt lat=\"47.1\" lon=\"11\"><ele>500</ele></trkpt><trkpt lat=\"47.2\" "
                            "lon=\"11\"><ele>540</ele></trkpt></trkseg></trk></gpx>";

class MainWindowGpxViewTest : public InstallJobsTest {
protected:
    void SetUp() override {
        InstallJobsTest::SetUp();
        TFCParameter::Instance().SetShowSDCardUnsupportedHint(false);
    }
    void TearDown() override {
        Presenter.reset();
        if (Factory)
            Factory->DestroyWindow();
        InstallJobsTest::TearDown();
    }
    // The device with the navigation software's GPX folders and one file on its flash.
    void deviceWithGpx() {
        connectDevice("MQX07-0042",
                      {{"MirtIdentifiers/Product.DLL", "x"},
                       {"Navigator/Navigator.cfg", "[Paths]\r\nGPXImportPaths={InternalFlash}\\GPX;{SDCard}\\GPX\r\n"},
                       {"Navigator/Device.cfg", "[Tracking]\r\nTrackProfileBicyclePath=Tracks\r\n"},
                       {"GPX/flash.gpx", FlashGpx}});
    }
    // The presenter on the program's main window over the real queue, whose dispatchers stay
    // stopped: a job queued waits until the test ends it.
    void startOnWindow() {
        Factory = std::make_shared<TMainWindowFactory>([this] {
            TFormMainOptions options;
            options.PowerEvents = std::make_unique<TPowerEvents>(std::make_unique<TFakeSleepNotices>(SleepBus));
            options.EndEventLoop = [] {};
            options.ProgramFolder = Program.path();
            return options;
        });
        TMainPresenterEnvironment env = environment();
        env.MakeJobQueue = [this]() -> std::unique_ptr<IJobQueue> {
            auto queue = std::make_unique<TJobQueueWrapper>();
            queue->StopQueues();
            RealQueue = queue.get();
            return queue;
        };
        env.Seams.WindowFactory = Factory;
        // The presenter's own standby handling.
        env.Seams.NewestMaps = nullptr;
        Presenter = TMainPresenter::Create(std::move(env), [](IPresenterMain*) {});
        Presenter->Show(nullptr);
        QCoreApplication::processEvents();
    }
    TFormMain& window() const { return *Factory->Form(); }
    // The GPX manager shown, its files listed.
    TFrameGpxManager& showGpx() {
        Presenter->ShowGPXManager();
        auto* transfers = dynamic_cast<TMainGpxTransfers*>(context().Seams().GpxManager.get());
        TFrameGpxManager* frame = transfers ? transfers->Frame() : nullptr;
        EXPECT_NE(frame, nullptr);
        EXPECT_TRUE(frame && RunUntil([frame] { return !frame->Listing(); }));
        return *frame;
    }
    static TGpxTreeRow* fileRow(TFrameGpxManager& Frame, const QString& Name) {
        for (const auto& row : Frame.Model().FileRows())
            if (row->File->FilePath().endsWith("/" + Name))
                return row.get();
        ADD_FAILURE() << "no row " << Name.toStdString();
        return nullptr;
    }
    static void click(TFrameGpxManager& Frame, const TGpxTreeRow* Row) {
        QTreeView* tree = Frame.VTGpxFiles;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(Frame.IndexOf(Row)).center());
    }
    // The presenter's heading and client area agree, and name the view it counts as current.
    void expectTheCurrentViewShown(const char* When) {
        EXPECT_TRUE(HeadingNamesTheView(window())) << When;
        EXPECT_EQ(window().cxLabelGridCaption->text(), Text(ViewHeadingKey(Presenter->ContentViews().CurrentView())))
            << When;
    }
    // The device's flash taken out, or put in again with its files; the volume monitor takes the
    // change in at once and reports it to the state subject, as it does when its timer fires.
    void unplugFlash() {
        Drives.unplug("flash");
        subject().MessageReceiver().CheckNow();
    }
    void replugFlash(TVolumeFiles Files) {
        Files.prepend({"DeviceInfo.txt", Key.signedFile(TDeviceKey::identity("HW_1", "MQX07-0042"))});
        plugVolume(Drives, "flash", "Letter=E\nCapacity=100M\nUsb=mirt\n", Files);
        subject().MessageReceiver().CheckNow();
    }

    std::shared_ptr<TFakeSleepNotices::TState> SleepBus = std::make_shared<TFakeSleepNotices::TState>();
    std::shared_ptr<TMainWindowFactory> Factory;
    TScriptedModalRunner Runner;
};

// The user opens the flash file's rows, its details come in, and the user selects it: a refresh of
// the view and the end of a job (both show the current view again) leave the same rows with the
// same file, open and selected, its details shown and loaded, and its commands on.
TEST_F(MainWindowGpxViewTest, TheChosenFileStaysChosenWithItsDetailsAcrossARefreshAndAJobsEnd) {
    deviceWithGpx();
    startOnWindow();
    TFrameGpxManager& frame = showGpx();
    ASSERT_TRUE(frame.isVisible());
    TGpxTreeRow* row = fileRow(frame, "flash.gpx");
    ASSERT_NE(row, nullptr);
    TGpxFile* file = row->File;
    click(frame, row);
    ASSERT_TRUE(RunUntil([file] { return file->WayPointsLoaded(); }));
    QTest::keyClick(frame.VTGpxFiles, Qt::Key_Right);
    ASSERT_TRUE(frame.VTGpxFiles->isExpanded(frame.IndexOf(row)));
    click(frame, row);
    ASSERT_EQ(frame.SelectedRows(), std::vector<TGpxTreeRow*>{row});
    ASSERT_EQ(frame.MemoDescription->toPlainText(), "along the river");
    ASSERT_TRUE(frame.acEdit->isEnabled());

    const struct {
        const char* Name;
        std::function<void()> Event;
    } cases[] = {
        {"a refresh", [this] { Presenter->RefreshView(); }},
        {"a job's end", [this] { endJob(queueAnotherJob()); }},
    };
    for (const auto& c : cases) {
        c.Event();
        QCoreApplication::processEvents();
        EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtGPXManager) << c.Name;
        EXPECT_TRUE(frame.isVisible()) << c.Name;
        EXPECT_FALSE(frame.Listing()) << c.Name;
        ASSERT_EQ(frame.Model().FileRows().size(), 1u) << c.Name;
        EXPECT_EQ(frame.Model().FileRows()[0].get(), row) << c.Name;
        EXPECT_EQ(row->File, file) << c.Name;
        EXPECT_EQ(frame.SelectedRows(), std::vector<TGpxTreeRow*>{row}) << c.Name;
        EXPECT_TRUE(frame.VTGpxFiles->isExpanded(frame.IndexOf(row))) << c.Name;
        EXPECT_TRUE(file->WayPointsLoaded()) << c.Name;
        EXPECT_EQ(frame.MemoDescription->toPlainText(), "along the river") << c.Name;
        EXPECT_TRUE(frame.acEdit->isEnabled() && frame.ButtonEdit->isEnabled()) << c.Name;
        EXPECT_TRUE(frame.acBackupFromDevice->isEnabled() && frame.ButtonBackup->isEnabled()) << c.Name;
    }
}

// A card is current with a GPX file of its own. The user opens the flash file's rows with a click
// on its arrow and selects both files; then a second card is plugged in. The GPX manager lists the
// files again and keeps both selected and the flash file's rows open, so what works on them stays on.
TEST_F(MainWindowGpxViewTest, ASecondCardLeavesTheChosenFilesChosenAndTheirRowsOpen) {
    plugVolume(Drives, "card", "Letter=F\nCapacity=8G\nFree=2G\nUsb=reader\n",
               {{"MirtIdentifiers/Version.DLL", "\r\n"}, {"GPX/card.gpx", FlashGpx}});
    deviceWithGpx();
    startOnWindow();
    TFrameGpxManager& frame = showGpx();
    QTreeView* tree = frame.VTGpxFiles;
    TGpxTreeRow* flash = fileRow(frame, "flash.gpx");
    ASSERT_NE(flash, nullptr);
    click(frame, flash);
    ASSERT_TRUE(RunUntil([flash] { return flash->File->WayPointsLoaded(); }));
    const QRect cell = tree->visualRect(frame.IndexOf(flash));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() - tree->indentation() / 2, cell.center().y()));
    ASSERT_TRUE(tree->isExpanded(frame.IndexOf(flash)));
    TGpxTreeRow* card = fileRow(frame, "card.gpx");
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      tree->visualRect(frame.IndexOf(card)).center());
    const auto selectedFiles = [&frame] {
        QStringList names;
        for (const TGpxTreeRow* row : frame.SelectedRows())
            names << row->File->FilePath().section('/', -1);
        names.sort();
        return names;
    };
    ASSERT_EQ(selectedFiles(), (QStringList{"card.gpx", "flash.gpx"}));
    ASSERT_TRUE(frame.acBackupFromDevice->isEnabled());

    // The listing empties the tree and fills it again.
    int resets = 0;
    QObject context;
    QObject::connect(&frame.Model(), &QAbstractItemModel::modelReset, &context, [&resets] { ++resets; });
    plugVolume(Drives, "second", "Letter=G\nCapacity=4G\nUsb=reader\n", {});
    subject().MessageReceiver().CheckNow();
    ASSERT_TRUE(RunUntil([&] { return resets >= 2 && !frame.Listing(); }));
    ASSERT_EQ(frame.Model().FileRows().size(), 2u);
    EXPECT_EQ(selectedFiles(), (QStringList{"card.gpx", "flash.gpx"}));
    EXPECT_TRUE(tree->isExpanded(frame.IndexOf(fileRow(frame, "flash.gpx"))));
    EXPECT_FALSE(tree->isExpanded(frame.IndexOf(fileRow(frame, "card.gpx"))));
    EXPECT_TRUE(frame.acBackupFromDevice->isEnabled() && frame.ButtonBackup->isEnabled());
}

// A refresh waits among the pending events (a job's end, a card's report) when the user opens the
// GPX manager from the maps to add: the switch runs it, and what the window shows afterwards is the
// view the presenter counts as current, also after the next job's end.
TEST_F(MainWindowGpxViewTest, ARefreshWaitingWhenTheGpxManagerOpensLeavesTheShownViewCurrent) {
    deviceWithGpx();
    startOnWindow();
    Presenter->ShowAdditionalMaps();
    expectTheCurrentViewShown("the maps to add");
    ASSERT_EQ(Presenter->ContentViews().CurrentView(), vtAdditionalMaps);

    const std::shared_ptr<TMainPresenter> presenter = Presenter;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [presenter] { presenter->RefreshView(); }, Qt::QueuedConnection);
    Presenter->ShowGPXManager();
    expectTheCurrentViewShown("the switch");
    EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtGPXManager);

    endJob(queueAnotherJob());
    QCoreApplication::processEvents();
    expectTheCurrentViewShown("the next job's end");
    EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtGPXManager);
}

// The computer sleeps with a card current: the bar goes grey. The device is taken out and put in
// again while the card stays in its reader and current: the bar is enabled again, filled with the
// card's usage and telling its free space, as when the card was chosen.
TEST_F(MainWindowGpxViewTest, AfterAStandbyAndAReplugTheCurrentCardsBarIsEnabledAndFilled) {
    plugVolume(Drives, "card", "Letter=F\nCapacity=8G\nFree=2G\nUsb=reader\n",
               {{"MirtIdentifiers/Version.DLL", "\r\n"}});
    deviceWithGpx();
    startOnWindow();
    auto* bar = window().findChild<QProgressBar*>(QStringLiteral("cxProgressBarSDCard"));
    ASSERT_NE(bar, nullptr);
    const TRemovableDrive* card = TRemovableDrives::Instance().GetCurrentDrive();
    ASSERT_NE(card, nullptr);
    const QString root = card->GetRoot();
    ASSERT_TRUE(bar->isEnabled());
    const int filled = bar->value();
    const QString hint = bar->toolTip();
    ASSERT_GT(filled, 0);
    ASSERT_FALSE(hint.isEmpty());

    ASSERT_TRUE(SleepBus->Send(true));
    QCoreApplication::processEvents();
    ASSERT_FALSE(bar->isEnabled());
    ASSERT_TRUE(SleepBus->Send(false));
    unplugFlash();
    ASSERT_TRUE(RunUntil([this] { return !subject().PNDConnected(); }));
    replugFlash({{"MirtIdentifiers/Product.DLL", "x"}});
    ASSERT_TRUE(RunUntil([this] { return context().FCatalogController->Product() != nullptr; }));
    card = TRemovableDrives::Instance().GetCurrentDrive();
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->GetRoot(), root) << "the card stayed current";

    EXPECT_TRUE(bar->isVisibleTo(&window()));
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->value(), filled);
    EXPECT_EQ(bar->toolTip(), hint);
}

} // namespace
