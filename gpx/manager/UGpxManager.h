#pragma once
#include "device/base/ULocations.h"
#include "foundation/UGuiInterfaces.h"
#include "foundation/UInternetSettings.h"
#include "gpx/manager/UGpxLoaders.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class IFileOperation;
class IGpxDeviceAccess;
class TDownloadImage;
class TLanguage;
class TPicture;

// The GPX files the GPX manager frame shows, those of the PC GPX folder and of the device's GPX
// folders, and the operations on them: import, backup, install onto the device or card, removal,
// deletion, and the geocache pictures that go with installed files. Everything runs on the
// user-interface thread. Results: 0 or a Windows code, 13, 87, 1223, 9002 and 9003.
class TGpxManager {
public:
    using TFilesLoadedEvent = std::function<void(TWorkerThread* Sender)>;

    // Limits of a picture on the device.
    static constexpr int MaxImageWidth = 240;
    static constexpr int MaxImageHeight = 320;
    // Some pictures could not be had (the files still count as installed); a picture folder stayed.
    static constexpr int ImagesNotTransferred = 9002;
    static constexpr int ImageFolderLeft = 9003;

    // Both outlive the manager; Language may be nullptr (texts are then empty). Internet: what the
    // geocache pictures are fetched through.
    TGpxManager(const IGpxDeviceAccess& Device, const TLanguage* Language, TInternetServices Internet);
    // Stops a running file-list loader and waits for it.
    ~TGpxManager();
    TGpxManager(const TGpxManager&) = delete;
    TGpxManager& operator=(const TGpxManager&) = delete;

    [[nodiscard]] const TGpxFileList& GPXFiles() const { return FGpxFiles; }
    // Fires on the user-interface thread once a file-list loader has put its list in place.
    void SetOnFilesLoaded(TFilesLoadedEvent Value) { FOnFilesLoaded = std::move(Value); }
    // Fires before a file leaves the list (to be freed by the manager or by whoever takes it), so
    // that nothing still reads it when it goes.
    void SetOnFileReleasing(std::function<void(const TGpxFile*)> Value) { FOnFileReleasing = std::move(Value); }

    // Starts a file-list loader and returns at once. A loader still running is terminated and its
    // result dropped unseen: only the newest one's list replaces the current list (whose files go).
    void LoadFiles(const QString& FlashPath, const QString& SDPath);
    // A loader started by LoadFiles has not ended yet (a superseded one included).
    [[nodiscard]] bool Loading() const { return !FLoaders.empty(); }
    // Copies a GPX file from anywhere into TargetFilename, only once it has loaded: a file that
    // does not load answers the parser's code and reason and leaves the target as it was. The copy
    // replaces the target in one step. TargetFilename lies in the PC GPX folder (else 5), which is
    // reached without following a link below the documents folder (a link there answers 3). A
    // list entry of exactly that path is handed back in ExistingFile once the new file is in
    // place, for the caller to let go after its row.
    [[nodiscard]] int ImportFile(const QString& Filename, const QString& TargetFilename, QString& ErrorReason,
                                 TGpxFile*& NewGpxFile, std::unique_ptr<TGpxFile>& ExistingFile);
    // ImportFile of the file's own path; 87 for nullptr, 2 when the file has gone.
    [[nodiscard]] int BackupFile(const TGpxFile* GpxFile, const QString& TargetFilename, QString& ErrorReason,
                                 TGpxFile*& GpxBackupFile, std::unique_ptr<TGpxFile>& ExistingFile);
    // Writes the file into the device import folder for BasePath through FileOperation (replacing
    // in one step); 13 when the source is larger than a GPX file (GpxReader::MaxFileBytes, nothing
    // written) or the written file does not load, 15 when no import folder is known.
    [[nodiscard]] int InstallFile(const TGpxFile* GpxFile, TAvailableOn ToTarget,
                                  std::unique_ptr<TGpxFile>& ExistingFile, TGpxFile*& NewGpxFile,
                                  IProgressController* ProgressController, int64_t AvailableSpaceOnTarget,
                                  const QString& BasePath, IFileOperation* FileOperation);
    // Deletes a device file with its picture folder; only a regular file strictly inside one of
    // the device's GPX folders (else 5, nothing deleted). On 0 and 2 the file leaves the list and
    // is freed.
    [[nodiscard]] int UninstallFile(TGpxFile* GpxFile, TAvailableOn FromTarget, IProgress* Progress,
                                    const QString& BasePath, IFileOperation* FileOperation);
    // Deletes the file of that name in the PC GPX folder (a link itself, never its target; a link
    // in place of the folder or of a folder above it, up to the documents folder, answers 3); on 0
    // the file leaves the list and is freed. 1223 when the sink aborts, whatever was deleted.
    [[nodiscard]] int DeleteFile(TGpxFile* GpxFile, IProgress* Progress);

    // Documents + "TrekoraData/GPX/"; empty without a documents folder.
    [[nodiscard]] QString GetPCImportFolder() const;
    // The device import folder of the storage holding BasePath: the flash's or the current card's;
    // empty when BasePath lies on neither or there is no device with a product configuration.
    [[nodiscard]] QString GetDeviceImportFolder(const QString& BasePath) const;

    // Geocache pictures (UGpxManagerImages.cpp).

    // Fetches and prepares the pictures of the files' geocaches, at most MaxImageCountPerGeocache
    // each (-1: all), into the download folder's "<gpx>/<geocache>/1desc/001.jpg" tree. 9002 when
    // some could not be had (their geocaches listed in FaultyGeacacheIDs), 1223 when cancelled,
    // 13 without a list.
    [[nodiscard]] int PopulateGeocacheImages(const std::vector<TGpxFile*>* SelectedFiles, int MaxImageCountPerGeocache,
                                             IProgressInfo* ProgressInfo, IProgress* Progress, int& MissingImageCount,
                                             QStringList* FaultyGeacacheIDs);
    [[nodiscard]] static bool IsImageSupported(const TDownloadImage* Image);
    // Renames the local file to the extension of the picture's kind.
    static void FixImageExtension(TDownloadImage* Image, const TPicture* Picture);
    // Converts a GIF or bitmap to JPEG and fits the picture into 240 x 320; false when it cannot
    // be had that way.
    [[nodiscard]] static bool PrepareGeocacheImage(TDownloadImage* Image, TPicture* Picture);
    // Moves the prepared pictures below SourceImagePath into "<import folder>/<gpx>/" on the
    // device, keeping their places below the source; the source goes only when all moved.
    [[nodiscard]] int InstallGeocacheImages(const TGpxFile* GpxFile, const QString& SourceImagePath,
                                            IProgress* Progress, const QString& BasePath);
    // Deletes the picture folder of a device GPX file (its path without extension); only one
    // strictly inside a device GPX folder (else 5). 9003 when the folder is still there. Deletes
    // through FileOperation (nullptr: by full path), so a storage that went answers 21.
    [[nodiscard]] int DeleteGeocacheImageFolder(const QString& FilePath, const QString& BasePath, IProgress* Progress,
                                                IFileOperation* FileOperation = nullptr);
    void DeleteTempImageFiles(const std::vector<TGpxFile*>* Files);
    // The download folder + the GPX file's name without extension + "/"; empty for nullptr and
    // for a name that is no plain name.
    [[nodiscard]] static QString GetImageTempPath(const TGpxFile* GpxFile);
    [[nodiscard]] static QString GetImageTempBasePath();
    // A GPX file's name without its extension.
    [[nodiscard]] static QString BaseNameOf(const QString& FilePath);

private:
    // Copies Filename (at most a GPX file's size) over TargetFilename in the PC GPX folder; 0 or
    // a Windows code, the target as it was on a failure.
    [[nodiscard]] int copyIntoPCFolder(const QString& Filename, const QString& TargetFilename) const;
    // The device's GPX folders of its loaded configuration (track, flash import, card import),
    // each without a trailing "/"; empty without a device with a configuration.
    [[nodiscard]] QStringList deviceGpxFolders() const;
    [[nodiscard]] bool loadDeviceConfiguration(QString& TrackFolder, QString& ImportFlash, QString& ImportCard) const;
    // The same with the card at CardRoot (with a trailing "/") as the device's card.
    [[nodiscard]] bool loadDeviceConfiguration(QString& TrackFolder, QString& ImportFlash, QString& ImportCard,
                                               const QString& CardRoot) const;
    // Takes the entry of exactly that path out of the list.
    [[nodiscard]] std::unique_ptr<TGpxFile> takeFile(const QString& FilePath);
    void removeFile(const TGpxFile* GpxFile);
    void releasing(const TGpxFile* GpxFile) const {
        if (FOnFileReleasing && GpxFile)
            FOnFileReleasing(GpxFile);
    }
    void onLoaderEnded(TWorkerThread* Sender);

    const IGpxDeviceAccess& FDevice;
    const TLanguage* FLanguage;
    TInternetServices FInternet;
    TGpxFileList FGpxFiles;
    TFilesLoadedEvent FOnFilesLoaded;
    std::function<void(const TGpxFile*)> FOnFileReleasing;
    // Loaders not yet ended; the last one is the one whose list counts.
    std::vector<std::shared_ptr<TLoadGPXFilesThread>> FLoaders;
    TLoadGPXFilesThread* FCurrentLoader = nullptr;
    // Gone when the manager goes, so end handlers that run later find nothing to do.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};
