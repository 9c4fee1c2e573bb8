// Job events: the progress records from queuing to the end, the keep-awake request and the actions
// recomputed once per batch, the alerts, what a finished job records, and the jobs that end
// without running.
#include "InstallJobsFixture.h"
#include "LatchedInstallation.h"

#include "app/start/UMainWindowFactory.h"
#include "device/install/UVersionDLL.h"
#include "device/jobs/UJobSettings.h"
#include "platform/UPowerEvents.h"
#include "support/FakeSleepNotices.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestAlertClock.h"
#include "tools/demo/UDemoFiles.h"
#include "ui/window/UMainWindowActions.h"
#include "ui/window/UProgressWidgetMappings.h"

#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {
// 1024 * 1024 = 1048576 bytes; sized() gives the test items this size.
constexpr qint64 MiB = 1024 * 1024;
} // namespace

class JobEventsTest : public InstallJobsTest {
protected:
    void SetUp() override {
        InstallJobsTest::SetUp();
        recordViews();
    }
    // Runs the pending events once; the keep-awake request, its release and the action recompute
    // wait for this, as the tests check before and after.
    void settle() { QCoreApplication::processEvents(); }
    // Expects exactly one queued job and returns nullptr instead of reading an empty list, so a
    // failed expectation does not crash the test.
    TJobHandle onlyJob(TQueueType Queue) {
        const std::vector<TJobHandle> jobs = RealQueue->QueuedJobs(Queue);
        EXPECT_EQ(jobs.size(), 1u);
        return jobs.empty() ? nullptr : jobs.front();
    }
    // Returns the record of the only shown entry, or nullptr when none is shown.
    TDOJobProgress* shownRecord() {
        EXPECT_EQ(Shown.size(), 1u);
        return Shown.empty() ? nullptr : Shown.begin()->first;
    }
};

TEST_F(JobEventsTest, CancellingAWaitingJobFromItsBar) {
    device();
    start();
    sized("MAP_ALPS", MiB);
    select({"MAP_ALPS"});
    EXPECT_CALL(Window->MainView, UnselectItems(QStringList{"MAP_ALPS"})).Times(1);
    // The size of Selections counts the action recomputes so far; the test compares against it
    // before and after settle().
    const size_t recomputed = Allowed->Selections.size();

    // The request creates the progress record at once, but it defers the inhibit and the
    // recompute.
    Presenter->RequestInstallation(rtDevice);
    EXPECT_EQ(ProgressLog, QStringList{"create MAP_ALPS"});
    // Nothing of the bus or the actions while the queue's locks are held.
    EXPECT_EQ(Inhibits, 0);
    EXPECT_EQ(Allowed->Selections.size(), recomputed);
    settle();
    EXPECT_EQ(Inhibits, 1);
    EXPECT_EQ(Allowed->Selections.size(), recomputed + 1);

    // Aborting a waiting job through its record removes the record, warns once with the item's
    // display name and leaves no mapping; the keep-awake release is deferred like the inhibit.
    Presenter->ProgressAborted(shownRecord());
    EXPECT_EQ(ProgressLog, (QStringList{"create MAP_ALPS", "remove MAP_ALPS"}));
    EXPECT_EQ(Alerts, QStringList{alert("Title_Warning", "String_Installation_Aborted", {"MAP_ALPS (2.12)"}, true)});
    EXPECT_EQ(mappings(), 0);
    EXPECT_EQ(Releases, 0);
    settle();
    EXPECT_EQ(Releases, 1);
    // The abort adds no second keep-awake request.
    EXPECT_EQ(Inhibits, 1);
    // A record nobody lists, and none at all, change nothing.
    TDOJobProgress stray;
    // The stray record is not listed, so aborting it, and aborting nullptr, show no further alert.
    Presenter->ProgressAborted(&stray);
    Presenter->ProgressAborted(nullptr);
    EXPECT_EQ(Alerts.size(), 1);
}

TEST_F(JobEventsTest, ManyJobsQueuedAtOnceRecomputeTheActionsOnce) {
    device();
    start();
    TAbstractCatalogItem* map = sized("MAP_ALPS", MiB);
    // Fifty queued jobs still unselect the items only once.
    EXPECT_CALL(Window->MainView, UnselectItems(_)).Times(1);
    const size_t recomputed = Allowed->Selections.size();
    // Each call queues one job and shows one record, giving 50 entries; the single settle
    // afterwards gives one recompute and one inhibit.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(requests().CreateInstallJobs(map, itDevice, nullptr));
    EXPECT_EQ(Shown.size(), 50u);
    settle();
    EXPECT_EQ(Allowed->Selections.size(), recomputed + 1);
    EXPECT_EQ(Inhibits, 1);
    // The way out aborts them all, releases the keep-awake request and leaves no record behind.
    Presenter->ExitView(true);
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(Releases, 1);
}

TEST_F(JobEventsTest, FailedDownloadDropsItsChainedInstallAndSaysNoInternetOnce) {
    device();
    start(true);
    // With no connection the download fails, and the first failure probes the connection once.
    Internet = false;
    TAbstractCatalogItem* map = find("MAP_NOGROUP");
    ASSERT_TRUE(requests().CreateInstallJobs(map, itDevice, nullptr));
    ASSERT_TRUE(RunUntil([this] { return mappings() == 0; }));
    EXPECT_EQ(ProgressLog.first(), "create MAP_NOGROUP");
    EXPECT_EQ(ProgressLog.last(), "remove MAP_NOGROUP");
    // The download's record is created and removed; the install chained behind it never gets a
    // record.
    EXPECT_EQ(ProgressLog.filter("create").size(), 1) << "the install behind it was never shown";
    ASSERT_EQ(Alerts.size(), 1);
    EXPECT_TRUE(Alerts.front().startsWith(Text("Title_Error") + "|")) << Alerts.front().toStdString();
    const QString noInternet = Text("String_Download_No_Internet");
    // Only the text before the first '%' of the translated string is compared, since the rest is
    // filled from parameters.
    EXPECT_TRUE(Alerts.front().contains(noInternet.left(noInternet.indexOf('%')))) << Alerts.front().toStdString();
    EXPECT_EQ(Probe->Probes, 1);

    // The second failure shows the ordinary error and probes nothing any more.
    ASSERT_TRUE(requests().CreateInstallJobs(map, itDevice, nullptr));
    ASSERT_TRUE(RunUntil([this] { return mappings() == 0; }));
    ASSERT_EQ(Alerts.size(), 2);
    const QString error = Text("String_Download_Error");
    EXPECT_TRUE(Alerts.back().contains(error.left(error.indexOf('%')))) << Alerts.back().toStdString();
    // The probe count stays at 1: the second failure reuses the earlier answer and shows the
    // ordinary download error.
    EXPECT_EQ(Probe->Probes, 1);
    // Nothing listed is left for the way out to touch.
    Presenter->ExitView(true);
}

TEST_F(JobEventsTest, AMoveRecordsTheItemOnlyOnItsTarget) {
    device();
    plugCard("card", "F", "64M", "40M");
    start();
    TRemovableDrive* card = drive('F');
    TRemovableDrives::Instance().SetCurrentDrive(card);
    // The end's refresh renews the drive list: the test asks for the card again after each end.
    const QString root = card->GetRoot();
    TAbstractCatalogItem* map = sized("MAP_ALPS", MiB, false);
    // The flash record is the move's source; after the move ends with 0, it must be gone and the
    // card root recorded instead.
    map->AddAvailableOnFlag(flashKey(), mtlPDA);
    TMoveJobSettings settings;
    settings.MoveItem = map;
    settings.SourceDir = flashKey();
    settings.SourceLocation = mtlPDA;
    settings.TargetDir = root;
    settings.TargetLocation = mtlExtSD;
    // The job is queued but ended by hand: JobFinished is called directly with a result code,
    // where 0 counts as success and 5 as failure.
    const TJobId id = RealQueue->Enqueue(MakeMoveJob("MAP_ALPS", "move", settings));
    const TJobHandle job = RealQueue->FindJob(id);
    ASSERT_NE(job, nullptr);

    Presenter->JobEvents().JobFinished(*job, 0);
    EXPECT_FALSE(map->IsAvailableOn(mtlPDA));
    EXPECT_TRUE(map->IsAvailableOn(mtlExtSD, root));
    EXPECT_TRUE(TVersionDLL::IsIdentifierInstaller(*drive('F')->GetDriveFileOperation(), root, "MAP_ALPS"));
    EXPECT_EQ(Alerts.back(), alert("Title_Note", "String_Move_Successful", {"MAP_ALPS (2.12)"}));

    // A failed deletion records nothing and asks for confirmation.
    TDeleteJobSettings remove;
    remove.DeleteItem = map;
    remove.TargetPath = root;
    remove.DeleteTarget = mtlExtSD;
    const TJobHandle deletion = RealQueue->FindJob(RealQueue->Enqueue(MakeDeleteJob("MAP_ALPS", "delete", remove)));
    ASSERT_NE(deletion, nullptr);
    // The failure code 5 appears as the second alert parameter, and the card record stays.
    Presenter->JobEvents().JobFinished(*deletion, 5);
    EXPECT_TRUE(map->IsAvailableOn(mtlExtSD, root));
    EXPECT_EQ(Alerts.back(), alert("Title_Error", "String_Delete_Error", {"MAP_ALPS (2.12)", "5"}, false, true));
    // Ending the same deletion again with 0 now removes the record and the card listing, so
    // JobFinished acts on the code it is given.
    Presenter->JobEvents().JobFinished(*deletion, 0);
    EXPECT_FALSE(map->IsAvailableOn(mtlExtSD));
    EXPECT_FALSE(TVersionDLL::IsIdentifierInstaller(*drive('F')->GetDriveFileOperation(), root, "MAP_ALPS"));
}

TEST_F(JobEventsTest, AFailedCardInstallDeletesOnlyWhatItWrote) {
    device();
    plugCard("card", "F", "64M", "40M");
    start();
    TRemovableDrives::Instance().SetCurrentDrive(drive('F'));
    const QString root = drive('F')->GetRoot();
    TAbstractCatalogItem* map = sized("MAP_ALPS", MiB);
    // Two installs on the current card; the assert below shows that each job holds its own
    // RemovableDrive.
    ASSERT_TRUE(requests().CreateInstallJobsOnCurrentMedium(map, itSDCard));
    ASSERT_TRUE(requests().CreateInstallJobsOnCurrentMedium(map, itSDCard));
    const std::vector<TJobHandle> jobs = RealQueue->QueuedJobs(qtDevice);
    ASSERT_EQ(jobs.size(), 2u);
    // Writes a one-byte file under the card root and adds it to that job's own transfer list,
    // which is what a failed end cleans up.
    const auto written = [&](const TJobHandle& Job, const QString& Name) {
        const QString path = root + Name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        InstallSettingsOf(*Job)->RemovableDrive->AddToFileTransferList(path);
        return path;
    };
    const QString mine = written(jobs[0], "mine.bin");
    const QString theirs = written(jobs[1], "theirs.bin");
    ASSERT_NE(InstallSettingsOf(*jobs[0])->RemovableDrive, InstallSettingsOf(*jobs[1])->RemovableDrive);

    // The failed job deletes only the file in its own list; the other job's file stays, and no
    // card record is made.
    Presenter->JobEvents().JobFinished(*jobs[0], 5);
    EXPECT_FALSE(QFile::exists(mine));
    EXPECT_TRUE(QFile::exists(theirs));
    EXPECT_FALSE(map->IsAvailableOn(mtlExtSD));
    EXPECT_EQ(Alerts.back(), alert("Title_Error", "String_Installation_Error", {"MAP_ALPS (2.12)", "5"}, false, true));
    // A successful end keeps its file, empties its transfer list and records the item on the card
    // root.
    Presenter->JobEvents().JobFinished(*jobs[1], 0);
    EXPECT_TRUE(QFile::exists(theirs));
    EXPECT_TRUE(InstallSettingsOf(*jobs[1])->RemovableDrive->GetFileTransferList().isEmpty());
    EXPECT_TRUE(map->IsAvailableOn(mtlExtSD, root));
    EXPECT_EQ(Alerts.back(), alert("Title_Note", "String_Installation_Successful", {"MAP_ALPS (2.12)"}));
}

TEST_F(JobEventsTest, AnnouncersCountOnlyWhatWasQueued) {
    device();
    start();
    TAbstractCatalogItem* software = find("SW_A");
    TAbstractCatalogItem* announcer = sized("ANN_ANNA", MiB);
    const TCatalogItemList announcers{announcer};
    // count starts at -1 so the test can see each call overwrite it.
    int count = -1;
    // No current drive: nothing can go to a card, so nothing counts.
    EXPECT_EQ(Presenter->JobEvents().ReinstallAnnouncers(&announcers, software, count, mtlExtSD), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_EQ(Presenter->JobEvents().ReinstallAnnouncers(&announcers, software, count, mtlPDA), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(queued(), QStringList{"ANN_ANNA install " + flashKey()});
    // A null list returns 87; count is not checked afterwards.
    EXPECT_EQ(Presenter->JobEvents().ReinstallAnnouncers(nullptr, software, count, mtlPDA), 87);

    // Shows exactly one dialog, titled with the missing-announcers caption.
    Presenter->JobEvents().ShowMissingAnnouncers(software);
    ASSERT_EQ(Dialogs->Shown.size(), 1u);
    EXPECT_EQ(Dialogs->Shown.front().Title, Text("String_Missing_Announcers_Caption"));
}

TEST_F(JobEventsTest, ABreakingSoftwareKeepsItsAnswerUntilItsEnd) {
    device();
    start();
    TAbstractCatalogItem* software = sized("SW_C", MiB);
    ASSERT_TRUE(context().FCatalogController->IsBreakingUpdate(static_cast<TSoftwareItem*>(software)));
    ASSERT_TRUE(requests().CreateInstallJobs(software, itDevice, nullptr));
    // The breaking check is made once, when the job is queued.
    EXPECT_EQ(Updates->ItemCalls, QStringList{"breaking SW_C"});
    const TJobHandle job = onlyJob(qtDevice);
    ASSERT_NE(job, nullptr);
    // Clears the calls so that only the ones made at the job's end are counted below.
    Updates->Calls.clear();

    Presenter->JobEvents().JobFinished(*job, 0);
    EXPECT_EQ(context().FCatalogController->InstalledSoftwareItem(), software);
    ASSERT_FALSE(Dialogs->Shown.empty());
    EXPECT_EQ(Dialogs->Shown.back().Title, Text("String_Breaking_Software_Update_Caption"));
    // The end asks for the breaking update from the device exactly once, shows the breaking-update
    // dialog and records the software as installed on the flash.
    EXPECT_EQ(Updates->Calls.filter("UpdateBreakingFromDevice").size(), 1);
    EXPECT_TRUE(software->IsAvailableOn(mtlPDA, flashKey()));
    EXPECT_EQ(mappings(), 0);
}

// A cancel that comes once the work is done stops nothing: the job ends as done, and what it did
// is recorded. Here each cancel arrives as the bar shows 100 %, after the files are in place.
TEST_F(JobEventsTest, ACancelAfterTheWorkIsDoneStillRecordsIt) {
    const QByteArray rules = "<Uninstall><DeleteFiles><FileItem><Directory>Maps\\Alps</Directory><FileMask>*"
                             "</FileMask><Recursive/></FileItem></DeleteFiles></Uninstall>";
    // Two string replacements on the base catalogue: the device's hardware id is swapped, and
    // MAP_ALPS gains the recursive deletion rule above.
    WriteCatalog(Download,
                 ControllerCatalog()
                     .replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/>")
                     .replace("<Identifier>MAP_ALPS</Identifier>", "<Identifier>MAP_ALPS</Identifier>" + rules));
    device();
    start(true);
    TAbstractCatalogItem* map = sized("MAP_ALPS", MiB);
    // The package in Download holds one file, which the install unpacks under the flash key and
    // the deletion later removes.
    ASSERT_TRUE(DemoFiles::writeZip(Download.path() + "/MAP_ALPS.zip", {{"Maps/Alps/alps.map", "alps"}}));
    const QString flash = flashKey();
    int cancels = 0;
    // Every record that reports 100 percent is cancelled through the presenter; cancels counts
    // them, giving one for the install and one for the deletion.
    ON_CALL(Window->ProgressView, UpdateProgress(_)).WillByDefault([&](TDOJobProgress* Record) {
        if (Record->PercentDone == 100) {
            ++cancels;
            Presenter->ProgressAborted(Record);
        }
    });
    // Checks whether the device's flash listing names MAP_ALPS.
    const auto listed = [&] { return TVersionDLL::IsIdentifierInstaller(*subject().Device(), flashKey(), "MAP_ALPS"); };

    ASSERT_TRUE(requests().CreateInstallJobs(map, itDevice, nullptr));
    ASSERT_TRUE(RunUntil([this] { return mappings() == 0; }));
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(QFile::exists(flash + "Maps/Alps/alps.map"));
    EXPECT_TRUE(map->IsAvailableOn(mtlPDA, flashKey()));
    EXPECT_TRUE(listed());
    EXPECT_EQ(Alerts.back(), alert("Title_Note", "String_Installation_Successful", {"MAP_ALPS (2.12)"}));

    select({"MAP_ALPS"});
    // The removal of the selected map is cancelled at 100 percent too, yet it deletes the file,
    // the record and the listing.
    Presenter->RequestRemoveInstalled(rtDevice);
    ASSERT_TRUE(RunUntil([this] { return mappings() == 0; }));
    EXPECT_EQ(cancels, 2);
    EXPECT_FALSE(QFile::exists(flash + "Maps/Alps/alps.map"));
    EXPECT_FALSE(map->IsAvailableOn(mtlPDA));
    EXPECT_FALSE(listed());
    EXPECT_EQ(Alerts.back(), alert("Title_Note", "String_Delete_Successful", {"MAP_ALPS (2.12)"}));
}

// A map comes with its speech companion: when the companion cannot be fetched, the error names the
// companion, not the map whose own package would have come.
TEST_F(JobEventsTest, AFailedDownloadNamesTheItemThatFailed) {
    LoopbackHttpServer server;
    // The map's own package is served but never fetched: the companion is fetched first, and its
    // 404 ends the job.
    server.serveFile("/MAP_EU_3.zip", "not fetched: the companion comes first");
    server.serveStatus("/asr.zip", 404);
    WriteCatalog(Download,
                 ControllerCatalog()
                     .replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/><Feature>asr</Feature>")
                     .replace("http://127.0.0.1:9", server.baseUrl().toUtf8()));
    device();
    start(true);
    TAbstractCatalogItem* map = find("MAP_EU_3");
    // The map must have a companion before it is queued.
    ASSERT_NE(static_cast<TMapItem*>(map)->ASR(), nullptr);
    ASSERT_TRUE(requests().CreateInstallJobs(map, itDevice, nullptr));
    ASSERT_TRUE(RunUntil([this] { return mappings() == 0; }));
    ASSERT_EQ(Alerts.size(), 1);
    // The single alert names MAP_EU_3_ASR with the HTTP status 404.
    EXPECT_EQ(Alerts.front(), alert("Title_Error", "String_Download_Error", {"MAP_EU_3_ASR", "404"}, false, true));
}

// The job events on the program's main window with its real job list and alerts, over the real
// running queue; the alerts' clock moves only when the test says.
class JobEventsOnWindowTest : public InstallJobsTest {
protected:
    void TearDown() override {
        // The presenter is released before the factory destroys the window, and both before the
        // base fixture tears down.
        Presenter.reset();
        if (Factory)
            Factory->DestroyWindow();
        InstallJobsTest::TearDown();
    }
    void startOnWindow() {
        Factory = std::make_shared<TMainWindowFactory>([this] {
            TFormMainOptions options;
            options.MakeActions = [this](const TMainWindowParts& Parts) {
                // Ownership of the clock and the actions moves into the window, and the test keeps
                // raw pointers to both; they stay valid until TearDown destroys the window.
                auto clock = std::make_unique<TTestClock>();
                Clock = clock.get();
                auto actions = std::make_unique<TMainWindowActions>(Parts, std::move(clock));
                Actions = actions.get();
                return std::unique_ptr<IMainWindowActions>(std::move(actions));
            };
            // The power events sit on fake sleep notices that share SleepBus with the test.
            options.PowerEvents = std::make_unique<TPowerEvents>(std::make_unique<TFakeSleepNotices>(SleepBus));
            options.EndEventLoop = [] {};
            options.ProgramFolder = Program.path();
            return options;
        });
        TMainPresenterEnvironment env = environment();
        // The presenter gets a real queue wrapper, and RealQueue keeps a pointer to it.
        env.MakeJobQueue = [this]() -> std::unique_ptr<IJobQueue> {
            auto queue = std::make_unique<TJobQueueWrapper>();
            RealQueue = queue.get();
            return queue;
        };
        env.Seams.WindowFactory = Factory;
        Presenter = TMainPresenter::Create(std::move(env), [](IPresenterMain*) {});
        Presenter->Show(nullptr);
        // One pass of the events lets the window show before the test begins.
        QCoreApplication::processEvents();
    }
    // The job list's entries.
    [[nodiscard]] const std::vector<std::unique_ptr<TProgressWidgetMapping>>& entries() const {
        // Each entry is one row of the main window's job list, with its record and cancel button.
        return Actions->JobList()->Mappings().Items();
    }

    std::shared_ptr<TFakeSleepNotices::TState> SleepBus = std::make_shared<TFakeSleepNotices::TState>();
    std::shared_ptr<TMainWindowFactory> Factory;
    TMainWindowActions* Actions = nullptr;
    TTestClock* Clock = nullptr;
    TScriptedModalRunner Runner;
};

// The user asks to cancel a running install; while the question is open the job ends, and the
// user answers Yes after a while. The job completed, and the user gets its note once the question
// is answered, not one whose time ran out while the question was read.
TEST_F(JobEventsOnWindowTest, AYesAfterTheJobHasEndedShowsTheCompletedJobsNote) {
    // The plugged device is held for the whole test.
    const std::shared_ptr<TDevice> plugged = device();
    startOnWindow();
    TAbstractCatalogItem* map = find("MAP_ALPS");
    ASSERT_NE(map, nullptr);
    auto strategy = std::make_shared<TLatchedInstallation>();
    TJobRequest request = MakeLatchedInstallJob(subject().Device(), *context().FCatalogController, map, strategy);
    // The record is listed under the request's id before the request is queued.
    Presenter->JobEvents().AddJob(request.Id(), CreateJobProgress("MAP_ALPS", "Install MAP_ALPS", qtDevice));
    context().FJobQueue->Enqueue(std::move(request));
    // Waits until the latched job is inside its work and its single entry shows it as active.
    ASSERT_TRUE(RunUntil([&] {
        return strategy->Entered.load() && entries().size() == 1 && entries().front()->DOJobProgress()->IsActive;
    }));

    // The question is a scripted modal: inside it the job is released and allowed to end, then the
    // alert clock is advanced by 60000 before Yes is clicked.
    Runner.Expect("FormCallBack", [&](QDialog& Dialog) {
        EXPECT_EQ(Dialog.windowTitle(), Text("String_Callback_Abort_Running_Job_Caption"));
        strategy->Release();
        EXPECT_TRUE(RunUntil([&] { return entries().empty(); })) << "the job did not end";
        // The user reads the question for a while.
        Clock->Advance(60000);
        ModalScript::Click(Dialog, "btnYes");
    });
    QToolButton* cancel = entries().front()->ProgressCancelButton();
    // Pressing and releasing the entry's cancel button opens the question while the job still
    // runs.
    QTest::mousePress(cancel, Qt::LeftButton);
    QTest::mouseRelease(cancel, Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return Runner.Results().size() == 1; }));

    // Although Yes was answered, the completed install is recorded, and exactly one alert shows
    // the success note with the map's name and version.
    EXPECT_TRUE(map->IsAvailableOn(mtlPDA)) << "the completed install was not recorded";
    const QList<TAlertWindow*> alerts = Actions->Alerts().Shown();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front()->LabelCaption->text(), Text("Title_Note"));
    EXPECT_EQ(alerts.front()->LabelText->text(),
              FormatText(Text("String_Installation_Successful"),
                         {ItemDisplayNameWithVersion(TFCParameter::Instance(), map)}));
}
