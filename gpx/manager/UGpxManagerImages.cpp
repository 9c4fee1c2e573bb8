// The geocache-picture operations of the GPX manager.
#include "device/drives/URemovableDriveFileOperation.h"
#include "foundation/UFileRoutines.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "gpx/manager/UGpxDeviceAccess.h"
#include "gpx/manager/UGpxManager.h"
#include "gpx/model/UDownloadImage.h"
#include "gpx/model/UImageConverter.h"
#include "platform/PlainName.h"
#include "platform/UDirListing.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/WinErrors.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <optional>

namespace {

// The hourglass while the pictures are fetched; nothing without an application object.
class TWaitCursor {
public:
    // FShown is true only when the application object is a QGuiApplication. Without one, no
    // override cursor is pushed, so the destructor must not pop one either.
    TWaitCursor() : FShown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (FShown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    // Pops exactly the cursor the constructor pushed, so the hourglass goes away on every return
    // path of the caller, cancellation included.
    ~TWaitCursor() {
        if (FShown)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the override cursor a second time when it is destroyed, so copying is
    // not allowed.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    // Whether this object pushed an override cursor; it is fixed at construction.
    bool FShown;
};

// A download's own sink: it reports the overall percent to the caller's sink and hands back its
// abort answer. The progress window processes events while it is told, so it stays alive during a
// stalled transfer and its Cancel stops the transfer at once.
class TDownloadSink : public IProgress {
public:
    // Percent is the overall figure at the moment the download starts. It stays the same for the
    // whole transfer, while the caller's sink is still called each time.
    TDownloadSink(IProgress& Target, uint8_t Percent) : FTarget(Target), FPercent(Percent) {}
    // The download's own percent is ignored. Each call forwards the fixed overall percent and lets
    // the caller's sink set Aborted.
    void SetProgress(uint8_t, bool& Aborted) override {
        FTarget.SetProgress(FPercent, Aborted);
        // Once set, FAborted stays true, so a later call that leaves Aborted false does not hide
        // an earlier Cancel.
        FAborted = FAborted || Aborted;
    }
    void NextPartition() override {}
    [[nodiscard]] bool Aborted() const { return FAborted; }

private:
    IProgress& FTarget;
    uint8_t FPercent;
    bool FAborted = false;
};

// Cuts as many characters off the end as ExtensionOfName(path, false) returns. If that is ".jpg"
// for "x/pic.jpg", the result is "x/pic". If it returns an empty string, the path comes back
// whole.
QString withoutExtension(const QString& path) {
    return path.left(path.size() - TImageConverter::ExtensionOfName(path, false).size());
}
} // namespace

QString TGpxManager::GetImageTempBasePath() {
    return TDownloadImage::DownloadFolder();
}

// Takes the file name without its folders and without the extension. "/d/Trip.gpx" gives "Trip"
// when the extension reported is ".gpx".
QString TGpxManager::BaseNameOf(const QString& FilePath) {
    return withoutExtension(Paths::fileNameOf(FilePath));
}

// Gives the GPX file's own folder inside the download folder, ending in "/". It is empty for a
// null file, a base name that is not plain, or when there is no download folder.
// DeleteTempImageFiles takes an empty answer to mean there is nothing to delete.
QString TGpxManager::GetImageTempPath(const TGpxFile* GpxFile) {
    if (!GpxFile)
        return {};
    // "..gpx" would otherwise name the download folder itself (and its deletion delete it all).
    const QString base = BaseNameOf(GpxFile->FilePath());
    const QString folder = GetImageTempBasePath();
    if (!isPlainName(base) || folder.isEmpty())
        return {};
    return folder + base + u'/';
}

// Once the local file exists, its format decides, since the fetched content can differ from what
// the reference suggests. Before that, only the reference is judged.
bool TGpxManager::IsImageSupported(const TDownloadImage* Image) {
    if (!Image)
        return false;
    if (!Image->LocalPath().isEmpty() && QFileInfo(Image->LocalPath()).isFile())
        return TImageConverter::ImageFormatSupported(Image->LocalPath());
    return TImageConverter::ImageFormatSupported(Image->URL());
}

// Renames the local file so its extension matches the decoded picture's kind. Nothing happens
// without a file or picture, or when the two already agree. LocalPath changes only when the rename
// succeeds.
void TGpxManager::FixImageExtension(TDownloadImage* Image, const TPicture* Picture) {
    if (!Image || !Picture || Image->LocalPath().isEmpty() || !QFileInfo(Image->LocalPath()).isFile())
        return;
    const QString extension = TImageConverter::ExtensionOf(Picture->Kind());
    const QString local = Image->LocalPath();
    if (TImageConverter::ExtensionOfName(local, true) == extension)
        return;
    // Another download may already have that name.
    const QString renamed = GetUniqueFileName(withoutExtension(local) + extension);
    if (ReplaceFile(local, renamed) == WinError::Success)
        Image->SetLocalPath(renamed);
}

// Expects Picture to be decoded from LocalPath. It converts the picture to JPEG when
// ConversionNeeded says so, then keeps it within MaxImageWidth by MaxImageHeight. Converting first
// matters, because conversion can change LocalPath and the resize must work on the converted file.
bool TGpxManager::PrepareGeocacheImage(TDownloadImage* Image, TPicture* Picture) {
    if (!Image || !Picture || Image->LocalPath().isEmpty() || !QFileInfo(Image->LocalPath()).isFile() ||
        !IsImageSupported(Image))
        return false;
    if (Image->ConversionNeeded(Picture)) {
        QString converted;
        if (!TImageConverter::ConvertToJPG(Picture, Image->LocalPath(), converted))
            return false;
        // When ConvertToJPG succeeds but leaves converted empty, the local path stays as it was.
        if (!converted.isEmpty())
            Image->SetLocalPath(converted);
    }
    // ResizeImage runs only when the dimension check fails.
    return TImageConverter::CheckImageDimensions(Picture, MaxImageWidth, MaxImageHeight) ||
           TImageConverter::ResizeImage(Picture, Image->LocalPath(), MaxImageWidth, MaxImageHeight);
}

// Fetches each geocache's pictures from the selected files and moves each one that is prepared
// into "<base>/<geocache name>/1desc/NNN.ext", next to the download. It returns InvalidData for a
// null file list or ID list, Cancelled as soon as the sink asks, ImagesNotTransferred when any
// picture failed, else Success.
int TGpxManager::PopulateGeocacheImages(const std::vector<TGpxFile*>* SelectedFiles, int MaxImageCountPerGeocache,
                                        IProgressInfo* ProgressInfo, IProgress* Progress, int& MissingImageCount,
                                        QStringList* FaultyGeacacheIDs) {
    // Reset first, so the early returns also report zero missing pictures.
    MissingImageCount = 0;
    if (!SelectedFiles || !FaultyGeacacheIDs)
        return WinError::InvalidData;
    const TWaitCursor cursor;
    // The denominator both for the percent and for the "n of total" text.
    int total = 0;
    for (const TGpxFile* file : *SelectedFiles)
        if (file)
            total += file->CountGeocacheImages(MaxImageCountPerGeocache);
    // The text is captured once, so each picture's number replaces the previous one instead of
    // piling up.
    const QString prefix = ProgressInfo ? ProgressInfo->GetInfoText() : QString();
    const QString numberText =
        FLanguage ? FLanguage->GetStrRes(QStringLiteral("String_Install_Geocache_Images_Processing_Image_Number"))
                  : QString();
    int processed = 0;
    int failed = 0;
    // With 3 processed out of 8, this gives 300/8 = 37. An empty total gives 0, and min keeps the
    // value at most 100.
    const auto percent = [&] { return uint8_t(total < 1 ? 0 : std::min(processed * 100 / total, 100)); };
    // True when the sink asks to stop.
    const auto step = [&] {
        bool aborted = false;
        if (Progress)
            Progress->SetProgress(percent(), aborted);
        return aborted;
    };
    // MissingImageCount counts failed pictures, not geocaches, while the ID list names each
    // geocache only once.
    const auto fail = [&](const QString& geocache) {
        ++failed;
        MissingImageCount = failed;
        if (!FaultyGeacacheIDs->contains(geocache))
            FaultyGeacacheIDs->append(geocache);
    };

    for (TGpxFile* file : *SelectedFiles) {
        // Checked once per file, so Cancel is honoured even across files that have no pictures.
        if (step())
            return WinError::Cancelled;
        if (!file || !file->HasGeocacheImages())
            continue;
        // Names from the file become folders only as plain names.
        const QString base = BaseNameOf(file->FilePath());
        for (const auto& point : file->Geocaches()) {
            auto* geocache = dynamic_cast<TGeocacheWayPoint*>(point.get());
            if (!geocache || !geocache->HasImages())
                continue;
            if (step())
                return WinError::Cancelled;
            // A name that is not plain would become a path component. Every picture of such a
            // geocache is counted as failed without being downloaded.
            const bool plain = isPlainName(base) && isPlainName(geocache->Name());
            auto& images = geocache->GeocacheImages();
            // -1 means every picture; any other value is clamped to 0 to size. Five pictures with
            // a limit of 3 give 3, and a limit of -2 gives 0.
            const int count = MaxImageCountPerGeocache == -1
                                  ? int(images.size())
                                  : std::min(int(images.size()), std::max(MaxImageCountPerGeocache, 0));
            // Only pictures that were placed are numbered, so the names stay 001, 002 and so on
            // even when one in between fails.
            int prepared = 0;
            for (int i = 0; i < count; ++i) {
                TDownloadImage* image = images[size_t(i)].get();
                if (ProgressInfo)
                    ProgressInfo->SetInfoText(
                        prefix + FormatText(numberText, {QString::number(processed + 1), QString::number(total)}),
                        false);
                if (step())
                    return WinError::Cancelled;
                if (!plain) {
                    fail(geocache->Name());
                    ++processed;
                    continue;
                }
                std::optional<TDownloadSink> sink;
                if (Progress)
                    sink.emplace(*Progress, percent());
                const int rc = image->Download(FInternet, sink ? &*sink : nullptr);
                // Aborting is checked before the result code, so a cancelled transfer ends the run
                // instead of counting as a missing picture.
                if (sink && sink->Aborted())
                    return WinError::Cancelled;
                if (rc != WinError::Success) {
                    fail(geocache->Name());
                    image->DeleteLocalFile();
                    ++processed;
                    continue;
                }
                // A picture that cannot be decoded comes back null. FixImageExtension and
                // PrepareGeocacheImage both refuse null, so the picture ends up as not placed.
                std::unique_ptr<TPicture> picture = TImageConverter::LoadImage(image->LocalPath());
                FixImageExtension(image, picture.get());
                bool placed = false;
                if (PrepareGeocacheImage(image, picture.get())) {
                    const QString local = image->LocalPath();
                    const QString folder =
                        Paths::folderOf(local) + base + u'/' + geocache->Name() + QStringLiteral("/1desc/");
                    // "%3.3d" pads to three digits: with prepared at 0, the name is "001".
                    const QString target = folder + QString::asprintf("%3.3d", prepared + 1) +
                                           TImageConverter::ExtensionOfName(local, false);
                    // A picture counts as placed only when both the folder and the move succeed.
                    // Otherwise its file is deleted below.
                    if (QDir().mkpath(folder) && ReplaceFile(local, target) == WinError::Success) {
                        ++prepared;
                        image->SetLocalPath(target);
                        placed = true;
                    }
                }
                if (!placed) {
                    fail(geocache->Name());
                    image->DeleteLocalFile();
                }
                ++processed;
            }
        }
    }
    return failed > 0 ? ImagesNotTransferred : WinError::Success;
}

// Moves every file below SourceImagePath into "<import folder>/<gpx base>/" on the medium, keeping
// relative paths. The source folders are emptied only when every file moved. NotReady returns at
// once, and Cancelled is returned when the sink aborted before the next file. Otherwise the result
// is the last per-file error, or Success.
int TGpxManager::InstallGeocacheImages(const TGpxFile* GpxFile, const QString& SourceImagePath, IProgress* Progress,
                                       const QString& BasePath) {
    if (!GpxFile)
        return WinError::InvalidData;
    const QString base = BaseNameOf(GpxFile->FilePath());
    if (!isPlainName(base))
        return WinError::InvalidData;
    const QString importFolder = GetDeviceImportFolder(BasePath);
    if (importFolder.isEmpty() || SourceImagePath.isEmpty())
        return WinError::InvalidDrive;
    // The trailing delimiter makes mid(source.size()) yield a path relative to the source.
    const QString source = Paths::includeTrailingDelimiter(SourceImagePath);
    const QString targetRoot = Paths::includeTrailingDelimiter(importFolder) + base + u'/';
    // The pictures go through the target medium's own file interface, which stops at once with 21
    // when the medium goes and never makes a folder where it was.
    const TGpxTransferMedia media = FDevice.TransferMedia();
    // The plain removable-drive interface is the default. The device's or the card's own interface
    // replaces it when the target lies under that medium's root.
    TRemovableDriveFileOperation table;
    IFileOperation* files = &table;
    if (media.DeviceFiles && !media.FlashPath.isEmpty() && targetRoot.startsWith(media.FlashPath))
        files = media.DeviceFiles;
    else if (media.CardFiles && !media.CardRoot.isEmpty() && targetRoot.startsWith(media.CardRoot))
        files = media.CardFiles;
    // NotReady passes through unchanged so the caller can tell that the medium went away; any
    // other failure becomes CannotMake.
    if (const int rc = files->ForceDirectories(BasePath, targetRoot); rc != WinError::Success)
        return rc == WinError::NotReady ? rc : WinError::CannotMake;

    QStringList sources;
    FindFiles(source, QStringLiteral("*.*"), sources, true);
    int result = WinError::Success;
    bool allMoved = true;
    bool aborted = false;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // The check happens before each next file, so the file in progress when Cancel was asked
        // is finished first.
        if (aborted)
            return WinError::Cancelled;
        // Its place below the source, whatever the folders above are called.
        const std::optional<QString> target = Paths::isStrictlyInside(sources[i], source)
                                                  ? Paths::joinRelative(targetRoot, sources[i].mid(source.size()))
                                                  : std::nullopt;
        int rc = WinError::Success;
        if (!target) {
            rc = WinError::InvalidData;
        } else if (rc = files->ForceDirectories(BasePath, Paths::folderOf(*target)); rc != WinError::Success) {
            rc = rc == WinError::NotReady ? rc : WinError::CannotMake;
        } else {
            std::unique_ptr<QIODevice> stream;
            // The source is deleted only after the write succeeded, so a failed write leaves the
            // original in place. The result of the delete is not checked.
            rc = files->ReadFile(sources[i], stream, nullptr);
            if (rc == WinError::Success)
                rc = files->WriteFile(*target, *stream, nullptr);
            // The stream is released before the delete, so the source file is no longer held open.
            stream.reset();
            if (rc == WinError::Success)
                (void)files->DeleteFile(sources[i]);
        }
        // Only NotReady stops the loop. Other errors are recorded and the next file is tried.
        if (rc == WinError::NotReady)
            return rc;
        if (rc != WinError::Success) {
            allMoved = false;
            result = rc;
        }
        if (Progress)
            Progress->SetProgress(uint8_t((i + 1) * 100 / sources.size()), aborted);
    }
    // The pictures are on the medium before the answer says so.
    auto* drive = dynamic_cast<TRemovableDriveFileOperation*>(files);
    if (const int rc = drive ? drive->FlushFileSystem(targetRoot) : WinError::Success; rc == WinError::NotReady)
        return rc;
    // Pictures that did not move stay where they are. The moved ones went one by one above; of
    // their folders, those left empty go, through the storage's own operations (a link in place of
    // a folder is not followed) and no higher than the pictures' own folder.
    if (allMoved && EntryKindOf(Paths::excludeTrailingDelimiter(source)) == TEntryKind::ekFolder) {
        QStringList folders;
        FindDirectories(folders, source, QStringLiteral("*.*"), true);
        // The source is added last, so its subfolders are tried before it.
        folders << source;
        for (const QString& folder : std::as_const(folders))
            if (files->RemoveEmptyFolder(folder) == WinError::NotReady)
                return WinError::NotReady;
    }
    return result;
}

namespace {
// The folders below Base (deepest first, Base last) after their files and links went through
// Files; hidden files, and anything in hidden folders, stay. 21 as soon as the storage is gone.
int deletePictureFiles(IFileOperation& Files, const QString& Base, bool DeleteFiles, QStringList& Folders) {
    for (const TDirEntry& entry : ListDirectory(Base)) {
        const bool hidden = entry.Name.startsWith('.');
        int rc = WinError::Success;
        // A link goes itself, never what it points to.
        if (entry.Kind == TEntryKind::ekFile || entry.Kind == TEntryKind::ekSymLink)
            rc = DeleteFiles && !hidden ? Files.DeleteFile(Base + entry.Name) : WinError::Success;
        else if (entry.Kind == TEntryKind::ekFolder)
            rc = deletePictureFiles(Files, Base + entry.Name + "/", DeleteFiles && !hidden, Folders);
        if (rc == WinError::NotReady)
            return rc;
    }
    Folders << Base;
    return WinError::Success;
}
} // namespace

// Empties and removes the picture folder named after the GPX file on the device. It returns
// AccessDenied unless that folder is strictly inside a device GPX folder, and Success when the
// folder is missing or cannot be examined. It returns ImageFolderLeft when the path is not a real
// folder or something remains, NotReady when the storage goes, and Cancelled on abort.
int TGpxManager::DeleteGeocacheImageFolder(const QString& FilePath, const QString& BasePath, IProgress* Progress,
                                           IFileOperation* FileOperation) {
    // "/dev/GPX/Trip.gpx" becomes "/dev/GPX/Trip/" when ".gpx" is the reported extension.
    const QString folder = Paths::includeTrailingDelimiter(withoutExtension(FilePath));
    const QString bare = Paths::excludeTrailingDelimiter(folder);
    const QStringList gpxFolders = deviceGpxFolders();
    if (!std::any_of(gpxFolders.begin(), gpxFolders.end(),
                     [&bare](const QString& gpx) { return Paths::isStrictlyInside(bare, gpx); }))
        return WinError::AccessDenied;
    SafeFile::TFileInfo info;
    // A failure to examine the path is treated like a missing folder: there is nothing to delete.
    if (!SafeFile::StatPath(bare, info, SafeFile::TLastLink::llRefuse).Ok() || info.Kind == TEntryKind::ekMissing)
        return WinError::Success;
    // Only a real folder is emptied; a link in its place is left as it is.
    if (info.Kind != TEntryKind::ekFolder)
        return ImageFolderLeft;
    // Through the storage's own operations: a device pulled (or another put in its place) answers
    // 21 and nothing more is deleted.
    TRemovableDriveFileOperation plain;
    IFileOperation& files = FileOperation ? *FileOperation : plain;
    QStringList folders;
    if (const int rc = deletePictureFiles(files, folder, true, folders); rc != WinError::Success)
        return rc;
    // Folders are removed deepest first, and progress counts folders. With 5 folders, the first
    // reports 20.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (const int rc = files.RemoveEmptyFolder(folders[i]); rc == WinError::NotReady)
            return rc;
        bool aborted = false;
        if (Progress)
            Progress->SetProgress(uint8_t((i + 1) * 100 / folders.size()), aborted);
        if (aborted)
            return WinError::Cancelled;
    }
    // A link left in place, even a dangling one that exists() does not see, still counts as
    // leftover.
    return QFileInfo::exists(bare) || QFileInfo(bare).isSymLink() ? ImageFolderLeft : WinError::Success;
}

// Null files and base names that are not plain give an empty path and are skipped.
void TGpxManager::DeleteTempImageFiles(const std::vector<TGpxFile*>* Files) {
    if (!Files)
        return;
    for (const TGpxFile* file : *Files) {
        const QString folder = GetImageTempPath(file);
        if (!folder.isEmpty())
            DeleteDirectoryTree(folder);
    }
}
