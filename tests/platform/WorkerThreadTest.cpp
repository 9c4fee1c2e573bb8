/*
 * Tests TWorkerThread's life cycle. Start runs Execute once on its own thread, Synchronize calls
 * run on the user-interface thread, and WaitFor serves them. The end handler follows, and a
 * std::shared_ptr owner decides when the object is freed.
 */
#include "platform/UUiBridge.h"
#include "platform/UWorkerThread.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace {
constexpr auto Patience = TestPatience;

bool onUiThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}
} // namespace

namespace {
// Shared by the test and the thread so the results outlive the thread. Fields written on the
// worker are atomic; the others are written only in calls the tests expect on the user-interface
// thread.
struct TThreadProbe {
    std::atomic<int> Executions{0};
    std::atomic<bool> SawTerminated{false};
    std::atomic<bool> Destroyed{false};
    int SynchronizedCalls = 0;
    bool EndHandlerOnUi = false;
    bool EndAfterCalls = false;
};

class TProbeThread : public TWorkerThread {
public:
    explicit TProbeThread(std::shared_ptr<TThreadProbe> Probe) : FProbe(std::move(Probe)) {}
    ~TProbeThread() override { FProbe->Destroyed.store(true); }

protected:
    void Execute() override {
        FProbe->Executions.fetch_add(1);
        // Records whether Terminate had already been requested when Execute began.
        FProbe->SawTerminated.store(Terminated());
        for (int i = 0; i < 5; ++i)
            Synchronize([p = FProbe] { ++p->SynchronizedCalls; });
    }

private:
    std::shared_ptr<TThreadProbe> FProbe;
};
} // namespace

// Waiting on the user-interface thread for a thread that makes synchronised calls must not hang;
// the end handler comes after the calls, on the user-interface thread.
TEST(WorkerThread, WaitForServesTheThreadsCalls) {
    auto probe = std::make_shared<TThreadProbe>();
    auto thread = std::make_shared<TProbeThread>(probe);
    thread->SetOnTerminate([probe](TWorkerThread*) {
        probe->EndHandlerOnUi = onUiThread();
        probe->EndAfterCalls = probe->SynchronizedCalls == 5;
    });
    thread->Start();
    // The second Start is ignored: Executions stays 1.
    thread->Start();
    thread->WaitFor();
    EXPECT_TRUE(thread->Finished());
    thread.reset();
    EXPECT_EQ(probe->Executions.load(), 1);
    EXPECT_TRUE(probe->EndHandlerOnUi);
    EXPECT_TRUE(probe->EndAfterCalls);
}

TEST(WorkerThread, SelfFreeingThreadFreesItselfAfterItsEndHandler) {
    auto probe = std::make_shared<TThreadProbe>();
    auto thread = std::make_shared<TProbeThread>(probe);
    bool destroyedBeforeHandler = true;
    thread->SetOnTerminate([&](TWorkerThread*) { destroyedBeforeHandler = probe->Destroyed.load(); });
    thread->Start();
    // The only outside reference is dropped while the thread may still be running.
    thread.reset();
    ASSERT_TRUE(UiBridge::waitFor([&] { return probe->Destroyed.load(); }, Patience));
    EXPECT_FALSE(destroyedBeforeHandler);
}

// An owner that keeps its reference past the end handler frees the thread itself.
TEST(WorkerThread, EndHandlerMayTakeOverFreeing) {
    auto probe = std::make_shared<TThreadProbe>();
    auto thread = std::make_shared<TProbeThread>(probe);
    thread->Terminate();
    thread->Start();
    thread->WaitFor();
    EXPECT_FALSE(probe->Destroyed.load());
    // Terminate before Start does not keep Execute from running; it only sets the flag that
    // Execute reads.
    EXPECT_TRUE(probe->SawTerminated.load());
    thread.reset();
    // The object is freed at once when the test drops the last reference.
    EXPECT_TRUE(probe->Destroyed.load());
}

TEST(WorkerThread, NeverStartedThreadIsFreedWithoutRunning) {
    auto probe = std::make_shared<TThreadProbe>();
    auto thread = std::make_shared<TProbeThread>(probe);
    // WaitFor on a thread that was never started returns without running it.
    thread->WaitFor();
    thread.reset();
    EXPECT_EQ(probe->Executions.load(), 0);
}

// Only a thread some std::shared_ptr owns can keep itself alive while it runs: any other is refused.
TEST(WorkerThread, StartRefusesAThreadNoCountedReferenceOwns) {
    auto probe = std::make_shared<TThreadProbe>();
    TProbeThread thread(probe);
    // Start needs a counted owner; on a stack object it throws std::bad_weak_ptr before anything
    // runs.
    EXPECT_THROW(thread.Start(), std::bad_weak_ptr);
    EXPECT_FALSE(thread.Started());
    EXPECT_EQ(probe->Executions.load(), 0);
}
