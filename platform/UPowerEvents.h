#pragma once
#include <functional>
#include <memory>

// The system's notices around sleep: login1's PrepareForSleep signal and its "delay" lock.
class ISleepNotices {
public:
    virtual ~ISleepNotices() = default;
    // A "delay" lock on sleep: a handle that holds it until released, or -1 when none was granted.
    [[nodiscard]] virtual int TakeDelayLock() = 0;
    virtual void ReleaseDelayLock(int Lock) = 0;
    // Handler(true) runs before the machine sleeps, Handler(false) after it woke. False when no bus
    // or login manager answers: then no notice ever comes.
    virtual bool Subscribe(std::function<void(bool Sleeping)> Handler) = 0;
};

// The login1 notices over the system bus.
[[nodiscard]] std::unique_ptr<ISleepNotices> MakeLogin1SleepNotices();

// Suspend and resume as the program sees them. While the machine is awake a delay lock is held, so
// that it waits (at most logind's InhibitDelayMaxSec) until Suspend has returned; the lock is taken
// again after each wake. User-interface thread only.
class TPowerEvents {
public:
    explicit TPowerEvents(std::unique_ptr<ISleepNotices> Notices);
    ~TPowerEvents();
    TPowerEvents(const TPowerEvents&) = delete;
    TPowerEvents& operator=(const TPowerEvents&) = delete;

    // Subscribes and takes the first lock; nothing without a bus.
    void Start(std::function<void()> Suspend, std::function<void()> Resume);
    // One notice. Sleeping: Suspend runs, then the lock is released, also when Suspend throws (the
    // exception passes on). Waking: the lock is taken again, then Resume runs.
    void PrepareForSleep(bool Sleeping);
    [[nodiscard]] bool HoldsDelayLock() const { return FLock >= 0; }

private:
    void ReleaseLock();

    std::unique_ptr<ISleepNotices> FNotices;
    std::function<void()> FSuspend;
    std::function<void()> FResume;
    int FLock = -1;
};
