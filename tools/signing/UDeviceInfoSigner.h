#pragma once
#include "tools/signing/UCryptoApiKey.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Identity files ("DeviceInfo.txt") as a device carries them: a first line ";Sig:" + the signature
// in hexadecimal (the bytes in the order the check takes them, little-endian), then the section
// [DeviceInfo] in Windows-1252 with CR LF line ends. The signature covers the file from byte 262 to
// its end, which with a 1024-bit key is everything after the signature line's CR.
namespace DeviceInfoSigner {

constexpr qsizetype SignedFrom = 262;
constexpr int KeyBits = 1024;
constexpr auto FileName = "DeviceInfo.txt";
constexpr auto PublicKeyFileName = "ActiveSyncCoverApp.pub";

// The values of section [DeviceInfo]. Keys are written in this order; extra keys follow.
struct TDeviceIdentity {
    QString HardwareString;
    QString BootImageString;
    QString SerialNumber;
    QString UUID;
    QString FirstUsageDate;
    QList<QPair<QString, QString>> Extra;
};

// "[DeviceInfo]" and one "Key=Value" line per non-empty value, Windows-1252, CR LF.
[[nodiscard]] QByteArray SectionText(const TDeviceIdentity& Identity);
// The whole file for that section text. Throws std::invalid_argument for a key whose signature line
// would not end right before byte 262 (any size other than 1024 bits).
[[nodiscard]] QByteArray SignedFile(const QByteArray& Section, const TCryptoApiKey& Key);
// Writes SignedFile(SectionText(Identity), Key) to Path; false when the file cannot be written.
[[nodiscard]] bool WriteSignedFile(const QString& Path, const TDeviceIdentity& Identity, const TCryptoApiKey& Key);

// Writes the private key (owner-only permissions) and the public key blob; false on a write failure.
[[nodiscard]] bool WriteKeyPair(const TCryptoApiKey& Key, const QString& PrivateKeyPath, const QString& PublicKeyPath);

} // namespace DeviceInfoSigner
