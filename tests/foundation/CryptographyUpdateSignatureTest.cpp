// Detached SHA-256 signatures of downloaded installers against a PEM public key.
#include "foundation/UCryptography.h"
#include "platform/WinErrors.h"
#include "support/CryptoApiBlob.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// Larger than one block of the streamed check, so every block counts.
QByteArray installerBytes() {
    // 200 KiB of bytes that repeat every 251 positions, so no block of the file is all zeros.
    QByteArray bytes;
    for (int i = 0; i < 200 * 1024; ++i)
        bytes.append(char(i * 7 % 251));
    return bytes;
}

} // namespace

TEST(CryptographyUpdateSignature, OnlyTheUntouchedFileWithItsOwnKeyVerifies) {
    // Two keys of different sizes, so a signature or key from the wrong pair can be used in the
    // refused cases.
    const TCryptoApiKey& key = CryptoApiTestKey::shared(2048).key();
    const TCryptoApiKey& other = CryptoApiTestKey::shared(1024).key();
    const TempFolder folder;
    const QByteArray bytes = installerBytes();
    const QString installer = folder.write("setup.bin", bytes);
    const QByteArray signature = key.SignSha256(bytes);
    QByteArray changed = bytes;
    // The changed byte sits at 150 KiB of the 200 KiB, well past the start of the file, so the
    // verification must read that far to catch it.
    changed[150 * 1024] = char(changed[150 * 1024] ^ 1);
    const QString tampered = folder.write("tampered.bin", changed);

    // -1 is never a result code, so the checks below show that verification always writes error.
    int error = -1;
    EXPECT_TRUE(TCryptography::VerifyFileSignatureSHA256(installer, signature, key.PublicKeyPem(), error));
    // Success reports 0 as its code.
    EXPECT_EQ(error, 0);

    const struct {
        const char* name;
        QString file;
        QByteArray signature;
        QByteArray key;
        int error;
    } refused[] = {
        {"a changed byte", tampered, signature, key.PublicKeyPem(), WinError::InvalidData},
        {"another key's signature", installer, other.SignSha256(bytes), key.PublicKeyPem(), WinError::InvalidData},
        {"another public key", installer, signature, other.PublicKeyPem(), WinError::InvalidData},
        {"an MD5 signature", installer, key.SignMd5(bytes), key.PublicKeyPem(), WinError::InvalidData},
        {"a cut signature", installer, signature.left(signature.size() - 1), key.PublicKeyPem(), WinError::InvalidData},
        {"no signature", installer, {}, key.PublicKeyPem(), WinError::InvalidData},
        {"a CryptoAPI key blob", installer, signature, key.PublicKeyBlob(), WinError::InvalidData},
        {"no key", installer, signature, {}, WinError::InvalidData},
        {"a missing file", folder.file("missing.bin"), signature, key.PublicKeyPem(), WinError::FileNotFound},
    };
    for (const auto& c : refused) {
        // Reset so that a stale value from the previous case cannot pass the check.
        error = -1;
        EXPECT_FALSE(TCryptography::VerifyFileSignatureSHA256(c.file, c.signature, c.key, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(CryptographyUpdateSignature, KeysLieNextToTheProgramUnlessTheEnvironmentNamesAFolder) {
    {
        // An empty value counts as unset, so the key file falls back to the folder of the running
        // program.
        const ScopedEnv none("TREKORA_KEY_DIR", QString());
        EXPECT_EQ(ProgramKeyFile("TrekoraUpdate.pub"),
                  QDir(QCoreApplication::applicationDirPath()).filePath("TrekoraUpdate.pub"));
    }
    const TempFolder keys;
    // The scoped variable is restored when the test ends; with it set, the key is looked up in the
    // named folder.
    const ScopedEnv env("TREKORA_KEY_DIR", keys.path());
    EXPECT_EQ(ProgramKeyFile("TrekoraUpdate.pub"), keys.file("TrekoraUpdate.pub"));
}
