#pragma once
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

// login1's Inhibit (What e.g. "sleep" or "sleep:idle", Mode "block" or "delay"): a file descriptor
// that holds the lock until closed (the caller owns it), or -1 when no system bus or login manager
// answers. The one login1 client of the program: keep-awake and the power events both use it.
[[nodiscard]] int Login1Inhibit(const QString& What, const QString& Who, const QString& Why, const QString& Mode);

// The two session-wide requests that keep the machine and its display awake.
class IInhibitBus {
public:
    virtual ~IInhibitBus() = default;
    // login1 Inhibit: answers a file descriptor that holds the lock until closed (the caller owns
    // it), or -1 when no system bus or login manager answers.
    [[nodiscard]] virtual int inhibitSleep(const QString& who, const QString& why) = 0;
    // ScreenSaver Inhibit: answers the cookie to hand back, or nothing when no session bus answers.
    [[nodiscard]] virtual std::optional<quint32> inhibitScreenSaver(const QString& who, const QString& why) = 0;
    virtual void uninhibitScreenSaver(quint32 cookie) = 0;
};

// The D-Bus implementation (org.freedesktop.login1 "sleep:idle" and org.freedesktop.ScreenSaver).
[[nodiscard]] std::unique_ptr<IInhibitBus> MakeDBusInhibitBus();

// Holds at most one keep-awake request: repeated requests change nothing until it is released.
class TKeepAwake {
public:
    explicit TKeepAwake(std::unique_ptr<IInhibitBus> bus);
    ~TKeepAwake();
    TKeepAwake(const TKeepAwake&) = delete;
    TKeepAwake& operator=(const TKeepAwake&) = delete;

    void disableStandby();
    void enableStandby();
    [[nodiscard]] bool isHeld() const;
    // Replaces the bus (tests); a request held on the old bus is released first.
    void setBus(std::unique_ptr<IInhibitBus> bus);

    // The process-wide instance, talking D-Bus unless a test replaced its bus.
    static TKeepAwake& instance();

private:
    void releaseLocked();

    mutable std::mutex FLock;
    std::unique_ptr<IInhibitBus> FBus;
    bool FHeld = false;
    int FSleepLock = -1;
    std::optional<quint32> FScreenSaverCookie;
};
