// Shared main of every test executable: it fences the process into a private temporary home
// before anything can look at the real user's folders, hives or drives.
#include "support/TestEnvironment.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    TestEnvironment::isolateProcess();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    // Qt reports a thread finished a moment before the system has taken it down. The leak check
    // at exit stops every thread to scan it, and one caught half gone crashes the checker itself
    // ("Tracer caught signal 11"), failing a run whose tests passed. So the process leaves only
    // once the threads of the run are gone.
    if (!TestEnvironment::awaitOtherThreadsEnded(std::chrono::seconds(2)))
        std::fprintf(stderr, "threads still running at exit: %s\n",
                     qPrintable(TestEnvironment::threadNames().join(QLatin1Char(' '))));
    return result;
}
