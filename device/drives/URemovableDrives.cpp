/*
 * Keeps one process-wide list of removable drives. Instance creates it on demand in GInstance, the
 * constructor refuses a second live list through GListExists, and FreeInstance destroys it.
 * RefreshRemovableDrives clones the old entries, rescans the volumes and rebuilds FContainer from
 * the letters C to Z. It then compares old and new media to decide which events fire, after
 * registered selection dialogs have rebuilt. The query methods only read FContainer and hand out
 * raw pointers into it, valid until the next refresh or FreeInstance.
 */
#include "device/drives/URemovableDrives.h"

#include "platform/UVolumes.h"

#include <atomic>
#include <memory>

namespace {

// Set by the constructor and cleared by the destructor. Because exchange checks and sets in one
// step, any second construction while a list lives throws, whether or not it goes through
// Instance.
std::atomic<bool> GListExists{false};
// The process's list; see Instance and FreeInstance.
std::unique_ptr<TRemovableDrives> GInstance;

// Compared with the total in whole MiB, after integer division: one byte under 16 MiB counts as 15
// and the drive is left out.
constexpr int64_t MinimumMiB = 16;

// Two entries hold the same medium when name, drive type and total capacity match, and also the
// serial ID when WithSerial is set.
bool sameMedium(const TRemovableDrive& A, const TRemovableDrive& B, bool WithSerial) {
    return A.GetName() == B.GetName() && A.GetDriveType() == B.GetDriveType() &&
           A.GetTotalCapacity() == B.GetTotalCapacity() &&
           (!WithSerial || A.GetDriveSerialID() == B.GetDriveSerialID());
}

// Whether the letter holds a medium now, as a size query of that letter would say.
bool letterHasMedium(QChar Letter) {
    // Called during a refresh after Volumes::rescan, so it reports the letter's state after that
    // rescan.
    const auto volume = Volumes::byLetter(Letter);
    int64_t total = 0, free = 0;
    return volume && Volumes::querySpace(*volume, total, free);
}

} // namespace

TRemovableDrives& TRemovableDrives::Instance() {
    // After FreeInstance the next call builds a new list; the constructor accepts it because the
    // destructor cleared GListExists.
    if (!GInstance)
        GInstance = std::make_unique<TRemovableDrives>();
    return *GInstance;
}

void TRemovableDrives::FreeInstance() {
    GInstance.reset();
}

TRemovableDrives::TRemovableDrives() {
    if (GListExists.exchange(true))
        throw ERemovableDrive("Direct instantiation of this class is prohibited!");
}

TRemovableDrives::~TRemovableDrives() {
    GListExists = false;
}

int TRemovableDrives::Count(bool IgnoreMassStorageDevices) const {
    int n = 0;
    for (const auto& d : FContainer)
        if (!IgnoreMassStorageDevices || !d->IsMassStorageDevice())
            ++n;
    return n;
}

// UniqueMedium tracks the last match and is reset unless the count is exactly one. For example,
// two prepared cards return 2 with nullptr.
int TRemovableDrives::CountVersionDLL(TRemovableDrive*& UniqueMedium) const {
    int n = 0;
    UniqueMedium = nullptr;
    for (const auto& d : FContainer)
        if (d->HasVersionDLL() && !d->IsMassStorageDevice()) {
            ++n;
            UniqueMedium = d.get();
        }
    if (n != 1)
        UniqueMedium = nullptr;
    return n;
}

void TRemovableDrives::GetRemovableDrives(QList<TRemovableDrive*>* Drives, bool WithVersionDllOnly) const {
    if (!Drives)
        return;
    Drives->clear();
    for (const auto& d : FContainer)
        if (!d->IsMassStorageDevice() && (!WithVersionDllOnly || d->HasVersionDLL()))
            Drives->append(d.get());
}

// Letters are uppercased before the search because the refresh creates its drives with the letters
// 'C' to 'Z'; 'e' therefore finds drive E.
bool TRemovableDrives::GetDriveByLetter(QChar DriveLetter, TRemovableDrive*& RemovableDrive) const {
    RemovableDrive = nullptr;
    if (!DriveLetter.isLetter())
        return false;
    RemovableDrive = byLetter(DriveLetter.toUpper());
    return RemovableDrive != nullptr;
}

TRemovableDrive* TRemovableDrives::GetDriveByIndex(int Index) const {
    // Negative or too large indexes give nullptr; the size_t cast happens only after the sign
    // check.
    return Index >= 0 && size_t(Index) < FContainer.size() ? FContainer[size_t(Index)].get() : nullptr;
}

TRemovableDrive* TRemovableDrives::byLetter(QChar Letter) const {
    for (const auto& d : FContainer)
        if (d->GetDriveLetter() == Letter)
            return d.get();
    return nullptr;
}

void TRemovableDrives::RefreshRemovableDrives() {
    // Current and former drives are cloned before FContainer is cleared, because clearing frees
    // the objects they point to. The pointer is nulled first so it never dangles.
    const std::unique_ptr<TRemovableDrive> current = FCurrentRemovableDrive ? FCurrentRemovableDrive->Clone() : nullptr;
    std::vector<std::unique_ptr<TRemovableDrive>> former;
    for (const auto& d : FContainer)
        former.push_back(d->Clone());
    FCurrentRemovableDrive = nullptr;
    FContainer.clear();

    Volumes::rescan();
    // Only letters C to Z of kind vkRemovable are scanned. A drive whose QuerySize fails or whose
    // total is under MinimumMiB is not listed.
    for (char c = 'C'; c <= 'Z'; ++c) {
        const auto volume = Volumes::byLetter(QChar(c));
        if (!volume || volume->Kind != vkRemovable || byLetter(QChar(c)))
            continue;
        auto drive = std::make_unique<TRemovableDrive>(QChar(c), mtlExtSD, FDriveServices);
        int64_t total = -1, available = -1;
        if (drive->QuerySize(total, available) && total / (1024 * 1024) >= MinimumMiB)
            FContainer.push_back(std::move(drive));
    }

    // Once both flags are set, the later checks are skipped because nothing more can change the
    // outcome.
    bool removed = false, added = false;
    // The current drive survives only when its letter holds the same medium, serial included. A
    // missing letter counts as a removal; a different medium counts as removal plus addition.
    if (current) {
        TRemovableDrive* now = byLetter(current->GetDriveLetter());
        if (!now)
            removed = true;
        else if (sameMedium(*current, *now, true))
            FCurrentRemovableDrive = now;
        else
            removed = added = true;
    }
    auto formerByLetter = [&](QChar Letter) -> TRemovableDrive* {
        for (const auto& d : former)
            if (d->GetDriveLetter() == Letter)
                return d.get();
        return nullptr;
    };
    // For new drives with a medium: a different medium under a former letter that has one flags
    // both and stops. No former entry, or one without medium, flags an addition.
    if (!(removed && added))
        for (const auto& drive : FContainer) {
            if (!drive->HasMedium())
                continue;
            const TRemovableDrive* was = formerByLetter(drive->GetDriveLetter());
            const bool wasMedium = was && letterHasMedium(was->GetDriveLetter());
            if (was && wasMedium && !sameMedium(*was, *drive, true)) {
                removed = added = true;
                break;
            }
            if (!was || !wasMedium)
                added = true;
        }
    // For former drives: a vanished letter or lost medium flags removal, a gained medium flags
    // addition. Two media that differ without the serial flag both, but only while nothing is
    // flagged yet.
    if (!(removed && added))
        for (const auto& was : former) {
            const TRemovableDrive* now = byLetter(was->GetDriveLetter());
            const bool wasMedium = letterHasMedium(was->GetDriveLetter());
            const bool nowMedium = now && now->HasMedium();
            if (!now || (wasMedium && !nowMedium)) {
                removed = true;
            } else if (!wasMedium && nowMedium) {
                added = true;
            } else if (!removed && !added && wasMedium && nowMedium && !sameMedium(*was, *now, false)) {
                removed = added = true;
                break;
            }
        }

    // Iterating a copy lets a callback register or unregister dialogs without disturbing the loop.
    const QList<TSelectionDialog> dialogs = FObservedSelectionDialogs;
    for (const TSelectionDialog& d : dialogs)
        if (d.RebuildDriveList)
            d.RebuildDriveList();
    // Removal fires before addition, so a medium swap reports both in that order.
    if (removed && FOnMediaRemoved)
        FOnMediaRemoved(this);
    if (added && FOnMediaAdded)
        FOnMediaAdded(this);
}

void TRemovableDrives::RegisterSelectionDialog(const void* MediaSelectionDialog,
                                               std::function<void()> RebuildDriveList) {
    // A null key is ignored, and a repeated key keeps its first callback.
    if (!MediaSelectionDialog)
        return;
    for (const TSelectionDialog& d : FObservedSelectionDialogs)
        if (d.Dialog == MediaSelectionDialog)
            return;
    FObservedSelectionDialogs.append({MediaSelectionDialog, std::move(RebuildDriveList)});
}

void TRemovableDrives::UnRegisterSelectionDialog(const void* MediaSelectionDialog) {
    // Removes every entry with that key; an unknown key changes nothing.
    FObservedSelectionDialogs.removeIf([&](const TSelectionDialog& d) { return d.Dialog == MediaSelectionDialog; });
}
