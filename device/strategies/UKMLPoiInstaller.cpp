// Installation of user points of interest delivered as KML packages.
#include "device/catalog/UCatalogItem.h"
#include "device/install/UInnerPackage.h"
#include "device/strategies/UItemInstallation.h"
#include "platform/UPaths.h"
#include "platform/UTextCodec1252.h"
#include "platform/WinErrors.h"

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
    if (!InstallItem)
        return WinError::FileNotFound;
    TInnerPackage inner;
    if (const int extracted =
            inner.Extract(InstallItem->GetInstallableZIPFile(), InstallItem->Password(), InstallItem->Identifier());
        extracted != WinError::Success)
        return extracted;
    return DiskInstaller.Install(inner.Path(), Cp1252::decode(InstallItem->Password()), TargetRoot(AnywherePath), true);
}
