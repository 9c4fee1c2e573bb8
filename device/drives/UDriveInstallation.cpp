#include "device/drives/UDriveInstallation.h"

#include "device/drives/UDriveRoot.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "device/install/UZipExtractor.h"
#include "foundation/UGuiInterfaces.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/UTextCodec1252.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

// The archive's events during Install, acting on the drive's state as the installation asks.
class TInstallEvents : public IZipExtractEvents {
public:
    TInstallEvents(TRemoveableDriveInstallation& Installation, const std::shared_ptr<IDriveDevice>& Device,
                   uint64_t TotalBytes, const TDriveRoot& Volume)
        : FOwner(Installation), FDrive(Installation.FRemovableDrive), FDevice(Device), FTotalBytes(TotalBytes),
          FVolume(Volume) {}

    // A card pulled (or its folder moved away) halfway takes nothing more: the folders opened so far
    // would follow a renamed folder, so the drive's root path must still name the volume opened.
    int BeforeEntry(const TZipItem&) override { return FVolume.Check(); }

    void FileStarting(const TZipItem& Item, const QString& FullPath) override {
        FDrive.AddToFileTransferList(FullPath);
        if (!QFileInfo::exists(FullPath))
            FCreated << FullPath;
        // A retry belongs to the entry it was granted for.
        if (Item.Name != FOwner.FZipLockedFileName) {
            FOwner.FZipRetryOnce = false;
            FOwner.FZipLockedFileName.clear();
        }
    }

    bool Progress(uint64_t BytesDone) override {
        FDrive.SetProgressBytesTransferred(BytesDone);
        if (FDrive.GetProgressCancel() || !Report(BytesDone))
            return false;
        // Checked after every block: a file being written when the card goes is not finished
        // into wherever its folder went.
        if (!FVolume.StillThere()) {
            if (FDrive.GetLastError() == WinError::Success)
                FDrive.SetLastError(WinError::NotReady);
            return false;
        }
        return true;
    }

    void FileDone(const TZipItem&) override {
        FDrive.SetProgressFilesTransferred(FDrive.GetProgressFilesTransferred() + 1);
    }

    bool Failed(const TZipItem& Item, int Code, bool Retried) override {
        // The first error is the one the installation reports, also when a retry then succeeds.
        if (FDrive.GetLastError() == WinError::Success)
            FDrive.SetLastError(Code);
        if (Retried || Code == WinError::DiskFull)
            return false;
        // A file that may not be opened (read-only, or held by someone) is tried once more; it is
        // then written beside the old one and renamed over it.
        const bool locked = Code == WinError::AccessDenied || FDrive.GetLastError() == WinError::SharingViolation;
        if (locked && !FOwner.FZipRetryOnce && Item.Name != FOwner.FZipLockedFileName) {
            FOwner.FZipRetryOnce = true;
            FOwner.FZipLockedFileName = Item.Name;
            return true;
        }
        return false;
    }

    // Removes the files this install created (files it replaced stay): what a medium that ran out
    // of room took of a package is no item, and it would only keep the room the user needs.
    void RemoveCreated() {
        for (const QString& file : std::as_const(FCreated))
            (void)SafeFile::RemovePath(file);
        FCreated.clear();
    }

private:
    // The overall percentage to the device's sink when it changed; false when the sink aborted.
    bool Report(uint64_t BytesDone) {
        if (FTotalBytes == 0)
            return true;
        // Bounded in floating point before it becomes an int: the bytes written never pass the
        // declared total, but nothing here relies on it.
        const int percent =
            int(std::clamp(std::nearbyint(double(BytesDone) * 100.0 / double(FTotalBytes)), 0.0, 100.0));
        IProgress* sink = FDevice->GetOnDeviceProgress();
        if (percent == FLastPercent || !sink)
            return true;
        FLastPercent = percent;
        bool aborted = false;
        sink->SetProgress(uint8_t(percent), aborted);
        if (aborted) {
            FDrive.SetLastError(WinError::Cancelled);
            FDrive.SetProgressCancel(true);
            return false;
        }
        return true;
    }

    TRemoveableDriveInstallation& FOwner;
    TRemovableDrive& FDrive;
    std::shared_ptr<IDriveDevice> FDevice;
    uint64_t FTotalBytes;
    const TDriveRoot& FVolume;
    int FLastPercent = -1;
    QStringList FCreated;
};

TRemoveableDriveInstallation::TRemoveableDriveInstallation(TRemovableDrive& RemovableDrive,
                                                           TMediumTypeLocation MediumTypeLocation)
    : FRemovableDrive(RemovableDrive), FMediumTypeLocation(MediumTypeLocation) {}

int TRemoveableDriveInstallation::Install(const QString& ZipFile, const QString& Password, const QString& AnywherePath,
                                          bool) {
    if (ZipFile.isEmpty() || !QFileInfo(ZipFile).isFile())
        return WinError::FileNotFound;
    // Installing onto an SD card needs the device too: it is what the card is prepared for.
    const std::shared_ptr<IDriveDevice> device = FRemovableDrive.GetDevice();
    if (!device || !device->IsConnected())
        return WinError::Timeout;
    // A medium pulled since the drive object was made may leave a bare mount folder on the system
    // disk under the same path; nothing is written there. The root held open from here on is the
    // volume the drive names (checked on both sides of the open), and every entry checks it again.
    TDriveRoot volume;
    const std::optional<TVolume> drive = FRemovableDrive.GetVolume();
    if (!drive || volume.Open(*drive) != WinError::Success)
        return WinError::NotReady;
    FRemovableDrive.SetLastError(WinError::Success);
    FRemovableDrive.ClearFileTransferList();
    FZipRetryOnce = false;
    FZipLockedFileName.clear();

    TZipExtractor archive(ZipFile, Cp1252::encode(Password));
    archive.SetWriteFunction(FWrite);
    if (archive.OpenResult() != WinError::Success) {
        FRemovableDrive.SetLastError(archive.OpenResult());
        return archive.OpenResult();
    }
    // The archive is here now (a queued download had none when the install was asked for): what it
    // declares must fit into the medium's free room before anything is written.
    int64_t capacity = 0, available = 0;
    if (FRemovableDrive.QuerySize(capacity, available) && available >= 0 &&
        archive.TotalBytes() > uint64_t(available)) {
        FRemovableDrive.SetLastError(WinError::DiskFull);
        return WinError::DiskFull;
    }
    FRemovableDrive.SetProgressCancel(false);
    FRemovableDrive.SetProgressTotalFiles(archive.FileCount());
    FRemovableDrive.SetProgressFilesTransferred(0);
    FRemovableDrive.SetProgressTotalBytes(archive.TotalBytes());
    FRemovableDrive.SetProgressBytesTransferred(0);

    QString base = Paths::excludeTrailingDelimiter(QDir::cleanPath(AnywherePath));
    // A base folder that does not exist yet (the first package of its kind on a card) is made below
    // the drive's root like the package's own folders.
    QStringList baseParts;
    const QString driveRoot = Paths::includeTrailingDelimiter(FRemovableDrive.GetRoot());
    if (!QFileInfo(base).isDir() && driveRoot != QStringLiteral("/") && base.startsWith(driveRoot)) {
        baseParts = base.mid(driveRoot.size()).split('/', Qt::SkipEmptyParts);
        base = Paths::excludeTrailingDelimiter(driveRoot);
    }
    const int planned = archive.Plan([&](const TZipItem& Item) -> std::optional<TZipDestination> {
        QString dir, rootDir;
        if (FRemovableDrive.SubstPath(Item.Parts.join('\\'), dir, rootDir)) {
            const QString root = rootDir.isEmpty() ? QStringLiteral("/") : rootDir;
            const QString prefix = Paths::includeTrailingDelimiter(root);
            if (!dir.startsWith(prefix))
                return std::nullopt;
            return TZipDestination{root, dir.mid(prefix.size()).split('/', Qt::SkipEmptyParts)};
        }
        if (AnywherePath.isEmpty() || !base.startsWith('/'))
            return std::nullopt;
        return TZipDestination{base, baseParts + Item.Parts};
    });
    if (planned != WinError::Success) {
        FRemovableDrive.SetLastError(planned);
        return planned;
    }

    TInstallEvents events(*this, device, archive.TotalBytes(), volume);
    const int extracted = archive.Extract(events);
    int result = FRemovableDrive.GetProgressCancel() ? WinError::Cancelled : FRemovableDrive.GetLastError();
    if (result == WinError::Success && extracted != WinError::Success) {
        result = extracted;
        FRemovableDrive.SetLastError(result);
    }
    if (result == WinError::DiskFull)
        events.RemoveCreated();
    if (result == WinError::Success) {
        // Flushing a volume that is gone would report its data as safe.
        result = volume.StillThere() ? archive.Flush() : WinError::NotReady;
        FRemovableDrive.SetLastError(result);
    }
    if (result == WinError::Success) {
        if (IProgress* sink = device->GetOnDeviceProgress()) {
            bool aborted = false;
            sink->SetProgress(100, aborted);
        }
    }
    return result;
}

TDriveOperations CreateDriveOperations(TRemovableDrive& Drive, TMediumTypeLocation Location) {
    return TDriveOperations{std::make_unique<TRemoveableDriveInstallation>(Drive, Location),
                            std::make_unique<TRemovableDriveFileOperation>(&Drive)};
}
