/*
 * Create builds the demo folder. It refuses a folder that already holds entries, makes a fresh key
 * pair, and then runs the parts in a fixed order: the catalogue (which fills TDemoItems for the
 * later parts), the packages, the drives (whose identity is signed with that key), the settings
 * and the picture. The backup folder and the marker file come only after every part has succeeded,
 * so a folder with the marker is complete. WriteDevicePicture draws a 64×64 icon and saves it
 * under the product's identifier.
 */
#include "tools/demo/UDemoEnvironment.h"

#include "tools/demo/UDemoFiles.h"
#include "tools/signing/UDeviceInfoSigner.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

bool DemoEnvironment::WriteDevicePicture(const QString& Folder, const TDemoItems& Items, QString& Error) {
    // A handheld outdoor device: a dark body, a screen with a map and a red track, two buttons.
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1.5));
    painter.setBrush(QColor(70, 72, 76));
    // The body fills nearly the whole height. The screen, its blue ellipse and the red track are
    // drawn after it, so they lie on top.
    painter.drawRoundedRect(QRectF(14.5, 2.5, 35, 59), 7, 7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(214, 232, 200));
    painter.drawRect(QRectF(19, 8, 26, 32));
    painter.setBrush(QColor(150, 196, 230));
    painter.drawEllipse(QRectF(31, 10, 12, 9));
    painter.setPen(QPen(QColor(0xDF, 0x00, 0x05), 2));
    painter.drawPolyline(
        QPolygonF({QPointF(21, 37), QPointF(26, 29), QPointF(31, 31), QPointF(35, 22), QPointF(42, 17)}));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 200, 200));
    painter.drawEllipse(QRectF(21, 46, 8, 8));
    painter.drawEllipse(QRectF(35, 46, 8, 8));
    // The painter must finish before the image is saved, or the save could miss the drawing.
    painter.end();
    const QString folder = Folder + QLatin1String(PictureCacheFolder);
    // PictureCacheFolder ends with "/", so the product identifier is appended directly.
    if (!QDir().mkpath(folder) || !picture.save(folder + Items.Product + QStringLiteral(".png"), "PNG")) {
        Error = QStringLiteral("cannot write the device picture into %1").arg(folder);
        return false;
    }
    return true;
}

bool DemoEnvironment::Create(const QString& Folder, qint64 MapBytes, QString& Error) {
    const QDir dir(Folder);
    // Hidden entries count too. A missing folder or an empty one is accepted.
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        Error = QStringLiteral("%1 is not empty").arg(Folder);
        return false;
    }
    // The path is made absolute so a relative Folder works, and the parts rely on the trailing
    // "/".
    const QString root = QFileInfo(Folder).absoluteFilePath() + QLatin1Char('/');
    if (!QDir().mkpath(root)) {
        Error = QStringLiteral("cannot create %1").arg(root);
        return false;
    }
    const QString keys = root + QLatin1String(KeysFolder) + QLatin1Char('/');
    // A new key is made on each run, so the signed identity on the flash only checks out against
    // this environment's own public key file.
    const TCryptoApiKey key(DeviceInfoSigner::KeyBits);
    if (!QDir().mkpath(keys) ||
        !DeviceInfoSigner::WriteKeyPair(key, keys + QLatin1String(PrivateKeyFile),
                                        keys + QLatin1String(DeviceInfoSigner::PublicKeyFileName))) {
        Error = QStringLiteral("cannot write the keys into %1").arg(keys);
        return false;
    }
    TDemoItems items;
    // The parts run in this order because items is filled by WriteCatalogue and read by the parts
    // after it. Error is set by whichever part fails.
    if (!WriteCatalogue(root, items, Error) || !WritePackages(root, items, MapBytes, Error) ||
        !WriteDrives(root, items, key, Error) || !WriteSettings(root, Error) || !WriteDevicePicture(root, items, Error))
        return false;
    if (!QDir().mkpath(root + QLatin1String(BackupFolder)) ||
        !DemoFiles::write(root + QLatin1String(CompleteMarker), {})) {
        Error = QStringLiteral("cannot finish %1").arg(root);
        return false;
    }
    return true;
}
