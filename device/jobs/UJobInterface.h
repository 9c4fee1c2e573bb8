#pragma once
#include "device/jobs/UJobSettings.h"
#include "device/jobs/UJobTypes.h"
#include "device/jobs/UPendingJob.h"

#include <QString>
#include <memory>
#include <vector>

class TJobThread;

// The job system as presenters see it: queue install, delete, move and download jobs with their
// settings and follow-up chain, abort them, count and list what is queued, and hear every job's
// events through one IJobQueueEvents.
//
// The rule: who owns what, from a job's creation to its end.
// - A job is made with its suspended worker into a TJobRequest, which owns both until it is queued.
//   A request dropped unqueued frees its jobs and their unrun workers, without any event.
// - IJobQueue::Enqueue takes the request. From then the queue owns each of its jobs until that job's
//   end: the return of its JobFinished (it ran, was aborted, or went with an aborted predecessor) or
//   of its JobDiscarded (its predecessor failed). The presenter frees no job. A queue that goes
//   first makes the jobs it still owns let go of their workers (a running one is told to stop) and
//   fire nothing more.
// - A job owns its worker until it lets go of it at its end, abort or discard. A worker that never
//   ran is freed right then. A worker that ran also holds itself until its end handler has run, and
//   the last of the two to let go frees it: normally its own thread, right after that handler.
//   Nobody deletes a job or a worker by hand.
// - A presenter holds a job's TJobId, or a TJobHandle when it wants to read the job later. An id of a
//   job that has ended is unknown to AbortJob and FindJob; a handle keeps an ended job readable
//   (identifier, description, settings) but never its worker, its place in a queue or its events.
//   The job given to an event is valid during that call only.
//
// Threads: every call and every event is on the user-interface thread, and handles are let go of
// there. JobQueued and JobDeQueued come with the queue's and the job's locks held: they must
// neither abort a job nor wait for one. The other events may abort any job, their own included.

// A job's events, queue-level: one receiver hears them for every job queued through IJobQueue.
class IJobQueueEvents {
public:
    virtual ~IJobQueueEvents() = default;
    // The job entered its queue (at Enqueue, or when its predecessor ended with 0).
    virtual void JobQueued(const TPendingJob& Job) = 0;
    // Its worker started.
    virtual void JobStarted(const TPendingJob& Job) = 0;
    virtual void JobProgress(const TPendingJob& Job, uint16_t PercentDone) = 0;
    // The job left its queue; JobFinished follows.
    virtual void JobDeQueued(const TPendingJob& Job) = 0;
    // The job's end: LastError 0 success, 1223 aborted, else the worker's result code.
    virtual void JobFinished(const TPendingJob& Job, int LastError) = 0;
    // The job's end without running: its predecessor failed. No other event of it comes.
    virtual void JobDiscarded(const TPendingJob& Job) = 0;
    // An install or delete worker changed where Item is available and the medium's identifier file.
    virtual void JobItemAvailabilityChanged(const TPendingJob& Job, TAbstractCatalogItem* Item) = 0;
};

// Jobs made but not yet queued: a head job and the follow-up jobs chained behind it, each with its
// suspended worker. Move-only; it owns them until IJobQueue::Enqueue takes them.
class TJobRequest {
public:
    TJobRequest() = default;
    // A plain job over any worker.
    TJobRequest(const QString& Identifier, std::unique_ptr<TJobThread> Worker, TQueueType QueueType,
                TJobType JobType = jtUnknown, const QString& Description = {});
    // A job made by TPendingJob::Make that nothing else owns or lists yet.
    explicit TJobRequest(TJobRef Job);
    TJobRequest(TJobRequest&&) noexcept = default;
    TJobRequest& operator=(TJobRequest&&) noexcept = default;
    ~TJobRequest();

    [[nodiscard]] bool IsEmpty() const { return FJobs.empty(); }
    // The head job's identity (0 for an empty request), known before it is queued.
    [[nodiscard]] TJobId Id() const;
    // Every job's identity, in chain order.
    [[nodiscard]] std::vector<TJobId> Ids() const;
    // Chains FollowUp's jobs behind the last job of this request: each is queued when the job
    // before it ends with 0 while the queues run, discarded when that job fails, and finishes with
    // 1223 when that job is aborted.
    TJobRequest& Then(TJobRequest FollowUp);

private:
    friend class TJobQueueWrapper;
    std::vector<TJobRef> FJobs;
};

// The jobs of each kind, with their settings.
[[nodiscard]] TJobRequest MakeInstallJob(const QString& Identifier, const QString& Description,
                                         const TInstallJobSettings& Settings);
[[nodiscard]] TJobRequest MakeDeleteJob(const QString& Identifier, const QString& Description,
                                        const TDeleteJobSettings& Settings);
[[nodiscard]] TJobRequest MakeMoveJob(const QString& Identifier, const QString& Description,
                                      const TMoveJobSettings& Settings);
[[nodiscard]] TJobRequest MakeDownloadJob(const QString& Identifier, const QString& Description,
                                          const TDownloadJobSettings& Settings);

// A job's settings by its kind; nullptr for a job of another kind. Valid as long as the job.
[[nodiscard]] const TInstallJobSettings* InstallSettingsOf(const TPendingJob& Job);
[[nodiscard]] const TDeleteJobSettings* DeleteSettingsOf(const TPendingJob& Job);
[[nodiscard]] const TMoveJobSettings* MoveSettingsOf(const TPendingJob& Job);
// The item whose download failed and ended a download job; nullptr for any other job, before its
// end, and when no download failed.
[[nodiscard]] TAbstractCatalogItem* DownloadFailedItemOf(const TPendingJob& Job);

// The jobs of both queues, counted at one moment.
struct TQueuedJobCounts {
    int Device = 0;
    int Internet = 0;
    [[nodiscard]] int Total() const { return Device + Internet; }
};

// The two job queues (see the rules above).
class IJobQueue {
public:
    virtual ~IJobQueue() = default;

    // Takes the request's jobs, chains them and queues the head (JobQueued fires before this
    // returns). Answers the head's id; 0 for an empty request.
    virtual TJobId Enqueue(TJobRequest Request) = 0;
    // Cancels a job that has not ended, as TPendingJob::AbortJob says; a running one is waited for.
    // False when no such job is known (it ended, was discarded, or never was).
    virtual bool AbortJob(TJobId Job) = 0;
    // The number of jobs in that queue, the running head included; -1 for an unknown queue type.
    [[nodiscard]] virtual int CountQueuedJobs(TQueueType QueueType) const = 0;
    // Both counts under one hold of the queue lock, so no job is seen in neither or both queues
    // (a download's follow-up install is queued as the download leaves).
    [[nodiscard]] virtual TQueuedJobCounts CountAllQueuedJobs() const = 0;
    // The jobs of that queue in queue order (the running head first).
    [[nodiscard]] virtual std::vector<TJobHandle> QueuedJobs(TQueueType QueueType) const = 0;
    // A job that has not ended, queued or waiting in a chain; nullptr otherwise.
    [[nodiscard]] virtual TJobHandle FindJob(TJobId Job) const = 0;
    // From now on no job starts and no follow-up is queued; running workers go on until they end.
    virtual void StopQueues() = 0;
    [[nodiscard]] virtual bool QueuesAreStopped() const = 0;
    // Where the events go; nullptr for nowhere. The receiver must outlive the queue or be unset first.
    virtual void SetEvents(IJobQueueEvents* Events) = 0;
};
