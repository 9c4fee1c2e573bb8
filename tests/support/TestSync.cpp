/*
 * Keeps the reasons passed to letWorkerGo in a function-local list. runPostedEvents posts a marker
 * to the application and processes events until the marker has run or TestPatience has passed.
 */
#include "support/TestSync.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <chrono>
#include <memory>

namespace {
QStringList& reasonsLetGo() {
    static QStringList reasons;
    return reasons;
}
} // namespace

void TestSync::letWorkerGo(const char* Why) {
    reasonsLetGo() << QString::fromUtf8(Why);
}

QStringList TestSync::workersLetGo() {
    return reasonsLetGo();
}

bool TestSync::runPostedEvents() {
    // Shared: a marker still queued when the wait gives up finds its flag alive.
    const auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    const auto end = std::chrono::steady_clock::now() + TestPatience;
    while (!*reached && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents();
    return *reached;
}
