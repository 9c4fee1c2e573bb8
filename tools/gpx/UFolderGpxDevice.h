#pragma once
// A device for the GPX manager made of plain folders, for the tests and the gallery: a flash root
// and a current card root, the product configuration read from the flash, file times from the
// files themselves. Unplugging is setting Connected to false.
#include "device/drives/URemovableDriveFileOperation.h"
#include "device/hardware/UProductConfiguration.h"
#include "gpx/manager/UGpxDeviceAccess.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <memory>

class TFolderGpxDevice : public IProductDevice, public IGpxDeviceAccess {
public:
    // IProductDevice
    bool IsConnected() const override { return Connected; }
    QString GetInternalFlashPath() const override { return Flash; }
    bool ReadFileToStream(const QString& FileName, QIODevice& Stream) override {
        QFile file(FileName);
        return Connected && file.open(QIODevice::ReadOnly) && Stream.write(file.readAll()) >= 0;
    }
    // IGpxDeviceAccess
    bool HasDevice() const override { return Connected; }
    std::shared_ptr<TProductConfiguration> ProductConfiguration() const override {
        return Connected ? Configuration : nullptr;
    }
    QString InternalFlashPath() const override { return Connected ? Flash : QString(); }
    QString CurrentCardRoot() const override { return Card; }
    int FileTimePDA(const QString& FileName, QDateTime& LastWriteTime) const override {
        ++FileTimeCalls;
        if (!Connected)
            return 15;
        LastWriteTime = QFileInfo(FileName).lastModified().toUTC();
        return 0;
    }

    // Both file operations are plain local ones unless a test puts its own in place.
    TGpxTransferMedia TransferMedia() const override {
        TGpxTransferMedia media;
        if (Connected) {
            media.DeviceFiles = DeviceFiles ? DeviceFiles : &FLocalFiles;
            media.FlashPath = Flash;
            media.DeviceConnected = true;
            media.FlashSize = FlashSize;
            media.FlashFree = FlashFree;
        }
        if (!Card.isEmpty()) {
            media.CardFiles = CardFiles ? CardFiles : &FLocalFiles;
            media.CardRoot = Card;
            media.CardTotal = CardTotal;
            media.CardAvailable = CardAvailable;
        }
        return media;
    }

    bool Connected = true;
    IFileOperation* DeviceFiles = nullptr;
    IFileOperation* CardFiles = nullptr;
    int64_t FlashSize = int64_t(1) << 30;
    int64_t FlashFree = int64_t(512) << 20;
    int64_t CardTotal = int64_t(2) << 30;
    int64_t CardAvailable = int64_t(1) << 30;
    QString Flash;
    QString Card;

private:
    // What the configuration reaches this device through: it goes with the device (a configuration
    // kept longer then finds no device) and frees nothing, the device being its test's own.
    const std::shared_ptr<IProductDevice> FHandle{this, [](IProductDevice*) {}};

public:
    std::shared_ptr<TProductConfiguration> Configuration = std::make_shared<TProductConfiguration>(FHandle);
    mutable std::atomic<int> FileTimeCalls{0};

private:
    mutable TRemovableDriveFileOperation FLocalFiles;
};
