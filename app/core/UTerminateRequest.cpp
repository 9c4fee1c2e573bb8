#include "app/core/UTerminateRequest.h"

#include <QCoreApplication>
#include <atomic>

namespace {
std::atomic<bool> TerminateRequested{false};
}

void RequestApplicationTerminate() {
    TerminateRequested = true;
    // Ends a running loop; before exec() nothing is running and the entry routine checks the flag.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::exit(0);
}

bool IsApplicationTerminateRequested() {
    return TerminateRequested.load();
}

void ResetApplicationTerminateRequest() {
    TerminateRequested = false;
}
