#pragma once
#include "app/core/UNoInternetMessage.h"

#include <QTimer>
#include <memory>

class TUpdateInfos;

// What the updates part keeps between calls: the update information gathered at the start, the
// timer watching a firmware update, and whether the no-internet message was shown. The start makes
// the information and the timer, the way out frees them.
struct TMainUpdateState {
    TMainUpdateState();
    ~TMainUpdateState();
    TMainUpdateState(const TMainUpdateState&) = delete;
    TMainUpdateState& operator=(const TMainUpdateState&) = delete;

    std::unique_ptr<TUpdateInfos> FUpdateInfos;
    // Watches a firmware update; made stopped.
    std::unique_ptr<QTimer> FTimerOSUpdate;
    TNoInternetMessage FNoInternetMessage;
};
