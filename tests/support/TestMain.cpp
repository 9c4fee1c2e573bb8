// Shared main of every test executable: it fences the process into a private temporary home
// before anything can look at the real user's folders, hives or drives.
#include "support/TestEnvironment.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define TREKORA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TREKORA_LEAK_CHECK 1
#endif
#endif
#ifdef TREKORA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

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
    // ("Tracer caught signal 11"), failing a run whose tests passed. So the leak check runs here,
    // once the threads of the run are gone, and not at exit: Qt's D-Bus connection thread, which
    // a run that touched a bus keeps, is taken down only by Qt's own clean-up after main, and that
    // is just where the check at exit would meet it half gone.
    const QStringList lasting{QStringLiteral("QDBusConnection")};
    if (!TestEnvironment::awaitOtherThreadsEnded(std::chrono::seconds(2), lasting))
        std::fprintf(stderr, "threads still running at exit: %s\n",
                     qPrintable(TestEnvironment::threadNames().join(QLatin1Char(' '))));
#ifdef TREKORA_LEAK_CHECK
    __lsan_do_leak_check();
#endif
    return result;
}
