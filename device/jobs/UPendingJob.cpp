#include "device/jobs/UPendingJob.h"

#include "device/jobs/UJobQueue.h"
#include "device/jobs/UJobThread.h"
#include "platform/WinErrors.h"

TPendingJob::TPendingJob(const QString& Identifier, std::unique_ptr<TJobThread> JobThread, TQueueType QueueType,
                         TJobNotifyEvent OnJobQueued, TJobNotifyEvent OnJobStarted, TJobProgressEvent OnJobProgress,
                         TJobFinishedEvent OnJobFinished, TJobNotifyEvent OnJobDeQueued)
    : FIdentifier(Identifier), FJobThread(JobThread.release()), FQueueType(QueueType),
      FOnQueued(std::move(OnJobQueued)), FOnStart(std::move(OnJobStarted)), FOnProgress(std::move(OnJobProgress)),
      FOnFinished(std::move(OnJobFinished)), FOnDeQueued(std::move(OnJobDeQueued)) {
    if (FJobThread == nullptr)
        return;
    const std::lock_guard guard(*FJobThread);
    FJobThread->SetJobRef(this);
    FJobThread->SetOnStart([this](TJobThread* Sender) { JobThreadStarted(Sender); });
    FJobThread->SetOnProgress(
        [this](TJobThread* Sender, uint16_t PercentDone) { JobThreadProgress(Sender, PercentDone); });
    FJobThread->SetOnTerminate(
        [this](TWorkerThread* Sender) { JobThreadTerminated(dynamic_cast<TJobThread*>(Sender)); });
}

TPendingJob::~TPendingJob() {
    TJobQueueWrapper* queue;
    {
        const std::lock_guard guard(FCS);
        FOnProgress = nullptr;
        queue = FQueueRef;
    }
    // Out of the lists first: once that returns, the dispatcher can no longer reach this job.
    if (queue != nullptr)
        queue->Forget(this);
    Unchain();
    if (TJobThread* worker = TakeWorker())
        ReleaseWorker(worker);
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

TJobThread* TPendingJob::JobThread() const {
    const std::lock_guard guard(FCS);
    return FJobThread;
}

void TPendingJob::SetSubsequentJob(TPendingJob* Job) {
    FSubsequentJob = Job;
    if (Job != nullptr)
        Job->FPreviousJob = this;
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
#undef TREKORA_JOB_EVENT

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
    // Let go of the worker before any event: a handler that aborts this job then finds nothing to
    // wait for (the worker waits for this very handler and could never end meanwhile).
    TJobQueueWrapper* queue;
    {
        const std::lock_guard guard(FCS);
        if (FJobThread == Sender)
            FJobThread = nullptr;
        queue = FQueueRef;
    }
    UnbindWorker(Sender);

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
        queue->DiscardJobChain(discarded);
    // The handler frees this job: nothing of it may be touched afterwards.
    if (const TJobFinishedEvent handler = OnFinished())
        handler(this, lastError);
}

TJobThread* TPendingJob::TakeWorker() {
    const std::lock_guard guard(FCS);
    TJobThread* worker = FJobThread;
    FJobThread = nullptr;
    return worker;
}

void TPendingJob::UnbindWorker(TJobThread* Worker) {
    const std::lock_guard guard(*Worker);
    Worker->SetJobRef(nullptr);
    Worker->SetOnStart(nullptr);
    Worker->SetOnProgress(nullptr);
    Worker->SetOnTerminate(nullptr);
}

void TPendingJob::ReleaseWorker(TJobThread* Worker) {
    bool neverRan;
    {
        const std::lock_guard guard(*Worker);
        UnbindWorker(Worker);
        neverRan = !Worker->Started();
        if (!neverRan && !Worker->Terminated())
            Worker->Terminate();
    }
    // A started worker frees itself when it ends (or its abort does).
    if (neverRan)
        delete Worker;
}

void TPendingJob::Unchain() {
    if (FPreviousJob != nullptr && FPreviousJob->FSubsequentJob == this)
        FPreviousJob->FSubsequentJob = nullptr;
    if (FSubsequentJob != nullptr && FSubsequentJob->FPreviousJob == this)
        FSubsequentJob->FPreviousJob = nullptr;
    FPreviousJob = nullptr;
    FSubsequentJob = nullptr;
}

void TPendingJob::FinishDetachedChain(TPendingJob* First) {
    for (TPendingJob* job = First; job != nullptr;) {
        TPendingJob* next = job->FSubsequentJob;
        job->Unchain();
        if (TJobThread* worker = job->TakeWorker())
            ReleaseWorker(worker);
        // The handler frees the job.
        if (const TJobFinishedEvent handler = job->OnFinished())
            handler(job, WinError::Cancelled);
        job = next;
    }
}

void TPendingJob::AbortJob() {
    TPendingJob* chain = FSubsequentJob;
    if (chain != nullptr) {
        FSubsequentJob = nullptr;
        chain->FPreviousJob = nullptr;
        FinishDetachedChain(chain);
    }
    if (FPreviousJob != nullptr) {
        if (FPreviousJob->FSubsequentJob == this)
            FPreviousJob->FSubsequentJob = nullptr;
        FPreviousJob = nullptr;
    }

    TJobQueueWrapper* queue;
    {
        const std::lock_guard guard(FCS);
        queue = FQueueRef;
    }
    // Deciding between waiting and running and leaving the queue happen under the queue lock, which
    // the dispatcher holds while it starts a job: it cannot start this one in between.
    std::unique_lock<TJobQueueWrapper> queueLock;
    if (queue != nullptr)
        queueLock = std::unique_lock(*queue);
    std::unique_lock jobLock(*this);
    TJobThread* worker = FJobThread;
    const bool started = worker != nullptr && worker->Started();

    if (!FIsActive.load() && !started) {
        if (queue != nullptr)
            queue->Dequeue(this);
        if (worker == nullptr)
            return;
        FJobThread = nullptr;
        const TJobFinishedEvent handler = FOnFinished;
        jobLock.unlock();
        if (queueLock.owns_lock())
            queueLock.unlock();
        ReleaseWorker(worker);
        // The handler frees this job.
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
            worker->SetFreeOnTerminate(false);
            worker->Terminate();
        }
        // No lock stays held across the wait: the end handler takes the queue lock on this thread
        // while the dispatcher may be waiting for the job lock inside it.
        jobLock.unlock();
        if (queueLock.owns_lock())
            queueLock.unlock();
        // The end handler runs meanwhile and its OnFinished frees this job: only locals from here.
        worker->WaitFor();
        delete worker;
        return;
    }

    FIsActive.store(false);
}
