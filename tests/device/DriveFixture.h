#pragma once
#include "SimDrives.h"
#include "device/drives/URemovableDrive.h"

#include <QDirIterator>
#include <gtest/gtest.h>

// An SD card (F) and the device's flash (E) with a connected device whose software is on the
// flash; Card is the card's drive object, bound to that device.
class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Drives.plug("card", "Letter=F\n");
        Drives.plug("flash", "Letter=E\n", {"DeviceInfo.txt"});
        Device->Flash = Drives.root("flash");
        Device->SDCard = Drives.root("card");
        Device->Software = Drives.root("flash");
        Device->Progress = &Sink;
        Card = std::make_unique<TRemovableDrive>('F', mtlExtSD);
        Card->SetDevice(Device);
    }
    // Every entry on both media, relative to the drives folder.
    QStringList media() const {
        QStringList found;
        QDirIterator it(Drives.folder().path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next().mid(Drives.folder().path().size() + 1);
            if (!path.endsWith(".ini") && path != "flash/DeviceInfo.txt")
                found << path;
        }
        found.sort();
        return found;
    }

    TSimDrives Drives;
    TRecordingProgress Sink;
    std::shared_ptr<TFakeDevice> Device = std::make_shared<TFakeDevice>();
    std::unique_ptr<TRemovableDrive> Card;
};
