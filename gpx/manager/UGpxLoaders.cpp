/*
 * Runs the two background jobs of the GPX manager: listing and opening the GPX files of the
 * device's folders and the PC folder, and reading the points of one file's tracks and routes. The
 * list thread fills only its own FGpxFiles, taking flash files, then card files, then PC files,
 * and checks Terminated between files so a superseded run stops early. The details thread walks
 * the tracks and then the routes. Each path reports back through SetProgress and NextPartition,
 * which forward to the user-interface thread by Synchronize. FAborted latches once termination is
 * seen and skips every later path.
 */
#include "gpx/manager/UGpxLoaders.h"

#include "device/hardware/UProductConfiguration.h"
#include "foundation/UFileRoutines.h"
#include "foundation/USystemRoutines.h"
#include "gpx/manager/UGpxDeviceAccess.h"
#include "platform/UAtomicReplace.h"
#include "platform/UBeneath.h"
#include "platform/UPaths.h"

#include <QDir>

namespace {
// The GPX files of one folder below Root; the hidden siblings that saves of a dead process left
// there go first. Those are looked for only in the folder reached from Root without following a
// link: a folder that is a link, or lies behind one, keeps what it holds.
void listGpxFiles(const QString& Root, const QString& Folder, QStringList& Files) {
    if (Folder.isEmpty())
        return;
    // The trailing delimiter makes the strict-inside test and the cut below fall on a folder
    // boundary: root "/a/" and folder "/a/b/c" give "b/c" to open beneath the root.
    const QString root = Paths::includeTrailingDelimiter(QDir::cleanPath(Root));
    const QString folder = QDir::cleanPath(Folder);
    TFileHandle handle;
    // Leftovers are removed only when the folder lies strictly inside the root and opens from it
    // without following a link; the listing below runs either way.
    if (!Root.isEmpty() && Paths::isStrictlyInside(folder, root) &&
        Beneath::openFolder(root, folder.mid(root.size()), handle).Ok())
        SafeFile::RemoveStaleReplaceSiblings(handle);
    FindFiles(Folder, QStringLiteral("*.gpx"), Files, false);
}
} // namespace

QString GpxDocumentsFolder() {
    QString documents;
    // Only an absolute path counts; any other answer means no documents folder, which callers read
    // as no PC GPX folder.
    if (!GetSpecialFolderPath(5, false, documents) || !documents.startsWith('/'))
        return {};
    return Paths::includeTrailingDelimiter(QDir::cleanPath(documents));
}

TLoadGPXFilesThread::TLoadGPXFilesThread(const IGpxDeviceAccess& Device, QString FlashPath, QString SDPath,
                                         QString PCImportFolder)
    : FDevice(Device), FFlashPath(std::move(FlashPath)), FSDPath(std::move(SDPath)),
      FPCImportFolder(std::move(PCImportFolder)) {}

void TLoadGPXFilesThread::Execute() {
    FGpxFiles.clear();
    if (!FFlashPath.isEmpty())
        listDeviceFiles();
    // A terminated run does not go on to the PC folder; the device files it already loaded stay in
    // its list.
    if (FPCImportFolder.isEmpty() || Terminated())
        return;
    QStringList pcFiles;
    listGpxFiles(GpxDocumentsFolder(), FPCImportFolder, pcFiles);
    loadFiles(pcFiles, aoPC);
}

void TLoadGPXFilesThread::listDeviceFiles() {
    const std::shared_ptr<TProductConfiguration> configuration = FDevice.ProductConfiguration();
    if (!configuration)
        return;
    const QString subPath =
        configuration->IsCrossHybridProduct() ? QStringLiteral("Outdoor\\") : QStringLiteral("Navigator\\");
    QString trackFolder, importFlash, importCard;
    // A configuration that yields no paths leaves out only the device files; the PC files still
    // load.
    if (!configuration->LoadGpxPaths(FFlashPath, FSDPath, subPath, trackFolder, importFlash, importCard))
        return;
    QStringList flashFiles;
    // The track folder and the flash import folder share one list, and all of it is marked as
    // flash.
    listGpxFiles(FFlashPath, trackFolder, flashFiles);
    listGpxFiles(FFlashPath, importFlash, flashFiles);
    loadFiles(flashFiles, aoPNDFlash);
    if (importCard.isEmpty())
        return;
    QStringList cardFiles;
    listGpxFiles(FSDPath, importCard, cardFiles);
    loadFiles(cardFiles, aoPCStorageCard);
}

void TLoadGPXFilesThread::loadFiles(const QStringList& Paths, TAvailableOn Location) {
    for (const QString& path : Paths) {
        // Checked before each file, so termination takes effect between files, never in the middle
        // of one.
        if (Terminated())
            return;
        auto file = std::make_unique<TGpxFile>();
        file->SetLocation(Location);
        try {
            file->SetSize(GetLocalFileSize(path));
        } catch (const EFileOpenError&) {
            continue; // a file that cannot be opened does not load either
        }
        // The date is taken only while a device is present and the time query answers 0; otherwise
        // the file keeps its default date.
        if (FDevice.HasDevice()) {
            QDateTime lastWrite;
            if (FDevice.FileTimePDA(path, lastWrite) == 0)
                file->SetDate(FileTimeToDateTime(lastWrite));
        }
        // A file that fails to load is freed at the end of the iteration.
        if (file->LoadFromGpxFile(path))
            FGpxFiles.push_back(std::move(file));
    }
}

void TLoadGpxFileDetailsThread::SetProgress(uint8_t PercentDone, bool& Aborted) {
    Aborted = Terminated();
    if (Aborted)
        FAborted = true;
    // loadPath resets FLastPercent to -1 for each path, so its first report always crosses;
    // reports 0, 0, 1 cause two synchronised calls.
    if (!FOnTrackProgress || PercentDone == FLastPercent)
        return;
    FLastPercent = PercentDone;
    Synchronize([this, PercentDone] {
        bool ignored = false;
        FOnTrackProgress->SetProgress(PercentDone, ignored);
    });
}

void TLoadGpxFileDetailsThread::NextPartition() {
    if (FOnTrackProgress)
        Synchronize([this] { FOnTrackProgress->NextPartition(); });
}

template <typename TPath> void TLoadGpxFileDetailsThread::loadPath(TPath& Path, bool NotifyNext) {
    // The next-track event fires before the termination check, so the frame sees the track even
    // when the run stops right after.
    if (NotifyNext && FOnNotifyNextTrack)
        Synchronize([this, &Path] { FOnNotifyNextTrack(&Path); });
    if (Terminated())
        FAborted = true;
    if (FAborted)
        return;
    FLastPercent = -1;
    (void)Path.LoadWayPointData(this);
    if (!FAborted && FOnNotifyFinishedTrack)
        Synchronize([this] { FOnNotifyFinishedTrack(this); });
}

void TLoadGpxFileDetailsThread::Execute() {
    FAborted = false;
    if (!FGpxFile)
        return;
    for (const auto& track : FGpxFile->Tracks()) {
        if (Terminated() || FAborted)
            break;
        if (!track->PointsLoaded())
            loadPath(*track, true);
    }
    // A termination that comes after the last track still marks the run aborted, so the frame
    // skips the finished-file event.
    if (Terminated())
        FAborted = true;
    // Routes get no next-track call: they keep profile speeds of 0.
    for (const auto& route : FGpxFile->Routes()) {
        if (Terminated() || FAborted)
            break;
        if (!route->PointsLoaded())
            loadPath(*route, false);
    }
    // The same holds after the last route: no path is left to notice it.
    if (Terminated())
        FAborted = true;
}
