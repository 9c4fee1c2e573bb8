// MD5 digests, the RSA check of the device identity file (reading the CryptoAPI key format) and the
// detached SHA-256 signature check of downloaded installers (PEM keys).
#include "foundation/UCryptography.h"
#include "platform/WinErrors.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

// MD5 digests are 16 bytes. This sizes every digest buffer and is checked against the length
// EVP_Digest reports.
constexpr int Md5Size = 16;

// There is one overload per OpenSSL type, so each Owned<T> releases its object with that type's
// own free function on every return path.
struct OsslDeleter {
    void operator()(EVP_MD* p) const { EVP_MD_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
    void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
};
// Owned<T> holds an OpenSSL object that is released through OsslDeleter when it leaves scope.
template <typename T> using Owned = std::unique_ptr<T, OsslDeleter>;

// A rejected key or signature must not leave errors behind for the next TLS call on this thread.
class ErrorQueueScope {
public:
    // Every error pushed onto this thread's OpenSSL queue after the mark is removed when the scope
    // ends, early returns included.
    ErrorQueueScope() { ERR_set_mark(); }
    ~ErrorQueueScope() { ERR_pop_to_mark(); }
    ErrorQueueScope(const ErrorQueueScope&) = delete;
    ErrorQueueScope& operator=(const ErrorQueueScope&) = delete;
};

// 0 and the 16-byte digest, or a Windows error code.
int md5(const QByteArray& data, unsigned char (&digest)[Md5Size]) {
    const ErrorQueueScope errors;
    // The algorithm is fetched on each call. A provider without MD5 yields null, which is reported
    // as NotSupported.
    const Owned<EVP_MD> algorithm(EVP_MD_fetch(nullptr, "MD5", nullptr));
    if (!algorithm)
        return WinError::NotSupported;
    unsigned int length = 0;
    // Success needs both a return of 1 and exactly 16 written bytes; either failure gives
    // InvalidData.
    if (EVP_Digest(data.constData(), size_t(data.size()), digest, &length, algorithm.get(), nullptr) != 1 ||
        length != Md5Size)
        return WinError::InvalidData;
    return WinError::Success;
}

// A stream of exactly this size carries a 12-byte header in front of a 1024-bit key blob.
constexpr qsizetype HeaderedKeySize = 160;
// For a 160-byte stream, the 12 leading bytes are dropped, leaving 148 bytes: the 20 header bytes
// plus 128 modulus bytes of a 1024-bit key.
constexpr qsizetype KeyHeaderSize = 12;

// BLOBHEADER (type, version, reserved, algorithm) followed by RSAPUBKEY (magic, bit length, exponent).
constexpr qsizetype BlobHeaderSize = 8 + 12;
constexpr uint8_t PublicKeyBlob = 0x06;
constexpr uint8_t BlobVersion = 2;
constexpr uint32_t AlgRsaSign = 0x2400;
constexpr uint32_t AlgRsaKeyExchange = 0xA400;
constexpr uint32_t MagicRsa1 = 0x31415352; // "RSA1"
constexpr uint32_t MaxModulusBits = 16384;

// Reads four bytes least significant first. For example, bytes 00 24 00 00 give 0x2400. The caller
// must keep at + 4 within bytes.
uint32_t readLe32(const QByteArray& bytes, qsizetype at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

// The public key of a PUBLICKEYBLOB (modulus little-endian), or null for a malformed blob.
Owned<EVP_PKEY> importPublicKeyBlob(const QByteArray& stream) {
    // Any stream of exactly 160 bytes is taken as headered, whatever its first 12 bytes hold.
    const QByteArray blob = stream.size() == HeaderedKeySize ? stream.mid(KeyHeaderSize) : stream;
    // Once the size reaches 20 bytes, the reads below at offsets 4 to 16 stay inside the blob.
    if (blob.size() < BlobHeaderSize || uint8_t(blob[0]) != PublicKeyBlob || uint8_t(blob[1]) != BlobVersion)
        return nullptr;
    const uint32_t algorithm = readLe32(blob, 4);
    const uint32_t bits = readLe32(blob, 12);
    const uint32_t exponent = readLe32(blob, 16);
    // Offset 8 holds the magic, 12 the modulus bit length and 16 the public exponent. A bit length
    // of zero or above 16384 is refused before any allocation depends on it.
    if ((algorithm != AlgRsaSign && algorithm != AlgRsaKeyExchange) || readLe32(blob, 8) != MagicRsa1 || bits == 0 ||
        bits > MaxModulusBits || exponent == 0)
        return nullptr;
    // Whole bytes round up: 1024 bits need 128 bytes, and 1023 bits also need 128.
    const qsizetype modulusSize = (bits + 7) / 8;
    // Bytes after the modulus are allowed and ignored.
    if (blob.size() - BlobHeaderSize < modulusSize)
        return nullptr;

    // The modulus is stored least significant byte first, so it is read with the little-endian
    // conversion.
    const Owned<BIGNUM> n(BN_lebin2bn(reinterpret_cast<const unsigned char*>(blob.constData()) + BlobHeaderSize,
                                      int(modulusSize), nullptr));
    const Owned<BIGNUM> e(BN_new());
    const Owned<OSSL_PARAM_BLD> build(OSSL_PARAM_BLD_new());
    if (!n || !e || !build || BN_set_word(e.get(), exponent) != 1 ||
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
        return nullptr;
    const Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(build.get()));
    const Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    // After EVP_PKEY_fromdata succeeds, the new key is handed to Owned and freed by the caller's
    // smart pointer.
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return nullptr;
    return Owned<EVP_PKEY>(key);
}

} // namespace

// The signature is cleared first, so on any failure the caller sees an empty signature next to the
// non-zero code.
void TCryptography::CreateMD5Signature(const QByteArray& data, int& errorCode, QByteArray& signature) {
    unsigned char digest[Md5Size];
    signature.clear();
    errorCode = md5(data, digest);
    if (errorCode == WinError::Success)
        signature = QByteArray(reinterpret_cast<const char*>(digest), Md5Size);
}

bool TCryptography::VerifyMD5Signature(const QByteArray& signature, const QByteArray& data, int& errorCode) {
    unsigned char digest[Md5Size];
    errorCode = md5(data, digest);
    // A signature of the wrong length is a mismatch, not an error: the result is false with
    // errorCode still 0.
    return errorCode == WinError::Success && signature.size() == Md5Size &&
           std::equal(digest, digest + Md5Size, reinterpret_cast<const unsigned char*>(signature.constData()));
}

// The MD5 of data is computed first. From then on, every false return reports InvalidData, and
// only a verified signature sets Success.
bool TCryptography::VerifyRSASignature(const QByteArray& signature, const QByteArray& data, int& errorCode,
                                       const QByteArray& keyBlob) {
    const ErrorQueueScope errors;
    unsigned char digest[Md5Size];
    errorCode = md5(data, digest);
    if (errorCode != WinError::Success)
        return false;
    errorCode = WinError::InvalidData;
    const Owned<EVP_PKEY> key = importPublicKeyBlob(keyBlob);
    if (!key || signature.isEmpty())
        return false;
    // CryptoAPI writes signatures least significant byte first.
    QByteArray bigEndian = signature;
    // Reversing turns, for example, bytes 01 02 03 into 03 02 01, the big-endian order OpenSSL
    // expects.
    std::reverse(bigEndian.begin(), bigEndian.end());
    const Owned<EVP_MD> algorithm(EVP_MD_fetch(nullptr, "MD5", nullptr));
    const Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    // With the signature digest set to MD5, EVP_PKEY_verify checks the 16-byte digest inside
    // PKCS#1 v1.5 padding with its MD5 DigestInfo.
    if (!algorithm || !ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), algorithm.get()) <= 0)
        return false;
    if (EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(bigEndian.constData()),
                        size_t(bigEndian.size()), digest, Md5Size) != 1)
        return false;
    errorCode = WinError::Success;
    return true;
}

namespace {

// An RSA public key from PEM SubjectPublicKeyInfo; null for anything else.
Owned<EVP_PKEY> importPublicKeyPem(const QByteArray& pem) {
    // The memory BIO reads directly from pem's bytes, which stay alive for the whole function.
    const Owned<BIO> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return nullptr;
    Owned<EVP_PKEY> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A valid PEM key of another type, such as EC, is refused like unreadable text.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return nullptr;
    return key;
}

} // namespace

bool TCryptography::VerifyFileSignatureSHA256(const QString& fileName, const QByteArray& signature,
                                              const QByteArray& publicKeyPem, int& errorCode) {
    const ErrorQueueScope errors;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // An existing file that cannot be opened counts as AccessDenied; anything else counts as
        // FileNotFound.
        errorCode = QFileInfo::exists(fileName) ? WinError::AccessDenied : WinError::FileNotFound;
        return false;
    }
    // From here on, a bad key, an empty signature, a setup failure or a mismatch all leave
    // InvalidData.
    errorCode = WinError::InvalidData;
    const Owned<EVP_PKEY> key = importPublicKeyPem(publicKeyPem);
    const Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyCtx = nullptr; // owned by ctx
    // SHA-256 is named here. The padding is set on the key context that EVP_DigestVerifyInit_ex
    // returns through keyCtx.
    if (!key || signature.isEmpty() || !ctx ||
        EVP_DigestVerifyInit_ex(ctx.get(), &keyCtx, "SHA256", nullptr, nullptr, key.get(), nullptr) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(keyCtx, RSA_PKCS1_PADDING) <= 0)
        return false;
    // Installers are large: the file is hashed block by block.
    QByteArray block(64 * 1024, Qt::Uninitialized);
    // read returns a negative count on error and 0 at the end of the file. An empty file is
    // therefore checked as the digest of no bytes.
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0) {
            errorCode = WinError::ReadFault;
            return false;
        }
        if (got == 0)
            break;
        if (EVP_DigestVerifyUpdate(ctx.get(), block.constData(), size_t(got)) != 1)
            return false;
    }
    // The final call compares the signature with the digest of all blocks read. A mismatch returns
    // false with InvalidData.
    if (EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                              size_t(signature.size())) != 1)
        return false;
    errorCode = WinError::Success;
    return true;
}
