#pragma once
#include "device/hardware/UEventTypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class TDevice;
struct TDisk;

// The state subject as the rest of the program sees it: observers and the latest event, the
// application states, the connected device object and what is read from it, and the CD drives and
// local application data folder of the PC. TStateSubject implements it; code that needs the
// subject receives it through its constructor (tests hand in a fake), so nothing below the
// program's assembly looks it up.
class IStateSubject : public IMessageSubject {
public:
    virtual void AddApplicationState(TApplicationState State) = 0;
    virtual void RemoveApplicationState(TApplicationState State) = 0;
    [[nodiscard]] virtual bool HasApplicationState(TApplicationState State) const = 0;

    // A counted reference to the device object, or nullptr; it stays valid after the device went.
    [[nodiscard]] virtual std::shared_ptr<TDevice> Device() const = 0;
    [[nodiscard]] virtual TConnectionType ConnectionType() const = 0;
    // Whether a device object is held, and the connection type, read together.
    virtual void ConnectionState(bool& HasDevice, TConnectionType& Type) const = 0;
    // At start-up: the connection type of the drives present, and a new device object (not yet
    // connected) for the first validated device. Observers are not told.
    virtual TConnectionType CheckForConnectedDevice() = 0;

    // From the device object; empty, a zero storage or false without one.
    [[nodiscard]] virtual QString HardwareID() const = 0;
    [[nodiscard]] virtual QString HardwareName() const = 0;
    [[nodiscard]] virtual TDisk InternalFlash() const = 0;
    [[nodiscard]] virtual TDisk SDCard() const = 0;
    [[nodiscard]] virtual bool PNDConnected() const = 0;
    [[nodiscard]] virtual QString SubstDirInternalFlash() const = 0;
    [[nodiscard]] virtual QString SubstDirSDCard() const = 0;
    [[nodiscard]] virtual QString SubstDirAnywhere() const = 0;
    // Does nothing without a device object.
    virtual void SetSubstDirAnywhere(const QString& Value) = 0;

    // Roots of the CD drives that hold a disc now, in letter order.
    [[nodiscard]] virtual QStringList CDROMDrives() const = 0;
    [[nodiscard]] virtual QString LocalAppData() const = 0;
};

// A reference to the state subject that does not keep it alive. Device objects live on in job
// workers after the subject that made them went; through this they reach it while it exists and
// find none afterwards. The subject withdraws it before it is destroyed; Withdraw waits for a call
// in progress.
class TStateSubjectLink {
public:
    explicit TStateSubjectLink(IStateSubject* Subject) : FSubject(Subject) {}
    TStateSubjectLink(const TStateSubjectLink&) = delete;
    TStateSubjectLink& operator=(const TStateSubjectLink&) = delete;

    // Calls Call with the subject while it exists (the subject stays for the call); false once it
    // withdrew. Call must not withdraw the link.
    bool Use(const std::function<void(IStateSubject& Subject)>& Call) const;
    void Withdraw();

private:
    mutable std::mutex FLock;
    IStateSubject* FSubject;
};
