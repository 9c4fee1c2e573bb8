#include "support/CryptoApiBlob.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>

namespace {

void appendLe32(QByteArray& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.append(char(value >> (8 * i) & 0xFF));
}

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test key: ") + what);
}

} // namespace

CryptoApiTestKey::CryptoApiTestKey(int bits) : FBits(bits), FKey(EVP_RSA_gen(unsigned(bits))) {
    check(FKey != nullptr, "generation failed");
}

CryptoApiTestKey::~CryptoApiTestKey() {
    EVP_PKEY_free(FKey);
}

const CryptoApiTestKey& CryptoApiTestKey::shared(int bits) {
    static std::mutex lock;
    static std::map<int, std::unique_ptr<CryptoApiTestKey>> keys;
    const std::lock_guard guard(lock);
    auto& key = keys[bits];
    if (!key)
        key = std::make_unique<CryptoApiTestKey>(bits);
    return *key;
}

QByteArray CryptoApiTestKey::publicKeyBlob() const {
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    check(EVP_PKEY_get_bn_param(FKey, OSSL_PKEY_PARAM_RSA_N, &n) == 1 &&
              EVP_PKEY_get_bn_param(FKey, OSSL_PKEY_PARAM_RSA_E, &e) == 1,
          "no public key");
    const int modulusSize = FBits / 8;
    QByteArray modulus(modulusSize, '\0');
    const bool exported =
        BN_bn2lebinpad(n, reinterpret_cast<unsigned char*>(modulus.data()), modulusSize) == modulusSize;
    const BN_ULONG exponent = BN_get_word(e);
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

QByteArray CryptoApiTestKey::publicKeyFileWithHeader() const {
    return QByteArray("\x01\x02\x03\x04HEADER\xAB\xCD", 12) + publicKeyBlob();
}

QByteArray CryptoApiTestKey::signMd5(const QByteArray& data) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    check(EVP_Digest(data.constData(), size_t(data.size()), digest, &digestSize, EVP_md5(), nullptr) == 1,
          "digest failed");
    const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(FKey, nullptr),
                                                                          &EVP_PKEY_CTX_free);
    check(ctx && EVP_PKEY_sign_init(ctx.get()) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) > 0 &&
              EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_md5()) > 0,
          "signing set-up failed");
    size_t size = 0;
    check(EVP_PKEY_sign(ctx.get(), nullptr, &size, digest, digestSize) == 1, "signature size unknown");
    QByteArray signature(qsizetype(size), '\0');
    check(EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, digest, digestSize) == 1,
          "signing failed");
    signature.resize(qsizetype(size));
    std::reverse(signature.begin(), signature.end());
    return signature;
}
