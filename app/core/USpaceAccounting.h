#pragma once
#include "device/base/UInstallation.h"
#include "device/base/ULocations.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <memory>

class IJobQueue;
class TAbstractCatalogItem;
class TCatalogController;
class TCatalogHardwareItem;
class TInstalledItemsIndex;
class TProduct;

// How much room catalogue items take on a medium.

// The item's size plus the sizes of the ASR companion maps its installation brings along (for the
// connected product and model); 0 for nullptr.
[[nodiscard]] qint64 GetItemRequiredSpace(const TCatalogController& Controller, TAbstractCatalogItem* Item);

// A medium of a space check and of job paths: its key and the location its records carry. The
// flash is the state subject's SubstDirInternalFlash with mtlPDA, a card its drive's root with
// mtlExtSD. Keys end in "/" and compare as exact strings.
struct TSpaceMedium {
    QString Key;
    TMediumTypeLocation Location = mtlPDA;
};

// Whether the item is recorded at exactly that medium; never for an empty key (no current drive),
// which would match any record of the location.
[[nodiscard]] bool IsRecordedAt(const TAbstractCatalogItem* Item, TMediumTypeLocation Location, const QString& Key);

// What one medium gains and loses over a run of installs and removals: an installed item that
// several of them remove gives its room back once.
struct TMediumTally {
    explicit TMediumTally(TSpaceMedium OnMedium) : Medium(std::move(OnMedium)) {}
    TSpaceMedium Medium;
    // The items recorded on the medium that are gone by now.
    QSet<const TAbstractCatalogItem*> Freed;
    // How often an item left Freed again (it was installed anew), and for each list of conflicts
    // met so far that count when it was met: while the count stays, everything of the list
    // recorded here is freed already, and meeting it again frees nothing.
    quint64 Returned = 0;
    QHash<const TCatalogItemList*, quint64> Met;
};

// One space computation over a catalogue that stays as it is meanwhile (on the user-interface
// thread, with no modal step in between): the installed items are looked up once, and each item's
// required space and conflicts are found once, whichever medium they are counted for. So a check
// over a selection costs the selection plus the catalogue, not their product.
class TSpaceAccounting {
public:
    explicit TSpaceAccounting(const TCatalogController& Controller);
    ~TSpaceAccounting();
    TSpaceAccounting(const TSpaceAccounting&) = delete;
    TSpaceAccounting& operator=(const TSpaceAccounting&) = delete;

    [[nodiscard]] const TCatalogController& Controller() const { return FController; }
    // GetItemRequiredSpace, each item counting at least the room its package on the PC or a CD
    // declares (the archive is read; the catalogue's size alone may be less).
    [[nodiscard]] qint64 RequiredSpace(TAbstractCatalogItem* Item);
    // Installing Item onto the tally's medium: its required space less the size of each conflicting
    // item (the item itself included) recorded there and not freed before, which is freed now. The
    // item itself is there again afterwards, so a later install may replace it once more. Conflicts
    // elsewhere free nothing here. May be negative; 0 for nullptr.
    [[nodiscard]] qint64 Install(TAbstractCatalogItem* Item, TMediumTally& Tally);
    // Removing Item from the tally's medium: its size when it is recorded there and not freed before.
    [[nodiscard]] qint64 Remove(TAbstractCatalogItem* Item, TMediumTally& Tally);
    // The change of free space on the tally's medium once the queued jobs have run, in queue order:
    // installs and moves onto it take what Install says, deletions and moves off it give back what
    // Remove says. Jobs whose item the catalogue does not know count nothing. What the jobs carry is
    // copied first; sizes are computed afterwards (a size may read an archive).
    [[nodiscard]] qint64 QueuedJobsBalance(const IJobQueue& Queue, TMediumTally& Tally);

private:
    const TCatalogController& FController;
    // Held for the whole computation, so a device change meanwhile cannot free them.
    std::shared_ptr<const TProduct> FProduct;
    std::shared_ptr<const TCatalogHardwareItem> FHardware;
    std::unique_ptr<TInstalledItemsIndex> FInstalled;
    QHash<const TAbstractCatalogItem*, qint64> FRequired;
    QHash<const TAbstractCatalogItem*, std::shared_ptr<const TCatalogItemList>> FConflicts;
};

// One install onto Medium on its own (TSpaceAccounting::Install with nothing freed before).
[[nodiscard]] qint64 GetItemNetRequiredSpace(const TCatalogController& Controller, TAbstractCatalogItem* Item,
                                             const TSpaceMedium& Medium);
// The net space of the items installed in a row onto Medium; 0 for an empty list.
[[nodiscard]] qint64 GetItemsRequiredSpace(const TCatalogController& Controller, const TSpaceMedium& Medium,
                                           const TCatalogItemList& Items);
// TSpaceAccounting::QueuedJobsBalance with nothing freed before.
[[nodiscard]] qint64 GetQueuedJobsSpaceBalance(const TCatalogController& Controller, const IJobQueue& Queue,
                                               const TSpaceMedium& Medium);

// The four figures of a space check, in the memory preview's order.
struct TSpaceFigures {
    qint64 CurrentUsed = 0;
    qint64 CurrentFree = 0;
    qint64 PreviewUsed = 0;
    qint64 PreviewFree = 0;
};

// Fills the figures of a medium with Size bytes of which Free are free, counting in the queued
// jobs and then the items installed after them; what the jobs free the items do not free again.
// True when the items fit: they need nothing, or less than what is free then.
bool CheckSpaceOnMedium(TSpaceAccounting& Accounting, const IJobQueue& Queue, const TSpaceMedium& Medium, qint64 Size,
                        qint64 Free, const TCatalogItemList& Items, TSpaceFigures& Figures);
// The same over a computation of its own.
bool CheckSpaceOnMedium(const TCatalogController& Controller, const IJobQueue& Queue, const TSpaceMedium& Medium,
                        qint64 Size, qint64 Free, const TCatalogItemList& Items, TSpaceFigures& Figures);
