/*
 * Models one removable drive that stays bound to the volume its letter named when the object was
 * made. Every property is read and written under the drive's recursive lock. TDriveServices holds
 * a device provider and an operations factory under its own mutex, and each drive consults them
 * for its device and its installer and file operations. The probing constructor reads the volume's
 * name, type, serial, sizes and identifier files, while Clone copies that state into a new object
 * without probing again. SubstPath and WriteStreamToFile resolve and write paths only below a
 * volume that is still live.
 */
#include "device/drives/URemovableDrive.h"

#include "device/drives/UDriveInstallation.h"
#include "device/drives/UDriveRoot.h"
#include "foundation/UGuiInterfaces.h"
#include "platform/UBeneath.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/UVolumes.h"
#include "platform/UWriteAll.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Read size of each WriteStreamToFile block; a read shorter than this ends the copy as the end of
// the stream.
constexpr qint64 BlockSize = 32768;

// Accepts only ASCII letters and upper-cases them: 'e' gives 'E', while '1' throws. The public
// constructor runs this before delegating, so a bad letter throws before any member is built.
QChar checkedLetter(QChar Letter) {
    const char16_t c = Letter.unicode();
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        throw ERemovableDrive("Invalid parameter value for DriveLetter!");
    return Letter.toUpper();
}

// Prints the high 16 bits, then the low 16, each as four zero-padded hex digits, upper-cased:
// 0x1A2B3C4D gives "1A2B - 3C4D", and a drive without a volume gets "0000 - 0000".
QString formatSerial(uint32_t Serial) {
    return QStringLiteral("%1 - %2")
        .arg(Serial >> 16, 4, 16, QChar('0'))
        .arg(Serial & 0xFFFF, 4, 16, QChar('0'))
        .toUpper();
}

// An empty path never matches, so a device that reports no path never selects a root. Otherwise
// the two paths compare with a trailing delimiter on both and case ignored.
bool sameFolder(const QString& A, const QString& B) {
    return !A.isEmpty() && !B.isEmpty() &&
           Paths::includeTrailingDelimiter(A).compare(Paths::includeTrailingDelimiter(B), Qt::CaseInsensitive) == 0;
}

} // namespace

void TDriveServices::SetDeviceProvider(TDriveDeviceProvider Provider) {
    const std::lock_guard guard(FLock);
    FDeviceProvider = std::move(Provider);
}

void TDriveServices::SetOperationsFactory(TDriveOperationsFactory Factory) {
    const std::lock_guard guard(FLock);
    FOperationsFactory = std::move(Factory);
}

// Copies the provider under the lock and calls it after releasing it, so a provider that reaches
// back into these services cannot deadlock on the non-recursive mutex. An empty provider yields no
// device.
std::shared_ptr<IDriveDevice> TDriveServices::Device() const {
    TDriveDeviceProvider provider;
    {
        const std::lock_guard guard(FLock);
        provider = FDeviceProvider;
    }
    return provider ? provider() : nullptr;
}

// Same copy-then-call pattern as Device; with no factory set, the default CreateDriveOperations
// builds the operations.
TDriveOperations TDriveServices::MakeOperations(TRemovableDrive& Drive, TMediumTypeLocation Location) const {
    TDriveOperationsFactory factory;
    {
        const std::lock_guard guard(FLock);
        factory = FOperationsFactory;
    }
    return factory ? factory(Drive, Location) : CreateDriveOperations(Drive, Location);
}

TRemovableDrive::TRemovableDrive(QChar DriveLetter, TMediumTypeLocation MediumTypeLocation,
                                 std::shared_ptr<TDriveServices> Services)
    : TRemovableDrive(checkedLetter(DriveLetter), MediumTypeLocation, std::move(Services), true) {}

TRemovableDrive::TRemovableDrive(QChar DriveLetter, TMediumTypeLocation MediumTypeLocation,
                                 std::shared_ptr<TDriveServices> Services, bool Probe)
    : FMediumTypeLocation(MediumTypeLocation), FServices(std::move(Services)) {
    // Operations are made before any probing, so a drive whose letter names no volume still has
    // its installer and file operation.
    createOperations();
    SetDirectory(QString(DriveLetter));
    if (!Probe) // a clone takes everything from its source
        return;
    // Taken from the last volume scan. When the letter names none, name and type keep their
    // defaults, sizes stay -1 and the identifier paths stay empty.
    FVolume = Volumes::byLetter(DriveLetter);
    if (FVolume) {
        SetName(volumeDisplayName(*FVolume));
        FDriveType = volumeKindText(FVolume->Kind);
    }
    FDriveSerialID = formatSerial(FVolume ? FVolume->Serial : 0);
    int64_t total = -1, available = -1;
    (void)QuerySize(total, available);
    SetTotalCapacity(total);
    SetAvailableCapacity(available);
    const QString version = identifierFile(QStringLiteral("Version.DLL"));
    // The version path is kept only if a regular file is there now; the cleanup file name is kept
    // whether or not the file exists.
    FVersionFilePath = QFileInfo(version).isFile() ? version : QString();
    FCleanupFileName = identifierFile(QStringLiteral("Cleanup.DLL"));
}

TRemovableDrive::~TRemovableDrive() = default;

void TRemovableDrive::createOperations() {
    // With services present, their factory (or its default) makes the operations; without them,
    // CreateDriveOperations does.
    TDriveOperations ops = FServices ? FServices->MakeOperations(*this, FMediumTypeLocation)
                                     : CreateDriveOperations(*this, FMediumTypeLocation);
    FDriveInstallation = std::move(ops.DriveInstallation);
    FDriveFileOperation = std::move(ops.DriveFileOperation);
}

// Holds the lock so the copy reflects one consistent state. Progress counters and the cleanup
// deleter are not copied, so a clone starts them at their defaults.
std::unique_ptr<TRemovableDrive> TRemovableDrive::Clone() const {
    QMutexLocker lock(&FCS);
    // Probe false skips the volume lookup and file probing; the clone gets its own fresh
    // operations from the same services.
    std::unique_ptr<TRemovableDrive> c(new TRemovableDrive(GetDriveLetter(), FMediumTypeLocation, FServices, false));
    c->FVolume = FVolume;
    c->SetDirectory(GetDirectory());
    c->SetName(GetName());
    c->SetTotalCapacity(GetTotalCapacity());
    c->SetAvailableCapacity(GetAvailableCapacity());
    c->FDriveType = FDriveType;
    c->FVersionFilePath = FVersionFilePath;
    c->FFileTransferList = FFileTransferList;
    c->FDriveSerialID = FDriveSerialID;
    c->FLastError = FLastError;
    c->FCleanupFileName = FCleanupFileName;
    c->FPNDConnected = FPNDConnected;
    c->FDeviceBound = FDeviceBound;
    c->FDevice = FDevice;
    return c;
}

// Property access, each under the lock.
#define LOCKED_GET(Type, Name, Expr)                                                                                   \
    Type TRemovableDrive::Name() const {                                                                               \
        QMutexLocker lock(&FCS);                                                                                       \
        return Expr;                                                                                                   \
    }
// Because FCS is recursive, a method already holding it, such as Clone or QuerySize, can call
// these accessors without deadlocking.
#define LOCKED_SET(Type, Name, Stmt)                                                                                   \
    void TRemovableDrive::Name(Type Value) {                                                                           \
        QMutexLocker lock(&FCS);                                                                                       \
        Stmt;                                                                                                          \
    }
LOCKED_GET(QString, GetDirectory, TStorageDevice::GetDirectory())
LOCKED_SET(const QString&, SetDirectory, TStorageDevice::SetDirectory(Value))
LOCKED_GET(QString, GetName, TStorageDevice::GetName())
LOCKED_SET(const QString&, SetName, TStorageDevice::SetName(Value))
LOCKED_GET(int64_t, GetTotalCapacity, TStorageDevice::GetTotalCapacity())
LOCKED_SET(int64_t, SetTotalCapacity, TStorageDevice::SetTotalCapacity(Value))
LOCKED_GET(int64_t, GetAvailableCapacity, TStorageDevice::GetAvailableCapacity())
LOCKED_SET(int64_t, SetAvailableCapacity, TStorageDevice::SetAvailableCapacity(Value))
LOCKED_GET(QString, GetDriveType, FDriveType)
LOCKED_GET(QString, GetDriveSerialID, FDriveSerialID)
LOCKED_GET(QStringList, GetFileTransferList, FFileTransferList)
LOCKED_SET(const QString&, AddToFileTransferList, FFileTransferList.append(Value))
LOCKED_GET(QString, GetVersionFilePath, FVersionFilePath)
LOCKED_GET(int, GetLastError, FLastError)
LOCKED_SET(int, SetLastError, FLastError = Value)
LOCKED_GET(QString, GetCleanupFileName, FCleanupFileName)
LOCKED_GET(int, GetProgressTotalFiles, FProgressTotalFiles)
LOCKED_SET(int, SetProgressTotalFiles, FProgressTotalFiles = Value)
LOCKED_GET(int, GetProgressFilesTransferred, FProgressFilesTransferred)
LOCKED_SET(int, SetProgressFilesTransferred, FProgressFilesTransferred = Value)
LOCKED_GET(uint64_t, GetProgressTotalBytes, FProgressTotalBytes)
LOCKED_SET(uint64_t, SetProgressTotalBytes, FProgressTotalBytes = Value)
LOCKED_GET(uint64_t, GetProgressBytesTransferred, FProgressBytesTransferred)
LOCKED_SET(uint64_t, SetProgressBytesTransferred, FProgressBytesTransferred = Value)
LOCKED_GET(bool, GetProgressCancel, FProgressCancel)
LOCKED_SET(bool, SetProgressCancel, FProgressCancel = Value)
LOCKED_GET(bool, GetPNDConnected, FPNDConnected)
LOCKED_SET(bool, SetPNDConnected, FPNDConnected = Value)
LOCKED_GET(IInstaller*, GetDriveInstallation, FDriveInstallation.get())
LOCKED_GET(IFileOperation*, GetDriveFileOperation, FDriveFileOperation.get())
LOCKED_GET(TMediumTypeLocation, GetWorkingMediumTypeLocation, FMediumTypeLocation)
LOCKED_GET(QString, GetRoot, FVolume ? FVolume->Root : QString())
LOCKED_GET(std::optional<TVolume>, GetVolume, FVolume)
#undef LOCKED_GET
#undef LOCKED_SET

void TRemovableDrive::ClearFileTransferList() {
    QMutexLocker lock(&FCS);
    FFileTransferList.clear();
}

// Directory holds the single upper-case letter set by the constructor; any other value gives a
// blank.
QChar TRemovableDrive::GetDriveLetter() const {
    const QString d = GetDirectory();
    return d.size() == 1 && d[0] >= 'A' && d[0] <= 'Z' ? d[0] : QChar(' ');
}

// Both outputs are reset to -1 first, so a drive without a volume reports unknown sizes and false.
bool TRemovableDrive::QuerySize(int64_t& Total, int64_t& Available) const {
    QMutexLocker lock(&FCS);
    Total = Available = -1;
    if (!FVolume)
        return false;
    int64_t total = -1, free = -1;
    (void)Volumes::querySpace(*FVolume, total, free);
    // Known values lose the reserve and are clamped at 0, while -1 passes through: 100 MiB total
    // gives 85 MiB, and 10 MiB free gives 0.
    auto lessReserve = [](int64_t v) { return v < 0 ? v : std::max<int64_t>(0, v - Reserve); };
    Total = lessReserve(total);
    Available = lessReserve(free);
    // True only when both the total and the free query produced values; this is what HasMedium
    // relies on.
    return total >= 0 && free >= 0;
}

bool TRemovableDrive::HasMedium() const {
    int64_t total = 0, available = 0;
    return QuerySize(total, available);
}

bool TRemovableDrive::IsLive() const {
    QMutexLocker lock(&FCS);
    return FVolume && Volumes::isLive(*FVolume);
}

bool TRemovableDrive::HasVersionDLL() const {
    const QString path = GetVersionFilePath();
    // The version file must lie on a live volume, this drive's or another the table knows, and
    // still be a regular file.
    return !path.isEmpty() && !liveRootOf(path).isEmpty() && QFileInfo(path).isFile();
}

bool TRemovableDrive::IsMassStorageDevice() const {
    QMutexLocker lock(&FCS);
    if (!FVolume || !Volumes::isLive(*FVolume))
        return false;
    // The file name is found ignoring case, and only on a volume that is still live.
    const auto info = Paths::findCaseInsensitive(FVolume->Root, QStringLiteral("DeviceInfo.txt"));
    return info && QFileInfo(*info).isFile();
}

QIcon TRemovableDrive::GetDriveIconHandle() const {
    QMutexLocker lock(&FCS);
    // A drive without a volume shows the removable icon.
    return volumeIcon(FVolume ? FVolume->Kind : vkRemovable);
}

QString TRemovableDrive::identifierFile(const QString& Name) const {
    const QString root = GetRoot();
    if (root.isEmpty())
        return {};
    // Resolved below "MirtIdentifiers\" ignoring case; with no root, or when resolution fails, the
    // result is empty.
    return Paths::resolveCaseInsensitive(root, "MirtIdentifiers\\" + Name).value_or(QString());
}

std::optional<TVolume> TRemovableDrive::liveVolumeOf(const QString& Path) const {
    QMutexLocker lock(&FCS);
    const QString path = QDir::cleanPath(Path);
    // Below this drive's own root only its own volume counts, even if another one is mounted there now.
    if (FVolume && !FVolume->Root.isEmpty() && (path + "/").startsWith(FVolume->Root))
        return Volumes::isLive(*FVolume) ? FVolume : std::nullopt;
    // Any other path is judged by the volume table's current entry for it.
    auto other = Volumes::volumeOf(path);
    return other && Volumes::isLive(*other) ? other : std::nullopt;
}

QString TRemovableDrive::liveRootOf(const QString& Path) const {
    const auto volume = liveVolumeOf(Path);
    return volume ? volume->Root : QString();
}

void TRemovableDrive::SetDevice(const std::shared_ptr<IDriveDevice>& Device) {
    QMutexLocker lock(&FCS);
    // Once bound, the provider is never asked again, even after the bound device has been freed.
    FDeviceBound = true;
    FDevice = Device;
}

std::shared_ptr<IDriveDevice> TRemovableDrive::GetDevice() const {
    {
        // The lock is released before the services are asked, so the provider runs outside FCS.
        QMutexLocker lock(&FCS);
        if (FDeviceBound)
            return FDevice.lock();
    }
    return FServices ? FServices->Device() : nullptr;
}

bool TRemovableDrive::SubstPath(const QString& StoredPath, QString& Dir, QString& RootDir) const {
    QMutexLocker lock(&FCS);
    // Packages made on Windows separate with "\", those made elsewhere with "/".
    const qsizetype cut = StoredPath.indexOf(QRegularExpression(QStringLiteral("[\\\\/]")));
    const QString head = cut < 0 ? StoredPath : StoredPath.left(cut);
    const QString rest = cut < 0 ? QString() : StoredPath.mid(cut + 1);
    auto is = [&](const char* Keyword) { return head.compare(QLatin1String(Keyword), Qt::CaseInsensitive) == 0; };

    const QString ownRoot = GetRoot();
    QString root;
    // Both keywords map to this drive's own root, which is empty when the letter named no volume,
    // so the call fails. An unknown keyword also leaves the root empty.
    if (is("SDCard") || is("Anywhere")) {
        root = ownRoot;
    } else if (is("InternalFlash")) {
        // Without a device (or before it knows its flash) there is no flash root; "\" would name
        // whatever the current folder's root is.
        if (const auto device = GetDevice())
            root = device->GetInternalFlashPath();
    } else if (is("AsSoftware")) {
        // The device's software folder is followed to whichever of its SD card or flash paths it
        // equals; if it equals neither, the root stays empty and the call fails.
        if (const auto device = GetDevice()) {
            const QString software = device->GetSubstDirSoftware();
            if (sameFolder(software, device->GetSDCardPath()))
                root = ownRoot;
            else if (sameFolder(software, device->GetInternalFlashPath()))
                root = device->GetInternalFlashPath();
        }
    }
    if (root.isEmpty())
        return false;
    const auto joined = Paths::joinRelative(Paths::includeTrailingDelimiter(root), rest);
    // Fails when Paths::joinRelative refuses the rest. RootDir is returned without its trailing
    // delimiter.
    if (!joined)
        return false;
    Dir = *joined;
    RootDir = Paths::excludeTrailingDelimiter(root);
    return true;
}

bool TRemovableDrive::WriteStreamToFile(QIODevice& Stream, const QString& FileName) {
    QMutexLocker lock(&FCS);
    const auto volume = liveVolumeOf(FileName);
    TFileHandle file;
    // Opened below the drive's root without following a link on the way, so the write stays on
    // the drive whatever a folder of the path has been replaced with.
    const QString path = QDir::cleanPath(FileName);
    // The file is opened only when the path lies strictly inside a live volume's root; otherwise
    // it stays closed and the call reports InvalidHandle.
    if (volume && Paths::isStrictlyInside(path, volume->Root)) {
        const QString relative = path.mid(volume->Root.size());
        TFileHandle folder;
        if (Beneath::openFolder(volume->Root, Paths::folderOf(relative), folder).Ok())
            (void)SafeFile::OpenAt(folder, Paths::fileNameOf(relative), SafeFile::TOpenKind::okTruncate, file);
    }
    // The root may have been unmounted between the check and the open.
    SafeFile::TFileInfo info;
    // A file whose device no longer matches the root's recorded device is dropped. A volume is
    // always present here, because the file is opened only when there is one.
    if (file.IsOpen() && (!SafeFile::Stat(file, info).Ok() || info.Dev != volume->RootId.Dev))
        file.Reset();
    if (!file.IsOpen()) {
        FLastError = WinError::InvalidHandle;
        return false;
    }
    FLastError = WinError::Success;
    // The device is fetched once; every block uses that same device and its progress sink.
    const std::shared_ptr<IDriveDevice> device = GetDevice();
    QByteArray block(BlockSize, Qt::Uninitialized);
    bool stopped = false;
    int64_t uncheckedBytes = 0;
    while (!Stream.atEnd()) {
        const qint64 n = Stream.read(block.data(), BlockSize);
        if (n < 0) {
            stopped = true;
            break;
        }
        // The connection is checked only until it first succeeds. FPNDConnected then stays true on
        // the object, so later blocks and later calls skip the check.
        if (!FPNDConnected) {
            if (!device || !device->IsConnected()) {
                FLastError = WinError::DeviceNotConnected;
                stopped = true;
                break;
            }
            FPNDConnected = true;
        }
        if (WriteAll(file, block.constData(), size_t(n)) != 0) {
            FLastError = WinError::WriteFault;
            stopped = true;
            break;
        }
        // The drive is checked again every few MiB: a pulled medium stops the write at once.
        uncheckedBytes += n;
        // Counts bytes since the last check. Every TDriveRoot::CheckInterval bytes the volume must
        // still be live, or the write stops with NotReady.
        if (uncheckedBytes >= TDriveRoot::CheckInterval) {
            uncheckedBytes = 0;
            if (!Volumes::isLive(*volume)) {
                FLastError = WinError::NotReady;
                stopped = true;
                break;
            }
        }
        FProgressBytesTransferred += uint64_t(n);
        IProgress* sink = device ? device->GetOnDeviceProgress() : nullptr;
        // A zero total skips reporting, which avoids a division by zero. Example: 48 KiB done of
        // 96 KiB reports 50. The counter can pass the total, so the percentage is capped at 100.
        if (FProgressTotalBytes != 0 && sink) {
            bool aborted = false;
            sink->SetProgress(uint8_t(std::min<uint64_t>(100, FProgressBytesTransferred * 100 / FProgressTotalBytes)),
                              aborted);
            if (aborted) {
                FProgressCancel = true;
                FLastError = WinError::Cancelled;
                stopped = true;
                break;
            }
        }
        // A short read is taken as the end of the stream, without a further atEnd call.
        if (n < BlockSize)
            break;
    }
    // Success means the bytes are on the medium, not in the page cache of a card about to be pulled.
    if (!stopped && !SafeFile::Flush(file).Ok()) {
        FLastError = WinError::WriteFault;
        stopped = true;
    }
    // The handle is closed first, then the folder is flushed so the new entry reaches the medium
    // as well.
    file.Reset();
    if (!stopped && !SafeFile::FlushFolder(QFileInfo(FileName).path()).Ok()) {
        FLastError = WinError::WriteFault;
        stopped = true;
    }
    // A copy that stopped never reports 0, whatever stopped it.
    if (stopped && FLastError != WinError::WriteFault && FLastError != WinError::Cancelled &&
        FLastError != WinError::DeviceNotConnected && FLastError != WinError::NotReady)
        FLastError = WinError::Cancelled;
    // A failed read stops the copy with FLastError still at Success, which the mapping above turns
    // into Cancelled.
    return !stopped;
}
