#include "JobQueueFixture.h"

#include <thread>

using Events = std::vector<std::string>;

TEST_F(JobQueueTest, AbortOfAWaitingJobFreesItsWorkerUnrun) {
    auto running = fakeWork(), waiting = fakeWork();
    enqueue(makeJob("running", running));
    TPendingJob* behind = makeJob("waiting", waiting);
    enqueue(behind);
    ASSERT_TRUE(pumpUntil([&] { return running->Entered.load(); }));

    behind->AbortJob();
    EXPECT_EQ(eventsOf("waiting"), (Events{"queued", "dequeued", "finished 1223"}));
    EXPECT_TRUE(waiting->Destroyed.load());
    EXPECT_EQ(Queue->CountQueuedJobs(qtDevice), 1);

    running->release();
    ASSERT_TRUE(waitLogged("running finished 0"));
    EXPECT_EQ(waiting->Executions.load(), 0);
}

// The head of a queue that the dispatcher has not picked up yet is still a waiting job.
TEST_F(JobQueueTest, AbortOfAHeadJobBeforeItsStart) {
    auto work = fakeWork();
    TPendingJob* job = makeJob("head", work);
    {
        const std::lock_guard guard(*Queue);
        Queue->Enqueue(job);
        job->AbortJob();
    }
    EXPECT_EQ(eventsOf("head"), (Events{"queued", "dequeued", "finished 1223"}));
    EXPECT_EQ(work->Executions.load(), 0);
    EXPECT_TRUE(work->Destroyed.load());
}

// The worker's last synchronised call arrives while the user-interface thread is inside AbortJob:
// it is served there, and every event has fired when AbortJob returns.
TEST_F(JobQueueTest, AbortOfARunningJobServesItsCallsAndReturnsAfterTheEnd) {
    auto running = fakeWork(), next = fakeWork();
    running->ReportWhenTerminated = true;
    TPendingJob* job = makeJob("running", running);
    enqueue(job);
    enqueue(makeJob("next", next));
    ASSERT_TRUE(waitLogged("running started"));

    job->AbortJob();
    EXPECT_EQ(eventsOf("running"), (Events{"queued", "started", "progress 99", "dequeued", "finished 1223"}));
    EXPECT_TRUE(running->Destroyed.load());

    next->release();
    ASSERT_TRUE(waitLogged("next finished 0"));
    EXPECT_EQ(running->Executions.load(), 1);
}

TEST_F(JobQueueTest, AbortOfAJobWithAFollowUpEndsTheFollowUpFirst) {
    auto download = fakeWork(), install = fakeWork();
    TPendingJob* first = makeJob("download", download, qtInternet);
    first->SetSubsequentJob(makeJob("install", install, qtDevice));
    enqueue(first);
    ASSERT_TRUE(pumpUntil([&] { return download->Entered.load(); }));

    first->AbortJob();
    EXPECT_EQ(eventsOf("install"), Events{"finished 1223"});
    EXPECT_EQ(Log.at(2), "install finished 1223");
    EXPECT_EQ(eventsOf("download"), (Events{"queued", "started", "dequeued", "finished 1223"}));
    EXPECT_TRUE(install->Destroyed.load());
    EXPECT_EQ(install->Executions.load(), 0);
}

TEST_F(JobQueueTest, AbortOfAFollowUpLeavesItsPredecessorRunning) {
    auto download = fakeWork(), install = fakeWork();
    TPendingJob* first = makeJob("download", download, qtInternet);
    TPendingJob* chained = makeJob("install", install, qtDevice);
    first->SetSubsequentJob(chained);
    enqueue(first);
    ASSERT_TRUE(pumpUntil([&] { return download->Entered.load(); }));

    chained->AbortJob();
    EXPECT_EQ(eventsOf("install"), Events{"finished 1223"});
    EXPECT_EQ(first->SubsequentJob(), nullptr);
    download->release();
    ASSERT_TRUE(waitLogged("download finished 0"));
    EXPECT_EQ(eventsOf("install"), Events{"finished 1223"});
}

// The program ends while a worker is stuck in a call that does not return (a card that does not
// answer): once the queues are stopped, an abort waits for it only the queue's patience, then lets
// go of it and ends the job as aborted. The worker, when it returns at last, reaches nobody: its
// late report and its end are heard no more, and it goes by itself. While the queues run, the same
// abort still waits for its worker's end.
TEST_F(JobQueueTest, AbortAfterTheQueuesStoppedLetsGoOfAWorkerThatDoesNotEnd) {
    auto stuck = fakeWork();
    stuck->HoldAfterTerminate = true;
    stuck->ReportWhenTerminated = true;
    TPendingJob* job = makeJob("stuck", stuck);
    enqueue(job);
    ASSERT_TRUE(waitLogged("stuck started"));
    EXPECT_EQ(Queue->AbortPatience(), UiBridge::Forever);
    Queue->SetEndPatience(std::chrono::milliseconds(50));
    Queue->StopQueues();

    // Should the abort wait for the worker after all, the worker is let go once the test's patience
    // is over, and the check below fails instead of the test hanging.
    std::atomic<bool> abortReturned{false};
    std::thread unstick([&] {
        (void)UiBridge::waitFor([&] { return abortReturned.load(); }, TestPatience);
        stuck->allowEnd();
    });
    job->AbortJob();
    abortReturned = true;
    bool endAllowed;
    {
        const std::lock_guard guard(stuck->Lock);
        endAllowed = stuck->MayEnd;
    }
    unstick.join();
    EXPECT_FALSE(endAllowed) << "the abort waited for the worker's end";
    EXPECT_EQ(eventsOf("stuck"), (Events{"queued", "started", "dequeued", "finished 1223"}));
    EXPECT_EQ(Queue->CountQueuedJobs(qtDevice), 0);

    ASSERT_TRUE(pumpUntil([&] { return stuck->Destroyed.load(); }));
    EXPECT_TRUE(stuck->Returned.load());
    EXPECT_EQ(eventsOf("stuck"), (Events{"queued", "started", "dequeued", "finished 1223"}));
    EXPECT_TRUE(pumpUntil([] { return TJobThread::LetGoRunning() == 0; }));
}

// A second abort arrives while the first still waits for the worker (from a handler of the
// worker's last call): it must neither wait nor let the dispatcher start the worker again.
TEST_F(JobQueueTest, SecondAbortWhileTheFirstWaits) {
    auto running = fakeWork();
    running->ReportWhenTerminated = true;
    TPendingJob* job = makeJob("running", running);
    AfterEvent = [](TPendingJob* Job, const std::string& Event) {
        if (Event == "running progress 99")
            Job->AbortJob();
    };
    enqueue(job);
    ASSERT_TRUE(waitLogged("running started"));

    job->AbortJob();
    EXPECT_EQ(eventsOf("running"), (Events{"queued", "started", "progress 99", "dequeued", "finished 1223"}));
    EXPECT_EQ(running->Executions.load(), 1);
}

// The first abort only asked the worker to stop (it came from the worker's own start report); the
// second one marks the still-running job inactive, and the dispatcher must not start it again.
TEST_F(JobQueueTest, SecondAbortOfARunningJobNeverRestartsIt) {
    auto running = fakeWork();
    running->HoldAfterTerminate = true;
    TPendingJob* job = makeJob("running", running);
    AfterEvent = [](TPendingJob* Job, const std::string& Event) {
        if (Event == "running started")
            Job->AbortJob();
    };
    enqueue(job);
    ASSERT_TRUE(waitLogged("running started"));
    ASSERT_TRUE(job->JobThread()->Terminated());

    job->AbortJob();
    EXPECT_FALSE(job->IsActive());
    // The dispatcher's round, made here so it surely happens: it finds the job still at the head
    // and must not start its worker again (which would mark the job active).
    {
        const std::lock_guard guard(*Queue);
        ASSERT_EQ(Queue->GetFirstQueuedJob(qtDevice), job);
        EXPECT_FALSE(job->StartWorker());
    }
    EXPECT_FALSE(job->IsActive());
    // The worker was started once and runs on until allowed to end.
    ASSERT_TRUE(pumpUntil([&] { return running->Entered.load(); }));
    EXPECT_EQ(running->Executions.load(), 1);

    running->allowEnd();
    ASSERT_TRUE(waitLogged("running finished 1223"));
    EXPECT_EQ(eventsOf("running"), (Events{"queued", "started", "dequeued", "finished 1223"}));
    EXPECT_EQ(running->Executions.load(), 1);
}

// The presenter's handlers take the job's and the queue's lock again on the same thread, queue new
// work from a finished handler and abort a job from inside its own worker's start report.
TEST_F(JobQueueTest, ReentrantHandlers) {
    auto first = fakeWork(), waiting = fakeWork(), later = fakeWork(), selfAborting = fakeWork();
    std::vector<int> countsSeen;
    TPendingJob* behind = nullptr;
    AfterEvent = [&](TPendingJob* Job, const std::string& Event) {
        if (Event.ends_with(" queued") || Event.ends_with(" dequeued")) {
            const std::lock_guard queueGuard(*Queue);
            const std::lock_guard jobGuard(*Job);
            std::vector<TPendingJob*> listed;
            countsSeen.push_back(Queue->GetQueuedJobs(qtDevice, &listed));
            EXPECT_EQ(std::count(listed.begin(), listed.end(), Job), Event.ends_with(" queued") ? 1 : 0);
        }
        if (Event == "first finished 0") {
            behind->AbortJob();
            const std::lock_guard queueGuard(*Queue);
            Queue->Enqueue(makeJob("later", later));
        }
        if (Event == "self started")
            Job->AbortJob();
    };
    enqueue(makeJob("first", first));
    behind = makeJob("waiting", waiting);
    enqueue(behind);
    first->release();
    ASSERT_TRUE(waitLogged("waiting finished 1223"));
    later->release();
    ASSERT_TRUE(waitLogged("later finished 0"));
    EXPECT_EQ(countsSeen, (std::vector<int>{1, 2, 1, 0, 1, 0}));

    enqueue(makeJob("self", selfAborting));
    ASSERT_TRUE(waitLogged("self finished 1223"));
    EXPECT_EQ(eventsOf("self"), (Events{"queued", "started", "dequeued", "finished 1223"}));
}

// Aborting right after queuing races the dispatcher: whichever wins, the job ends exactly once
// with 1223 and its worker runs at most once and is freed.
TEST_F(JobQueueTest, AbortRightAfterQueuingIsAtomicWithTheDispatcher) {
    std::vector<std::shared_ptr<TFakeWork>> works;
    for (int i = 0; i < 40; ++i) {
        auto work = fakeWork();
        works.push_back(work);
        TPendingJob* job = makeJob("job", work, i % 2 ? qtDevice : qtInternet);
        enqueue(job);
        if (i % 4 == 0)
            pumpUntil([&] { return work->Entered.load(); });
        job->AbortJob();
    }
    ASSERT_TRUE(pumpUntil(
        [&] { return std::all_of(works.begin(), works.end(), [](const auto& w) { return w->Destroyed.load(); }); }));
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "job finished 1223"), 40);
    for (const auto& work : works)
        EXPECT_LE(work->Executions.load(), 1);
}

// Freeing a job leaves nothing bound to it: an unrun worker is freed with it, a running one is
// asked to stop, fires no event of the freed job and frees itself.
TEST_F(JobQueueTest, FreeingAJobLeavesNothingBoundToIt) {
    auto unrun = fakeWork();
    release(makeJob("unrun", unrun));
    EXPECT_TRUE(unrun->Destroyed.load());

    auto running = fakeWork();
    running->ReportWhenTerminated = true;
    TPendingJob* job = makeJob("running", running);
    enqueue(job);
    ASSERT_TRUE(waitLogged("running started"));
    release(job);
    EXPECT_EQ(Queue->CountQueuedJobs(qtDevice), 0);
    ASSERT_TRUE(pumpUntil([&] { return running->Destroyed.load(); }));
    EXPECT_EQ(eventsOf("running"), (Events{"queued", "started"}));
}
