#pragma once
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>

class IFileOperation;
class IStateSubject;
class TProductConfiguration;
class TRemovableDrive;
class TRemovableDrives;

// What a transfer between the flash and a card works with from its start to its end. The holds
// keep the device object and a copy of the current drive alive while the drive list refreshes
// (which frees its drive objects) or the device goes: a medium pulled in the middle makes the file
// operations fail, it never frees them.
struct TGpxTransferMedia {
    std::shared_ptr<void> DeviceHold;
    // The device's file operations; nullptr without a device object.
    IFileOperation* DeviceFiles = nullptr;
    // With a trailing "/".
    QString FlashPath;
    bool DeviceConnected = false;
    int64_t FlashSize = 0;
    int64_t FlashFree = 0;
    std::shared_ptr<void> CardHold;
    // The current drive's file operations; nullptr without a current drive.
    IFileOperation* CardFiles = nullptr;
    // With a trailing "/".
    QString CardRoot;
    int64_t CardTotal = 0;
    int64_t CardAvailable = 0;

    // The card fields from a copy of Drive, held here.
    void HoldCard(const TRemovableDrive& Drive);
};

// What the GPX manager reads of the connected device and the PC's drives. The program's assembly
// hands in TGpxDeviceAccess; tests hand in fakes. Everything but CurrentCardRoot may be called
// from the file-list loader's thread.
class IGpxDeviceAccess {
public:
    virtual ~IGpxDeviceAccess() = default;
    // Whether the state subject holds a device object.
    [[nodiscard]] virtual bool HasDevice() const = 0;
    // The device's product configuration; nullptr without a device object or configuration.
    [[nodiscard]] virtual std::shared_ptr<TProductConfiguration> ProductConfiguration() const = 0;
    // Root of the device's internal flash with a trailing "/"; empty without a device.
    [[nodiscard]] virtual QString InternalFlashPath() const = 0;
    // Root of the current removable drive with a trailing "/"; empty when there is none. On the
    // user-interface thread only.
    [[nodiscard]] virtual QString CurrentCardRoot() const = 0;
    // The last-write time (UTC) of a file through the device object's file-time operation; its
    // code, 15 without a device object.
    [[nodiscard]] virtual int FileTimePDA(const QString& FileName, QDateTime& LastWriteTime) const = 0;
    // The media of a transfer, taken now; on the user-interface thread only. By default none.
    [[nodiscard]] virtual TGpxTransferMedia TransferMedia() const;
};

// The real one over the state subject and the removable-drive list, both outliving it.
class TGpxDeviceAccess : public IGpxDeviceAccess {
public:
    TGpxDeviceAccess(const IStateSubject* Subject, const TRemovableDrives* Drives)
        : FSubject(Subject), FDrives(Drives) {}
    [[nodiscard]] bool HasDevice() const override;
    [[nodiscard]] std::shared_ptr<TProductConfiguration> ProductConfiguration() const override;
    [[nodiscard]] QString InternalFlashPath() const override;
    [[nodiscard]] QString CurrentCardRoot() const override;
    [[nodiscard]] int FileTimePDA(const QString& FileName, QDateTime& LastWriteTime) const override;
    [[nodiscard]] TGpxTransferMedia TransferMedia() const override;

private:
    const IStateSubject* FSubject;
    const TRemovableDrives* FDrives;
};
