#include "device/jobs/UJobQueue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

// One queue's dispatcher: looks at the head of its queue at least every 50 ms, and at once when
// the queue changed.
class TQueueThread {
public:
    TQueueThread(TJobQueueWrapper* Queue, TQueueType QueueType) : FQueueRef(Queue), FQueueType(QueueType) {}
    ~TQueueThread() {
        Terminate();
        if (FThread.joinable())
            FThread.join();
    }

    void Start() {
        FThread = std::thread([this] { Execute(); });
    }

    void Terminate() {
        {
            const std::lock_guard guard(FWakeLock);
            FTerminated.store(true);
        }
        FWake.notify_all();
    }

    // The queue changed: look again without waiting for the next round.
    void Poke() {
        {
            const std::lock_guard guard(FWakeLock);
            FPoked = true;
        }
        FWake.notify_all();
    }

    void WaitFor() {
        if (FThread.joinable())
            FThread.join();
    }

private:
    void Execute() {
        while (!FTerminated.load()) {
            FQueueRef->StartHeadJob(FQueueType, FTerminated);
            std::unique_lock lock(FWakeLock);
            FWake.wait_for(lock, std::chrono::milliseconds(50), [this] { return FPoked || FTerminated.load(); });
            FPoked = false;
        }
    }

    TJobQueueWrapper* const FQueueRef;
    const TQueueType FQueueType;
    std::thread FThread;
    std::mutex FWakeLock;
    std::condition_variable FWake;
    std::atomic<bool> FTerminated{false};
    bool FPoked = false;
};

TJobQueueWrapper::TJobQueueWrapper()
    : FDeviceQueueThread(std::make_unique<TQueueThread>(this, qtDevice)),
      FInternetQueueThread(std::make_unique<TQueueThread>(this, qtInternet)) {
    FDeviceQueueThread->Start();
    FInternetQueueThread->Start();
}

TJobQueueWrapper::~TJobQueueWrapper() {
    // The dispatchers never wait for the user-interface thread, so a plain join cannot hang here.
    FDeviceQueueThread->Terminate();
    FDeviceQueueThread->WaitFor();
    FInternetQueueThread->Terminate();
    FInternetQueueThread->WaitFor();
    // A job still running would otherwise reach this freed queue from its end handler.
    const std::lock_guard guard(FCS);
    for (auto* list : {&FDeviceQueue, &FInternetQueue}) {
        for (TPendingJob* job : *list) {
            const std::lock_guard jobGuard(job->FCS);
            job->FQueueRef = nullptr;
        }
        list->clear();
    }
}

std::vector<TPendingJob*>* TJobQueueWrapper::ListOf(TQueueType QueueType) {
    switch (QueueType) {
    case qtDevice:
        return &FDeviceQueue;
    case qtInternet:
        return &FInternetQueue;
    }
    return nullptr;
}

const std::vector<TPendingJob*>* TJobQueueWrapper::ListOf(TQueueType QueueType) const {
    return const_cast<TJobQueueWrapper*>(this)->ListOf(QueueType);
}

TQueueThread* TJobQueueWrapper::DispatcherOf(TQueueType QueueType) const {
    return QueueType == qtInternet ? FInternetQueueThread.get() : FDeviceQueueThread.get();
}

void TJobQueueWrapper::Enqueue(TPendingJob* Job) {
    if (Job == nullptr)
        return;
    const std::lock_guard guard(FCS);
    std::vector<TPendingJob*>* list = ListOf(Job->FQueueType);
    if (list == nullptr)
        return;
    const std::lock_guard jobGuard(Job->FCS);
    Job->FQueueRef = this;
    list->push_back(Job);
    if (const TJobNotifyEvent handler = Job->FOnQueued)
        handler(Job);
    DispatcherOf(Job->FQueueType)->Poke();
}

bool TJobQueueWrapper::Dequeue(TPendingJob* Job) {
    if (Job == nullptr)
        return false;
    const std::lock_guard guard(FCS);
    std::vector<TPendingJob*>* list = ListOf(Job->FQueueType);
    if (list == nullptr)
        return false;
    const std::lock_guard jobGuard(Job->FCS);
    const auto it = std::find(list->begin(), list->end(), Job);
    if (it == list->end())
        return false;
    list->erase(it);
    if (const TJobNotifyEvent handler = Job->FOnDeQueued)
        handler(Job);
    DispatcherOf(Job->FQueueType)->Poke();
    return true;
}

TPendingJob* TJobQueueWrapper::GetFirstQueuedJob(TQueueType QueueType) const {
    const std::lock_guard guard(FCS);
    const std::vector<TPendingJob*>* list = ListOf(QueueType);
    return list == nullptr || list->empty() ? nullptr : list->front();
}

int TJobQueueWrapper::CountQueuedJobs(TQueueType QueueType) const {
    // Locked although callers that act on the count hold the lock anyway: the lists change on
    // other threads' behalf, and reading them unlocked would be a data race.
    const std::lock_guard guard(FCS);
    const std::vector<TPendingJob*>* list = ListOf(QueueType);
    return list == nullptr ? -1 : static_cast<int>(list->size());
}

int TJobQueueWrapper::GetQueuedJobs(TQueueType QueueType, std::vector<TPendingJob*>* QueuedJobs) const {
    const std::lock_guard guard(FCS);
    const std::vector<TPendingJob*>* list = ListOf(QueueType);
    if (QueuedJobs == nullptr || list == nullptr)
        return -1;
    QueuedJobs->insert(QueuedJobs->end(), list->begin(), list->end());
    return static_cast<int>(list->size());
}

void TJobQueueWrapper::StopQueues() {
    const std::lock_guard guard(FCS);
    FDeviceQueueThread->Terminate();
    FInternetQueueThread->Terminate();
    FQueuesAreStopped.store(true);
}

void TJobQueueWrapper::SetOnJobDiscarded(TJobNotifyEvent Handler) {
    const std::lock_guard guard(FCS);
    FOnJobDiscarded = std::move(Handler);
}

void TJobQueueWrapper::StartHeadJob(TQueueType QueueType, const std::atomic<bool>& Stopped) {
    const std::lock_guard guard(FCS);
    if (Stopped.load())
        return;
    TPendingJob* job = GetFirstQueuedJob(QueueType);
    if (job == nullptr)
        return;
    const std::lock_guard jobGuard(job->FCS);
    TJobThread* worker = job->FJobThread;
    if (worker == nullptr || job->FIsActive.load())
        return;
    const std::lock_guard workerGuard(*worker);
    // A worker that ever started is never started again, whatever became of the job's flag.
    if (worker->Started() || worker->Finished())
        return;
    worker->Start();
    job->FIsActive.store(true);
}

void TJobQueueWrapper::Forget(TPendingJob* Job) {
    const std::lock_guard guard(FCS);
    for (auto* list : {&FDeviceQueue, &FInternetQueue})
        list->erase(std::remove(list->begin(), list->end(), Job), list->end());
}

void TJobQueueWrapper::DiscardJobChain(TPendingJob* First) {
    TJobNotifyEvent notice;
    {
        const std::lock_guard guard(FCS);
        notice = FOnJobDiscarded;
    }
    for (TPendingJob* job = First; job != nullptr;) {
        TPendingJob* next = job->FSubsequentJob;
        job->Unchain();
        if (notice)
            notice(job);
        delete job;
        job = next;
    }
}
