#pragma once
#include "device/hardware/UEventTypes.h"

// What the device object and the device controller ask of the state subject: the application
// states a device sets while it connects and disconnects, and the connection state its operations
// check. The state subject implements it and registers itself while it exists, so the code below
// it reaches it without depending on it.
class IStateSubject : public IMessageSubject {
public:
    virtual void AddApplicationState(TApplicationState State) = 0;
    virtual void RemoveApplicationState(TApplicationState State) = 0;
    [[nodiscard]] virtual bool HasApplicationState(TApplicationState State) const = 0;
    // Whether a device object is held, and the connection type, read together.
    virtual void ConnectionState(bool& HasDevice, TConnectionType& Type) const = 0;

    // The registered subject, or nullptr; never creates one (for worker threads).
    [[nodiscard]] static IStateSubject* Existing();
    // The state subject registers itself when it is made the one subject and withdraws (nullptr)
    // before it is destroyed.
    static void SetExisting(IStateSubject* Subject);
};
