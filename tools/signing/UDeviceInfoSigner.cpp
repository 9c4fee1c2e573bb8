/*
 * Builds a device identity file. SectionText lists the identity values under [DeviceInfo] in
 * Windows-1252 with CR LF line ends. SignedFile prepends a ";Sig:" line with the hex MD5
 * signature, whose signed range starts at that line's LF. The write functions pass the result and
 * the key exports to KeyFiles.
 */
#include "tools/signing/UDeviceInfoSigner.h"

#include "platform/UTextCodec1252.h"
#include "tools/signing/UKeyFiles.h"

#include <stdexcept>

namespace DeviceInfoSigner {
namespace {

const QByteArray LineEnd("\r\n");
const QByteArray SignatureTag(";Sig:");

} // namespace

QByteArray SectionText(const TDeviceIdentity& Identity) {
    QList<QPair<QString, QString>> values = {{QStringLiteral("HardwareString"), Identity.HardwareString},
                                             {QStringLiteral("BootImageString"), Identity.BootImageString},
                                             {QStringLiteral("SerialNumber"), Identity.SerialNumber},
                                             {QStringLiteral("UUID"), Identity.UUID},
                                             {QStringLiteral("FirstUsageDate"), Identity.FirstUsageDate}};
    values += Identity.Extra;
    QByteArray text = "[DeviceInfo]" + LineEnd;
    // The fixed keys come first and then Extra in its order. Entries with empty values are left
    // out.
    for (const auto& [key, value] : values)
        if (!value.isEmpty())
            text += Cp1252::encode(key + u'=' + value) + LineEnd;
    return text;
}

QByteArray SignedFile(const QByteArray& Section, const TCryptoApiKey& Key) {
    // The signature line, its CR and LF: the signed range starts at the LF.
    const qsizetype lineLength = SignatureTag.size() + 2 * (Key.Bits() / 8);
    // A 1024-bit key gives 5 + 2 × 128 = 261 characters, plus CR, so only a key whose line ends
    // right where SignedFrom expects passes.
    if (lineLength + 1 != SignedFrom)
        throw std::invalid_argument("identity files are signed with a 1024-bit key");
    const QByteArray signedPart = LineEnd.mid(1) + Section;
    const QByteArray signature = Key.SignMd5(signedPart);
    // The file is tag, uppercase hex signature, CR, and then the signed part, which begins with
    // the LF and runs to the end.
    return SignatureTag + signature.toHex().toUpper() + LineEnd.left(1) + signedPart;
}

bool WriteSignedFile(const QString& Path, const TDeviceIdentity& Identity, const TCryptoApiKey& Key) {
    return KeyFiles::WriteFile(Path, SignedFile(SectionText(Identity), Key));
}

bool WriteKeyPair(const TCryptoApiKey& Key, const QString& PrivateKeyPath, const QString& PublicKeyPath) {
    return KeyFiles::WritePrivateFile(PrivateKeyPath, Key.PrivateKeyPem()) &&
           KeyFiles::WriteFile(PublicKeyPath, Key.PublicKeyBlob());
}

} // namespace DeviceInfoSigner
