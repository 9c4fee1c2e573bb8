#pragma once
#include <QByteArray>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

// An RSA key pair whose public half and signatures are written the way CryptoAPI writes them:
// the public key as a PUBLICKEYBLOB, signatures least significant byte first. This is what the
// program's device check reads; the private half never leaves the tools and tests. Program updates
// use the standard forms instead: a PEM public key and signatures as OpenSSL writes them.
class TCryptoApiKey {
public:
    // A new key of that many bits (1024 for device identity files).
    explicit TCryptoApiKey(int Bits);
    // Throws std::runtime_error for text that is not an RSA private key.
    [[nodiscard]] static TCryptoApiKey FromPrivateKeyPem(const QByteArray& Pem);
    ~TCryptoApiKey();
    TCryptoApiKey(TCryptoApiKey&& Other) noexcept;
    TCryptoApiKey& operator=(TCryptoApiKey&& Other) noexcept;
    TCryptoApiKey(const TCryptoApiKey&) = delete;
    TCryptoApiKey& operator=(const TCryptoApiKey&) = delete;

    [[nodiscard]] int Bits() const { return FBits; }
    // PKCS#8 PEM of the private key, unencrypted: keep the file private.
    [[nodiscard]] QByteArray PrivateKeyPem() const;
    // BLOBHEADER, RSAPUBKEY ("RSA1", bit length, exponent), modulus least significant byte first:
    // 8 + 12 + Bits / 8 bytes (148 for 1024 bits).
    [[nodiscard]] QByteArray PublicKeyBlob() const;
    // PKCS#1 v1.5 signature of the MD5 digest of Data, least significant byte first.
    [[nodiscard]] QByteArray SignMd5(const QByteArray& Data) const;
    // SubjectPublicKeyInfo in PEM ("-----BEGIN PUBLIC KEY-----").
    [[nodiscard]] QByteArray PublicKeyPem() const;
    // PKCS#1 v1.5 signature of the SHA-256 digest of Data, most significant byte first.
    [[nodiscard]] QByteArray SignSha256(const QByteArray& Data) const;

private:
    TCryptoApiKey(int Bits, EVP_PKEY* Key);
    [[nodiscard]] QByteArray Sign(const char* Digest, const QByteArray& Data) const;
    int FBits;
    EVP_PKEY* FKey;
};
