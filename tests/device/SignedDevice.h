#pragma once
// Signed identity files for device tests, made with the signing tool's own code.
#include "SimDrives.h"
#include "support/CryptoApiBlob.h"
#include "support/TestEnvironment.h"
#include "tools/signing/UDeviceInfoSigner.h"

#include <QList>
#include <QPair>

using TVolumeFiles = QList<QPair<QString, QByteArray>>;

// Plugs in a simulated volume holding Files (relative path, bytes): .ini first, then the finished
// folder renamed in, so no scan sees it half made.
inline QString plugVolume(const TSimDrives& Drives, const QString& Name, const QByteArray& Ini,
                          const TVolumeFiles& Files) {
    const TempFolder& f = Drives.folder();
    f.write(Name + ".ini", Ini);
    QDir().mkpath(f.file("." + Name));
    for (const auto& [path, bytes] : Files)
        f.write("." + Name + "/" + path, bytes);
    QDir().rename(f.file("." + Name), f.file(Name));
    return Drives.root(Name);
}

// The program's key folder for one test: TREKORA_KEY_DIR points at it while the object lives, and
// it holds the public half of the shared 1024-bit test key (as a plain 148-byte blob unless told).
class TDeviceKey {
public:
    explicit TDeviceKey(bool WithHeader = false) {
        const CryptoApiTestKey& k = CryptoApiTestKey::shared(DeviceInfoSigner::KeyBits);
        F.write(DeviceInfoSigner::PublicKeyFileName, WithHeader ? k.publicKeyFileWithHeader() : k.publicKeyBlob());
    }
    const TCryptoApiKey& key() const { return CryptoApiTestKey::shared(DeviceInfoSigner::KeyBits).key(); }
    QString keyFile() const { return F.file(DeviceInfoSigner::PublicKeyFileName); }

    static DeviceInfoSigner::TDeviceIdentity identity(const QString& HardwareString, const QString& Serial = "SN-1") {
        DeviceInfoSigner::TDeviceIdentity id;
        id.HardwareString = HardwareString;
        id.BootImageString = "boot-1";
        id.SerialNumber = Serial;
        id.UUID = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
        return id;
    }
    QByteArray signedFile(const DeviceInfoSigner::TDeviceIdentity& Identity) const {
        return DeviceInfoSigner::SignedFile(DeviceInfoSigner::SectionText(Identity), key());
    }
    // A device's flash volume: its root holds "DeviceInfo.txt" signed for HardwareString, besides Files.
    QString plugDevice(const TSimDrives& Drives, const QString& Name, const QByteArray& Ini,
                       const QString& HardwareString, TVolumeFiles Files = {}) const {
        Files.prepend({DeviceInfoSigner::FileName, signedFile(identity(HardwareString))});
        return plugVolume(Drives, Name, Ini, Files);
    }

private:
    TempFolder F;
    ScopedEnv Env{"TREKORA_KEY_DIR", F.path()};
};
