#pragma once
#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

// Splits Text at Separator. A part starting with Quote runs to the next single Quote (a doubled
// Quote stands for one) and must be followed by Separator or the end, otherwise splitting stops
// with the parts found so far; a quoted part left open runs to the end. A final Separator adds no
// empty part. The device's import-folder lists use ";" as both separator and quote.
[[nodiscard]] QStringList SplitString(const QString& Text, QChar Separator, QChar Quote);

// The navigation software's configuration files ("Device.cfg", "Navigator.cfg", "Settings.user")
// hold a few dozen short keys, a few KiB. One larger than this is not the software's own: it is
// taken as missing and never read further.
constexpr qint64 MaxConfigFileBytes = 1024 * 1024;

// A folder value of "Device.cfg" or "Navigator.cfg" made into a path on the device.
struct TResolvedFolder {
    // Native path (a trailing "/" where the value ends in a separator or names the software folder
    // itself); nullopt when the value does not lead inside the flash or the SD card.
    std::optional<QString> Path;
    // The value named the SD card ("{SDCard}\...").
    bool OnSDCard = false;
};

// The GPX folders the navigation software keeps in its configuration files. Values are taken
// relative to the software folder unless they start with "{InternalFlash}\" or "{SDCard}\"; a value
// that would lead outside those two storages (or to the SD card when there is none) is unknown.
class TTrackFolders {
public:
    // Drive letters of the flash and the current SD card (a blank: none); their roots are taken now.
    explicit TTrackFolders(QChar DriveLetterFlash, QChar DriveLetterSD = QChar(' '));
    // Roots as native folders with a trailing "/"; an empty SD root: no card.
    [[nodiscard]] static TTrackFolders AtRoots(const QString& FlashRoot, const QString& SDRoot);

    // ForSubPath is the software folder below the flash root ("Navigator\" or "Outdoor\"). False
    // when "Device.cfg" or "Navigator.cfg" is missing there; unknown folders are returned empty.
    [[nodiscard]] bool GetPaths(const QString& ForSubPath, QString& TrackFolder, QString& ImportFolderFlash,
                                QString& ImportFolderSDCard, QString& TimeTrialFolder) const;

    [[nodiscard]] TResolvedFolder ResolveFolder(const QString& Value, const QString& ForSubPath) const;

    [[nodiscard]] QString FlashRoot() const { return FDriveLetterFlash; }
    [[nodiscard]] QString SDRoot() const { return FDriveLetterSD; }

private:
    TTrackFolders() = default;
    // The roots the letters named when the object was made.
    QString FDriveLetterFlash;
    QString FDriveLetterSD;
};

// "Navigator\", "Outdoor/" or "outdoor" as "Navigator\", "Outdoor\", "outdoor\": one separator
// style with a trailing backslash, the form the device's sub paths are compared in.
[[nodiscard]] QString NormaliseSubPath(const QString& SubPath);
