/*
 * Implements the concrete catalogue item classes. TVersionedCatalogItem forwards addresses,
 * display texts, size, time stamp and uninstaller to its FGenericItemVersion member, taking the
 * item lock for the URL and the size. Each subclass constructor sets its install target name and
 * class fields. Software items keep patches in the order they were added and search them from the
 * last one back. Update detection compares packed version numbers among the software items of a
 * dictionary. GetSize fills in a missing catalogue size from the archive and stores it.
 */
#include "device/catalog/UCatalogItems.h"

#include <algorithm>
#include <limits>

TVersionedCatalogItem::TVersionedCatalogItem(const QString& Identifier) : TAbstractCatalogItem(Identifier) {}

TVersionedCatalogItem::~TVersionedCatalogItem() = default;

QString TVersionedCatalogItem::DownloadURL() const {
    auto lock = Lock();
    return FGenericItemVersion.DownloadURL();
}

void TVersionedCatalogItem::SetDownloadURL(const QString& URL) {
    auto lock = Lock();
    FGenericItemVersion.SetDownloadURL(URL);
}

QString TVersionedCatalogItem::ShopUrl() const {
    return FGenericItemVersion.ShopUrl();
}

QString TVersionedCatalogItem::GetDisplayName(const QString& ISO2Code) const {
    return FGenericItemVersion.GetDisplayName(ISO2Code);
}

QString TVersionedCatalogItem::GetDisplayVersion() const {
    return FGenericItemVersion.DisplayVersion();
}

QString TVersionedCatalogItem::GetDescription(const QString& ISO2Code) const {
    return FGenericItemVersion.GetDescription(ISO2Code);
}

bool TVersionedCatalogItem::IsDeletable() const {
    return FGenericItemVersion.IsDeletable();
}

TUninstall* TVersionedCatalogItem::Uninstall() const {
    return FGenericItemVersion.Uninstall();
}

TDateTime TVersionedCatalogItem::TimeStamp() const {
    return FGenericItemVersion.TimeStamp();
}

qint64 TVersionedCatalogItem::CatalogSize() const {
    auto lock = Lock();
    return FGenericItemVersion.Size();
}

qint64 TVersionedCatalogItem::GetSize() {
    {
        auto lock = Lock();
        // A nonzero catalogue size is final and is returned without reading the archive.
        if (FGenericItemVersion.Size() != 0)
            return FGenericItemVersion.Size();
    }
    // The archive is read without the lock: workers must not wait on it for availability calls.
    const qint64 required = GetRequiredSpace();
    auto lock = Lock();
    // Another thread may have stored a size meanwhile, so the first stored size wins. A result of
    // 0 (no archive) leaves the size unset, and the next call measures again.
    if (FGenericItemVersion.Size() == 0)
        FGenericItemVersion.SetSize(required);
    return FGenericItemVersion.Size();
}

TSoftwareItem::TSoftwareItem(const QString& Identifier) : TVersionedCatalogItem(Identifier) {
    FInstallTargetName = QStringLiteral("SoftwareItems");
}

void TSoftwareItem::SetVersion(int Major, int Minor, int Release) {
    FVersionMajor = Major;
    FVersionMinor = Minor;
    FVersionRelease = Release;
}

int TSoftwareItem::VersionNumber() const {
    // Catalogue attributes are outside text: an absurd major number saturates instead of overflowing.
    const qint64 n = qint64(FVersionMajor) * 10000 + qint64(FVersionMinor) * 100 + FVersionRelease;
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QList<TPatchItem*> TSoftwareItem::Patches() const {
    auto lock = Lock();
    return FPatches;
}

void TSoftwareItem::AddPatch(TPatchItem* Patch) {
    auto lock = Lock();
    FPatches.append(Patch);
}

TPatchItem* TSoftwareItem::GetLatestPatch() const {
    // The copy lets the patch queries below run without holding this item's lock.
    const QList<TPatchItem*> patches = Patches();
    // The last patch added is tried first; a patch counts when it is on the web, a PC folder or a
    // CD.
    for (qsizetype i = patches.size() - 1; i >= 0; --i) {
        TPatchItem* patch = patches[i];
        if (patch->IsAvailableOn(mtlWeb) || patch->IsAvailableOn(mtlHDD) || patch->IsAvailableOn(mtlCDROM))
            return patch;
    }
    return nullptr;
}

TPatchItem* TSoftwareItem::GetLatestInstalledPatch() const {
    const QList<TPatchItem*> patches = Patches();
    for (qsizetype i = patches.size() - 1; i >= 0; --i) {
        TPatchItem* patch = patches[i];
        // A patch on the device counts only when it names this item as the one it patches.
        if (patch->IsAvailableOn(mtlPDA) && patch->PatchFor() == this)
            return patch;
    }
    return nullptr;
}

bool TSoftwareItem::UpdateAvailable(const TCatalogItemDictionary& Items) {
    // Range-for over a QMap visits its values. Patches and OS updates also pass the cast, since
    // they derive from TSoftwareItem. The item itself, and versions equal or lower, are skipped,
    // and the first newer version that can be obtained answers true.
    for (TAbstractCatalogItem* item : Items) {
        const auto* other = dynamic_cast<const TSoftwareItem*>(item);
        if (!other || other->Identifier() == Identifier() || other->VersionNumber() <= VersionNumber())
            continue;
        if (other->IsAvailableOn(mtlCDROM) || other->IsAvailableOn(mtlHDD) || other->IsAvailableOn(mtlWeb))
            return true;
    }
    return false;
}

TPatchItem::TPatchItem(const QString& Identifier) : TSoftwareItem(Identifier) {}

TStandAloneOSUpdateItem::TStandAloneOSUpdateItem(const QString& Identifier) : TSoftwareItem(Identifier) {}

TAnnouncerItem::TAnnouncerItem(const QString& Identifier) : TVersionedCatalogItem(Identifier) {
    FInstallTargetName = QStringLiteral("AnnouncerItems");
}

TComponentItem::TComponentItem(const QString& Identifier) : TVersionedCatalogItem(Identifier) {
    FInstallTargetName = QStringLiteral("SoftwareComponents");
}

TMapItem::TMapItem(const QString& Identifier) : TVersionedCatalogItem(Identifier) {
    FInstallTargetName = QStringLiteral("MapItems");
}

// An ASR map is a map item with map type mtASR and the map install target.
TASRMapItem::TASRMapItem(const QString& Identifier) : TMapItem(Identifier) {
    FMapType = mtASR;
}

TTourItem::TTourItem(const QString& Identifier) : TVersionedCatalogItem(Identifier) {
    FInstallTargetName = QStringLiteral("TourItems");
}

TPOIItem::TPOIItem(const QString& Identifier) : TVersionedCatalogItem(Identifier) {
    FInstallTargetName = QStringLiteral("POIItems");
}

// User POI packages come from KML; their texts are stored once and are not localized.
TKMLPOIItem::TKMLPOIItem(const QString& Identifier) : TPOIItem(Identifier) {
    FPOISource = psKML;
    FIsUserPOI = true;
}

// The language code is ignored; every language gets the stored name.
QString TKMLPOIItem::GetDisplayName(const QString& /*ISO2Code*/) const {
    return FDisplayName;
}

QString TKMLPOIItem::GetDescription(const QString& /*ISO2Code*/) const {
    return FDescription;
}

QString TKMLPOIItem::GetCoverage(const QString& /*ISO2Code*/) const {
    return FCoverage;
}
