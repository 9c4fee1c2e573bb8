/*
 * Downloads the job's items one after another into the destination folder, each with the
 * credentials set for it, and records each saved package on the PC (mtlHDD) through Synchronize.
 * The first failure ends the job and, unless it came from a cancel, names the failing item, which
 * KeepOutcomeOf copies from the worker to the job.
 */
#include "device/catalog/UCatalogItem.h"
#include "device/install/UControllers.h"
#include "device/jobs/UItemDownload.h"
#include "device/jobs/UJobThreads.h"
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
        // A download that succeeds after a cancel still counts as cancelled, and its package is
        // not recorded.
        if (result == WinError::Success && Terminated())
            result = WinError::Cancelled;
        if (result != WinError::Success) {
            if (!Terminated())
                Put(FFailedItem, item);
            return result;
        }
        const QString archive = ItemPackagePath(item, DestinationPath());
        Synchronize([item, &archive] { item->AddAvailableOnFlag(archive, mtlHDD); });
        progress.NextPartition();
    }
    // Every package is in the folder and recorded.
    WorkDone();
    return result;
}

int TDownloadItemThread::DownloadItem(TAbstractCatalogItem* Item, IProgress* Progress) {
    // Items without credentials set, and a null item, get default credentials.
    const TInternetCredentials credentials = Item ? Get(FSettings.Credentials).value(Item) : TInternetCredentials();
    return DownloadItemPackage(Get(FSettings.Internet), Item, DestinationPath(), Progress, credentials,
                               SkipExistingFiles());
}

void TDownloadJob::KeepOutcomeOf(const TJobThread& Worker) {
    if (const auto* download = dynamic_cast<const TDownloadItemThread*>(&Worker))
        FFailedItem = download->FailedItem();
}
