#include "device/jobs/UJobThread.h"

#include "platform/WinErrors.h"

namespace {
std::atomic<int> LetGoCount{0};
} // namespace

TJobThread::TJobThread() = default;

TJobThread::~TJobThread() {
    // The dispatcher may still be leaving the base lock it held while starting this worker.
    const std::lock_guard guard(FCS);
    if (FLetGo.load())
        LetGoCount.fetch_sub(1);
}

void TJobThread::LetGo() {
    if (!FLetGo.exchange(true))
        LetGoCount.fetch_add(1);
    Abandon();
}

int TJobThread::LetGoRunning() {
    return LetGoCount.load();
}

void TJobThread::SetProgress(uint8_t PercentDone, bool& Aborted) {
    // The presenter only shows the figure, so the same figure again would block for nothing.
    if (PercentDone != FProgressValue) {
        FProgressValue = PercentDone;
        CallSynchronizedProgress(PercentDone);
    }
    Aborted = Terminated();
}

std::shared_ptr<TPendingJob> TJobThread::JobRef() const {
    const std::lock_guard guard(FCS);
    return FJobRef.lock();
}

void TJobThread::SetJobRef(std::weak_ptr<TPendingJob> Job) {
    const std::lock_guard guard(FCS);
    FJobRef = std::move(Job);
}

void TJobThread::SetOnStart(TStartEvent OnStart) {
    const std::lock_guard guard(FCS);
    FOnStart = std::move(OnStart);
}

void TJobThread::SetOnProgress(TProgressEvent OnProgress) {
    const std::lock_guard guard(FCS);
    FOnProgress = std::move(OnProgress);
}

void TJobThread::CallSynchronizedStart() {
    Synchronize([this] {
        TStartEvent handler;
        {
            const std::lock_guard guard(FCS);
            handler = FOnStart;
        }
        if (handler)
            handler(this);
    });
}

void TJobThread::CallSynchronizedProgress(uint16_t PercentDone) {
    Synchronize([this, PercentDone] {
        TProgressEvent handler;
        {
            const std::lock_guard guard(FCS);
            handler = FOnProgress;
        }
        if (handler)
            handler(this, PercentDone);
    });
}

void TJobThread::Execute() {
    int result;
    try {
        if (!Terminated() || ReportsStartWhenTerminated())
            CallSynchronizedStart();
        result = ExecuteJob();
    } catch (...) {
        // A worker that broke off must never look like one that succeeded.
        result = WinError::InternalError;
    }
    FLastError.store(Terminated() && !FWorkDone.load() ? WinError::Cancelled : result);
}
