/*
 * Packs each stored text as Base64 of a random 16-byte seed, the AES-256-CTR ciphertext of its
 * UTF-16LE bytes and a 16-byte HMAC tag, with keys derived from the password and seed by HKDF.
 * Decryption checks the tag first, so a wrong password or an altered text raises ECryptography. A
 * mutex guards the default password. Hex conversion and key-file location helpers sit alongside.
 */
#include "foundation/UCryptography.h"

#include <QCoreApplication>
#include <QDir>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>
#include <mutex>

namespace {

// Sizes in bytes; a packed text is at least SeedSize + MacSize = 32 bytes, which is the packed
// form of an empty text.
constexpr int SeedSize = 16;
constexpr int MacSize = 16;
constexpr int KeySize = 32;
constexpr int IvSize = 16;

// Only the built-in default; the local-machine setting "DefaultPassword" replaces it at start-up.
const char* const BuiltInPassword = "{6B2E9F40-3A7C-4D15-B8E2-91C05F7A3D68}";

// Changing this label makes every stored text unreadable, like changing the password.
const char KdfInfo[] = "Trekora stored text v1";

std::mutex& passwordLock() {
    static std::mutex lock;
    return lock;
}

// Read and written only under passwordLock, through SetDefaultPassword and DefaultPassword.
QString& passwordSlot() {
    static QString password = QString::fromLatin1(BuiltInPassword);
    return password;
}

// Encryption failures here mean the library itself is broken (no memory, no provider), not bad input.
[[noreturn]] void libraryFailure() {
    throw std::runtime_error("Cryptographic library failure");
}

// One deleter with an overload per OpenSSL type, so each unique_ptr here frees its object with the
// matching free call.
struct KdfDeleter {
    void operator()(EVP_KDF* p) const { EVP_KDF_free(p); }
    void operator()(EVP_KDF_CTX* p) const { EVP_KDF_CTX_free(p); }
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};

// Separate cipher and MAC keys (plus the counter start) from the password and the per-text seed.
struct TextKeys {
    unsigned char cipherKey[KeySize];
    unsigned char macKey[KeySize];
    unsigned char iv[IvSize];

    // HKDF-SHA256 over the password's UTF-16LE bytes, salted with the seed and bound to KdfInfo,
    // yields 80 bytes: 0 to 31 become the cipher key, 32 to 63 the MAC key and 64 to 79 the
    // counter start. The same password and seed give the same values, which is how DecryptW
    // rebuilds them from the stored seed.
    TextKeys(const QString& password, const unsigned char* seed) {
        const QByteArray secret = utf16le(password);
        std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
        if (!kdf)
            libraryFailure();
        std::unique_ptr<EVP_KDF_CTX, KdfDeleter> ctx(EVP_KDF_CTX_new(kdf.get()));
        if (!ctx)
            libraryFailure();
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(secret.constData()),
                                              size_t(secret.size())),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<unsigned char*>(seed), SeedSize),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(KdfInfo), sizeof KdfInfo - 1),
            OSSL_PARAM_construct_end()};
        unsigned char out[2 * KeySize + IvSize];
        if (EVP_KDF_derive(ctx.get(), out, sizeof out, params) != 1)
            libraryFailure();
        std::copy(out, out + KeySize, cipherKey);
        std::copy(out + KeySize, out + 2 * KeySize, macKey);
        std::copy(out + 2 * KeySize, out + sizeof out, iv);
        OPENSSL_cleanse(out, sizeof out);
    }
    ~TextKeys() {
        OPENSSL_cleanse(cipherKey, sizeof cipherKey);
        OPENSSL_cleanse(macKey, sizeof macKey);
    }
    TextKeys(const TextKeys&) = delete;
    TextKeys& operator=(const TextKeys&) = delete;

    // Writes the low byte first for each UTF-16 code unit: 'A' (0x0041) becomes 41 00, so n units
    // give 2n bytes.
    static QByteArray utf16le(const QString& text) {
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        for (const QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    }

    // AES-256-CTR keeps the ciphertext exactly as long as the text; the same call decrypts.
    void crypt(const unsigned char* in, int length, unsigned char* out) const {
        std::unique_ptr<EVP_CIPHER_CTX, KdfDeleter> ctx(EVP_CIPHER_CTX_new());
        int written = 0;
        int tail = 0;
        // CTR has no padding, so Final adds nothing; a total other than length is treated as a
        // library failure.
        if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, cipherKey, iv) != 1 ||
            EVP_EncryptUpdate(ctx.get(), out, &written, in, length) != 1 ||
            EVP_EncryptFinal_ex(ctx.get(), out + written, &tail) != 1 || written + tail != length)
            libraryFailure();
    }

    // HMAC-SHA256 over seed and ciphertext, truncated.
    void mac(const unsigned char* data, int length, unsigned char* out) const {
        unsigned char full[EVP_MAX_MD_SIZE];
        unsigned int fullLength = 0;
        // Only the first 16 of the 32 HMAC bytes are kept.
        if (!HMAC(EVP_sha256(), macKey, KeySize, data, size_t(length), full, &fullLength) || fullLength < MacSize)
            libraryFailure();
        std::copy(full, full + MacSize, out);
    }
};

} // namespace

// For "AB" the 4 plaintext bytes give 16 + 4 + 16 = 36 packed bytes, or 48 Base64 characters. The
// fresh seed makes two encryptions of the same text differ.
QString TCryptography::EncryptW(const QString& text, const QString& password) {
    const QByteArray plain = TextKeys::utf16le(text);
    QByteArray packed(SeedSize + plain.size() + MacSize, Qt::Uninitialized);
    auto* bytes = reinterpret_cast<unsigned char*>(packed.data());
    if (RAND_bytes(bytes, SeedSize) != 1)
        libraryFailure();
    const TextKeys keys(password, bytes);
    keys.crypt(reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()), bytes + SeedSize);
    // The tag also covers the seed, so a changed seed fails verification.
    keys.mac(bytes, SeedSize + int(plain.size()), bytes + SeedSize + plain.size());
    return QString::fromLatin1(packed.toBase64());
}

QString TCryptography::EncryptW(const QString& text) {
    return EncryptW(text, DefaultPassword());
}

QString TCryptography::DecryptW(const QString& text, const QString& password) {
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& packed = decoded.decoded;
    if (!decoded || packed.size() < SeedSize + MacSize)
        throw ECryptography();
    const int cipherLength = int(packed.size()) - SeedSize - MacSize;
    // An odd byte count cannot be UTF-16 text.
    if (cipherLength % 2 != 0)
        throw ECryptography();
    const auto* bytes = reinterpret_cast<const unsigned char*>(packed.constData());
    const TextKeys keys(password, bytes);
    unsigned char expected[MacSize];
    keys.mac(bytes, SeedSize + cipherLength, expected);
    // The tag is compared in constant time before anything is decrypted.
    if (CRYPTO_memcmp(expected, bytes + SeedSize + cipherLength, MacSize) != 0)
        throw ECryptography();
    QByteArray plain(cipherLength, Qt::Uninitialized);
    keys.crypt(bytes + SeedSize, cipherLength, reinterpret_cast<unsigned char*>(plain.data()));
    // Rebuilds each code unit low byte first, reversing utf16le, and then wipes the plaintext
    // bytes.
    QString result(cipherLength / 2, Qt::Uninitialized);
    for (int i = 0; i < result.size(); ++i)
        result[i] = QChar(char16_t(uchar(plain[2 * i]) | (uchar(plain[2 * i + 1]) << 8)));
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    return result;
}

QString TCryptography::DecryptW(const QString& text) {
    return DecryptW(text, DefaultPassword());
}

void TCryptography::SetDefaultPassword(const QString& password) {
    const std::lock_guard guard(passwordLock());
    passwordSlot() = password;
}

QString TCryptography::DefaultPassword() {
    const std::lock_guard guard(passwordLock());
    return passwordSlot();
}

bool TCryptography::UrlIsEncrypted(const QString& url) {
    const auto isPlainAddress = [](const QString& text) {
        return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
               text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    };
    if (url.isEmpty() || isPlainAddress(url))
        return false;
    return isPlainAddress(DecryptW(url));
}

// Writes two upper-case digits per byte: the bytes 0A FF give "0AFF".
QString BytesToHex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Reads digit pairs in either letter case, and a trailing unpaired character is skipped, so "0aF"
// gives the single byte 0x0A. A pair that is not hexadecimal raises EHexConversion naming that
// pair.
QByteArray HexToBytes(const QString& text) {
    const auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return int(u - '0');
        if (u >= 'A' && u <= 'F')
            return int(u - 'A' + 10);
        if (u >= 'a' && u <= 'f')
            return int(u - 'a' + 10);
        return -1;
    };
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            throw EHexConversion("'" + text.mid(i, 2).toStdString() + "' is not a valid hexadecimal value");
        bytes.append(char(high << 4 | low));
    }
    return bytes;
}

// A non-empty environment variable names the key folder; otherwise the application's own folder
// holds the key files.
QString ProgramKeyFile(const QString& Name) {
    QString folder = qEnvironmentVariable("TREKORA_KEY_DIR");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return QDir(folder).filePath(Name);
}
