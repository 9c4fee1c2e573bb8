#include "backup/UBackupThreads.h"

#include "backup/UBackupSet.h"
#include "backup/UBackupSetFolder.h"
#include "backup/URegistryBackupSets.h"
#include "device/base/UInstallation.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "foundation/UGuiInterfaces.h"
#include "foundation/ULanguage.h"
#include "platform/UBeneath.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/UUiBridge.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>

namespace {

constexpr int Cancelled = 9000;

// The system's code of a failure that raised instead of answering, or a read/write fault when the
// system left none.
int codeOfException(int Fallback) {
    return errno != 0 ? errno : Fallback;
}

// The source's times go onto the copy. Through the file primitives rather than the device's time
// calls: those ask the global device state, which a copy from the PC side must not depend on.
std::optional<SafeFile::TFileTimes> readTimes(const QString& path) {
    TFileHandle file;
    SafeFile::TFileTimes times;
    if (!SafeFile::OpenPath(path, SafeFile::TOpenKind::okRead, file).Ok() || !SafeFile::Times(file, times).Ok())
        return std::nullopt;
    return times;
}

void keepTimes(const QString& path, const SafeFile::TFileTimes& times) {
    TFileHandle file;
    if (SafeFile::OpenPath(path, SafeFile::TOpenKind::okWriteExisting, file, SafeFile::TLastLink::llRefuse).Ok())
        (void)SafeFile::SetTimes(file, times.Access, times.Modified);
}

// One synchronised call carrying progress and text; true when the sink asked to stop.
bool reportToSinks(IProgress* Progress, IProgressInfo* ProgressInfo, uint8_t Percent, const QString& Text) {
    bool aborted = false;
    UiBridge::synchronize([&] {
        if (Progress)
            Progress->SetProgress(Percent, aborted);
        if (ProgressInfo)
            ProgressInfo->SetInfoText(Text, false);
    });
    return aborted;
}

std::mutex& fileHookLock() {
    static std::mutex lock;
    return lock;
}

TCopyFilesThread::TFileHook& fileHook() {
    static TCopyFilesThread::TFileHook hook;
    return hook;
}

} // namespace

namespace BackupProgress {

uint8_t percent(int64_t Done, int64_t Total, bool Finished) {
    if (Total <= 0)
        return Finished ? 100 : 0;
    const double value = std::nearbyint(100.0 * static_cast<double>(Done) / static_cast<double>(Total));
    return value >= 100.0 ? 100 : static_cast<uint8_t>(std::max(0.0, value));
}

uint8_t copyPercent(int64_t Bytes, int64_t TotalBytes, int64_t Files, int64_t TotalFiles, bool Finished) {
    if (Finished)
        return 100;
    const double total = static_cast<double>(std::max<int64_t>(TotalBytes, 0)) +
                         static_cast<double>(std::max<int64_t>(TotalFiles, 0)) * static_cast<double>(FileCost);
    if (total <= 0.0)
        return 0;
    const double done = static_cast<double>(std::clamp<int64_t>(Bytes, 0, std::max<int64_t>(TotalBytes, 0))) +
                        static_cast<double>(std::clamp<int64_t>(Files, 0, std::max<int64_t>(TotalFiles, 0))) *
                            static_cast<double>(FileCost);
    // 100 stands for the end alone: the last files and the flush still take their time.
    return static_cast<uint8_t>(std::clamp(std::nearbyint(100.0 * done / total), 0.0, 99.0));
}

} // namespace BackupProgress

void TCopyFilesThread::SetFileHook(TFileHook Hook) {
    const std::lock_guard guard(fileHookLock());
    fileHook() = std::move(Hook);
}

namespace {
std::function<void()>& goneHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

void TCopyFilesThread::SetGoneHook(std::function<void()> Hook) {
    const std::lock_guard guard(fileHookLock());
    goneHook() = std::move(Hook);
}

TCopyFilesThread::~TCopyFilesThread() {
    std::function<void()> hook;
    {
        const std::lock_guard guard(fileHookLock());
        hook = goneHook();
    }
    if (hook)
        hook();
}

int TCopyFilesThread::ReturnValue() const {
    std::lock_guard lock(CS);
    return FReturnValue;
}

QString TCopyFilesThread::LastErrorFileName() const {
    std::lock_guard lock(CS);
    return FLastErrorFileName;
}

int64_t TCopyFilesThread::TransferredBytes() const {
    std::lock_guard lock(CS);
    return FTransferredBytes;
}

bool TCopyFilesThread::StartedWriting() const {
    std::lock_guard lock(CS);
    return FStartedWriting;
}

void TCopyFilesThread::MarkStartedWriting() {
    std::lock_guard lock(CS);
    FStartedWriting = true;
}

void TCopyFilesThread::SetResult(int Code, const QString& FileName) {
    std::lock_guard lock(CS);
    FReturnValue = Code;
    FLastErrorFileName = FileName;
}

IFileOperation& TCopyFilesThread::FilesFor(const QString& Path) const {
    const QString path = Paths::includeTrailingDelimiter(QDir::cleanPath(Path));
    for (const TDriveFiles& drive : DriveFiles)
        if (drive.Files && !drive.Root.isEmpty() && path.startsWith(Paths::includeTrailingDelimiter(drive.Root)))
            return *drive.Files;
    return *FileOperation;
}

int TCopyFilesThread::FlushTargets(QString& FileName) {
    for (const QString& root : std::as_const(TargetRoots)) {
        // The drive's own flush checks that the drive is still the one written to.
        auto* files = dynamic_cast<TRemovableDriveFileOperation*>(&FilesFor(root));
        const int code = files ? files->FlushFileSystem(root) : TRemovableDriveFileOperation().FlushFileSystem(root);
        if (code != 0) {
            FileName = root;
            return code;
        }
    }
    return 0;
}

namespace {

// Whether Path lies below Root and the folder holding it is reached from Root without a link on the
// way: a folder that became a link after it was listed must not lead a deletion out of the device.
bool reachableBelow(const QString& Root, const QString& Path) {
    if (!Paths::isStrictlyInside(Path, Root))
        return false;
    const QString relative = QDir::cleanPath(Path).mid(Paths::includeTrailingDelimiter(QDir::cleanPath(Root)).size());
    TFileHandle folder;
    return Beneath::openFolder(Root, Paths::folderOf(relative), folder).Ok();
}

} // namespace

int TCopyFilesThread::DeleteReplaced(QString& FileName) {
    if (!DeleteAfterCopy.isEmpty() || !CleanRoots.empty())
        MarkStartedWriting();
    int first = 0;
    // Each folder that held a deleted file, with the root it lies in.
    QHash<QString, QString> holding;
    for (const QString& path : std::as_const(DeleteAfterCopy)) {
        const auto root = std::find_if(CleanRoots.begin(), CleanRoots.end(), [&path](const TCleanRoot& Root) {
            return Paths::isStrictlyInside(path, Root.DeviceRoot);
        });
        // Only inside a root the restore writes to, never through a link.
        const int code = root != CleanRoots.end() && reachableBelow(root->DeviceRoot, path)
                             ? FilesFor(path).DeleteFile(path)
                             : WinError::AccessDenied;
        if (code == WinError::NotReady) {
            FileName = path;
            return code;
        }
        if (code != 0 && first == 0) {
            first = code;
            FileName = path;
        }
        if (root == CleanRoots.end())
            continue;
        // Never the root itself nor anything above it.
        for (QString folder = Paths::excludeTrailingDelimiter(Paths::folderOf(path));
             Paths::isStrictlyInside(folder, root->DeviceRoot) && !holding.contains(folder);
             folder = Paths::excludeTrailingDelimiter(Paths::folderOf(folder)))
            holding.insert(folder, root->DeviceRoot);
    }
    // The folders that held deleted files go when that left them empty, each tried once, deeper
    // ones (longer paths) before the folders holding them.
    QStringList emptied = holding.keys();
    std::sort(emptied.begin(), emptied.end(),
              [](const QString& a, const QString& b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
    for (const QString& folder : std::as_const(emptied)) {
        if (!reachableBelow(holding.value(folder), folder))
            continue;
        if (const int code = FilesFor(folder).RemoveEmptyFolder(folder); code == WinError::NotReady) {
            FileName = folder;
            return code;
        }
    }
    for (const TCleanRoot& root : CleanRoots) {
        IFileOperation& files = FilesFor(root.DeviceRoot);
        const int code =
            BackupFiles::CopyDirectoryTree(root.BackupRoot, root.DeviceRoot, [&files](const QString& Folder) {
                return files.ForceDirectories(Folder, Folder);
            });
        if (code != 0) {
            FileName = root.DeviceRoot;
            return code;
        }
    }
    return first;
}

bool TCopyFilesThread::Report(int64_t Transferred, int64_t FilesDone, bool Finished) {
    {
        std::lock_guard lock(CS);
        FTransferredBytes = Transferred;
    }
    const uint8_t percent =
        BackupProgress::copyPercent(Transferred, TotalBytes, FilesDone, static_cast<int64_t>(FListed.size()), Finished);
    const QString text = InfoText.arg(FormatByteSizeDecimals(Transferred, 2),
                                      FormatByteSizeDecimals(std::max<int64_t>(TotalBytes, 0), 2));
    return reportToSinks(Progress, ProgressInfo, percent, text);
}

void TCopyFilesThread::Execute() {
    SetResult(0, {});
    if ((!Files && Roots.empty()) || !FileOperation)
        return;
    if (Files)
        FListed = *Files;
    // One flush of each target at the end instead of one per file and folder.
    TFlushBatch batch;
    // Whatever was written is flushed, also when the work stops early.
    const auto stop = [this](int Code, const QString& FileName) {
        SetResult(Code, FileName);
        if (StartedWriting()) {
            QString ignored;
            (void)FlushTargets(ignored);
        }
    };
    for (const TCopyRoot& root : Roots) {
        MarkStartedWriting();
        IFileOperation& files = FilesFor(root.TargetRoot);
        // One listing gives the folders to make and the files to copy.
        QStringList folders;
        const TListResult listed =
            BackupFiles::CollectFileTransfers(root.SourceRoot, root.TargetRoot, root.Exclusions, FListed, &folders);
        // A tree that cannot be listed because its drive went is a drive not ready; so is a tree
        // whose drive went while it was listed.
        const auto* drive = dynamic_cast<const TRemovableDriveFileOperation*>(&FilesFor(root.SourceRoot));
        const int gone = drive ? drive->CheckDrive(root.SourceRoot) : 0;
        if (!listed.Ok() || gone != 0)
            return stop(gone != 0 ? gone : listed.Code, listed.Ok() ? root.SourceRoot : listed.FileName);
        if (const int code =
                BackupFiles::MakeFolders(folders, root.SourceRoot, root.TargetRoot,
                                         [this, &files](const QString& Folder) {
                                             const int made = files.ForceDirectories(Folder, Folder);
                                             if (made == 0)
                                                 FMadeFolders.insert(Paths::includeTrailingDelimiter(Folder));
                                             return made;
                                         });
            code != 0)
            return stop(code, root.TargetRoot);
    }
    if (const int code = CopyAll(); code != 0)
        return stop(code, LastErrorFileName());
    QString name;
    if (const int code = FlushTargets(name); code != 0)
        return stop(code, name);
    // A restore's delete phase, flushed in its turn before success is reported.
    if (!DeleteAfterCopy.isEmpty() || !CleanRoots.empty()) {
        const int deleted = DeleteReplaced(name);
        QString flushName;
        const int flushed = FlushTargets(flushName);
        if (deleted == WinError::NotReady || (deleted == 0 && flushed != 0)) {
            SetResult(deleted != 0 ? deleted : flushed, deleted != 0 ? name : flushName);
            return;
        }
        if (deleted != 0)
            SetResult(deleted, name);
    }
    // The last report shows the total as transferred, whatever was copied.
    (void)Report(TotalBytes, static_cast<int64_t>(FListed.size()), true);
}

int TCopyFilesThread::CopyAll() {
    const std::vector<TFileTransfer>* files = &FListed;
    using Clock = std::chrono::steady_clock;
    auto lastReport = Clock::now();
    int lastPercent = -1;
    int64_t transferred = 0;
    QString lastFolder;
    std::optional<TReplaceReadOnly> replaceReadOnly;
    if (MakeTargetsWritable)
        replaceReadOnly.emplace();
    for (std::size_t i = 0; i < files->size(); ++i) {
        const TFileTransfer& transfer = (*files)[i];
        if (TFileHook hook = [] {
                const std::lock_guard guard(fileHookLock());
                return fileHook();
            }())
            hook(transfer, [this] { return Terminated(); });
        IFileOperation& sourceFiles = FilesFor(transfer.SourcePath);
        IFileOperation& targetFiles = FilesFor(transfer.TargetPath);
        std::unique_ptr<QIODevice> stream;
        int code = 0;
        errno = 0;
        try {
            code = sourceFiles.ReadFile(transfer.SourcePath, stream, nullptr);
        } catch (...) {
            code = codeOfException(WinError::ReadFault);
        }
        if (code != 0 || !stream) {
            SetResult(code != 0 ? code : WinError::ReadFault, transfer.SourcePath);
            return ReturnValue();
        }
        if (i == 0)
            MarkStartedWriting();
        const QString folder = Paths::includeTrailingDelimiter(Paths::folderOf(transfer.TargetPath));
        if (folder != lastFolder && !FMadeFolders.contains(folder)) {
            // Other failures show in the write that follows; a drive gone ends the copy here.
            const int made = targetFiles.ForceDirectories(folder, folder);
            if (made == WinError::NotReady) {
                SetResult(made, transfer.TargetPath);
                return made;
            }
            if (made == 0)
                FMadeFolders.insert(folder);
        }
        lastFolder = folder;
        // The source's times as the drive's read found them as it opened the file, else read now
        // (before the copy reads the file). The drive's write sets them on the new file before it
        // takes its name; where the write cannot, they are set afterwards.
        const SafeFile::TFileInfo* opened = TRemovableDriveFileOperation::OpenedInfo(*stream);
        std::optional<SafeFile::TFileTimes> times;
        if (opened) {
            times.emplace();
            times->Access = opened->Accessed;
            times->Modified = opened->Modified;
        } else {
            times = readTimes(transfer.SourcePath);
        }
        if (MakeTargetsWritable && !targetFiles.ReplacesReadOnly()) {
            // The same test as the write's own: the owner write bit, whoever runs the program. A
            // drive's write does this itself under the copy's TReplaceReadOnly, with the look at the
            // target it makes anyway.
            SafeFile::TFileInfo target;
            if (SafeFile::StatPath(transfer.TargetPath, target, SafeFile::TLastLink::llRefuse).Ok() &&
                target.Kind == TEntryKind::ekFile && !target.OwnerCanWrite())
                QFile::setPermissions(transfer.TargetPath,
                                      QFile::permissions(transfer.TargetPath) | QFileDevice::WriteOwner);
        }
        errno = 0;
        bool timesKept = false;
        try {
            code = targetFiles.WriteFileKeepingTimes(transfer.TargetPath, *stream, timesKept);
        } catch (...) {
            code = codeOfException(WinError::WriteFault);
        }
        if (code != 0) {
            SetResult(code, transfer.TargetPath);
            return code;
        }
        if (times && !timesKept)
            keepTimes(transfer.TargetPath, *times);
        transferred += opened ? opened->Size : stream->size();
        stream.reset();

        const bool last = i + 1 == files->size();
        const auto copied = static_cast<int64_t>(i + 1);
        const int percent =
            BackupProgress::copyPercent(transferred, TotalBytes, copied, static_cast<int64_t>(files->size()), false);
        if (last || percent != lastPercent || Clock::now() - lastReport >= std::chrono::milliseconds(100)) {
            lastPercent = percent;
            lastReport = Clock::now();
            if (Report(transferred, copied, false) || Terminated()) {
                SetResult(Cancelled, {});
                return Cancelled;
            }
        } else if (Terminated()) {
            SetResult(Cancelled, {});
            return Cancelled;
        }
    }
    return 0;
}

int TDeleteBackupSetsThread::ReturnValue() const {
    std::lock_guard lock(CS);
    return FReturnValue;
}

int TDeleteBackupSetsThread::TotalFilesCount() const {
    std::lock_guard lock(CS);
    return FTotalFilesCount;
}

QList<TRemovalRefusal> TDeleteBackupSetsThread::Refusals() const {
    std::lock_guard lock(CS);
    return FRefusals;
}

namespace {

// The folders of every set record, each record named by its serial and key.
struct TRecordFolders {
    QString Serial;
    QString Key;
    QStringList Folders;
};

std::vector<TRecordFolders> recordFolders() {
    std::vector<TRecordFolders> records;
    TRegistryBackupSets all{QString()};
    for (TBackupSet* set = all.First(); set; set = all.HasNext() ? all.Next() : nullptr) {
        QStringList folders;
        for (const QString& path : {set->PathFlash(), set->PathSDCard()})
            if (!path.isEmpty())
                folders << path;
        records.push_back({set->SerialNumber(), set->RegistryKeyName(), folders});
    }
    return records;
}

// The folders of every record but the set's own.
QStringList othersOf(const std::vector<TRecordFolders>& Records, const TBackupSet& Set) {
    QStringList others;
    for (const TRecordFolders& record : Records)
        if (record.Serial.compare(Set.SerialNumber(), Qt::CaseInsensitive) != 0 ||
            record.Key.compare(Set.RegistryKeyName(), Qt::CaseInsensitive) != 0)
            others << record.Folders;
    return others;
}

} // namespace

bool TDeleteBackupSetsThread::Report(int Done, int Total, bool Finished) {
    const uint8_t percent = BackupProgress::percent(Done, Total, Finished);
    const QString text = InfoText.arg(QString::number(Done), QString::number(Total));
    return reportToSinks(Progress, ProgressInfo, percent, text);
}

void TDeleteBackupSetsThread::Execute() {
    if (!AvailableBackupSets || BackupSetsToDelete.empty())
        return;
    // What every record names, read where the store is used: no set's removal reaches another's.
    std::vector<TRecordFolders> records;
    UiBridge::synchronize([&records] { records = recordFolders(); });
    struct TSetFiles {
        TBackupSet* Set;
        std::unique_ptr<TBackupSetFolder> Folder;
        TBackupSetFolder::TEntries Entries;
    };
    std::vector<TSetFiles> gathered;
    QList<TRemovalRefusal> refusals;
    int total = 0;
    int result = 0;
    for (TBackupSet* set : BackupSetsToDelete) {
        TSetFiles entry{set, std::make_unique<TBackupSetFolder>(), {}};
        const TBackupSetFolder::TRefusal refusal = entry.Folder->Open(*set, othersOf(records, *set));
        if (refusal == TBackupSetFolder::TRefusal::rfNone) {
            if (entry.Folder->List(entry.Entries) != 0)
                result = 2;
        } else if (refusal != TBackupSetFolder::TRefusal::rfMissing) {
            result = 2;
            refusals.append(
                {Paths::excludeTrailingDelimiter(entry.Folder->Path()), TBackupSetFolder::RefusalText(refusal)});
            entry.Folder.reset();
        }
        total += entry.Entries.Files.size();
        gathered.push_back(std::move(entry));
    }
    {
        std::lock_guard lock(CS);
        FTotalFilesCount = total;
        FRefusals = refusals;
    }
    if (OnGetFilesFinished)
        UiBridge::synchronize([this] { OnGetFilesFinished(this); });

    int done = 0;
    // One report per percent, not per file: a set of many small files is removed at the pace of
    // the disk, not of round trips to the user-interface thread. A stop is seen after every file.
    int lastPercent = -1;
    for (TSetFiles& entry : gathered) {
        for (const QString& file : std::as_const(entry.Entries.Files)) {
            if (entry.Folder->DeleteFile(file) != 0)
                result = 2;
            ++done;
            const int percent = BackupProgress::percent(done, total, false);
            const bool report = percent != lastPercent;
            lastPercent = percent;
            if ((report && Report(done, total, false)) || Terminated()) {
                std::lock_guard lock(CS);
                FReturnValue = 9000;
                return;
            }
        }
        // Only the set's own folders go, deepest first, each only when empty; then its folder and
        // the serial folder when nothing else is left in them. Never anything above.
        if (entry.Folder && !entry.Folder->RemoveEmptied(entry.Entries))
            result = 2;
        // The store is used on the user-interface thread only.
        TBackupSet* set = entry.Set;
        auto store = AvailableBackupSets;
        UiBridge::synchronize([store, set] { (void)store->RemoveBackupSet(set); });
    }
    (void)Report(total, total, true);
    std::lock_guard lock(CS);
    FReturnValue = result;
}
