/*
 * Finds and checks the device among the removable volumes. Each drive letter from C to Z that is a
 * live removable volume is searched for DeviceInfo.txt, matched without regard to case. A file is
 * accepted when the RSA signature over its bytes from SignedFrom onwards verifies with the
 * program's public key, which is read again on every check. The connection-status helpers turn the
 * state subject's device flag and connection type into a TConnectionStatus.
 */
#include "device/hardware/UHardwareController.h"

#include "device/hardware/UDeviceInfo.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "foundation/UCryptography.h"
#include "platform/UPaths.h"
#include "platform/USmallFile.h"
#include "platform/UVolumes.h"

#include <QFile>
#include <QFileInfo>

namespace {
// ok reports whether the file opened; when it did not, the returned bytes are empty.
QByteArray readAll(const QString& path, bool& ok) {
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    return ok ? file.readAll() : QByteArray();
}

// The reader of an identity file whose signature verifies, made from the very bytes that were
// checked, so a file changed after the check is never taken for the checked one.
std::unique_ptr<TDeviceInfo> validatedInfo(const QString& path) {
    bool ok = false;
    // The key file is read on every call, so a missing or replaced key takes effect at once;
    // without a key no device validates.
    const QByteArray key = readAll(TDeviceController::PublicKeyFile(), ok);
    if (!ok)
        return nullptr;
    // A file that ends before the signed range has nothing the signature could vouch for.
    QByteArray identity;
    // Anything other than a complete read within MaxFileBytes is rejected, as is a file of at most
    // SignedFrom bytes. With SignedFrom 262, a 262-byte file would leave nothing signed, and a
    // 263-byte file signs a single byte.
    if (SmallFile::Read(path, TDeviceInfo::MaxFileBytes, identity) != SmallFile::TResult::Read ||
        identity.size() <= TDeviceController::SignedFrom)
        return nullptr;
    // The reader is built before verification because the signature to check is what the reader
    // parses from those bytes.
    auto info = std::make_unique<TDeviceInfo>(path, identity);
    int error = 0;
    if (!TCryptography::VerifyRSASignature(info->GetRSASignature(), identity.mid(TDeviceController::SignedFrom), error,
                                           key))
        return nullptr;
    return info;
}
} // namespace

QString TDeviceController::PublicKeyFile() {
    return ProgramKeyFile(QStringLiteral("ActiveSyncCoverApp.pub"));
}

bool TDeviceController::ValidateDevice(const QString& Path) {
    return validatedInfo(Path) != nullptr;
}

bool TDeviceController::GetWin32Devices(QStringList* Devices) {
    if (!Devices)
        return false;
    // A and B are never scanned; the letters are visited in order, which gives the
    // lowest-letter-first result.
    for (char c = 'C'; c <= 'Z'; ++c) {
        const auto volume = Volumes::byLetter(QChar(c));
        if (!volume || volume->Kind != vkRemovable || volume->Root.isEmpty() || !Volumes::isLive(*volume))
            continue;
        const auto info = Paths::findCaseInsensitive(volume->Root, QStringLiteral("DeviceInfo.txt"));
        // Validation reads the file again; a file that fails is left out without notice.
        if (info && QFileInfo(*info).isFile() && ValidateDevice(*info))
            Devices->append(*info);
    }
    // Returns true even when no drive qualified, so the list may stay empty.
    return true;
}

std::unique_ptr<TDeviceInfo> TDeviceController::CreateConnectedMassStorageDeviceInfo() {
    QStringList devices;
    GetWin32Devices(&devices);
    // Each candidate is verified once more while its reader is built, so a file replaced after the
    // scan is not taken without a check; the first one that still verifies wins.
    for (const QString& path : devices)
        if (auto info = validatedInfo(path))
            return info;
    return nullptr;
}

TConnectionStatus TDeviceController::GetConnectionStatus(const IStateSubject* Subject) {
    bool hasDevice = false;
    TConnectionType type = ctNone;
    // A null subject counts as no device and no connection type, which gives csNone.
    if (Subject)
        Subject->ConnectionState(hasDevice, type);
    return ConnectionStatusOf(hasDevice, type);
}

TConnectionStatus TDeviceController::ConnectionStatusOf(bool HasDevice, TConnectionType Type) {
    // Example: (true, ctMassStorage) gives csMassStorage, (false, ctMassStorage) gives csError,
    // and (false, ctNone) gives csNone.
    if (HasDevice && Type == ctMassStorage)
        return csMassStorage;
    return HasDevice || Type != ctNone ? csError : csNone;
}
