// The way out: IsCloseOK, CloseRequest, ExitView, what reaches the presenter afterwards, and its
// destruction without ExitView.
#include "MainPresenterFixture.h"
#include "app/main/UMainLifecycle.h"
#include "app/requests/UMainJobEvents.h"

#include "device/controller/UCatalogController.h"
#include "foundation/RegMonitor.h"
#include "support/MockPresenters.h"

#include <QDir>
#include <QFileInfo>

using ::testing::_;
using ::testing::NiceMock;

// All exit tests start as non-first runs. shown() creates and shows the presenter, then clears the
// dialogs so each test counts only its own.
class MainPresenterExitTest : public MainPresenterTest {
protected:
    void SetUp() override {
        MainPresenterTest::SetUp();
        TFCParameter::Instance().SetFirstStart(false);
    }
    TMainPresenter& shown() {
        create();
        Presenter->Show(nullptr);
        Dialogs->Shown.clear();
        return *Presenter;
    }
    // Lists a mapping for each job id, in order.
    void listJobs(std::initializer_list<TJobId> Jobs) {
        // Mappings are added with no progress item; exit aborts them in the reverse of this order.
        for (TJobId job : Jobs)
            Presenter->JobEvents().Mappings()->Add(job, nullptr);
    }
};

// The close is refused while either queue holds a job, and while the backup manager has work (a
// backup, restore or deletion running, also after its wizard was closed): jobs say so first.
TEST_F(MainPresenterExitTest, CloseIsRefusedWhileEitherQueueHoldsAJobOrTheBackupManagerWorks) {
    // Device and Internet are the queued job counts, and Message is the text key expected in the
    // refusal. A row with one device job and a busy backup manager expects
    // String_Application_Busy, because the jobs are asked first.
    struct TCase {
        int Device, Internet;
        // What the backup manager answers; empty while it has nothing to do.
        QString BackupBusy;
        bool CloseOK;
        const char* Message;
    };
    const QString backupBusy = Text("String_Backup_Manager_Restore_Busy");
    const TCase cases[] = {
        {0, 0, {}, true, nullptr},
        {1, 0, {}, false, "String_Application_Busy"},
        {0, 1, {}, false, "String_Application_Busy"},
        {2, 3, {}, false, "String_Application_Busy"},
        {0, 0, backupBusy, false, "String_Backup_Manager_Restore_Busy"},
        {1, 0, backupBusy, false, "String_Application_Busy"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Device << " device jobs, " << c.Internet << " internet jobs, backup \""
                                          << c.BackupBusy.toStdString() << "\"");
        Dialogs = std::make_shared<TFakeDialogs>();
        Window = std::make_shared<TFakeWindowFactory>();
        Closed.clear();
        shown();
        auto backup = std::make_shared<NiceMock<TMockPresenter>>();
        // The mock fills Busy with the row's text and allows the close only when that text is
        // empty.
        ON_CALL(*backup, IsCloseOK(_)).WillByDefault([&c](QString& Busy) {
            Busy = c.BackupBusy;
            return c.BackupBusy.isEmpty();
        });
        Presenter->SetBackupManager(backup);
        Queue->Counts = {c.Device, c.Internet};
        // A refused close shows the current actions exactly once per row.
        EXPECT_CALL(Window->MainView, ShowCurrentActions()).Times(c.CloseOK ? 0 : 1);

        // Starting from "stale" proves that an allowed close clears the text.
        QString busy = "stale";
        EXPECT_EQ(Presenter->IsCloseOK(busy), c.CloseOK);
        EXPECT_EQ(busy, c.CloseOK ? QString() : Text(c.Message));
        EXPECT_EQ(Presenter->CloseRequest(nullptr), c.CloseOK);
        if (c.CloseOK) {
            EXPECT_TRUE(Dialogs->Shown.empty());
            EXPECT_EQ(Closed, QList<IPresenterMain*>{Presenter.get()});
        } else {
            ASSERT_EQ(Dialogs->Shown.size(), 1u);
            EXPECT_EQ(Dialogs->Shown[0].Title, Text("String_Application_Busy_Caption"));
            EXPECT_EQ(Dialogs->Shown[0].Text, Text(c.Message));
            EXPECT_TRUE(Closed.isEmpty());
        }
        ::testing::Mock::VerifyAndClearExpectations(&Window->MainView);
        Presenter.reset();
    }
}

// Exit stops the queues first and then aborts the listed jobs from last to first. The job queue
// pointer is cleared both in the context and in the services.
TEST_F(MainPresenterExitTest, ExitStopsTheQueuesAndAbortsTheListedJobsLastToFirst) {
    shown();
    listJobs({11, 12, 13});
    EXPECT_EQ(Presenter->ExitView(false), 0);
    EXPECT_EQ(*QueueLog, (QStringList{"stop", "abort 13", "abort 12", "abort 11"}));
    EXPECT_EQ(context().FJobQueue, nullptr);
    EXPECT_EQ(context().Env.Services.JobQueue, nullptr);
}

TEST_F(MainPresenterExitTest, AbortingADownloadFinishesItsChainedInstallWhichIsThenSkipped) {
    shown();
    // The install is listed before the download it follows; aborting the download ends the
    // install, whose end handler removes its mapping.
    listJobs({21, 22});
    TAvailableJobProgressMappingItems& mappings = *Presenter->JobEvents().Mappings();
    // Aborting 22 removes the mapping of 21, so the loop finds 21 gone and the log holds only one
    // abort.
    Queue->OnAbort[22] = [&] { mappings.Remove(mappings.GetMappingForJob(21)); };
    Presenter->ExitView(false);
    EXPECT_EQ(*QueueLog, (QStringList{"stop", "abort 22"}));
}

TEST_F(MainPresenterExitTest, AThrowingAbortLeavesTheOthersAborted) {
    shown();
    listJobs({31, 32, 33});
    // Job 32 throws on abort; 31 is still aborted and ExitView still returns 0.
    Queue->Throwing = {32};
    EXPECT_EQ(Presenter->ExitView(false), 0);
    EXPECT_EQ(*QueueLog, (QStringList{"stop", "abort 33", "abort 32", "abort 31"}));
}

// Exit writes the settings to the hive, frees the controller and stops using the window's main and
// progress views. A second exit returns 0.
TEST_F(MainPresenterExitTest, ExitSavesTheSettingsFreesTheControllerAndLetsGoOfTheWindow) {
    shown();
    TFCParameter::Instance().SetIgnoreOSWarning(true);
    Presenter->ExitView(false);
    TRegistry registry(rkCurrentUser);
    ASSERT_TRUE(registry.OpenKeyReadOnly("Software\\Trekora\\Trekora"));
    EXPECT_TRUE(registry.ReadBool("IgnoreWarningOSNotSupported"));
    EXPECT_EQ(context().FCatalogController, nullptr);
    EXPECT_EQ(context().Env.Services.CatalogController, nullptr);
    EXPECT_NE(Presenter->MainView(), &Window->MainView);
    EXPECT_NE(context().Views.FProgressView, &Window->ProgressView);
    // A second exit finds nothing more to do.
    EXPECT_EQ(Presenter->ExitView(false), 0);
}

// The settings are written before anything is waited for: a job's abort, which may wait for its
// worker, already finds them in the hive (a session that ends the process meanwhile loses nothing).
TEST_F(MainPresenterExitTest, ExitSavesTheSettingsBeforeItAbortsAnyJob) {
    shown();
    listJobs({41, 42});
    TFCParameter::Instance().SetIgnoreOSWarning(true);
    QList<bool> savedAtAbort;
    for (const TJobId job : {41, 42})
        Queue->OnAbort[job] = [&savedAtAbort] {
            TRegistry registry(rkCurrentUser);
            savedAtAbort << (registry.OpenKeyReadOnly("Software\\Trekora\\Trekora") &&
                             registry.ValueExists("IgnoreWarningOSNotSupported") &&
                             registry.ReadBool("IgnoreWarningOSNotSupported"));
        };
    EXPECT_EQ(Presenter->ExitView(false), 0);
    EXPECT_EQ(savedAtAbort, (QList<bool>{true, true}));
}

// The hive file is replaced by a directory so saving fails. The controller is still freed and the
// window released, and one error dialog is shown.
TEST_F(MainPresenterExitTest, ControllerIsFreedAlsoWhenSavingFails) {
    shown();
    const QString hive = TRegistry::HiveFilePath(rkCurrentUser);
    ASSERT_TRUE(QFile::remove(hive));
    ASSERT_TRUE(QDir().mkpath(hive));
    EXPECT_EQ(Presenter->ExitView(false), 0);
    EXPECT_EQ(context().FCatalogController, nullptr);
    EXPECT_NE(Presenter->MainView(), &Window->MainView);
    // The user is told that this session's changes are lost; what stood there stays.
    ASSERT_EQ(Dialogs->Shown.size(), 1u);
    EXPECT_EQ(Dialogs->Shown[0].Title, Text("Title_Error"));
    // The message starts with the first line of the not-saved text and names the hive path. The
    // directory is left in place.
    EXPECT_TRUE(Dialogs->Shown[0].Text.startsWith(Text("String_Settings_Not_Saved").section('\n', 0, 0)))
        << Dialogs->Shown[0].Text.toStdString();
    EXPECT_TRUE(Dialogs->Shown[0].Text.contains(hive)) << "the reason names the file";
    EXPECT_TRUE(QFileInfo(hive).isDir());
}

// After exit the subject is detached and the monitor is inactive. Device, media and registry
// events and the view's own calls then cause no selection and no search-path change, a close
// request succeeds without closing anything, and backup is refused.
TEST_F(MainPresenterExitTest, NothingReachesAnExitedPresenter) {
    shown();
    ASSERT_TRUE(Presenter->Lifecycle().RegMonitor()->Active());
    Presenter->ExitView(false);
    EXPECT_EQ(Presenter->Lifecycle().StateSubject(), nullptr);
    EXPECT_FALSE(Presenter->Lifecycle().RegMonitor()->Active());
    Allowed->Selections.clear();

    // A device event, a media event, a registry change and the view's own calls.
    plugVolume(Drives, "card", "Letter=F\nCapacity=64M\nUsb=reader\n", {{"Version.DLL", "x"}});
    Volumes::rescan();
    subject().HandleEvent(etUSBMediumArrived, QChar('F'));
    TRemovableDrives::Instance().RefreshRemovableDrives();
    TRegistry registry(rkCurrentUser);
    ASSERT_TRUE(registry.OpenKey("Software\\Trekora\\Trekora", true));
    registry.WriteString("SearchPaths", "\"/elsewhere/\"");
    // Gives queued events and any registry notification time to be delivered before checking that
    // none had an effect.
    RunFor(std::chrono::milliseconds(400));
    Presenter->SelectionChanged();
    Presenter->RefreshCurrentView();
    Presenter->UpdateObserver();
    Presenter->Show(nullptr);
    EXPECT_TRUE(Allowed->Selections.empty());
    EXPECT_FALSE(Presenter->Lifecycle().SearchPathChanged());
    EXPECT_TRUE(Presenter->CloseRequest(nullptr));
    EXPECT_TRUE(Closed.isEmpty());
    EXPECT_FALSE(Presenter->IsBackupAllowed());
}

// Destruction without ExitView releases the plugin host before the plugin manager, and uploads map
// reports before releasing the newest-maps service.
TEST_F(MainPresenterExitTest, DestructionWithoutExitDetachesAndFreesInOrder) {
    shown();
    Presenter.reset();
    EXPECT_EQ(Plugins->Calls, (QStringList{"CreateHost", "RefreshPluginList", "ReleaseHost", "ReleasePluginManager"}));
    EXPECT_EQ(NewestMaps->Calls, (QStringList{"UploadMapReports", "Release"}));
    // Freed, detached and unhooked: the subject's events and destruction and the drive list's
    // events reach nothing (AddressSanitizer watches).
    plugVolume(Drives, "card", "Letter=F\nCapacity=64M\nUsb=reader\n", {{"Version.DLL", "x"}});
    Volumes::rescan();
    subject().HandleEvent(etUSBMediumArrived, QChar('F'));
    TRemovableDrives::Instance().RefreshRemovableDrives();
    // The subject is destroyed after the presenter, so its destruction must reach nothing that is
    // already freed.
    freeSubject();
}

// Backup is allowed only with a connected device, both queues empty and no firmware window open.
TEST_F(MainPresenterExitTest, IsBackupAllowedTable) {
    struct TCase {
        bool Device;
        TQueuedJobCounts Jobs;
        bool FirmwareWindow;
        bool Allowed;
    };
    const TCase cases[] = {
        {false, {0, 0}, false, false}, {true, {0, 0}, false, true}, {true, {1, 0}, false, false},
        {true, {0, 1}, false, false},  {true, {0, 0}, true, false},
    };
    connectDevice();
    shown();
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "device " << c.Device << " jobs " << c.Jobs.Device << "/"
                                          << c.Jobs.Internet << " firmware " << c.FirmwareWindow);
        // Rows without a device unplug the flash, and the device is connected again afterwards so
        // the following rows start with it.
        if (!c.Device) {
            Drives.unplug("flash");
            Volumes::rescan();
        }
        EXPECT_EQ(subject().CheckForConnectedDevice(), c.Device ? ctMassStorage : ctNone);
        Queue->Counts = c.Jobs;
        Updates->FirmwareWindowOpen = c.FirmwareWindow;
        EXPECT_EQ(Presenter->IsBackupAllowed(), c.Allowed);
        if (!c.Device)
            connectDevice();
    }
}
