#include "device/UHardwareController.h"

#include "device/UDeviceInfo.h"
#include "foundation/UCryptography.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {
QByteArray readAll(const QString& path, bool& ok) {
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    return ok ? file.readAll() : QByteArray();
}

// The reader of an identity file whose signature verifies, made from the very bytes that were
// checked, so a file changed after the check is never taken for the checked one.
std::unique_ptr<TDeviceInfo> validatedInfo(const QString& path) {
    bool ok = false;
    const QByteArray key = readAll(TDeviceController::PublicKeyFile(), ok);
    if (!ok)
        return nullptr;
    const QByteArray identity = readAll(path, ok);
    // A file that ends before the signed range has nothing the signature could vouch for.
    if (!ok || identity.size() <= TDeviceController::SignedFrom)
        return nullptr;
    auto info = std::make_unique<TDeviceInfo>(path, identity);
    int error = 0;
    if (!TCryptography::VerifyRSASignature(info->GetRSASignature(), identity.mid(TDeviceController::SignedFrom), error,
                                           key))
        return nullptr;
    return info;
}
} // namespace

QString TDeviceController::PublicKeyFile() {
    QString folder = qEnvironmentVariable("TREKORA_KEY_DIR");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return QDir(folder).filePath(QStringLiteral("ActiveSyncCoverApp.pub"));
}

bool TDeviceController::ValidateDevice(const QString& Path) {
    return validatedInfo(Path) != nullptr;
}
