#include "tools/demo/UDemoEnvironment.h"

#include "tools/demo/UDemoFiles.h"
#include "tools/signing/UDeviceInfoSigner.h"

#include <QDir>
#include <QFileInfo>

bool DemoEnvironment::Create(const QString& Folder, qint64 MapBytes, QString& Error) {
    const QDir dir(Folder);
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        Error = QStringLiteral("%1 is not empty").arg(Folder);
        return false;
    }
    const QString root = QFileInfo(Folder).absoluteFilePath() + QLatin1Char('/');
    if (!QDir().mkpath(root)) {
        Error = QStringLiteral("cannot create %1").arg(root);
        return false;
    }
    const QString keys = root + QLatin1String(KeysFolder) + QLatin1Char('/');
    const TCryptoApiKey key(DeviceInfoSigner::KeyBits);
    if (!QDir().mkpath(keys) ||
        !DeviceInfoSigner::WriteKeyPair(key, keys + QLatin1String(PrivateKeyFile),
                                        keys + QLatin1String(DeviceInfoSigner::PublicKeyFileName))) {
        Error = QStringLiteral("cannot write the keys into %1").arg(keys);
        return false;
    }
    TDemoItems items;
    if (!WriteCatalogue(root, items, Error) || !WritePackages(root, items, MapBytes, Error) ||
        !WriteDrives(root, items, key, Error) || !WriteSettings(root, Error))
        return false;
    if (!QDir().mkpath(root + QLatin1String(BackupFolder)) ||
        !DemoFiles::write(root + QLatin1String(CompleteMarker), {})) {
        Error = QStringLiteral("cannot finish %1").arg(root);
        return false;
    }
    return true;
}
