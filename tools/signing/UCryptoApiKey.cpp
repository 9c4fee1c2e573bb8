/*
 * Wraps one RSA key held as an OpenSSL EVP_PKEY, either generated or read from PEM, and frees it
 * when the wrapper is destroyed or assigned over. Moves hand the key over and leave a null one
 * behind. The public half is exported as PEM or as a PUBLICKEYBLOB with its modulus least
 * significant byte first. Signing hashes the data, then applies PKCS#1 v1.5 over that digest, and
 * reverses the byte order only for MD5. Every OpenSSL failure is raised as std::runtime_error
 * through check.
 */
#include "tools/signing/UCryptoApiKey.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Little-endian: 0xA400 becomes the bytes 00 A4 00 00.
void appendLe32(QByteArray& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.append(char(value >> (8 * i) & 0xFF));
}

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("RSA key: ") + what);
}

// A unique_ptr whose deleter is the free function fixed at compile time, so no deleter is stored
// per pointer.
template <typename T, void (*Free)(T*)> using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

EVP_PKEY* generate(int bits) {
    // The size must be a whole number of bytes because PublicKeyBlob exports the modulus as
    // exactly FBits / 8 bytes.
    check(bits >= 512 && bits % 8 == 0, "unsupported size");
    EVP_PKEY* key = EVP_RSA_gen(unsigned(bits));
    check(key != nullptr, "generation failed");
    return key;
}

} // namespace

TCryptoApiKey::TCryptoApiKey(int Bits) : FBits(Bits), FKey(generate(Bits)) {}

// Takes ownership of Key; the destructor frees it.
TCryptoApiKey::TCryptoApiKey(int Bits, EVP_PKEY* Key) : FBits(Bits), FKey(Key) {}

TCryptoApiKey::~TCryptoApiKey() {
    EVP_PKEY_free(FKey);
}

// The moved-from object keeps a null key, which EVP_PKEY_free accepts when that object is
// destroyed.
TCryptoApiKey::TCryptoApiKey(TCryptoApiKey&& Other) noexcept
    : FBits(Other.FBits), FKey(std::exchange(Other.FKey, nullptr)) {}

TCryptoApiKey& TCryptoApiKey::operator=(TCryptoApiKey&& Other) noexcept {
    if (this != &Other) {
        EVP_PKEY_free(FKey);
        FBits = Other.FBits;
        FKey = std::exchange(Other.FKey, nullptr);
    }
    return *this;
}

TCryptoApiKey TCryptoApiKey::FromPrivateKeyPem(const QByteArray& Pem) {
    const Owned<BIO, BIO_free_all> bio(BIO_new_mem_buf(Pem.constData(), int(Pem.size())));
    check(bio != nullptr, "out of memory");
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    check(key != nullptr, "not a private key");
    // The key has no owner yet, so it must be freed here before check throws.
    if (EVP_PKEY_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        check(false, "not an RSA key");
    }
    // For an imported key the bit count comes from the key itself, so FBits matches its modulus.
    return TCryptoApiKey(EVP_PKEY_get_bits(key), key);
}

QByteArray TCryptoApiKey::PrivateKeyPem() const {
    const Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
    // With no cipher, the private key is written unencrypted.
    check(bio && PEM_write_bio_PrivateKey(bio.get(), FKey, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "export failed");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The data is copied out before the BIO is freed at the end of this scope.
    return QByteArray(data, qsizetype(size));
}

QByteArray TCryptoApiKey::PublicKeyBlob() const {
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    check(EVP_PKEY_get_bn_param(FKey, OSSL_PKEY_PARAM_RSA_N, &n) == 1 &&
              EVP_PKEY_get_bn_param(FKey, OSSL_PKEY_PARAM_RSA_E, &e) == 1,
          "no public key");
    // A 1024-bit key gives a 128-byte modulus, zero-padded at the high end, and a 148-byte blob in
    // all.
    const int modulusSize = FBits / 8;
    QByteArray modulus(modulusSize, '\0');
    const bool exported =
        BN_bn2lebinpad(n, reinterpret_cast<unsigned char*>(modulus.data()), modulusSize) == modulusSize;
    const BN_ULONG exponent = BN_get_word(e);
    // Both numbers are freed before check can throw, so a failed export leaks nothing.
    BN_free(n);
    BN_free(e);
    check(exported, "modulus export failed");

    QByteArray blob;
    blob.append(char(0x06));      // PUBLICKEYBLOB
    blob.append(char(0x02));      // version
    blob.append(2, '\0');         // reserved
    appendLe32(blob, 0xA400);     // CALG_RSA_KEYX
    appendLe32(blob, 0x31415352); // "RSA1"
    appendLe32(blob, uint32_t(FBits));
    appendLe32(blob, uint32_t(exponent));
    return blob + modulus;
}

QByteArray TCryptoApiKey::PublicKeyPem() const {
    const Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_PUBKEY(bio.get(), FKey) == 1, "export failed");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, qsizetype(size));
}

// The digest is computed first. Setting the signature digest makes OpenSSL wrap it in the digest
// identifier before padding. The first sign call only asks for the size.
QByteArray TCryptoApiKey::Sign(const char* Digest, const QByteArray& Data) const {
    const EVP_MD* md = EVP_get_digestbyname(Digest);
    check(md != nullptr, "unknown digest");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    check(EVP_Digest(Data.constData(), size_t(Data.size()), digest, &digestSize, md, nullptr) == 1, "digest failed");
    const Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(EVP_PKEY_CTX_new(FKey, nullptr));
    check(ctx && EVP_PKEY_sign_init(ctx.get()) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) > 0 &&
              EVP_PKEY_CTX_set_signature_md(ctx.get(), md) > 0,
          "signing set-up failed");
    size_t size = 0;
    check(EVP_PKEY_sign(ctx.get(), nullptr, &size, digest, digestSize) == 1, "signature size unknown");
    QByteArray signature(qsizetype(size), '\0');
    check(EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, digest, digestSize) == 1,
          "signing failed");
    // Trims the buffer to the length that the second call reports.
    signature.resize(qsizetype(size));
    return signature;
}

QByteArray TCryptoApiKey::SignMd5(const QByteArray& Data) const {
    QByteArray signature = Sign("MD5", Data);
    // Turns OpenSSL's most-significant-first signature into the least-significant-first order that
    // the blob consumer reads.
    std::reverse(signature.begin(), signature.end());
    return signature;
}

QByteArray TCryptoApiKey::SignSha256(const QByteArray& Data) const {
    return Sign("SHA256", Data);
}
