#pragma once
#include "app/core/UJobProgressMapping.h"
#include "app/core/UMainPresenterContext.h"
#include "device/base/UInstallation.h"
#include "device/jobs/UJobInterface.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class IMainPresenterCore;
class TMainActionFlags;
class TNoInternetMessage;
class TFCParameter;
class TRemovableDrive;

// The item's display name in the user-interface language, else its name; empty for nullptr.
[[nodiscard]] QString ItemDisplayName(const TFCParameter& Settings, const TAbstractCatalogItem* Item);
// The same, for maps and points of interest followed by " (" + display version + ")".
[[nodiscard]] QString ItemDisplayNameWithVersion(const TFCParameter& Settings, const TAbstractCatalogItem* Item);

// What the job events ask of the install side: the announcers queued again after new device software.
class IInstallOnCurrentMedium {
public:
    virtual ~IInstallOnCurrentMedium() = default;
    virtual bool CreateInstallJobsOnCurrentMedium(TAbstractCatalogItem* Item, TInstallationTarget Target) = 0;
};

// The events of every job the main presenter queued: one progress record per job, mirrored into the
// window's job-progress list; what a finished job changed, recorded in the catalogue and on the
// medium; the item's availability in the views; the alert telling how the job ended; and the
// keep-awake request while jobs exist.
//
// A job's mapping owns its record until JobQueued hands it to the window, which frees it in
// RemoveProgress; the mapping then keeps a plain pointer, cleared there. A record never handed on
// goes with its mapping.
//
// JobQueued and JobDeQueued come with the queue and job locks held: they only note what is due
// (the rows to unselect, the recomputing of the actions, the keep-awake request, the backup
// command) and start a zero-interval single shot, whose slot does it holding no lock, once for
// every job queued or dequeued meanwhile.
class TMainJobEvents : public IJobQueueEvents {
public:
    TMainJobEvents(IMainPresenterCore& Core, TMainActionFlags& Flags, TNoInternetMessage& NoInternetMessage,
                   TMainPresenterContext& Context);
    ~TMainJobEvents() override;
    TMainJobEvents(const TMainJobEvents&) = delete;
    TMainJobEvents& operator=(const TMainJobEvents&) = delete;

    // The install side, for the announcers queued again after new device software.
    void SetInstallRequests(IInstallOnCurrentMedium* InstallRequests) { FInstallRequests = InstallRequests; }
    // Hears the presenter's queue from now on.
    void Attach();
    // The table of listed jobs and their progress records lives from the presenter's construction
    // until it is destroyed; without it nothing is listed.
    void MakeMappings();
    void ReleaseMappings();
    // At exit, with the queues stopped: aborts every job listed now, last to first.
    void AbortListedJobs();
    // With the queues stopped: aborts every job still in a queue, last to first in each, whether
    // listed or not. A running one is waited for while its synchronised calls are served, so what
    // its worker reads (the catalogue, the device) may go once this returns.
    void AbortQueuedJobs();
    [[nodiscard]] TAvailableJobProgressMappingItems* Mappings() const {
        return FAvailableJobProgressMappingItems.get();
    }
    // The presenter left: nothing due runs any more and the keep-awake request is released.
    void Detach();

    // Lists a job made and about to be queued, with its fresh record (the mapping owns it).
    // Breaking: the item was a breaking update when its install job was made.
    void AddJob(TJobId Job, std::unique_ptr<TDOJobProgress> DOJobProgress, bool Breaking = false);
    // The user cancelled the job of that record from its progress bar.
    void ProgressAborted(TDOJobProgress* DOJobProgress);

    // IJobQueueEvents
    void JobQueued(const TPendingJob& Job) override;
    void JobStarted(const TPendingJob& Job) override;
    void JobProgress(const TPendingJob& Job, uint16_t PercentDone) override;
    void JobDeQueued(const TPendingJob& Job) override;
    void JobFinished(const TPendingJob& Job, int LastError) override;
    void JobDiscarded(const TPendingJob& Job) override;
    void JobItemAvailabilityChanged(const TPendingJob& Job, TAbstractCatalogItem* Item) override;

    void UpdateItemAvailabilityInView(TAbstractCatalogItem* Item);
    // The item's display name; for maps and points of interest followed by " (version)".
    [[nodiscard]] QString GetItemDisplayNameWithVersion(TAbstractCatalogItem* Item) const;
    // JobCard: the copy of the card the job worked on, whose identifier file takes the record while
    // that card is there (nullptr: the current drive's, when it is the card at BasePath).
    void RecordItemInstalled(TAbstractCatalogItem* Item, const QString& BasePath, TMediumTypeLocation Medium,
                             const TRemovableDrive* JobCard = nullptr);
    void RecordComponentInstalled(TAbstractCatalogItem* Item, const QString& BasePath, TDateTime LastModifiedDate,
                                  TMediumTypeLocation Medium, const TRemovableDrive* JobCard = nullptr);
    void RecordItemDeleted(TAbstractCatalogItem* Item, const QString& BasePath, TMediumTypeLocation Medium,
                           const TRemovableDrive* JobCard = nullptr);
    // Queues the newest version fitting Software of each announcer onto Medium; Count is the number
    // of install jobs queued. 87 without a list or software, else 0.
    int ReinstallAnnouncers(const TCatalogItemList* Announcers, TAbstractCatalogItem* Software, int& Count,
                            TMediumTypeLocation Medium);
    // After a failed install the files it wrote onto that drive copy's card are deleted; after
    // success its transfer list is cleared.
    void FinishRemovableDriveTransfer(TRemovableDrive* Drive, int LastError);
    void ShowMissingAnnouncers(TAbstractCatalogItem* Item);

private:
    void DownloadJobFinished(const TPendingJob& Job, int LastError);
    void InstallJobFinished(const TPendingJob& Job, int LastError);
    void DeleteJobFinished(const TPendingJob& Job, int LastError);
    void MoveJobFinished(const TPendingJob& Job, int LastError);
    // Under the job's lock: its mapping (nullptr when none).
    TJobProgressMapping* LookUp(const TPendingJob& Job) const;
    // Drops the job's mapping; an owned record goes with it.
    void RemoveMapping(TJobId Job);
    TAbstractCatalogItem* ItemOf(const QString& Identifier) const;
    // The file access of the medium at BasePath: the device's for the flash; for a card the list's
    // drive of JobCard while that card is there, else (without JobCard) the current drive's when it
    // is the card at BasePath; nullptr otherwise.
    IFileOperation* FileOperationFor(TMediumTypeLocation Medium, const QString& BasePath,
                                     const TRemovableDrive* JobCard) const;
    void ShowJobAlert(int LastError, const QString& Name, const char* SuccessKey, const char* AbortedKey,
                      const char* ErrorKey);
    void ScheduleDue();
    void RunDue();

    IMainPresenterCore& FCore;
    TMainActionFlags& FFlags;
    TNoInternetMessage& FNoInternetMessage;
    TMainPresenterContext& FContext;
    IInstallOnCurrentMedium* FInstallRequests = nullptr;
    std::unique_ptr<TAvailableJobProgressMappingItems> FAvailableJobProgressMappingItems;
    // What the next run of FDue does.
    QStringList FUnselect;
    bool FActionsDue = false;
    bool FStandbyDue = false;
    bool FBackupDue = false;
    QTimer FDue;
    bool FAttached = false;
};
