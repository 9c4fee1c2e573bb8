// trekora-sign-update: makes the key pair that decides which program installers the update check
// starts, and signs installers with it for the demo and tests.
//
//   trekora-sign-update keygen PRIVATE.pem TrekoraUpdate.pub
//   trekora-sign-update sign PRIVATE.pem INSTALLER [SIGNATURE]
//
// "sign" writes INSTALLER.sig unless told otherwise and prints the installer's MD5 digest and size,
// the "md5sum" and "download-size" of the update information.
#include "tools/signing/UToolCommands.h"
#include "tools/signing/UUpdateSigner.h"

#include <QCryptographicHash>
#include <QFile>
#include <cstdio>

namespace {

using ToolCommands::EToolUsage;

std::runtime_error failure(const QString& message) {
    return std::runtime_error(message.toStdString());
}

int keygen(const QStringList& args) {
    if (args.size() != 2)
        throw EToolUsage();
    const TCryptoApiKey key(UpdateSigner::KeyBits);
    if (!UpdateSigner::WriteKeyPair(key, args[0], args[1]))
        throw failure(QStringLiteral("cannot write %1 or %2").arg(args[0], args[1]));
    return 0;
}

int sign(const QStringList& args) {
    if (args.size() != 2 && args.size() != 3)
        throw EToolUsage();
    const TCryptoApiKey key = ToolCommands::ReadPrivateKey(args[0]);
    const QString signature = args.size() == 3 ? args[2] : args[1] + QStringLiteral(".sig");
    if (!UpdateSigner::SignFile(key, args[1], signature))
        throw failure(QStringLiteral("cannot sign %1 into %2").arg(args[1], signature));
    QFile installer(args[1]);
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!installer.open(QIODevice::ReadOnly) || !md5.addData(&installer))
        throw failure(QStringLiteral("cannot read %1").arg(args[1]));
    std::printf("%s %lld\n", md5.result().toHex().constData(), static_cast<long long>(installer.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return ToolCommands::Run(argc, argv, "trekora-sign-update",
                             "usage: trekora-sign-update keygen PRIVATE.pem PUBLIC.pub\n"
                             "       trekora-sign-update sign PRIVATE.pem INSTALLER [SIGNATURE]\n",
                             {{"keygen", keygen}, {"sign", sign}});
}
