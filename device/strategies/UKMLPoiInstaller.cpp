// Installation of user points of interest delivered as KML packages.
#include "device/catalog/UCatalogItem.h"
#include "device/install/UZipExtractor.h"
#include "device/strategies/UItemInstallation.h"
#include "platform/PlainName.h"
#include "platform/UPaths.h"
#include "platform/UShellFolders.h"
#include "platform/UTextCodec1252.h"
#include "platform/WinErrors.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {
const QString UserPOIFolder = QStringLiteral("POIData/UserPOIS/");
} // namespace

QString TKMLPoiInstaller::TargetRoot(const QString& AnywherePath) {
    const QString root = Paths::includeTrailingDelimiter(AnywherePath);
    // The device's own file systems ignore letter case, so "poidata/userpois/" is that folder too.
    if (root.contains(UserPOIFolder, Qt::CaseInsensitive))
        return root;
    return root + UserPOIFolder;
}

int TKMLPoiInstaller::Install(TAbstractCatalogItem* InstallItem, IInstaller& DiskInstaller,
                              const QString& AnywherePath) {
    const QString zip = InstallItem ? InstallItem->GetInstallableZIPFile() : QString();
    if (zip.isEmpty() || !QFileInfo(zip).isFile())
        return WinError::FileNotFound;
    // The identifier names the inner package and its file: never a path.
    const QString identifier = InstallItem->Identifier();
    if (!isPlainName(identifier))
        return WinError::NotSupported;

    TZipExtractor archive(zip, InstallItem->Password());
    if (archive.OpenResult() != WinError::Success)
        return archive.OpenResult();

    // Not beside the package: its folder may be a read-only disc, and a package stored without
    // extension would be the very file the entry is named like.
    const QString temp = SpecialFolders::privateTempDir();
    if (temp.isEmpty())
        return WinError::CannotMake;
    QTemporaryDir work(temp + QStringLiteral("kml-XXXXXX"));
    if (!work.isValid())
        return WinError::CannotMake;

    bool found = false;
    const int planned = archive.Plan([&](const TZipItem& Item) -> std::optional<TZipDestination> {
        if (found || Item.IsDirectory || Item.Name.compare(identifier, Qt::CaseInsensitive) != 0)
            return TZipDestination{{}, {}, true};
        found = true;
        return TZipDestination{work.path(), {identifier}};
    });
    if (planned != WinError::Success)
        return planned;
    if (!found)
        return WinError::FileNotFound;
    IZipExtractEvents events;
    if (const int extracted = archive.Extract(events); extracted != WinError::Success)
        return extracted;

    return DiskInstaller.Install(work.filePath(identifier), Cp1252::decode(InstallItem->Password()),
                                 TargetRoot(AnywherePath), true);
}
