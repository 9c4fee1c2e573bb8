#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Every thread the program starts carries a name beginning with this prefix, so a look at the
// process's threads tells the program's own from those of the libraries.
inline constexpr char ProgramThreadPrefix[] = "trk-";
// Names the calling thread ProgramThreadPrefix + Name, cut to the 15 characters the system keeps.
void NameCurrentThread(const char* Name);

// A background thread created suspended: Start runs Execute once on a thread of its own, then the
// end handler on the user-interface thread through the bridge.
//
// Ownership: a worker thread is always held by std::shared_ptr (Start refuses any other with
// std::bad_weak_ptr). A started thread holds a reference to itself until its end handler has run,
// so it is freed by whoever lets go last: its own thread right after the end handler when nobody
// else keeps it (a thread that has run frees itself), or the last owner otherwise. A thread that
// never started is freed by its last owner. Nothing ever deletes a thread by hand.
class TWorkerThread : public std::enable_shared_from_this<TWorkerThread> {
public:
    using TTerminateEvent = std::function<void(TWorkerThread* Sender)>;

    TWorkerThread();
    // Only ever reached once the thread has finished or when it never started.
    virtual ~TWorkerThread();
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    // Starts the thread; every later call does nothing, so a thread never runs twice.
    void Start();
    // Asks Execute to stop as soon as it can; it decides itself what that means.
    void Terminate();
    [[nodiscard]] bool Terminated() const { return FTerminated.load(); }
    // Terminate, and the user-interface thread lets go of this thread for good (nobody waits for it
    // any more, the program may be ending): from now on its synchronised calls, its end handler
    // included, return at once without running, so it never waits for a thread that will not
    // serve it. Its own work decides what a call that did not run means.
    void Abandon();
    [[nodiscard]] bool Started() const;
    // Execute has returned and the end handler has run.
    [[nodiscard]] bool Finished() const;
    // Blocks until a started thread has finished and let go of its own reference; on the
    // user-interface thread it keeps serving synchronised calls while it waits. The caller holds a
    // reference, so the thread outlives the wait, and afterwards it holds the thread alone.
    void WaitFor();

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
    // The thread's body; Self is the thread's own reference, let go of as its very last step.
    void Run(std::shared_ptr<TWorkerThread> Self);

    mutable std::mutex FStateLock;
    std::thread FThread;
    std::thread::id FThreadId;
    std::atomic<bool> FTerminated{false};
    bool FStarted = false;
    bool FFinished = false;
    bool FAbandoned = false;
    TTerminateEvent FOnTerminate;
};
