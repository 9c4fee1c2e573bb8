/*
 * Implements the connected device object, which holds the identity reader, one removable drive for
 * the flash and a shared product configuration, and forwards file and installer operations to that
 * drive. Create builds the object under shared ownership and then gives the drive and the
 * configuration a reference back to it. The expected order is Connect, then UpdateDevice, which
 * places the flash path and fills the sizes; Disconnect zeroes them again. FLock guards the text
 * and storage fields, while the connection flag and progress fields are atomic. Operations that
 * change the device first ask the state subject whether a mass-storage device is held.
 */
#include "device/hardware/UHardware.h"

#include "device/catalog/UCatalogHardwareItem.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UDeviceInfo.h"
#include "device/hardware/UHardwareController.h"
#include "platform/UVolumes.h"
#include "platform/WinErrors.h"

#include <QFileInfo>

namespace {

// Returns a null QChar when no known volume contains path; the constructor uses it to put the
// flash drive on the volume of the identity file.
QChar letterOfVolumeHolding(const QString& path) {
    const auto volume = Volumes::volumeOf(path);
    return volume ? volume->Letter : QChar();
}

} // namespace

std::shared_ptr<TDevice> TDevice::Create(std::unique_ptr<TDeviceInfo> DeviceInfo, TDeviceServices Services) {
    // Only TDevice can make a TCreateKey, so the public constructor that make_shared needs cannot
    // be called from elsewhere; the object must already exist as a shared_ptr before the two steps
    // below can refer back to it.
    auto device = std::make_shared<TDevice>(TCreateKey(), std::move(DeviceInfo), std::move(Services));
    // The flash drive works for this device object only: once it is disconnected, writes through
    // the drive stop even while a newer device object is connected.
    device->FRemovableDrive->SetDevice(device);
    // Readers on other threads may hold the configuration after the device object went.
    device->FProductConfiguration = std::make_shared<TProductConfiguration>(std::weak_ptr<IProductDevice>(device));
    return device;
}

TDevice::TDevice(TCreateKey, std::unique_ptr<TDeviceInfo> DeviceInfo, TDeviceServices Services)
    : FServices(std::move(Services)) {
    // Checked before anything else, because the flash drive below is placed by dereferencing
    // DeviceInfo.
    if (!DeviceInfo)
        throw EAccessViolation("[TWin32Device.Create] DeviceInfo not assigned");
    // The SD card is never a storage here. The flash path stays empty until UpdateDevice sets it,
    // so until then GetInternalFlashLetter answers a null QChar.
    FSDCard.PathName = QStringLiteral("n/a");
    FDeviceInfo = std::move(DeviceInfo);
    // The initializer list has already moved Services into FServices, so only FServices may be
    // read here. Without a drive list the drive is made with nullptr services.
    FRemovableDrive = std::make_unique<TRemovableDrive>(letterOfVolumeHolding(FDeviceInfo->DeviceInfoFile()), mtlPDA,
                                                        FServices.Drives ? FServices.Drives->DriveServices() : nullptr);
}

TDevice::~TDevice() = default;

bool TDevice::Connect() {
    // A second Connect while connected answers true without reading the identity again.
    if (FConnected)
        return true;
    const QString hardware = FDeviceInfo->GetHardwareIdentifier();
    {
        // The valid flag and hardware id are stored before the checks below, so a Connect that
        // then answers false still leaves both set.
        const std::lock_guard guard(FLock);
        FDeviceConfigValid = true;
        FHardwareID = hardware;
    }
    // Fails when the reader names no hardware or the identity file no longer exists.
    if (hardware.isEmpty() || !QFileInfo::exists(FDeviceInfo->DeviceInfoFile()))
        return false;
    // Set before asDeviceConnected is published, so observers that react to the state already see
    // IsConnected as true.
    FConnected = true;
    if (FServices.Subject)
        FServices.Subject->Use([](IStateSubject& subject) { subject.AddApplicationState(asDeviceConnected); });
    return true;
}

bool TDevice::Disconnect() {
    // The exchange lets exactly one of several concurrent callers go on; a Disconnect while
    // disconnected answers false and changes nothing.
    if (!FConnected.exchange(false))
        return false;
    {
        const std::lock_guard guard(FLock);
        FDeviceConfigValid = false;
    }
    // Runs after FConnected is cleared, so it writes 0 for both flash sizes instead of querying
    // the volume.
    UpdateDiskSpaces();
    {
        const std::lock_guard guard(FLock);
        FHardwareID.clear();
    }
    if (FServices.Subject)
        FServices.Subject->Use([](IStateSubject& subject) { subject.RemoveApplicationState(asDeviceConnected); });
    // GetProductConfiguration copies the pointer under FLock, and the clearing runs outside the
    // lock on the object that readers on other threads may still share.
    GetProductConfiguration()->ClearProductConfiguration();
    return true;
}

bool TDevice::GetDeviceConfigValid() const {
    const std::lock_guard guard(FLock);
    return FDeviceConfigValid;
}

// The identity getters read the reader directly, without FLock, because FDeviceInfo is set once in
// the constructor.
QString TDevice::GetHardwareIdentifier() const {
    return FDeviceInfo->GetHardwareIdentifier();
}

QString TDevice::GetBootImageString() const {
    return FDeviceInfo->GetBootImageString();
}

QString TDevice::GetSerialNumber() const {
    return FDeviceInfo->GetSerialNumber();
}

QString TDevice::GetUUIDString() const {
    return FDeviceInfo->GetUUIDString();
}

TDateTime TDevice::GetFirstUsageDate() const {
    return FDeviceInfo->GetFirstUsageDate();
}

void TDevice::UpdateDevice(const TCatalogHardwareItem& CatalogHwItem) {
    // Catalogue data that arrives while the device is not connected is dropped.
    if (!FConnected)
        return;
    {
        const std::lock_guard guard(FLock);
        FHardwareName = CatalogHwItem.HardwareName();
        FInternalHWID = CatalogHwItem.InternalHWID();
        FInstallTargetRef = CatalogHwItem.InstallTargetRef();
        FSDCard.PathName = QStringLiteral("n/a");
        // From here on GetInternalFlashPath is the flash drive's root, so UpdateDiskSpaces below,
        // which reads this path, queries that volume.
        FInternalFlash.PathName = FRemovableDrive->GetRoot();
    }
    UpdateDiskSpaces();
    FRemovableDrive->ProcessCleanupFile();
    // The current card of the drive list gets its cleanup file run only when it carries the
    // version DLL; without a drive list only the flash is processed.
    TRemovableDrive* card = FServices.Drives ? FServices.Drives->GetCurrentDrive() : nullptr;
    if (card && card->HasVersionDLL())
        card->ProcessCleanupFile();
}

bool TDevice::UpdateDiskSpaces() {
    // Path and connection are read first and the volume is queried outside FLock. The four sizes
    // are then written under one lock, so GetInternalFlash never returns a mix of old and new
    // values.
    const QString flash = GetInternalFlashPath();
    const bool connected = FConnected;
    // Example: a 200 MiB volume with 30 MiB free gives DiskSize 150 MiB and FreeDiskSize 0; a
    // failed query (-1) also gives 0.
    const auto usable = [](int64_t bytes) { return std::max<int64_t>(0, bytes - FlashReserve); };
    const int64_t total = connected ? usable(GetTotalSpace(flash)) : 0;
    const int64_t free = connected ? usable(GetDiskSpace(flash)) : 0;
    const std::lock_guard guard(FLock);
    FSDCard.DiskSize = FSDCard.FreeDiskSize = 0;
    FInternalFlash.DiskSize = total;
    FInternalFlash.FreeDiskSize = free;
    // The answer is the connection state read at the start, not the result of the queries.
    return connected;
}

int64_t TDevice::GetTotalSpace(const QString& Directory) {
    // An empty path, a volume without a letter or a failed space query each give -1. GetDiskSpace
    // below runs the same query and picks the free value instead.
    const auto volume = Directory.isEmpty() ? std::nullopt : Volumes::volumeOf(Directory);
    int64_t total = -1, free = -1;
    return volume && !volume->Letter.isNull() && Volumes::querySpace(*volume, total, free) ? total : -1;
}

int64_t TDevice::GetDiskSpace(const QString& Directory) {
    const auto volume = Directory.isEmpty() ? std::nullopt : Volumes::volumeOf(Directory);
    int64_t total = -1, free = -1;
    return volume && !volume->Letter.isNull() && Volumes::querySpace(*volume, total, free) ? free : -1;
}

void TDevice::ProcessCleanupFile(const QString&) {
    FRemovableDrive->ProcessCleanupFile();
}

// Each getter copies its field while holding FLock and returns the copy, so callers get a
// snapshot. For the product configuration, the returned shared_ptr keeps that object alive after
// it is replaced.
#define LOCKED_FIELD(Type, Getter, Field)                                                                              \
    Type TDevice::Getter() const {                                                                                     \
        const std::lock_guard guard(FLock);                                                                            \
        return Field;                                                                                                  \
    }
LOCKED_FIELD(QString, GetHardwareID, FHardwareID)
LOCKED_FIELD(QString, GetInternalHWID, FInternalHWID)
LOCKED_FIELD(QString, GetHardwareName, FHardwareName)
LOCKED_FIELD(QString, GetInstallTargetRef, FInstallTargetRef)
LOCKED_FIELD(TDisk, GetInternalFlash, FInternalFlash)
LOCKED_FIELD(TDisk, GetSDCard, FSDCard)
LOCKED_FIELD(QString, GetSubstDirAnywhere, FSubstDirAnywhere)
LOCKED_FIELD(QString, GetSubstDirSoftware, FSubstDirSoftware)
LOCKED_FIELD(QString, GetInternalFlashPath, FInternalFlash.PathName)
LOCKED_FIELD(QString, GetSDCardPath, FSDCard.PathName)
LOCKED_FIELD(std::shared_ptr<TProductConfiguration>, GetProductConfiguration, FProductConfiguration)
#undef LOCKED_FIELD

QChar TDevice::GetInternalFlashLetter() const {
    // The flash path is the root of the flash drive's volume, which keeps its letter after it went.
    return GetInternalFlashPath().isEmpty() ? QChar() : FRemovableDrive->GetDriveLetter();
}

void TDevice::SetSubstDirAnywhere(const QString& Value) {
    const std::lock_guard guard(FLock);
    FSubstDirAnywhere = Value;
}

void TDevice::SetSubstDirSoftware(const QString& Value) {
    const std::lock_guard guard(FLock);
    FSubstDirSoftware = Value;
}

void TDevice::SetProductConfiguration(std::shared_ptr<TProductConfiguration> Value) {
    const std::lock_guard guard(FLock);
    // Holders of the previous configuration keep their own object; only later getter calls see the
    // new one.
    FProductConfiguration = std::move(Value);
}

IInstaller* TDevice::DeviceInstallation() const {
    // These return the flash drive's installer and file operations. Either may be nullptr, which
    // each caller below checks.
    return FRemovableDrive->GetDriveInstallation();
}

IFileOperation* TDevice::DeviceFileOperation() const {
    return FRemovableDrive->GetDriveFileOperation();
}

int TDevice::connectionCheck() const {
    // Without a state subject both values stay at their defaults, which map to csNone and so to
    // InvalidDrive. Example: a device held with ctNone maps to csError and answers InvalidData.
    bool hasDevice = false;
    TConnectionType type = ctNone;
    if (FServices.Subject)
        FServices.Subject->Use([&](IStateSubject& subject) { subject.ConnectionState(hasDevice, type); });
    switch (TDeviceController::ConnectionStatusOf(hasDevice, type)) {
    case csMassStorage:
        return WinError::Success;
    case csNone:
        return WinError::InvalidDrive;
    default:
        return WinError::InvalidData;
    }
}

// Forwarding to the flash drive's operations. Without them (no installation module registered)
// there is nothing that could do the work: 15, as for a missing drive.
int TDevice::DeleteFile(const QString& FileName) {
    IFileOperation* files = DeviceFileOperation();
    const int check = connectionCheck();
    // A failed connection check wins over missing operations; otherwise the drive's result is
    // passed on unchanged.
    return check != 0 ? check : files ? files->DeleteFile(FileName) : WinError::InvalidDrive;
}

int TDevice::MoveFile(const QString& OldFileName, const QString& NewFileName) {
    IFileOperation* files = DeviceFileOperation();
    const int check = connectionCheck();
    return check != 0 ? check : files ? files->MoveFile(OldFileName, NewFileName) : WinError::InvalidDrive;
}

int TDevice::ReadFile(const QString& FileName, std::unique_ptr<QIODevice>& Stream, IProgress* Progress) {
    IFileOperation* files = DeviceFileOperation();
    const int check = connectionCheck();
    return check != 0 ? check : files ? files->ReadFile(FileName, Stream, Progress) : WinError::InvalidDrive;
}

int TDevice::WriteFile(const QString& FileName, QIODevice& Stream, IProgress* Progress) {
    IFileOperation* files = DeviceFileOperation();
    const int check = connectionCheck();
    return check != 0 ? check : files ? files->WriteFile(FileName, Stream, Progress) : WinError::InvalidDrive;
}

int TDevice::WriteFileKeepingTimes(const QString& FileName, QIODevice& Stream, bool& TimesKept) {
    // Cleared first so that it is false on every path that does not reach the drive's own call.
    TimesKept = false;
    IFileOperation* files = DeviceFileOperation();
    const int check = connectionCheck();
    return check != 0 ? check
           : files    ? files->WriteFileKeepingTimes(FileName, Stream, TimesKept)
                      : WinError::InvalidDrive;
}

bool TDevice::ReplacesReadOnly() const {
    // The queries here and in DirectoryExists, FileExists and GetFileSize skip the connection
    // check and answer false or 0 when there are no operations.
    const IFileOperation* files = DeviceFileOperation();
    return files && files->ReplacesReadOnly();
}

int TDevice::ForceDirectories(const QString& RootDir, const QString& DirName) {
    IFileOperation* files = DeviceFileOperation();
    const int check = connectionCheck();
    return check != 0 ? check : files ? files->ForceDirectories(RootDir, DirName) : WinError::InvalidDrive;
}

int TDevice::RemoveEmptyFolder(const QString& Folder) {
    IFileOperation* files = DeviceFileOperation();
    const int check = connectionCheck();
    return check != 0 ? check : files ? files->RemoveEmptyFolder(Folder) : WinError::InvalidDrive;
}

bool TDevice::DirectoryExists(const QString& Dir) {
    IFileOperation* files = DeviceFileOperation();
    return files && files->DirectoryExists(Dir);
}

bool TDevice::FileExists(const QString& FileName) {
    IFileOperation* files = DeviceFileOperation();
    return files && files->FileExists(FileName);
}

int64_t TDevice::GetFileSize(const QString& FileName) {
    IFileOperation* files = DeviceFileOperation();
    return files ? files->GetFileSize(FileName) : 0;
}

TMediumTypeLocation TDevice::GetWorkingMediumTypeLocation() {
    IInstaller* installer = DeviceInstallation();
    // Without an installer the device works on mtlPDA, the same medium the flash drive was made
    // with.
    return installer ? installer->GetWorkingMediumTypeLocation() : mtlPDA;
}

int TDevice::Install(const QString& ZipFile, const QString& Password, const QString& AnywherePath, bool RelativePaths) {
    IInstaller* installer = DeviceInstallation();
    // Installer calls that change the device go through the connection check; the size estimates
    // below do not, and they answer 0 without an installer.
    const int check = connectionCheck();
    return check != 0  ? check
           : installer ? installer->Install(ZipFile, Password, AnywherePath, RelativePaths)
                       : WinError::InvalidDrive;
}

int TDevice::Uninstall(const TUninstall* UninstallInformation, const QString& AnywherePath) {
    IInstaller* installer = DeviceInstallation();
    const int check = connectionCheck();
    return check != 0  ? check
           : installer ? installer->Uninstall(UninstallInformation, AnywherePath)
                       : WinError::InvalidDrive;
}

int64_t TDevice::GetFreeableSpace(const TUninstall* UninstallInformation, const QString& AnywherePath,
                                  bool RelativePaths) {
    IInstaller* installer = DeviceInstallation();
    return installer ? installer->GetFreeableSpace(UninstallInformation, AnywherePath, RelativePaths) : 0;
}

int64_t TDevice::GetTotalSizeToMove(const TUninstall* UninstallInformation, TPathList& FileList,
                                    const QString& AnywherePath, bool RelativePaths, bool ignoreAsSoftware) {
    IInstaller* installer = DeviceInstallation();
    return installer ? installer->GetTotalSizeToMove(UninstallInformation, FileList, AnywherePath, RelativePaths,
                                                     ignoreAsSoftware)
                     : 0;
}

int TDevice::Move(const TUninstall* UninstallInformation, const QString& AnywherePath,
                  const QString& DestinationAnywherePath, IFileOperation* DestinationFileOperations) {
    // DestinationFileOperations is handed through as given; the source is this device's flash
    // drive installer.
    IInstaller* installer = DeviceInstallation();
    const int check = connectionCheck();
    return check != 0 ? check
           : installer
               ? installer->Move(UninstallInformation, AnywherePath, DestinationAnywherePath, DestinationFileOperations)
               : WinError::InvalidDrive;
}
