/*
 * Stands in for the state subject, with public fields a test sets for the device, the connection
 * type, the reported device presence and the CD-ROM roots. Observer registration does nothing, the
 * latest event is always unknown and the hardware queries return empty values. Application states
 * are the only state it keeps: a set that add, remove and has share under one mutex.
 */
#pragma once
// A state subject as the device object, the catalogue controller and the map reporter see it: the
// test sets the device, the connection state and the CD drives, and reads the application states.
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"

#include <mutex>

class TFakeStateSubject : public IStateSubject {
public:
    void AttachObserver(IObserver*) override {}
    void DetachObserver(IObserver*) override {}
    // Always answers etUnknown with a blank drive letter.
    TEventTypes GetLatestEvent(QChar& Drive) const override {
        Drive = ' ';
        return etUnknown;
    }

    void AddApplicationState(TApplicationState State) override {
        const std::lock_guard guard(FLock);
        FStates.include(State);
    }
    void RemoveApplicationState(TApplicationState State) override {
        const std::lock_guard guard(FLock);
        FStates.exclude(State);
    }
    bool HasApplicationState(TApplicationState State) const override {
        const std::lock_guard guard(FLock);
        return FStates.contains(State);
    }

    std::shared_ptr<TDevice> Device() const override { return HeldDevice; }
    TConnectionType ConnectionType() const override { return Type; }
    void ConnectionState(bool& HasDevice, TConnectionType& ConnectionType) const override {
        HasDevice = HoldsDevice;
        ConnectionType = Type;
    }
    TConnectionType CheckForConnectedDevice() override { return Type; }

    QString HardwareID() const override { return {}; }
    QString HardwareName() const override { return {}; }
    TDisk InternalFlash() const override { return {}; }
    TDisk SDCard() const override { return {}; }
    // The one query that looks at the device itself: false with no device, otherwise the device's
    // own IsConnected.
    bool PNDConnected() const override { return HeldDevice && HeldDevice->IsConnected(); }
    QString SubstDirInternalFlash() const override { return {}; }
    QString SubstDirSDCard() const override { return {}; }
    QString SubstDirAnywhere() const override { return {}; }
    void SetSubstDirAnywhere(const QString&) override {}

    QStringList CDROMDrives() const override { return CDROMRoots; }
    QString LocalAppData() const override { return {}; }

    std::shared_ptr<TDevice> HeldDevice;
    // What ConnectionState answers, apart from HeldDevice.
    bool HoldsDevice = false;
    TConnectionType Type = ctNone;
    QStringList CDROMRoots;

private:
    // Mutable so that the const HasApplicationState can lock it too.
    mutable std::mutex FLock;
    TApplicationStateSet FStates;
};
