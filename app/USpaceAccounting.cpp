/*
 * Works out how much space catalogue items need on a medium and how queued jobs change its free
 * space. GetItemRequiredSpace adds ASR map companions to an item's size. GetItemNetRequiredSpace
 * subtracts conflicting items already recorded on the medium. GetQueuedJobsSpaceBalance credits
 * queued removals from the medium and debits queued installs onto it. CheckSpaceOnMedium combines
 * these into current and preview figures and answers whether the selection fits.
 */
#include "app/USpaceAccounting.h"

#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/jobs/UJobInterface.h"
#include "device/strategies/UItemInstallation.h"

#include <mutex>

qint64 GetItemRequiredSpace(const TCatalogController& Controller, TAbstractCatalogItem* Item) {
    if (!Item)
        return 0;
    qint64 size = Item->GetSize();
    const std::shared_ptr<IItemInstallation> installation = TCatalogItemInstaller::GetInstallationForItem(Item);
    // Without an installation strategy the item's own size is the whole need.
    if (!installation)
        return size;
    // Held for the whole question, so a device change meanwhile cannot free them.
    const std::shared_ptr<const TProduct> product = Controller.Product();
    const std::shared_ptr<const TCatalogHardwareItem> hardware = Controller.CatalogHardwareItem();
    TCatalogItemList dependent;
    installation->GetDependendItemsToInstall(
        Item, Controller.AvailableCatalogItems(), product.get(), hardware.get(),
        [&Controller](const TAbstractCatalogItem* Candidate) { return Controller.IsCatalogItemCompatible(Candidate); },
        &dependent);
    // Only dependent items of class cicASRMap add to the size. Example: a 500 MB map with a 40 MB
    // ASR companion needs 540 MB.
    for (TAbstractCatalogItem* companion : std::as_const(dependent))
        if (companion && companion->ItemClass() == cicASRMap)
            size += companion->GetSize();
    return size;
}

bool IsRecordedAt(const TAbstractCatalogItem* Item, TMediumTypeLocation Location, const QString& Key) {
    // An empty key never matches, so nothing counts as recorded on a medium without a key.
    return Item && !Key.isEmpty() && Item->IsAvailableOn(Location, Key);
}

qint64 GetItemNetRequiredSpace(const TCatalogController& Controller, TAbstractCatalogItem* Item,
                               const TSpaceMedium& Medium) {
    if (!Item)
        return 0;
    qint64 size = GetItemRequiredSpace(Controller, Item);
    const std::shared_ptr<IItemInstallation> installation = TCatalogItemInstaller::GetInstallationForItem(Item);
    if (!installation)
        return size;
    TCatalogItemList conflicts;
    // The answer is not used; only the conflict list matters here.
    installation->IsInstallable(Item, Controller.AvailableCatalogItems(), &conflicts);
    // An item listed twice is removed once.
    QList<TAbstractCatalogItem*> counted;
    for (TAbstractCatalogItem* conflict : std::as_const(conflicts)) {
        if (!conflict || counted.contains(conflict) || !IsRecordedAt(conflict, Medium.Location, Medium.Key))
            continue;
        counted << conflict;
        // Example: a need of 540 MB with one 200 MB conflict recorded on this medium nets 340 MB.
        // The net result can go below zero.
        size -= conflict->GetSize();
    }
    return size;
}

qint64 GetItemsRequiredSpace(const TCatalogController& Controller, const TSpaceMedium& Medium,
                             const TCatalogItemList& Items) {
    qint64 size = 0;
    for (TAbstractCatalogItem* item : Items)
        size += GetItemNetRequiredSpace(Controller, item, Medium);
    return size;
}

namespace {

// What a queued job means for a medium, copied while the job is locked.
struct TQueuedWork {
    QString Identifier;
    // Onto the medium (install, move target) or off it (delete, move source).
    QString TargetPath;
    TMediumTypeLocation TargetLocation = mtlPDA;
    QString SourcePath;
    TMediumTypeLocation SourceLocation = mtlPDA;
};

TQueuedWork workOf(const TPendingJob& Job) {
    // The job is locked only while its settings are copied; the copy is then used without the
    // lock.
    const std::scoped_lock lock(Job);
    TQueuedWork work;
    work.Identifier = Job.Identifier();
    if (const TInstallJobSettings* install = InstallSettingsOf(Job)) {
        work.TargetPath = install->InstallationPath;
        work.TargetLocation = install->InstallationTarget;
    } else if (const TDeleteJobSettings* remove = DeleteSettingsOf(Job)) {
        work.SourcePath = remove->TargetPath;
        work.SourceLocation = remove->DeleteTarget;
    } else if (const TMoveJobSettings* move = MoveSettingsOf(Job)) {
        work.TargetPath = move->TargetDir;
        work.TargetLocation = move->TargetLocation;
        work.SourcePath = move->SourceDir;
        work.SourceLocation = move->SourceLocation;
    }
    return work;
}

} // namespace

qint64 GetQueuedJobsSpaceBalance(const TCatalogController& Controller, const IJobQueue& Queue,
                                 const TSpaceMedium& Medium) {
    // Both lists are read on the user-interface thread, where a download's follow-up is queued, so
    // no job is seen twice or missed between the two.
    std::vector<TQueuedWork> works;
    for (const TJobHandle& job : Queue.QueuedJobs(qtDevice))
        if (job)
            works.push_back(workOf(*job));
    for (const TJobHandle& job : Queue.QueuedJobs(qtInternet)) {
        if (!job)
            continue;
        // The download is locked while its follow-up is read.
        const std::scoped_lock lock(*job);
        // Only the install behind a download counts; the download itself goes to the PC.
        if (const TJobHandle followUp = job->FollowUp(); followUp && InstallSettingsOf(*followUp))
            works.push_back(workOf(*followUp));
    }

    TCatalogItems* items = Controller.AvailableCatalogItems();
    if (!items)
        return 0;
    // Negative when queued installs will use space, positive when queued deletes or moves away
    // will free it.
    qint64 balance = 0;
    for (const TQueuedWork& work : works) {
        TAbstractCatalogItem* item = items->Find(work.Identifier);
        if (!item)
            continue;
        // A job that both targets and sources this medium counts only as a target.
        if (work.TargetPath == Medium.Key && work.TargetLocation == Medium.Location)
            balance -= GetItemNetRequiredSpace(Controller, item, Medium);
        else if (work.SourcePath == Medium.Key && work.SourceLocation == Medium.Location &&
                 IsRecordedAt(item, Medium.Location, Medium.Key))
            balance += item->GetSize();
    }
    return balance;
}

bool CheckSpaceOnMedium(const TCatalogController& Controller, const IJobQueue& Queue, const TSpaceMedium& Medium,
                        qint64 Size, qint64 Free, const TCatalogItemList& Items, TSpaceFigures& Figures) {
    // Example: a 1000 MB medium with 300 MB free, a queued 100 MB delete and a 250 MB selection.
    // Current used is 700, current free 400, preview used 950 and preview free 150, and the check
    // passes since 250 < 400.
    Figures.CurrentUsed = Size - Free;
    Figures.CurrentFree = Free + GetQueuedJobsSpaceBalance(Controller, Queue, Medium);
    const qint64 need = GetItemsRequiredSpace(Controller, Medium, Items);
    Figures.PreviewUsed = Figures.CurrentUsed + need;
    Figures.PreviewFree = Figures.CurrentFree - need;
    // A need of zero or less always fits; otherwise the need must be strictly below the free space
    // left after the queued work.
    return need <= 0 || need < Figures.CurrentFree;
}
