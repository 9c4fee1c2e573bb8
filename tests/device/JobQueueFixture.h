#pragma once
#include "device/jobs/UJobQueue.h"
#include "platform/UUiBridge.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What a fake worker does, controlled by the test: it reports its start, waits until the test
// releases it or it is asked to terminate, reports the given progress and returns Result.
struct TFakeWork {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Released = false;
    int Result = 0;
    std::vector<uint8_t> Progress;
    // After noticing the request to terminate, one more synchronised progress report (99 %).
    bool ReportWhenTerminated = false;
    bool Throws = false;
    // Once released, its work counts as done before it makes its progress reports.
    bool MarksDone = false;
    // Once asked to terminate, it still runs on until the test allows it to end.
    bool HoldAfterTerminate = false;
    bool MayEnd = false;
    std::atomic<int> Executions{0};
    std::atomic<bool> Entered{false};
    // Released and about to make its progress reports; its work is done and it is about to return.
    std::atomic<bool> Reporting{false};
    std::atomic<bool> Returned{false};
    std::atomic<bool> AbortedSeen{false};
    std::atomic<bool> Destroyed{false};

    void release() {
        {
            const std::lock_guard guard(Lock);
            Released = true;
        }
        Changed.notify_all();
    }
    void allowEnd() {
        {
            const std::lock_guard guard(Lock);
            MayEnd = true;
        }
        Changed.notify_all();
    }
    // The worker side of the two milestones above.
    void reach(std::atomic<bool>& Milestone) {
        {
            const std::lock_guard guard(Lock);
            Milestone.store(true);
        }
        Changed.notify_all();
    }
    // Blocks until the worker has reached the milestone without serving its synchronised calls, so
    // the worker's next call into the user-interface thread waits for whatever the test does next.
    void awaitBlocking(const std::atomic<bool>& Milestone) {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [&] { return Milestone.load(); });
    }
};

class TFakeJobThread : public TJobThread {
public:
    explicit TFakeJobThread(std::shared_ptr<TFakeWork> Work) : FWork(std::move(Work)) {}
    ~TFakeJobThread() override { FWork->Destroyed.store(true); }

protected:
    int ExecuteJob() override {
        FWork->Executions.fetch_add(1);
        FWork->Entered.store(true);
        UiBridge::wake();
        {
            std::unique_lock lock(FWork->Lock);
            FWork->Changed.wait(lock, [this] { return FWork->Released || Terminated(); });
            if (FWork->HoldAfterTerminate)
                FWork->Changed.wait(lock, [this] { return FWork->MayEnd; });
        }
        if (FWork->MarksDone)
            WorkDone();
        FWork->reach(FWork->Reporting);
        bool aborted = false;
        if (Terminated() && FWork->ReportWhenTerminated) {
            SetProgress(99, aborted);
            FWork->AbortedSeen.store(aborted);
        }
        for (uint8_t percent : FWork->Progress)
            SetProgress(percent, aborted);
        if (FWork->Throws)
            throw std::runtime_error("broken package");
        FWork->reach(FWork->Returned);
        return FWork->Result;
    }
    void TerminatedSet() override {
        { const std::lock_guard guard(FWork->Lock); }
        FWork->Changed.notify_all();
    }

private:
    std::shared_ptr<TFakeWork> FWork;
};

// A queue, jobs over fake or real workers and a log of every job event ("A queued", "A finished 0",
// ...). The harness owns the jobs it makes, as their creator does; the finished handler lets go of
// the job, and a test may let go of one earlier with release().
class TJobHarness {
public:
    // A test's own reaction to an event ("A started"), run after it was logged.
    std::function<void(TPendingJob*, const std::string&)> AfterEvent;

    std::unique_ptr<TJobQueueWrapper> Queue = std::make_unique<TJobQueueWrapper>();
    std::vector<std::string> Log;

    TPendingJob* makeJob(const char* Name, const std::shared_ptr<TFakeWork>& Work, TQueueType QueueType = qtDevice) {
        return makeJob<TPendingJob>(Name, std::make_unique<TFakeJobThread>(Work), QueueType);
    }
    // A job of class TJob (the job classes add their own trailing arguments) over Worker.
    template <typename TJob = TPendingJob, typename... TMore>
    TJob* makeJob(const char* Name, std::unique_ptr<TJobThread> Worker, TQueueType QueueType, TMore&&... More) {
        std::shared_ptr<TJob> job = TPendingJob::Make<TJob>(
            QString(Name), std::move(Worker), QueueType, [this](TPendingJob* j) { note(j, "queued"); },
            [this](TPendingJob* j) { note(j, "started"); },
            [this](TPendingJob* j, uint16_t p) { note(j, "progress " + std::to_string(p)); },
            [this](TPendingJob* j, int e) {
                note(j, "finished " + std::to_string(e));
                release(j);
            },
            [this](TPendingJob* j) { note(j, "dequeued"); }, std::forward<TMore>(More)...);
        Jobs.push_back(job);
        return job.get();
    }
    // Lets go of the harness's reference: the job is freed unless the job system holds it right now.
    void release(TPendingJob* Job) {
        std::erase_if(Jobs, [Job](const TJobRef& Owned) { return Owned.get() == Job; });
    }

    void enqueue(TPendingJob* Job) {
        const std::lock_guard guard(*Queue);
        Queue->Enqueue(Job);
    }

    static bool pumpUntil(const std::function<bool()>& Done) { return UiBridge::waitFor(Done, TestPatience); }

    bool logged(const std::string& Entry) const { return std::find(Log.begin(), Log.end(), Entry) != Log.end(); }
    bool waitLogged(const std::string& Entry) {
        return pumpUntil([&] { return logged(Entry); });
    }
    // The events of one job, in order.
    std::vector<std::string> eventsOf(const std::string& Name) const {
        std::vector<std::string> events;
        for (const std::string& entry : Log)
            if (entry.rfind(Name + " ", 0) == 0)
                events.push_back(entry.substr(Name.size() + 1));
        return events;
    }
    long position(const std::string& Entry) const { return std::find(Log.begin(), Log.end(), Entry) - Log.begin(); }
    // The job's result once it has finished, else -1.
    int finishedCode(const std::string& Name) const {
        for (const std::string& event : eventsOf(Name))
            if (event.rfind("finished ", 0) == 0)
                return std::stoi(event.substr(9));
        return -1;
    }
    // Every percentage the job reported, in order.
    std::vector<int> progressOf(const std::string& Name) const {
        std::vector<int> seen;
        for (const std::string& event : eventsOf(Name))
            if (event.rfind("progress ", 0) == 0)
                seen.push_back(std::stoi(event.substr(9)));
        return seen;
    }

private:
    std::vector<TJobRef> Jobs;

    void note(TPendingJob* Job, const std::string& What) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread()) << What;
        const std::string name = Job->Identifier().toStdString();
        Log.push_back(name + " " + What);
        if (AfterEvent)
            AfterEvent(Job, name + " " + What);
    }
};

class JobQueueTest : public ::testing::Test, public TJobHarness {};

inline std::shared_ptr<TFakeWork> fakeWork(int Result = 0) {
    auto work = std::make_shared<TFakeWork>();
    work->Result = Result;
    return work;
}
