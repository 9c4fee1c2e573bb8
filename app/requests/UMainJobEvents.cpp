/*
 * Turns the job queue's events into what the user sees and into records of where each item now
 * lives. Each job id is mapped to a progress record, which goes to the progress view when the job
 * is queued and is removed when the job leaves the queue. Queued and dequeued events only collect
 * work: identifiers to unselect and flags for actions, standby and backup. A zero-interval
 * single-shot timer then runs all of it once in RunDue. Each job's end records the item's new
 * place on the device, card or PC, refreshes the views and shows an alert. AddJob records nothing
 * until MakeMappings has run, and Attach needs the queue to exist.
 */
#include "app/requests/UMainJobEvents.h"

#include "app/core/UItemActionFlags.h"
#include "app/core/UMainActionFlags.h"
#include "app/core/UMainPresenterCore.h"
#include "app/core/UMainPresenterLog.h"
#include "app/core/UNoInternetMessage.h"
#include "app/core/UNullMainView.h"
#include "app/requests/UHeldCard.h"
#include "device/catalog/UCatalogIndex.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "device/install/UVersionDLL.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/UWaitCursor.h"
#include "platform/UKeepAwake.h"

#include <mutex>
#include <utility>

namespace {

// Looks up the settings' language id in ApplicationLanguageCodes and lowercases the result; an id
// past the table's end gives an empty code instead of reading beyond it.
QString LanguageCode(const TFCParameter& Settings) {
    const auto language = static_cast<size_t>(Settings.LanguageID());
    return language < ApplicationLanguageCodes.size()
               ? QString::fromLatin1(ApplicationLanguageCodes[language]).toLower()
               : QString();
}

// At the end of a run: a job whose abort fails leaves the others to be aborted.
void abortJob(IJobQueue& Queue, TJobId Job) {
    // The abort's result is dropped, and any exception is logged and swallowed, so a loop over
    // several jobs always reaches the rest.
    try {
        (void)Queue.AbortJob(Job);
    } catch (const std::exception& e) {
        qCWarning(lcMainPresenter) << "aborting job" << Job << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcMainPresenter) << "aborting job" << Job << "failed";
    }
}

} // namespace

// Falls back from the localized display name to Name and then to Identifier; a null item gives an
// empty string.
QString ItemDisplayName(const TFCParameter& Settings, const TAbstractCatalogItem* Item) {
    if (!Item)
        return {};
    QString name = Item->GetDisplayName(LanguageCode(Settings));
    if (name.isEmpty())
        name = Item->Name();
    // A companion map has no name of its own in the catalogue: its identifier still tells it apart.
    return name.isEmpty() ? Item->Identifier() : name;
}

QString ItemDisplayNameWithVersion(const TFCParameter& Settings, const TAbstractCatalogItem* Item) {
    if (!Item)
        return {};
    QString name = ItemDisplayName(Settings, Item);
    const TCatalogItemClass kind = Item->ItemClass();
    // The version is appended only for map, ASR map, POI and KML POI items, and only when it is
    // not empty: a map "Europe" with version "12.3" becomes "Europe (12.3)".
    if (const QString version = Item->GetDisplayVersion();
        !version.isEmpty() && (kind == cicMap || kind == cicASRMap || kind == cicPOI || kind == cicKMLPOI))
        name += " (" + version + ")";
    return name;
}

TMainJobEvents::TMainJobEvents(IMainPresenterCore& Core, TMainActionFlags& Flags, TNoInternetMessage& NoInternetMessage,
                               TMainPresenterContext& Context)
    : FCore(Core), FFlags(Flags), FNoInternetMessage(NoInternetMessage), FContext(Context) {
    // With interval 0 the timer fires on the next turn of the event loop, so all events of one
    // turn share a single RunDue.
    FDue.setSingleShot(true);
    FDue.setInterval(0);
    QObject::connect(&FDue, &QTimer::timeout, [this] { RunDue(); });
}

// The queue's events are cleared only when Attach succeeded; if Attach never registered this
// object, the queue is left alone.
TMainJobEvents::~TMainJobEvents() {
    if (FAttached && FContext.FJobQueue)
        FContext.FJobQueue->SetEvents(nullptr);
}

// Without a queue nothing is registered and FAttached stays false.
void TMainJobEvents::Attach() {
    if (!FContext.FJobQueue)
        return;
    FContext.FJobQueue->SetEvents(this);
    FAttached = true;
}

// Drops the pending run and the work it collected, and allows standby again whatever jobs are
// still queued.
void TMainJobEvents::Detach() {
    FDue.stop();
    FUnselect.clear();
    FActionsDue = FStandbyDue = FBackupDue = false;
    TKeepAwake::instance().enableStandby();
}

// While no mapping collection exists, AddJob drops its records and lookups find nothing.
void TMainJobEvents::MakeMappings() {
    FAvailableJobProgressMappingItems = std::make_unique<TAvailableJobProgressMappingItems>();
}

void TMainJobEvents::ReleaseMappings() {
    FAvailableJobProgressMappingItems.reset();
}

void TMainJobEvents::AbortListedJobs() {
    TAvailableJobProgressMappingItems* mappings = FAvailableJobProgressMappingItems.get();
    if (!mappings || !FContext.FJobQueue)
        return;
    // Last to first over the mappings listed now. Aborting a download first finishes its chained
    // install, whose end handler removes that job's mapping: a mapping no longer listed is skipped.
    const std::vector<TJobProgressMapping*> snapshot = mappings->Snapshot();
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        // A job id of 0 means no job, so that mapping has nothing to abort.
        if (!mappings->Contains(*it) || (*it)->Job() == 0)
            continue;
        abortJob(*FContext.FJobQueue, (*it)->Job());
    }
}

void TMainJobEvents::AbortQueuedJobs() {
    IJobQueue* queue = FContext.FJobQueue.get();
    if (!queue)
        return;
    // Takes the internet queue first and then the device queue, each from its last queued job to
    // its first.
    for (const TQueueType type : {qtInternet, qtDevice}) {
        const std::vector<TJobHandle> jobs = queue->QueuedJobs(type);
        for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
            abortJob(*queue, (*it)->Id());
    }
}

// With a zero id or no mapping collection the record is destroyed here. The breaking flag is read
// back by InstallJobFinished to show the breaking-update message.
void TMainJobEvents::AddJob(TJobId Job, std::unique_ptr<TDOJobProgress> DOJobProgress, bool Breaking) {
    if (Job == 0 || !FAvailableJobProgressMappingItems)
        return;
    FAvailableJobProgressMappingItems->Add(Job, std::move(DOJobProgress))->SetBreakingUpdate(Breaking);
}

void TMainJobEvents::ProgressAborted(TDOJobProgress* DOJobProgress) {
    if (!DOJobProgress || !FAvailableJobProgressMappingItems || !FContext.FJobQueue)
        return;
    // The abort runs the job's end, which frees the record: nothing here touches it afterwards.
    if (const TJobId job = FAvailableJobProgressMappingItems->GetJobForProgress(DOJobProgress))
        FContext.FJobQueue->AbortJob(job);
}

// Holds the job's own lock while reading its id; gives null once the mappings have been released.
TJobProgressMapping* TMainJobEvents::LookUp(const TPendingJob& Job) const {
    const std::scoped_lock lock(Job);
    return FAvailableJobProgressMappingItems ? FAvailableJobProgressMappingItems->GetMappingForJob(Job.Id()) : nullptr;
}

void TMainJobEvents::RemoveMapping(TJobId Job) {
    if (TAvailableJobProgressMappingItems* mappings = FAvailableJobProgressMappingItems.get())
        mappings->Remove(mappings->GetMappingForJob(Job));
}

// Null when there is no catalogue controller, no available items, or no item with that identifier.
TAbstractCatalogItem* TMainJobEvents::ItemOf(const QString& Identifier) const {
    TCatalogItems* items = FContext.FCatalogController ? FContext.FCatalogController->AvailableCatalogItems() : nullptr;
    return items ? items->Find(Identifier) : nullptr;
}

// --- Queue and progress

void TMainJobEvents::JobQueued(const TPendingJob& Job) {
    TJobProgressMapping* mapping = LookUp(Job);
    if (mapping && mapping->DOJobProgress()) {
        TDOJobProgress* record = mapping->DOJobProgress();
        // A requeued job starts over: inactive, at 0 percent and not aborted.
        record->IsActive = false;
        record->PercentDone = 0;
        record->Aborted = false;
        // Without a window the faces drop what they are given: the mapping keeps its record then.
        if (FContext.Views.FProgressView != NullMainViewFaces().ProgressView)
            if (std::unique_ptr<TDOJobProgress> owned = mapping->TakeRecord())
                FContext.Views.FProgressView->CreateProgress(std::move(owned));
    }
    // One deferred run handles every job queued in this turn: it unselects them all, then updates
    // actions and standby.
    FUnselect << Job.Identifier();
    FActionsDue = true;
    FStandbyDue = true;
    ScheduleDue();
}

void TMainJobEvents::JobStarted(const TPendingJob& Job) {
    if (TJobProgressMapping* mapping = LookUp(Job); mapping && mapping->DOJobProgress()) {
        mapping->DOJobProgress()->IsActive = true;
        // Unlike JobQueued, this calls the progress view even when it is the null view; the
        // mapping still reaches the record after handing it over.
        FContext.Views.FProgressView->UpdateProgress(mapping->DOJobProgress());
    }
}

void TMainJobEvents::JobProgress(const TPendingJob& Job, uint16_t PercentDone) {
    if (TJobProgressMapping* mapping = LookUp(Job); mapping && mapping->DOJobProgress()) {
        mapping->DOJobProgress()->PercentDone = PercentDone;
        FContext.Views.FProgressView->UpdateProgress(mapping->DOJobProgress());
    }
}

void TMainJobEvents::JobDeQueued(const TPendingJob& Job) {
    if (TJobProgressMapping* mapping = LookUp(Job); mapping && mapping->DOJobProgress()) {
        // A record still owned was never shown: it stays with the mapping.
        if (mapping->TakeRecord()) {
            mapping->ClearRecord();
        } else {
            // The pointer is read before ClearRecord so that the view can still be told which
            // record to remove.
            TDOJobProgress* shown = mapping->DOJobProgress();
            mapping->ClearRecord();
            FContext.Views.FProgressView->RemoveProgress(shown);
        }
    }
    // A job leaving the queue may allow standby and the backup manager again; both are worked out
    // in the deferred run.
    FStandbyDue = true;
    FBackupDue = true;
    ScheduleDue();
}

void TMainJobEvents::JobDiscarded(const TPendingJob& Job) {
    // Its download failed: it never ran and was never shown; its record goes with the mapping.
    RemoveMapping(Job.Id());
}

void TMainJobEvents::JobItemAvailabilityChanged(const TPendingJob&, TAbstractCatalogItem* Item) {
    if (Item)
        UpdateItemAvailabilityInView(Item);
}

// A timer that is already armed covers flags set after it was started, so it is not restarted.
void TMainJobEvents::ScheduleDue() {
    if (!FDue.isActive())
        FDue.start();
}

void TMainJobEvents::RunDue() {
    // The pending work is taken and reset before anything else. Events raised while this runs
    // therefore schedule a fresh run, and after exit the work is still cleared.
    const QStringList unselect = std::exchange(FUnselect, {});
    const bool actions = std::exchange(FActionsDue, false);
    const bool standby = std::exchange(FStandbyDue, false);
    const bool backup = std::exchange(FBackupDue, false);
    if (FCore.Exited())
        return;
    if (actions) {
        // Queued items are unselected before the selection is read, so the allowed actions are
        // computed without them.
        if (!unselect.isEmpty())
            FContext.Views.FMainView->UnselectItems(unselect);
        QStringList selection;
        FContext.Views.FMainView->GetSelection(selection);
        FContext.Seams().AllowedActions->UpdateAllowedActions(selection);
    }
    // The system is kept awake while any job is queued. When the last job is dequeued, Total is 0
    // and standby is enabled again.
    if (standby && FContext.FJobQueue) {
        if (FContext.FJobQueue->CountAllQueuedJobs().Total() > 0)
            TKeepAwake::instance().disableStandby();
        else
            TKeepAwake::instance().enableStandby();
    }
    if (backup) {
        FFlags.RefreshBackupManagerAllowed();
    }
}

// --- Ends

void TMainJobEvents::JobFinished(const TPendingJob& Job, int LastError) {
    // A job's end may ask the user and refreshes the views.
    const TMainOperations::TScope operation(FContext.Operations);
    // Each known type shows its own alert and removes its mapping; any other type only removes its
    // mapping.
    switch (Job.JobType()) {
    case jtDownload:
        DownloadJobFinished(Job, LastError);
        break;
    case jtInstall:
        InstallJobFinished(Job, LastError);
        break;
    case jtDelete:
        DeleteJobFinished(Job, LastError);
        break;
    case jtMove:
        MoveJobFinished(Job, LastError);
        break;
    default:
        RemoveMapping(Job.Id());
        break;
    }
}

void TMainJobEvents::ShowJobAlert(int LastError, const QString& Name, const char* SuccessKey, const char* AbortedKey,
                                  const char* ErrorKey) {
    // The name is only ever an argument: a catalogue text never becomes a format.
    if (LastError == 0)
        FContext.Views.FMainView->ShowAlert(LanguageText("Title_Note"), FormatText(LanguageText(SuccessKey), {Name}),
                                            false, false, false);
    else if (LastError == 1223)
        FContext.Views.FMainView->ShowAlert(LanguageText("Title_Warning"), FormatText(LanguageText(AbortedKey), {Name}),
                                            true, false, false);
    else
        FContext.Views.FMainView->ShowAlert(LanguageText("Title_Error"),
                                            FormatText(LanguageText(ErrorKey), {Name, QString::number(LastError)}),
                                            false, true, true);
}

void TMainJobEvents::DownloadJobFinished(const TPendingJob& Job, int LastError) {
    const TJobId id = Job.Id();
    TAbstractCatalogItem* item = ItemOf(Job.Identifier());
    // A map's download fetches its companion too: a failure names the item that failed.
    TAbstractCatalogItem* failed = DownloadFailedItemOf(Job);
    const QString name = GetItemDisplayNameWithVersion(failed ? failed : item);
    const QString address = item ? item->DownloadURL() : QString();

    // These codes always get the ordinary alert. For any other code the no-internet text appears
    // only while it has not yet been shown, the address cannot be reached and there is no
    // connection. A later failure of that kind gets the ordinary error alert, and because of the
    // short-circuit the probe is not run again.
    if (LastError == 0 || LastError == 1223 || LastError == 200 || LastError == 401 || LastError == 404) {
        ShowJobAlert(LastError, name, "String_Download_Successful", "String_Download_Aborted", "String_Download_Error");
    } else if (!FNoInternetMessage.Shown() && !FContext.Seams().AddressProbe->CheckURLExists(address) &&
               !FContext.Env.IsInternetConnected()) {
        // Once per run; once shown, no probe runs any more.
        FNoInternetMessage.ShowOnce([&] {
            FContext.Views.FMainView->ShowAlert(
                LanguageText("Title_Error"),
                FormatText(LanguageText("String_Download_No_Internet"), {name, QString::number(LastError)}), false,
                true, true);
        });
    } else {
        ShowJobAlert(LastError, name, "String_Download_Successful", "String_Download_Aborted", "String_Download_Error");
    }
    // The mapping is removed after the alert, because the alert may block on the user.
    RemoveMapping(id);
    FContext.Seams().NewestMaps->NewestMapsDownloadFinished(item, LastError);
    UpdateItemAvailabilityInView(item);
}

void TMainJobEvents::InstallJobFinished(const TPendingJob& Job, int LastError) {
    const TJobId id = Job.Id();
    bool breaking = false;
    // Read before anything removes the mapping, because the breaking message comes only after the
    // install has been recorded.
    if (const TJobProgressMapping* mapping = LookUp(Job))
        breaking = mapping->BreakingUpdate();
    const TInstallJobSettings* settings = InstallSettingsOf(Job);
    // Without install settings no alert is shown and the UI is not updated; only the mapping goes.
    if (!settings) {
        RemoveMapping(id);
        return;
    }
    // The settings are fixed once the job is made; copies keep them past any dialog.
    const QString path = settings->InstallationPath;
    const TMediumTypeLocation target = settings->InstallationTarget;
    const std::shared_ptr<TRemovableDrive> drive = settings->RemovableDrive;
    const TCatalogItemList announcers = settings->PreviouslyInstalledAnnouncers;
    TAbstractCatalogItem* item = ItemOf(Job.Identifier());

    bool softwareInstalled = false;
    bool softwareWithFirmware = false;
    TAbstractCatalogItem* firmwareCarrier = nullptr;
    if (LastError == 0 && item) {
        {
            TWaitCursor wait;
            // A variable component is recorded with its new version's timestamp, which then
            // becomes its installed timestamp.
            if (auto* component = dynamic_cast<TVariableComponentItem*>(item)) {
                const TDateTime timestamp = component->NewVersionTimestamp();
                RecordComponentInstalled(item, path, timestamp, target, drive.get());
                component->SetInstalledVersionTimestamp(timestamp);
            } else {
                // Other items are recorded with timestamp 0. A software item that contains an OS
                // update is kept so that a firmware update of it can be offered once everything
                // else is done.
                RecordItemInstalled(item, path, target, drive.get());
                if (const auto* software = dynamic_cast<const TSoftwareItem*>(item);
                    software && software->ContainsOsUpdate())
                    firmwareCarrier = item;
            }
        }
        // After device software is installed, the installable identifiers and the breaking-update
        // entries are rebuilt against it.
        if (IsDeviceSoftwareItem(item) && FContext.FCatalogController) {
            auto* software = static_cast<TSoftwareItem*>(item);
            FContext.FCatalogController->SetInstalledSoftwareItem(software);
            softwareInstalled = true;
            softwareWithFirmware = software->ContainsOsUpdate();
            {
                TWaitCursor wait;
                const QStringList installable = FContext.FCatalogController->PopulateInstallableItems();
                FContext.FCatalogController->AddIdentifierListToAvailableIdentifiers(installable);
                FContext.Seams().Updates->UpdateBreakingFromDevice();
                FContext.Seams().Updates->CleanBreakingEntriesOfIdentifiers(installable);
            }
            if (!announcers.isEmpty()) {
                int queued = 0;
                ReinstallAnnouncers(&announcers, item, queued, target);
                // The user is told when fewer announcers were queued than were installed before;
                // with 3 before and 2 queued, the message appears.
                if (queued < announcers.size())
                    ShowMissingAnnouncers(item);
            }
            if (breaking)
                FContext.Seams().Dialogs->ShowMessage(FContext.Window(),
                                                      LanguageText("String_Breaking_Software_Update_Caption"),
                                                      LanguageText("String_Breaking_Software_Update_Message"));
        }
    }
    // A card transfer is finished whatever the result, using the job's own copy of the drive.
    if (target == mtlExtSD)
        FinishRemovableDriveTransfer(drive.get(), LastError);
    // Only software without firmware makes the device reconnect; software with firmware goes
    // through the firmware offer instead.
    if (softwareInstalled && !softwareWithFirmware) {
        // Read the device anew with its new software.
        if (const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device()) {
            device->Disconnect();
            device->Connect();
        }
    }
    if (firmwareCarrier)
        FContext.Seams().Updates->OfferFirmwareUpdateOfSoftware(firmwareCarrier, path, target);
    FCore.UpdateUI(false, target == mtlExtSD, target == mtlPDA || target == mtlExtSD);
    UpdateItemAvailabilityInView(item);
    ShowJobAlert(LastError, GetItemDisplayNameWithVersion(item), "String_Installation_Successful",
                 "String_Installation_Aborted", "String_Installation_Error");
    RemoveMapping(id);
}

void TMainJobEvents::DeleteJobFinished(const TPendingJob& Job, int LastError) {
    const TJobId id = Job.Id();
    const TDeleteJobSettings* settings = DeleteSettingsOf(Job);
    TAbstractCatalogItem* item = ItemOf(Job.Identifier());
    // Without delete settings the target counts as the PC, so the UpdateUI flags below are false.
    const TMediumTypeLocation target = settings ? settings->DeleteTarget : mtlHDD;
    if (LastError == 0 && item && settings)
        RecordItemDeleted(item, settings->TargetPath, target, settings->RemovableDrive.get());
    FCore.UpdateUI(false, target == mtlExtSD, target == mtlPDA || target == mtlExtSD);
    UpdateItemAvailabilityInView(item);
    RemoveMapping(id);
    ShowJobAlert(LastError, GetItemDisplayNameWithVersion(item), "String_Delete_Successful", "String_Delete_Aborted",
                 "String_Delete_Error");
}

void TMainJobEvents::MoveJobFinished(const TPendingJob& Job, int LastError) {
    const TJobId id = Job.Id();
    const TMoveJobSettings* settings = MoveSettingsOf(Job);
    TAbstractCatalogItem* item = ItemOf(Job.Identifier());
    // A move is recorded as a delete at the source followed by an install at the target, both
    // against the job's drive copy.
    if (LastError == 0 && item && settings) {
        RecordItemDeleted(item, settings->SourceDir, settings->SourceLocation, settings->RemovableDrive.get());
        RecordItemInstalled(item, settings->TargetDir, settings->TargetLocation, settings->RemovableDrive.get());
    }
    FCore.UpdateUI(false, true, true);
    UpdateItemAvailabilityInView(item);
    RemoveMapping(id);
    ShowJobAlert(LastError, GetItemDisplayNameWithVersion(item), "String_Move_Successful", "String_Move_Aborted",
                 "String_Move_Error");
}

// --- Records

IFileOperation* TMainJobEvents::FileOperationFor(TMediumTypeLocation Medium, const QString& BasePath,
                                                 const TRemovableDrive* JobCard) const {
    // An empty base path gives no file operation, so no identifier file is written or removed.
    if (BasePath.isEmpty())
        return nullptr;
    if (Medium == mtlPDA) {
        const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
        return device ? device->DeviceFileOperation() : nullptr;
    }
    if (Medium == mtlExtSD) {
        // Only the card the job worked on, while it is there, whatever is current now; without one,
        // the card that is that medium now: never another card in the same reader.
        const TRemovableDrive* card = JobCard ? FindCard(*FContext.Env.Services.Drives, TCardIdentity::Of(*JobCard))
                                              : FContext.Env.Services.Drives->GetCurrentDrive();
        // The card is used only while its root is the base path the job used; a card whose root
        // differs gets no file operation.
        return card && card->GetRoot() == BasePath ? card->GetDriveFileOperation() : nullptr;
    }
    return nullptr;
}

void TMainJobEvents::RecordItemInstalled(TAbstractCatalogItem* Item, const QString& BasePath,
                                         TMediumTypeLocation Medium, const TRemovableDrive* JobCard) {
    // An install without a component timestamp passes 0.
    RecordComponentInstalled(Item, BasePath, 0, Medium, JobCard);
}

void TMainJobEvents::RecordComponentInstalled(TAbstractCatalogItem* Item, const QString& BasePath,
                                              TDateTime LastModifiedDate, TMediumTypeLocation Medium,
                                              const TRemovableDrive* JobCard) {
    if (!Item)
        return;
    // The availability flag is added even when no file operation is found; only the identifier
    // file depends on one.
    Item->AddAvailableOnFlag(BasePath, Medium);
    if (IFileOperation* files = FileOperationFor(Medium, BasePath, JobCard))
        TVersionDLL::SetIdentifier(*files, BasePath, Item->Identifier(), LastModifiedDate);
}

void TMainJobEvents::RecordItemDeleted(TAbstractCatalogItem* Item, const QString& BasePath, TMediumTypeLocation Medium,
                                       const TRemovableDrive* JobCard) {
    if (!Item)
        return;
    // The identifier is removed only from the device or a card, and only while the item is still
    // listed at that path. The listing is checked before the flag is removed below, since after
    // the removal the check would fail.
    if (Medium == mtlPDA || Medium == mtlExtSD)
        if (IFileOperation* files = FileOperationFor(Medium, BasePath, JobCard);
            files && Item->IsAvailableOn(Medium, BasePath))
            TVersionDLL::RemoveIdentifier(*files, BasePath, Item->Identifier());
    Item->RemoveAvailableOnFlag(Medium, BasePath, false);
}

int TMainJobEvents::ReinstallAnnouncers(const TCatalogItemList* Announcers, TAbstractCatalogItem* Software, int& Count,
                                        TMediumTypeLocation Medium) {
    // Count is reset first, so a caller sees 0 even on the early return, which gives a nonzero
    // code instead of 0.
    Count = 0;
    auto* software = dynamic_cast<TSoftwareItem*>(Software);
    if (!Announcers || !software || !FContext.FCatalogController || !FInstallRequests)
        return 87;
    // The device maps to itDevice and the card to itSDCard; any other medium becomes itNone.
    const TInstallationTarget target = Medium == mtlPDA ? itDevice : Medium == mtlExtSD ? itSDCard : itNone;
    for (TAbstractCatalogItem* announcer : *Announcers) {
        if (!announcer)
            continue;
        TAbstractCatalogItem* latest =
            FContext.FCatalogController->GetLatestCompatibleVersionForItem(announcer->Identifier(), software);
        // Only the latest version compatible with the new software counts, and only when it is
        // still an announcer.
        if (!latest || latest->ItemClass() != cicAnnouncer)
            continue;
        // Only what was queued counts: with no target or no card nothing was.
        if (FInstallRequests->CreateInstallJobsOnCurrentMedium(latest, target))
            ++Count;
    }
    return 0;
}

void TMainJobEvents::FinishRemovableDriveTransfer(TRemovableDrive* Drive, int LastError) {
    if (!Drive)
        return;
    // After a failure, the files this drive copy transferred are deleted; after success, only its
    // transfer list is cleared.
    if (LastError != 0) {
        // Only this job's copy lists what it wrote.
        TWaitCursor wait;
        Drive->DeleteTransferredFiles();
    } else {
        Drive->ClearFileTransferList();
    }
}

void TMainJobEvents::ShowMissingAnnouncers(TAbstractCatalogItem* Item) {
    if (!IsDeviceSoftwareItem(Item) || !FContext.FCatalogController)
        return;
    // The message appears only when the catalogue offers an announcer category at all.
    if (!FContext.FCatalogController->GetAvailableCatalogCategory().contains(citAnnouncer))
        return;
    FContext.Seams().Dialogs->ShowMessage(FContext.Window(), LanguageText("String_Missing_Announcers_Caption"),
                                          LanguageText("String_Missing_Announcers_Text"));
}

// --- Views

void TMainJobEvents::UpdateItemAvailabilityInView(TAbstractCatalogItem* Item) {
    if (!Item)
        return;
    TDOCatalogItem row;
    row.Identifier = Item->Identifier();
    row.OnDevice = Item->IsAvailableOn(mtlPDA);
    row.OnSDCard = Item->IsAvailableOn(mtlExtSD);
    row.OnPC = Item->IsAvailableOn(mtlHDD);
    // An item on the web and in the shop but not held locally is shown as an online update, and
    // then not as plain online. An item only on the web is shown as online.
    row.OnLineUpdate = Item->IsAvailableOn(mtlWeb) && Item->IsAvailableOn(mtlShop) && !Item->IsLocallyAvailable();
    row.OnLine = Item->IsAvailableOn(mtlWeb) && !row.OnLineUpdate;
    row.OnDVD = Item->IsAvailableOn(mtlCDROM);
    FContext.Views.FMainView->UpdateItemAvailability(row);
}

QString TMainJobEvents::GetItemDisplayNameWithVersion(TAbstractCatalogItem* Item) const {
    return ItemDisplayNameWithVersion(FContext.Settings(), Item);
}
