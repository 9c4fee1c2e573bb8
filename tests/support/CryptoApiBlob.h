#pragma once
#include "tools/signing/UCryptoApiKey.h"

#include <QByteArray>

// An RSA key made for a test, exported the way CryptoAPI writes public keys and signatures, so
// signature checks can be tested without any file from a real device.
class CryptoApiTestKey {
public:
    explicit CryptoApiTestKey(int bits) : FKey(bits) {}

    // One key per size for the whole test process: key generation is slow under the sanitizers.
    static const CryptoApiTestKey& shared(int bits);

    const TCryptoApiKey& key() const { return FKey; }
    int bits() const { return FKey.Bits(); }
    // PUBLICKEYBLOB: BLOBHEADER, RSAPUBKEY ("RSA1", bit length, exponent), modulus least significant byte first.
    QByteArray publicKeyBlob() const { return FKey.PublicKeyBlob(); }
    // The key file layout with a 12-byte header in front of the blob (160 bytes for a 1024-bit key).
    QByteArray publicKeyFileWithHeader() const;
    // PKCS#1 v1.5 signature of the MD5 digest of data, least significant byte first.
    QByteArray signMd5(const QByteArray& data) const { return FKey.SignMd5(data); }

private:
    TCryptoApiKey FKey;
};
