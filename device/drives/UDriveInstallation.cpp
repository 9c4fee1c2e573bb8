#include "device/drives/UDriveInstallation.h"

#include "device/drives/UDriveRoot.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "device/install/UZipExtractor.h"
#include "foundation/UGuiInterfaces.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/USaturating.h"
#include "platform/UTextCodec1252.h"
#include "platform/UVolumes.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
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

    void FileStarting(const TZipItem& Item, const QString&) override {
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
            if (FDrive.GetLastError() == WinError::Success || FRecovered)
                FDrive.SetLastError(WinError::NotReady);
            return false;
        }
        return true;
    }

    // Only a file this install created is listed: the clean-up after a failure removes what is
    // listed, and a file that was there before (the user's, or replaced whole) is not the install's.
    void FileDone(const TZipItem& Item, const QString& FullPath, bool Created) override {
        if (Created)
            FDrive.AddToFileTransferList(FullPath);
        FDrive.SetProgressFilesTransferred(FDrive.GetProgressFilesTransferred() + 1);
        if (FOwner.FZipRetryOnce && Item.Name == FOwner.FZipLockedFileName)
            FRecovered = true;
    }

    bool Failed(const TZipItem& Item, int Code, bool Retried) override {
        // The first error is the one the installation reports, also when a retry then succeeds;
        // a later failure that ends the installation is reported itself, not the one overcome.
        if (FDrive.GetLastError() == WinError::Success || (FRecovered && !Retried)) {
            FDrive.SetLastError(Code);
            FRecovered = false;
        }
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

    // Whether the last failure was overcome by a retry that wrote the file.
    [[nodiscard]] bool Recovered() const { return FRecovered; }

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
    // A retried entry was written after all: its error no longer ends anything.
    bool FRecovered = false;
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
    // The archive is here now (a queued download had none when the install was asked for): what it
    // declares for each medium must fit into that medium's free room before anything is written.
    if (!RoomFor(archive.PlannedFiles())) {
        FRemovableDrive.SetLastError(WinError::DiskFull);
        return WinError::DiskFull;
    }

    TInstallEvents events(*this, device, archive.TotalBytes(), volume);
    const int extracted = archive.Extract(events);
    int result = FRemovableDrive.GetProgressCancel() ? WinError::Cancelled : FRemovableDrive.GetLastError();
    // An error a retry overcame does not stand for a later one that ended the installation.
    const bool overcome = events.Recovered() && extracted != WinError::Cancelled;
    if (extracted != WinError::Success && (result == WinError::Success || overcome)) {
        result = extracted;
        FRemovableDrive.SetLastError(result);
    }
    if (result == WinError::DiskFull) {
        // What a medium that ran out of room took of a package is no item, and it would only keep
        // the room the user needs: the files this install created go, then the folders made for
        // them. Files it replaced stay whole.
        archive.RemoveCreated();
        FRemovableDrive.ClearFileTransferList();
    } else if (result != WinError::Success) {
        archive.RemoveCreatedFolders();
    }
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

bool TRemoveableDriveInstallation::RoomFor(const QList<TZipPlannedFile>& Files) const {
    struct TMedium {
        int64_t Free = -1; // less the drive's reserve; -1 unknown, then nothing is checked
        uint64_t Kept = 0; // what the files written so far add for good
        uint64_t Peak = 0;
    };
    QHash<QString, TMedium> media; // by the volume's identity
    const std::optional<TVolume> own = FRemovableDrive.GetVolume();
    for (const TZipPlannedFile& file : Files) {
        const QString root = QDir::cleanPath(file.Root);
        const std::optional<TVolume> volume = Volumes::volumeOf(root);
        if (!volume)
            continue;
        auto it = media.find(volume->DeviceId);
        if (it == media.end()) {
            TMedium medium;
            int64_t total = -1, free = -1;
            if (own && own->DeviceId == volume->DeviceId)
                (void)FRemovableDrive.QuerySize(total, medium.Free);
            else if (Volumes::isLive(*volume) && Volumes::querySpace(*volume, total, free) && free >= 0)
                medium.Free = std::max<int64_t>(0, free - TRemovableDrive::Reserve);
            it = media.insert(volume->DeviceId, medium);
        }
        // A file replaced counts only what its successor adds; while the successor is written beside
        // it, though, both are there, so the whole of it has to fit on top of what is kept so far.
        uint64_t replaced = 0;
        if (const auto existing = Paths::findCaseInsensitive(root, file.Parts.join('/'))) {
            SafeFile::TFileInfo info;
            if (SafeFile::StatPath(*existing, info, SafeFile::TLastLink::llRefuse).Ok() &&
                info.Kind == TEntryKind::ekFile && info.Size > 0)
                replaced = uint64_t(info.Size);
        }
        it->Peak = std::max(it->Peak, SaturatingAdd(it->Kept, file.Size));
        it->Kept = SaturatingAdd(it->Kept, file.Size > replaced ? file.Size - replaced : 0);
    }
    for (const TMedium& medium : std::as_const(media))
        if (medium.Free >= 0 && medium.Peak > uint64_t(medium.Free))
            return false;
    return true;
}

TDriveOperations CreateDriveOperations(TRemovableDrive& Drive, TMediumTypeLocation Location) {
    return TDriveOperations{std::make_unique<TRemoveableDriveInstallation>(Drive, Location),
                            std::make_unique<TRemovableDriveFileOperation>(&Drive)};
}
