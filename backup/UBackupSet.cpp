/*
 * Formats and parses the fixed timestamp notation used by backup keys and folders, and implements
 * the backup set's own checks: whether its flash copy lies in a given folder, moving it to a new
 * folder, and the newest-first order.
 */
#include "backup/UBackupSet.h"

#include "backup/UBackupFolders.h"
#include "device/hardware/UDeviceInfo.h"
#include "foundation/UDateText.h"
#include "foundation/UMemIniFile.h"
#include "platform/UPaths.h"

#include <QDir>
#include <QFileInfo>

namespace BackupTimestamp {

QString keyName(TDateTime timestamp) {
    const QDateTime dt = DateTimeScale::toQDateTime(timestamp);
    // Only a time of exactly 00:00:00.000 drops the time part; a time of 00:00:30 still gives
    // "yyyy-MM-dd 00:00", because the format shows no seconds.
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

std::optional<TDateTime> parseKeyName(const QString& name) {
    return DateText::parseDateTime(name, DateText::isoSyntax());
}

QString folderName(TDateTime timestamp) {
    return DateTimeScale::toQDateTime(timestamp).toString(QStringLiteral("yyyy-MM-dd_HH-mm"));
}

} // namespace BackupTimestamp

TBackupSet::TBackupSet(bool IsIncomplete, const QString& SerialNumber, const QString& UUID, const QString& ProductID,
                       TDateTime Timestamp, const QString& Description, const QString& PathFlash, qint64 SizeFlash,
                       bool IncludesSDCard, const QString& PathSDCard, qint64 SizeSDCard)
    : FIsIncomplete(IsIncomplete), FSerialNumber(SerialNumber), FUUID(UUID), FProductID(ProductID),
      FTimestamp(Timestamp), FDescription(Description), FPathFlash(PathFlash), FSizeFlash(SizeFlash),
      FIncludesSDCard(IncludesSDCard), FPathSDCard(PathSDCard), FSizeSDCard(SizeSDCard) {}

QString TBackupSet::RegistryKeyName() const {
    return FRegistryKeyName.isEmpty() ? BackupTimestamp::keyName(FTimestamp) : FRegistryKeyName;
}

bool TBackupSet::DeviceInfoMatches(const QString& fileName) const {
    // The backup keeps the device's identity file as it was: of the size of one.
    const auto ini = TMemIniFile::FromAnsiFile(fileName, TDeviceInfo::MaxFileBytes);
    if (!ini)
        return false;
    const QString section = QStringLiteral("DeviceInfo");
    // Both the serial number and the UUID must match, ignoring case.
    return ini->ReadString(section, QStringLiteral("SerialNumber"), {}).compare(FSerialNumber, Qt::CaseInsensitive) ==
               0 &&
           ini->ReadString(section, QStringLiteral("UUID"), {}).compare(FUUID, Qt::CaseInsensitive) == 0;
}

bool TBackupSet::BackupDataFound(const QString& FlashBackupDir) const {
    const QString folder = Paths::includeTrailingDelimiter(FlashBackupDir.isEmpty() ? FPathFlash : FlashBackupDir);
    // The device's own flash holds the same identity file: a folder there is never a backup.
    if (BackupFolders::IsOnRemovableMedium(folder))
        return false;
    // An identity file decides alone: when it is present but names another device, the folder-name
    // test below is not tried.
    const QString info = folder + QStringLiteral("DeviceInfo.txt");
    if (QFileInfo(info).isFile())
        return DeviceInfoMatches(info);
    if (!QFileInfo(folder).isDir())
        return false;
    // For serial "A1" and a set taken at 14:05, the suffix is "/A1/<date>_14-05/Flash/"; folder
    // got a trailing delimiter above, so the suffix must end exactly where folder ends.
    const QString suffix = QStringLiteral("/%1/%2/Flash/").arg(FSerialNumber, BackupTimestamp::folderName(FTimestamp));
    const qsizetype at = folder.indexOf(suffix);
    return at >= 0 && at + suffix.size() == folder.size();
}

void TBackupSet::UpdatePath(const QString& NewFlashPath) {
    FPathFlash = NewFlashPath;
    // The delimiter is dropped first so that the folder above Flash is taken, not Flash itself;
    // "SD" is then appended to it directly.
    const QString parent = Paths::folderOf(Paths::excludeTrailingDelimiter(NewFlashPath));
    if (parent.isEmpty())
        return;
    const QString sd = parent + QStringLiteral("SD");
    if (QFileInfo(sd).isDir())
        FPathSDCard = sd;
}

int TBackupSetDateComparer::Compare(const TBackupSet* Left, const TBackupSet* Right) {
    // Equal timestamps give 0, so the operator() used for sorting treats them as equivalent.
    if (Left->Timestamp() == Right->Timestamp())
        return 0;
    return Left->Timestamp() > Right->Timestamp() ? -1 : 1;
}
