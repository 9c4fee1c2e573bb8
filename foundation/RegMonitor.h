#pragma once
#include "platform/URegistry.h"

#include <QObject>
#include <QString>
#include <functional>
#include <stdexcept>

class TRegistryWatcher;

// Raised by activating a monitor whose key does not exist ("Registry Key <key> nicht vorhanden").
class ERegMonitorException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Watches one registry key (and, with MonitorSubkeys, everything below it) and calls OnChange on
// the thread it lives on, the user-interface thread, once per change made by anyone. Each monitor
// has its own notification, so monitors never steal each other's changes.
//
// Changes are delivered through the event loop, never from inside the platform's notification, so
// a handler may stop or delete the monitor; a change still queued when the monitor stops or is
// destroyed is dropped.
class TRegMonitor : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TRegMonitor* Sender)>;

    explicit TRegMonitor(QObject* AOwner = nullptr);
    ~TRegMonitor() override;

    [[nodiscard]] TRootKey RootKey() const { return FRootKey; }
    [[nodiscard]] QString Key() const { return FKey; }
    [[nodiscard]] bool MonitorSubkeys() const { return FMonitorSubkeys; }
    // A different value stops a running monitor; it is not restarted.
    void SetRootKey(TRootKey Value);
    void SetKey(const QString& Value);
    void SetMonitorSubkeys(bool Value);

    [[nodiscard]] bool Active() const { return FWatcher != nullptr; }
    // True starts watching anew (throws ERegMonitorException for a missing key, leaving the monitor
    // inactive); false stops.
    void SetActive(bool Value);

    // Stopping a running monitor clears OnChange: an owner that starts it again sets it again.
    TNotifyEvent OnChange;

protected:
    // Fires OnChange.
    virtual void Change();

private:
    void Start();
    void Stop();

    TRootKey FRootKey = rkCurrentUser;
    QString FKey;
    bool FMonitorSubkeys = true;
    TRegistryWatcher* FWatcher = nullptr; // a child of the monitor while it is active
};
