#pragma once
#include "foundation/UGuiInterfaces.h"
#include "platform/UWorkerThread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class TPendingJob;

// Base of every job worker. It is created suspended; the job that takes it owns it and binds its
// events, and the queue's dispatcher starts it. Once started it also keeps itself alive until its
// end handler has run (TWorkerThread). Execute is the frame every worker shares: the start report,
// the worker's own steps (ExecuteJob) and the result, which is 1223 whenever the worker was asked
// to terminate before its work was done, whatever the steps returned. The worker is its own
// IProgress: a report crosses into the user-interface thread only when the percentage has changed.
class TJobThread : public TWorkerThread, public IProgress {
public:
    using TStartEvent = std::function<void(TJobThread* Sender)>;
    using TProgressEvent = std::function<void(TJobThread* Sender, uint16_t PercentDone)>;

    TJobThread();
    ~TJobThread() override;

    // IProgress, called on the worker's thread.
    void SetProgress(uint8_t PercentDone, bool& Aborted) override;
    void NextPartition() override {}

    // The base lock, taken by the dispatcher and the job after their own locks (queue, job, worker).
    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }
    void lock() { Lock(); }
    void unlock() { Unlock(); }

    // The worker's result once it has ended (0 success, 1223 cancelled, else the failing step's code).
    [[nodiscard]] virtual int GetLastError() const { return FLastError.load(); }

    // The job lets go of this running worker for good (the program ends and it did not stop within
    // the patience, e.g. stuck in a call to a device that does not answer): it is told to
    // terminate, its synchronised calls return without running from now on (TWorkerThread::Abandon)
    // and it ends on its own. Counted in LetGoRunning until it is gone.
    void LetGo();
    // The workers let go of whose objects still exist: what they read through plain pointers (the
    // catalogue's items) must stay until the process ends.
    [[nodiscard]] static int LetGoRunning();

    // The job that holds this worker, while it holds it and lives; set by that job. The worker never
    // keeps its job alive.
    [[nodiscard]] std::shared_ptr<TPendingJob> JobRef() const;
    void SetJobRef(std::weak_ptr<TPendingJob> Job);
    // Set by the job that holds this worker; the events run on the user-interface thread.
    void SetOnStart(TStartEvent OnStart);
    void SetOnProgress(TProgressEvent OnProgress);

protected:
    // The worker's own steps, returning its result. It runs even when the worker was asked to
    // terminate before it started, and checks Terminated() between its steps.
    virtual int ExecuteJob() = 0;
    // Whether the start is reported although the worker was asked to terminate before it ran.
    [[nodiscard]] virtual bool ReportsStartWhenTerminated() const { return false; }
    // Called by ExecuteJob once the work the job stands for is done: the result is then the steps'
    // own, as a request to terminate that comes later has nothing left to stop.
    void WorkDone() { FWorkDone.store(true); }

    // Blocking synchronised calls that fire OnStart(worker) and OnProgress(worker, PercentDone).
    virtual void CallSynchronizedStart();
    virtual void CallSynchronizedProgress(uint16_t PercentDone);

private:
    void Execute() final;

    mutable std::recursive_mutex FCS;
    std::weak_ptr<TPendingJob> FJobRef;
    TStartEvent FOnStart;
    TProgressEvent FOnProgress;
    // Last percentage sent to the user-interface thread; -1 before the first report. Worker thread only.
    int FProgressValue = -1;
    std::atomic<int> FLastError{0};
    std::atomic<bool> FLetGo{false};
    std::atomic<bool> FWorkDone{false};
};
