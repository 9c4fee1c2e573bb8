// Removal, space and moves of an installed item by its uninstall rules.
#include "device/drives/UDriveInstallation.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "device/install/UControllers.h"
#include "device/install/UUninstall.h"
#include "platform/UBeneath.h"
#include "platform/UPaths.h"
#include "platform/UVolumes.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The local folder scan, kept inside the storage roots the rules name: each folder is listed by
// the scanner of the deepest root holding it, so nothing outside those roots is ever listed.
class TRootsScanner : public IDirectoryScanner {
public:
    // Roots that are empty or not absolute get no scanner; each kept root is cleaned and given a
    // trailing "/", so the root "/m/card" never claims the folder "/m/cardX".
    explicit TRootsScanner(const QStringList& Roots) {
        for (const QString& root : Roots)
            if (!root.isEmpty() && root.startsWith('/'))
                FScanners.append({Paths::includeTrailingDelimiter(QDir::cleanPath(root)), TStorageScanner(root)});
        // Longest root first, so the first match in ScanDirectory is the deepest root holding the
        // folder: with roots "/m/card/" and "/m/card/Apps/", the folder "/m/card/Apps/x" goes to
        // the second scanner.
        std::sort(FScanners.begin(), FScanners.end(),
                  [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    }
    // A folder below none of the roots is not listed at all; DirList and FileList stay as the
    // caller passed them.
    void ScanDirectory(const QString& Dir, bool Recursive, QList<TScannedDirectory>& DirList,
                       QList<TScannedFile>& FileList, int Tag) override {
        // The trailing delimiter lets a folder that is itself a root match that root's entry.
        const QString dir = Paths::includeTrailingDelimiter(QDir::cleanPath(Dir));
        for (auto& [root, scanner] : FScanners)
            if (dir.startsWith(root))
                return scanner.ScanDirectory(Dir, Recursive, DirList, FileList, Tag);
    }

private:
    // Each cleaned root (ending in "/") with its own scanner, sorted longest root first.
    QList<std::pair<QString, TStorageScanner>> FScanners;
};

// Case-insensitive, with trailing delimiters made equal first, so "/A/B" and "/a/b/" count as one
// folder.
bool sameFolder(const QString& A, const QString& B) {
    return Paths::includeTrailingDelimiter(A).compare(Paths::includeTrailingDelimiter(B), Qt::CaseInsensitive) == 0;
}

bool liesWithin(const QString& File, const QString& Root) {
    // A plain case-insensitive prefix test on the strings as given; nothing is cleaned here, so
    // both sides must come in the same form.
    return File.startsWith(Root, Qt::CaseInsensitive);
}

// The folder of a "delete when empty" entry below Root; empty when there is no such root or the
// entry would leave it.
QString folderBelow(const QString& Root, const QString& Directory) {
    // Without a root the entry is dropped rather than resolved against some other folder.
    if (Root.isEmpty())
        return {};
    // joinRelative gives nothing for an entry that would leave Root; that becomes the empty string
    // the callers skip.
    return Paths::joinRelative(Paths::includeTrailingDelimiter(Root), Directory).value_or(QString());
}

// Only the paths are kept; the scanned sizes are dropped.
QStringList pathsOf(const QList<TScannedFile>& Files) {
    QStringList paths;
    for (const TScannedFile& f : Files)
        paths << f.Path;
    return paths;
}
} // namespace

QList<TScannedFile> TRemoveableDriveInstallation::FilesToDelete(const TUninstall& Rules, bool Remote,
                                                                bool IgnoreAsSoftware) {
    // One scanner covers all four roots the rules name, so no file outside them can be listed.
    TRootsScanner scanner({Rules.AnyWherePath(), Rules.SDCardPath(), Rules.SoftwarePath(), Rules.InternalFlashPath()});
    // The device's scan exists only while there is a device object; both list the local storages.
    const TUninstallScanners scanners{FRemovableDrive.GetDevice() ? &scanner : nullptr, &scanner};
    // The result code of GetFilesToDelete is ignored; whatever files it collected are returned.
    QList<TScannedFile> files;
    (void)Rules.GetFilesToDelete(files, Remote, IgnoreAsSoftware, scanners);
    return files;
}

// -1 when there are no rules; otherwise the first failing pass's code.
int TRemoveableDriveInstallation::Uninstall(const TUninstall* UninstallInformation, const QString& AnywherePath) {
    if (!UninstallInformation)
        return -1;
    const TUninstall& rules = *UninstallInformation;
    const std::shared_ptr<IDriveDevice> device = FRemovableDrive.GetDevice();
    const QString flash = device ? device->GetInternalFlashPath() : QString();
    QString software = device ? device->GetSubstDirSoftware() : QString();
    // When the device's software folder is its SD card folder, software entries are resolved
    // against this drive's own root instead.
    if (device && !software.isEmpty() && sameFolder(software, device->GetSDCardPath()))
        software = FRemovableDrive.GetRoot();

    const QStringList files = pathsOf(FilesToDelete(rules, false, false));
    QStringList folders;
    for (int i = 0; i < rules.DeleteEmptyDirs().Count(); ++i) {
        const TDirectoryItem& item = *rules.DeleteEmptyDirs().GetItem(i);
        const QString root = item.StorageAsString(flash, FRemovableDrive.GetRoot(), AnywherePath, software);
        if (const QString folder = folderBelow(root, item.Directory()); !folder.isEmpty())
            folders << folder;
    }
    // A failing local pass ends the removal; the second pass never runs.
    if (const int rc = FRemovableDrive.DeleteFilesLocally(files, folders); rc != WinError::Success)
        return rc;

    // Software installed on the flash is removed a second time through the device itself. Without a
    // device object there is neither a flash nor a software root (both are empty, not the same
    // folder), and the local pass above is the whole removal: what it deleted counts as deleted.
    const bool throughDevice = device && software == flash;
    // Scanned anew, since the first pass has already deleted files; Remote is set only for the
    // pass through the device.
    const QStringList again = pathsOf(FilesToDelete(rules, throughDevice, false));
    return throughDevice ? FRemovableDrive.DeleteFilesThroughDevice(again, folders)
                         : FRemovableDrive.DeleteFilesLocally(again, folders);
}

int64_t TRemoveableDriveInstallation::GetFreeableSpace(const TUninstall* UninstallInformation,
                                                       const QString& AnywherePath, bool) {
    if (!UninstallInformation)
        return 0;
    int64_t sum = 0;
    // The sizes are summed only while every file lies within AnywherePath; the first that does not
    // ends the sum with NotSupported.
    for (const TScannedFile& file : FilesToDelete(*UninstallInformation, false, false)) {
        if (!liesWithin(file.Path, AnywherePath))
            return WinError::NotSupported;
        sum += file.Size;
    }
    return sum;
}

int64_t TRemoveableDriveInstallation::GetTotalSizeToMove(const TUninstall* UninstallInformation, TPathList& FileList,
                                                         const QString& AnywherePath, bool, bool ignoreAsSoftware) {
    // Cleared first, so a missing rules object leaves an empty list and a result of 0.
    FileList.Clear();
    if (!UninstallInformation)
        return 0;
    const QList<TScannedFile> files = FilesToDelete(*UninstallInformation, false, ignoreAsSoftware);
    // The list is filled with every file before the range check below, so a refused move still
    // reports all of them.
    for (const TScannedFile& file : files)
        FileList.Add(file.Path, file.Size);
    int64_t sum = 0;
    for (const TScannedFile& file : files) {
        if (!liesWithin(file.Path, AnywherePath))
            return WinError::NotSupported;
        sum += file.Size;
    }
    return sum;
}

int TRemoveableDriveInstallation::Move(const TUninstall* UninstallInformation, const QString& AnywherePath,
                                       const QString& DestinationAnywherePath,
                                       IFileOperation* DestinationFileOperations) {
    const std::shared_ptr<IDriveDevice> device = FRemovableDrive.GetDevice();
    if (!device || !device->IsConnected())
        return WinError::Timeout;
    if (!UninstallInformation || !DestinationFileOperations)
        return WinError::InvalidParameter;
    // The device's error and cancel flag are reset so that nothing left from an earlier operation
    // counts for this one.
    device->SetLastError(WinError::Success);
    device->SetProgressCancel(false);
    const QList<TScannedFile> files = FilesToDelete(*UninstallInformation, false, true);
    // Checked before anything is copied: a move must not copy files it then refuses to delete.
    for (const TScannedFile& file : files)
        if (!liesWithin(file.Path, AnywherePath))
            return WinError::NotSupported;

    // One progress partition per file copied, plus one for the deletion phase.
    TProgressController controller(device->GetOnDeviceProgress(), uint32_t(files.size() + 1));
    FProgressController = &controller;
    struct TReset {
        IProgressController*& Field;
        // Clears FProgressController on every return path, so the pointer never outlives the local
        // controller.
        ~TReset() { Field = nullptr; }
    } reset{FProgressController};

    // Copies go to the medium once, at the end; a failure takes back what this move created there.
    TFlushBatch batch;
    QStringList created;
    // Deletes only files this move created; files that existed and were overwritten stay as
    // written. It returns rc so that each failure can end in one line.
    auto undo = [&](int rc) {
        for (const QString& file : std::as_const(created))
            (void)DestinationFileOperations->DeleteFile(file);
        return rc;
    };
    for (const TScannedFile& file : files) {
        const auto volume = Volumes::volumeOf(file.Path);
        // The path relative to its volume's root: "/m/card/Maps/a.img" on the root "/m/card/"
        // gives "Maps/a.img", written below DestinationAnywherePath.
        const QString relative = volume ? file.Path.mid(volume->Root.size()) : QString();
        const auto target = Paths::joinRelative(Paths::includeTrailingDelimiter(DestinationAnywherePath), relative);
        if (relative.isEmpty() || !target)
            return undo(WinError::NotSupported);
        if (const int rc =
                DestinationFileOperations->ForceDirectories(DestinationAnywherePath, Paths::folderOf(*target));
            rc != WinError::Success)
            return undo(rc);
        QFile source(file.Path);
        if (!source.open(QIODevice::ReadOnly))
            return undo(QFileInfo::exists(file.Path) ? WinError::AccessDenied : WinError::FileNotFound);
        // Checked before writing, so an overwritten destination file is never deleted by undo.
        const bool existed = DestinationFileOperations->FileExists(*target);
        if (!existed)
            created << *target;
        if (const int rc = DestinationFileOperations->WriteFile(*target, source, &controller); rc != WinError::Success)
            return undo(rc);
        controller.NextPartition();
    }
    // All copies reach the medium before any source is deleted; if that fails, the sources stay
    // and the copies are taken back.
    if (const int rc = batch.Flush(DestinationAnywherePath); rc != WinError::Success)
        return undo(rc);

    const QString root = FRemovableDrive.GetRoot();
    const int n = int(files.size());
    for (int i = 0; i < n; ++i) {
        const QString path = QDir::cleanPath(files[i].Path);
        // Only files strictly inside the drive's root are deleted, through that root; each
        // deletion's failure is ignored.
        if (!root.isEmpty() && Paths::isStrictlyInside(path, root))
            (void)Beneath::deleteFile(root, path.mid(root.size()));
        bool aborted = false;
        // Percent of files handled, e.g. n = 4 and i = 1 give 50; the loop does not run when n is
        // 0.
        controller.SetProgress(uint8_t((i + 1) * 100 / n), aborted);
        if (aborted)
            return WinError::Cancelled;
    }
    for (int i = 0; i < UninstallInformation->DeleteEmptyDirs().Count(); ++i) {
        // Empty folders are taken below the source AnywherePath and removed only when they lie
        // inside the drive's root.
        const QString folder =
            folderBelow(AnywherePath, UninstallInformation->DeleteEmptyDirs().GetItem(i)->Directory());
        if (!root.isEmpty() && Paths::isStrictlyInside(folder, root))
            (void)Beneath::removeFolder(root, QDir::cleanPath(folder).mid(root.size()));
    }
    (void)device->UpdateProgress(QString(), n, n, 100, false);
    return WinError::Success;
}
