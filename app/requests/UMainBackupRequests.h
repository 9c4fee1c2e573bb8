#pragma once
#include "app/core/UMainPresenterSeams.h"
#include "device/base/UInstallation.h"
#include "ui/faces/UPresenterInterfaces.h"

#include <QString>
#include <QStringList>
#include <memory>

class IMainPresenterCore;
class TMainActionFlags;
struct TMainPresenterContext;

// Whether any item of Items is navigation software (a version or one of its patches).
[[nodiscard]] bool ContainsSoftwareItem(const TCatalogItemList& Items);
// Whether any software item of Items brings a firmware update with it.
[[nodiscard]] bool ContainsOSUpdateSoftwareItem(const TCatalogItemList& Items);

// The main presenter's side of the backup manager and of the general settings page: opens the
// backup manager in one of its modes, answers its events, and applies a new download folder or new
// search folders to the catalogue. It is the presenter's backup seam unless a test hands in another.
//
// The backup manager runs its wizard modally inside Show, while device and job events go on being
// handled: nothing of the device, its product or its drives is held across it. A restore that
// changed the device is followed, once the wizard has closed, by a reconnection of the device that
// rebuilds what the catalogue knows to be on it. User-interface thread only.
class TMainBackupRequests final : public IBackupRequests, public std::enable_shared_from_this<TMainBackupRequests> {
public:
    TMainBackupRequests(IMainPresenterCore& Core, const TMainActionFlags& Flags, TMainPresenterContext& Context);
    TMainBackupRequests(const TMainBackupRequests&) = delete;
    TMainBackupRequests& operator=(const TMainBackupRequests&) = delete;

    // IBackupRequests. The three requests let no exception out: they run from the window's actions.
    void RequestDeviceBackup() override;
    void RequestDeviceRestore() override;
    // Also without a device: backup sets on the PC can be deleted any time.
    void RequestDeleteBackupSets() override;
    // The download folder moved from OldPath to NewPath (nothing when both are the same text).
    void DownloadDirChanged(IPresenterSettings* Sender, const QString& OldPath, const QString& NewPath) override;
    void SearchPathsChanged(IPresenterSettings* Sender, const QStringList& NewPaths) override;

    // The backup manager's events.
    void DefaultBackupPathChanged(IPresenterBackupManager* Sender, const QString& NewBackupPath);
    [[nodiscard]] QString ProvideProductName(const QString& ProductID) const;
    // The device was written by a restore (also one that failed after it started writing).
    void DeviceRestoreFinished(IPresenterBackupManager* Sender);

private:
    // Configures the backup manager for Mode, shows it and gives the action its state back.
    void RunBackupManager(TBackupMode Mode);
    // Reconnects the device after a restore and has the arrival handling rebuild its records.
    void ReconnectAfterRestore();
    // The two settings changes' work, under the wait cursor.
    void MoveDownloadDir(const QString& OldPath, const QString& NewPath);
    void ApplySearchPaths(const QStringList& NewPaths);
    // Breaking-update records after packages came or went on the PC.
    void UpdateBreaking();

    IMainPresenterCore& FCore;
    const TMainActionFlags& FFlags;
    TMainPresenterContext& FContext;
    // The restore wizard is open: a reconnection waits until it has closed.
    bool FRestoreWizardOpen = false;
    bool FDeviceRestored = false;
};
