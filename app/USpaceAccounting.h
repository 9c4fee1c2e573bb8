#pragma once
#include "device/base/UInstallation.h"
#include "device/base/ULocations.h"

#include <QString>
#include <QtGlobal>

class IJobQueue;
class TAbstractCatalogItem;
class TCatalogController;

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

// GetItemRequiredSpace less the size of each conflicting installed item (the item itself
// included) that is recorded on Medium: those go before it is installed. Conflicts elsewhere free
// nothing here. May be negative; 0 for nullptr.
[[nodiscard]] qint64 GetItemNetRequiredSpace(const TCatalogController& Controller, TAbstractCatalogItem* Item,
                                             const TSpaceMedium& Medium);
[[nodiscard]] qint64 GetItemsRequiredSpace(const TCatalogController& Controller, const TSpaceMedium& Medium,
                                           const TCatalogItemList& Items);
// The change of free space on Medium once the queued jobs have run: installs and moves onto it
// take their net required space, deletions and moves off it give back the item's size when the item
// is recorded there. Jobs whose item the catalogue does not know count nothing. What the jobs carry
// is copied first; sizes are computed afterwards (a size may read an archive).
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
// jobs; true when the items fit: they need nothing, or less than what is free then.
bool CheckSpaceOnMedium(const TCatalogController& Controller, const IJobQueue& Queue, const TSpaceMedium& Medium,
                        qint64 Size, qint64 Free, const TCatalogItemList& Items, TSpaceFigures& Figures);
