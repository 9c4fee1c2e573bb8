#pragma once
// Signed identity files for device tests, made with the signing tool's own code.
#include "support/CryptoApiBlob.h"
#include "support/TestEnvironment.h"
#include "tools/signing/UDeviceInfoSigner.h"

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

private:
    TempFolder F;
    ScopedEnv Env{"TREKORA_KEY_DIR", F.path()};
};
