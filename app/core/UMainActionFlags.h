#pragma once
#include <functional>

struct TMainViews;

// Which commands the main window offers now. The allowed-actions part writes the flags whenever the
// selection or the state changes; everybody else reads them. Whether the backup manager may open
// is worked out in one place, RefreshBackupManagerAllowed.
class TMainActionFlags {
public:
    // IsBackupAllowed: a device on mass storage, no firmware-update window and both queues empty.
    TMainActionFlags(const TMainViews& Views, std::function<bool()> IsBackupAllowed);

    [[nodiscard]] bool InstallationToSDCardAllowed() const { return FInstallationToSDCardAllowed; }
    [[nodiscard]] bool InstallationToFlashAllowed() const { return FInstallationToFlashAllowed; }
    [[nodiscard]] bool MoveFromFlashToSDCardAllowed() const { return FMoveFromFlashToSDCardAllowed; }
    [[nodiscard]] bool MoveFromSDCardToFlashAllowed() const { return FMoveFromSDCardToFlashAllowed; }
    [[nodiscard]] bool DeleteFromPCAllowed() const { return FDeleteFromPCAllowed; }
    [[nodiscard]] bool DeleteFromFlashAllowed() const { return FDeleteFromFlashAllowed; }
    [[nodiscard]] bool DeleteFromSDCardAllowed() const { return FDeleteFromSDCardAllowed; }
    [[nodiscard]] bool TheftProtectionAllowed() const { return FTheftProtectionAllowed; }
    [[nodiscard]] bool NewestMapAllowed() const { return FNewestMapAllowed; }
    [[nodiscard]] bool HelpAllowed() const { return FHelpAllowed; }
    [[nodiscard]] bool BackupManagerAllowed() const { return FBackupManagerAllowed; }
    [[nodiscard]] bool GPXManagerAllowed() const { return FGPXManagerAllowed; }
    [[nodiscard]] bool TrainingManagerAllowed() const { return FTrainingManagerAllowed; }

    // Works out FBackupManagerAllowed anew and enables the backup command to match.
    void RefreshBackupManagerAllowed();
    // Notes whether the product offers the training manager and enables its command to match.
    void AllowTrainingManager(bool Allowed);

private:
    // The allowed-actions part sets the selection's flags and pushes them to the window itself.
    friend class TMainAllowedActions;

    const TMainViews& FViews;
    std::function<bool()> FIsBackupAllowed;
    bool FInstallationToSDCardAllowed = false;
    bool FInstallationToFlashAllowed = false;
    bool FMoveFromFlashToSDCardAllowed = false;
    bool FMoveFromSDCardToFlashAllowed = false;
    bool FDeleteFromPCAllowed = false;
    bool FDeleteFromFlashAllowed = false;
    bool FDeleteFromSDCardAllowed = false;
    bool FTheftProtectionAllowed = false;
    bool FNewestMapAllowed = false;
    bool FHelpAllowed = false;
    bool FBackupManagerAllowed = false;
    bool FGPXManagerAllowed = false;
    bool FTrainingManagerAllowed = false;
};
