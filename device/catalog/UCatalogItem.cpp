/*
 * Keeps a catalogue item's shared state behind one recursive lock: its name, template references,
 * catalogue element and availability list of (key, location) records. The item then answers where
 * copies of it lie. Public accessors take the lock and call the "Held" or list helpers, so loading
 * code can take the lock once for several parts. Availability queries match keys exactly or, for
 * path locations, by a case-insensitive prefix that must end at a path component. The PC
 * operations build on those records: deleting PC archives, choosing the archive to install from,
 * and summing unpacked sizes from a zip directory.
 */
#include "device/catalog/UCatalogItem.h"

#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogXMLValues.h"
#include "device/install/UInnerPackage.h"
#include "device/install/UZipReader.h"
#include "platform/USafeFile.h"
#include "platform/USaturating.h"
#include "platform/WinErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>
#include <cstring>
#include <memory>

namespace {
// Both slash forms count, since device keys ("\Folder\") and PC paths share the same matching.
bool isSeparator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Keys of these locations are paths: a prefix must end at a path component, so that the volume
// "/media/SD" never claims entries of "/media/SD2".
bool isPathLocation(TMediumTypeLocation location) {
    return location == mtlPDA || location == mtlCDROM || location == mtlHDD || location == mtlExtSD;
}

// Keys of these locations are full paths of zip archives named after the item.
bool isArchiveLocation(TMediumTypeLocation location) {
    return location == mtlHDD || location == mtlCDROM;
}

// Example for mtlExtSD with prefix "/media/SD": key "/media/SD/x" has '/' at index 9 and lies
// under it; key "/media/SD2/x" has '2' there and does not. Web and shop keys only need the plain
// prefix, and an empty prefix matches every key.
bool liesUnder(const QString& key, const QString& prefix, TMediumTypeLocation location) {
    if (!key.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    if (!isPathLocation(location) || prefix.isEmpty() || isSeparator(prefix.back()) || key.size() == prefix.size())
        return true;
    return isSeparator(key[prefix.size()]);
}
} // namespace

TAbstractCatalogItem::TAbstractCatalogItem(const QString& Identifier) : FIdentifier(Identifier) {}

TAbstractCatalogItem::~TAbstractCatalogItem() = default;

QString TAbstractCatalogItem::Name() const {
    auto lock = Lock();
    return FName;
}

QStringList TAbstractCatalogItem::TemplateRef() const {
    auto lock = Lock();
    return FTemplateRef;
}

TXMLNode TAbstractCatalogItem::XMLNode() const {
    auto lock = Lock();
    return FXMLNode;
}

void TAbstractCatalogItem::SetXMLNode(const TXMLNode& Node) {
    auto lock = Lock();
    SetXMLNodeHeld(Node);
}

// The collected pointers point into the pugi document; AddTemplateRefs turns them into strings
// before returning. Up to eight are held without a heap allocation.
void TAbstractCatalogItem::LoadTemplateRefs(pugi::xml_node Parent, const char* Element, const char* AttributeName) {
    QVarLengthArray<const char*, 8> values;
    for (pugi::xml_node child = Parent.first_child(); child; child = child.next_sibling())
        if (TXMLHelper::IsElement(child, Element))
            values.append(child.attribute(AttributeName).value());
    AddTemplateRefs(values.data(), values.size());
}

void TAbstractCatalogItem::AddTemplateRefs(const char* const* Values, qsizetype Count) {
    // Decoding is done before the lock is taken, so the lock is held only for the append.
    const QStringList references = TemplateRefList(Values, Count);
    auto lock = Lock();
    AddTemplateRefsHeld(references);
}

void TAbstractCatalogItem::AddTemplateRefsHeld(const QStringList& References) {
    // Assigning to an empty list shares the possibly cached list instead of copying its elements.
    if (FTemplateRef.isEmpty())
        FTemplateRef = References;
    else
        FTemplateRef.append(References);
}

QStringList TAbstractCatalogItem::TemplateRefList(const char* const* Values, qsizetype Count) {
    if (Count == 0)
        return {};
    // The decoder is the only path that builds a new list; cache misses and uncached cases both
    // end here.
    const auto decode = [&] {
        // Made at its size at once (an item names one or two templates).
        QStringList references;
        references.reserve(Count);
        for (qsizetype i = 0; i < Count; ++i)
            references.append(QString::fromUtf8(Values[i]));
        return references;
    };
    // Most items name one or two templates, and many the same: a catalogue's templates, each alone
    // and in pairs, are kept.
    using TRecentLists = CatalogXML::TRecentTexts<QStringList, 1024>;
    // Made on first use: most threads never read a catalogue.
    thread_local const std::unique_ptr<TRecentLists> recentLists = std::make_unique<TRecentLists>();
    // The cache belongs to this thread alone, so it needs no lock.
    TRecentLists& recent = *recentLists;
    QStringList references;
    if (Count == 1) {
        // The key is the one text itself; the lambda ignores the key it is given and decodes
        // Values.
        references = recent.Get(Values[0], [&](const char*) { return decode(); });
    } else if (const size_t first = std::strlen(Values[0]), second = std::strlen(Values[1]);
               Count == 2 && first + 1 + second <= TRecentLists::LongestKept) {
        // Both texts, each with its end, as one key.
        char key[TRecentLists::LongestKept];
        // The first text is copied with its terminating zero, so the pair "ab","c" gives the key
        // "ab\0c" (2+1+1 = 4 bytes) and never collides with "a","bc" ("a\0bc").
        std::memcpy(key, Values[0], first + 1);
        std::memcpy(key + first + 1, Values[1], second);
        // The second text's terminator is not copied; the length check above keeps the key within
        // the array.
        references = recent.GetBytes(key, first + 1 + second, decode);
    } else {
        // Three or more texts, or a pair too long for a key, are decoded without the cache.
        references = decode();
    }
    return references;
}

void TAbstractCatalogItem::SetName(const QString& Name) {
    auto lock = Lock();
    SetNameHeld(Name);
}

void TAbstractCatalogItem::SetTemplateRef(const QStringList& TemplateRef) {
    auto lock = Lock();
    FTemplateRef = TemplateRef;
}

TAvailableOnList TAbstractCatalogItem::AvailableOnList() const {
    auto lock = Lock();
    return FAvailableOnList;
}

// Keys are compared with letter case and regardless of location. AppendEntry keeps keys unique, so
// there is at most one match.
qsizetype TAbstractCatalogItem::IndexOfKey(const QString& Key) const {
    for (qsizetype i = 0; i < FAvailableOnList.size(); ++i)
        if (FAvailableOnList[i].Key == Key)
            return i;
    return -1;
}

bool TAbstractCatalogItem::HasLocation(TMediumTypeLocation Location) const {
    for (const TAvailableOnEntry& entry : FAvailableOnList)
        if (entry.Location == Location)
            return true;
    return false;
}

void TAbstractCatalogItem::ReserveEntries(qsizetype Count) {
    FAvailableOnList.reserve(FAvailableOnList.size() + Count);
}

// A repeated key with a different location is also ignored, so the first location recorded for a
// key stays.
void TAbstractCatalogItem::AppendEntry(const QString& Key, TMediumTypeLocation Location) {
    if (IndexOfKey(Key) >= 0)
        return;
    FAvailableOnList.append({Key, Location});
}

void TAbstractCatalogItem::ClearAvailabelOnFlags() {
    auto lock = Lock();
    FAvailableOnList.clear();
    // The hook runs even when the list was already empty.
    EntriesRemoved();
}

void TAbstractCatalogItem::AddAvailableOnFlag(const QString& Path, TMediumTypeLocation Location) {
    auto lock = Lock();
    AppendEntry(Path, Location);
}

void TAbstractCatalogItem::RemoveAvailableOnFlag(TMediumTypeLocation Location, const QString& Path, bool Recursive) {
    auto lock = Lock();
    if (!Recursive && !Path.isEmpty()) {
        // Example: Path "C:/Maps/" and identifier "EU" give "C:/Maps/EU". The key "C:/Maps/EU.ZIP"
        // (10+4 characters, suffix ".ZIP") is removed, while "C:/Maps/EU2.zip" is one character
        // too long and stays. The folder and identifier part is matched with letter case.
        if (isArchiveLocation(Location) && Path.endsWith(QLatin1Char('/'))) {
            // The folder's archives of this item, under the name they were recorded with: the
            // extension is matched in any letter case, as the folder scan finds it.
            const QString archive = Path + FIdentifier;
            FAvailableOnList.removeIf([&](const TAvailableOnEntry& entry) {
                return entry.Location == Location && entry.Key.size() == archive.size() + 4 &&
                       entry.Key.startsWith(archive) &&
                       QStringView(entry.Key).sliced(archive.size()).compare(u".zip", Qt::CaseInsensitive) == 0;
            });
        } else if (const qsizetype index = IndexOfKey(Path); index >= 0) {
            // Only the entry whose key equals Path exactly is dropped.
            FAvailableOnList.removeAt(index);
        }
    } else {
        // This branch covers a recursive call or an empty path. An empty path clears the whole
        // location; otherwise only keys on path-component boundaries below Path are removed.
        FAvailableOnList.removeIf([&](const TAvailableOnEntry& entry) {
            return entry.Location == Location && (Path.isEmpty() || liesUnder(entry.Key, Path, Location));
        });
    }
    // The hook is called whether or not any entry matched.
    EntriesRemoved();
}

bool TAbstractCatalogItem::IsAvailableOn(TMediumTypeLocation Location, const QString& Path, bool IncludeSubDirs) const {
    auto lock = Lock();
    // Web keys are addresses, not paths, so for mtlWeb the path is ignored and any entry of that
    // location answers true.
    if (Path.isEmpty() || Location == mtlWeb)
        return HasLocation(Location);
    if (IncludeSubDirs) {
        for (const TAvailableOnEntry& entry : FAvailableOnList)
            if (entry.Location == Location && liesUnder(entry.Key, Path, Location))
                return true;
        return false;
    }
    // Without subfolders the key must be Path exactly, and it must also carry the location asked
    // for.
    const qsizetype index = IndexOfKey(Path);
    return index >= 0 && FAvailableOnList[index].Location == Location;
}

QString TAbstractCatalogItem::GetPathToAvailableOnFlag(TMediumTypeLocation Location) const {
    auto lock = Lock();
    for (const TAvailableOnEntry& entry : FAvailableOnList)
        if (entry.Location == Location)
            return entry.Key;
    return {};
}

bool TAbstractCatalogItem::IsLocallyAvailable() const {
    auto lock = Lock();
    // These are the same four locations whose keys are treated as paths.
    return HasLocation(mtlPDA) || HasLocation(mtlCDROM) || HasLocation(mtlHDD) || HasLocation(mtlExtSD);
}

QString TAbstractCatalogItem::GetInstallationPath() const {
    // The lock is recursive, so the nested lookups below may take it again on this thread.
    auto lock = Lock();
    const QString card = GetPathToAvailableOnFlag(mtlExtSD);
    return card.isEmpty() ? GetPathToAvailableOnFlag(mtlPDA) : card;
}

int TAbstractCatalogItem::DeleteFromPC() {
    // Each pass takes the first PC archive left, deletes the file, then drops the record. The loop
    // ends when none remain or on the first failure; records already dropped stay dropped. The
    // lock is not held across the file deletion.
    for (;;) {
        const QString archive = GetPathToAvailableOnFlag(mtlHDD);
        if (archive.isEmpty())
            return WinError::Success;
        if (const auto st = SafeFile::RemovePath(archive); !st.Ok())
            return st.Code();
        RemoveAvailableOnFlag(mtlHDD, archive, false);
    }
}

TInstallationLocationSet TAbstractCatalogItem::GetInstallationLocations(const TCatalogHardwareItem* HardwareItem,
                                                                        const QString& ExtSDCardRoot) const {
    // A null hardware item yields the empty set.
    TInstallationLocationSet result;
    if (!HardwareItem)
        return result;
    const QString card = HardwareItem->SDCardPath();
    const QString flash = HardwareItem->InternalFlashPath();
    // An SD card inside the device is recorded as mtlPDA under the card path the hardware item
    // reports.
    if (!card.isEmpty() && IsAvailableOn(mtlPDA, card, true))
        result.include(ilSDCard);
    if (!ExtSDCardRoot.isEmpty() && IsAvailableOn(mtlExtSD, ExtSDCardRoot, true))
        result.include(ilExternalSDCard);
    if (!flash.isEmpty() && IsAvailableOn(mtlPDA, flash, true))
        result.include(ilInternalFlash);
    return result;
}

QString TAbstractCatalogItem::GetInstallableZIPFile() const {
    const QString pc = GetPathToAvailableOnFlag(mtlHDD);
    // A record may outlive its file, so the file's existence is checked before it is offered.
    if (!pc.isEmpty() && QFileInfo::exists(pc))
        return pc;
    if (IsAvailableOn(mtlCDROM)) {
        const QString cd = GetPathToAvailableOnFlag(mtlCDROM);
        return QFileInfo::exists(cd) ? cd : QString();
    }
    // With no existing copy and no CD record, this is the recorded PC path, even if the file is
    // missing, or empty.
    return pc;
}

qint64 TAbstractCatalogItem::GetRequiredSpace() const {
    // The PC archive is preferred; the CD archive is used only when no PC record exists.
    QString archive = GetPathToAvailableOnFlag(mtlHDD);
    if (archive.isEmpty())
        archive = GetPathToAvailableOnFlag(mtlCDROM);
    // isFile is false both for a missing path and for a directory, so either counts as zero bytes.
    if (archive.isEmpty() || !QFileInfo(archive).isFile())
        return 0;
    // A user POI package holds the package that goes onto the medium: that one's contents count,
    // read from its directory without unpacking it.
    QList<qint64> sizes;
    // A user POI archive is measured by the package inside it; a read failure yields 0.
    if (ItemClass() == cicKMLPOI) {
        if (TInnerPackage::ReadFileSizes(archive, FPassword, Identifier(), sizes) != WinError::Success)
            return 0;
    } else {
        const TZipReader reader(archive, FPassword);
        if (!reader.IsOpen())
            return 0;
        // Directory entries take no blocks and are skipped.
        for (const TZipEntryInfo& entry : reader.Entries())
            if (!entry.IsDirectory)
                sizes << entry.Size;
    }
    qint64 total = 0;
    for (const qint64 size : std::as_const(sizes))
        total = SaturatingAdd(total, BlockRoundedSize(size));
    return total;
}

bool TAbstractCatalogItem::IsRegularSoftwareItem(const TAbstractCatalogItem* Item) {
    // A null item gives false, and so does any other item class, including classes derived from
    // software such as patches.
    return Item && Item->ItemClass() == cicSoftware;
}

// The result is only 0 or -1, an equality test rather than an ordering. Two nulls are equal, and
// one null is unequal to anything.
int TAbstractCatalogItemComparer::Compare(const TAbstractCatalogItem* Left, const TAbstractCatalogItem* Right) {
    if (!Left || !Right)
        return Left == Right ? 0 : -1;
    return Left->Identifier() == Right->Identifier() ? 0 : -1;
}
