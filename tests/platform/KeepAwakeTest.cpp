/*
 * Tests TKeepAwake against a mocked inhibit bus. The sleep request is answered with a descriptor
 * that must stay open while held, and the screen-saver request with a cookie that must be handed
 * back on release. Repeated calls in either direction reach the bus once, and a bus that answers
 * nothing still leaves the object marked held.
 */
#include "platform/UKeepAwake.h"
#include "support/MockInhibitBus.h"
#include "support/TestEnvironment.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

using ::testing::_;
using ::testing::Return;

namespace {
// The read end sees end-of-file once every copy of the write end (the sleep lock) is closed.
bool writeEndClosed(int readEnd) {
    char byte;
    return ::read(readEnd, &byte, 1) == 0;
}
} // namespace

TEST(KeepAwake, HoldsOneRequestAndReleasesBoth) {
    int pipeEnds[2];
    // The read end is non-blocking, so writeEndClosed gets an error instead of waiting while the
    // write end is open.
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK), 0);
    auto bus = std::make_unique<TMockInhibitBus>();
    auto* mock = bus.get();
    // TKeepAwake takes over the pipe's write end as the sleep lock and must close it on release.
    EXPECT_CALL(*mock, inhibitSleep(QString("Trekora"), _)).WillOnce(Return(pipeEnds[1]));
    EXPECT_CALL(*mock, inhibitScreenSaver(QString("Trekora"), _)).WillOnce(Return(std::optional<quint32>(42)));
    EXPECT_CALL(*mock, uninhibitScreenSaver(42u)).Times(1);

    TKeepAwake keepAwake(std::move(bus));
    keepAwake.disableStandby();
    keepAwake.disableStandby();
    EXPECT_TRUE(keepAwake.isHeld());
    EXPECT_FALSE(writeEndClosed(pipeEnds[0]));

    keepAwake.enableStandby();
    EXPECT_FALSE(keepAwake.isHeld());
    EXPECT_TRUE(writeEndClosed(pipeEnds[0]));
    keepAwake.enableStandby();
    ::close(pipeEnds[0]);
}

TEST(KeepAwake, NothingAnsweringIsSilent) {
    auto bus = std::make_unique<TMockInhibitBus>();
    EXPECT_CALL(*bus, inhibitSleep(_, _)).Times(2).WillRepeatedly(Return(-1));
    EXPECT_CALL(*bus, inhibitScreenSaver(_, _)).Times(2).WillRepeatedly(Return(std::nullopt));
    EXPECT_CALL(*bus, uninhibitScreenSaver(_)).Times(0);
    TKeepAwake keepAwake(std::move(bus));
    keepAwake.disableStandby();
    keepAwake.enableStandby();
    // Released, so the next request asks again.
    keepAwake.disableStandby();
    // After the release the second request asked the bus again, as the Times(2) expectations
    // require.
    EXPECT_TRUE(keepAwake.isHeld());
}

TEST(KeepAwake, RealBusWithoutAnyBusIsANoOp) {
    TempFolder nowhere;
    // Both bus addresses point at a socket that does not exist in an empty temporary folder.
    const ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + nowhere.file("no-bus"));
    const ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + nowhere.file("no-bus"));
    TKeepAwake keepAwake(MakeDBusInhibitBus());
    keepAwake.disableStandby();
    EXPECT_TRUE(keepAwake.isHeld());
    keepAwake.enableStandby();
    EXPECT_FALSE(keepAwake.isHeld());
}
