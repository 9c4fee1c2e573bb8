#pragma once
// A signed device on simulated drives, found by the state subject as at start-up.
#include "SignedDevice.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UMessageHandling.h"
#include "platform/UVolumes.h"

#include <gtest/gtest.h>

constexpr int64_t MiB = 1024 * 1024;

// The catalogue's model "Outdoor 5" (internal id HW5, install targets "TargetSet5").
inline const TCatalogHardwareItem& model() {
    static const TCatalogHardwareItem item = [] {
        TCatalogHardwareItem m("MIRT-5");
        TempFolder dir;
        TXMLHelper xml;
        EXPECT_TRUE(xml.Load(dir.write("model.xml", "<Model><HardwareIdentifier hwid=\"HW5\" name=\"Outdoor 5\">"
                                                    "MIRT-5</HardwareIdentifier><InstallTargetsRef "
                                                    "targetSetID=\"TargetSet5\"/></Model>")));
        EXPECT_TRUE(m.LoadFromXML(xml.RootNode()));
        return m;
    }();
    return item;
}

// Records what reaches the flash drive's operations and answers with codes of its own.
class TRecordingOperations : public IFileOperation, public IInstaller {
public:
    explicit TRecordingOperations(QStringList& Calls) : FCalls(Calls) {}
    int DeleteFile(const QString& FileName) override { return record("DeleteFile " + FileName, 101); }
    int MoveFile(const QString& From, const QString& To) override { return record("MoveFile " + From + " " + To, 102); }
    int ReadFile(const QString& FileName, std::unique_ptr<QIODevice>&, IProgress*) override {
        return record("ReadFile " + FileName, 103);
    }
    int WriteFile(const QString& FileName, QIODevice&, IProgress*) override {
        return record("WriteFile " + FileName, 104);
    }
    int ForceDirectories(const QString& Root, const QString& Dir) override {
        return record("ForceDirectories " + Root + " " + Dir, 105);
    }
    bool DirectoryExists(const QString& Dir) override { return record("DirectoryExists " + Dir, 1); }
    bool FileExists(const QString& FileName) override { return record("FileExists " + FileName, 1); }
    int64_t GetFileSize(const QString& FileName) override { return record("GetFileSize " + FileName, 106); }
    TMediumTypeLocation GetWorkingMediumTypeLocation() override {
        return TMediumTypeLocation(record("GetWorkingMediumTypeLocation", mtlPDA));
    }
    int Install(const QString& Zip, const QString&, const QString& Anywhere, bool) override {
        return record("Install " + Zip + " " + Anywhere, 107);
    }
    int Uninstall(const TUninstall*, const QString& Anywhere) override { return record("Uninstall " + Anywhere, 108); }
    int64_t GetFreeableSpace(const TUninstall*, const QString& Anywhere, bool) override {
        return record("GetFreeableSpace " + Anywhere, 109);
    }
    int64_t GetTotalSizeToMove(const TUninstall*, TPathList&, const QString& Anywhere, bool, bool) override {
        return record("GetTotalSizeToMove " + Anywhere, 110);
    }
    int Move(const TUninstall*, const QString& From, const QString& To, IFileOperation*) override {
        return record("Move " + From + " " + To, 111);
    }

private:
    int record(const QString& call, int result) {
        FCalls << call;
        return result;
    }
    QStringList& FCalls;
};

// Drives "flash" (E, the signed device, 100 MiB with 60 MiB free) and "card" (F); the state
// subject made after them, so it starts from that set. Drive operations record into Calls.
class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TRemovableDrives::Instance().DriveServices()->SetOperationsFactory(
            [this](TRemovableDrive&, TMediumTypeLocation) {
                TDriveOperations result;
                result.DriveInstallation = std::make_unique<TRecordingOperations>(Calls);
                result.DriveFileOperation = std::make_unique<TRecordingOperations>(Calls);
                return result;
            });
        Key.plugDevice(Drives, "flash", "Letter=E\nCapacity=100M\nFree=60M\nUsb=mirt\n", "MIRT-OUTDOOR-5");
        plugVolume(Drives, "card", "Letter=F\nCapacity=64M\nUsb=reader\n", {{"Maps/a.map", "map"}});
        Volumes::rescan();
        OwnedSubject = std::make_unique<TStateSubject>(TRemovableDrives::Instance());
        Subject = OwnedSubject.get();
    }
    void TearDown() override {
        OwnedSubject.reset();
        TRemovableDrives::Instance().DriveServices()->SetOperationsFactory(nullptr);
        // The drive list outlives the test: no drive object may keep operations that record here.
        TRemovableDrives::Instance().SetCurrentDrive(nullptr);
        TRemovableDrives::Instance().RefreshRemovableDrives();
    }
    // The device found as at start-up, connected and placed on its flash as the presenter does.
    std::shared_ptr<TDevice> connectedDevice() {
        EXPECT_EQ(Subject->CheckForConnectedDevice(), ctMassStorage);
        auto device = Subject->Device();
        EXPECT_TRUE(device && device->Connect());
        if (device)
            device->UpdateDevice(model());
        return device;
    }

    TSimDrives Drives;
    TDeviceKey Key;
    QStringList Calls;
    std::unique_ptr<TStateSubject> OwnedSubject;
    TStateSubject* Subject = nullptr;
};
