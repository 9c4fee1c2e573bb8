#pragma once
#include "device/hardware/UEventTypes.h"

#include <QString>
#include <QStringList>
#include <memory>

class TDeviceInfo;

enum TConnectionStatus { csMassStorage, csNone, csError };

// Finds and validates the device among the removable drives. A drive is the device when its root
// holds "DeviceInfo.txt" whose signature verifies against the public key "ActiveSyncCoverApp.pub"
// in the program's folder (or in the folder TREKORA_KEY_DIR names, for tests and the demo).
class TDeviceController {
public:
    TDeviceController() = delete;

    static constexpr qsizetype SignedFrom = 262;

    // Appends the identity file of every validated removable drive, lowest letter first; false only
    // for nullptr.
    static bool GetWin32Devices(QStringList* Devices);
    // The signature check of one identity file; any failure (no key, no file, bad hex, nothing
    // signed) is simply false.
    [[nodiscard]] static bool ValidateDevice(const QString& Path);
    // A reader for the first validated device, nullptr when there is none.
    [[nodiscard]] static std::unique_ptr<TDeviceInfo> CreateConnectedMassStorageDeviceInfo();
    // From the state subject's device object and connection type alone.
    [[nodiscard]] static TConnectionStatus GetConnectionStatus();
    // csMassStorage for a device object held as mass storage; csError for a device object of any
    // other connection type or a connection type without a device object; else csNone.
    [[nodiscard]] static TConnectionStatus ConnectionStatusOf(bool HasDevice, TConnectionType Type);

    // The key file the check uses.
    [[nodiscard]] static QString PublicKeyFile();
};
