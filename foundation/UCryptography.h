#pragma once
#include <QByteArray>
#include <QString>
#include <stdexcept>

// Raised for encrypted texts that are damaged, truncated or were made with another password.
class ECryptography : public std::runtime_error {
public:
    ECryptography() : std::runtime_error("Invalid data") {}
};

// Raised by HexToBytes for a pair of characters that is not a hexadecimal byte.
class EHexConversion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Encryption of short stored texts, signed text files and digest/signature checks.
// Every operation is stateless and may run on any thread.
class TCryptography {
public:
    TCryptography() = delete;

    // Base64 of 16-byte seed + ciphertext (as long as the UTF-16LE text) + 16-byte MAC; new seed per call.
    static QString EncryptW(const QString& text, const QString& password);
    static QString EncryptW(const QString& text);
    // Throws ECryptography ("Invalid data") for a wrong password or a damaged text.
    static QString DecryptW(const QString& text, const QString& password);
    static QString DecryptW(const QString& text);

    // The password of the no-password overloads; the settings replace the built-in default at start-up,
    // before any stored text is decrypted. Safe to read from any thread afterwards.
    static void SetDefaultPassword(const QString& password);
    static QString DefaultPassword();

    // False for empty text and plain http(s) addresses; otherwise whether the text decrypts to one.
    // Throws ECryptography for text that is neither.
    static bool UrlIsEncrypted(const QString& url);

    // Writes the file (back onto inputFile when signedFile is empty) as UTF-8 with a first line
    // ";Sig:" + encrypted MD5 of the remaining lines. 0 on success, else a Windows error code.
    [[nodiscard]] static int SignFile(const QString& inputFile, const QString& signedFile);
    // True only for an existing file of at most MaxBytes whose signature line matches its content
    // (a larger one is never read further); never throws.
    [[nodiscard]] static bool VerifyFileSignature(const QString& signedFile, qint64 MaxBytes);
    // The text of a file as SignFile writes it, in memory; 0 on success, else a Windows error code.
    [[nodiscard]] static int SignText(const QByteArray& text, QByteArray& signedText);
    // Whether the bytes of a file read before carry a signature line that matches them; never throws.
    [[nodiscard]] static bool VerifyTextSignature(const QByteArray& raw);

    // MD5 digest of data; errorCode 0 on success (signature left empty on failure).
    static void CreateMD5Signature(const QByteArray& data, int& errorCode, QByteArray& signature);
    // True when the MD5 digest of data equals signature; errorCode reports failures, not mismatches.
    static bool VerifyMD5Signature(const QByteArray& signature, const QByteArray& data, int& errorCode);
    // PKCS#1 v1.5 RSA signature over the MD5 digest of data. keyBlob is a CryptoAPI PUBLICKEYBLOB,
    // or exactly 160 bytes of a 12-byte header plus a 1024-bit blob; signature bytes are little-endian
    // as CryptoAPI writes them. False with a non-zero errorCode for a bad key or signature.
    static bool VerifyRSASignature(const QByteArray& signature, const QByteArray& data, int& errorCode,
                                   const QByteArray& keyBlob);
    // Detached PKCS#1 v1.5 RSA signature with SHA-256 over the whole file, checked against a PEM
    // public key ("-----BEGIN PUBLIC KEY-----", SubjectPublicKeyInfo) of an RSA key. True only for a
    // match; otherwise errorCode is 13 for a bad key or a signature that does not match, or the
    // Windows code of the file's read error.
    static bool VerifyFileSignatureSHA256(const QString& fileName, const QByteArray& signature,
                                          const QByteArray& publicKeyPem, int& errorCode);
};

// Two upper-case hexadecimal digits per byte.
QString BytesToHex(const QByteArray& bytes);
// Reads the text in pairs of digits (an odd last digit is ignored); throws EHexConversion for a non-hex pair.
QByteArray HexToBytes(const QString& text);

// The file of a public key the program checks signatures against: in the program's folder, or in
// the folder the environment variable TREKORA_KEY_DIR names (tests and the demo bring their own
// keys). The file need not exist.
[[nodiscard]] QString ProgramKeyFile(const QString& Name);
