/*
 * A clock for the alerts in which time moves only when Advance is called. Start stores a deadline
 * in milliseconds, taken from that time, under a new id, and Stop forgets it. Advance fires every
 * timer that has come due.
 */
#pragma once
// The alerts' clock for tests: its timers run only when the test moves it on.
#include "ui/window/UAlertWindows.h"

#include <QtGlobal>
#include <functional>
#include <map>

class TTestClock final : public IAlertTimer {
public:
    int Start(int Milliseconds, std::function<void()> Elapsed) override {
        FTimers[++FLastId] = {FNow + Milliseconds, std::move(Elapsed)};
        return FLastId;
    }
    void Stop(int Id) override { FTimers.erase(Id); }
    void Advance(qint64 Milliseconds) {
        FNow += Milliseconds;
        // The scan restarts after each firing because a callback may start or stop timers. A
        // zero-delay timer started by a callback fires in the same Advance, and timers due
        // together fire in id order.
        for (bool fired = true; fired;) {
            fired = false;
            for (auto it = FTimers.begin(); it != FTimers.end(); ++it)
                if (it->second.Due <= FNow) {
                    const auto elapsed = std::move(it->second.Elapsed);
                    FTimers.erase(it);
                    elapsed();
                    fired = true;
                    break;
                }
        }
    }

private:
    struct TTimer {
        qint64 Due;
        std::function<void()> Elapsed;
    };
    qint64 FNow = 0;
    int FLastId = 0;
    std::map<int, TTimer> FTimers;
};
