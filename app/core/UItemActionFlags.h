#pragma once
#include "device/base/ULocations.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TAbstractCatalogItem;
class TCatalogHardwareItem;

// The commands one catalogue item allows, as bits of a word; a selection ORs its items' words.
enum TItemActionFlag : uint16_t {
    iafInstallToFlash = 0x0001,
    iafInstallToDeviceSD = 0x0002,
    iafInstallToExternalSD = 0x0004,
    iafMoveDeviceSDToFlash = 0x0010,
    iafMoveFlashToDeviceSD = 0x0020,
    iafDeleteFromFlash = 0x0040,
    iafDeleteFromDeviceSD = 0x0080,
    iafOnPC = 0x0100,
    iafOnCDOnly = 0x0200,
    iafDeleteFromExternalSD = 0x0400,
    iafMoveFlashToExternalSD = 0x0800,
    iafMoveExternalSDToFlash = 0x1000,
};
using TItemActionFlags = uint16_t;

// What the flags of an item depend on besides the item, taken once per question.
struct TItemFlagSnapshot {
    // The state subject's PNDConnected.
    bool DeviceConnected = false;
    // Record keys: the flash (SubstDirInternalFlash), the device's own SD medium (SubstDirSDCard)
    // and the current drive's root (empty without a current drive).
    QString FlashKey;
    QString DeviceSDKey;
    QString DriveKey;
    // The connected model, for where a copy of an item lies; may be nullptr.
    std::shared_ptr<const TCatalogHardwareItem> HardwareItem;
    // The allowed installation locations of an install-target name.
    std::function<TInstallationLocationSet(const QString& InstallTargetName)> AllowedLocations;
    // Whether the item fits the connected device.
    std::function<bool(const TAbstractCatalogItem* Item)> IsCompatible;
};

// A software item of any kind: a version, a patch or a stand-alone firmware update.
[[nodiscard]] bool IsSoftwareKindItem(const TAbstractCatalogItem* Item);
// A device software version: a software item that is neither a patch nor a firmware update.
[[nodiscard]] bool IsDeviceSoftwareItem(const TAbstractCatalogItem* Item);
// On a CD, the PC or the web.
[[nodiscard]] bool IsObtainable(const TAbstractCatalogItem* Item);
// A stand-alone firmware update recorded on the flash, which is never installed again.
[[nodiscard]] bool IsFirmwareUpdateOnFlash(const TAbstractCatalogItem* Item, const TItemFlagSnapshot& Snapshot);

// Where the item lies: on the PC or only on a CD; with the device connected, deletable from the
// flash, from the device's SD medium or else from the current drive.
[[nodiscard]] TItemActionFlags GetItemLocationFlags(const TAbstractCatalogItem* Item,
                                                    const TItemFlagSnapshot& Snapshot);
// Where the item may be installed and moved, and 0100 for a copy on the PC.
void GetItemInstallFlags(const TAbstractCatalogItem* Item, const TItemFlagSnapshot& Snapshot, TItemActionFlags& Flags);
// Clears what an incompatible, undeletable, software or installed firmware item may not do.
void ApplyItemRestrictions(const TAbstractCatalogItem* Item, const TItemFlagSnapshot& Snapshot,
                           TItemActionFlags& Flags);
// The item's whole word: its location and install flags, then the restrictions over both.
[[nodiscard]] TItemActionFlags GetItemActionFlags(const TAbstractCatalogItem* Item, const TItemFlagSnapshot& Snapshot);
