#pragma once
#include "device/base/UDriveDevice.h"
#include "device/base/UInstallation.h"
#include "device/base/UPathList.h"
#include "device/hardware/UProductConfiguration.h"
#include "device/hardware/UStateSubjectIntf.h"

#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

class IProgress;
class TCatalogHardwareItem;
class TDeviceInfo;
class TRemovableDrive;
class TRemovableDrives;

// A required object was missing.
class EAccessViolation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One storage of the device as the program shows it.
struct TDisk {
    // Root as a native folder with a trailing "/", or "n/a" for the SD card.
    QString PathName;
    // Usable bytes (after the reserve) and usable free bytes.
    int64_t DiskSize = 0;
    int64_t FreeDiskSize = 0;
};

// What a device object reaches beyond itself, handed in by whoever makes it (the state subject).
struct TDeviceServices {
    // The subject that holds the device: the application states Connect and Disconnect set, and
    // the connection check of the operations. Without one the check answers 15.
    std::shared_ptr<TStateSubjectLink> Subject;
    // The drive list whose current card's cleanup file UpdateDevice runs and whose drive services
    // the flash drive is made with; nullptr: the flash only, with its default operations. It
    // outlives every device object.
    TRemovableDrives* Drives = nullptr;
};

class TDevice;
// Progress of ReadFileToStream; clearing bContinue stops the read.
using TFileProgressEvent = std::function<void(TDevice* Sender, const QString& Filename, int ProgrPerc, int64_t ProgrAbs,
                                              int64_t ProgrTot, bool& bContinue)>;

// The connected navigation device: its identity file, its two storages, its product configuration,
// and the file and installer operations it forwards to the removable drive of its flash.
//
// The state subject creates it and drops it when the device goes; job workers, backup threads and
// GPX loaders keep using it from their threads meanwhile, so it is held by shared ownership and
// everything here may be called from any thread. Operations that change the device (delete, move,
// read, write, folders, install, uninstall, move items) answer 15 once the state subject holds no
// device object and 13 when it holds one in an unexpected connection state.
class TDevice : public std::enable_shared_from_this<TDevice>,
                public IDriveDevice,
                public IProductDevice,
                public IFileOperation,
                public IInstaller {
    // Only Create makes device objects: their flash drive and product configuration reach them
    // through the counted reference it makes.
    class TCreateKey {
        friend class TDevice;
        TCreateKey() = default;
    };

public:
    // The device object for DeviceInfo, its flash drive working for it. Throws EAccessViolation
    // "[TWin32Device.Create] DeviceInfo not assigned" for nullptr, and ERemovableDrive when the
    // identity file lies on no drive.
    [[nodiscard]] static std::shared_ptr<TDevice> Create(std::unique_ptr<TDeviceInfo> DeviceInfo,
                                                         TDeviceServices Services);
    TDevice(TCreateKey, std::unique_ptr<TDeviceInfo> DeviceInfo, TDeviceServices Services);
    ~TDevice() override;
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;

    // Connects once the identity file is still there and names the hardware; adds asDeviceConnected.
    bool Connect();
    // Zeroes the storages, clears the hardware id and the product configuration; removes asDeviceConnected.
    bool Disconnect();
    [[nodiscard]] bool IsConnected() const override { return FConnected; }
    [[nodiscard]] bool GetDeviceConfigValid() const;

    [[nodiscard]] QString GetHardwareIdentifier() const;
    [[nodiscard]] QString GetBootImageString() const;
    // As the device wrote it; make it a folder or key name only through the path helper.
    [[nodiscard]] QString GetSerialNumber() const;
    [[nodiscard]] QString GetUUIDString() const;
    [[nodiscard]] TDateTime GetFirstUsageDate() const;
    [[nodiscard]] const TDeviceInfo& DeviceInfo() const { return *FDeviceInfo; }

    // Takes the catalogue's model data (only while connected), places the flash at the identity
    // file's volume, recomputes the spaces and runs the cleanup files of the flash and of the
    // current card when that is a prepared card.
    void UpdateDevice(const TCatalogHardwareItem& CatalogHwItem);
    // Flash sizes less the 50 MiB reserve (never below 0); the SD card always 0.
    bool UpdateDiskSpaces();
    // Total and free bytes of the volume holding Directory; -1 when it lies on no present volume.
    [[nodiscard]] static int64_t GetTotalSpace(const QString& Directory);
    [[nodiscard]] static int64_t GetDiskSpace(const QString& Directory);
    // Runs the flash drive's cleanup file; Dir is not used.
    void ProcessCleanupFile(const QString& Dir = {});

    [[nodiscard]] QString GetHardwareID() const;
    [[nodiscard]] QString GetInternalHWID() const;
    [[nodiscard]] QString GetHardwareName() const;
    [[nodiscard]] QString GetInstallTargetRef() const;
    [[nodiscard]] TDisk GetInternalFlash() const;
    [[nodiscard]] TDisk GetSDCard() const;
    [[nodiscard]] QString GetSubstDirAnywhere() const;
    void SetSubstDirAnywhere(const QString& Value);
    [[nodiscard]] QString GetSubstDirSoftware() const override;
    void SetSubstDirSoftware(const QString& Value);
    // The device's own card is never a storage of this program.
    [[nodiscard]] bool HasSDMedium() const { return false; }
    [[nodiscard]] TMediumTypeLocation WorkingMediumTypeLocation() const { return mtlPDA; }
    [[nodiscard]] virtual std::shared_ptr<TProductConfiguration> GetProductConfiguration() const;
    virtual void SetProductConfiguration(std::shared_ptr<TProductConfiguration> Value);
    [[nodiscard]] IInstaller* DeviceInstallation() const;
    [[nodiscard]] IFileOperation* DeviceFileOperation() const;
    [[nodiscard]] TRemovableDrive& RemovableDrive() const { return *FRemovableDrive; }

    // IDriveDevice
    [[nodiscard]] QString GetInternalFlashPath() const override;
    [[nodiscard]] QString GetSDCardPath() const override;
    // The drive letter of the flash path (the "E" of "E:"); a null QChar while that path is empty.
    [[nodiscard]] QChar GetInternalFlashLetter() const;
    [[nodiscard]] IProgress* GetOnDeviceProgress() const override { return FDeviceProgress; }
    // Set by the job workers and the main presenter for one operation; nullptr clears it.
    void SetOnDeviceProgress(IProgress* Progress) { FDeviceProgress = Progress; }
    [[nodiscard]] int GetLastError() const override { return FLastError; }
    void SetLastError(int LastError) override { FLastError = LastError; }
    void SetProgressCancel(bool ProgressCancel) override { FProgressCancel = ProgressCancel; }
    [[nodiscard]] bool GetProgressCancel() const { return FProgressCancel; }
    // Passes PercentDone to the progress sink; 1223 only when the sink asks to stop.
    [[nodiscard]] int UpdateProgress(const QString& SourceFileName, int CurrentFileNumber, int TotalFiles,
                                     int PercentDone, bool ProgressCancelled) override;
    // Moves the file FileName (lying in Dir) out of the way through the flash drive; the error in LastError.
    bool RenameSharedFile(const QString& FileName, const QString& Dir) override;
    // Removes an empty folder below a volume root; the error in LastError.
    bool RemoveDirectory(const QString& DirName) override;

    // Appends the file's bytes to Stream in 32 KiB blocks, reporting to OnFileProgress.
    [[nodiscard]] bool ReadFileToStream(const QString& FileName, QIODevice& Stream) override;
    [[nodiscard]] bool WriteStreamToFile(const QString& FileName, QIODevice& Stream);
    // Lists Dir: in a recursive scan a sub-folder comes before its parent and is listed twice (at the
    // end of its own scan and from its parent), the folder itself last; files once each with their
    // sizes. Links are neither listed nor followed.
    void ScanDirectory(const QString& Dir, bool Recursive, TPathList& DirList, TPathList& FileList, int64_t Data);
    // Full paths of the entries of SearchFolder matching FileMask; false for nullptr or no match.
    bool GetFileListFromFolder(const QString& SearchFolder, QStringList* FileList, const QString& FileMask);

    // File times in UTC. 15 or 13 from the connection check, 6 when the file cannot be opened,
    // else 0 or the error of the time call. A file system without creation times reports the last
    // change of the file's status as its creation time; setting a creation time is not possible
    // here and is left out.
    [[nodiscard]] int GetFileTimePDA(const QString& FileName, QDateTime& CreationTime, QDateTime& LastAccessTime,
                                     QDateTime& LastWriteTime);
    [[nodiscard]] int SetFileTimePDA(const QString& FileName, const QDateTime& CreationTime,
                                     const QDateTime& LastAccessTime, const QDateTime& LastWriteTime);

    void InitProgress(int TotalFiles, int FilesTransferred, int64_t TotalBytes, int64_t BytesTransferred);
    void SetOnFileProgress(TFileProgressEvent Event);

    // IFileOperation
    [[nodiscard]] int DeleteFile(const QString& FileName) override;
    [[nodiscard]] int MoveFile(const QString& OldFileName, const QString& NewFileName) override;
    [[nodiscard]] int ReadFile(const QString& FileName, std::unique_ptr<QIODevice>& Stream,
                               IProgress* Progress) override;
    [[nodiscard]] int WriteFile(const QString& FileName, QIODevice& Stream, IProgress* Progress) override;
    [[nodiscard]] int WriteFileKeepingTimes(const QString& FileName, QIODevice& Stream, bool& TimesKept) override;
    [[nodiscard]] bool ReplacesReadOnly() const override;
    [[nodiscard]] int ForceDirectories(const QString& RootDir, const QString& DirName) override;
    [[nodiscard]] int RemoveEmptyFolder(const QString& Folder) override;
    [[nodiscard]] bool DirectoryExists(const QString& Dir) override;
    [[nodiscard]] bool FileExists(const QString& FileName) override;
    [[nodiscard]] int64_t GetFileSize(const QString& FileName) override;

    // IInstaller
    [[nodiscard]] TMediumTypeLocation GetWorkingMediumTypeLocation() override;
    [[nodiscard]] int Install(const QString& ZipFile, const QString& Password, const QString& AnywherePath,
                              bool RelativePaths) override;
    [[nodiscard]] int Uninstall(const TUninstall* UninstallInformation, const QString& AnywherePath) override;
    [[nodiscard]] int64_t GetFreeableSpace(const TUninstall* UninstallInformation, const QString& AnywherePath,
                                           bool RelativePaths) override;
    [[nodiscard]] int64_t GetTotalSizeToMove(const TUninstall* UninstallInformation, TPathList& FileList,
                                             const QString& AnywherePath, bool RelativePaths,
                                             bool ignoreAsSoftware) override;
    [[nodiscard]] int Move(const TUninstall* UninstallInformation, const QString& AnywherePath,
                           const QString& DestinationAnywherePath, IFileOperation* DestinationFileOperations) override;

    // 50 MiB of the flash are kept free.
    static constexpr int64_t FlashReserve = 50 * 1024 * 1024;

private:
    // 0 when the state subject holds a device object connected as mass storage, else 15 or 13.
    [[nodiscard]] int connectionCheck() const;

    const TDeviceServices FServices;

    mutable std::mutex FLock; // the texts and storages below
    std::atomic<bool> FConnected{false};
    QString FHardwareID;
    QString FInternalHWID;
    TDisk FInternalFlash;
    TDisk FSDCard;
    QString FHardwareName;
    QString FSubstDirAnywhere;
    QString FSubstDirSoftware;
    QString FInstallTargetRef;
    bool FDeviceConfigValid = false;
    std::shared_ptr<TProductConfiguration> FProductConfiguration;
    std::atomic<int> FLastError{0};
    std::atomic<bool> FProgressCancel{false};
    std::atomic<int> FProgressTotalFiles{0};
    std::atomic<int> FProgressFilesTransferred{0};
    std::atomic<int64_t> FProgressTotalBytes{0};
    std::atomic<int64_t> FProgressBytesTransferred{0};
    TFileProgressEvent FOnFileProgress;
    std::atomic<IProgress*> FDeviceProgress{nullptr};
    std::unique_ptr<TDeviceInfo> FDeviceInfo;
    std::unique_ptr<TRemovableDrive> FRemovableDrive;
};
