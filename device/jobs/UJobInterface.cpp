/*
 * Builds job requests: each factory makes a worker, hands it its settings, wraps it in a pending
 * job of the matching kind with no handlers bound yet, and puts that job in a TJobRequest. Then()
 * joins requests into one chain in call order. The lookup functions cast a job back to its kind to
 * reach what the factories stored on it.
 */
#include "device/jobs/UJobInterface.h"

#include "device/jobs/UJobThread.h"
#include "device/jobs/UJobThreads.h"

TJobRequest::TJobRequest(const QString& Identifier, std::unique_ptr<TJobThread> Worker, TQueueType QueueType,
                         TJobType JobType, const QString& Description)
    : TJobRequest(
          TPendingJob::Make(Identifier, std::move(Worker), QueueType, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    FJobs.front()->SetJobType(JobType);
    FJobs.front()->SetJobDescription(Description);
}

// An empty reference leaves the request empty, so Id() answers 0 and an Enqueue of it queues
// nothing.
TJobRequest::TJobRequest(TJobRef Job) {
    if (Job)
        FJobs.push_back(std::move(Job));
}

// Out of line, where the job is a complete type.
TJobRequest::~TJobRequest() = default;

TJobId TJobRequest::Id() const {
    return FJobs.empty() ? 0 : FJobs.front()->Id();
}

std::vector<TJobId> TJobRequest::Ids() const {
    std::vector<TJobId> ids;
    for (const TJobRef& job : FJobs)
        ids.push_back(job->Id());
    return ids;
}

// Follow-ups go after every job already here, so A.Then(B).Then(C) holds A, B, C in that order;
// the jobs are only linked to each other when the request is enqueued.
TJobRequest& TJobRequest::Then(TJobRequest FollowUp) {
    for (TJobRef& job : FollowUp.FJobs)
        FJobs.push_back(std::move(job));
    // The moved-from entries are null; clearing them leaves FollowUp an empty request.
    FollowUp.FJobs.clear();
    return *this;
}

namespace {
// A job of class TJob over a worker of class TWorker, both with the settings.
template <typename TJob, typename TWorker, typename TSettings>
TJobRequest madeJob(const QString& Identifier, const QString& Description, TQueueType QueueType, TJobType JobType,
                    const TSettings& Settings) {
    auto worker = std::make_unique<TWorker>();
    worker->SetSettings(Settings);
    auto job =
        TPendingJob::Make<TJob>(Identifier, std::move(worker), QueueType, nullptr, nullptr, nullptr, nullptr, nullptr);
    job->SetJobType(JobType);
    job->SetJobDescription(Description);
    // The job keeps the settings too, so the *SettingsOf functions can read them from the job
    // alone.
    job->Settings = Settings;
    return TJobRequest(std::move(job));
}
} // namespace

TJobRequest MakeInstallJob(const QString& Identifier, const QString& Description, const TInstallJobSettings& Settings) {
    return madeJob<TInstallJob, TInstallItemThread>(Identifier, Description, qtDevice, jtInstall, Settings);
}

TJobRequest MakeDeleteJob(const QString& Identifier, const QString& Description, const TDeleteJobSettings& Settings) {
    // A delete from the PC also waits behind the device's work.
    return madeJob<TDeleteJob, TDeleteItemThread>(Identifier, Description, qtDevice, jtDelete, Settings);
}

TJobRequest MakeMoveJob(const QString& Identifier, const QString& Description, const TMoveJobSettings& Settings) {
    return madeJob<TMoveJob, TMoveItemThread>(Identifier, Description, qtDevice, jtMove, Settings);
}

// Made by hand instead of through madeJob, which would also store the settings on the job; unlike
// the other kinds it goes to the internet queue.
TJobRequest MakeDownloadJob(const QString& Identifier, const QString& Description,
                            const TDownloadJobSettings& Settings) {
    auto worker = std::make_unique<TDownloadItemThread>();
    worker->SetSettings(Settings);
    // The settings stay with the worker alone: they hold the accounts of the items' servers.
    auto job = TPendingJob::Make<TDownloadJob>(Identifier, std::move(worker), qtInternet, nullptr, nullptr, nullptr,
                                               nullptr, nullptr);
    job->SetJobType(jtDownload);
    job->SetJobDescription(Description);
    return TJobRequest(std::move(job));
}

// The dynamic type chooses the answer: a delete job gives nullptr here and its settings through
// DeleteSettingsOf.
const TInstallJobSettings* InstallSettingsOf(const TPendingJob& Job) {
    const auto* job = dynamic_cast<const TInstallJob*>(&Job);
    return job != nullptr ? &job->Settings : nullptr;
}

const TDeleteJobSettings* DeleteSettingsOf(const TPendingJob& Job) {
    const auto* job = dynamic_cast<const TDeleteJob*>(&Job);
    return job != nullptr ? &job->Settings : nullptr;
}

const TMoveJobSettings* MoveSettingsOf(const TPendingJob& Job) {
    const auto* job = dynamic_cast<const TMoveJob*>(&Job);
    return job != nullptr ? &job->Settings : nullptr;
}

TAbstractCatalogItem* DownloadFailedItemOf(const TPendingJob& Job) {
    const auto* job = dynamic_cast<const TDownloadJob*>(&Job);
    return job != nullptr ? job->FailedItem() : nullptr;
}
