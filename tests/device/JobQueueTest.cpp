#include "JobQueueFixture.h"

#include "platform/WinErrors.h"

using Events = std::vector<std::string>;

TEST_F(JobQueueTest, JobsOfOneQueueRunOneAtATimeInOrder) {
    auto a = fakeWork(), b = fakeWork(), c = fakeWork();
    a->Progress = {0, 0, 10, 10, 10, 50, 100};
    enqueue(makeJob("A", a));
    enqueue(makeJob("B", b));
    enqueue(makeJob("C", c));
    ASSERT_TRUE(pumpUntil([&] { return a->Entered.load(); }));
    // B and C may finish the moment they start: only the queue keeps them behind A.
    b->release();
    c->release();
    EXPECT_EQ(Queue->CountQueuedJobs(qtDevice), 3);
    a->release();
    ASSERT_TRUE(waitLogged("C finished 0"));

    EXPECT_EQ(eventsOf("A"), (Events{"queued", "started", "progress 0", "progress 10", "progress 50", "progress 100",
                                     "dequeued", "finished 0"}));
    EXPECT_LT(position("A finished 0"), position("B started"));
    EXPECT_LT(position("B finished 0"), position("C started"));
    for (const auto& work : {a, b, c})
        EXPECT_EQ(work->Executions.load(), 1);
    EXPECT_EQ(Queue->CountQueuedJobs(qtDevice), 0);
}

TEST_F(JobQueueTest, TheTwoQueuesRunInParallel) {
    auto install = fakeWork(), download = fakeWork();
    enqueue(makeJob("install", install, qtDevice));
    enqueue(makeJob("download", download, qtInternet));
    // Neither is released: both can only have entered if they run at the same time.
    ASSERT_TRUE(pumpUntil([&] { return install->Entered.load() && download->Entered.load(); }));
    EXPECT_EQ(Queue->GetFirstQueuedJob(qtDevice)->Identifier(), "install");
    EXPECT_TRUE(Queue->GetFirstQueuedJob(qtInternet)->IsActive());
    const TQueuedJobCounts both = Queue->CountAllQueuedJobs();
    EXPECT_EQ(both.Device, 1);
    EXPECT_EQ(both.Internet, 1);
    install->release();
    download->release();
    ASSERT_TRUE(pumpUntil([&] { return logged("install finished 0") && logged("download finished 0"); }));
    EXPECT_EQ(Queue->CountAllQueuedJobs().Total(), 0);
}

TEST_F(JobQueueTest, SuccessQueuesTheFollowUpJob) {
    auto download = fakeWork(), install = fakeWork();
    TPendingJob* first = makeJob("download", download, qtInternet);
    first->SetSubsequentJob(makeJob("install", install, qtDevice));
    enqueue(first);
    download->release();
    ASSERT_TRUE(waitLogged("download finished 0"));
    // It may have started meanwhile, but it cannot end before it is released.
    EXPECT_EQ(eventsOf("install").front(), "queued");
    EXPECT_FALSE(logged("install finished 0"));
    EXPECT_LT(position("download dequeued"), position("install queued"));
    EXPECT_LT(position("install queued"), position("download finished 0"));
    install->release();
    ASSERT_TRUE(waitLogged("install finished 0"));
}

TEST_F(JobQueueTest, FailureDiscardsTheFollowUpWithANoticeOnly) {
    std::vector<std::string> discarded;
    Queue->SetOnJobDiscarded([&](TPendingJob* Job) {
        discarded.push_back(Job->Identifier().toStdString());
        Log.push_back(Job->Identifier().toStdString() + " discarded");
    });
    auto download = fakeWork(404), install = fakeWork(), announcer = fakeWork();
    TPendingJob* first = makeJob("download", download, qtInternet);
    TPendingJob* second = makeJob("install", install, qtDevice);
    first->SetSubsequentJob(second);
    second->SetSubsequentJob(makeJob("announcer", announcer, qtDevice));
    enqueue(first);
    download->release();
    ASSERT_TRUE(waitLogged("download finished 404"));

    EXPECT_EQ(discarded, (std::vector<std::string>{"install", "announcer"}));
    EXPECT_EQ(eventsOf("install"), Events{"discarded"});
    EXPECT_LT(position("announcer discarded"), position("download finished 404"));
    // Freed with the job, unrun.
    EXPECT_TRUE(install->Destroyed.load());
    EXPECT_TRUE(announcer->Destroyed.load());
    EXPECT_EQ(install->Executions.load() + announcer->Executions.load(), 0);
}

TEST_F(JobQueueTest, StopQueuesStartsNothingMoreAndQueuesNoFollowUp) {
    auto running = fakeWork(), waiting = fakeWork(), followUp = fakeWork();
    TPendingJob* first = makeJob("running", running);
    TPendingJob* next = makeJob("follow-up", followUp, qtInternet);
    first->SetSubsequentJob(next);
    enqueue(first);
    ASSERT_TRUE(pumpUntil([&] { return running->Entered.load(); }));
    TPendingJob* behind = makeJob("waiting", waiting);
    enqueue(behind);

    Queue->StopQueues();
    EXPECT_TRUE(Queue->QueuesAreStopped());
    waiting->release();
    running->release();
    ASSERT_TRUE(waitLogged("running finished 0"));
    EXPECT_EQ(eventsOf("follow-up"), Events{});
    EXPECT_EQ(eventsOf("waiting"), Events{"queued"});
    EXPECT_EQ(Queue->CountQueuedJobs(qtDevice), 1);

    // As at program end: what is still listed or chained is aborted, none of it ever ran.
    behind->AbortJob();
    next->AbortJob();
    EXPECT_EQ(eventsOf("waiting"), (Events{"queued", "dequeued", "finished 1223"}));
    EXPECT_EQ(eventsOf("follow-up"), Events{"finished 1223"});
    Queue.reset();
    EXPECT_EQ(waiting->Executions.load() + followUp->Executions.load(), 0);
}

TEST_F(JobQueueTest, QueueCallsOnNothingAndUnknownQueues) {
    Queue->Enqueue(nullptr);
    EXPECT_FALSE(Queue->Dequeue(nullptr));
    EXPECT_EQ(Queue->CountQueuedJobs(static_cast<TQueueType>(7)), -1);
    EXPECT_EQ(Queue->GetQueuedJobs(qtDevice, nullptr), -1);
    std::vector<TPendingJob*> jobs;
    EXPECT_EQ(Queue->GetQueuedJobs(static_cast<TQueueType>(7), &jobs), -1);
    EXPECT_EQ(Queue->GetFirstQueuedJob(qtInternet), nullptr);

    // A job that is not listed leaves nothing to dequeue and fires nothing.
    auto work = fakeWork();
    TPendingJob* job = makeJob("loose", work);
    EXPECT_FALSE(Queue->Dequeue(job));
    EXPECT_TRUE(Log.empty());
    release(job);
    EXPECT_TRUE(work->Destroyed.load());
}

// The worker frame: a worker asked to terminate before its work was done ends with 1223 whatever
// its steps returned, one asked after that ends with its own result, and one whose steps broke off
// with an exception never reports success.
TEST_F(JobQueueTest, WorkerResultOfTheFrame) {
    auto broken = fakeWork(0);
    broken->Throws = true;
    broken->release();
    enqueue(makeJob("broken", broken));
    ASSERT_TRUE(waitLogged("broken finished " + std::to_string(WinError::InternalError)));

    auto aborted = fakeWork(0);
    aborted->ReportWhenTerminated = true;
    TPendingJob* job = makeJob("aborted", aborted);
    enqueue(job);
    ASSERT_TRUE(pumpUntil([&] { return aborted->Entered.load(); }));
    job->AbortJob();
    EXPECT_TRUE(logged("aborted finished 1223"));
    EXPECT_TRUE(aborted->AbortedSeen.load());

    // Cancelled from its bar as it reports, its work already done.
    auto done = fakeWork(0);
    done->MarksDone = true;
    done->Progress = {50};
    done->release();
    AfterEvent = [](TPendingJob* Job, const std::string& Event) {
        if (Event == "done progress 50")
            Job->AbortJob();
    };
    enqueue(makeJob("done", done));
    ASSERT_TRUE(waitLogged("done finished 0"));
    EXPECT_EQ(eventsOf("done"), (Events{"queued", "started", "progress 50", "dequeued", "finished 0"}));
}
