#pragma once
#include "app/core/UItemActionFlags.h"
#include "app/core/UMainPresenterContext.h"
#include "app/core/USpaceAccounting.h"
#include "app/requests/UHeldCard.h"
#include "app/requests/UMainJobEvents.h"
#include "device/base/UInstallation.h"
#include "ui/dialogs/FConfirmInstallation.h"

#include <QStringList>
#include <memory>

class IMainPresenterCore;
class TRemovableDrive;
class TStandAloneOSUpdateItem;

// The selection is exactly one item and that is a stand-alone firmware update: it is Item.
bool GetSelectedStandAloneOSUpdate(const TCatalogItemList& Selection, TStandAloneOSUpdateItem*& Item);

// The install side of the main presenter: the install request, the download and install jobs of
// one item and the space checks of the flash and of a card.
//
// Every target takes only the items it can take: obtainable, compatible, not a firmware update
// already on the flash, and for a card allowed on a card. The card a request works with is held
// from the moment the confirmation names it or the user chose it (THeldCard): its jobs write there
// whatever became current meanwhile, and a card or device that went by the time the jobs are made
// ends the request with a word to the user.
class TMainInstallRequests : public IInstallOnCurrentMedium {
public:
    TMainInstallRequests(IMainPresenterCore& Core, TMainPresenterContext& Context, TMainJobEvents& JobEvents);

    void RequestInstallation(TDORequestTarget RequestedTarget);
    // The same for the card a preview showed (nullptr: the current drive's).
    void RequestInstallation(TDORequestTarget RequestedTarget, const THeldCard* Shown);
    // Makes and queues the item's jobs (a download first when needed) onto the target; for itSDCard
    // Drive is the request's copy of the card, each job gets its own copy of it. False when nothing
    // was queued.
    bool CreateInstallJobs(TAbstractCatalogItem* Item, TInstallationTarget Target, const TRemovableDrive* Drive);
    // The same onto the flash or the current drive's card.
    bool CreateInstallJobsOnCurrentMedium(TAbstractCatalogItem* Item, TInstallationTarget Target) override;
    // The items that must be downloaded before the item can be installed, in order.
    void GetItemsToDownload(TAbstractCatalogItem* Item, TCatalogItemList& List) const;
    // The catalogue items of the view's selection, in selection order.
    void GetSelectedItems(TCatalogItemList& List) const;
    // Adds the selected items that can be had neither from the PC, a CD nor the web.
    bool GetUnobtainableSelectedItems(TCatalogItemList& List) const;

    // The medium of the flash and of a card.
    [[nodiscard]] TSpaceMedium FlashMedium() const;
    [[nodiscard]] static TSpaceMedium CardMedium(const TRemovableDrive& Drive);
    // Both over Accounting when given (checks of one moment sharing their work), else over a
    // computation of their own.
    bool CheckSpaceOnInternalFlash(const TCatalogItemList& Items, TSpaceFigures& Figures,
                                   TSpaceAccounting* Accounting = nullptr) const;
    // False without a drive (the figures are then left as they are).
    bool CheckSpaceOnRemovableDrive(const TRemovableDrive* Drive, const TCatalogItemList& Items, TSpaceFigures& Figures,
                                    TSpaceAccounting* Accounting = nullptr) const;
    // What the flags of an item depend on, now.
    [[nodiscard]] TItemFlagSnapshot FlagSnapshot() const;

    // Whether the device a request was about is still connected, its flash under the same key.
    [[nodiscard]] bool IsSameFlash(const QString& FlashKey) const;
    // Whether the request's medium is still there (the held card for itSDCard, else the flash);
    // when not, the user is told and the answer is false.
    bool MediumStillThere(TInstallationTarget Target, const THeldCard& Card, const QString& FlashKey) const;

    // The items of a target: those every target may take, and of them those a card may take.
    struct TTargetItems {
        TCatalogItemList Dropped;
        TCatalogItemList Device;
        TCatalogItemList Card;
    };
    [[nodiscard]] TTargetItems SplitByTarget(const TCatalogItemList& Items) const;
    // A warning's line of an item: "• " + display name + " (" + display version + ")".
    [[nodiscard]] static QString WarningLine(const TFCParameter& Settings, TAbstractCatalogItem* Item);

private:
    IMainPresenterCore& FCore;
    TMainPresenterContext& FContext;
    TMainJobEvents& FJobEvents;
};
