#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// A background thread created suspended: Start runs Execute once on a thread of its own, then the
// end handler on the user-interface thread through the bridge, and then the thread either frees
// itself (FreeOnTerminate) or is ended and waits to be waited for and freed by its owner.
class TWorkerThread {
public:
    using TTerminateEvent = std::function<void(TWorkerThread* Sender)>;

    TWorkerThread();
    // Frees a thread that never started or has finished; one still running is asked to terminate
    // and waited for, which is safe only when the derived class's part is still alive.
    virtual ~TWorkerThread();
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    // Starts the thread; every later call does nothing, so a thread never runs twice.
    void Start();
    // Asks Execute to stop as soon as it can; it decides itself what that means.
    void Terminate();
    [[nodiscard]] bool Terminated() const { return FTerminated.load(); }
    [[nodiscard]] bool Started() const;
    // Execute has returned and the end handler has run.
    [[nodiscard]] bool Finished() const;
    // Blocks until a started thread has finished; on the user-interface thread it keeps serving
    // synchronised calls while it waits. Only for threads that do not free themselves.
    void WaitFor();

    // When on (off at creation), the thread frees itself after its end handler. The value is read
    // once the handler has run, so an owner may still turn it off from inside the handler.
    void SetFreeOnTerminate(bool FreeOnTerminate);
    [[nodiscard]] bool FreeOnTerminate() const;
    // Runs on the user-interface thread after Execute has returned, while the thread waits.
    void SetOnTerminate(TTerminateEvent OnTerminate);

    // The thread's id once started (default-constructed before).
    [[nodiscard]] std::thread::id ThreadId() const;
    // True while a synchronised call of this thread runs on the user-interface thread's stack, where
    // waiting for this thread would never end.
    [[nodiscard]] bool IsInSynchronizedCall() const;

protected:
    // The thread's work; it runs even when Terminate came first and checks Terminated itself.
    virtual void Execute() = 0;
    // Called by Terminate on the terminating thread, for a worker blocked in a wait of its own.
    virtual void TerminatedSet() {}
    // Runs Call on the user-interface thread and waits for it.
    static void Synchronize(std::function<void()> Call);

private:
    void Run();

    mutable std::mutex FStateLock;
    std::thread FThread;
    std::thread::id FThreadId;
    std::atomic<bool> FTerminated{false};
    bool FStarted = false;
    bool FFinished = false;
    bool FFreeOnTerminate = false;
    TTerminateEvent FOnTerminate;
};
