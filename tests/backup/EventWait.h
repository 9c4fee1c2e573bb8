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

// Serves the user-interface thread until the message standing for running work lets itself be
// closed (its OK is enabled once the work has ended).
template <typename TForm> bool waitForWorkMessageEnd(TForm& Form) {
    return UiBridge::waitFor(
        [&] {
            QCoreApplication::processEvents();
            return Form.cxButtonOK->isEnabled();
        },
        TestPatience);
}
