// trekora-sign: makes the key pair that decides which devices the program accepts, and signs
// identity files with it for demo and test devices.
//
//   trekora-sign keygen PRIVATE.pem ActiveSyncCoverApp.pub
//   trekora-sign device PRIVATE.pem OUT/DeviceInfo.txt HardwareString=... [SerialNumber=...] ...
//
// Keys of the device command: HardwareString, BootImageString, SerialNumber, UUID, FirstUsageDate;
// any other Key=Value is written after them.
#include "tools/signing/UDeviceInfoSigner.h"
#include "tools/signing/UToolCommands.h"

namespace {

using ToolCommands::EToolUsage;

int keygen(const QStringList& args) {
    if (args.size() != 2)
        throw EToolUsage();
    const TCryptoApiKey key(DeviceInfoSigner::KeyBits);
    if (!DeviceInfoSigner::WriteKeyPair(key, args[0], args[1]))
        throw std::runtime_error(QStringLiteral("cannot write %1 or %2").arg(args[0], args[1]).toStdString());
    return 0;
}

int device(const QStringList& args) {
    if (args.size() < 3)
        throw EToolUsage();
    const TCryptoApiKey key = ToolCommands::ReadPrivateKey(args[0]);

    DeviceInfoSigner::TDeviceIdentity identity;
    for (const QString& pair : args.mid(2)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq <= 0)
            throw EToolUsage();
        const QString name = pair.left(eq);
        const QString value = pair.mid(eq + 1);
        QString* field = name == u"HardwareString"    ? &identity.HardwareString
                         : name == u"BootImageString" ? &identity.BootImageString
                         : name == u"SerialNumber"    ? &identity.SerialNumber
                         : name == u"UUID"            ? &identity.UUID
                         : name == u"FirstUsageDate"  ? &identity.FirstUsageDate
                                                      : nullptr;
        if (field)
            *field = value;
        else
            identity.Extra.append({name, value});
    }
    if (!DeviceInfoSigner::WriteSignedFile(args[1], identity, key))
        throw std::runtime_error(QStringLiteral("cannot write %1").arg(args[1]).toStdString());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return ToolCommands::Run(argc, argv, "trekora-sign",
                             "usage: trekora-sign keygen PRIVATE.pem PUBLIC.pub\n"
                             "       trekora-sign device PRIVATE.pem DeviceInfo.txt Key=Value...\n",
                             {{"keygen", keygen}, {"device", device}});
}
