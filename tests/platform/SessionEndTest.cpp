/*
 * Checks that TSessionEnd turns SIGTERM, SIGHUP and SIGINT into one SessionEnding emission, made
 * from the Qt event loop and not from inside the handler. It also checks that the watcher reports
 * which signal arrived and puts the earlier handlers back when it is destroyed. A forked child
 * exercises InstallSessionEndSignals directly. There the first signal arrives as one byte on the
 * returned pipe, and a second signal that no event loop has handled ends the process with status
 * 128 plus its number.
 */
#include "platform/USessionEnd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A null new action makes sigaction only report the current disposition into now, so the query
// changes nothing.
sighandler_t currentHandler(int Signal) {
    struct sigaction now {};
    ::sigaction(Signal, nullptr, &now);
    return now.sa_handler;
}

TEST(SessionEnd, ASignalIsAnnouncedOnceInTheEventLoopAndTheOldHandlersComeBack) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        // Saved so that after the watcher's scope ends the test can prove the exact previous
        // handler came back.
        const sighandler_t before = currentHandler(signal);
        int announced = 0;
        {
            TSessionEnd watcher;
            QObject::connect(&watcher, &TSessionEnd::SessionEnding, [&announced] { ++announced; });
            EXPECT_NE(currentHandler(signal), before);
            ASSERT_EQ(::raise(signal), 0);
            // Nothing runs in the handler itself: the loop announces it.
            EXPECT_EQ(announced, 0);
            // Delivery is asynchronous, so the loop is pumped in 20 ms waits until the
            // announcement arrives or 20 seconds pass.
            QDeadlineTimer deadline(20000);
            while (announced == 0 && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
            // One more pass after the first announcement lets a duplicate show up, so the count of
            // exactly 1 means something.
            QCoreApplication::processEvents();
            EXPECT_EQ(announced, 1);
            EXPECT_EQ(watcher.EndingSignal(), signal);
        }
        EXPECT_EQ(currentHandler(signal), before);
    }
}

TEST(SessionEnd, ASecondSignalBeforeTheLoopTookTheFirstEndsTheProcessAtOnce) {
    // Forked so that the second signal kills a child and not the test runner.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls in the child of a threaded process.
        const int pipe = InstallSessionEndSignals();
        if (pipe < 0)
            ::_exit(2);
        ::raise(SIGTERM);
        unsigned char number = 0;
        if (::read(pipe, &number, 1) != 1 || number != SIGTERM)
            ::_exit(3);
        ::raise(SIGHUP);
        ::_exit(4); // still alive: the second signal was not taken as the end
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // Exit codes 2, 3 and 4 from the child mark which earlier step failed, so only 128 + SIGHUP
    // means the second signal ended it.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
}

} // namespace
