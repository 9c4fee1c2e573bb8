#include "device/jobs/UJobQueue.h"

#include "platform/UUiBridge.h"
#include "platform/UWorkerThread.h"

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
        FThread = std::thread([this] {
            NameCurrentThread("queue");
            Execute();
        });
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

namespace {
// A session's end gives the program a few seconds: the jobs' share of them.
constexpr std::chrono::milliseconds EndPatience{2000};
} // namespace

TJobQueueWrapper::TJobQueueWrapper()
    : FDeviceQueueThread(std::make_unique<TQueueThread>(this, qtDevice)),
      FInternetQueueThread(std::make_unique<TQueueThread>(this, qtInternet)), FEndPatience(EndPatience) {
    FDeviceQueueThread->Start();
    FInternetQueueThread->Start();
}

TJobQueueWrapper::~TJobQueueWrapper() {
    // The dispatchers never wait for the user-interface thread, so a plain join cannot hang here.
    FDeviceQueueThread->Terminate();
    FDeviceQueueThread->WaitFor();
    FInternetQueueThread->Terminate();
    FInternetQueueThread->WaitFor();
    std::map<TJobId, TJobRef> owned;
    {
        // A job still running would otherwise reach this freed queue from its end handler.
        const std::lock_guard guard(FCS);
        for (auto* list : {&FDeviceQueue, &FInternetQueue}) {
            for (TPendingJob* job : *list)
                job->SetQueueRef(nullptr);
            list->clear();
        }
        owned.swap(FOwned);
    }
    // Handles may keep some of these jobs: nothing of theirs may reach this queue any more.
    for (auto& [id, job] : owned)
        job->Release();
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
    std::vector<TPendingJob*>* list = ListOf(Job->QueueType());
    if (list == nullptr)
        return;
    // The handler may let go of the job; it stays alive until this call returns.
    const TJobRef keep = Job->shared_from_this();
    const std::lock_guard jobGuard(*Job);
    Job->SetQueueRef(this);
    list->push_back(Job);
    if (const TJobNotifyEvent handler = Job->OnQueued())
        handler(Job);
    DispatcherOf(Job->QueueType())->Poke();
}

bool TJobQueueWrapper::Dequeue(TPendingJob* Job) {
    if (Job == nullptr)
        return false;
    const std::lock_guard guard(FCS);
    std::vector<TPendingJob*>* list = ListOf(Job->QueueType());
    if (list == nullptr)
        return false;
    const TJobRef keep = Job->shared_from_this();
    const std::lock_guard jobGuard(*Job);
    const auto it = std::find(list->begin(), list->end(), Job);
    if (it == list->end())
        return false;
    list->erase(it);
    // A job that has left its queue may outlive it (a handle keeps it): it must not point at it.
    Job->SetQueueRef(nullptr);
    if (const TJobNotifyEvent handler = Job->OnDeQueued())
        handler(Job);
    DispatcherOf(Job->QueueType())->Poke();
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

TQueuedJobCounts TJobQueueWrapper::CountAllQueuedJobs() const {
    const std::lock_guard guard(FCS);
    return {static_cast<int>(FDeviceQueue.size()), static_cast<int>(FInternetQueue.size())};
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

std::chrono::milliseconds TJobQueueWrapper::AbortPatience() const {
    return QueuesAreStopped() ? FEndPatience.load() : UiBridge::Forever;
}

void TJobQueueWrapper::SetOnJobDiscarded(TJobNotifyEvent Handler) {
    const std::lock_guard guard(FCS);
    FOnJobDiscarded = std::move(Handler);
}

void TJobQueueWrapper::StartHeadJob(TQueueType QueueType, const std::atomic<bool>& Stopped) {
    const std::lock_guard guard(FCS);
    if (Stopped.load())
        return;
    if (TPendingJob* job = GetFirstQueuedJob(QueueType))
        job->StartWorker();
}

void TJobQueueWrapper::Forget(TPendingJob* Job) {
    const std::lock_guard guard(FCS);
    for (auto* list : {&FDeviceQueue, &FInternetQueue})
        list->erase(std::remove(list->begin(), list->end(), Job), list->end());
}

void TJobQueueWrapper::JobDiscarded(TPendingJob* Job) {
    TJobNotifyEvent notice;
    IJobQueueEvents* events;
    TJobRef owned;
    {
        const std::lock_guard guard(FCS);
        notice = FOnJobDiscarded;
        events = FEvents;
        owned = TakeOwned(Job->Id());
    }
    if (notice)
        notice(Job);
    if (owned && events != nullptr)
        events->JobDiscarded(*Job);
    // This queue's reference goes here: the job's end.
}

TJobRef TJobQueueWrapper::TakeOwned(TJobId Job) {
    const std::lock_guard guard(FCS);
    const auto it = FOwned.find(Job);
    if (it == FOwned.end())
        return nullptr;
    TJobRef job = std::move(it->second);
    FOwned.erase(it);
    return job;
}

void TJobQueueWrapper::BindEvents(TPendingJob& Job) {
    // The receiver is looked up at each event, so that it may change or go while jobs are queued.
    const auto receiver = [this] {
        const std::lock_guard guard(FCS);
        return FEvents;
    };
    Job.SetOnQueued([receiver](TPendingJob* Sender) {
        if (IJobQueueEvents* events = receiver())
            events->JobQueued(*Sender);
    });
    Job.SetOnStarted([receiver](TPendingJob* Sender) {
        if (IJobQueueEvents* events = receiver())
            events->JobStarted(*Sender);
    });
    Job.SetOnProgress([receiver](TPendingJob* Sender, uint16_t PercentDone) {
        if (IJobQueueEvents* events = receiver())
            events->JobProgress(*Sender, PercentDone);
    });
    Job.SetOnDeQueued([receiver](TPendingJob* Sender) {
        if (IJobQueueEvents* events = receiver())
            events->JobDeQueued(*Sender);
    });
    Job.SetOnItemAvailabilityChanged([receiver](TPendingJob* Sender, TAbstractCatalogItem* Item) {
        if (IJobQueueEvents* events = receiver())
            events->JobItemAvailabilityChanged(*Sender, Item);
    });
    Job.SetOnFinished([this, receiver](TPendingJob* Sender, int LastError) {
        // Out of the queue's keeping before the event, so that the job is unknown to AbortJob and
        // FindJob from its end on; this reference keeps it alive until the event has returned.
        const TJobRef ended = TakeOwned(Sender->Id());
        if (IJobQueueEvents* events = receiver())
            events->JobFinished(*Sender, LastError);
    });
}

TJobId TJobQueueWrapper::Enqueue(TJobRequest Request) {
    std::vector<TJobRef> jobs = std::move(Request.FJobs);
    if (jobs.empty())
        return 0;
    const std::lock_guard guard(FCS);
    for (size_t i = 0; i < jobs.size(); ++i) {
        BindEvents(*jobs[i]);
        if (i + 1 < jobs.size())
            jobs[i]->SetSubsequentJob(jobs[i + 1].get());
        FOwned.emplace(jobs[i]->Id(), jobs[i]);
    }
    Enqueue(jobs.front().get());
    return jobs.front()->Id();
}

bool TJobQueueWrapper::AbortJob(TJobId Job) {
    TJobRef job;
    {
        const std::lock_guard guard(FCS);
        const auto it = FOwned.find(Job);
        if (it == FOwned.end())
            return false;
        job = it->second;
    }
    // No lock held: aborting a running job waits for its worker.
    job->AbortJob();
    return true;
}

std::vector<TJobHandle> TJobQueueWrapper::QueuedJobs(TQueueType QueueType) const {
    const std::lock_guard guard(FCS);
    std::vector<TJobHandle> jobs;
    if (const std::vector<TPendingJob*>* list = ListOf(QueueType))
        for (TPendingJob* job : *list)
            if (TJobHandle handle = job->weak_from_this().lock())
                jobs.push_back(std::move(handle));
    return jobs;
}

TJobHandle TJobQueueWrapper::FindJob(TJobId Job) const {
    const std::lock_guard guard(FCS);
    const auto it = FOwned.find(Job);
    return it == FOwned.end() ? nullptr : it->second;
}

void TJobQueueWrapper::SetEvents(IJobQueueEvents* Events) {
    const std::lock_guard guard(FCS);
    FEvents = Events;
}
