// The application's terminate request.
#include "app/core/UTerminateRequest.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

TEST(TerminateRequest, SetBeforeTheLoopAndEndsARunningLoop) {
    ResetApplicationTerminateRequest();
    // Before exec() nothing runs: only the flag tells.
    RequestApplicationTerminate();
    EXPECT_TRUE(IsApplicationTerminateRequested());
    ResetApplicationTerminateRequest();
    EXPECT_FALSE(IsApplicationTerminateRequested());

    // While the loop runs it also ends it; the guard timer fails the test instead of hanging.
    bool guardFired = false;
    QTimer::singleShot(0, [] { RequestApplicationTerminate(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guardFired = true;
        QCoreApplication::exit(1);
    });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(guardFired);
    EXPECT_TRUE(IsApplicationTerminateRequested());
    ResetApplicationTerminateRequest();
}
