#pragma once
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UMessageHandling.h"
#include "platform/UVolumes.h"
#include "tools/signing/UCryptoApiKey.h"
#include "tools/signing/UDeviceInfoSigner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

inline bool GalleryWriteFile(const QString& Path, const QByteArray& Bytes) {
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

// A signed device on simulated drives with its own key, drives folder and local application data
// of the PC (where the dialog keeps its copy of the PIN), all gone with the object.
class TGalleryDevice {
public:
    TGalleryDevice() : FKey(DeviceInfoSigner::KeyBits) {
        qputenv("TREKORA_KEY_DIR", FFolder.filePath("keys").toLocal8Bit());
        qputenv("TREKORA_DRIVES", FFolder.filePath("drives").toLocal8Bit());
        qputenv("XDG_DATA_HOME", FFolder.filePath("data").toLocal8Bit());
        FOk = FFolder.isValid() &&
              GalleryWriteFile(FFolder.filePath("keys/") + DeviceInfoSigner::PublicKeyFileName, FKey.PublicKeyBlob()) &&
              QDir().mkpath(FFolder.filePath("drives"));
    }
    ~TGalleryDevice() {
        FSubject.reset();
        TRemovableDrives::Instance().SetCurrentDrive(nullptr);
        TRemovableDrives::Instance().RefreshRemovableDrives();
        for (const char* name : {"TREKORA_KEY_DIR", "TREKORA_DRIVES", "XDG_DATA_HOME"})
            qunsetenv(name);
    }

    // The device's flash, holding the theft-protection program and a PIN.
    bool Plug() {
        DeviceInfoSigner::TDeviceIdentity identity;
        identity.HardwareString = QStringLiteral("MIRT-OUTDOOR-5");
        identity.BootImageString = QStringLiteral("boot-1");
        identity.SerialNumber = QStringLiteral("TRK-GALLERY-1");
        identity.UUID = QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427");
        const QString flash = FFolder.filePath("drives/flash/");
        return GalleryWriteFile(FFolder.filePath("drives/flash.ini"),
                                "Letter=E\nLabel=MIRT\nCapacity=2G\nUsb=mirt\n") &&
               QDir().mkpath(flash) &&
               DeviceInfoSigner::WriteSignedFile(flash + DeviceInfoSigner::FileName, identity, FKey) &&
               GalleryWriteFile(flash + "TheftProt.exe", {}) && GalleryWriteFile(flash + "TheftProt.key", "4711");
    }
    void Unplug() {
        QDir(FFolder.filePath("drives/flash")).removeRecursively();
        QFile::remove(FFolder.filePath("drives/flash.ini"));
    }
    // A state subject over the drives as they are now, its device connected when there is one.
    // The previous one made here goes first.
    TStateSubject& Subject() {
        FSubject.reset();
        Volumes::rescan();
        TRemovableDrives::Instance().RefreshRemovableDrives();
        FSubject = std::make_unique<TStateSubject>(TRemovableDrives::Instance());
        TStateSubject& subject = *FSubject;
        if (subject.CheckForConnectedDevice() == ctMassStorage && subject.Device())
            subject.Device()->Connect();
        return subject;
    }
    [[nodiscard]] bool Ok() const { return FOk; }
    // The temporary folder holding keys, drives and data.
    [[nodiscard]] QString Folder() const { return FFolder.path(); }

private:
    QTemporaryDir FFolder;
    TCryptoApiKey FKey;
    bool FOk = false;
    std::unique_ptr<TStateSubject> FSubject;
};
