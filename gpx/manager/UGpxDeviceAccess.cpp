/*
 * Reads the connected device and the current removable drive through the state subject and drive
 * list passed at construction, both held as plain pointers. Each method checks its pointer and the
 * device object, so a null pointer reads as no device or no drive and yields false, null, empty or
 * zero values, or the invalid-drive code. TransferMedia bundles both media into one value and
 * holds the device object and a drive copy so the file-operation pointers it hands out stay
 * usable.
 */
#include "gpx/manager/UGpxDeviceAccess.h"

#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "platform/UPaths.h"
#include "platform/WinErrors.h"

bool TGpxDeviceAccess::HasDevice() const {
    return FSubject && FSubject->Device() != nullptr;
}

std::shared_ptr<TProductConfiguration> TGpxDeviceAccess::ProductConfiguration() const {
    const std::shared_ptr<TDevice> device = FSubject ? FSubject->Device() : nullptr;
    return device ? device->GetProductConfiguration() : nullptr;
}

QString TGpxDeviceAccess::InternalFlashPath() const {
    const std::shared_ptr<TDevice> device = FSubject ? FSubject->Device() : nullptr;
    return device ? device->GetInternalFlashPath() : QString();
}

QString TGpxDeviceAccess::CurrentCardRoot() const {
    const TRemovableDrive* drive = FDrives ? FDrives->GetCurrentDrive() : nullptr;
    const QString root = drive ? drive->GetRoot() : QString();
    // The delimiter is added only to a non-empty root, so no drive gives an empty string rather
    // than a lone delimiter.
    return root.isEmpty() ? QString() : Paths::includeTrailingDelimiter(root);
}

int TGpxDeviceAccess::FileTimePDA(const QString& FileName, QDateTime& LastWriteTime) const {
    const std::shared_ptr<TDevice> device = FSubject ? FSubject->Device() : nullptr;
    if (!device)
        return WinError::InvalidDrive;
    QDateTime creation, access;
    // Creation and access times are fetched only to be dropped; the result is the device call's
    // own code.
    return device->GetFileTimePDA(FileName, creation, access, LastWriteTime);
}

TGpxTransferMedia IGpxDeviceAccess::TransferMedia() const {
    // The default reports no media: every field keeps its initial value.
    return {};
}

TGpxTransferMedia TGpxDeviceAccess::TransferMedia() const {
    TGpxTransferMedia media;
    if (const std::shared_ptr<TDevice> device = FSubject ? FSubject->Device() : nullptr) {
        media.DeviceHold = device;
        media.DeviceFiles = device->DeviceFileOperation();
        const QString flash = device->GetInternalFlashPath();
        media.FlashPath = flash.isEmpty() ? QString() : Paths::includeTrailingDelimiter(flash);
        // The connected flag comes from the subject, apart from the device object, so media can
        // hold a device while DeviceConnected is false.
        media.DeviceConnected = FSubject->PNDConnected();
        const TDisk disk = device->GetInternalFlash();
        media.FlashSize = disk.DiskSize;
        media.FlashFree = disk.FreeDiskSize;
    }
    // The card half is filled independently of the device half, so either medium may be present
    // alone.
    if (const TRemovableDrive* drive = FDrives ? FDrives->GetCurrentDrive() : nullptr)
        media.HoldCard(*drive);
    return media;
}

void TGpxTransferMedia::HoldCard(const TRemovableDrive& Drive) {
    // The file operations and sizes are read from the clone, so CardFiles points into the object
    // CardHold keeps alive, not into the list's drive.
    std::shared_ptr<TRemovableDrive> copy = Drive.Clone();
    CardFiles = copy->GetDriveFileOperation();
    CardRoot = copy->GetRoot().isEmpty() ? QString() : Paths::includeTrailingDelimiter(copy->GetRoot());
    CardTotal = copy->GetTotalCapacity();
    CardAvailable = copy->GetAvailableCapacity();
    CardHold = std::move(copy);
}
