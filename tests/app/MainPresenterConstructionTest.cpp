// Construction: the first half of the start sequence, the operating-system warning, the catalogue
// that cannot be loaded and the registry monitor.
#include "MainPresenterFixture.h"
#include "app/main/UMainLifecycle.h"

#include "app/requests/UMainFirmwareUpdate.h"
#include "device/controller/UCatalogController.h"
#include "foundation/RegMonitor.h"

#include <QDir>
#include <limits>

namespace {
// Counts the entries in /proc/self/task. On Linux each thread of this process has one directory
// there, so the count shows which threads the real job queues start and whether they all end
// again.
int ThreadCount() {
    return static_cast<int>(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}
} // namespace

// With FirstStart switched off, construction runs only up to the window. It shows the splash with
// two status texts, updates the breaking records from the device before cleaning those of local
// items, creates the plugin host and loads the catalogue. It creates no window and shows no
// dialog.
TEST_F(MainPresenterTest, ConstructionRunsTheFirstHalfInOrder) {
    TFCParameter::Instance().SetFirstStart(false);
    create();
    EXPECT_FALSE(IsApplicationTerminateRequested());
    EXPECT_EQ(Screens->Calls, (QStringList{"show splash", "splash " + Text("String_Splash_Screen_Check_Catalog"),
                                           "splash " + Text("String_Splash_Screen_Start")}));
    EXPECT_EQ(Updates->Calls, (QStringList{"UpdateBreakingFromDevice", "CleanBreakingEntriesOfLocalItems"}));
    EXPECT_EQ(Plugins->Calls, (QStringList{"CreateHost", "RefreshPluginList"}));
    ASSERT_NE(context().FCatalogController, nullptr);
    EXPECT_TRUE(subject().HasApplicationState(asCatalogLoaded));
    EXPECT_EQ(Presenter->Lifecycle().StateSubject(), &subject());
    EXPECT_NE(Presenter->UpdateState().FUpdateInfos, nullptr);
    // Construction creates the operating-system update timer but does not start it. Its interval
    // is the configured seconds times 1000.
    ASSERT_NE(Presenter->UpdateState().FTimerOSUpdate, nullptr);
    EXPECT_FALSE(Presenter->UpdateState().FTimerOSUpdate->isActive());
    EXPECT_EQ(Presenter->UpdateState().FTimerOSUpdate->interval(),
              TFCParameter::Instance().OSUpdateTimeoutSeconds() * 1000);
    EXPECT_EQ(Window->Created, 0);
    EXPECT_TRUE(Dialogs->Shown.empty());
}

// TimeoutMilliseconds multiplies by 1000 and clamps the result to the int range. 2147483 s gives
// 2147483000 ms, just below the int maximum of 2147483647. 2147484 s would give 2147484000 ms, so
// it is clamped to the maximum. Negative seconds give 0.
TEST(FirmwareUpdateTimeout, SecondsBecomeATimerIntervalWithoutOverflow) {
    const int most = std::numeric_limits<int>::max();
    const std::pair<int, int> cases[] = {{500, 500000}, {0, 0}, {2147483, 2147483000}, {2147484, most}, {3000000, most},
                                         {most, most},  {-5, 0}};
    for (const auto& [seconds, milliseconds] : cases)
        EXPECT_EQ(TimeoutMilliseconds(seconds), milliseconds) << seconds;
}

// With the catalogue file gone, construction shows exactly one error message, requests
// termination, attaches no state subject, creates no registry monitor, window or plugin host, and
// still leaves no thread behind.
TEST_F(MainPresenterTest, MissingCatalogueEndsTheRunWithoutWindowObserverOrThreads) {
    QFile::remove(Download.file("Cat5.xml"));
    const int threadsBefore = ThreadCount();
    int threadsWhileAlive = 0;
    {
        TMainPresenterEnvironment env = environment();
        // Without a job queue factory the presenter builds its real queues, whose dispatcher
        // threads this test counts.
        env.MakeJobQueue = nullptr; // the real queues with their dispatcher threads
        Presenter = TMainPresenter::Create(std::move(env), {});
        // The count is taken while the presenter still holds its queues. It must be at least two
        // threads above the starting count.
        threadsWhileAlive = ThreadCount();
    }
    ASSERT_EQ(Dialogs->Shown.size(), 1u);
    EXPECT_EQ(Dialogs->Shown[0].Kind, "message");
    EXPECT_EQ(Dialogs->Shown[0].Title, Text("Title_Error"));
    EXPECT_EQ(Dialogs->Shown[0].Text, Text("String_Error_NoCatalogFile"));
    EXPECT_FALSE(Dialogs->Shown[0].Text.isEmpty());
    EXPECT_TRUE(IsApplicationTerminateRequested());
    EXPECT_EQ(Presenter->Lifecycle().StateSubject(), nullptr);
    EXPECT_EQ(Presenter->Lifecycle().RegMonitor(), nullptr);
    EXPECT_TRUE(Plugins->Calls.isEmpty());
    EXPECT_EQ(Window->Created, 0);
    EXPECT_GE(threadsWhileAlive, threadsBefore + 2);

    // Destroying the presenter must join every thread it started, so the count falls back to the
    // starting value.
    Presenter.reset();
    EXPECT_EQ(ThreadCount(), threadsBefore);
    // Never attached: an event of the subject reaches nothing (AddressSanitizer watches).
    subject().HandleEvent(etUSBMediumArrived, QChar('F'));
}

// Each row is one run with the operating system reported as unsupported. IgnoreOSWarning is the
// setting before the run, and Next and Checked are the user's answer. Asked says whether the
// question appears, RunsOn whether the start continues, and IgnoreAfterwards is the expected
// setting after the run.
TEST_F(MainPresenterTest, OperatingSystemWarning) {
    struct TCase {
        bool IgnoreOSWarning;
        bool Next;
        bool Checked;
        bool WindowExists;
        bool Asked;
        bool RunsOn;
        bool IgnoreAfterwards;
    };
    // Worked rows: not ignored, Next with the box ticked asks, runs on and stores the ignore
    // setting. Close with the box ticked asks and ends the run, and the setting stays off, so the
    // tick only counts together with Next.
    const TCase cases[] = {
        {true, false, false, false, false, true, true},  {false, true, true, false, true, true, true},
        {false, true, false, false, true, true, false},  {false, false, true, false, true, false, false},
        {false, false, false, true, true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ignore " << c.IgnoreOSWarning << " next " << c.Next << " checked "
                                          << c.Checked << " window " << c.WindowExists);
        // Fresh fakes and a cleared terminate request for each row, so dialogs, screens, hides or
        // a termination from the previous row cannot leak into this one.
        ResetApplicationTerminateRequest();
        Dialogs = std::make_shared<TFakeDialogs>();
        Screens = std::make_shared<TFakeStartScreens>();
        Window = std::make_shared<TFakeWindowFactory>();
        Window->SetExists(c.WindowExists);
        Dialogs->Answers.push_back({c.Next, c.Checked});
        TFCParameter::Instance().SetIgnoreOSWarning(c.IgnoreOSWarning);
        // The fixture reports the operating system as unsupported, which is what triggers the
        // warning path.
        OSSupported = false;
        create();

        ASSERT_EQ(Dialogs->Shown.size(), c.Asked ? 1u : 0u);
        if (c.Asked) {
            const TFakeDialogs::TShown& q = Dialogs->Shown[0];
            EXPECT_EQ(q.Kind, "question");
            EXPECT_EQ(q.Title, Text("Title_Warning"));
            EXPECT_EQ(q.Text, Text("String_OS_Not_Supported_Text"));
            EXPECT_EQ(q.YesCaption, Text("String_OS_Not_Supported_Button_Next"));
            EXPECT_EQ(q.NoCaption, Text("String_OS_Not_Supported_Button_Close"));
            EXPECT_EQ(q.CheckboxCaption, Text("String_OS_Not_Supported_Checkbox"));
        } else {
            // When no question was expected, the queued answer is never taken, so it is dropped
            // here.
            Dialogs->Answers.clear();
        }
        EXPECT_EQ(TFCParameter::Instance().IgnoreOSWarning(), c.IgnoreAfterwards);
        EXPECT_EQ(IsApplicationTerminateRequested(), !c.RunsOn);
        EXPECT_EQ(context().FCatalogController != nullptr, c.RunsOn);
        EXPECT_EQ(Presenter->Lifecycle().StateSubject() != nullptr, c.RunsOn);
        if (!c.RunsOn) {
            // A stopped run records only the splash fade-out, and it hides the window once if one
            // exists.
            EXPECT_EQ(Screens->Calls, QStringList{"fade out"});
            EXPECT_EQ(Window->Hides, c.WindowExists ? 1 : 0);
        }
        // The presenter is destroyed before the next row so each create starts from nothing.
        Presenter.reset();
    }
}

// The key is absent beforehand. Construction creates it under the current user, and the monitor
// watches it, including its subkeys, and is active.
TEST_F(MainPresenterTest, MonitorWatchesAKeyItCreatesOnFirstStart) {
    ASSERT_FALSE(TRegistry(rkCurrentUser).KeyExists("Software\\Trekora\\Trekora"));
    create();
    ASSERT_NE(Presenter->Lifecycle().RegMonitor(), nullptr);
    EXPECT_TRUE(Presenter->Lifecycle().RegMonitor()->Active());
    EXPECT_EQ(Presenter->Lifecycle().RegMonitor()->RootKey(), rkCurrentUser);
    EXPECT_EQ(Presenter->Lifecycle().RegMonitor()->Key(), "Software\\Trekora\\Trekora");
    EXPECT_TRUE(Presenter->Lifecycle().RegMonitor()->MonitorSubkeys());
}

TEST_F(MainPresenterTest, UnwritableHiveRunsOnWithoutMonitor) {
    // A directory at the hive file's path makes the hive unwritable. Construction still goes on:
    // the monitor object exists but stays inactive, and the subject and catalogue are set up.
    ASSERT_TRUE(QDir().mkpath(TRegistry::HiveFilePath(rkCurrentUser)));
    create();
    EXPECT_FALSE(IsApplicationTerminateRequested());
    ASSERT_NE(Presenter->Lifecycle().RegMonitor(), nullptr);
    EXPECT_FALSE(Presenter->Lifecycle().RegMonitor()->Active());
    EXPECT_EQ(Presenter->Lifecycle().StateSubject(), &subject());
    EXPECT_NE(context().FCatalogController, nullptr);
}
