#include "device/jobs/UItemDownload.h"

#include "device/catalog/UCatalogItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/install/UControllers.h"
#include "device/install/UZipReader.h"
#include "platform/PlainName.h"
#include "platform/UPaths.h"
#include "platform/WinErrors.h"

#include <QFile>
#include <QFileInfo>

QString ItemPackagePath(const TAbstractCatalogItem* Item, const QString& Folder) {
    return Paths::includeTrailingDelimiter(Folder) + Item->Identifier() + QStringLiteral(".zip");
}

int DownloadItemPackage(const TInternetServices& Net, const TAbstractCatalogItem* Item, const QString& Folder,
                        IProgress* Progress, const TInternetCredentials& Credentials, bool SkipExisting) {
    if (Item == nullptr)
        return WinError::InvalidParameter;
    // The identifier names the file: one that is no plain name would put it somewhere else.
    if (!isPlainName(Item->Identifier()))
        return TDownloadController::DownloadFailed;
    try {
        const QString folder = Paths::includeTrailingDelimiter(Folder);
        const QString fileName = Item->Identifier() + QStringLiteral(".zip");
        const QString target = folder + fileName;
        if (!SkipExisting || !QFileInfo::exists(target)) {
            // A body larger than the catalogue's size of the package is not that package.
            const auto* versioned = dynamic_cast<const TVersionedCatalogItem*>(Item);
            const int64_t cap = TDownloadController::AnnouncedSizeCap(versioned ? versioned->CatalogSize() : 0);
            const int result = TDownloadController::GetInternetFileOverTempDir(Net, Item->DownloadURL(), folder,
                                                                               fileName, Progress, Credentials, cap);
            if (result != WinError::Success)
                return result;
        }
        if (!QFileInfo(target).isFile())
            return ItemDownloadResult::FileMissing;
        // With the consistency checks every reader of packages makes: a cut-off, damaged or
        // overlapping package is refused here rather than half installed later.
        if (!TZipReader(target).IsOpen()) {
            QFile::remove(target);
            return ItemDownloadResult::InvalidArchive;
        }
        return WinError::Success;
    } catch (const std::exception&) {
        return ItemDownloadResult::Raised;
    }
}
