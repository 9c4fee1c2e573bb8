/*
 * Dates the zip archives of variable components and keeps, per item, the newest archive found on
 * the PC (mtlHDD) alongside the timestamp of the version installed on the device.
 * AddAvailableOnFlag dates an archive through the date source, from its first ".feature" entry or
 * else from the device's write time, and Record stores it. UpdateAvailable compares the two
 * timestamps to set uaNewPC. The getters, setters and AddAvailableOnFlag take the item's Lock;
 * Record and EntriesRemoved take none themselves.
 */
#include "device/catalog/UCatalogItems.h"
#include "device/install/UZipReader.h"
#include "foundation/UFileRoutines.h"

#include <QFileInfo>
#include <cmath>

namespace {
// A product-feature file is a few lines of INI text; anything larger is not one.
constexpr qint64 MaxFeatureFileBytes = 1024 * 1024;
} // namespace

// DateSource may be null; AddAvailableOnFlag then dates with an empty source, which gives every
// archive 0.
TVariableComponentItem::TVariableComponentItem(const QString& Identifier,
                                               std::shared_ptr<const TVariableComponentDateSource> DateSource)
    : TComponentItem(Identifier), FDateSource(std::move(DateSource)) {
    FVariable = true;
}

// Returns 0 when no date is found. The extension test is case-sensitive: "pack.zip" is read,
// "pack.ZIP" gives 0. Only the first non-directory ".feature" entry (any case) counts; if it
// cannot be read within MaxFeatureFileBytes, or the source has no FeatureTimestamp, the result is
// 0 with no fallback to the write time.
TDateTime TVariableComponentItem::ArchiveDate(const QString& FileName, const TVariableComponentDateSource& Source) {
    const QFileInfo info(FileName);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (!info.isFile() || dot < 0 || name.mid(dot) != QLatin1String(".zip"))
        return 0;
    {
        // The inner block closes the archive before the device is asked for the file's write time.
        const TZipReader reader(FileName);
        if (!reader.IsOpen())
            return 0;
        for (const TZipEntryInfo& entry : reader.Entries()) {
            if (entry.IsDirectory || !entry.Name.endsWith(QLatin1String(".feature"), Qt::CaseInsensitive))
                continue;
            const auto text = reader.ReadEntry(entry.Index, MaxFeatureFileBytes);
            if (!text || !Source.FeatureTimestamp)
                return 0;
            return Source.FeatureTimestamp(*text);
        }
    }
    QDateTime written;
    if (!Source.LastWriteTime || !Source.LastWriteTime(FileName, written) || !written.isValid())
        return 0;
    // Cut to a whole day, e.g. 45000.75 becomes 45000.
    return std::floor(FileTimeToDateTime(written));
}

TDateTime TVariableComponentItem::InstalledVersionTimestamp() const {
    auto lock = Lock();
    return FInstalledVersionTimestamp;
}

void TVariableComponentItem::SetInstalledVersionTimestamp(TDateTime Timestamp) {
    auto lock = Lock();
    FInstalledVersionTimestamp = Timestamp;
}

TDateTime TVariableComponentItem::NewVersionTimestamp() const {
    auto lock = Lock();
    return FNewVersionTimestamp;
}

QString TVariableComponentItem::NewVersionPath() const {
    auto lock = Lock();
    return FNewVersionPath;
}

// True when no installed version is known (0) or it is older: with installed 45000, Timestamp
// 45000 gives false and 45001 gives true.
bool TVariableComponentItem::IsNewVersion(TDateTime Timestamp) const {
    auto lock = Lock();
    return !(FInstalledVersionTimestamp != 0 && FInstalledVersionTimestamp >= Timestamp);
}

// Called with the lock held; the path becomes an HDD entry and the archive offered as the new
// version.
void TVariableComponentItem::Record(const QString& Path, TDateTime Date) {
    AppendEntry(Path, mtlHDD);
    FNewVersionTimestamp = Date;
    FNewVersionPath = Path;
}

// Only HDD archives are dated. One is skipped when the recorded archive is already newer than the
// installed version, so that archive stays even if a later one is newer.
void TVariableComponentItem::AddAvailableOnFlag(const QString& Path, TMediumTypeLocation Location) {
    if (Location != mtlHDD) {
        TComponentItem::AddAvailableOnFlag(Path, Location);
        return;
    }
    {
        auto lock = Lock();
        if (HasLocation(mtlHDD) && IsNewVersion(FNewVersionTimestamp))
            return;
    }
    // Dated without the lock (the archive and the device are read); the decision is taken afresh.
    const TDateTime date = ArchiveDate(Path, FDateSource ? *FDateSource : TVariableComponentDateSource());
    auto lock = Lock();
    // Checked again under the lock, as another caller may have recorded an archive meanwhile;
    // existing HDD entries are replaced only when they are no newer than the installed version and
    // this archive is.
    if (!HasLocation(mtlHDD)) {
        Record(Path, date);
    } else if (!IsNewVersion(FNewVersionTimestamp) && IsNewVersion(date)) {
        TComponentItem::RemoveAvailableOnFlag(mtlHDD, QString(), true);
        Record(Path, date);
    }
}

// While an HDD entry remains, the recorded version and flags stay as they are.
void TVariableComponentItem::EntriesRemoved() {
    if (HasLocation(mtlHDD))
        return;
    FNewVersionTimestamp = 0;
    FNewVersionPath.clear();
    FUpdateAvailableOn = {};
}

TUpdateAvailableOnSet TVariableComponentItem::GetUpdateAvailableOn() const {
    auto lock = Lock();
    return FUpdateAvailableOn;
}

// Flags are cleared, then uaNewPC is set when the item is on the device or its SD card and the
// recorded archive is strictly newer, e.g. 45010 against installed 45000.
bool TVariableComponentItem::UpdateAvailable(const TCatalogItemDictionary& /*Items*/) {
    auto lock = Lock();
    FUpdateAvailableOn = {};
    if ((HasLocation(mtlPDA) || HasLocation(mtlExtSD)) && FNewVersionTimestamp > FInstalledVersionTimestamp) {
        FUpdateAvailableOn.include(uaNewPC);
        return true;
    }
    return false;
}
