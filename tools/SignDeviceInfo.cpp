// trekora-sign: makes the key pair that decides which devices the program accepts, and signs
// identity files with it for demo and test devices.
//
//   trekora-sign keygen PRIVATE.pem ActiveSyncCoverApp.pub
//   trekora-sign device PRIVATE.pem OUT/DeviceInfo.txt HardwareString=... [SerialNumber=...] ...
//
// Keys of the device command: HardwareString, BootImageString, SerialNumber, UUID, FirstUsageDate;
// any other Key=Value is written after them.
#include "tools/signing/UDeviceInfoSigner.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <exception>

namespace {

int usage() {
    std::fputs("usage: trekora-sign keygen PRIVATE.pem PUBLIC.pub\n"
               "       trekora-sign device PRIVATE.pem DeviceInfo.txt Key=Value...\n",
               stderr);
    return 2;
}

int fail(const QString& message) {
    std::fprintf(stderr, "trekora-sign: %s\n", qPrintable(message));
    return 1;
}

int keygen(const QStringList& args) {
    if (args.size() != 2)
        return usage();
    const TCryptoApiKey key(DeviceInfoSigner::KeyBits);
    if (!DeviceInfoSigner::WriteKeyPair(key, args[0], args[1]))
        return fail(QStringLiteral("cannot write %1 or %2").arg(args[0], args[1]));
    return 0;
}

int device(const QStringList& args) {
    if (args.size() < 3)
        return usage();
    QFile pem(args[0]);
    if (!pem.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(args[0]));
    const TCryptoApiKey key = TCryptoApiKey::FromPrivateKeyPem(pem.readAll());

    DeviceInfoSigner::TDeviceIdentity identity;
    for (const QString& pair : args.mid(2)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq <= 0)
            return usage();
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
        return fail(QStringLiteral("cannot write %1").arg(args[1]));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    try {
        if (command == u"keygen")
            return keygen(args);
        if (command == u"device")
            return device(args);
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    return usage();
}
