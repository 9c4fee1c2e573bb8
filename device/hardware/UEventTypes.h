#pragma once
#include "device/base/ULocations.h"

#include <QChar>

// Device and application events and the observer contract every subsystem shares. Ordinals are
// stable.

enum TEventTypes {
    etMassStoragePNDArrived,
    etMassStoragePNDRemoved,
    etUSBDeviceArrived,
    etUSBDeviceRemoved,
    etUSBMediumArrived,
    etUSBMediumRemoved,
    etCDArrived,
    etCDRemoved,
    etApplicationStart,
    etUnknown
};

// asDeviceConnected: set by the device's Connect and cleared by its Disconnect;
// asDeviceIdentifierOK: the catalogue knows the connected model; asCatalogLoaded: a catalogue is loaded.
enum TApplicationState { asDeviceConnected, asDeviceIdentifierOK, asCatalogLoaded };
using TApplicationStateSet = TEnumSet<TApplicationState>;

enum TConnectionType { ctNone, ctMassStorage };

class ISubject;

// Told that something happened; it then asks the subject for the latest event and its drive.
class IObserver {
public:
    virtual ~IObserver() = default;
    virtual void UpdateObserver() = 0;
    // The subject has detached this observer (also when it is destroyed).
    virtual void RemoveSubject(ISubject* Subject) = 0;
};

// Observers are not owned: each detaches itself before it is destroyed.
class ISubject {
public:
    virtual ~ISubject() = default;
    virtual void AttachObserver(IObserver* Observer) = 0;
    virtual void DetachObserver(IObserver* Observer) = 0;
};

class IMessageSubject : public ISubject {
public:
    // The latest event and its drive letter (a blank for events without a drive).
    [[nodiscard]] virtual TEventTypes GetLatestEvent(QChar& Drive) const = 0;
};
