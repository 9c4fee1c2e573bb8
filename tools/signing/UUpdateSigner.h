#pragma once
#include "tools/signing/UCryptoApiKey.h"

#include <QByteArray>
#include <QString>

// Program installers as the update check accepts them: a detached signature file (the installer's
// address + ".sig") holding the PKCS#1 v1.5 RSA signature of the installer's SHA-256 digest, and
// the public key next to the program as PEM in "TrekoraUpdate.pub".
namespace UpdateSigner {

constexpr int KeyBits = 3072;
constexpr auto PublicKeyFileName = "TrekoraUpdate.pub";

// Writes the private key (owner-only permissions) and the PEM public key; false on a write failure.
[[nodiscard]] bool WriteKeyPair(const TCryptoApiKey& Key, const QString& PrivateKeyPath, const QString& PublicKeyPath);
// Writes the signature of the installer's bytes to SignaturePath; false when either file fails.
[[nodiscard]] bool SignFile(const TCryptoApiKey& Key, const QString& InstallerPath, const QString& SignaturePath);

} // namespace UpdateSigner
