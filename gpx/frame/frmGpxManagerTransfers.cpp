// The transfers of the GPX manager frame: install onto the flash or the card (with geocache
// pictures), delete, move between flash and card, import into the PC GPX folder and backup.
#include "device/install/UControllers.h"
#include "foundation/UFileRoutines.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/USystemRoutines.h"
#include "foundation/UWaitCursor.h"
#include "foundation/widgets/UModalRunner.h"
#include "gpx/frame/FChangeFilename.h"
#include "gpx/frame/FInstallGeocacheImages.h"
#include "gpx/frame/frmGpxManager.h"
#include "gpx/manager/UGpxDeviceAccess.h"
#include "platform/UKeepAwake.h"
#include "platform/UPaths.h"
#include "platform/WinErrors.h"
#include "ui/dialogs/FCallBackForm.h"
#include "ui/dialogs/FCallBackFormTripleButton.h"
#include "ui/dialogs/FMemoryPreview.h"
#include "ui/dialogs/FMessageForm.h"
#include "ui/dialogs/FProgress.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QTreeView>
#include <algorithm>

namespace {
// A bullet followed by the file name alone, with no folders.
QString bulletLine(const TGpxFile& File) {
    return QStringLiteral("\u2022 ") + Paths::fileNameOf(File.FilePath());
}

// A copy whose geocache images were not transferred still counts as done; any other code except
// Success is a failure.
bool isCopyOutcome(int Result) {
    return Result == WinError::Success || Result == TGpxManager::ImagesNotTransferred;
}
} // namespace

// A transfer from its start to its end: it holds the frame with the files given, sets the
// transfer flag and, for transfers that write to a medium, keeps a keep-awake request of its own.
// The detail load ends first: it may be reading a file the transfer replaces or deletes.
class TFrameGpxManager::TTransferScope : public THold {
public:
    // With KeepAwake set, standby is disabled for the whole life of the scope; without it,
    // FKeepAwake stays empty.
    TTransferScope(TFrameGpxManager& Frame, bool KeepAwake, std::vector<TGpxFile*> Files = {})
        : THold(Frame, std::move(Files)), FOwner(Frame) {
        FOwner.KillLoadTrackDetailThread();
        FOwner.SetTransferRunning(true);
        if (KeepAwake) {
            FKeepAwake = FOwner.MakeTransferKeepAwake();
            FKeepAwake->disableStandby();
        }
    }
    // The keep-awake request is dropped before the transfer flag is cleared; the THold base is
    // destroyed only after this body has run.
    ~TTransferScope() {
        FKeepAwake.reset();
        FOwner.SetTransferRunning(false);
        // The hold goes last and may relist: nothing of the transfer is used after this.
    }
    TTransferScope(const TTransferScope&) = delete;
    TTransferScope& operator=(const TTransferScope&) = delete;

private:
    TFrameGpxManager& FOwner;
    std::unique_ptr<TKeepAwake> FKeepAwake;
};

class TFrameGpxManager::TRowBatch {
public:
    // Counts nested batches in FRowBatchDepth. When the outermost batch ends and a selection
    // change was held in the meantime, the flag is cleared first and SelectionChanged then runs
    // once for the whole batch.
    explicit TRowBatch(TFrameGpxManager& Frame) : FFrame(Frame) { ++FFrame.FRowBatchDepth; }
    ~TRowBatch() {
        if (--FFrame.FRowBatchDepth == 0 && std::exchange(FFrame.FSelectionChangeHeld, false))
            FFrame.SelectionChanged();
    }
    TRowBatch(const TRowBatch&) = delete;
    TRowBatch& operator=(const TRowBatch&) = delete;

private:
    TFrameGpxManager& FFrame;
};

std::unique_ptr<TKeepAwake> TFrameGpxManager::MakeTransferKeepAwake() const {
    // Uses the injected inhibit-bus factory when one is set, and otherwise the D-Bus inhibit bus.
    return std::make_unique<TKeepAwake>(FInhibitBusFactory ? FInhibitBusFactory() : MakeDBusInhibitBus());
}

// --- Small operations

void TFrameGpxManager::AppendProgressInfo(IProgressInfo* ProgressInfo, const QString& Text) {
    // A null receiver or empty text is ignored.
    if (ProgressInfo && !Text.isEmpty())
        ProgressInfo->SetInfoText(Text, true);
}

bool TFrameGpxManager::AnyFileHasGeocacheImages(const std::vector<TGpxFile*>& Files) {
    return CountFilesWithGeocacheImages(Files) > 0;
}

int TFrameGpxManager::CountFilesWithGeocacheImages(const std::vector<TGpxFile*>& Files) {
    // Null entries are not counted.
    return static_cast<int>(std::count_if(Files.begin(), Files.end(),
                                          [](const TGpxFile* File) { return File && File->HasGeocacheImages(); }));
}

// Sums the sizes of the files that FindFiles collects under Folder/<base name>/ for each file. An
// empty Folder gives 0 with Aborted false. With 4 pictures the progress reports 25, 50, 75 and
// 100; an abort stops the sum, and the partial total comes back with Aborted true.
int64_t TFrameGpxManager::GetGeocacheImagesSize(const std::vector<TGpxFile*>& Files, const QString& Folder,
                                                bool& Aborted, IProgress* Progress) {
    Aborted = false;
    if (Folder.isEmpty())
        return 0;
    const TWaitCursor wait;
    const QString root = Paths::includeTrailingDelimiter(Folder);
    QStringList pictures;
    for (const TGpxFile* file : Files) {
        // Null files, and files with an empty base name, add no folder.
        const QString base = file ? TGpxManager::BaseNameOf(file->FilePath()) : QString();
        if (!base.isEmpty())
            FindFiles(root + base + u'/', QStringLiteral("*.*"), pictures, true);
    }
    int64_t total = 0;
    for (qsizetype i = 0; i < pictures.size() && !Aborted; ++i) {
        total += QFileInfo(pictures[i]).size();
        if (Progress)
            Progress->SetProgress(static_cast<uint8_t>((i + 1) * 100 / pictures.size()), Aborted);
    }
    return total;
}

// --- Rows

void TFrameGpxManager::RemoveRowOfFile(const TGpxFile* File) {
    // Nothing happens for a null file or a file without a row.
    TGpxTreeRow* row = File ? RowOfFile(File) : nullptr;
    if (!row)
        return;
    // When the focused row is this file's row or one of its children, focus and details are
    // dropped before the row goes, so neither refers to a removed row.
    if (FFocusedRow && (FFocusedRow == row || FFocusedRow->Parent == row)) {
        FFocusedRow = nullptr;
        ResetDetails();
    }
    FModel->RemoveFileRow(row);
}

TGpxTreeRow* TFrameGpxManager::AddRowOfFile(TGpxFile* File) {
    return FModel->AddFileRow(File);
}

void TFrameGpxManager::SelectRowAlone(TGpxTreeRow* Row) {
    const QModelIndex index = FModel->IndexOf(Row);
    // A row that has no index in the model leaves the selection unchanged.
    if (!index.isValid())
        return;
    VTGpxFiles->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    VTGpxFiles->scrollTo(index);
}

void TFrameGpxManager::SelectFirstCopy(const THold& Copies) {
    // Selects the first copy that is still listed; with none listed, the selection stays as it is.
    const std::vector<TGpxFile*> listed = Copies.ListedFiles();
    SelectImportedRow(listed.empty() ? nullptr : RowOfFile(listed.front()));
}

void TFrameGpxManager::SelectImportedRow(TGpxTreeRow* Row) {
    if (!Row)
        return;
    VTGpxFiles->clearSelection();
    // The sort column is reset before HeaderClick(0), and selecting and scrolling come after it,
    // so the row is selected at the place it has after the click.
    FSortColumn = -1;
    HeaderClick(0);
    SelectRowAlone(Row);
    VTGpxFiles->setFocus(Qt::OtherFocusReason);
    VTGpxFiles->viewport()->update();
}

// --- Install

bool TFrameGpxManager::Install(TAvailableOn ToTarget, IFileOperation* FileOperation, const QString& BasePath,
                               int64_t AvailableSpaceOnTarget, IProgress*) {
    // Returns false without doing anything when there is no file operation, when the target is
    // neither the flash nor the card, or when a transfer or a listing is running.
    if (!FileOperation || (ToTarget != aoPNDFlash && ToTarget != aoPCStorageCard) || FTransferRunning || FListing)
        return false;
    std::vector<TGpxFile*> files;
    GetSelectedFiles(&files);
    if (files.empty())
        return false;
    // The files stay in step with the list: a file installed may replace another of them.
    const TTransferScope scope(*this, true, files);
    // The capacity for the preview, and the medium held while the window runs events.
    const TGpxTransferMedia media = FDevice.TransferMedia();
    const TProgessFormType copyType =
        ToTarget == aoPCStorageCard ? ptCopyGpxFilesFromPCToSDCard : ptCopyGpxFilesFromPCToDevice;
    QStringList faulty;
    int missing = 0;
    bool imagesWanted = false;
    // Stays -1 when no images are wanted.
    int imagesPerGeocache = -1;
    // The images form runs only when at least one file has images; closing it without confirming
    // ends the install before any window shows.
    if (AnyFileHasGeocacheImages(files)) {
        TFormInstallGeocacheImages form(this);
        form.SetGpxFiles(&files);
        if (!form.Execute())
            return false;
        imagesWanted = form.InstallGeocacheImages();
        imagesPerGeocache = form.ImagesPerGeocache();
    }

    const auto window = std::make_unique<TFormProgress>(this);
    const int fileCount = static_cast<int>(files.size());
    // Partitions: with images, three per file plus two for the download and the size count;
    // otherwise two per file. Four files give 14 with images and 8 without.
    TProgressController controller(window.get(),
                                   static_cast<uint32_t>(imagesWanted ? fileCount * 3 + 2 : fileCount * 2));
    // The outcome: an early end's code, else the last failure of any file (a failed file followed
    // by a good one still shows), else 0.
    int outcome = WinError::Success;
    bool earlyEnd = false;
    bool answer = false;
    if (imagesWanted) {
        window->SetProgessFormType(ptGeocacheImageDownload);
        window->show();
        int rc =
            FGpxManager->PopulateGeocacheImages(&files, imagesPerGeocache, window.get(), &controller, missing, &faulty);
        controller.NextPartition();
        window->SetProgessFormType(copyType);
        // Only Cancelled from the download counts as an abort; any other code goes on to the space
        // count.
        bool aborted = rc == WinError::Cancelled;
        int64_t needed = 0;
        if (!aborted) {
            // The space needed is the GPX files' own need plus the pictures downloaded under the
            // temp base path; an abort during that count also ends early.
            needed = GetRequiredInstallationSpace(ToTarget, FileOperation, BasePath) +
                     GetGeocacheImagesSize(files, TGpxManager::GetImageTempBasePath(), aborted, &controller);
            controller.NextPartition();
        }
        if (aborted) {
            outcome = WinError::Cancelled;
            earlyEnd = true;
        } else if (needed > AvailableSpaceOnTarget) {
            if (ShowYesNoQuestion(LanguageText("String_Geocache_Images_Not_Enough_Memory_Headline"),
                                  LanguageText("String_Geocache_Images_Not_Enough_Memory_Text"), {},
                                  LanguageText("String_Geocache_Images_Not_Enough_Memory_Button_Preview"),
                                  LanguageText("String_Geocache_Images_Not_Enough_Memory_ButtonClose"))) {
                // Preview numbers: with a capacity of 8000, 1000 free and 1500 needed, the used
                // space is 7000, 8500 would be used afterwards and -500 would be left free.
                const int64_t capacity = ToTarget == aoPNDFlash ? media.FlashSize : media.CardTotal;
                const int64_t used = capacity - AvailableSpaceOnTarget;
                (void)ShowMemoryPreview(this, ToTarget == aoPNDFlash ? mpCopyPCToFlash : mpCopyPCToExternalSDCard, used,
                                        AvailableSpaceOnTarget, used + needed, AvailableSpaceOnTarget - needed, false);
            }
            // DiskFull ends the install early whatever the answer; the preview only shows the
            // numbers, and nothing is copied.
            outcome = WinError::DiskFull;
            earlyEnd = true;
        }
    } else {
        window->SetProgessFormType(copyType);
        window->show();
    }

    // Collects the new entries, so that the last copy still listed can be selected.
    THold installed(*this);
    if (!earlyEnd) {
        for (int i = 0; i < fileCount; ++i) {
            TGpxFile* file = scope.Files()[static_cast<size_t>(i)];
            if (!file)
                continue;
            // The first file's line is set with the flag false; each later line goes through
            // AppendProgressInfo with true.
            if (i == 0)
                window->SetInfoText(bulletLine(*file) + QStringLiteral("\r\n"), false);
            else
                AppendProgressInfo(window.get(), bulletLine(*file));
            std::unique_ptr<TGpxFile> existing;
            TGpxFile* newFile = nullptr;
            // A replaced entry comes back in existing and is freed here, after its row is gone.
            int rc = FGpxManager->InstallFile(file, ToTarget, existing, newFile, &controller, AvailableSpaceOnTarget,
                                              BasePath, FileOperation);
            controller.NextPartition();
            if (newFile) {
                // The replaced entry's row goes before the entry itself.
                RemoveRowOfFile(existing.get());
                existing.reset();
                AddRowOfFile(newFile);
                installed.Add(newFile);
            }
            // A cancel stops at once, and the install reports false.
            if (rc == WinError::Cancelled) {
                outcome = rc;
                earlyEnd = true;
                answer = false;
                break;
            }
            // Images are copied only after a successful copy of a file that has them.
            if (rc == WinError::Success && newFile && imagesWanted && newFile->HasGeocacheImages()) {
                rc = FGpxManager->InstallGeocacheImages(newFile, TGpxManager::GetImageTempPath(newFile), &controller,
                                                        BasePath);
                controller.NextPartition();
                if (rc == WinError::Cancelled) {
                    outcome = rc;
                    earlyEnd = true;
                    answer = false;
                    break;
                }
            }
            // answer follows only the last file handled, while outcome keeps the last failure.
            answer = isCopyOutcome(rc);
            if (!answer)
                outcome = rc;
        }
        // A later file of the same name may have replaced an earlier one's copy.
        const std::vector<TGpxFile*> copies = installed.ListedFiles();
        if (!copies.empty())
            SelectRowAlone(RowOfFile(copies.back()));
    }

    // Temp pictures are deleted for each file still listed, also after a cancel or a space
    // failure.
    if (imagesWanted) {
        const std::vector<TGpxFile*> listed = scope.ListedFiles();
        FGpxManager->DeleteTempImageFiles(&listed);
    }
    window->AfterProgressFinished(outcome, true);
    // The summary of missing and faulty pictures is added only when nothing failed.
    if (outcome == WinError::Success && !faulty.isEmpty()) {
        AppendProgressInfo(window.get(),
                           QStringLiteral("\r\n") +
                               FormatText(LanguageText("String_Geocache_Images_Error_Not_All_Images_Transferred"),
                                          {QString::number(missing), QString::number(faulty.size())}));
        for (const QString& name : std::as_const(faulty))
            AppendProgressInfo(window.get(), QStringLiteral("\u2022 ") + name);
    }
    WaitForProgressClose(*window);
    window->hide();
    // After an early end the state is not refreshed.
    if (!earlyEnd)
        StateChanged();
    return answer;
}

// --- Delete

int TFrameGpxManager::Delete(TAvailableOn FromTarget, IFileOperation* FileOperation, const QString& BasePath,
                             IProgress* Progress, IProgressInfo* ProgressInfo) {
    // Any other location returns Success with nothing done.
    if (FromTarget != aoPNDFlash && FromTarget != aoPC && FromTarget != aoPCStorageCard)
        return WinError::Success;
    std::vector<TGpxFile*> selected;
    GetSelectedFiles(&selected);
    int result = WinError::Success;
    {
        const THold files(*this, std::move(selected));
        // Row removals inside the batch produce a single selection change when it ends.
        const TRowBatch batch(*this);
        for (TGpxFile* file : files.Files()) {
            // Selected files on another location are skipped.
            if (!file || file->Location() != FromTarget)
                continue;
            AppendProgressInfo(ProgressInfo, bulletLine(*file));
            // The row goes before the file may be freed, and comes back when the file stays.
            RemoveRowOfFile(file);
            if (FromTarget == aoPC) {
                result = FGpxManager->DeleteFile(file, Progress);
                if (Progress)
                    Progress->NextPartition();
            } else {
                result = FGpxManager->UninstallFile(file, FromTarget, Progress, BasePath, FileOperation);
            }
            // On the flash or the card, a file that is already gone (FileNotFound) counts as
            // removed and its row stays away, but the code still stops the loop below.
            const bool gone = result == WinError::Success || (FromTarget != aoPC && result == WinError::FileNotFound);
            if (!gone)
                AddRowOfFile(file);
            // The first failure stops the loop, and the later files are left as they are; that
            // code is returned.
            if (result != WinError::Success)
                break;
            if (Progress)
                Progress->NextPartition();
        }
    }
    // Runs once the hold and the batch have ended.
    StateChanged();
    return result;
}

// --- Move

int TFrameGpxManager::InstallSingleFile(TGpxFile* GpxFile, TGpxFile*& NewGpxFile,
                                        IProgressController* ProgressController, int64_t AvailableSpaceOnTarget,
                                        const QString& BasePath, IFileOperation* FileOperation, TAvailableOn ToTarget) {
    NewGpxFile = nullptr;
    // A null file or a target other than the flash or the card gives InvalidData, with NewGpxFile
    // left null.
    if (!GpxFile || (ToTarget != aoPNDFlash && ToTarget != aoPCStorageCard))
        return WinError::InvalidData;
    std::unique_ptr<TGpxFile> existing;
    const int rc = FGpxManager->InstallFile(GpxFile, ToTarget, existing, NewGpxFile, ProgressController,
                                            AvailableSpaceOnTarget, BasePath, FileOperation);
    // The replaced entry's row goes before the entry is freed, and the new row is then selected
    // alone.
    if (NewGpxFile) {
        RemoveRowOfFile(existing.get());
        existing.reset();
        SelectRowAlone(AddRowOfFile(NewGpxFile));
    }
    // A cancel leaves the state without a refresh.
    if (rc != WinError::Cancelled)
        StateChanged();
    return rc;
}

int TFrameGpxManager::RemoveSingleFile(TGpxFile* GpxFile, TAvailableOn FromTarget, IProgress* Progress,
                                       const QString& BasePath, IFileOperation* FileOperation) {
    // A null file or an unsupported location returns Success with nothing done.
    if (!GpxFile || (FromTarget != aoPNDFlash && FromTarget != aoPC && FromTarget != aoPCStorageCard))
        return WinError::Success;
    const TWaitCursor wait;
    RemoveRowOfFile(GpxFile);
    const int rc = FromTarget == aoPC
                       ? FGpxManager->DeleteFile(GpxFile, Progress)
                       : FGpxManager->UninstallFile(GpxFile, FromTarget, Progress, BasePath, FileOperation);
    // The same rule as in Delete: FileNotFound off the PC counts as removed.
    const bool gone = rc == WinError::Success || (FromTarget != aoPC && rc == WinError::FileNotFound);
    if (!gone)
        AddRowOfFile(GpxFile);
    VTGpxFiles->clearSelection();
    StateChanged();
    return rc;
}

int TFrameGpxManager::MoveFilesTo(TAvailableOn ToTarget, const THold& Files, const TGpxTransferMedia& Media,
                                  TFormProgress& Window, TProgressController& Controller) {
    // Both the flash and the card file operations are needed, whichever way the move goes.
    if (!Media.DeviceFiles || !Media.CardFiles)
        return WinError::InvalidDrive;
    // Towards the flash, files are written with DeviceFiles under FlashPath and removed from the
    // card with CardFiles under CardRoot; the card direction swaps these roles.
    const bool toFlash = ToTarget == aoPNDFlash;
    IFileOperation* targetFiles = toFlash ? Media.DeviceFiles : Media.CardFiles;
    IFileOperation* sourceFiles = toFlash ? Media.CardFiles : Media.DeviceFiles;
    const QString targetBase = toFlash ? Media.FlashPath : Media.CardRoot;
    const QString sourceBase = toFlash ? Media.CardRoot : Media.FlashPath;
    const TAvailableOn sourceLocation = toFlash ? aoPCStorageCard : aoPNDFlash;

    bool aborted = false;
    // The files going this way, whatever the selection is by now (the other direction's rows have
    // changed it), less those the other direction has replaced.
    const std::vector<TGpxFile*> listed = Files.ListedFiles();
    const int64_t needed =
        GetRequiredSpaceOf(listed, targetFiles, targetBase) +
        GetGeocacheImagesSize(listed, FGpxManager->GetDeviceImportFolder(sourceBase), aborted, nullptr);
    // The flash counts as having no room when the device is not connected; the card uses
    // CardAvailable.
    const int64_t available = toFlash ? (Media.DeviceConnected ? Media.FlashFree : 0) : Media.CardAvailable;
    // What needs no room fits, even on a full medium.
    if (needed > 0 && needed > available) {
        ShowMessageDialog(this, LanguageText("Title_Note"),
                          TDialogBody(LanguageText("String_Geocache_Images_Not_Enough_Memory")));
        return WinError::NotEnoughMemory;
    }
    // Last file first; an entry is read afresh each time, as a step may have replaced it.
    for (size_t i = Files.Files().size(); i-- > 0;) {
        TGpxFile* source = Files.Files()[i];
        if (!source)
            continue;
        AppendProgressInfo(&Window, bulletLine(*source));
        // Kept apart: the source entry may go below.
        const QString sourcePath = source->FilePath();
        const bool withPictures = source->HasGeocacheImages();
        TGpxFile* newFile = nullptr;
        // Each file is copied first and only then removed from the source, so a failed copy leaves
        // the source in place.
        int rc = InstallSingleFile(source, newFile, &Controller, available, targetBase, targetFiles, ToTarget);
        Controller.NextPartition();
        if (rc != WinError::Success)
            return rc;
        // The pictures are read from the source's own folder, in the subfolder named after its
        // base name.
        if (newFile && withPictures) {
            const QString pictures = Paths::includeTrailingDelimiter(Paths::folderOf(sourcePath)) +
                                     TGpxManager::BaseNameOf(sourcePath) + u'/';
            rc = FGpxManager->InstallGeocacheImages(newFile, pictures, &Controller, targetBase);
            Controller.NextPartition();
            // Images that were not transferred do not stop the move; any other failure does.
            if (!isCopyOutcome(rc))
                return rc;
        }
        // A null entry means the source was replaced in the list meanwhile, so there is nothing
        // left to remove.
        if (TGpxFile* still = Files.Files()[i]) {
            rc = RemoveSingleFile(still, sourceLocation, &Controller, sourceBase, sourceFiles);
            Controller.NextPartition();
            if (rc != WinError::Success)
                return rc;
        }
    }
    return WinError::Success;
}

int TFrameGpxManager::MoveGpxFiles(const std::vector<TGpxFile*>* FilesForDevice,
                                   const std::vector<TGpxFile*>* FilesForSDCard) {
    // The device and a copy of the current drive, held for the whole move.
    return MoveGpxFiles(FilesForDevice, FilesForSDCard, FDevice.TransferMedia());
}

int TFrameGpxManager::MoveGpxFiles(const std::vector<TGpxFile*>* FilesForDevice,
                                   const std::vector<TGpxFile*>* FilesForSDCard, const TGpxTransferMedia& Media) {
    // Returns Busy while a transfer or a listing runs.
    if (FTransferRunning || FListing)
        return WinError::Busy;
    if (!Media.DeviceFiles || !Media.CardFiles)
        return WinError::InvalidDrive;
    // Each direction's files stay in step with the list: the first direction may replace a file
    // of the second's name.
    const THold toDevice(*this, FilesForDevice ? *FilesForDevice : std::vector<TGpxFile*>());
    const THold toCard(*this, FilesForSDCard ? *FilesForSDCard : std::vector<TGpxFile*>());
    const bool anyToDevice = !toDevice.Files().empty();
    const bool anyToCard = !toCard.Files().empty();
    if (!anyToDevice && !anyToCard)
        return WinError::Success;
    // Three partitions per file plus one for each file with images: two files to the flash, one of
    // them with images, and one file to the card give 3 × 3 + 1 = 10.
    const int partitions = static_cast<int>(toDevice.Files().size() + toCard.Files().size()) * 3 +
                           CountFilesWithGeocacheImages(toDevice.Files()) +
                           CountFilesWithGeocacheImages(toCard.Files());
    // Keeps the machine awake but holds no files itself; the two holds above do that.
    const TTransferScope scope(*this, true);
    const auto window = std::make_unique<TFormProgress>(this);
    TProgressController controller(window.get(), static_cast<uint32_t>(partitions));
    // The window type follows which directions have files.
    window->SetProgessFormType(anyToDevice && anyToCard ? ptMoveGpxFilesBidirectional
                               : anyToDevice            ? ptMoveExternalSDCardToFlash
                                                        : ptMoveFlashToExternalSDCard);
    window->show();
    bool aborted = false;
    window->SetProgress(0, aborted);
    int result = WinError::Success;
    if (anyToDevice) {
        result = MoveFilesTo(aoPNDFlash, toDevice, Media, *window, controller);
        controller.NextPartition();
    }
    // The card direction runs only after the flash direction succeeded, or when there was none.
    if (result == WinError::Success && anyToCard)
        result = MoveFilesTo(aoPCStorageCard, toCard, Media, *window, controller);
    window->AfterProgressFinished(result, true);
    WaitForProgressClose(*window);
    window->hide();
    return result;
}

void TFrameGpxManager::acMoveToFlashExecute() {
    // Needs a device and a card root; otherwise the action does nothing.
    if (!FDevice.HasDevice() || FDevice.CurrentCardRoot().isEmpty())
        return;
    std::vector<TGpxFile*> files;
    GetSelectedFiles(&files);
    (void)MoveGpxFiles(&files, nullptr);
}

void TFrameGpxManager::acMoveToSDCardExecute() {
    if (!FDevice.HasDevice() || FDevice.CurrentCardRoot().isEmpty())
        return;
    std::vector<TGpxFile*> files;
    GetSelectedFiles(&files);
    (void)MoveGpxFiles(nullptr, &files);
}

// --- Import and backup

QString TFrameGpxManager::PCTargetFor(const QString& FileName) {
    const QString folder = Paths::includeTrailingDelimiter(FGpxManager->GetPCImportFolder());
    // One name component joined to the folder, whatever the source storage called it.
    const QString name = Paths::fileNameOf(FileName);
    const QString target = folder + name;
    // QFileInfo::exists follows links, so a broken link reports false; isSymLink catches that
    // case, so the link is not taken as a free name.
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
        return target;
    switch (ShowTripleButtonQuestion(LanguageText("String_GpxFile_Already_Exists_Caption"),
                                     LanguageText("String_GpxFile_Already_Exists_Description"), {target},
                                     LanguageText("String_GpxFile_Already_Exists_Button_Overwrite"),
                                     LanguageText("String_GpxFile_Already_Exists_Button_Save_As"),
                                     LanguageText("String_GpxFile_Already_Exists_Button_Cancel"))) {
    // Result 6 keeps the path, so the copy goes over the existing file; 7 opens the rename form in
    // the same folder; any other result cancels with an empty path.
    case 6:
        return target;
    case 7: {
        TFormChangeFilename form(this);
        form.SetPath(folder);
        form.SetFilename(name);
        if (!form.Execute() || form.Filename().isEmpty())
            return {};
        // fileNameOf is applied again, so a typed name with folders still lands in the import
        // folder.
        return folder + Paths::fileNameOf(form.Filename());
    }
    default:
        return {};
    }
}

// Asks for a target, runs Copy into it and lists the new entry; returns null when the copy was
// cancelled or failed.
TGpxTreeRow* TFrameGpxManager::CopyIntoPC(
    const QString& Source,
    const std::function<int(const QString&, QString&, TGpxFile*&, std::unique_ptr<TGpxFile>&)>& Copy) {
    const QString target = PCTargetFor(Source);
    if (target.isEmpty())
        return nullptr;
    QString reason;
    TGpxFile* newFile = nullptr;
    std::unique_ptr<TGpxFile> existing;
    const int rc = Copy(target, reason, newFile, existing);
    if (rc != WinError::Success || !newFile) {
        // A failed copy leaves the target and its row as they were.
        ShowMessageDialog(this, LanguageText("String_GpxFile_Import_Error_Caption"),
                          LanguageText("String_GpxFile_Import_Error_Description"), {Source, reason});
        return nullptr;
    }
    // A replaced entry's row goes before the entry is freed.
    RemoveRowOfFile(existing.get());
    existing.reset();
    return AddRowOfFile(newFile);
}

void TFrameGpxManager::ImportFiles(const QStringList& FileNames) {
    // Nothing happens while a transfer or a listing runs.
    if (FTransferRunning || FListing)
        return;
    // Only the PC is written here, so no keep-awake request is made.
    const TTransferScope scope(*this, false);
    // A later file of the same name may replace an earlier one's copy.
    THold copies(*this);
    {
        const TWaitCursor wait;
        for (const QString& path : FileNames) {
            // The suffix check ignores case: "Track.GPX" is taken, while "track.xml" is skipped.
            if (QFileInfo(path).suffix().toLower() != QLatin1String("gpx"))
                continue;
            if (TGpxTreeRow* row =
                    CopyIntoPC(path, [this, &path](const QString& Target, QString& Reason, TGpxFile*& NewFile,
                                                   std::unique_ptr<TGpxFile>& Existing) {
                        return FGpxManager->ImportFile(path, Target, Reason, NewFile, Existing);
                    }))
                copies.Add(row->File);
        }
    }
    // The first copy still listed is selected, with the sort reset.
    SelectFirstCopy(copies);
    StateChanged();
}

void TFrameGpxManager::acImportExecute() {
    if (FTransferRunning || FListing)
        return;
    // A device event in the dialog's loop relists only once the import is done.
    const THold hold(*this);
    QFileDialog dialog(this, OpenDialogTitle);
    dialog.setObjectName(QStringLiteral("OpenDialogImport"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(LanguageText("String_Dialog_Import_GpxFile_Filter"));
    dialog.setDefaultSuffix(QStringLiteral("gpx"));
    QString documents;
    // Starts in the documents folder when it is found; otherwise the dialog keeps its own start
    // folder.
    if (GetSpecialFolderPath(5, false, documents) && !documents.isEmpty())
        dialog.setDirectory(documents);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    ImportFiles(dialog.selectedFiles());
}

void TFrameGpxManager::acBackupFromDeviceExecute() {
    if (FTransferRunning || FListing)
        return;
    // The number of selected rows picks the singular or the plural hint, and it may differ from
    // the number of files.
    const size_t rowCount = SelectedRows().size();
    std::vector<TGpxFile*> selected;
    GetSelectedFiles(&selected);
    if (selected.empty())
        return;
    // Taken before the hint: its loop may run device events.
    const TTransferScope scope(*this, false, std::move(selected));
    TFCParameter& settings = FSettings;
    if (settings.ShowGPXBackupDirHint()) {
        bool doNotShow = false;
        ShowMessageDialogWithCheckbox(this, LanguageText("String_GpxFiles_Backup_File_Hint"),
                                      LanguageText(rowCount == 1
                                                       ? "String_GpxFiles_Backup_Single_File_Target_Folder"
                                                       : "String_GpxFiles_Backup_Multiple_Files_Target_Folder"),
                                      {FGpxManager->GetPCImportFolder()},
                                      LanguageText("String_GpxFiles_Backup_Do_Not_Show_Hint_Again"), doNotShow);
        // The setting stores the opposite of the checkbox.
        settings.SetShowGPXBackupDirHint(!doNotShow);
    }
    THold copies(*this);
    {
        const TWaitCursor wait;
        for (size_t i = 0; i < scope.Files().size(); ++i) {
            TGpxFile* file = scope.Files()[i];
            // Null entries and files without a .gpx suffix are skipped.
            if (!file || QFileInfo(file->FilePath()).suffix().toLower() != QLatin1String("gpx"))
                continue;
            if (TGpxTreeRow* row =
                    CopyIntoPC(file->FilePath(), [this, file](const QString& Target, QString& Reason,
                                                              TGpxFile*& NewFile, std::unique_ptr<TGpxFile>& Existing) {
                        return FGpxManager->BackupFile(file, Target, Reason, NewFile, Existing);
                    }))
                copies.Add(row->File);
        }
    }
    SelectFirstCopy(copies);
    StateChanged();
}

// --- Dropped files

void TFrameGpxManager::dragEnterEvent(QDragEnterEvent* Event) {
    QStringList files;
    // Accepts a drag only while idle and only when the drop would yield at least one file.
    if (!FTransferRunning && !FListing && GetDroppedFiles(Event->mimeData(), files) && !files.isEmpty())
        Event->acceptProposedAction();
}

void TFrameGpxManager::dropEvent(QDropEvent* Event) {
    QStringList files;
    if (!GetDroppedFiles(Event->mimeData(), files))
        return;
    // Any drop that can be read is accepted; ImportFiles itself does nothing while a transfer or a
    // listing runs.
    Event->acceptProposedAction();
    ImportFiles(files);
}
