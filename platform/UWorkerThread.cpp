#include "platform/UWorkerThread.h"

#include "platform/UUiBridge.h"

TWorkerThread::TWorkerThread() = default;

TWorkerThread::~TWorkerThread() {
    bool running;
    {
        const std::lock_guard guard(FStateLock);
        running = FStarted && !FFinished;
        // This object is being freed here: the thread must not free it a second time.
        FFreeOnTerminate = false;
    }
    if (running) {
        Terminate();
        WaitFor();
    }
    // A self-freeing thread detached itself before it got here; any other one has ended or never ran.
    if (FThread.joinable())
        FThread.join();
}

void TWorkerThread::Start() {
    const std::lock_guard guard(FStateLock);
    if (FStarted)
        return;
    FStarted = true;
    // Run takes the state lock before it can end, so FThread and FThreadId are set before it looks.
    FThread = std::thread([this] { Run(); });
    FThreadId = FThread.get_id();
}

void TWorkerThread::Terminate() {
    FTerminated.store(true);
    TerminatedSet();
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
}

void TWorkerThread::SetFreeOnTerminate(bool FreeOnTerminate) {
    const std::lock_guard guard(FStateLock);
    FFreeOnTerminate = FreeOnTerminate;
}

bool TWorkerThread::FreeOnTerminate() const {
    const std::lock_guard guard(FStateLock);
    return FFreeOnTerminate;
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

void TWorkerThread::Run() {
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
    bool freeSelf;
    {
        const std::lock_guard guard(FStateLock);
        FFinished = true;
        freeSelf = FFreeOnTerminate;
        if (freeSelf)
            FThread.detach();
    }
    // Without self-freeing the owner may free this object as soon as the lock is released: touch
    // nothing of it from here on.
    UiBridge::wake();
    if (freeSelf)
        delete this;
}
