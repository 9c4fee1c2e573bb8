// The presenter's teardown while an install runs: however the run ended (its exit ran or not, the
// job listed or not), the job is aborted and waited for before the catalogue it reads goes; an
// install that never ends is let go of after the queue's patience and does not hold the exit.
#include "InstallJobsFixture.h"
#include "LatchedInstallation.h"

#include "device/jobs/UJobThread.h"
#include "platform/URegistry.h"
#include "platform/UUiBridge.h"

#include <atomic>
#include <thread>

namespace {

struct TTeardownCase {
    const char* Name;
    // ExitView ran before the presenter was dropped.
    bool Exited;
    // The presenter lists the job with a progress record.
    bool Listed;
};

// An install of the device that enters its strategy and stays there until the strategy is released.
class StuckInstallTest : public InstallJobsTest {
protected:
    void startStuckInstall(const std::shared_ptr<TLatchedInstallation>& Strategy, bool Listed,
                           std::weak_ptr<TWorkerThread>& Worker) {
        TJobRequest request =
            MakeLatchedInstallJob(subject().Device(), *context().FCatalogController, find("MAP_ALPS"), Strategy);
        const TJobId id = request.Id();
        if (Listed)
            Presenter->JobEvents().AddJob(id, CreateJobProgress("MAP_ALPS", "Install MAP_ALPS", qtDevice));
        RealQueue->Enqueue(std::move(request));
        ASSERT_TRUE(RunUntil([&] { return Strategy->Entered.load(); }));
        const TJobHandle job = RealQueue->FindJob(id);
        ASSERT_NE(job, nullptr);
        Worker = const_cast<TPendingJob&>(*job).JobThread()->weak_from_this();
    }
};

class MainPresenterTeardownTest : public StuckInstallTest, public ::testing::WithParamInterface<TTeardownCase> {
protected:
    void SetUp() override {
        StuckInstallTest::SetUp();
        // The window keeps the progress records it is handed, as the real one does.
        recordViews();
    }
};

} // namespace

TEST_P(MainPresenterTeardownTest, ARunningInstallEndsBeforeTheCatalogueGoes) {
    device();
    start(true);
    auto strategy = std::make_shared<TLatchedInstallation>();
    std::weak_ptr<TWorkerThread> worker;
    ASSERT_NO_FATAL_FAILURE(startStuckInstall(strategy, GetParam().Listed, worker));

    // The install is let go through this thread's synchronised calls: only a teardown that waits for
    // the worker, serving those calls meanwhile, lets it go before the teardown has returned.
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        UiBridge::synchronize([&] {
            strategy->Release();
            released = true;
        });
    });
    if (GetParam().Exited) {
        EXPECT_EQ(Presenter->ExitView(false), 0);
    }
    Presenter.reset();
    EXPECT_TRUE(released.load()) << "the teardown did not wait for the job";
    EXPECT_TRUE(worker.expired()) << "the worker still runs after the teardown";

    // Whatever the teardown did, the worker is let go now (and reaches nothing freed).
    EXPECT_TRUE(RunUntil([&] { return released.load(); }));
    releaser.join();
    EXPECT_TRUE(RunUntil([&] { return worker.expired(); }));
}

INSTANTIATE_TEST_SUITE_P(Ends, MainPresenterTeardownTest,
                         ::testing::Values(TTeardownCase{"DroppedWithoutItsExit", false, true},
                                           TTeardownCase{"DroppedWithoutItsExitUnlisted", false, false},
                                           TTeardownCase{"ExitedUnlisted", true, false}),
                         [](const ::testing::TestParamInfo<TTeardownCase>& Info) { return Info.param.Name; });

// The program ends while an install is stuck in a call that never returns (a card that does not
// answer, ignoring the request to stop): the exit saves the settings, lets go of the job after the
// queue's patience and completes. The install, let go of later, still reads a catalogue that is
// there (AddressSanitizer watches) and reaches nobody.
TEST_F(StuckInstallTest, TheExitCompletesWhileAnInstallNeverEnds) {
    recordViews();
    device();
    start(true);
    auto strategy = std::make_shared<TLatchedInstallation>();
    std::weak_ptr<TWorkerThread> worker;
    ASSERT_NO_FATAL_FAILURE(startStuckInstall(strategy, true, worker));
    RealQueue->SetEndPatience(std::chrono::milliseconds(50));
    TFCParameter::Instance().SetIgnoreOSWarning(true);

    // Should the exit wait for the install after all, the install is let go once the test's patience
    // is over, and the check below fails instead of the test hanging.
    std::atomic<bool> exited{false};
    std::atomic<bool> letGo{false};
    std::thread releaser([&] {
        (void)UiBridge::waitFor([&] { return exited.load(); }, TestPatience);
        letGo = true;
        strategy->Release();
    });
    EXPECT_EQ(Presenter->ExitView(false), 0);
    exited = true;
    const bool letGoFirst = letGo.load();
    releaser.join();
    EXPECT_FALSE(letGoFirst) << "the exit waited for the install";
    TRegistry registry(rkCurrentUser);
    ASSERT_TRUE(registry.OpenKeyReadOnly("Software\\Trekora\\Trekora"));
    EXPECT_TRUE(registry.ReadBool("IgnoreWarningOSNotSupported"));

    // The install goes on from where it was held, and then goes by itself.
    EXPECT_TRUE(RunUntil([&] { return worker.expired(); }));
    Presenter.reset();
    EXPECT_TRUE(RunUntil([] { return TJobThread::LetGoRunning() == 0; }));
}
