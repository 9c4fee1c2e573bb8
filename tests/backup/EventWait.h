#pragma once
#include "platform/UUiBridge.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <chrono>

// Serves the user-interface thread (synchronised calls and posted events) until Done is set by an
// end event.
inline bool waitForEvent(const bool& Done) {
    return UiBridge::waitFor(
        [&] {
            QCoreApplication::processEvents();
            return Done;
        },
        TestPatience);
}
