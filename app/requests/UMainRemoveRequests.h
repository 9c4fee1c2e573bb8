#pragma once
#include "app/core/UItemActionFlags.h"
#include "app/core/UMainPresenterContext.h"
#include "app/core/UMainPresenterSeams.h"
#include "device/base/UInstallation.h"

#include <QString>
#include <QStringList>
#include <memory>

class IMainPresenterCore;

class TMainInstallRequests;
class TMainJobEvents;
class IPresenterMain;
class TRemovableDrive;
class THeldCard;

// The remove and move side of the main presenter and its memory previews: the confirmations, the
// delete and move jobs and the previews of installing and removing.
//
// Every item is handled by its own action word, computed with the drive the request works with: it
// is deleted from the flash, a card or the PC only where its word allows that deletion, and moved
// only in a direction its word allows; a selection's OR enables the commands, never the work on an
// item. The card is held when the request starts (or when it is chosen) and every job gets its own
// copy, with the installer and file access of that copy, whatever an arrival made current
// meanwhile; after the modal steps the media are checked to be still there, else no job is made
// and the user is told why.
class TMainRemoveRequests {
public:
    TMainRemoveRequests(IPresenterMain& Main, IMainPresenterCore& Core, TMainPresenterContext& Context,
                        TMainInstallRequests& Install, TMainJobEvents& JobEvents);

    void RequestRemoveInstalled(TDORequestTarget RequestedTarget);
    void RequestMoveInstalled(TDORequestTarget RequestedTarget);
    void RequestInstallationPreview(TDORequestTarget RequestedTarget);
    void RequestRemoveInstalledPreview(TDORequestTarget RequestedTarget);

    // The selected items with their words, for deletions and moves with Card as the current drive.
    struct TWordedItem {
        TAbstractCatalogItem* Item = nullptr;
        TItemActionFlags Word = 0;
    };
    using TWordedItems = QList<TWordedItem>;
    [[nodiscard]] TWordedItems SelectedWithWords(const TRemovableDrive* Card) const;
    [[nodiscard]] static TWordedItems WordsOf(const TCatalogItemList& Items, const TItemFlagSnapshot& Snapshot);

    // Whether the item's word lets it be deleted from the medium (mtlPDA the flash, mtlExtSD the
    // card, mtlHDD the PC).
    [[nodiscard]] static bool DeletableOn(const TWordedItem& Item, TMediumTypeLocation Medium);
    // Adds the items deletable nowhere; true when there is one.
    static bool GetUndeletableSelectedItems(const TWordedItems& Items, TCatalogItemList& List);
    // False for nullptr; AllItemsOn is true for an empty list.
    [[nodiscard]] static bool AnyItemOn(const TWordedItems* Items, TMediumTypeLocation Medium);
    [[nodiscard]] static bool AllItemsOn(const TWordedItems* Items, TMediumTypeLocation Medium);

    // The not-all texts for the targets ticked in the delete confirmation.
    [[nodiscard]] static TDeleteNotAllWarnings ConfirmDeleteSelectionChanged(TDeleteTargets Ticked, bool AllOnDevice,
                                                                             bool AllOnSDCard, bool AllOnPC);
    // The yes/no question of a direct target; IgnoreText (empty when every item lies there) and
    // the warning lines follow the question. True for yes.
    bool ConfirmDeletion(const QString& TargetText, const QString& IgnoreText, const QStringList& Warnings);
    // The item's delete jobs, device, card and PC in this order, each only where its word allows;
    // Card is the request's copy of the current drive (nullptr: none).
    void CreateDeleteJobs(const TWordedItem& Item, TDeleteTargets Targets, const TRemovableDrive* Card);

    // Adds the items that cannot be moved towards the target; true when there is one. Besides the
    // medium rules, an item whose word does not allow its direction cannot be moved.
    static bool GetItemsNotToMove(const TWordedItems& Items, TDORequestTarget RequestedTarget, TCatalogItemList* List,
                                  const TRemovableDrive* Drive);
    // The skipped-items question; true for OK.
    bool ConfirmSkippedMoveItems(const TCatalogItemList& List);
    // One move job between the flash and Card (the request's copy of the drive).
    void CreateMoveJob(TAbstractCatalogItem* Item, TMediumTypeLocation SourceLocation,
                       TMediumTypeLocation TargetLocation, const TRemovableDrive& Card);

    bool ShowInstallationPreview(TDORequestTarget RequestedTarget);
    // Shown: the card the preview showed (held only for rtSDCard).
    bool ShowInstallationPreview(TDORequestTarget RequestedTarget, THeldCard* Shown);
    bool ShowRemovePreview(TDORequestTarget RequestedTarget);

private:
    // The direction an item moves in for the target: mtlPDA (flash to card), mtlExtSD (card to
    // flash) or mtlWeb (none).
    static TMediumTypeLocation MoveSource(const TWordedItem& Item, TDORequestTarget RequestedTarget);
    [[nodiscard]] QString MediumText(TMediumTypeLocation Location) const;
    [[nodiscard]] bool Ready() const;

    IPresenterMain& FMain;
    IMainPresenterCore& FCore;
    TMainPresenterContext& FContext;
    TMainInstallRequests& FInstall;
    TMainJobEvents& FJobEvents;
};
