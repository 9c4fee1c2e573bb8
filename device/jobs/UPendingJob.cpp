#include "device/jobs/UPendingJob.h"

#include "device/jobs/UJobThread.h"
#include "platform/UUiBridge.h"
#include "platform/WinErrors.h"

namespace {
// Identities start at 1 (0 is no job) and are never reused within a run.
std::atomic<TJobId> NextJobId{1};
} // namespace

TPendingJob::TPendingJob(TMakeKey, const QString& Identifier, std::unique_ptr<TJobThread> JobThread,
                         TQueueType QueueType, TJobNotifyEvent OnJobQueued, TJobNotifyEvent OnJobStarted,
                         TJobProgressEvent OnJobProgress, TJobFinishedEvent OnJobFinished,
                         TJobNotifyEvent OnJobDeQueued)
    : FId(NextJobId.fetch_add(1)), FIdentifier(Identifier), FJobThread(std::move(JobThread)), FQueueType(QueueType),
      FOnQueued(std::move(OnJobQueued)), FOnStart(std::move(OnJobStarted)), FOnProgress(std::move(OnJobProgress)),
      FOnFinished(std::move(OnJobFinished)), FOnDeQueued(std::move(OnJobDeQueued)) {}

TPendingJob::~TPendingJob() {
    Release();
}

void TPendingJob::BindWorker() {
    if (FJobThread == nullptr)
        return;
    // The worker reaches its job only through these weak links: an event of a job that is gone finds
    // nothing, and one of a living job keeps it alive while it runs.
    const std::weak_ptr<TPendingJob> self = weak_from_this();
    const std::lock_guard guard(*FJobThread);
    FJobThread->SetJobRef(self);
    FJobThread->SetOnStart([self](TJobThread* Sender) {
        if (const TJobRef job = self.lock())
            job->JobThreadStarted(Sender);
    });
    FJobThread->SetOnProgress([self](TJobThread* Sender, uint16_t PercentDone) {
        if (const TJobRef job = self.lock())
            job->JobThreadProgress(Sender, PercentDone);
    });
    FJobThread->SetOnTerminate([self](TWorkerThread* Sender) {
        if (const TJobRef job = self.lock())
            job->JobThreadTerminated(dynamic_cast<TJobThread*>(Sender));
    });
}

void TPendingJob::Release() {
    IJobList* queue;
    {
        const std::lock_guard guard(FCS);
        FOnQueued = nullptr;
        FOnStart = nullptr;
        FOnProgress = nullptr;
        FOnFinished = nullptr;
        FOnDeQueued = nullptr;
        FOnItemAvailabilityChanged = nullptr;
        queue = std::exchange(FQueueRef, nullptr);
    }
    FIsActive.store(false);
    // Out of the lists first: once that returns, the dispatcher can no longer reach this job.
    if (queue != nullptr)
        queue->Forget(this);
    Unchain();
    if (std::shared_ptr<TJobThread> worker = TakeWorker())
        ReleaseWorker(std::move(worker));
}

TJobType TPendingJob::JobType() const {
    const std::lock_guard guard(FCS);
    return FJobType;
}

void TPendingJob::SetJobType(TJobType JobType) {
    const std::lock_guard guard(FCS);
    FJobType = JobType;
}

QString TPendingJob::JobDescription() const {
    const std::lock_guard guard(FCS);
    return FJobDescription;
}

void TPendingJob::SetJobDescription(const QString& JobDescription) {
    const std::lock_guard guard(FCS);
    FJobDescription = JobDescription;
}

TJobThread* TPendingJob::JobThread() {
    const std::lock_guard guard(FCS);
    return FJobThread.get();
}

void TPendingJob::SetSubsequentJob(TPendingJob* Job) {
    FSubsequentJob = Job;
    if (Job != nullptr)
        Job->FPreviousJob = this;
}

TJobHandle TPendingJob::FollowUp() const {
    return FSubsequentJob != nullptr ? FSubsequentJob->weak_from_this().lock() : nullptr;
}

#define TREKORA_JOB_EVENT(Type, Name, Field)                                                                           \
    Type TPendingJob::Name() const {                                                                                   \
        const std::lock_guard guard(FCS);                                                                              \
        return Field;                                                                                                  \
    }                                                                                                                  \
    void TPendingJob::Set##Name(Type Handler) {                                                                        \
        const std::lock_guard guard(FCS);                                                                              \
        Field = std::move(Handler);                                                                                    \
    }
TREKORA_JOB_EVENT(TJobNotifyEvent, OnQueued, FOnQueued)
TREKORA_JOB_EVENT(TJobNotifyEvent, OnStarted, FOnStart)
TREKORA_JOB_EVENT(TJobProgressEvent, OnProgress, FOnProgress)
TREKORA_JOB_EVENT(TJobFinishedEvent, OnFinished, FOnFinished)
TREKORA_JOB_EVENT(TJobNotifyEvent, OnDeQueued, FOnDeQueued)
TREKORA_JOB_EVENT(TJobItemAvailabilityChangedEvent, OnItemAvailabilityChanged, FOnItemAvailabilityChanged)
#undef TREKORA_JOB_EVENT

void TPendingJob::SetQueueRef(IJobList* Queue) {
    const std::lock_guard guard(FCS);
    FQueueRef = Queue;
}

bool TPendingJob::StartWorker() {
    const std::lock_guard guard(FCS);
    TJobThread* worker = FJobThread.get();
    if (worker == nullptr || FIsActive.load())
        return false;
    const std::lock_guard workerGuard(*worker);
    // A worker that ever started is never started again, whatever became of the job's flag.
    if (worker->Started() || worker->Finished())
        return false;
    worker->Start();
    FIsActive.store(true);
    return true;
}

void TPendingJob::JobThreadStarted(TJobThread* Sender) {
    if (Sender == nullptr)
        return;
    if (const TJobNotifyEvent handler = OnStarted())
        handler(this);
}

void TPendingJob::JobThreadProgress(TJobThread* Sender, uint16_t PercentDone) {
    if (Sender == nullptr)
        return;
    if (const TJobProgressEvent handler = OnProgress())
        handler(this, PercentDone);
}

void TPendingJob::JobThreadTerminated(TJobThread* Sender) {
    if (Sender == nullptr)
        return;
    const int lastError = Sender->GetLastError();
    KeepOutcomeOf(*Sender);
    // Let go of the worker before any event: a handler that aborts this job then finds nothing to
    // wait for (the worker waits for this very handler and could never end meanwhile). The worker
    // frees itself once this handler has returned.
    IJobList* queue;
    {
        const std::lock_guard guard(FCS);
        if (FJobThread.get() == Sender)
            FJobThread.reset();
        queue = FQueueRef;
    }
    UnbindWorker(*Sender);

    TPendingJob* discarded = nullptr;
    if (queue != nullptr) {
        const std::lock_guard queueGuard(*queue);
        queue->Dequeue(this);
        FIsActive.store(false);
        if (TPendingJob* next = FSubsequentJob) {
            if (lastError == WinError::Success && !queue->QueuesAreStopped()) {
                // A queued job is nobody's follow-up any more, so aborting this one cannot end it.
                Unchain();
                queue->Enqueue(next);
            } else if (lastError != WinError::Success) {
                Unchain();
                discarded = next;
            }
        }
    } else {
        FIsActive.store(false);
    }
    if (discarded != nullptr)
        DiscardChain(*queue, discarded);
    if (const TJobFinishedEvent handler = OnFinished())
        handler(this, lastError);
}

std::shared_ptr<TJobThread> TPendingJob::TakeWorker() {
    const std::lock_guard guard(FCS);
    return std::exchange(FJobThread, nullptr);
}

void TPendingJob::UnbindWorker(TJobThread& Worker) {
    const std::lock_guard guard(Worker);
    Worker.SetJobRef({});
    Worker.SetOnStart(nullptr);
    Worker.SetOnProgress(nullptr);
    Worker.SetOnTerminate(nullptr);
}

void TPendingJob::ReleaseWorker(std::shared_ptr<TJobThread> Worker) {
    const std::lock_guard guard(*Worker);
    UnbindWorker(*Worker);
    if (Worker->Started() && !Worker->Terminated())
        Worker->Terminate();
}

void TPendingJob::LetGoOfWorker(const std::shared_ptr<TJobThread>& Worker) {
    IJobList* queue;
    {
        const std::lock_guard guard(FCS);
        // Its end handler took it (and fired OnFinished) just as the wait ran out.
        if (FJobThread != Worker)
            return;
        FJobThread.reset();
        queue = FQueueRef;
    }
    // Unbound first: whatever of it still runs reaches this job no more.
    UnbindWorker(*Worker);
    Worker->LetGo();
    if (queue != nullptr) {
        const std::lock_guard queueGuard(*queue);
        queue->Dequeue(this);
    }
    FIsActive.store(false);
    if (const TJobFinishedEvent handler = OnFinished())
        handler(this, WinError::Cancelled);
}

void TPendingJob::Unchain() {
    if (FPreviousJob != nullptr && FPreviousJob->FSubsequentJob == this)
        FPreviousJob->FSubsequentJob = nullptr;
    if (FSubsequentJob != nullptr && FSubsequentJob->FPreviousJob == this)
        FSubsequentJob->FPreviousJob = nullptr;
    FPreviousJob = nullptr;
    FSubsequentJob = nullptr;
}

std::vector<TJobRef> TPendingJob::ChainFrom(TPendingJob* First) {
    std::vector<TJobRef> chain;
    for (TPendingJob* job = First; job != nullptr; job = job->FSubsequentJob)
        chain.push_back(job->shared_from_this());
    return chain;
}

void TPendingJob::FinishDetachedChain(TPendingJob* First) {
    // Every job of the chain stays alive until the last handler has run, whoever those let go of.
    const std::vector<TJobRef> chain = ChainFrom(First);
    for (const TJobRef& job : chain) {
        job->Unchain();
        if (std::shared_ptr<TJobThread> worker = job->TakeWorker())
            ReleaseWorker(std::move(worker));
        if (const TJobFinishedEvent handler = job->OnFinished())
            handler(job.get(), WinError::Cancelled);
    }
}

void TPendingJob::DiscardChain(IJobList& Queue, TPendingJob* First) {
    const std::vector<TJobRef> chain = ChainFrom(First);
    for (const TJobRef& job : chain) {
        job->Unchain();
        if (std::shared_ptr<TJobThread> worker = job->TakeWorker())
            ReleaseWorker(std::move(worker));
        Queue.JobDiscarded(job.get());
    }
}

void TPendingJob::AbortJob() {
    // The handlers below may let go of this job; it stays alive until this call returns.
    const TJobRef self = shared_from_this();
    if (TPendingJob* chain = FSubsequentJob) {
        FSubsequentJob = nullptr;
        chain->FPreviousJob = nullptr;
        FinishDetachedChain(chain);
    }
    if (FPreviousJob != nullptr) {
        if (FPreviousJob->FSubsequentJob == this)
            FPreviousJob->FSubsequentJob = nullptr;
        FPreviousJob = nullptr;
    }

    IJobList* queue;
    {
        const std::lock_guard guard(FCS);
        queue = FQueueRef;
    }
    // Deciding between waiting and running and leaving the queue happen under the queue lock, which
    // the dispatcher holds while it starts a job: it cannot start this one in between.
    std::unique_lock<IJobList> queueLock;
    if (queue != nullptr)
        queueLock = std::unique_lock(*queue);
    std::unique_lock jobLock(*this);
    std::shared_ptr<TJobThread> worker = FJobThread;
    const bool started = worker != nullptr && worker->Started();

    if (!FIsActive.load() && !started) {
        if (queue != nullptr)
            queue->Dequeue(this);
        if (worker == nullptr)
            return;
        FJobThread.reset();
        const TJobFinishedEvent handler = FOnFinished;
        jobLock.unlock();
        if (queueLock.owns_lock())
            queueLock.unlock();
        // The job's reference was the worker's only one: it goes here, unrun.
        ReleaseWorker(std::move(worker));
        if (handler)
            handler(this, WinError::Cancelled);
        return;
    }

    if (FIsActive.load() && started && !worker->Finished() && !worker->Terminated()) {
        if (worker->IsInSynchronizedCall()) {
            // Called from inside this worker's own synchronised call: it cannot end while this
            // waits, so it only learns to stop and ends through its end handler as usual.
            worker->Terminate();
            return;
        }
        {
            const std::lock_guard workerGuard(*worker);
            worker->Terminate();
        }
        const std::chrono::milliseconds patience = queue != nullptr ? queue->AbortPatience() : UiBridge::Forever;
        // No lock stays held across the wait: the end handler takes the queue lock on this thread
        // while the dispatcher may be waiting for the job lock inside it.
        jobLock.unlock();
        if (queueLock.owns_lock())
            queueLock.unlock();
        // The end handler runs meanwhile and fires OnFinished; the local reference keeps the worker
        // for the wait, and whichever of it and the worker's own goes last frees it.
        if (UiBridge::waitFor([&worker] { return worker->Finished(); }, patience))
            worker->WaitFor();
        else
            LetGoOfWorker(worker);
        return;
    }

    FIsActive.store(false);
}
