/*
 * Builds the word of action flags a catalogue item offers, from the item and a snapshot of device
 * state. GetItemActionFlags runs three steps in order: location flags (where the item lies and
 * what is deletable), then install and move flags from the allowed and present installation
 * locations, then restrictions. The restrictions come last because they clear bits that both
 * earlier steps set. A null item yields 0 at every step.
 */
#include "app/core/UItemActionFlags.h"

#include "app/core/USpaceAccounting.h"
#include "device/catalog/UCatalogItem.h"

bool IsSoftwareKindItem(const TAbstractCatalogItem* Item) {
    if (!Item)
        return false;
    // Three classes count as software: full versions, patches and stand-alone firmware updates.
    const TCatalogItemClass kind = Item->ItemClass();
    return kind == cicSoftware || kind == cicPatch || kind == cicStandAloneOSUpdate;
}

bool IsDeviceSoftwareItem(const TAbstractCatalogItem* Item) {
    return Item && Item->ItemClass() == cicSoftware;
}

bool IsObtainable(const TAbstractCatalogItem* Item) {
    // Only these three sources count; a copy on the flash or a card does not make the item
    // obtainable.
    return Item && (Item->IsAvailableOn(mtlCDROM) || Item->IsAvailableOn(mtlHDD) || Item->IsAvailableOn(mtlWeb));
}

bool IsFirmwareUpdateOnFlash(const TAbstractCatalogItem* Item, const TItemFlagSnapshot& Snapshot) {
    // IsRecordedAt is false for an empty FlashKey, so this answers false when there is no flash
    // key.
    return Item && Item->ItemClass() == cicStandAloneOSUpdate && IsRecordedAt(Item, mtlPDA, Snapshot.FlashKey);
}

TItemActionFlags GetItemLocationFlags(const TAbstractCatalogItem* Item, const TItemFlagSnapshot& Snapshot) {
    TItemActionFlags flags = 0;
    if (!Item)
        return flags;
    // The PC wins over the CD. An item on both gets only iafOnPC, and iafOnCDOnly is set only when
    // there is no PC copy.
    if (Item->IsAvailableOn(mtlHDD))
        flags |= iafOnPC;
    else if (Item->IsAvailableOn(mtlCDROM))
        flags |= iafOnCDOnly;
    // Without a connected device, or for any software item, no delete flag is set, but the PC and
    // CD flags already set remain.
    if (!Snapshot.DeviceConnected || IsSoftwareKindItem(Item))
        return flags;
    if (IsRecordedAt(Item, mtlPDA, Snapshot.FlashKey))
        flags |= iafDeleteFromFlash;
    // The device's SD medium is checked before the current drive, so an item recorded on both gets
    // only iafDeleteFromDeviceSD.
    if (IsRecordedAt(Item, mtlPDA, Snapshot.DeviceSDKey))
        flags |= iafDeleteFromDeviceSD;
    else if (IsRecordedAt(Item, mtlExtSD, Snapshot.DriveKey))
        flags |= iafDeleteFromExternalSD;
    return flags;
}

void GetItemInstallFlags(const TAbstractCatalogItem* Item, const TItemFlagSnapshot& Snapshot, TItemActionFlags& Flags) {
    if (!Item)
        return;
    // Without an AllowedLocations callback the set is empty and no install or move flag is set;
    // iafOnPC below may still be.
    const TInstallationLocationSet allowed =
        Snapshot.AllowedLocations ? Snapshot.AllowedLocations(Item->InstallTargetName()) : TInstallationLocationSet();
    const TInstallationLocationSet present =
        Item->GetInstallationLocations(Snapshot.HardwareItem.get(), Snapshot.DriveKey);
    const bool obtainable = IsObtainable(Item);
    // Example: allowed {ilInternalFlash}, present {ilSDCard}, obtainable, on the PC gives 0x0001 |
    // 0x0010 | 0x0100 = 0x0111. Flags is only ORed into, never reset, so bits from
    // GetItemLocationFlags stay.
    if (allowed.contains(ilInternalFlash)) {
        if (obtainable)
            Flags |= iafInstallToFlash;
        if (present.contains(ilSDCard))
            Flags |= iafMoveDeviceSDToFlash;
        if (present.contains(ilExternalSDCard))
            Flags |= iafMoveExternalSDToFlash;
    }
    if (allowed.contains(ilSDCard)) {
        if (obtainable)
            Flags |= iafInstallToDeviceSD;
        if (present.contains(ilInternalFlash))
            Flags |= iafMoveFlashToDeviceSD;
    }
    if (allowed.contains(ilExternalSDCard)) {
        if (obtainable)
            Flags |= iafInstallToExternalSD;
        if (present.contains(ilInternalFlash))
            Flags |= iafMoveFlashToExternalSD;
    }
    if (Item->IsAvailableOn(mtlHDD))
        Flags |= iafOnPC;
}

void ApplyItemRestrictions(const TAbstractCatalogItem* Item, const TItemFlagSnapshot& Snapshot,
                           TItemActionFlags& Flags) {
    if (!Item)
        return;
    const TItemActionFlags moves =
        iafMoveDeviceSDToFlash | iafMoveFlashToDeviceSD | iafMoveExternalSDToFlash | iafMoveFlashToExternalSD;
    const TItemActionFlags installs = iafInstallToFlash | iafInstallToDeviceSD | iafInstallToExternalSD;
    const TItemActionFlags deletes = iafDeleteFromFlash | iafDeleteFromDeviceSD | iafDeleteFromExternalSD;
    // A missing IsCompatible callback counts as incompatible and clears every install and move.
    if (!Snapshot.IsCompatible || !Snapshot.IsCompatible(Item))
        Flags &= ~(installs | moves);
    // An undeletable item loses its moves as well as its deletes.
    if (!Item->IsDeletable())
        Flags &= ~(deletes | moves);
    if (IsSoftwareKindItem(Item))
        Flags &= ~deletes;
    // A firmware update already on the flash loses its installs but keeps any move flags.
    if (IsFirmwareUpdateOnFlash(Item, Snapshot))
        Flags &= ~installs;
}

TItemActionFlags GetItemActionFlags(const TAbstractCatalogItem* Item, const TItemFlagSnapshot& Snapshot) {
    // The restrictions apply to the delete flags too, which only the location flags set: an item
    // that cannot be deleted is not offered for deletion.
    TItemActionFlags flags = GetItemLocationFlags(Item, Snapshot);
    GetItemInstallFlags(Item, Snapshot, flags);
    ApplyItemRestrictions(Item, Snapshot, flags);
    return flags;
}
