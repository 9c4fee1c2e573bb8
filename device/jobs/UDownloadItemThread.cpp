#include "device/catalog/UCatalogItem.h"
#include "device/install/UControllers.h"
#include "device/install/UZipReader.h"
#include "device/jobs/UJobThreads.h"
#include "platform/PlainName.h"
#include "platform/UPaths.h"
#include "platform/WinErrors.h"

#include <QFile>
#include <QFileInfo>

void TDownloadItemThread::SetCredentials(const TAbstractCatalogItem* Item, const TInternetCredentials& Credentials) {
    const auto lock = LockSettings();
    FSettings.Credentials.insert(Item, Credentials);
}

int TDownloadItemThread::ExecuteJob() {
    const TCatalogItemList items = DownloadItems();
    TProgressController progress(this, uint32_t(items.size()));
    int result = WinError::Success;
    for (TAbstractCatalogItem* item : items) {
        if (Terminated())
            return WinError::Cancelled;
        result = DownloadItem(item, &progress);
        if (result == WinError::Success && Terminated())
            result = WinError::Cancelled;
        if (result != WinError::Success)
            return result;
        const QString archive = Paths::includeTrailingDelimiter(DestinationPath()) + item->Identifier() + ".zip";
        Synchronize([item, &archive] { item->AddAvailableOnFlag(archive, mtlHDD); });
        progress.NextPartition();
    }
    return result;
}

int TDownloadItemThread::DownloadItem(TAbstractCatalogItem* Item, IProgress* Progress) {
    if (Item == nullptr)
        return WinError::InvalidParameter;
    // The identifier names the file: one that is no plain name would put it somewhere else.
    if (!isPlainName(Item->Identifier()))
        return TDownloadController::DownloadFailed;
    const QString folder = Paths::includeTrailingDelimiter(DestinationPath());
    const QString fileName = Item->Identifier() + ".zip";
    const QString target = folder + fileName;

    int result = WinError::Success;
    if (!SkipExistingFiles() || !QFileInfo::exists(target)) {
        const TInternetCredentials credentials = Get(FSettings.Credentials).value(Item);
        result = TDownloadController::GetInternetFileOverTempDir(Item->DownloadURL(), folder, fileName, Progress,
                                                                 credentials);
    }
    if (result != WinError::Success)
        return result;
    if (!QFileInfo(target).isFile())
        return DownloadedFileMissing;
    // Read-only, with the archive's consistency checks: a cut-off or damaged package is refused here
    // rather than half installed later.
    if (!TZipReader(target, {}, true).IsOpen()) {
        QFile::remove(target);
        return DownloadedFileInvalid;
    }
    return WinError::Success;
}
