/*
 * Tests TCryptography's MD5 digest and check, and its RSA check of an MD5 signature against public
 * keys laid out as CryptoAPI blobs, with or without a 12-byte key-file header. A valid signature
 * verifies with error 0, while changed data, signatures or keys answer false with a nonzero error.
 * Malformed key streams answer false with WinError::InvalidData. CryptoApiTestKey supplies the
 * keys, their blobs and their signatures.
 */
#include "foundation/UCryptography.h"
#include "platform/WinErrors.h"
#include "support/CryptoApiBlob.h"

#include <gtest/gtest.h>

namespace {

// Fixed text that every signature here covers; byte 20 is altered for the changed-data case.
const QByteArray IdentityData("[DeviceInfo]\r\nSerial=A1B2C3\r\nHardwareString=MX-7\r\n");

// Returns a copy with value written little-endian, lowest byte first: 0x6610 at offset 4 writes 10
// 66 00 00 into bytes 4 to 7.
QByteArray withLe32(QByteArray blob, int at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        blob[at + i] = char(value >> (8 * i) & 0xFF);
    return blob;
}

QByteArray withByte(QByteArray bytes, int at, char value) {
    bytes[at] = value;
    return bytes;
}

} // namespace

TEST(CryptographyDigest, Md5DigestAndCheck) {
    int error = -1;
    QByteArray digest("stale");
    // The digest is pre-filled and error is set to -1 so the checks show both are overwritten.
    TCryptography::CreateMD5Signature(QByteArray("abc"), error, digest);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(digest.toHex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));

    // Empty input still yields the standard MD5 of zero bytes rather than an empty digest.
    TCryptography::CreateMD5Signature(QByteArray(), error, digest);
    EXPECT_EQ(digest.toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));

    error = -1;
    EXPECT_TRUE(
        TCryptography::VerifyMD5Signature(QByteArray::fromHex("900150983cd24fb0d6963f7d28e17f72"), "abc", error));
    EXPECT_EQ(error, 0);
    // A mismatch is an answer, not a failure of the check.
    EXPECT_FALSE(
        TCryptography::VerifyMD5Signature(QByteArray::fromHex("900150983cd24fb0d6963f7d28e17f73"), "abc", error));
    EXPECT_EQ(error, 0);
    // A 15-byte digest (30 hex digits) cannot match and answers false.
    EXPECT_FALSE(
        TCryptography::VerifyMD5Signature(QByteArray::fromHex("900150983cd24fb0d6963f7d28e17f"), "abc", error));
    EXPECT_FALSE(TCryptography::VerifyMD5Signature(QByteArray(), "abc", error));
}

TEST(CryptographyDigest, RsaSignatureOfCryptoApiKeysAndSignatures) {
    const CryptoApiTestKey& small = CryptoApiTestKey::shared(1024);
    const CryptoApiTestKey& large = CryptoApiTestKey::shared(2048);
    // 148 bytes is the 20-byte blob header plus the 128-byte modulus of a 1024-bit key; the key
    // file adds a 12-byte header, making 160.
    ASSERT_EQ(small.publicKeyBlob().size(), 148);
    ASSERT_EQ(small.publicKeyFileWithHeader().size(), 160);
    const struct {
        const char* name;
        const CryptoApiTestKey& key;
        QByteArray keyStream;
    } keys[] = {
        {"1024-bit blob", small, small.publicKeyBlob()},
        {"1024-bit key file with header", small, small.publicKeyFileWithHeader()},
        {"2048-bit blob", large, large.publicKeyBlob()},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        const QByteArray signature = k.key.signMd5(IdentityData);
        int error = -1;
        EXPECT_TRUE(TCryptography::VerifyRSASignature(signature, IdentityData, error, k.keyStream));
        EXPECT_EQ(error, 0);

        QByteArray otherData = IdentityData;
        otherData[20] = 'X';
        QByteArray bigEndian = signature;
        // The checker takes a signature in the byte order signMd5 returns, so a byte-reversed copy
        // must fail.
        std::reverse(bigEndian.begin(), bigEndian.end());
        // The key of the other size, so its blob is well formed but does not match.
        const CryptoApiTestKey& otherKey = &k.key == &small ? large : small;
        const struct {
            const char* name;
            QByteArray signature;
            QByteArray data;
            QByteArray keyStream;
        } rejected[] = {
            {"changed data", signature, otherData, k.keyStream},
            {"changed signature", withByte(signature, 5, char(signature[5] ^ 0x40)), IdentityData, k.keyStream},
            {"signature not reversed", bigEndian, IdentityData, k.keyStream},
            {"truncated signature", signature.left(signature.size() - 1), IdentityData, k.keyStream},
            {"empty signature", QByteArray(), IdentityData, k.keyStream},
            {"another key", signature, IdentityData, otherKey.publicKeyBlob()},
        };
        for (const auto& r : rejected) {
            // Error is reset to 0 so that the nonzero check proves each rejection set it.
            error = 0;
            EXPECT_FALSE(TCryptography::VerifyRSASignature(r.signature, r.data, error, r.keyStream)) << r.name;
            EXPECT_NE(error, 0) << r.name;
        }
    }
}

TEST(CryptographyDigest, MalformedKeyStreamsAreRejectedWithoutReadingPastThem) {
    const CryptoApiTestKey& small = CryptoApiTestKey::shared(1024);
    const CryptoApiTestKey& large = CryptoApiTestKey::shared(2048);
    const QByteArray blob = small.publicKeyBlob();
    const QByteArray signature = small.signMd5(IdentityData);
    const struct {
        const char* name;
        QByteArray keyStream;
    } cases[] = {
        {"empty", QByteArray()},
        {"header only", blob.left(19)},
        {"modulus cut short", blob.left(147)},
        {"not a public key blob", withByte(blob, 0, 0x07)},
        {"other blob version", withByte(blob, 1, 0x03)},
        {"not an RSA algorithm", withLe32(blob, 4, 0x6610)},
        {"private key magic", withLe32(blob, 8, 0x32415352)},
        {"bit length beyond the blob", withLe32(blob, 12, 2048)},
        {"huge bit length", withLe32(blob, 12, 0xFFFFFFF8u)},
        {"zero bit length", withLe32(blob, 12, 0)},
        {"zero exponent", withLe32(blob, 16, 0)},
        {"zero modulus", blob.left(20) + QByteArray(128, '\0')},
        // Exactly 160 bytes always means a 12-byte header, so a blob with 12 trailing bytes is misread.
        {"160 bytes without a header", blob + QByteArray(12, '\0')},
        // Only a 160-byte stream has its header skipped.
        {"2048-bit blob with a header", QByteArray(12, '\x01') + large.publicKeyBlob()},
        {"random bytes of key-file size", QByteArray(160, '\x5A')},
    };
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_FALSE(TCryptography::VerifyRSASignature(signature, IdentityData, error, c.keyStream)) << c.name;
        // Every malformed stream reports the same error code, whatever the field that broke it.
        EXPECT_EQ(error, WinError::InvalidData) << c.name;
    }
}
