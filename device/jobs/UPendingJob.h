#pragma once
#include "device/jobs/UJobTypes.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

class TJobQueueWrapper;
class TJobThread;

// One job of a queue: the worker that does it, its events and its place in a chain of jobs.
//
// The creator (the main presenter) makes the job with its suspended worker and either queues it or
// chains it behind another job; the job's OnFinished handler frees it. Events run on the
// user-interface thread in the order OnQueued, OnStarted, OnProgress..., OnDeQueued, OnFinished;
// OnQueued and OnDeQueued fire with the queue lock and the job's lock held (both re-entrant).
// Chain links and AbortJob belong to the user-interface thread. OnQueued and OnDeQueued handlers
// must neither free nor abort their job (the caller still holds its lock).
class TPendingJob {
public:
    // Takes the suspended worker and binds its start, progress and end to this job.
    TPendingJob(const QString& Identifier, std::unique_ptr<TJobThread> JobThread, TQueueType QueueType,
                TJobNotifyEvent OnJobQueued, TJobNotifyEvent OnJobStarted, TJobProgressEvent OnJobProgress,
                TJobFinishedEvent OnJobFinished, TJobNotifyEvent OnJobDeQueued);
    // Leaves nothing bound to the freed job: a worker that never ran is freed, a running one is
    // unbound and asked to terminate (it frees itself), and the job leaves its queue and chain.
    virtual ~TPendingJob();
    TPendingJob(const TPendingJob&) = delete;
    TPendingJob& operator=(const TPendingJob&) = delete;

    // The job's lock, taken after the queue lock and before the worker's.
    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }
    void lock() { Lock(); }
    void unlock() { Unlock(); }

    // Cancels the job (user-interface thread, with no queue or job lock held):
    // - its chained follow-up jobs get OnFinished(1223) first, in chain order;
    // - a waiting job leaves its queue (OnDeQueued), its worker is freed unrun, OnFinished(1223);
    // - for a running job the worker is asked to terminate and waited for, serving its synchronised
    //   calls meanwhile, so its events up to OnFinished (which frees the job) have fired on return.
    // Called from inside one of the running worker's own synchronised calls, it only asks the
    // worker to terminate, since that worker cannot end before the call returns.
    void AbortJob();

    [[nodiscard]] QString Identifier() const { return FIdentifier; }
    [[nodiscard]] TQueueType QueueType() const { return FQueueType; }
    [[nodiscard]] TJobType JobType() const;
    void SetJobType(TJobType JobType);
    [[nodiscard]] QString JobDescription() const;
    void SetJobDescription(const QString& JobDescription);
    // The dispatcher has started the worker and the job has not ended.
    [[nodiscard]] bool IsActive() const { return FIsActive.load(); }
    // The worker, until the job lets go of it (at its end or its abort).
    [[nodiscard]] TJobThread* JobThread() const;

    // The follow-up job, queued when this one ends with 0 while the queues run, discarded when it
    // fails. Setting one also makes this job its predecessor; setting nullptr clears this link only.
    [[nodiscard]] TPendingJob* SubsequentJob() const { return FSubsequentJob; }
    void SetSubsequentJob(TPendingJob* Job);
    [[nodiscard]] TPendingJob* PreviousJob() const { return FPreviousJob; }

    [[nodiscard]] TJobNotifyEvent OnQueued() const;
    void SetOnQueued(TJobNotifyEvent Handler);
    [[nodiscard]] TJobNotifyEvent OnStarted() const;
    void SetOnStarted(TJobNotifyEvent Handler);
    [[nodiscard]] TJobProgressEvent OnProgress() const;
    void SetOnProgress(TJobProgressEvent Handler);
    [[nodiscard]] TJobFinishedEvent OnFinished() const;
    void SetOnFinished(TJobFinishedEvent Handler);
    [[nodiscard]] TJobNotifyEvent OnDeQueued() const;
    void SetOnDeQueued(TJobNotifyEvent Handler);

private:
    friend class TJobQueueWrapper;

    // The worker's events, on the user-interface thread.
    void JobThreadStarted(TJobThread* Sender);
    void JobThreadProgress(TJobThread* Sender, uint16_t PercentDone);
    void JobThreadTerminated(TJobThread* Sender);

    // Clears every reference of the worker to this job.
    static void UnbindWorker(TJobThread* Worker);
    // Unbinds a worker this job let go of; one that never ran is freed, a running one asked to stop.
    static void ReleaseWorker(TJobThread* Worker);
    // Takes the worker away from the job and answers it (nullptr when it had none).
    TJobThread* TakeWorker();
    // Ends the detached follow-up chain starting at First: each job gets OnFinished(1223).
    static void FinishDetachedChain(TPendingJob* First);
    // Clears both links of this job and the partners' links to it.
    void Unchain();

    mutable std::recursive_mutex FCS;
    const QString FIdentifier;
    TJobThread* FJobThread = nullptr;
    TJobQueueWrapper* FQueueRef = nullptr;
    const TQueueType FQueueType;
    TJobType FJobType = jtUnknown;
    TPendingJob* FPreviousJob = nullptr;
    TPendingJob* FSubsequentJob = nullptr;
    std::atomic<bool> FIsActive{false};
    TJobNotifyEvent FOnQueued;
    TJobNotifyEvent FOnStart;
    TJobProgressEvent FOnProgress;
    TJobFinishedEvent FOnFinished;
    TJobNotifyEvent FOnDeQueued;
    QString FJobDescription;
};
