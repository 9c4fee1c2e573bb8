/*
 * Keeps the GPX manager's list of files and carries out the operations on them. Lists arrive
 * through loader threads: LoadFiles starts one and onLoaderEnded swaps in the list of the newest
 * one. Import, backup and install write the file first, load the written copy, and only then take
 * any entry of the same path out of the list and append the new one. Every removal calls releasing
 * before the entry leaves the list. PC paths are confined below the documents folder and device
 * paths to the configuration's GPX folders.
 */
#include "gpx/manager/UGpxManager.h"

#include "device/base/UInstallation.h"
#include "device/hardware/UProductConfiguration.h"
#include "foundation/UFileRoutines.h"
#include "gpx/manager/UGpxDeviceAccess.h"
#include "gpx/model/UGpxReader.h"
#include "platform/UAtomicReplace.h"
#include "platform/UBeneath.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/USmallFile.h"
#include "platform/UVolumeRoot.h"
#include "platform/WinErrors.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {
// The PC GPX folder below the documents folder.
const QString PCGpxFolder = QStringLiteral("TrekoraData/GPX/");
} // namespace

TGpxManager::TGpxManager(const IGpxDeviceAccess& Device, const TLanguage* Language, TInternetServices Internet)
    : FDevice(Device), FLanguage(Language), FInternet(std::move(Internet)) {}

TGpxManager::~TGpxManager() {
    // Resetting FAlive first makes every end handler that runs from now on find its weak pointer
    // expired and skip onLoaderEnded.
    FAlive.reset();
    // A loader reads the device access and the folders it was given; it must end before they go.
    std::vector<std::shared_ptr<TLoadGPXFilesThread>> loaders;
    // The local copy keeps each thread object alive through the waits below.
    loaders.swap(FLoaders);
    // All loaders are asked to stop before any is waited for, so they wind down together rather
    // than one after another.
    for (const auto& loader : loaders)
        loader->Terminate();
    for (const auto& loader : loaders)
        loader->WaitFor();
}

void TGpxManager::LoadFiles(const QString& FlashPath, const QString& SDPath) {
    // An arrival brings several events in a row: only the newest loader's list counts.
    for (const auto& older : FLoaders)
        older->Terminate();
    auto loader = std::make_shared<TLoadGPXFilesThread>(FDevice, FlashPath, SDPath, GetPCImportFolder());
    loader->SetOnTerminate([this, alive = std::weak_ptr<int>(FAlive)](TWorkerThread* Sender) {
        if (!alive.expired())
            onLoaderEnded(Sender);
    });
    FLoaders.push_back(loader);
    // Only this loader's list will be taken; the end handler compares against this pointer.
    FCurrentLoader = loader.get();
    loader->Start();
}

void TGpxManager::onLoaderEnded(TWorkerThread* Sender) {
    const auto it =
        std::find_if(FLoaders.begin(), FLoaders.end(), [Sender](const auto& loader) { return loader.get() == Sender; });
    if (it == FLoaders.end())
        return;
    const std::shared_ptr<TLoadGPXFilesThread> loader = *it;
    FLoaders.erase(it);
    // A superseded or terminated loader's list is freed with the loader.
    if (loader.get() != FCurrentLoader || loader->Terminated())
        return; // superseded: its files go with it
    FCurrentLoader = nullptr;
    // The old files are released one by one before previous.clear frees them, so the releasing
    // handler still sees valid objects.
    TGpxFileList previous = std::exchange(FGpxFiles, loader->TakeFiles());
    for (const auto& file : previous)
        releasing(file.get());
    previous.clear();
    if (FOnFilesLoaded)
        FOnFilesLoaded(Sender);
}

std::unique_ptr<TGpxFile> TGpxManager::takeFile(const QString& FilePath) {
    const auto it = std::find_if(FGpxFiles.begin(), FGpxFiles.end(),
                                 [&FilePath](const auto& file) { return file->FilePath() == FilePath; });
    if (it == FGpxFiles.end())
        return nullptr;
    // The entry is released before it moves out; the caller now owns it through the returned
    // pointer.
    releasing(it->get());
    std::unique_ptr<TGpxFile> file = std::move(*it);
    FGpxFiles.erase(it);
    return file;
}

void TGpxManager::removeFile(const TGpxFile* GpxFile) {
    releasing(GpxFile);
    std::erase_if(FGpxFiles, [GpxFile](const auto& file) { return file.get() == GpxFile; });
}

int TGpxManager::ImportFile(const QString& Filename, const QString& TargetFilename, QString& ErrorReason,
                            TGpxFile*& NewGpxFile, std::unique_ptr<TGpxFile>& ExistingFile) {
    ErrorReason.clear();
    NewGpxFile = nullptr;
    ExistingFile.reset();
    {
        // Only a file that loads is copied, so a broken file never replaces a good one.
        TGpxFile source;
        // The source is parsed in its own scope, so its data is freed before the copy is made.
        if (!source.LoadFromGpxFile(Filename)) {
            ErrorReason = source.LoadErrorReason();
            // A parser code of 0 becomes InvalidData, so a failed load never answers Success.
            return source.LoadErrorCode() != 0 ? source.LoadErrorCode() : WinError::InvalidData;
        }
    }
    if (const int rc = copyIntoPCFolder(Filename, TargetFilename); rc != WinError::Success)
        return rc;

    auto file = std::make_unique<TGpxFile>();
    file->SetLocation(aoPC);
    try {
        file->SetSize(GetLocalFileSize(TargetFilename));
    } catch (const EFileOpenError&) {
        // A target that cannot be opened for its size is listed with size 0.
        file->SetSize(0);
    }
    if (FDevice.HasDevice())
        file->SetDate(FileTimeToDateTime(QFileInfo(TargetFilename).lastModified()));
    if (!file->LoadFromGpxFile(TargetFilename)) {
        ErrorReason = file->LoadErrorReason();
        return file->LoadErrorCode() != 0 ? file->LoadErrorCode() : WinError::InvalidData;
    }
    // The old entry leaves the list only after the new file has loaded; on any earlier failure the
    // list is unchanged.
    ExistingFile = takeFile(TargetFilename);
    NewGpxFile = file.get();
    FGpxFiles.push_back(std::move(file));
    return WinError::Success;
}

int TGpxManager::copyIntoPCFolder(const QString& Filename, const QString& TargetFilename) const {
    // The documents folder is the user's (a link there is followed); the program's folders below
    // it are opened without following one, so the copy never replaces a file elsewhere.
    const QString documents = GpxDocumentsFolder();
    const QString target = QDir::cleanPath(TargetFilename);
    if (documents.isEmpty() || !Paths::isStrictlyInside(target, GetPCImportFolder()))
        return WinError::AccessDenied;
    // documents "/u/D/" and target "/u/D/TrekoraData/GPX/a.gpx" give "TrekoraData/GPX/a.gpx",
    // opened beneath the documents folder.
    const QString relative = target.mid(documents.size());
    QByteArray bytes;
    switch (SmallFile::Read(Filename, GpxReader::MaxFileBytes, bytes)) {
    case SmallFile::TResult::Read:
        break;
    case SmallFile::TResult::TooLarge:
        return WinError::InvalidData;
    case SmallFile::TResult::Failed:
        // A failed read answers FileNotFound when the source is missing and AccessDenied when it
        // exists but cannot be read.
        return QFileInfo::exists(Filename) ? WinError::AccessDenied : WinError::FileNotFound;
    }
    TFileHandle folder;
    // Creates any missing folders below the documents folder without following a link and leaves a
    // handle on the last one.
    if (const SafeFile::TFileStatus st = Beneath::makeFolders(documents, Paths::folderOf(relative), folder); !st.Ok())
        return st.Code();
    const QString name = Paths::fileNameOf(relative);
    // A folder or a read-only file of that name is not written over.
    SafeFile::TFileInfo there;
    (void)SafeFile::StatAt(folder, name, there, SafeFile::TLastLink::llRefuse);
    if (there.Kind == TEntryKind::ekFolder || there.Kind == TEntryKind::ekOther ||
        (there.Kind == TEntryKind::ekFile && !there.OwnerCanWrite()))
        return WinError::AccessDenied;
    SafeFile::TReplaceOptions options;
    options.Existing = there;
    return SafeFile::ReplaceContents(folder, name, bytes, options).Code();
}

int TGpxManager::BackupFile(const TGpxFile* GpxFile, const QString& TargetFilename, QString& ErrorReason,
                            TGpxFile*& GpxBackupFile, std::unique_ptr<TGpxFile>& ExistingFile) {
    ErrorReason.clear();
    GpxBackupFile = nullptr;
    ExistingFile.reset();
    if (!GpxFile)
        return WinError::InvalidParameter;
    if (!QFileInfo(GpxFile->FilePath()).isFile())
        return WinError::FileNotFound;
    // The path is copied first: the import may take the entry it names out of the list.
    const QString source = GpxFile->FilePath();
    return ImportFile(source, TargetFilename, ErrorReason, GpxBackupFile, ExistingFile);
}

int TGpxManager::InstallFile(const TGpxFile* GpxFile, TAvailableOn ToTarget, std::unique_ptr<TGpxFile>& ExistingFile,
                             TGpxFile*& NewGpxFile, IProgressController* ProgressController,
                             int64_t AvailableSpaceOnTarget, const QString& BasePath, IFileOperation* FileOperation) {
    ExistingFile.reset();
    NewGpxFile = nullptr;
    if (!GpxFile || !FileOperation)
        return WinError::InvalidParameter;
    const QString importFolder = GetDeviceImportFolder(BasePath);
    if (importFolder.isEmpty())
        return WinError::InvalidDrive;
    // The target keeps the source's file name inside the import folder.
    const QString target = Paths::includeTrailingDelimiter(importFolder) + Paths::fileNameOf(GpxFile->FilePath());

    // Read whole first: the source and the target may be one file. Never more than a GPX file
    // holds: a larger one is no file to copy (the reader refuses it too).
    QByteArray bytes;
    {
        std::unique_ptr<QIODevice> stream;
        // Any nonzero code from the read is handed back unchanged.
        if (const int rc = FileOperation->ReadFile(GpxFile->FilePath(), stream, ProgressController); rc != 0)
            return rc;
        switch (SmallFile::Read(*stream, GpxReader::MaxFileBytes, bytes)) {
        case SmallFile::TResult::Read:
            break;
        case SmallFile::TResult::TooLarge:
            return WinError::InvalidData;
        case SmallFile::TResult::Failed:
            return WinError::ReadFault;
        }
    }
    // Moves the progress on from the read part to the write part.
    if (ProgressController)
        ProgressController->NextPartition();
    if (const int rc = FileOperation->ForceDirectories(BasePath, Paths::folderOf(target)); rc != 0)
        return rc;
    // The bytes already read go to WriteFile as a stream, so the source is not read a second time.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (const int rc = FileOperation->WriteFile(target, buffer, ProgressController); rc != 0)
        return rc;

    auto file = std::make_unique<TGpxFile>();
    file->SetLocation(ToTarget);
    file->SetSize(FileOperation->GetFileSize(target));
    file->SetDate(DateTimeScale::now());
    if (!file->LoadFromGpxFile(target))
        return WinError::InvalidData;
    // The entry of the same path, if any, is handed back only after the written file has loaded.
    ExistingFile = takeFile(target);
    NewGpxFile = file.get();
    FGpxFiles.push_back(std::move(file));
    return WinError::Success;
}

int TGpxManager::UninstallFile(TGpxFile* GpxFile, TAvailableOn FromTarget, IProgress* Progress, const QString& BasePath,
                               IFileOperation* FileOperation) {
    if (!GpxFile || !FileOperation)
        return WinError::InvalidParameter;
    const QString path = GpxFile->FilePath();
    // Only a device GPX file goes: a regular file (a gone one answers 2 below) in a GPX folder.
    SafeFile::TFileInfo info;
    // A file that is gone counts as not present; then only the folder test applies, and the delete
    // below answers FileNotFound.
    const bool present = SafeFile::StatPath(path, info, SafeFile::TLastLink::llRefuse).Ok();
    const QStringList folders = deviceGpxFolders();
    // The test is strict, so a GPX folder itself never passes as the file.
    const bool inside = std::any_of(folders.begin(), folders.end(),
                                    [&path](const QString& folder) { return Paths::isStrictlyInside(path, folder); });
    if (!inside || (present && info.Kind != TEntryKind::ekFile))
        return WinError::AccessDenied;
    // The picture folder goes first; if that fails, the GPX file is left in place.
    if (GpxFile->HasGeocacheImages())
        if (const int rc = DeleteGeocacheImageFolder(path, BasePath, Progress, FileOperation); rc != 0)
            return rc;
    if (Progress)
        Progress->NextPartition();
    const int rc = FileOperation->DeleteFile(path);
    // A file that had already gone also leaves the list, since nothing remains on the storage.
    if (rc == WinError::Success || rc == WinError::FileNotFound)
        removeFile(GpxFile);
    if (rc == WinError::Success && Progress) {
        bool aborted = false;
        Progress->SetProgress(100, aborted);
        Progress->NextPartition();
    }
    return rc;
}

int TGpxManager::DeleteFile(TGpxFile* GpxFile, IProgress* Progress) {
    if (!GpxFile)
        return WinError::InvalidParameter;
    const QString documents = GpxDocumentsFolder();
    const QString name = Paths::fileNameOf(GpxFile->FilePath());
    // Removes the name itself: a link goes, never what it points to. The folders below the
    // documents folder are opened without following a link.
    const int rc = documents.isEmpty() || name.isEmpty() ? WinError::PathNotFound
                                                         : Beneath::deleteFile(documents, PCGpxFolder + name);
    if (rc == WinError::Success)
        removeFile(GpxFile);
    // The sink is asked even after a failed deletion; an abort answers Cancelled in place of rc.
    if (Progress) {
        bool aborted = false;
        Progress->SetProgress(100, aborted);
        if (aborted)
            return WinError::Cancelled;
    }
    return rc;
}

QString TGpxManager::GetPCImportFolder() const {
    const QString documents = GpxDocumentsFolder();
    return documents.isEmpty() ? QString() : documents + PCGpxFolder;
}

bool TGpxManager::loadDeviceConfiguration(QString& TrackFolder, QString& ImportFlash, QString& ImportCard) const {
    return loadDeviceConfiguration(TrackFolder, ImportFlash, ImportCard, FDevice.CurrentCardRoot());
}

bool TGpxManager::loadDeviceConfiguration(QString& TrackFolder, QString& ImportFlash, QString& ImportCard,
                                          const QString& CardRoot) const {
    const std::shared_ptr<TProductConfiguration> configuration = FDevice.ProductConfiguration();
    const QString flash = FDevice.InternalFlashPath();
    if (!configuration || flash.isEmpty())
        return false;
    // The same sub path as the file-list loader, so both find the same folders.
    const QString subPath =
        configuration->IsCrossHybridProduct() ? QStringLiteral("Outdoor\\") : QStringLiteral("Navigator\\");
    return configuration->LoadGpxPaths(flash, CardRoot, subPath, TrackFolder, ImportFlash, ImportCard);
}

QString TGpxManager::GetDeviceImportFolder(const QString& BasePath) const {
    if (BasePath.isEmpty())
        return {};
    // The same storage is the same volume, whatever the paths look like.
    const QString volume = VolumeRoot::rootOf(BasePath);
    if (volume.isEmpty())
        return {};
    // The path is on the flash when its volume root matches the internal flash's.
    const bool flash = volume == VolumeRoot::rootOf(FDevice.InternalFlashPath());
    // A card's folder lies on the card at BasePath, a card's root: a transfer keeps to the card it
    // holds, whichever card is current now. Any other folder has none.
    if (!flash && volume != Paths::excludeTrailingDelimiter(BasePath))
        return {};
    QString track, importFlash, importCard;
    // The flash keeps the current card; a card passes its own root, so the folder found belongs to
    // the card at BasePath.
    if (!loadDeviceConfiguration(track, importFlash, importCard,
                                 flash ? FDevice.CurrentCardRoot() : Paths::includeTrailingDelimiter(volume)))
        return {};
    return flash ? importFlash : importCard;
}

QStringList TGpxManager::deviceGpxFolders() const {
    QString track, importFlash, importCard;
    if (!loadDeviceConfiguration(track, importFlash, importCard))
        return {};
    QStringList folders;
    // Empty folders are skipped and trailing delimiters dropped, so the strict-inside test in
    // UninstallFile compares like with like.
    for (const QString& folder : {track, importFlash, importCard})
        if (!folder.isEmpty())
            folders << Paths::excludeTrailingDelimiter(folder);
    return folders;
}
