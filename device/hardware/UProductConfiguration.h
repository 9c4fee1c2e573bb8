#pragma once
#include "platform/DateTime.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <mutex>

class TMemIniFile;
class TSoftwareItem;

// What a product configuration reads through the device it belongs to. The device object
// implements it; tests use fakes.
class IProductDevice {
public:
    virtual ~IProductDevice() = default;
    [[nodiscard]] virtual bool IsConnected() const = 0;
    // Root of the internal flash with a trailing "/"; empty until the device took its model data.
    [[nodiscard]] virtual QString GetInternalFlashPath() const = 0;
    // Appends the file's bytes to Stream; false when not connected or the file cannot be read.
    [[nodiscard]] virtual bool ReadFileToStream(const QString& FileName, QIODevice& Stream) = 0;
};

// The connected product's settings read from the navigation software's files on the device:
// where GPX tracks live and are imported from, the speeds of the pedestrian and cyclist profiles,
// the folder of the map reports. One per device object; loaded on demand, cleared on disconnect.
// All members may be called from any thread.
class TProductConfiguration {
public:
    // 2147483647.0: a speed not loaded.
    static constexpr double SpeedUnset = 2147483647.0;

    // Device: the device it belongs to (none: no device). It is held weakly: a reader that still
    // holds the configuration once the device object has gone (a GPX loader on its thread) finds
    // no device, never a freed one.
    explicit TProductConfiguration(std::weak_ptr<IProductDevice> Device = {});
    ~TProductConfiguration();
    TProductConfiguration(const TProductConfiguration&) = delete;
    TProductConfiguration& operator=(const TProductConfiguration&) = delete;

    // Reads the GPX folders and the speed profiles from the software folder ForSubPath ("Navigator\"
    // or "Outdoor\") of the flash. Roots are native folders; an empty SD root: no current card.
    bool LoadGpxConfig(const QString& FlashRoot, const QString& SDRoot, const QString& ForSubPath);
    // Loads as above and gives the three folders of this load as GetGpxPaths would: listings may
    // load side by side, and a load on another thread must not change what this one found.
    bool LoadGpxPaths(const QString& FlashRoot, const QString& SDRoot, const QString& ForSubPath,
                      QString& GpxTrackFolder, QString& GpxImportFolderFlash, QString& GpxImportFolderSDCard);
    // The same with drive letters: the flash's and the current card's (a blank: none).
    bool LoadGpxConfig(QChar DriveLetterFlash, QChar DriveLetterSD, const QString& ForSubPath);
    // True and the three folders when the track folder and the flash import folder are both known.
    [[nodiscard]] bool GetGpxPaths(QString& GpxTrackFolder, QString& GpxImportFolderFlash,
                                   QString& GpxImportFolderSDCard) const;
    // True and the speeds (km/h, already with the device's factor 1.2) when both are loaded; else 0, 0.
    [[nodiscard]] bool GetGpxSpeedProfiles(double& SpeedProfilePedestrianKmH, double& SpeedProfileCyclistKmH) const;

    // Reads "MapReporterPath" from SoftwarePath + "Navigator.cfg" through the device.
    bool LoadMapReporterConfig(const QString& SoftwarePath);
    [[nodiscard]] bool GetReportPath(QString& MapReporterPath) const;

    // ApplicationPath := the installed software item's installation path + the sub path. False
    // without an item or an installation path, for a sub path other than "Navigator\" and
    // "Outdoor\", and for "Outdoor\" on a device that is not cross-hybrid.
    bool GetSoftwarePath(const TSoftwareItem* InstalledSoftwareItem, const QString& ForSubPath,
                         QString& ApplicationPath) const;
    // The same for an installation path (empty: none).
    bool GetSoftwarePathFor(const QString& InstallationPath, const QString& ForSubPath, QString& ApplicationPath) const;

    void ClearProductConfiguration();
    // "productfeature.dll" in the folder "Outdoor\" of the flash; false without a device.
    [[nodiscard]] bool IsCrossHybridProduct() const;

    // "Timestamp" of section "General" as yyyy-mm-dd; 0 for nullptr or anything else.
    [[nodiscard]] static TDateTime ReadProductFeatureTimeStamp(const TMemIniFile* ProductFeatureIniFile);
    // The same over the Windows-1252 text of a feature file.
    [[nodiscard]] static TDateTime ReadProductFeatureTimeStamp(const QByteArray& FeatureText);

private:
    bool loadGpxConfig(const QString& FlashRoot, const QString& SDRoot, const QString& ForSubPath, QString& Track,
                       QString& ImportFlash, QString& ImportSD);
    void loadSpeedProfiles(const QString& ForSubPath);
    // With the lock held.
    void clearGpxConfig();

    const std::weak_ptr<IProductDevice> FDevice;
    mutable std::mutex FLock;
    QString FGpxTrackFolder;
    QString FGpxImportFolderFlash;
    QString FGpxImportFolderSDCard;
    double FSpeedProfilePedestrianKmH = SpeedUnset;
    double FSpeedProfileCyclistKmH = SpeedUnset;
    std::unique_ptr<TMemIniFile> FMapReporterConfig;
    QString FMapReporterPath;
};
