// Suspend and resume: the delay lock is held while awake, let go only after the suspend handler
// (also when it throws), and taken again after the wake; without a bus nothing happens.
#include "platform/UPowerEvents.h"
#include "support/FakeSleepNotices.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The fake notice bus shares its state with the test. Log refers into that state, so it is
// declared after Bus, which must be initialised first.
struct PowerEventsTest : ::testing::Test {
    std::shared_ptr<TFakeSleepNotices::TState> Bus = std::make_shared<TFakeSleepNotices::TState>();
    TPowerEvents Events{std::make_unique<TFakeSleepNotices>(Bus)};
    QStringList& Log = Bus->Log;

    // Starts with a suspend handler that logs and, if asked, throws, and a resume handler that
    // logs.
    void Start(bool ThrowOnSuspend = false) {
        Events.Start(
            [this, ThrowOnSuspend] {
                Log << QStringLiteral("suspend");
                if (ThrowOnSuspend)
                    throw std::runtime_error("presenter failed");
            },
            [this] { Log << QStringLiteral("resume"); });
    }
};

TEST_F(PowerEventsTest, LockIsHeldFromStartReleasedAfterSuspendAndRetakenBeforeResume) {
    Start();
    EXPECT_TRUE(Events.HoldsDelayLock());
    // Send(true) delivers a suspend notice and Send(false) a wake; each gives false when there is
    // no bus.
    ASSERT_TRUE(Bus->Send(true));
    EXPECT_FALSE(Events.HoldsDelayLock());
    ASSERT_TRUE(Bus->Send(false));
    EXPECT_TRUE(Events.HoldsDelayLock());
    // The lock is released after the suspend handler, and a new one is taken before the resume
    // handler runs.
    EXPECT_EQ(Log, QStringList({"take 10", "suspend", "release 10", "take 11", "resume"}));
}

TEST_F(PowerEventsTest, ThrowingSuspendStillReleasesTheLock) {
    Start(true);
    EXPECT_THROW(Bus->Send(true), std::runtime_error);
    EXPECT_FALSE(Events.HoldsDelayLock());
    EXPECT_EQ(Log, QStringList({"take 10", "suspend", "release 10"}));
}

TEST_F(PowerEventsTest, LockGoesWithTheEvents) {
    {
        TPowerEvents events{std::make_unique<TFakeSleepNotices>(Bus)};
        events.Start({}, {});
    }
    // Destroying the events releases the lock taken at start, even with empty handlers.
    EXPECT_EQ(Log, QStringList({"take 10", "release 10"}));
}

TEST_F(PowerEventsTest, WithoutABusNoLockAndNoNotice) {
    Bus->Bus = false;
    Start();
    EXPECT_FALSE(Events.HoldsDelayLock());
    EXPECT_FALSE(Bus->Send(true));
    EXPECT_TRUE(Log.isEmpty());
}

} // namespace
