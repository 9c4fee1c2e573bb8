#pragma once
#include "device/jobs/UJobThread.h"
#include "device/jobs/UJobTypes.h"
#include "device/jobs/UPendingJob.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TQueueThread;

// The program's two first-in-first-out job queues, each with a dispatcher thread that starts the
// worker of the job at its head. A job stays at the head while its worker runs and leaves in the
// worker's end handler, so the jobs of one queue run one at a time in queue order, while the two
// queues run independently. The queues list the jobs without owning them.
//
// Locks are taken in the order queue, job, worker; the queue lock and the job locks are re-entrant.
class TJobQueueWrapper {
public:
    // Starts both dispatchers.
    TJobQueueWrapper();
    // Stops and waits for both dispatchers (call it without the queue lock held). Jobs still listed
    // are not touched, except that they forget this queue.
    ~TJobQueueWrapper();
    TJobQueueWrapper(const TJobQueueWrapper&) = delete;
    TJobQueueWrapper& operator=(const TJobQueueWrapper&) = delete;

    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }
    void lock() { Lock(); }
    void unlock() { Unlock(); }

    // Appends the job to the queue of its type and fires its OnQueued (queue and job lock held).
    // Nothing for nullptr. The caller holds the queue lock.
    void Enqueue(TPendingJob* Job);
    // Removes the job from its queue and, when it was listed, fires its OnDeQueued (queue and job
    // lock held); answers whether it was listed (false for nullptr). The caller holds the queue lock.
    bool Dequeue(TPendingJob* Job);
    [[nodiscard]] TPendingJob* GetFirstQueuedJob(TQueueType QueueType) const;
    // The number of jobs in that queue, the running head included; -1 for an unknown queue type.
    [[nodiscard]] int CountQueuedJobs(TQueueType QueueType) const;
    // Appends the jobs of that queue, in order, and answers their number; -1 for a missing list or
    // an unknown queue type.
    int GetQueuedJobs(TQueueType QueueType, std::vector<TPendingJob*>* QueuedJobs) const;

    // Stops both dispatchers without waiting for them: once it returns no job is started any more,
    // running workers go on until they end, and no follow-up job is queued after that.
    void StopQueues();
    [[nodiscard]] bool QueuesAreStopped() const { return FQueuesAreStopped.load(); }

    // A follow-up job whose predecessor failed is discarded without any event of its own: this
    // notice (user-interface thread, no lock held) comes just before the job and its unrun worker
    // are freed, so that whoever kept something for the job can drop it. Never keep the pointer.
    void SetOnJobDiscarded(TJobNotifyEvent Handler);

private:
    friend class TPendingJob;
    friend class TQueueThread;

    [[nodiscard]] std::vector<TPendingJob*>* ListOf(TQueueType QueueType);
    [[nodiscard]] const std::vector<TPendingJob*>* ListOf(TQueueType QueueType) const;
    [[nodiscard]] TQueueThread* DispatcherOf(TQueueType QueueType) const;
    // The dispatcher's step: starts the head job's worker unless it already ran or the dispatcher
    // was stopped (checked under the queue lock, which StopQueues also holds).
    void StartHeadJob(TQueueType QueueType, const std::atomic<bool>& Stopped);
    // Takes a job out of the lists without any event (a job freed while still listed).
    void Forget(TPendingJob* Job);
    // Announces and frees a follow-up chain that will never run.
    void DiscardJobChain(TPendingJob* First);

    mutable std::recursive_mutex FCS;
    std::vector<TPendingJob*> FDeviceQueue;
    std::vector<TPendingJob*> FInternetQueue;
    std::unique_ptr<TQueueThread> FDeviceQueueThread;
    std::unique_ptr<TQueueThread> FInternetQueueThread;
    std::atomic<bool> FQueuesAreStopped{false};
    TJobNotifyEvent FOnJobDiscarded;
};
