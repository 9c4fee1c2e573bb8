// trekora-sign-update: makes the key pair that decides which program installers the update check
// starts, and signs installers with it for the demo and tests.
//
//   trekora-sign-update keygen PRIVATE.pem TrekoraUpdate.pub
//   trekora-sign-update sign PRIVATE.pem INSTALLER [SIGNATURE]
//
// "sign" writes INSTALLER.sig unless told otherwise and prints the installer's MD5 digest and size,
// the "md5sum" and "download-size" of the update information.
#include "tools/signing/UUpdateSigner.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <exception>

namespace {

int usage() {
    std::fputs("usage: trekora-sign-update keygen PRIVATE.pem PUBLIC.pub\n"
               "       trekora-sign-update sign PRIVATE.pem INSTALLER [SIGNATURE]\n",
               stderr);
    return 2;
}

int fail(const QString& message) {
    std::fprintf(stderr, "trekora-sign-update: %s\n", qPrintable(message));
    return 1;
}

int keygen(const QStringList& args) {
    if (args.size() != 2)
        return usage();
    const TCryptoApiKey key(UpdateSigner::KeyBits);
    if (!UpdateSigner::WriteKeyPair(key, args[0], args[1]))
        return fail(QStringLiteral("cannot write %1 or %2").arg(args[0], args[1]));
    return 0;
}

int sign(const QStringList& args) {
    if (args.size() != 2 && args.size() != 3)
        return usage();
    QFile pem(args[0]);
    if (!pem.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(args[0]));
    const TCryptoApiKey key = TCryptoApiKey::FromPrivateKeyPem(pem.readAll());
    const QString signature = args.size() == 3 ? args[2] : args[1] + QStringLiteral(".sig");
    if (!UpdateSigner::SignFile(key, args[1], signature))
        return fail(QStringLiteral("cannot sign %1 into %2").arg(args[1], signature));
    QFile installer(args[1]);
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!installer.open(QIODevice::ReadOnly) || !md5.addData(&installer))
        return fail(QStringLiteral("cannot read %1").arg(args[1]));
    std::printf("%s %lld\n", md5.result().toHex().constData(), static_cast<long long>(installer.size()));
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
        if (command == u"sign")
            return sign(args);
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    return usage();
}
