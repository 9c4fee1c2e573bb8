#pragma once
// Stands in for login1's sleep notices: tests send PrepareForSleep themselves and see every delay
// lock taken and released.
#include "platform/UPowerEvents.h"

#include <QStringList>

class TFakeSleepNotices : public ISleepNotices {
public:
    // Shared with the test, which keeps it after the notices went to their owner.
    struct TState {
        bool Bus = true;
        int NextLock = 10;
        QStringList Log;
        std::function<void(bool)> Handler;
        // Sends one notice as the bus would; false when nobody subscribed.
        bool Send(bool Sleeping) {
            if (!Handler)
                return false;
            Handler(Sleeping);
            return true;
        }
    };
    explicit TFakeSleepNotices(std::shared_ptr<TState> State) : FState(std::move(State)) {}

    int TakeDelayLock() override {
        const int lock = FState->NextLock++;
        FState->Log << QStringLiteral("take %1").arg(lock);
        return lock;
    }
    void ReleaseDelayLock(int Lock) override { FState->Log << QStringLiteral("release %1").arg(Lock); }
    bool Subscribe(std::function<void(bool)> Handler) override {
        if (!FState->Bus)
            return false;
        FState->Handler = std::move(Handler);
        return true;
    }

private:
    std::shared_ptr<TState> FState;
};
