#pragma once
#include "device/jobs/UJobInterface.h"
#include "device/jobs/UJobThread.h"
#include "device/jobs/UJobTypes.h"
#include "device/jobs/UPendingJob.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TQueueThread;

// The program's two first-in-first-out job queues, each with a dispatcher thread that starts the
// worker of the job at its head. A job stays at the head while its worker runs and leaves in the
// worker's end handler, so the jobs of one queue run one at a time in queue order, while the two
// queues run independently.
//
// Presenters use it only as IJobQueue, which owns the jobs it is given (UJobInterface.h). Below
// that, the lists never own a job: Enqueue, Dequeue and the listing calls are the job system's own
// level, where whoever made a job keeps it.
//
// Locks are taken in the order queue, job, worker; the queue lock and the job locks are re-entrant.
class TJobQueueWrapper : public IJobQueue, public IJobList {
public:
    // Starts both dispatchers.
    TJobQueueWrapper();
    // Stops and waits for both dispatchers (call it without the queue lock held). Jobs still listed
    // forget this queue; the jobs it owns let go of everything (a running worker is asked to stop
    // and frees itself when it ends) and are freed unless a handle keeps them.
    ~TJobQueueWrapper() override;
    TJobQueueWrapper(const TJobQueueWrapper&) = delete;
    TJobQueueWrapper& operator=(const TJobQueueWrapper&) = delete;

    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }
    void lock() override { Lock(); }
    void unlock() override { Unlock(); }

    // IJobQueue.
    TJobId Enqueue(TJobRequest Request) override;
    bool AbortJob(TJobId Job) override;
    // The number of jobs in that queue, the running head included; -1 for an unknown queue type.
    [[nodiscard]] int CountQueuedJobs(TQueueType QueueType) const override;
    [[nodiscard]] TQueuedJobCounts CountAllQueuedJobs() const override;
    [[nodiscard]] std::vector<TJobHandle> QueuedJobs(TQueueType QueueType) const override;
    [[nodiscard]] TJobHandle FindJob(TJobId Job) const override;
    // Stops both dispatchers without waiting for them: once it returns no job is started any more,
    // running workers go on until they end, and no follow-up job is queued after that.
    void StopQueues() override;
    [[nodiscard]] bool QueuesAreStopped() const override { return FQueuesAreStopped.load(); }
    void SetEvents(IJobQueueEvents* Events) override;
    // While the queues run, an abort waits for its running worker until it ends: the next job of its
    // queue must not start beside it. Once they are stopped (the program ends) it waits at most
    // EndPatience, a few seconds, or Patience when set (tests).
    [[nodiscard]] std::chrono::milliseconds AbortPatience() const override;
    void SetEndPatience(std::chrono::milliseconds Patience) { FEndPatience.store(Patience); }

    // Appends the job to the queue of its type and fires its OnQueued (queue and job lock held).
    // Nothing for nullptr. The caller holds the queue lock and keeps the job.
    void Enqueue(TPendingJob* Job) override;
    // Removes the job from its queue and, when it was listed, fires its OnDeQueued (queue and job
    // lock held); answers whether it was listed (false for nullptr). The caller holds the queue lock.
    bool Dequeue(TPendingJob* Job) override;
    // The head of that queue, valid while the queue lock is held.
    [[nodiscard]] TPendingJob* GetFirstQueuedJob(TQueueType QueueType) const;
    // Appends the jobs of that queue, in order, and answers their number; -1 for a missing list or
    // an unknown queue type. Valid while the queue lock is held.
    int GetQueuedJobs(TQueueType QueueType, std::vector<TPendingJob*>* QueuedJobs) const;

    // A follow-up job whose predecessor failed is discarded without any event of its own: this
    // notice (user-interface thread, no lock held) tells whoever keeps the job that it has let go of
    // its worker and will never run. Presenters hear it as IJobQueueEvents::JobDiscarded instead.
    void SetOnJobDiscarded(TJobNotifyEvent Handler);

private:
    friend class TQueueThread;

    [[nodiscard]] std::vector<TPendingJob*>* ListOf(TQueueType QueueType);
    [[nodiscard]] const std::vector<TPendingJob*>* ListOf(TQueueType QueueType) const;
    [[nodiscard]] TQueueThread* DispatcherOf(TQueueType QueueType) const;
    // The dispatcher's step: starts the head job's worker unless it already ran or the dispatcher
    // was stopped (checked under the queue lock, which StopQueues also holds).
    void StartHeadJob(TQueueType QueueType, const std::atomic<bool>& Stopped);
    void Forget(TPendingJob* Job) override;
    void JobDiscarded(TPendingJob* Job) override;
    // Routes the job's events to the receiver; its end hands back the queue's reference.
    void BindEvents(TPendingJob& Job);
    // Takes the queue's reference to an owned job (nullptr when it owns none of that id).
    TJobRef TakeOwned(TJobId Job);

    mutable std::recursive_mutex FCS;
    std::vector<TPendingJob*> FDeviceQueue;
    std::vector<TPendingJob*> FInternetQueue;
    std::unique_ptr<TQueueThread> FDeviceQueueThread;
    std::unique_ptr<TQueueThread> FInternetQueueThread;
    std::atomic<bool> FQueuesAreStopped{false};
    std::atomic<std::chrono::milliseconds> FEndPatience;
    TJobNotifyEvent FOnJobDiscarded;
    // The jobs given through IJobQueue that have not ended, by identity.
    std::map<TJobId, TJobRef> FOwned;
    IJobQueueEvents* FEvents = nullptr;
};
