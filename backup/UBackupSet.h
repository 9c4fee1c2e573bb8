#pragma once
#include "platform/DateTime.h"

#include <QString>
#include <optional>

// Timestamps as the backup store and the backup folders write them (fixed notation, not the user's).
namespace BackupTimestamp {
// The registry key name of a set: "yyyy-mm-dd hh:nn", or "yyyy-mm-dd" alone at exactly midnight.
[[nodiscard]] QString keyName(TDateTime timestamp);
// A key name read back ("yyyy-mm-dd[ hh:nn]"); nullopt when the text is no timestamp.
[[nodiscard]] std::optional<TDateTime> parseKeyName(const QString& name);
// The backup folder of a set: "yyyy-mm-dd_hh-nn".
[[nodiscard]] QString folderName(TDateTime timestamp);
} // namespace BackupTimestamp

// One backup of one device: where it came from, when, and where its copies of the flash and the
// SD card lie on this computer.
class TBackupSet {
public:
    TBackupSet(bool IsIncomplete, const QString& SerialNumber, const QString& UUID, const QString& ProductID,
               TDateTime Timestamp, const QString& Description, const QString& PathFlash, qint64 SizeFlash,
               bool IncludesSDCard, const QString& PathSDCard, qint64 SizeSDCard);

    [[nodiscard]] bool IsIncomplete() const { return FIsIncomplete; }
    void SetIsIncomplete(bool value) { FIsIncomplete = value; }
    [[nodiscard]] const QString& SerialNumber() const { return FSerialNumber; }
    [[nodiscard]] const QString& UUID() const { return FUUID; }
    [[nodiscard]] const QString& ProductID() const { return FProductID; }
    [[nodiscard]] TDateTime Timestamp() const { return FTimestamp; }
    [[nodiscard]] const QString& Description() const { return FDescription; }
    [[nodiscard]] const QString& PathFlash() const { return FPathFlash; }
    void SetPathFlash(const QString& value) { FPathFlash = value; }
    [[nodiscard]] qint64 SizeFlash() const { return FSizeFlash; }
    [[nodiscard]] bool IncludesSDCard() const { return FIncludesSDCard; }
    [[nodiscard]] const QString& PathSDCard() const { return FPathSDCard; }
    void SetPathSDCard(const QString& value) { FPathSDCard = value; }
    [[nodiscard]] qint64 SizeSDCard() const { return FSizeSDCard; }

    // The registry key the set was loaded from or last written to; before that, the key its
    // timestamp names. A set loaded from "… 00:00" keeps that key although its time formats to
    // the date alone.
    [[nodiscard]] QString RegistryKeyName() const;
    void SetRegistryKeyName(const QString& name) { FRegistryKeyName = name; }

    // Whether the flash copy lies in FlashBackupDir (PathFlash when empty): its "DeviceInfo.txt"
    // names this device, or, without one, the folder exists and ends in
    // "/<serial>/<yyyy-mm-dd_hh-nn>/Flash/". Never on a removable or optical medium (see
    // BackupFolders): the device's own flash would pass the identity test.
    [[nodiscard]] bool BackupDataFound(const QString& FlashBackupDir = {}) const;
    // Moves the set to a new flash folder; PathSDCard follows only when an "SD" sibling exists.
    void UpdatePath(const QString& NewFlashPath);

private:
    [[nodiscard]] bool DeviceInfoMatches(const QString& fileName) const;

    bool FIsIncomplete;
    QString FSerialNumber;
    QString FUUID;
    QString FProductID;
    TDateTime FTimestamp;
    QString FDescription;
    QString FPathFlash;
    qint64 FSizeFlash;
    bool FIncludesSDCard;
    QString FPathSDCard;
    qint64 FSizeSDCard;
    QString FRegistryKeyName;
};

// Newest first: -1 when Left is later, 1 when earlier, 0 when equal.
struct TBackupSetDateComparer {
    [[nodiscard]] static int Compare(const TBackupSet* Left, const TBackupSet* Right);
    bool operator()(const TBackupSet* Left, const TBackupSet* Right) const { return Compare(Left, Right) < 0; }
};
