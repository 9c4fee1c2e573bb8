/*
 * Writes the update-signing key files and detached installer signatures through KeyFiles.
 */
#include "tools/signing/UUpdateSigner.h"

#include "tools/signing/UKeyFiles.h"

#include <QFile>

namespace UpdateSigner {

bool WriteKeyPair(const TCryptoApiKey& Key, const QString& PrivateKeyPath, const QString& PublicKeyPath) {
    // The private key is written first. If that write fails, the short-circuit leaves the public
    // key unwritten.
    return KeyFiles::WritePrivateFile(PrivateKeyPath, Key.PrivateKeyPem()) &&
           KeyFiles::WriteFile(PublicKeyPath, Key.PublicKeyPem());
}

bool SignFile(const TCryptoApiKey& Key, const QString& InstallerPath, const QString& SignaturePath) {
    QFile installer(InstallerPath);
    if (!installer.open(QIODevice::ReadOnly))
        return false;
    // The whole installer is read into memory and signed in one call, and the signature replaces
    // SignaturePath only if KeyFiles can commit it.
    return KeyFiles::WriteFile(SignaturePath, Key.SignSha256(installer.readAll()));
}

} // namespace UpdateSigner
