#pragma once
#include "device/jobs/UJobTypes.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

class TJobThread;

// What a job needs of the queue that lists it. The queue implements it, so the job never depends on
// the queue's own header. Every call comes from the user-interface thread.
class IJobList {
public:
    // The queue lock, taken before any job's lock.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // As TJobQueueWrapper::Enqueue and Dequeue: the caller holds the queue lock.
    virtual void Enqueue(TPendingJob* Job) = 0;
    virtual bool Dequeue(TPendingJob* Job) = 0;
    [[nodiscard]] virtual bool QueuesAreStopped() const = 0;
    // How long an abort waits for its running worker to end (see TPendingJob::AbortJob).
    [[nodiscard]] virtual std::chrono::milliseconds AbortPatience() const = 0;
    // Takes a job that is going away out of the lists, without any event.
    virtual void Forget(TPendingJob* Job) = 0;
    // A follow-up job whose predecessor failed: it has let go of its unrun worker and its chain, and
    // will never run or fire an event of its own.
    virtual void JobDiscarded(TPendingJob* Job) = 0;

protected:
    ~IJobList() = default;
};

// One job of a queue: the worker that does it, its events and its place in a chain of jobs.
//
// A job exists only as a counted object made by Make; whoever holds a TJobRef owns it (see
// UJobInterface.h for who that is). The queue lists, the chain links and the worker's link back to
// its job never own a job: a job going away leaves all of them. The job owns its worker until it
// lets go of it (at its end, its abort or its discard); a started worker keeps itself alive until
// its end handler has run.
//
// Events run on the user-interface thread in the order OnQueued, OnStarted, OnProgress...,
// OnDeQueued, OnFinished; while one runs, the job is kept alive, so a handler may let go of it.
// OnQueued and OnDeQueued fire with the queue lock and the job's lock held (both re-entrant) and
// must not abort their job. Chain links and AbortJob belong to the user-interface thread.
class TPendingJob : public std::enable_shared_from_this<TPendingJob> {
protected:
    // Only Make can create it, so that no job ever exists outside a counted reference.
    class TMakeKey {
        friend class TPendingJob;
        TMakeKey() = default;
    };

public:
    // Makes a job of class TJob (its constructor takes a TMakeKey first, then TPendingJob's
    // arguments and its own) and binds the worker's start, progress and end to it.
    template <typename TJob = TPendingJob, typename... TArgs>
    [[nodiscard]] static std::shared_ptr<TJob> Make(TArgs&&... Args) {
        std::shared_ptr<TJob> job = std::make_shared<TJob>(TMakeKey(), std::forward<TArgs>(Args)...);
        job->BindWorker();
        return job;
    }

    // Takes the suspended worker as its only owner.
    TPendingJob(TMakeKey, const QString& Identifier, std::unique_ptr<TJobThread> JobThread, TQueueType QueueType,
                TJobNotifyEvent OnJobQueued, TJobNotifyEvent OnJobStarted, TJobProgressEvent OnJobProgress,
                TJobFinishedEvent OnJobFinished, TJobNotifyEvent OnJobDeQueued);
    // Releases everything that could still reach the job (see Release).
    virtual ~TPendingJob();
    TPendingJob(const TPendingJob&) = delete;
    TPendingJob& operator=(const TPendingJob&) = delete;

    // The job's lock, taken after the queue lock and before the worker's.
    void Lock() const { FCS.lock(); }
    void Unlock() const { FCS.unlock(); }
    void lock() const { Lock(); }
    void unlock() const { Unlock(); }

    // Cancels the job (user-interface thread, with no queue or job lock held):
    // - its chained follow-up jobs get OnFinished(1223) first, in chain order;
    // - a waiting job leaves its queue (OnDeQueued), its worker is freed unrun, OnFinished(1223);
    // - for a running job the worker is asked to terminate and waited for, serving its synchronised
    //   calls meanwhile, so its events up to OnFinished have fired on return. The wait lasts at most
    //   its queue's AbortPatience: past it (a worker stuck in a call to a device that does not
    //   answer) the job lets go of the worker for good, which ends on its own without reaching
    //   anyone (TJobThread::LetGo), and the job ends as aborted: OnDeQueued, OnFinished(1223).
    // Called from inside one of the running worker's own synchronised calls, it only asks the
    // worker to terminate, since that worker cannot end before the call returns. A job that has
    // ended is not touched.
    void AbortJob();

    [[nodiscard]] TJobId Id() const { return FId; }
    [[nodiscard]] QString Identifier() const { return FIdentifier; }
    [[nodiscard]] TQueueType QueueType() const { return FQueueType; }
    [[nodiscard]] TJobType JobType() const;
    void SetJobType(TJobType JobType);
    [[nodiscard]] QString JobDescription() const;
    void SetJobDescription(const QString& JobDescription);
    // The dispatcher has started the worker and the job has not ended.
    [[nodiscard]] bool IsActive() const { return FIsActive.load(); }
    // The worker, until the job lets go of it (at its end, abort or discard).
    [[nodiscard]] TJobThread* JobThread();

    // The follow-up job, queued when this one ends with 0 while the queues run, discarded when it
    // fails. Setting one also makes this job its predecessor; setting nullptr clears this link only.
    // The links do not own: the follow-up's owner keeps it.
    [[nodiscard]] TPendingJob* SubsequentJob() { return FSubsequentJob; }
    void SetSubsequentJob(TPendingJob* Job);
    [[nodiscard]] TPendingJob* PreviousJob() { return FPreviousJob; }
    // A handle to the follow-up job, or nullptr.
    [[nodiscard]] TJobHandle FollowUp() const;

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
    // Relayed from a worker that changes where items are (install and delete workers).
    [[nodiscard]] TJobItemAvailabilityChangedEvent OnItemAvailabilityChanged() const;
    void SetOnItemAvailabilityChanged(TJobItemAvailabilityChangedEvent Handler);

    // For the queue that lists the job. Sets the queue (nullptr: none), under the job's lock.
    void SetQueueRef(IJobList* Queue);
    // Starts the worker unless it is missing, the job is active or the worker ever started; the
    // caller holds the queue lock. Answers whether it started it.
    bool StartWorker();
    // Lets go of everything that could still reach this job, without any event: it leaves its queue
    // and its chain, its handlers are cleared, an unrun worker is freed and a running one unbound and
    // asked to terminate. Afterwards the job is an inert record.
    void Release();

protected:
    // Called once the worker has ended, before OnFinished, on the user-interface thread: a job of a
    // kind that keeps more of its worker's outcome than the result copies it here.
    virtual void KeepOutcomeOf(const TJobThread& /*Worker*/) {}

private:
    void BindWorker();
    // The worker's events, on the user-interface thread.
    void JobThreadStarted(TJobThread* Sender);
    void JobThreadProgress(TJobThread* Sender, uint16_t PercentDone);
    void JobThreadTerminated(TJobThread* Sender);

    // Clears every reference of the worker to its job.
    static void UnbindWorker(TJobThread& Worker);
    // The abort's wait for Worker ran out: the job lets go of it for good and ends as aborted,
    // unless its end handler ran meanwhile.
    void LetGoOfWorker(const std::shared_ptr<TJobThread>& Worker);
    // Unbinds a worker the job let go of and asks a running one to terminate; the reference given
    // is the job's, so an unrun worker is freed with it.
    static void ReleaseWorker(std::shared_ptr<TJobThread> Worker);
    // Takes the worker away from the job (nullptr when it had none).
    std::shared_ptr<TJobThread> TakeWorker();
    // The chain starting at First, each job kept alive for the caller.
    static std::vector<TJobRef> ChainFrom(TPendingJob* First);
    // Ends the detached follow-up chain starting at First: each job gets OnFinished(1223).
    static void FinishDetachedChain(TPendingJob* First);
    // Discards the chain starting at First: each job lets go of its worker unrun and is reported.
    static void DiscardChain(IJobList& Queue, TPendingJob* First);
    // Clears both links of this job and the partners' links to it.
    void Unchain();

    mutable std::recursive_mutex FCS;
    const TJobId FId;
    const QString FIdentifier;
    std::shared_ptr<TJobThread> FJobThread;
    IJobList* FQueueRef = nullptr;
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
    TJobItemAvailabilityChangedEvent FOnItemAvailabilityChanged;
    QString FJobDescription;
};
