/*
 * Tests the bridge that lets worker threads run calls on the user-interface thread. TBackground
 * starts a std::thread whose body calls UiBridge::synchronize, and the test waits with
 * UiBridge::waitFor or a QEventLoop until the thread reports done. The tests check where a call
 * runs, that the worker blocks until it has run, that exceptions travel back, that waits time out,
 * and that a served call may itself wait and serve nested calls.
 */
#include "platform/UUiBridge.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {
constexpr auto Patience = TestPatience;

bool onUiThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A thread running Body, with a flag the user-interface thread can wait for.
class TBackground {
public:
    // The thread starts inside the initializer; FDone is declared before FThread, so it exists
    // before the body can store to it.
    explicit TBackground(std::function<void()> Body)
        : FThread([this, Body = std::move(Body)] {
              Body();
              FDone.store(true);
              // The wake comes after FDone is set, so a waitFor on the user-interface thread
              // rechecks its condition and sees true.
              UiBridge::wake();
          }) {}
    // Joining keeps locals captured by reference alive until the body has returned.
    ~TBackground() { FThread.join(); }
    bool done() const { return FDone.load(); }

private:
    std::atomic<bool> FDone{false};
    std::thread FThread;
};
} // namespace

TEST(UiBridge, WorkerCallRunsOnUiThreadAndBlocksUntilRun) {
    bool ranOnUi = false;
    bool seenAfterReturn = false;
    TBackground worker([&] {
        UiBridge::synchronize([&] { ranOnUi = onUiThread(); });
        // This is read only after synchronize returns, so true here shows the worker stayed
        // blocked until the call had run.
        seenAfterReturn = ranOnUi;
    });
    ASSERT_TRUE(UiBridge::waitFor([&] { return worker.done(); }, Patience));
    EXPECT_TRUE(ranOnUi);
    EXPECT_TRUE(seenAfterReturn);
}

TEST(UiBridge, UiThreadCallRunsAtOnce) {
    bool ran = false;
    UiBridge::synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(UiBridge::isUiThread());
}

TEST(UiBridge, ExceptionOfTheCallReachesTheCaller) {
    std::string caught;
    TBackground worker([&] {
        try {
            UiBridge::synchronize([] { throw std::runtime_error("no card"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    });
    ASSERT_TRUE(UiBridge::waitFor([&] { return worker.done(); }, Patience));
    EXPECT_EQ(caught, "no card");
}

TEST(UiBridge, IdleEventLoopServesCalls) {
    QEventLoop loop;
    // Exit code 1 marks the timeout, so exec answering 0 shows the call ran from a plain event
    // loop.
    QTimer::singleShot(Patience, &loop, [&] { loop.exit(1); });
    bool ranOnUi = false;
    TBackground worker([&] {
        UiBridge::synchronize([&] {
            ranOnUi = onUiThread();
            loop.exit(0);
        });
    });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_TRUE(ranOnUi);
    ASSERT_TRUE(UiBridge::waitFor([&] { return worker.done(); }, Patience));
}

TEST(UiBridge, WaitForAnswersFalseAfterTimeout) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(UiBridge::waitFor([] { return false; }, 30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

// A call that itself waits for a second worker keeps serving that worker's calls, and knows whose
// call it is running.
TEST(UiBridge, NestedWaitInsideAServedCall) {
    // Atomic because the worker writes it while the user-interface thread reads it.
    std::atomic<std::thread::id> outerId;
    bool servingOuter = false;
    int innerCalls = 0;
    TBackground outer([&] {
        outerId = std::this_thread::get_id();
        UiBridge::synchronize([&] {
            servingOuter = UiBridge::isServingCallFrom(outerId.load());
            TBackground inner([&] {
                for (int i = 0; i < 3; ++i)
                    UiBridge::synchronize([&] { ++innerCalls; });
            });
            // This wait on the user-interface thread must keep serving the inner worker's three
            // calls while the outer worker stays blocked in synchronize.
            UiBridge::waitFor([&] { return inner.done(); });
        });
    });
    ASSERT_TRUE(UiBridge::waitFor([&] { return outer.done(); }, Patience));
    EXPECT_TRUE(servingOuter);
    EXPECT_EQ(innerCalls, 3);
    EXPECT_FALSE(UiBridge::isServingCallFrom(outerId.load()));
}
