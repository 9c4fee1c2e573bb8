#pragma once
#include <QByteArray>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

// An RSA key made for a test, exported the way CryptoAPI writes public keys and signatures, so
// signature checks can be tested without any file from a real device.
class CryptoApiTestKey {
public:
    explicit CryptoApiTestKey(int bits);
    ~CryptoApiTestKey();
    CryptoApiTestKey(const CryptoApiTestKey&) = delete;
    CryptoApiTestKey& operator=(const CryptoApiTestKey&) = delete;

    // One key per size for the whole test process: key generation is slow under the sanitizers.
    static const CryptoApiTestKey& shared(int bits);

    int bits() const { return FBits; }
    // PUBLICKEYBLOB: BLOBHEADER, RSAPUBKEY ("RSA1", bit length, exponent), modulus least significant byte first.
    QByteArray publicKeyBlob() const;
    // The key file layout with a 12-byte header in front of the blob (160 bytes for a 1024-bit key).
    QByteArray publicKeyFileWithHeader() const;
    // PKCS#1 v1.5 signature of the MD5 digest of data, least significant byte first.
    QByteArray signMd5(const QByteArray& data) const;

private:
    int FBits;
    EVP_PKEY* FKey;
};
