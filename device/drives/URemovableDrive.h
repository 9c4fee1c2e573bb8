#pragma once
#include "device/base/UDriveDevice.h"
#include "device/base/UInstallation.h"
#include "device/base/ULocations.h"
#include "device/base/UPathList.h"
#include "platform/UVolume.h"

#include <QIODevice>
#include <QIcon>
#include <QRecursiveMutex>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

// Raised for a drive letter outside A..Z and for a second construction of the drive list.
class ERemovableDrive : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A storage as the catalogue sees it: its letter, display name and sizes (less the reserve).
class TStorageDevice {
public:
    virtual ~TStorageDevice() = default;
    // The upper-case drive letter as a one-character text.
    [[nodiscard]] virtual QString GetDirectory() const { return FDirectory; }
    virtual void SetDirectory(const QString& Value) { FDirectory = Value; }
    [[nodiscard]] virtual QString GetName() const { return FName; }
    virtual void SetName(const QString& Value) { FName = Value; }
    // Bytes less the reserve; -1 when unknown.
    [[nodiscard]] virtual int64_t GetTotalCapacity() const { return FTotalCapacity; }
    virtual void SetTotalCapacity(int64_t Value) { FTotalCapacity = Value; }
    [[nodiscard]] virtual int64_t GetAvailableCapacity() const { return FAvailableCapacity; }
    virtual void SetAvailableCapacity(int64_t Value) { FAvailableCapacity = Value; }

private:
    QString FDirectory;
    QString FName;
    int64_t FTotalCapacity = -1;
    int64_t FAvailableCapacity = -1;
};

class TRemovableDrive;

// The drive's installer and file-operation objects. Without a factory (tests hand one in) the
// installation module's CreateDriveOperations makes them.
struct TDriveOperations {
    std::unique_ptr<IInstaller> DriveInstallation;
    std::unique_ptr<IFileOperation> DriveFileOperation;
};
using TDriveOperationsFactory = std::function<TDriveOperations(TRemovableDrive& Drive, TMediumTypeLocation Location)>;

// What the drives of one list ask outside themselves: the device an unbound drive works for, and
// who makes a new drive's operations. The drive list holds one; every drive made with it, and each
// clone of such a drive, keeps it, so a provider set later reaches the drives made before. Safe to
// use from any thread.
class TDriveServices {
public:
    // Who answers for the device (the state subject over the list); empty: no device.
    void SetDeviceProvider(TDriveDeviceProvider Provider);
    // Who makes the operations of drives made from now on; empty: CreateDriveOperations.
    void SetOperationsFactory(TDriveOperationsFactory Factory);
    [[nodiscard]] std::shared_ptr<IDriveDevice> Device() const;
    [[nodiscard]] TDriveOperations MakeOperations(TRemovableDrive& Drive, TMediumTypeLocation Location) const;

private:
    mutable std::mutex FLock;
    TDriveDeviceProvider FDeviceProvider;
    TDriveOperationsFactory FOperationsFactory;
};

// Deletes Root/Relative for the cleanup file (Relative already checked); a Windows code. A test hands
// its drive one that reports a file as still in use (32), which Linux never does for an open file.
using TCleanupDeleter = std::function<int(const QString& Root, const QString& Relative)>;

// One removable drive: the device's own flash drive or an SD card in a card reader. The object
// keeps the volume its letter named when it was created and never touches anything once that
// root no longer is that volume (unplugged, or another medium under the letter). Every accessor
// and operation takes the drive's re-entrant lock, so worker threads may use a clone.
class TRemovableDrive : public TStorageDevice {
public:
    // 15 MiB of every drive are kept free.
    static constexpr int64_t Reserve = 15 * 1024 * 1024;
    // "MirtIdentifiers\Cleanup.DLL" has a line per file set aside while in use ("X:\path.<n>.DELETE",
    // at most some 300 bytes); it grows with what an uninstall or an update could not delete at
    // once. 8 MiB holds tens of thousands of them; a larger file is not read, as an unreadable one:
    // an arrival leaves it alone, and the next file set aside starts the list afresh.
    static constexpr int64_t MaxCleanupFileBytes = 8 * 1024 * 1024;

    // Binds to the volume the letter names in the last volume scan (see Volumes::rescan). Services
    // (nullptr: no device provider, the default operations) are kept for the drive's life.
    // Throws ERemovableDrive("Invalid parameter value for DriveLetter!") for anything but A..Z, a..z.
    TRemovableDrive(QChar DriveLetter, TMediumTypeLocation MediumTypeLocation,
                    std::shared_ptr<TDriveServices> Services = nullptr);
    ~TRemovableDrive() override;
    TRemovableDrive(const TRemovableDrive&) = delete;
    TRemovableDrive& operator=(const TRemovableDrive&) = delete;

    void Lock() const { FCS.lock(); }
    void Unlock() const { FCS.unlock(); }
    // A new object for the same volume with this one's state; the caller owns it.
    [[nodiscard]] std::unique_ptr<TRemovableDrive> Clone() const;

    QString GetDirectory() const override;
    void SetDirectory(const QString& Value) override;
    QString GetName() const override;
    void SetName(const QString& Value) override;
    int64_t GetTotalCapacity() const override;
    void SetTotalCapacity(int64_t Value) override;
    int64_t GetAvailableCapacity() const override;
    void SetAvailableCapacity(int64_t Value) override;

    [[nodiscard]] QString GetDriveType() const;
    // "1A2B - 3C4D".
    [[nodiscard]] QString GetDriveSerialID() const;
    [[nodiscard]] QStringList GetFileTransferList() const;
    void AddToFileTransferList(const QString& FileName);
    void ClearFileTransferList();
    [[nodiscard]] QString GetVersionFilePath() const;
    [[nodiscard]] int GetLastError() const;
    void SetLastError(int Value);
    [[nodiscard]] QString GetCleanupFileName() const;
    [[nodiscard]] int GetProgressTotalFiles() const;
    void SetProgressTotalFiles(int Value);
    [[nodiscard]] int GetProgressFilesTransferred() const;
    void SetProgressFilesTransferred(int Value);
    [[nodiscard]] uint64_t GetProgressTotalBytes() const;
    void SetProgressTotalBytes(uint64_t Value);
    [[nodiscard]] uint64_t GetProgressBytesTransferred() const;
    void SetProgressBytesTransferred(uint64_t Value);
    [[nodiscard]] bool GetProgressCancel() const;
    void SetProgressCancel(bool Value);
    [[nodiscard]] bool GetPNDConnected() const;
    void SetPNDConnected(bool Value);
    [[nodiscard]] IInstaller* GetDriveInstallation() const;
    [[nodiscard]] IFileOperation* GetDriveFileOperation() const;
    [[nodiscard]] TMediumTypeLocation GetWorkingMediumTypeLocation() const;
    // The volume root with a trailing "/" (this program's "F:\"); empty when the letter named none.
    [[nodiscard]] QString GetRoot() const;
    // The volume the letter named when this object was made; nullopt when it named none.
    [[nodiscard]] std::optional<TVolume> GetVolume() const;

    // The letter, or a blank when Directory is not one upper-case letter.
    [[nodiscard]] QChar GetDriveLetter() const;
    [[nodiscard]] bool HasMedium() const;
    // Whether the volume the letter named when this object was made is still mounted at its root
    // (not unplugged, not another medium in its place). Nothing may be written to a drive that is not.
    [[nodiscard]] bool IsLive() const;
    [[nodiscard]] bool HasVersionDLL() const;
    // "DeviceInfo.txt" in the root, without a signature check.
    [[nodiscard]] bool IsMassStorageDevice() const;
    [[nodiscard]] QIcon GetDriveIconHandle() const;
    // Total and free bytes less the reserve (0 at least); false, with -1 for what is unknown, when
    // the volume is gone or holds no medium.
    [[nodiscard]] bool QuerySize(int64_t& Total, int64_t& Available) const;

    // Resolves a stored item path ("SDCard\Maps\x.map") to a full path and its root folder.
    [[nodiscard]] bool SubstPath(const QString& StoredPath, QString& Dir, QString& RootDir) const;
    // Copies Stream to FileName in 32 KiB blocks, checking the device connection and reporting to
    // its progress sink; LastError tells why it failed (6, 29, 1223, 2250, 21 for a drive gone).
    [[nodiscard]] bool WriteStreamToFile(QIODevice& Stream, const QString& FileName);
    // Moves an in-use file to FileName.<n>.DELETE and lists it in the cleanup file.
    [[nodiscard]] bool RenameSharedFile(const QString& FileName);
    // The same, answering the Windows error of a failure in Error (the device keeps it as its LastError).
    [[nodiscard]] bool RenameSharedFile(const QString& FileName, int& Error);
    // Lists FileName (on this drive) in the cleanup file, written as "X:\rest".
    [[nodiscard]] bool AppendToCleanupFile(const QString& FileName);
    void ProcessCleanupFile();
    void DeleteTransferredFiles();
    // Lists Dir (native, any trailing "/"): folders with Data, files with their sizes; names
    // already listed (ignoring case) are not added again; links are neither listed nor followed.
    void ScanDirectory(const QString& Dir, bool Recursive, TPathList& DirList, TPathList& FileList, int64_t Data);
    // The uninstall's deletions: on the local file system, or through the device's own operations.
    [[nodiscard]] int DeleteFilesLocally(const QStringList& Files, const QStringList& Folders);
    [[nodiscard]] int DeleteFilesThroughDevice(const QStringList& Files, const QStringList& Folders);

    // The device this drive works for. A worker binds the device it was handed, so nothing on its
    // thread asks for the live one; an unbound drive asks the provider of its services. A bound
    // device that has since been freed counts as no device.
    void SetDevice(const std::shared_ptr<IDriveDevice>& Device);
    [[nodiscard]] std::shared_ptr<IDriveDevice> GetDevice() const;
    // What this drive's cleanup deletes with (empty: the file system, below the drive's root).
    void SetCleanupDeleter(TCleanupDeleter Deleter);

private:
    TRemovableDrive(QChar DriveLetter, TMediumTypeLocation MediumTypeLocation, std::shared_ptr<TDriveServices> Services,
                    bool Probe);
    void createOperations();
    // The live volume holding Path: this drive's own, or another one the volume table knows (the
    // flash, for items that live there); nullopt when Path lies on no live volume.
    [[nodiscard]] std::optional<TVolume> liveVolumeOf(const QString& Path) const;
    [[nodiscard]] QString liveRootOf(const QString& Path) const;
    [[nodiscard]] bool renameShared(const QString& FileName, int& Error);
    [[nodiscard]] QString identifierFile(const QString& Name) const;
    void scanFolder(const QString& Dir, bool Recursive, TPathList& DirList, TPathList& FileList, int64_t Data);

    mutable QRecursiveMutex FCS;
    QString FDriveType;
    QString FDriveSerialID;
    QStringList FFileTransferList;
    QString FVersionFilePath;
    int FLastError = 0;
    QString FCleanupFileName;
    int FProgressTotalFiles = 0;
    int FProgressFilesTransferred = 0;
    uint64_t FProgressTotalBytes = 0;
    uint64_t FProgressBytesTransferred = 0;
    bool FProgressCancel = false;
    bool FPNDConnected = false;
    std::unique_ptr<IInstaller> FDriveInstallation;
    std::unique_ptr<IFileOperation> FDriveFileOperation;
    TMediumTypeLocation FMediumTypeLocation;
    const std::shared_ptr<TDriveServices> FServices;
    std::optional<TVolume> FVolume;
    bool FDeviceBound = false;
    std::weak_ptr<IDriveDevice> FDevice;
    TCleanupDeleter FCleanupDeleter;
};
