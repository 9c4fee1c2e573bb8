// Shared main of every test executable: it fences the process into a private temporary home
// before anything can look at the real user's folders, hives or drives.
#include "support/TestEnvironment.h"
#include "support/TestSync.h"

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

// Read by the runtime before main, also when a test binary is run by hand; ASAN_OPTIONS adds to it.
// The __tls_get_addr interceptor of this compiler's runtime may record a made-up range for a dynamic
// TLS block that starts 16 bytes into a page (a layout of old glibc); the leak check then scans it
// and dies ("Tracer caught signal 11") after tests that passed. The blocks are still found through
// each thread's DTV without it.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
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
    // runs here, once the threads of the run are gone, so what a worker frees on its way out is not
    // counted. Qt's D-Bus connection thread, which a run that touched a bus keeps, is taken down
    // only by Qt's own clean-up after main, and is not waited for. A thread still running after the
    // patience of a test was left by a test: a failure, unless a test said it lets a worker go
    // (such a worker may never end, so it gets a short while only).
    const QStringList lasting{QStringLiteral("QDBusConnection")};
    const QStringList letGo = TestSync::workersLetGo();
    const std::chrono::milliseconds bound =
        letGo.isEmpty() ? std::chrono::milliseconds(TestPatience) : std::chrono::seconds(2);
    if (!TestEnvironment::awaitOtherThreadsEnded(bound, lasting)) {
        std::fprintf(stderr, "threads still running at exit: %s\n",
                     qPrintable(TestEnvironment::threadNames().join(QLatin1Char(' '))));
        if (letGo.isEmpty()) {
            std::fprintf(stderr, "no test said it lets a worker go: the run fails\n");
            result = 1;
        } else {
            std::fprintf(stderr, "workers let go: %s\n", qPrintable(letGo.join(QStringLiteral("; "))));
        }
    }
#ifdef TREKORA_LEAK_CHECK
    __lsan_do_leak_check();
#endif
    return result;
}
