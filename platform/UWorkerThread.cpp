#include "platform/UWorkerThread.h"

#include "platform/UUiBridge.h"

#include <algorithm>
#include <pthread.h>
#include <string>

void NameCurrentThread(const char* Name) {
    std::string name = std::string(ProgramThreadPrefix) + Name;
    name.resize(std::min<size_t>(name.size(), 15));
    pthread_setname_np(pthread_self(), name.c_str());
}

TWorkerThread::TWorkerThread() = default;

TWorkerThread::~TWorkerThread() {
    // A started thread keeps itself alive until it has finished, so it has ended here (or is leaving
    // Run after letting go of its own reference). Freed on its own thread, it cannot wait for itself.
    if (!FThread.joinable())
        return;
    if (FThread.get_id() == std::this_thread::get_id())
        FThread.detach();
    else
        FThread.join();
}

void TWorkerThread::Start() {
    // Throws std::bad_weak_ptr for a thread no std::shared_ptr owns: it could not keep itself alive.
    std::shared_ptr<TWorkerThread> self = shared_from_this();
    const std::lock_guard guard(FStateLock);
    if (FStarted)
        return;
    FStarted = true;
    // Run takes the state lock before it can end, so FThread and FThreadId are set before it looks.
    FThread = std::thread([this, self = std::move(self)]() mutable {
        NameCurrentThread("worker");
        Run(std::move(self));
    });
    FThreadId = FThread.get_id();
}

void TWorkerThread::Terminate() {
    FTerminated.store(true);
    TerminatedSet();
}

void TWorkerThread::Abandon() {
    Terminate();
    const std::lock_guard guard(FStateLock);
    // Released under the state lock: Run forgets the release under it too, once it has finished.
    if (FStarted && !FFinished && !FAbandoned) {
        FAbandoned = true;
        UiBridge::releaseCaller(FThreadId);
    }
}

bool TWorkerThread::Started() const {
    const std::lock_guard guard(FStateLock);
    return FStarted;
}

bool TWorkerThread::Finished() const {
    const std::lock_guard guard(FStateLock);
    return FFinished;
}

void TWorkerThread::WaitFor() {
    UiBridge::waitFor([this] {
        const std::lock_guard guard(FStateLock);
        return !FStarted || FFinished;
    });
    // Past its end the thread only lets go of its own reference, which it must have done when this
    // returns: the caller's reference is then the last one, and letting go of it frees the object.
    const std::lock_guard guard(FStateLock);
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TWorkerThread::SetOnTerminate(TTerminateEvent OnTerminate) {
    const std::lock_guard guard(FStateLock);
    FOnTerminate = std::move(OnTerminate);
}

std::thread::id TWorkerThread::ThreadId() const {
    const std::lock_guard guard(FStateLock);
    return FThreadId;
}

bool TWorkerThread::IsInSynchronizedCall() const {
    const std::thread::id id = ThreadId();
    return id != std::thread::id() && UiBridge::isServingCallFrom(id);
}

void TWorkerThread::Synchronize(std::function<void()> Call) {
    UiBridge::synchronize(std::move(Call));
}

void TWorkerThread::Run(std::shared_ptr<TWorkerThread> Self) {
    // No exception leaves this thread: a worker reports failure through its own result.
    try {
        Execute();
    } catch (...) {
    }
    try {
        Synchronize([this] {
            TTerminateEvent handler;
            {
                const std::lock_guard guard(FStateLock);
                handler = FOnTerminate;
            }
            if (handler)
                handler(this);
        });
    } catch (...) {
    }
    {
        const std::lock_guard guard(FStateLock);
        FFinished = true;
        // Another thread may get this id from now on.
        if (FAbandoned)
            UiBridge::forgetRelease(FThreadId);
    }
    UiBridge::wake();
    // The thread's own reference goes last: when nobody else holds one, this frees the object here.
    Self.reset();
}
