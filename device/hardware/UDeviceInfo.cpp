/*
 * Reads a device identity file, either from disk or from bytes already in memory. The bytes are
 * decoded as Windows-1252, the signature is taken from the first line and the values from the
 * DeviceInfo section; nothing changes after construction.
 */
#include "device/hardware/UDeviceInfo.h"

#include "foundation/UCryptography.h"
#include "foundation/UDateText.h"
#include "foundation/UMemIniFile.h"
#include "platform/USmallFile.h"
#include "platform/UTextCodec1252.h"

namespace {
const QString Section = QStringLiteral("DeviceInfo");
}

TDeviceInfo::TDeviceInfo(const QString& DeviceInfoFile) : FDeviceInfoFile(DeviceInfoFile) {
    QByteArray bytes;
    // Only a Failed result throws; any other result parses whatever bytes Read left.
    if (SmallFile::Read(DeviceInfoFile, MaxFileBytes, bytes) == SmallFile::TResult::Failed)
        throw EInOutError("[TDeviceInfo.Create] file DeviceInfo.txt not found");
    read(bytes);
}

TDeviceInfo::TDeviceInfo(const QString& DeviceInfoFile, const QByteArray& Bytes) : FDeviceInfoFile(DeviceInfoFile) {
    read(Bytes);
}

void TDeviceInfo::read(const QByteArray& Bytes) {
    const QStringList lines = TMemIniFile::SplitLines(Cp1252::decode(Bytes));

    // The first line is taken as the signature even without the ";Sig:" prefix, in which case the
    // whole line is kept.
    if (!lines.isEmpty()) {
        FSignature = lines.first();
        if (FSignature.startsWith(QLatin1String(";Sig:")))
            FSignature.remove(0, 5);
    }
    const TMemIniFile ini(lines);
    FHardwareIdentifier = ini.ReadString(Section, QStringLiteral("HardwareString"), {});
    FBootImageString = ini.ReadString(Section, QStringLiteral("BootImageString"), {});
    FSerialNumber = ini.ReadString(Section, QStringLiteral("SerialNumber"), {});
    FUUIDString = ini.ReadString(Section, QStringLiteral("UUID"), {});
    // A date that does not parse becomes 0.
    FFirstUsageDate =
        DateText::parseDate(ini.ReadString(Section, QStringLiteral("FirstUsageDate"), {}), DateText::regionalSyntax())
            .value_or(0.0);
}

QByteArray TDeviceInfo::GetRSASignature() const {
    try {
        // Invalid hexadecimal yields an empty array instead of an exception.
        return HexToBytes(FSignature);
    } catch (const EHexConversion&) {
        return {};
    }
}
