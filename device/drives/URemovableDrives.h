#pragma once
#include "device/drives/URemovableDrive.h"

#include <QList>
#include <functional>
#include <memory>
#include <vector>

// The usable removable drives of the PC: the device's own flash drive and SD cards in card readers
// of 16 MiB and more after the reserve, in letter order. One list per process, refreshed and read
// on the user-interface thread only; a refresh frees every drive object, so whatever must outlive
// the current event (a job) takes a Clone.
class TRemovableDrives {
public:
    using TNotifyEvent = std::function<void(TRemovableDrives* Sender)>;

    // The list, created on the first call and kept until FreeInstance. Only the program's assembly
    // (and tests) call it; the state subject and the presenters receive the list.
    static TRemovableDrives& Instance();
    // Frees the list and its drives (the end of a run); the next Instance makes a new one.
    static void FreeInstance();
    // Throws ERemovableDrive("Direct instantiation of this class is prohibited!") once a list exists.
    TRemovableDrives();
    ~TRemovableDrives();
    TRemovableDrives(const TRemovableDrives&) = delete;
    TRemovableDrives& operator=(const TRemovableDrives&) = delete;

    // With the flag set, the device's own drive is not counted.
    [[nodiscard]] int Count(bool IgnoreMassStorageDevices) const;
    // Prepared cards (holding "Version.DLL", not the device); UniqueMedium is the card when exactly one.
    [[nodiscard]] int CountVersionDLL(TRemovableDrive*& UniqueMedium) const;
    // Replaces the content of Drives with the list's own objects (not copies), never the device's
    // drive; with the flag only prepared cards. Nothing happens for nullptr.
    void GetRemovableDrives(QList<TRemovableDrive*>* Drives, bool WithVersionDllOnly) const;
    // False for a character that is no letter and when no drive has that letter.
    [[nodiscard]] bool GetDriveByLetter(QChar DriveLetter, TRemovableDrive*& RemovableDrive) const;
    [[nodiscard]] TRemovableDrive* GetDriveByIndex(int Index) const;
    // Rescans the volumes, rebuilds the list, keeps the current drive only while the same medium is
    // under its letter, and fires OnMediaRemoved before OnMediaAdded.
    void RefreshRemovableDrives();

    // What the list's drives ask outside themselves; the state subject over the list sets the device
    // provider, tests the operations factory. Drives made elsewhere for the same purpose take it too.
    [[nodiscard]] const std::shared_ptr<TDriveServices>& DriveServices() const { return FDriveServices; }

    // Open drive-selection dialogs rebuild their lists on every refresh, before the events fire.
    void RegisterSelectionDialog(const void* MediaSelectionDialog, std::function<void()> RebuildDriveList);
    void UnRegisterSelectionDialog(const void* MediaSelectionDialog);

    // The SD card that installations, removals and GPX transfers use; one of the list or nullptr.
    [[nodiscard]] TRemovableDrive* GetCurrentDrive() const { return FCurrentRemovableDrive; }
    void SetCurrentDrive(TRemovableDrive* Drive) { FCurrentRemovableDrive = Drive; }
    void SetOnMediaAdded(TNotifyEvent Event) { FOnMediaAdded = std::move(Event); }
    void SetOnMediaRemoved(TNotifyEvent Event) { FOnMediaRemoved = std::move(Event); }

private:
    struct TSelectionDialog {
        const void* Dialog;
        std::function<void()> RebuildDriveList;
    };
    [[nodiscard]] TRemovableDrive* byLetter(QChar Letter) const;

    const std::shared_ptr<TDriveServices> FDriveServices = std::make_shared<TDriveServices>();
    std::vector<std::unique_ptr<TRemovableDrive>> FContainer;
    TRemovableDrive* FCurrentRemovableDrive = nullptr;
    TNotifyEvent FOnMediaAdded;
    TNotifyEvent FOnMediaRemoved;
    QList<TSelectionDialog> FObservedSelectionDialogs;
};
