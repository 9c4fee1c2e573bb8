/*
 * Reads the product's GPX folders, walking and cycling speeds and map-report settings from the
 * device's storage, and holds them for readers on other threads. The device is held weakly and
 * locked at each load, so a device that is gone reads as having no internal flash. Each loader
 * reads its files without the lock and publishes the results under FLock in one step. The getters
 * answer only when every required value is present, and return empty strings or zeros otherwise.
 * Both LoadGpxConfig overloads and LoadGpxPaths go through loadGpxConfig, which loads the speed
 * profiles only after the folders were found; ClearProductConfiguration resets everything.
 */
#include "device/hardware/UProductConfiguration.h"

#include "device/catalog/UCatalogItems.h"
#include "device/hardware/TrackFolders.h"
#include "device/hardware/UDeviceLog.h"
#include "foundation/UDateText.h"
#include "foundation/UMemIniFile.h"
#include "platform/UPaths.h"
#include "platform/USmallFile.h"

#include <QFileInfo>

namespace {

// The device stores speeds a fifth below what its routing uses.
constexpr double SpeedFactor = 1.2;
// Base speeds in km/h, used when no level or no Navigator.cfg is found; they equal the Normal
// entries of the tables below.
constexpr double PedestrianDefault = 3.9;
constexpr double CyclistDefault = 10.8;

// Key is the name in the SpeedProfiles section; Default is the value used when the level has an
// entry but the file lacks that key.
struct TSpeedKey {
    const char* Key;
    double Default;
};

// By profile level (one byte); a level without an entry keeps the profile's default speed.
const TSpeedKey PedestrianKeys[] = {
    {"PedestrianNormal", 3.9}, {"PedestrianSlow", 3.0}, {"PedestrianNormal", 3.9}, {"PedestrianFast", 5.0}};
// As for pedestrians, levels 0 and 2 read the same Normal key; cyclists have a fifth level,
// VeryFast.
const TSpeedKey CyclistKeys[] = {{"CyclistNormal", 10.8},
                                 {"CyclistSlow", 10.0},
                                 {"CyclistNormal", 10.8},
                                 {"CyclistFast", 20.0},
                                 {"CyclistVeryFast", 27.0}};

// A level past the table keeps the fallback, not a key's default. For example, cyclist level 3
// with no CyclistFast key gives 20.0, while level 7 gives the fallback.
double readSpeed(const TMemIniFile& ini, const auto& keys, uint8_t level, double fallback) {
    if (level >= std::size(keys))
        return fallback;
    return ini.ReadFloat(QStringLiteral("SpeedProfiles"), QLatin1String(keys[level].Key), keys[level].Default);
}

// A path that was not found yields no ini; the file is read with MaxConfigFileBytes as its size
// cap.
std::optional<TMemIniFile> readLocalIni(const std::optional<QString>& path) {
    return path ? TMemIniFile::FromAnsiFile(*path, MaxConfigFileBytes) : std::nullopt;
}

} // namespace

// The map-report config starts as an empty ini, so Clear() and the swap in LoadMapReporterConfig
// always have an object to work on.
TProductConfiguration::TProductConfiguration(std::weak_ptr<IProductDevice> Device)
    : FDevice(std::move(Device)), FMapReporterConfig(std::make_unique<TMemIniFile>()) {}

TProductConfiguration::~TProductConfiguration() = default;

// The caller holds FLock. The speeds go back to SpeedUnset so that GetGpxSpeedProfiles reports
// them as unknown.
void TProductConfiguration::clearGpxConfig() {
    FGpxTrackFolder.clear();
    FGpxImportFolderFlash.clear();
    FGpxImportFolderSDCard.clear();
    FSpeedProfilePedestrianKmH = SpeedUnset;
    FSpeedProfileCyclistKmH = SpeedUnset;
}

// The folder outputs are discarded; only the success flag and the stored state matter here.
bool TProductConfiguration::LoadGpxConfig(const QString& FlashRoot, const QString& SDRoot, const QString& ForSubPath) {
    QString track, importFlash, importSD;
    return loadGpxConfig(FlashRoot, SDRoot, ForSubPath, track, importFlash, importSD);
}

bool TProductConfiguration::LoadGpxPaths(const QString& FlashRoot, const QString& SDRoot, const QString& ForSubPath,
                                         QString& GpxTrackFolder, QString& GpxImportFolderFlash,
                                         QString& GpxImportFolderSDCard) {
    QString track, importFlash, importSD;
    // The SD import folder may be empty, but the track and flash import folders must both be set
    // for the paths to count as known, the same rule GetGpxPaths applies.
    const bool known = loadGpxConfig(FlashRoot, SDRoot, ForSubPath, track, importFlash, importSD) && !track.isEmpty() &&
                       !importFlash.isEmpty();
    GpxTrackFolder = known ? track : QString();
    GpxImportFolderFlash = known ? importFlash : QString();
    GpxImportFolderSDCard = known ? importSD : QString();
    return known;
}

bool TProductConfiguration::loadGpxConfig(const QString& FlashRoot, const QString& SDRoot, const QString& ForSubPath,
                                          QString& Track, QString& ImportFlash, QString& ImportSD) {
    // The folders are read first and replace the old ones in one step: a reader on another thread
    // sees either the old or the new folders, never none in between.
    QString timeTrial;
    // On failure everything is cleared, speeds included; the time-trial folder is read but never
    // kept.
    if (!TTrackFolders::AtRoots(FlashRoot, SDRoot).GetPaths(ForSubPath, Track, ImportFlash, ImportSD, timeTrial)) {
        const std::lock_guard guard(FLock);
        clearGpxConfig();
        return false;
    }
    {
        const std::lock_guard guard(FLock);
        FGpxTrackFolder = Track;
        FGpxImportFolderFlash = ImportFlash;
        FGpxImportFolderSDCard = ImportSD;
    }
    // Speeds are loaded after the folders are published, so a reader in between may see the new
    // folders with the earlier speeds.
    loadSpeedProfiles(ForSubPath);
    return true;
}

bool TProductConfiguration::LoadGpxConfig(QChar DriveLetterFlash, QChar DriveLetterSD, const QString& ForSubPath) {
    const TTrackFolders folders(DriveLetterFlash, DriveLetterSD);
    return LoadGpxConfig(folders.FlashRoot(), folders.SDRoot(), ForSubPath);
}

void TProductConfiguration::loadSpeedProfiles(const QString& ForSubPath) {
    const std::shared_ptr<IProductDevice> device = FDevice.lock();
    const QString flash = device ? device->GetInternalFlashPath() : QString();
    const QString sub = NormaliseSubPath(ForSubPath);
    // Level 2 is the default for both profiles and reads the Normal key.
    uint8_t pedestrianLevel = 2;
    uint8_t cyclistLevel = 2;
    double pedestrian = PedestrianDefault;
    double cyclist = CyclistDefault;
    if (!flash.isEmpty()) {
        // Settings.user directly under the sub-path comes first; Save\Settings.user is read only
        // when the first is absent or unreadable.
        auto settings = readLocalIni(Paths::findCaseInsensitive(flash, sub + "Settings.user"));
        if (!settings)
            settings = readLocalIni(Paths::findCaseInsensitive(flash, sub + "Save\\Settings.user"));
        if (settings) {
            // The device keeps each level in one byte.
            pedestrianLevel =
                uint8_t(settings->ReadInteger(QStringLiteral("User"), QStringLiteral("SpeedProfilePed"), 2));
            // Truncation to a byte turns a stored 258 into level 2 and -1 into 255, which lies
            // past either table, so the profile keeps its fallback.
            cyclistLevel = uint8_t(settings->ReadInteger(QStringLiteral("User"), QStringLiteral("SpeedProfileCyc"), 2));
        }
        // Without Navigator.cfg the levels go unused and the default speeds stand.
        if (const auto navigator = readLocalIni(Paths::findCaseInsensitive(flash, sub + "Navigator.cfg"))) {
            pedestrian = readSpeed(*navigator, PedestrianKeys, pedestrianLevel, pedestrian);
            cyclist = readSpeed(*navigator, CyclistKeys, cyclistLevel, cyclist);
        }
    }
    const std::lock_guard guard(FLock);
    // Example: the pedestrian default 3.9 is stored as 4.68 and the cyclist default 10.8 as 12.96.
    FSpeedProfilePedestrianKmH = pedestrian * SpeedFactor;
    FSpeedProfileCyclistKmH = cyclist * SpeedFactor;
}

bool TProductConfiguration::GetGpxPaths(QString& GpxTrackFolder, QString& GpxImportFolderFlash,
                                        QString& GpxImportFolderSDCard) const {
    const std::lock_guard guard(FLock);
    const bool known = !FGpxTrackFolder.isEmpty() && !FGpxImportFolderFlash.isEmpty();
    GpxTrackFolder = known ? FGpxTrackFolder : QString();
    GpxImportFolderFlash = known ? FGpxImportFolderFlash : QString();
    GpxImportFolderSDCard = known ? FGpxImportFolderSDCard : QString();
    return known;
}

bool TProductConfiguration::GetGpxSpeedProfiles(double& SpeedProfilePedestrianKmH,
                                                double& SpeedProfileCyclistKmH) const {
    const std::lock_guard guard(FLock);
    // SpeedUnset marks a speed that was never loaded or was cleared; both speeds must be loaded
    // for either to be returned.
    const bool known = FSpeedProfilePedestrianKmH != SpeedUnset && FSpeedProfileCyclistKmH != SpeedUnset;
    SpeedProfilePedestrianKmH = known ? FSpeedProfilePedestrianKmH : 0.0;
    SpeedProfileCyclistKmH = known ? FSpeedProfileCyclistKmH : 0.0;
    return known;
}

// Clears the previous config and folder first, so any early return leaves nothing behind from an
// earlier load.
bool TProductConfiguration::LoadMapReporterConfig(const QString& SoftwarePath) {
    {
        const std::lock_guard guard(FLock);
        FMapReporterPath.clear();
        FMapReporterConfig->Clear();
    }
    const std::shared_ptr<IProductDevice> device = FDevice.lock();
    if (!device || !device->IsConnected() || SoftwarePath.isEmpty())
        return false;
    const auto file =
        Paths::resolveCaseInsensitive(Paths::includeTrailingDelimiter(SoftwarePath), QStringLiteral("Navigator.cfg"));
    // The file is read through the device's own ReadFileToStream into a sink capped at
    // MaxConfigFileBytes.
    SmallFile::TCappedSink stream(MaxConfigFileBytes);
    if (!file || !device->ReadFileToStream(*file, stream))
        return false;
    auto config = std::make_unique<TMemIniFile>(TMemIniFile::FromAnsi(stream.Data()));
    const QString value = config->ReadString(QStringLiteral("Paths"), QStringLiteral("MapReporterPath"), {});

    // Only "{InternalFlash}" leads anywhere: the device's own card is never a storage of this
    // program, and a value without a placeholder names no storage of this device.
    QString folder;
    const QString flash = device->GetInternalFlashPath();
    // Text before the placeholder is ignored, and 15 skips the placeholder itself. For example,
    // "{InternalFlash}\Reports\" leaves "Reports\" to resolve under the flash path once one
    // leading separator is dropped.
    const qsizetype at = value.indexOf(QLatin1String("{InternalFlash}"), 0, Qt::CaseInsensitive);
    if (at >= 0 && !flash.isEmpty()) {
        QString rest = value.mid(at + 15);
        if (rest.startsWith(u'\\') || rest.startsWith(u'/'))
            rest.remove(0, 1);
        folder = Paths::resolveCaseInsensitive(flash, rest).value_or(QString());
    }
    if (folder.isEmpty() && !value.isEmpty())
        qCWarning(lcDevice) << "Ignoring the map-report folder" << value << "- it leads to no storage of the device";

    const std::lock_guard guard(FLock);
    // The config is kept whenever the file was read, even when no folder came of it.
    FMapReporterConfig = std::move(config);
    FMapReporterPath = folder;
    return !folder.isEmpty();
}

bool TProductConfiguration::GetReportPath(QString& MapReporterPath) const {
    const std::lock_guard guard(FLock);
    MapReporterPath = FMapReporterPath;
    return !MapReporterPath.isEmpty();
}

bool TProductConfiguration::GetSoftwarePath(const TSoftwareItem* InstalledSoftwareItem, const QString& ForSubPath,
                                            QString& ApplicationPath) const {
    return GetSoftwarePathFor(InstalledSoftwareItem ? InstalledSoftwareItem->GetInstallationPath() : QString(),
                              ForSubPath, ApplicationPath);
}

bool TProductConfiguration::GetSoftwarePathFor(const QString& InstallationPath, const QString& ForSubPath,
                                               QString& ApplicationPath) const {
    ApplicationPath.clear();
    const QString sub = NormaliseSubPath(ForSubPath);
    const bool navigator = sub.compare(QLatin1String("Navigator\\"), Qt::CaseInsensitive) == 0;
    const bool outdoor = sub.compare(QLatin1String("Outdoor\\"), Qt::CaseInsensitive) == 0;
    if (InstallationPath.isEmpty() || (!navigator && !outdoor) || (outdoor && !IsCrossHybridProduct()))
        return false;
    const auto path = Paths::resolveCaseInsensitive(Paths::includeTrailingDelimiter(InstallationPath), sub);
    if (!path)
        return false;
    ApplicationPath = *path;
    return true;
}

void TProductConfiguration::ClearProductConfiguration() {
    const std::lock_guard guard(FLock);
    clearGpxConfig();
    FMapReporterConfig->Clear();
    FMapReporterPath.clear();
}

// A product counts as cross-hybrid when Outdoor\productfeature.dll exists on the internal flash as
// a regular file, found without regard to case.
bool TProductConfiguration::IsCrossHybridProduct() const {
    const std::shared_ptr<IProductDevice> device = FDevice.lock();
    const QString flash = device ? device->GetInternalFlashPath() : QString();
    if (flash.isEmpty())
        return false;
    const auto feature = Paths::findCaseInsensitive(flash, QStringLiteral("Outdoor\\productfeature.dll"));
    return feature && QFileInfo(*feature).isFile();
}

TDateTime TProductConfiguration::ReadProductFeatureTimeStamp(const TMemIniFile* ProductFeatureIniFile) {
    if (!ProductFeatureIniFile)
        return 0;
    const QString text = ProductFeatureIniFile->ReadString(QStringLiteral("General"), QStringLiteral("Timestamp"), {});
    return DateText::parseDate(text, DateText::isoSyntax()).value_or(0.0);
}

TDateTime TProductConfiguration::ReadProductFeatureTimeStamp(const QByteArray& FeatureText) {
    // The text is parsed as ANSI ini content and passed on as a non-null pointer.
    const TMemIniFile ini = TMemIniFile::FromAnsi(FeatureText);
    return ReadProductFeatureTimeStamp(&ini);
}
