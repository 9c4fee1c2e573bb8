// Packages of catalogue items found in PC folders, the download folder and on CD drives, and the
// search folders they are looked for in.
#include "device/controller/UCatalogController.h"

#include "device/catalog/UCatalogItemsList.h"
#include "device/hardware/UMessageHandling.h"
#include "foundation/UParameter.h"
#include "platform/CommaText.h"
#include "platform/PlainName.h"
#include "platform/UDirListing.h"
#include "platform/UPaths.h"
#include "platform/URegistry.h"
#include "platform/UVolumes.h"
#include "platform/UWindowsMask.h"

namespace {
const QString SettingsKey = QStringLiteral("\\Software\\Trekora\\Trekora");
const QString SearchPathsValue = QStringLiteral("SearchPaths");
const QString PackageMask = QStringLiteral("*.zip");

bool sameFolder(const QString& Left, const QString& Right) {
    return Paths::includeTrailingDelimiter(Left).compare(Paths::includeTrailingDelimiter(Right), Qt::CaseInsensitive) ==
           0;
}
} // namespace

// Downloaded packages land here, and so does a downloaded "Cat5.xml".
QString TCatalogController::DownloadFolder() const {
    return TFCParameter::Instance().InternetDownloadDir();
}

void TCatalogController::CollectZIPFiles(const QString& Path, bool Recursive, TMediumTypeLocation Location) {
    if (Path.isEmpty())
        return;
    const QString folder = Paths::includeTrailingDelimiter(Path);
    FAvailableCatalogItems->RemoveItemLocations(Location, folder, Recursive);
    // The folder the caller names may be a link to where the packages are; nothing below it is
    // followed, so a scan never loops and never leaves the tree.
    const std::vector<TDirEntry> entries = ListDirectory(folder, true);
    for (const TDirEntry& entry : entries) {
        if (entry.Kind != TEntryKind::ekFile || !MatchesWindowsMask(entry.Name, PackageMask))
            continue;
        const QString identifier = entry.Name.chopped(4);
        if (!isPlainName(identifier))
            continue;
        TAbstractCatalogItem* item = FAvailableCatalogItems->Find(identifier);
        if (!item) {
            std::unique_ptr<TAbstractCatalogItem> built = BuildCatalogItem(identifier);
            item = built.get();
            if (!built || !FAvailableCatalogItems->AddItem(built))
                continue;
        }
        item->AddAvailableOnFlag(folder + entry.Name, Location);
    }
    if (!Recursive)
        return;
    for (const TDirEntry& entry : entries)
        if (entry.Kind == TEntryKind::ekFolder && !entry.Name.startsWith(QLatin1Char('.')))
            CollectZIPFiles(folder + entry.Name, true);
}

void TCatalogController::CollectZIPFiles(const QString& Path, bool Recursive) {
    const std::optional<TVolume> volume = Volumes::volumeOf(Path);
    CollectZIPFiles(Path, Recursive, volume && volume->Kind == vkOptical ? mtlCDROM : mtlHDD);
}

void TCatalogController::ScanSearchPaths() {
    const QStringList folders = TFCParameter::Instance().HDDSearchPathList();
    for (const QString& folder : folders)
        CollectZIPFiles(folder, false);
    CollectZIPFiles(DownloadFolder(), false);
}

void TCatalogController::ScanCDDrives() {
    // An empty drive has no root here, so there is no system message to switch off first.
    const QStringList drives = TStateSubject::Instance().CDROMDrives();
    for (const QString& root : drives)
        CollectZIPFiles(root, true);
}

void TCatalogController::UpdateSearchPaths() {
    QStringList folders;
    GetSearchPathsFromRegistry(&folders);
    QStringList& known = TFCParameter::Instance().HDDSearchPathList();
    for (const QString& folder : std::as_const(folders)) {
        const bool scanned =
            std::any_of(known.cbegin(), known.cend(), [&](const QString& old) { return sameFolder(old, folder); });
        if (!scanned)
            CollectZIPFiles(folder, false);
    }
    known = folders;
}

void TCatalogController::GetSearchPathsFromRegistry(QStringList* SearchPaths) {
    if (!SearchPaths)
        return;
    SearchPaths->clear();
    try {
        TRegistry registry(rkCurrentUser);
        if (registry.OpenKeyReadOnly(SettingsKey) && registry.ValueExists(SearchPathsValue))
            *SearchPaths = CommaText::split(registry.ReadString(SearchPathsValue));
    } catch (const ERegistryException&) {
        // A value of another type counts as no list.
    }
}

void TCatalogController::AddIdentifierListToAvailableIdentifiers(const QStringList& List) {
    for (const QString& identifier : List) {
        if (FAvailableCatalogItems->Find(identifier))
            continue;
        std::unique_ptr<TAbstractCatalogItem> item = BuildCatalogItem(identifier);
        if (item)
            FAvailableCatalogItems->AddItem(item);
    }
}
