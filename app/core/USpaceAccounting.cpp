#include "app/core/USpaceAccounting.h"

#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/jobs/UJobInterface.h"
#include "device/strategies/UItemInstallation.h"
#include "platform/USaturating.h"

#include <algorithm>
#include <mutex>

namespace {

// The item's size; for an install, at least the room its package on the PC or a CD declares
// (the catalogue's figure may be less than what the archive unpacks to, and the extraction writes
// up to the declared sizes).
qint64 itemSpace(TAbstractCatalogItem* Item, bool ForInstall) {
    const qint64 size = Item->GetSize();
    return ForInstall ? std::max(size, Item->GetRequiredSpace()) : size;
}

qint64 requiredSpace(const TCatalogController& Controller, const TProduct* Product,
                     const TCatalogHardwareItem* Hardware, TAbstractCatalogItem* Item, bool ForInstall) {
    if (!Item)
        return 0;
    qint64 size = itemSpace(Item, ForInstall);
    const std::shared_ptr<IItemInstallation> installation = TCatalogItemInstaller::GetInstallationForItem(Item);
    if (!installation)
        return size;
    TCatalogItemList dependent;
    installation->GetDependendItemsToInstall(
        Item, Controller.AvailableCatalogItems(), Product, Hardware,
        [&Controller](const TAbstractCatalogItem* Candidate) { return Controller.IsCatalogItemCompatible(Candidate); },
        &dependent);
    for (TAbstractCatalogItem* companion : std::as_const(dependent))
        if (companion && companion->ItemClass() == cicASRMap)
            size = SaturatingAdd(size, itemSpace(companion, ForInstall));
    return size;
}

} // namespace

qint64 GetItemRequiredSpace(const TCatalogController& Controller, TAbstractCatalogItem* Item) {
    // Held for the whole question, so a device change meanwhile cannot free them.
    const std::shared_ptr<const TProduct> product = Controller.Product();
    const std::shared_ptr<const TCatalogHardwareItem> hardware = Controller.CatalogHardwareItem();
    return requiredSpace(Controller, product.get(), hardware.get(), Item, false);
}

bool IsRecordedAt(const TAbstractCatalogItem* Item, TMediumTypeLocation Location, const QString& Key) {
    return Item && !Key.isEmpty() && Item->IsAvailableOn(Location, Key);
}

// --- TSpaceAccounting

TSpaceAccounting::TSpaceAccounting(const TCatalogController& Controller)
    : FController(Controller), FProduct(Controller.Product()), FHardware(Controller.CatalogHardwareItem()),
      FInstalled(std::make_unique<TInstalledItemsIndex>(Controller.AvailableCatalogItems())) {}

TSpaceAccounting::~TSpaceAccounting() = default;

qint64 TSpaceAccounting::RequiredSpace(TAbstractCatalogItem* Item) {
    if (!Item)
        return 0;
    const auto found = FRequired.constFind(Item);
    if (found != FRequired.constEnd())
        return *found;
    const qint64 size = requiredSpace(FController, FProduct.get(), FHardware.get(), Item, true);
    FRequired.insert(Item, size);
    return size;
}

qint64 TSpaceAccounting::Install(TAbstractCatalogItem* Item, TMediumTally& Tally) {
    if (!Item)
        return 0;
    qint64 size = RequiredSpace(Item);
    std::shared_ptr<const TCatalogItemList>& conflicts = FConflicts[Item];
    if (!conflicts) {
        const std::shared_ptr<TCatalogDefaultInstallation> strategy = TCatalogItemInstaller::GetStrategyForItem(Item);
        conflicts = strategy ? strategy->ConflictsAmong(Item, *FInstalled) : std::make_shared<const TCatalogItemList>();
    }
    // Many items share one list (every software version that of the installed line): once met, it
    // frees nothing more until an item of the medium is installed anew.
    const auto met = Tally.Met.constFind(conflicts.get());
    if (met == Tally.Met.constEnd() || *met != Tally.Returned) {
        for (TAbstractCatalogItem* conflict : *conflicts)
            size = SaturatingSub(size, Remove(conflict, Tally));
        Tally.Met.insert(conflicts.get(), Tally.Returned);
    }
    // Installed again: what comes after may replace it once more.
    if (Tally.Freed.remove(Item))
        ++Tally.Returned;
    return size;
}

qint64 TSpaceAccounting::Remove(TAbstractCatalogItem* Item, TMediumTally& Tally) {
    if (!IsRecordedAt(Item, Tally.Medium.Location, Tally.Medium.Key) || Tally.Freed.contains(Item))
        return 0;
    Tally.Freed.insert(Item);
    return Item->GetSize();
}

qint64 GetItemNetRequiredSpace(const TCatalogController& Controller, TAbstractCatalogItem* Item,
                               const TSpaceMedium& Medium) {
    TSpaceAccounting accounting(Controller);
    TMediumTally tally(Medium);
    return accounting.Install(Item, tally);
}

qint64 GetItemsRequiredSpace(const TCatalogController& Controller, const TSpaceMedium& Medium,
                             const TCatalogItemList& Items) {
    TSpaceAccounting accounting(Controller);
    TMediumTally tally(Medium);
    qint64 size = 0;
    for (TAbstractCatalogItem* item : Items)
        size = SaturatingAdd(size, accounting.Install(item, tally));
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

qint64 TSpaceAccounting::QueuedJobsBalance(const IJobQueue& Queue, TMediumTally& Tally) {
    // Both lists are read on the user-interface thread, where a download's follow-up is queued, so
    // no job is seen twice or missed between the two.
    std::vector<TQueuedWork> works;
    for (const TJobHandle& job : Queue.QueuedJobs(qtDevice))
        if (job)
            works.push_back(workOf(*job));
    for (const TJobHandle& job : Queue.QueuedJobs(qtInternet)) {
        if (!job)
            continue;
        const std::scoped_lock lock(*job);
        // Only the install behind a download counts; the download itself goes to the PC.
        if (const TJobHandle followUp = job->FollowUp(); followUp && InstallSettingsOf(*followUp))
            works.push_back(workOf(*followUp));
    }

    TCatalogItems* items = FController.AvailableCatalogItems();
    if (!items)
        return 0;
    const TSpaceMedium& medium = Tally.Medium;
    qint64 balance = 0;
    for (const TQueuedWork& work : works) {
        TAbstractCatalogItem* item = items->Find(work.Identifier);
        if (!item)
            continue;
        if (work.TargetPath == medium.Key && work.TargetLocation == medium.Location)
            balance = SaturatingSub(balance, Install(item, Tally));
        else if (work.SourcePath == medium.Key && work.SourceLocation == medium.Location)
            balance = SaturatingAdd(balance, Remove(item, Tally));
    }
    return balance;
}

qint64 GetQueuedJobsSpaceBalance(const TCatalogController& Controller, const IJobQueue& Queue,
                                 const TSpaceMedium& Medium) {
    TSpaceAccounting accounting(Controller);
    TMediumTally tally(Medium);
    return accounting.QueuedJobsBalance(Queue, tally);
}

bool CheckSpaceOnMedium(TSpaceAccounting& Accounting, const IJobQueue& Queue, const TSpaceMedium& Medium, qint64 Size,
                        qint64 Free, const TCatalogItemList& Items, TSpaceFigures& Figures) {
    // The queued jobs run first: what they remove is gone when the items are installed.
    TMediumTally tally(Medium);
    // Sizes from catalogues are bounded, but a few million of them still pass 64 bits: every sum
    // saturates, so a huge need never wraps round to one that fits.
    Figures.CurrentUsed = SaturatingSub(Size, Free);
    Figures.CurrentFree = SaturatingAdd(Free, Accounting.QueuedJobsBalance(Queue, tally));
    qint64 need = 0;
    for (TAbstractCatalogItem* item : Items)
        need = SaturatingAdd(need, Accounting.Install(item, tally));
    Figures.PreviewUsed = SaturatingAdd(Figures.CurrentUsed, need);
    Figures.PreviewFree = SaturatingSub(Figures.CurrentFree, need);
    return need <= 0 || need < Figures.CurrentFree;
}

bool CheckSpaceOnMedium(const TCatalogController& Controller, const IJobQueue& Queue, const TSpaceMedium& Medium,
                        qint64 Size, qint64 Free, const TCatalogItemList& Items, TSpaceFigures& Figures) {
    TSpaceAccounting accounting(Controller);
    return CheckSpaceOnMedium(accounting, Queue, Medium, Size, Free, Items, Figures);
}
