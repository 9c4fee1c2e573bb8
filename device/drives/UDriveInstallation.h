#pragma once
#include "device/base/UInstallation.h"
#include "device/drives/URemovableDrive.h"
#include "platform/UWriteAll.h"

class IProgressController;
struct TZipPlannedFile;
struct TScannedFile;

// Installs packages onto, and removes and moves items on, the storage of one drive object (the
// device's flash drive or an SD card). It works only on the drive (a job's clone) and the device
// that drive was given, never on the live drive list, so a worker thread may use it.
class TRemoveableDriveInstallation : public IInstaller {
public:
    TRemoveableDriveInstallation(TRemovableDrive& RemovableDrive, TMediumTypeLocation MediumTypeLocation);

    TMediumTypeLocation GetWorkingMediumTypeLocation() override { return FMediumTypeLocation; }
    // Unpacks ZipFile: entries whose stored path starts with a storage keyword ("SDCard",
    // "Anywhere", "InternalFlash", "AsSoftware") go below that storage's root, all others below
    // AnywherePath. 2 for a missing package, 1460 without a connected device, 21 when the drive's
    // medium is gone or the archive cannot be read, 50 when an entry
    // would leave its root (nothing is written then), 1223 when cancelled, else the first error.
    // Success is reported only once everything written is on the medium.
    int Install(const QString& ZipFile, const QString& Password, const QString& AnywherePath,
                bool RelativePaths) override;
    int Uninstall(const TUninstall* UninstallInformation, const QString& AnywherePath) override;
    // 50 as soon as a listed file lies outside AnywherePath.
    int64_t GetFreeableSpace(const TUninstall* UninstallInformation, const QString& AnywherePath,
                             bool RelativePaths) override;
    int64_t GetTotalSizeToMove(const TUninstall* UninstallInformation, TPathList& FileList, const QString& AnywherePath,
                               bool RelativePaths, bool ignoreAsSoftware) override;
    // Copies the item's files to DestinationAnywherePath, then deletes the sources. Nothing is
    // copied when a file lies outside AnywherePath (50); a failed copy removes what it created.
    int Move(const TUninstall* UninstallInformation, const QString& AnywherePath,
             const QString& DestinationAnywherePath, IFileOperation* DestinationFileOperations) override;
    // The call that writes each block of an unpacked file (write(2) when empty); tests hand in failing ones.
    void SetWriteFunction(TWriteFunction Write) { FWrite = std::move(Write); }

private:
    friend class TInstallEvents;
    // The files the rules list (sizes included), scanned below the rules' own roots.
    [[nodiscard]] QList<TScannedFile> FilesToDelete(const TUninstall& Rules, bool Remote, bool IgnoreAsSoftware);
    // Whether every medium the files go to has room for them, counted against that medium's own
    // free room; media whose free room is unknown are not checked.
    [[nodiscard]] bool RoomFor(const QList<TZipPlannedFile>& Files) const;
    TRemovableDrive& FRemovableDrive;
    TWriteFunction FWrite;
    IProgressController* FProgressController = nullptr; // set only while Move runs
    TMediumTypeLocation FMediumTypeLocation;
    bool FZipRetryOnce = false;
    QString FZipLockedFileName;
};

// The installer and file operations every drive object gets.
[[nodiscard]] TDriveOperations CreateDriveOperations(TRemovableDrive& Drive, TMediumTypeLocation Location);
