/*
 * Presents the GPX manager frame in the main window's client area and runs its install, delete and
 * move commands. The frame is made on first show, subscribes to state changes only while shown,
 * and feeds the allowed-actions seam through StateChanged. Each command first checks
 * ReadyForTransfer, holds the frame with THold and the card with THeldCard, and then asks its
 * dialogs. Because dialogs run events, readiness and the presence of the device or card are
 * checked again before anything is written. GetGpxTarget turns a target into file operations, a
 * base path and a shared pointer keeping the device or a cloned drive alive; Release defers
 * deleting a frame still held.
 */
#include "app/requests/UMainGpxTransfers.h"

#include "app/core/UItemActionFlags.h"
#include "app/core/UMainPresenterCore.h"
#include "app/core/USpaceAccounting.h"
#include "app/requests/UHeldCard.h"
#include "app/requests/UMainInstallRequests.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "device/install/UControllers.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/UWaitCursor.h"
#include "foundation/widgets/UClientAreaFit.h"
#include "foundation/widgets/UModalRunner.h"
#include "gpx/charts/UElevationProfile.h"
#include "gpx/charts/UVelocityProfile.h"
#include "gpx/frame/frmGpxManager.h"
#include "gpx/manager/UGpxDeviceAccess.h"
#include "platform/UKeepAwake.h"
#include "platform/UPaths.h"
#include "ui/dialogs/FConfirmDelete.h"
#include "ui/dialogs/FProgress.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QTreeView>

namespace {

// CRLF line breaks used to build the texts of the dialogs below.
const QString LineBreak = QStringLiteral("\r\n");

} // namespace

// The device access is shared, so a frame released later can keep it alive through the deletion
// lambda in Release.
TMainGpxTransfers::TMainGpxTransfers(IMainPresenterCore& Core, TMainPresenterContext& Context)
    : FCore(Core), FContext(Context), FDeviceAccess(std::make_shared<TGpxDeviceAccess>(
                                          Context.Env.Services.StateSubject, Context.Env.Services.Drives)) {}

// After Release the QPointer is null and deleting null does nothing; a frame parked by Release is
// not reached from here.
TMainGpxTransfers::~TMainGpxTransfers() {
    // Normally released on the way out; the frame's own destructor leaves its subject.
    delete FGpxManager.data();
}

// --- The frame

bool TMainGpxTransfers::Exists() const {
    return !FGpxManager.isNull();
}

bool TMainGpxTransfers::Visible() const {
    // isHidden is false after setVisible(true) even under a hidden ancestor, so this reports the
    // frame's own state.
    return FGpxManager && !FGpxManager->isHidden();
}

void TMainGpxTransfers::SetGpxManagerVisible(bool Visible) {
    // Built only on the first show; a hide keeps the frame for the next show.
    if (Visible && !FGpxManager) {
        const TWaitCursor wait;
        QWidget* area = FContext.Views.FView->GetClientArea();
        auto* frame = new TFrameGpxManager(*FDeviceAccess, *FContext.Env.Services.Settings,
                                           FContext.Env.Services.Internet, FContext.Env.Services.StateSubject, area);
        // The frame keeps to the client area above the action panel, as the area and the panel move.
        if (area)
            TClientAreaFit::Attach(
                frame, area, area->findChild<QWidget*>(QStringLiteral("PanelActions"), Qt::FindDirectChildrenOnly));
        frame->setAcceptDrops(true);
        frame->SetElevationProfile(std::make_shared<TElevationProfile>());
        frame->SetVelocityProfile(std::make_shared<TVelocityProfile>());
        FGpxManager = frame;
    }
    if (FGpxManager) {
        FGpxManager->setVisible(Visible);
        FGpxManager->EnableMessages(Visible);
        // Only a shown frame notifies this object, so StateChanged never updates the actions for a
        // hidden manager.
        FGpxManager->SetOnNotifyStateChange(Visible ? this : nullptr);
    }
    // Hidden, the manager leaves the client area to the view displayed next, which shows the grid it
    // needs. Nothing runs pending events in between: a message or dialog that comes meanwhile would
    // show over the grid of an earlier view under the manager's heading.
    if (Visible)
        FContext.Views.FMainView->HideCatalogItems();
}

void TMainGpxTransfers::InitializeGpxManager() {
    // Without a frame there is nothing to initialize; the charts are filled in on first show
    // instead.
    if (!FGpxManager)
        return;
    // The frame keeps the charts it was given; these only fill a gap.
    if (!FGpxManager->ElevationProfile())
        FGpxManager->SetElevationProfile(std::make_shared<TElevationProfile>());
    if (!FGpxManager->VelocityProfile())
        FGpxManager->SetVelocityProfile(std::make_shared<TVelocityProfile>());
    FGpxManager->Initialize();
}

void TMainGpxTransfers::ListCurrentMedia() {
    // A frame not listed yet lists the current media when it is first shown.
    if (FGpxManager && FGpxManager->Initialized())
        FGpxManager->Initialize();
}

void TMainGpxTransfers::Detach() {
    if (!FGpxManager)
        return;
    // Observer and subject are unlinked in both directions, so device events stop reaching the
    // frame.
    if (IStateSubject* subject = FContext.Env.Services.StateSubject) {
        subject->DetachObserver(FGpxManager);
        FGpxManager->RemoveSubject(subject);
    }
    FGpxManager->SetOnNotifyStateChange(nullptr);
}

void TMainGpxTransfers::KillLoadTrackDetailThread() {
    if (FGpxManager)
        FGpxManager->KillLoadTrackDetailThread();
}

void TMainGpxTransfers::Release() {
    if (!FGpxManager)
        return;
    Detach();
    TFrameGpxManager* frame = FGpxManager;
    // The pointer is cleared before the frame goes, so any code run meanwhile finds no frame.
    FGpxManager.clear();
    // An unheld frame is deleted at once; a held one is parked below.
    if (!frame->Held()) {
        delete frame;
        return;
    }
    // A command is on the stack below (a dialog or its window runs events): the frame goes once
    // the last hold has gone, and no longer with the main window. What it reads the device
    // through goes with it.
    frame->hide();
    // Without a parent the main window's destruction no longer deletes it.
    frame->setParent(nullptr);
    // Guarded so that a second TransferEnded, or a frame deleted elsewhere, deletes nothing.
    const QPointer<TFrameGpxManager> released(frame);
    // The queued connection deletes the frame after the emitting call has returned, on the
    // application object's thread.
    QObject::connect(
        frame, &TFrameGpxManager::TransferEnded, QCoreApplication::instance(),
        [released, access = FDeviceAccess] { delete released.data(); }, Qt::QueuedConnection);
}

// --- State

void TMainGpxTransfers::StateChanged(QObject*, IRequestInstallation* RequestInstallation) {
    // A null request leaves the allowed actions as they were.
    if (!RequestInstallation)
        return;
    IRequestInstallation& request = *RequestInstallation;
    quint32 flags = 0;
    if (request.InstallationIsAvailable(aoPNDFlash))
        flags |= iafInstallToFlash;
    // Either card location enables both card actions: a frame that can install only to
    // aoPCStorageCard still gets iafInstallToDeviceSD and iafInstallToExternalSD.
    if (request.InstallationIsAvailable(aoPNDStorageCard) || request.InstallationIsAvailable(aoPCStorageCard))
        flags |= iafInstallToDeviceSD | iafInstallToExternalSD;
    if (request.UnInstallationIsPossible(aoPNDFlash))
        flags |= iafDeleteFromFlash;
    if (request.UnInstallationIsPossible(aoPNDStorageCard) || request.UnInstallationIsPossible(aoPCStorageCard))
        flags |= iafDeleteFromDeviceSD | iafDeleteFromExternalSD;
    if (request.UnInstallationIsPossible(aoPC))
        flags |= iafOnPC;
    FContext.Seams().AllowedActions->ApplyAllowedActions(flags);
    FContext.Seams().AllowedActions->UpdateSelectionWarnings();
}

bool TMainGpxTransfers::TargetExists(TAvailableOn Target) const {
    // A hidden frame reports no target.
    return Visible() && FGpxManager->TargetExists(Target);
}

bool TMainGpxTransfers::SelectionHasFilesNotToInstall() {
    if (!Visible())
        return false;
    const std::vector<TGpxFile*> files = SelectedFiles();
    // An empty selection reports nothing, whatever the frame holds.
    return !files.empty() && GetGpxFilesNotOnPC(&files, nullptr);
}

bool TMainGpxTransfers::SelectionHasFilesNotToMove() {
    if (!Visible())
        return false;
    const std::vector<TGpxFile*> files = SelectedFiles();
    return !files.empty() && GetGpxFilesNotMovable(&files, rtAuto, nullptr);
}

// --- Targets and lists

TMainGpxTransfers::TGpxTarget TMainGpxTransfers::GetGpxTarget(TAvailableOn Target, const TRemovableDrive* Card) const {
    // A medium that is missing leaves the target empty with a null FileOperation, which callers
    // check before writing.
    TGpxTarget target;
    const std::shared_ptr<TDevice> device =
        FContext.Env.Services.StateSubject ? FContext.Env.Services.StateSubject->Device() : nullptr;
    // A card handed in takes precedence over the drive list's current drive.
    const TRemovableDrive* drive = Card                           ? Card
                                   : FContext.Env.Services.Drives ? FContext.Env.Services.Drives->GetCurrentDrive()
                                                                  : nullptr;
    // Hold keeps the device alive while the file operations are in use.
    const auto fromDevice = [&target, &device](const QString& Path) {
        target.FileOperation = device->DeviceFileOperation();
        target.BasePath = Path;
        target.Hold = device;
    };
    // The drive is cloned, and Hold keeps the clone rather than the list's object.
    const auto fromDrive = [&target, drive] {
        std::shared_ptr<TRemovableDrive> copy = drive->Clone();
        target.FileOperation = copy->GetDriveFileOperation();
        target.BasePath = copy->GetRoot();
        target.Hold = std::move(copy);
    };
    switch (Target) {
    case aoPNDFlash:
        if (device)
            fromDevice(device->GetInternalFlashPath());
        break;
    // A device card is preferred here; for aoPCStorageCard below, the drive is preferred and the
    // device's card is the fallback.
    case aoPNDStorageCard:
        if (device && device->HasSDMedium())
            fromDevice(device->GetSDCardPath());
        else if (drive)
            fromDrive();
        break;
    case aoPCStorageCard:
        if (drive)
            fromDrive();
        else if (device && device->HasSDMedium())
            fromDevice(device->GetSDCardPath());
        break;
    default:
        break;
    }
    return target;
}

bool TMainGpxTransfers::GetGpxFilesNotOnPC(const std::vector<TGpxFile*>* Files, std::vector<TGpxFile*>* List) {
    // A null list counts as found, so callers treat it as a refusal.
    if (!Files)
        return true;
    bool found = false;
    for (TGpxFile* file : *Files)
        if (file->Location() != aoPC) {
            found = true;
            if (List)
                List->push_back(file);
        }
    return found;
}

bool TMainGpxTransfers::GetGpxFilesNotMovable(const std::vector<TGpxFile*>* Files, TDORequestTarget RequestedTarget,
                                              std::vector<TGpxFile*>* List) const {
    // Whether a card is there is taken from the drive list's current drive.
    return GetGpxFilesNotMovable(Files, RequestedTarget, List,
                                 FContext.Env.Services.Drives && FContext.Env.Services.Drives->GetCurrentDrive());
}

bool TMainGpxTransfers::GetGpxFilesNotMovable(const std::vector<TGpxFile*>* Files, TDORequestTarget RequestedTarget,
                                              std::vector<TGpxFile*>* List, bool CardThere) {
    // A null list counts as found, as above.
    if (!Files)
        return true;
    bool found = false;
    for (TGpxFile* file : *Files) {
        const TAvailableOn location = file->Location();
        bool notMovable = true;
        // rtDevice moves only card files; rtSDCard moves only flash files, and only with a card;
        // rtAuto moves card files always and flash files only with a card. Any other target marks
        // every file not movable: with rtAuto and no card, a file on the flash is skipped.
        switch (RequestedTarget) {
        case rtDevice:
            notMovable = location != aoPCStorageCard;
            break;
        case rtSDCard:
            notMovable = !CardThere || location != aoPNDFlash;
            break;
        case rtAuto:
            notMovable =
                (location != aoPNDFlash && location != aoPCStorageCard) || (location == aoPNDFlash && !CardThere);
            break;
        default:
            break;
        }
        if (notMovable) {
            found = true;
            if (List)
                List->push_back(file);
        }
    }
    return found;
}

bool TMainGpxTransfers::ConfirmSkippedGpxFiles(const std::vector<TGpxFile*>& List) {
    // One line per skipped file, by file name; true when the user chooses to go on without them.
    QString text = LanguageText("String_Confirm_Move_Warning_Text") + LineBreak + LineBreak;
    for (const TGpxFile* file : List)
        text += FormatText(LanguageText("String_Confirm_Move_Warning_Item"), {Paths::fileNameOf(file->FilePath())}) +
                LineBreak;
    return FContext.Seams().Dialogs->ShowYesNoQuestion(LanguageText("Title_Note"), text,
                                                       LanguageText("String_Confirm_Move_OK"),
                                                       LanguageText("String_Confirm_Move_Cancel"));
}

void TMainGpxTransfers::RemoveGpxFilesFromList(std::vector<TGpxFile*>& Files, const std::vector<TGpxFile*>& List) {
    // Removes every file that appears in List, keeping the order of the rest.
    std::erase_if(Files,
                  [&List](const TGpxFile* File) { return std::find(List.begin(), List.end(), File) != List.end(); });
}

qint64 TMainGpxTransfers::QueuedBalance(const QString& Key, TMediumTypeLocation Location) const {
    // Without a catalogue controller or a job queue the balance is 0, so free space is used
    // unadjusted.
    if (!FContext.FCatalogController || !FContext.FJobQueue)
        return 0;
    // Callers add this balance to the medium's free space before comparing it with what is needed.
    return GetQueuedJobsSpaceBalance(*FContext.FCatalogController, *FContext.FJobQueue, {Key, Location});
}

bool TMainGpxTransfers::CardsExist() const {
    return FContext.Env.Services.Drives && FContext.Env.Services.Drives->Count(true) >= 1;
}

std::vector<TGpxFile*> TMainGpxTransfers::SelectedFiles() const {
    std::vector<TGpxFile*> files;
    if (FGpxManager)
        FGpxManager->GetSelectedFiles(&files);
    return files;
}

bool TMainGpxTransfers::ReadyForTransfer() const {
    // Both a running transfer and a running listing refuse every command.
    return Visible() && !FGpxManager->TransferRunning() && !FGpxManager->Listing();
}

TRemovableDrive* TMainGpxTransfers::HeldCardStillThere(const THeldCard& Card) const {
    // A card no longer in the list is reported to the user and null is returned.
    TRemovableDrive* there = Card.Find(*FContext.Env.Services.Drives);
    if (!there)
        TellCardGone(FContext, Card.Identity().Letter);
    return there;
}

bool TMainGpxTransfers::DeviceStillThere() const {
    if (FContext.Env.Services.StateSubject->PNDConnected())
        return true;
    // The user is told, and every caller then ends its request.
    TellDeviceGone(FContext);
    return false;
}

// --- Install

void TMainGpxTransfers::InstallGpxFiles(TDORequestTarget RequestedTarget) {
    if (!ReadyForTransfer())
        return;
    TFrameGpxManager& frame = *FGpxManager;
    // The hold lasts until return, so a Release during a dialog parks the frame instead of
    // deleting it.
    const TFrameGpxManager::THold hold(frame);
    IStateSubject& subject = *FContext.Env.Services.StateSubject;
    TRemovableDrives& drives = *FContext.Env.Services.Drives;
    const TMainPresenterSeams& seams = FContext.Seams();
    std::vector<TGpxFile*> files = SelectedFiles();
    QStringList warnings;
    std::vector<TGpxFile*> notOnPC;
    // These warnings are shown only in the rtAuto confirmation; the direct targets ignore them.
    if (GetGpxFilesNotOnPC(&files, &notOnPC)) {
        warnings << LanguageText("String_Confirm_Installation_Warning");
        for (const TGpxFile* file : notOnPC)
            warnings << QStringLiteral("\u2022 ") + Paths::fileNameOf(file->FilePath());
    }
    // The card the confirmation names, or a direct target's, is held from here.
    THeldCard card(drives.GetCurrentDrive());

    TAvailableOn target = aoPC;
    // The direct targets skip the confirmation; an unknown target ends the request.
    switch (RequestedTarget) {
    case rtDevice:
        target = aoPNDFlash;
        break;
    case rtSDCard:
        target = aoPCStorageCard;
        break;
    case rtAuto: {
        const TGpxTarget flash = GetGpxTarget(aoPNDFlash);
        // Space is compared strictly, with queued jobs counted: 50 needed against 40 free plus a
        // balance of 20 fits, since 50 < 60.
        const bool deviceOK =
            subject.Device() != nullptr &&
            frame.GetRequiredInstallationSpace(aoPNDFlash, flash.FileOperation, flash.BasePath) <
                subject.InternalFlash().FreeDiskSize + QueuedBalance(subject.SubstDirInternalFlash(), mtlPDA);
        const bool cardsExist = CardsExist();
        // With cards but none held, the card stays enabled without a space check; a card is chosen
        // later.
        bool cardOK = cardsExist;
        if (cardOK && card.Held()) {
            const TGpxTarget onCard = GetGpxTarget(aoPCStorageCard, card.Copy());
            cardOK = frame.GetRequiredInstallationSpace(aoPCStorageCard, onCard.FileOperation, onCard.BasePath) <
                     card.Copy()->GetAvailableCapacity() + QueuedBalance(card.Copy()->GetRoot(), mtlExtSD);
        }
        if (!deviceOK)
            warnings << LanguageText("String_Confirm_Installation_Not_Enough_Memory_On_Device");
        if (!cardOK)
            warnings << LanguageText(cardsExist ? "String_Confirm_Installation_Not_Enough_Memory_On_SDCard"
                                                : "String_Confirm_Installation_No_SDCard_Available");
        TInstallationConfirmation confirmation;
        confirmation.InstallationText = LanguageText("FormConfirmInstallation_cxLabelConfirmInstallation");
        confirmation.Warnings = warnings;
        confirmation.EnableDevice = deviceOK;
        confirmation.EnableSDCard = cardOK;
        if (card.Held())
            confirmation.AssignedSDCardDrive = QString(card.Identity().Letter) + u':';
        // Any answer but device or SD card ends the request.
        const TInstallationTarget chosen = seams.Dialogs->ShowConfirmInstallation(confirmation);
        if (chosen == itDevice)
            target = aoPNDFlash;
        else if (chosen == itSDCard)
            target = aoPCStorageCard;
        else
            return;
        break;
    }
    default:
        return;
    }
    // A dialog may have hidden or busied the frame meanwhile.
    if (!ReadyForTransfer())
        return;

    // For the flash, free is 0 when the device is gone, so any non-zero requirement fails the
    // space check below.
    int64_t free = 0;
    // The card written to, as the drive list has it now (its free room read afresh).
    const TRemovableDrive* there = nullptr;
    if (target == aoPNDFlash) {
        if (RequestedTarget == rtAuto && !DeviceStillThere())
            return;
        free = subject.PNDConnected() ? subject.InternalFlash().FreeDiskSize : 0;
    } else {
        // With no held card the user picks one, which is held and becomes current; a dialog that
        // gives no card ends the request.
        if (!card.Held()) {
            TRemovableDrive* drive = seams.Dialogs->SelectRemovableDrive(false);
            if (!drive)
                return;
            card = THeldCard(drive);
            FCore.MakeCardCurrent(drive);
            if (!ReadyForTransfer())
                return;
        }
        there = HeldCardStillThere(card);
        if (!there)
            return;
        // Read before anything else runs: the drive is the list's own object.
        free = there->GetAvailableCapacity();
    }
    // The target's file operations and what keeps them alive until the end of the request.
    const TGpxTarget where = GetGpxTarget(target, there);
    if (!where.FileOperation || !ReadyForTransfer())
        return;
    // With 100 free and 120 needed, the message shows and nothing is written.
    if (free < frame.GetRequiredInstallationSpace(target, where.FileOperation, where.BasePath)) {
        seams.Dialogs->ShowMessage(FContext.Window(), LanguageText("String_Install_GpxFiles_Not_Enough_Memory_Caption"),
                                   LanguageText("String_Install_GpxFiles_Not_Enough_Memory_Description"));
        return;
    }
    // A failed install writes no identifier file.
    if (!frame.Install(target, where.FileOperation, where.BasePath, free, nullptr))
        return;
    // The medium counts as prepared once it carries the identifier file; one already there stays.
    const QString base = Paths::includeTrailingDelimiter(where.BasePath);
    const QString identifier = base + QStringLiteral("MirtIdentifiers/Version.DLL");
    // A ForceDirectories result of 0 counts as success; the file is written empty from a read-only
    // buffer and its result is not checked.
    if (!where.FileOperation->FileExists(identifier) &&
        where.FileOperation->ForceDirectories(where.BasePath, base + QStringLiteral("MirtIdentifiers")) == 0) {
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        (void)where.FileOperation->WriteFile(identifier, empty, nullptr);
    }
}

// --- Delete

void TMainGpxTransfers::ConfirmDeleteSelectionChanged(TFormConfirmDelete* Form) {
    // Each checked target lacking some of the files gets its warning, and an empty string clears
    // it as the checks change.
    const TDeleteTargets targets = Form->DeleteTargets();
    Form->SetWarningNotAllOnDevice(targets.contains(dtDevice) && !Form->AllOnDevice
                                       ? LanguageText("String_Confirm_Delete_Ignore_Not_On_Device")
                                       : QString());
    Form->SetWarningNotAllOnSDCard(targets.contains(dtSDCard) && !Form->AllOnSDCard
                                       ? LanguageText("String_Confirm_Delete_Ignore_Not_On_SDCard")
                                       : QString());
    Form->SetWarningNotAllOnPC(
        targets.contains(dtPC) && !Form->AllOnPC ? LanguageText("String_Confirm_Delete_Ignore_Not_On_PC") : QString());
}

// NotAllKey is looked up only when some files are missing from the target.
bool TMainGpxTransfers::ConfirmGpxDeletion(const QString& TargetText, bool AllThere, const char* NotAllKey) {
    QString text = FormatText(LanguageText("String_Confirm_Delete_Text"), {TargetText});
    if (!AllThere)
        text += LineBreak + LineBreak + LanguageText(NotAllKey);
    return FContext.Seams().Dialogs->ShowYesNoQuestion(LanguageText("String_Confirm_Delete_Heading"), text,
                                                       LanguageText("String_Confirm_Delete_Yes"),
                                                       LanguageText("String_Confirm_Delete_No"));
}

int TMainGpxTransfers::DeleteGpxFilesFrom(TAvailableOn Target, const TRemovableDrive* Card, TFormProgress& Window) {
    const TGpxTarget where = GetGpxTarget(Target, Card);
    IExecuteInstallation* execute = FGpxManager ? FGpxManager->GetExecuteInstallationInterface() : nullptr;
    // Without an execute interface the phase reports 13, which the caller keeps as a non-zero
    // result.
    if (!execute)
        return 13;
    return execute->Delete(Target, where.FileOperation, where.BasePath, &Window, &Window);
}

void TMainGpxTransfers::DeleteGpxFiles(TDORequestTarget RequestedTarget) {
    if (!ReadyForTransfer())
        return;
    TFrameGpxManager& frame = *FGpxManager;
    const TFrameGpxManager::THold hold(frame);
    // Read before any dialog, so the confirmation and the phases use the same view of the
    // selection.
    const bool onFlash = frame.TargetExists(aoPNDFlash);
    const bool onCard = frame.TargetExists(aoPCStorageCard);
    const bool onPC = frame.TargetExists(aoPC);
    const bool allFlash = frame.UnInstallationIsPossible(aoPNDFlash);
    const bool allCard = frame.UnInstallationIsPossible(aoPCStorageCard);
    const bool allPC = frame.UnInstallationIsPossible(aoPC);
    // The card whose files are selected is held: its files are deleted there or nowhere.
    const THeldCard card(FContext.Env.Services.Drives->GetCurrentDrive());

    TDeleteTargets targets;
    switch (RequestedTarget) {
    case rtDevice:
        // Each direct target asks one yes or no question, noting the files that are not there.
        targets = TDeleteTargets{dtDevice};
        if (!ConfirmGpxDeletion(LanguageText("String_Confirm_Delete_From_Device"), allFlash,
                                "String_Confirm_Delete_Ignore_Not_On_Device"))
            return;
        break;
    case rtSDCard:
        targets = TDeleteTargets{dtSDCard};
        if (!ConfirmGpxDeletion(LanguageText("String_Confirm_Delete_From_SDCard"), allCard,
                                "String_Confirm_Delete_Ignore_Not_On_SDCard"))
            return;
        break;
    case rtPC:
        targets = TDeleteTargets{dtPC};
        if (!ConfirmGpxDeletion(LanguageText("String_Confirm_Delete_From_PC"), allPC,
                                "String_Confirm_Delete_Ignore_Not_On_PC"))
            return;
        break;
    case rtAuto: {
        // Each box is enabled only where selected files are.
        TFormConfirmDelete form(FContext.Window());
        form.SetDeleteText(LanguageText("FormConfirmDelete_cxLabelConfirmDelete"));
        form.SetEnablePC(onPC);
        form.SetEnableSDCard(onCard);
        form.SetEnableDevice(onFlash);
        form.AllOnDevice = allFlash;
        form.AllOnSDCard = allCard;
        form.AllOnPC = allPC;
        form.OnSelectionChanged = &TMainGpxTransfers::ConfirmDeleteSelectionChanged;
        if (!form.Execute())
            return;
        targets = form.DeleteTargets();
        break;
    }
    default:
        return;
    }
    if (!ReadyForTransfer())
        return;
    // The media the user confirmed must still be there.
    if (onFlash && targets.contains(dtDevice) && !DeviceStillThere())
        return;
    // Checked only when a card was held; otherwise the card phase works on the drive list's
    // current drive.
    if (onCard && targets.contains(dtSDCard) && card.Held() && !HeldCardStillThere(card))
        return;

    // The selection is read after the dialogs, as the frame has it now.
    std::vector<TGpxFile*> files = SelectedFiles();
    frame.KillLoadTrackDetailThread();
    // With the transfer marked running, ReadyForTransfer refuses every other command until the
    // end.
    frame.SetTransferRunning(true);
    {
        // Deleting writes to the medium's file system: no suspend in the middle.
        const std::unique_ptr<TKeepAwake> awake = frame.MakeTransferKeepAwake();
        awake->disableStandby();
        TFormProgress window(FContext.Window());
        // Sized at two steps per selected file.
        auto controller = std::make_shared<TProgressController>(&window, static_cast<uint32_t>(2 * files.size()));
        window.SetProgessController(controller);
        window.show();
        // When several phases fail, the code of the last failing one is kept.
        int result = 0;
        // Returns whether the phase ran, so the controller moves to its next partition only after
        // a phase that did; the order is flash, card, PC.
        const auto phase = [&](bool There, TDeleteTarget DeleteTarget, TProgessFormType Type, TAvailableOn From) {
            if (!There || !targets.contains(DeleteTarget))
                return false;
            window.SetProgessFormType(Type);
            if (const int rc = DeleteGpxFilesFrom(From, card.Copy(), window); rc != 0)
                result = rc;
            return true;
        };
        if (phase(onFlash, dtDevice, ptDeleteOnFlash, aoPNDFlash))
            controller->NextPartition();
        if (phase(onCard, dtSDCard, ptDeleteOnExternalSDCard, aoPCStorageCard))
            controller->NextPartition();
        phase(onPC, dtPC, ptDeleteOnPC, aoPC);
        // The selection is cleared after the phases, whatever their result.
        frame.VTGpxFiles->clearSelection();
        window.AfterProgressFinished(result, true);
        // The user closes the progress window before the transfer flag is reset.
        WaitForProgressClose(window);
        window.hide();
    }
    frame.SetTransferRunning(false);
}

// --- Move

void TMainGpxTransfers::MoveSelectedGpxFiles(TDORequestTarget RequestedTarget) {
    if (!ReadyForTransfer())
        return;
    TFrameGpxManager& frame = *FGpxManager;
    const TFrameGpxManager::THold hold(frame);
    IStateSubject& subject = *FContext.Env.Services.StateSubject;
    TRemovableDrives& drives = *FContext.Env.Services.Drives;
    const TMainPresenterSeams& seams = FContext.Seams();
    std::vector<TGpxFile*> files = SelectedFiles();
    // The card is held from here: the current one, or the one chosen in the drive dialog, which
    // becomes current at once as for an install. The files go to that card whatever an arrival or
    // a job's end makes current meanwhile. A dialog that gives no card ends the request.
    THeldCard card(drives.GetCurrentDrive());
    if (!card.Held()) {
        TRemovableDrive* chosen = seams.Dialogs->SelectRemovableDrive(false);
        if (!chosen)
            return;
        card = THeldCard(chosen);
        FCore.MakeCardCurrent(chosen);
        if (!ReadyForTransfer())
            return;
    }
    std::vector<TGpxFile*> skipped;
    // Passed true because a card is held by now, whatever the list says.
    if (GetGpxFilesNotMovable(&files, RequestedTarget, &skipped, true)) {
        if (!ConfirmSkippedGpxFiles(skipped))
            return;
        // The move goes on with the rest of the files.
        RemoveGpxFilesFromList(files, skipped);
    }
    if (!ReadyForTransfer())
        return;
    // The media the user chose and answered for must still be there.
    const TRemovableDrive* there = HeldCardStillThere(card);
    if (!there || !DeviceStillThere())
        return;
    std::vector<TGpxFile*> forCard;
    std::vector<TGpxFile*> forDevice;
    // Flash files go to the card and card files to the device; files anywhere else are left out.
    for (TGpxFile* file : files)
        if (file->Location() == aoPNDFlash)
            forCard.push_back(file);
        else if (file->Location() == aoPCStorageCard)
            forDevice.push_back(file);
    // The media of the move, with the card as the drive list has it now (its figures read afresh),
    // taken before a preview's loop may free the list's object.
    TGpxTransferMedia media = FDeviceAccess->TransferMedia();
    media.HoldCard(*there);
    const TGpxTarget cardTarget = GetGpxTarget(aoPCStorageCard, there);
    // The card's need counts only the files going onto the card.
    const int64_t cardRequired = frame.GetRequiredSpaceOf(forCard, cardTarget.FileOperation, cardTarget.BasePath);

    const std::shared_ptr<TDevice> device = subject.Device();
    const TGpxTarget flashTarget = GetGpxTarget(aoPNDFlash);
    // Each medium is checked for the files going onto it; what needs no room fits.
    const int64_t flashRequired = frame.GetRequiredSpaceOf(forDevice, flashTarget.FileOperation, flashTarget.BasePath);
    bool flashOK = false;
    if (device) {
        const TDisk flash = subject.InternalFlash();
        const qint64 currentUsed = flash.DiskSize - flash.FreeDiskSize;
        const qint64 currentFree = flash.FreeDiskSize + QueuedBalance(subject.SubstDirInternalFlash(), mtlPDA);
        // No need always fits; otherwise the need must be below free plus queued balance: 30
        // needed against 10 free plus 25 fits.
        flashOK = flashRequired <= 0 || flashRequired < currentFree;
        if (!flashOK)
            seams.Dialogs->ShowMemoryPreview(mpMoveSDCardToFlash, currentUsed, currentFree, currentUsed + flashRequired,
                                             currentFree - flashRequired, false);
    }
    const qint64 cardUsed = media.CardTotal - media.CardAvailable;
    const qint64 cardFree = media.CardAvailable + QueuedBalance(card.Identity().Root, mtlExtSD);
    // Same rule for the card, with its balance keyed by the held card's root.
    const bool cardOK = cardRequired <= 0 || cardRequired < cardFree;
    if (!cardOK)
        seams.Dialogs->ShowMemoryPreview(mpMoveFlashToSD, cardUsed, cardFree, cardUsed + cardRequired,
                                         cardFree - cardRequired, false);
    // Both previews may have shown before the request ends.
    if (!flashOK || !cardOK || !ReadyForTransfer())
        return;
    // The move refuses media it cannot reach before its window shows: said here instead. Once the
    // window shows, it tells how the move ended.
    if (!media.DeviceFiles) {
        TellDeviceGone(FContext);
        return;
    }
    if (!media.CardFiles) {
        TellCardGone(FContext, card.Identity().Letter);
        return;
    }
    // rtDevice moves only card files to the device, rtSDCard only flash files to the card, and
    // rtAuto both; any other target moves nothing.
    switch (RequestedTarget) {
    case rtDevice:
        (void)frame.MoveGpxFiles(&forDevice, nullptr, media);
        break;
    case rtSDCard:
        (void)frame.MoveGpxFiles(nullptr, &forCard, media);
        break;
    case rtAuto:
        (void)frame.MoveGpxFiles(&forDevice, &forCard, media);
        break;
    default:
        break;
    }
}
