// The job interface presenters use: who owns jobs and workers while aborts race their completion.
// Every race here is pinned by the worker's milestones, never by timing.
#include "JobQueueFixture.h"
#include "device/jobs/UJobInterface.h"
#include "platform/WinErrors.h"

using Events = std::vector<std::string>;

namespace {
class JobInterfaceTest : public ::testing::Test, public TJobHarness, public IJobQueueEvents {
protected:
    JobInterfaceTest() { Queue->SetEvents(this); }

    IJobQueue& jobs() { return *Queue; }
    static TJobRequest request(const char* Name, const std::shared_ptr<TFakeWork>& Work, TQueueType Type = qtDevice) {
        return {Name, std::make_unique<TFakeJobThread>(Work), Type};
    }
    // Watches a job the queue owns, without keeping it.
    std::weak_ptr<const TPendingJob> watch(TJobId Job) const { return Queue->FindJob(Job); }

    // A presenter's own reaction to an event ("A started"), after it was logged.
    std::function<void(const TPendingJob&, const std::string&)> React;

    void JobQueued(const TPendingJob& Job) override { record(Job, "queued"); }
    void JobStarted(const TPendingJob& Job) override { record(Job, "started"); }
    void JobProgress(const TPendingJob& Job, uint16_t PercentDone) override {
        record(Job, "progress " + std::to_string(PercentDone));
    }
    void JobDeQueued(const TPendingJob& Job) override { record(Job, "dequeued"); }
    void JobFinished(const TPendingJob& Job, int LastError) override {
        record(Job, "finished " + std::to_string(LastError));
    }
    void JobDiscarded(const TPendingJob& Job) override { record(Job, "discarded"); }
    void JobItemAvailabilityChanged(const TPendingJob& Job, TAbstractCatalogItem*) override {
        record(Job, "available");
    }

private:
    void record(const TPendingJob& Job, const std::string& What) {
        const std::string entry = Job.Identifier().toStdString() + " " + What;
        Log.push_back(entry);
        if (React)
            React(Job, entry);
    }
};
} // namespace

// The worker has done its work and waits in its last progress report when the abort comes: the
// abort serves that report, the job ends once with 1223, and job and worker are gone on return.
TEST_F(JobInterfaceTest, AbortWhileTheLastReportIsPending) {
    auto work = fakeWork();
    work->Progress = {100};
    const TJobId id = jobs().Enqueue(request("A", work));
    const auto job = watch(id);
    ASSERT_TRUE(pumpUntil([&] { return work->Entered.load(); }));
    work->release();
    work->awaitBlocking(work->Reporting);

    EXPECT_TRUE(jobs().AbortJob(id));
    EXPECT_EQ(eventsOf("A"), (Events{"queued", "started", "progress 100", "dequeued", "finished 1223"}));
    EXPECT_TRUE(job.expired());
    EXPECT_TRUE(work->Destroyed.load());
    EXPECT_FALSE(jobs().AbortJob(id));
    EXPECT_EQ(jobs().FindJob(id), nullptr);
}

// The worker has returned and its end handler waits for the user-interface thread when the abort
// comes. Whichever of the two wins the result, the job ends exactly once, nothing is freed twice
// and nothing is left behind.
TEST_F(JobInterfaceTest, AbortRacingTheEndHandlerEndsTheJobOnce) {
    for (int round = 0; round < 8; ++round) {
        Log.clear();
        auto work = fakeWork();
        const TJobId id = jobs().Enqueue(request("A", work, round % 2 ? qtDevice : qtInternet));
        const auto job = watch(id);
        ASSERT_TRUE(pumpUntil([&] { return work->Entered.load(); }));
        work->release();
        work->awaitBlocking(work->Returned);

        EXPECT_TRUE(jobs().AbortJob(id));
        ASSERT_EQ(eventsOf("A").size(), 4u) << round;
        EXPECT_TRUE(finishedCode("A") == 0 || finishedCode("A") == WinError::Cancelled) << finishedCode("A");
        EXPECT_TRUE(job.expired());
        EXPECT_TRUE(work->Destroyed.load());
        EXPECT_EQ(work->Executions.load(), 1);
    }
    EXPECT_EQ(jobs().CountQueuedJobs(qtDevice) + jobs().CountQueuedJobs(qtInternet), 0);
}

// Aborts from inside the job's own events: from its progress report the worker is only told to
// stop; from its finished event, or any time later, the id is unknown and nothing happens twice.
TEST_F(JobInterfaceTest, AbortsFromInsideTheJobsOwnEvents) {
    auto work = fakeWork();
    work->Progress = {40, 80};
    TJobId id = 0;
    std::vector<bool> answers;
    React = [&](const TPendingJob& Job, const std::string& Event) {
        if (Event == "A progress 40" || Event.rfind("A finished", 0) == 0)
            answers.push_back(jobs().AbortJob(Job.Id()));
    };
    id = jobs().Enqueue(request("A", work));
    const auto job = watch(id);
    work->release();
    ASSERT_TRUE(waitLogged("A finished 1223"));

    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(eventsOf("A"), (Events{"queued", "started", "progress 40", "progress 80", "dequeued", "finished 1223"}));
    EXPECT_TRUE(job.expired());
    EXPECT_FALSE(jobs().AbortJob(id));
    EXPECT_TRUE(pumpUntil([&] { return work->Destroyed.load(); }));
}

// A download with an install chained behind it, aborted while its last report is pending: the
// install ends first with 1223 and goes with its unrun worker; then the download ends.
TEST_F(JobInterfaceTest, AbortOfADownloadEndsItsChainedInstallFirst) {
    auto download = fakeWork(), install = fakeWork();
    download->Progress = {100};
    TJobRequest chain = request("download", download, qtInternet);
    const TJobId installId = chain.Then(request("install", install)).Ids().back();
    const TJobId downloadId = jobs().Enqueue(std::move(chain));
    const auto installJob = watch(installId);
    const auto downloadJob = watch(downloadId);
    ASSERT_FALSE(installJob.expired());
    ASSERT_TRUE(pumpUntil([&] { return download->Entered.load(); }));
    download->release();
    download->awaitBlocking(download->Reporting);

    EXPECT_TRUE(jobs().AbortJob(downloadId));
    EXPECT_EQ(Log.at(2), "install finished 1223");
    EXPECT_EQ(eventsOf("install"), Events{"finished 1223"});
    EXPECT_EQ(eventsOf("download"), (Events{"queued", "started", "progress 100", "dequeued", "finished 1223"}));
    EXPECT_TRUE(installJob.expired() && downloadJob.expired());
    EXPECT_TRUE(install->Destroyed.load());
    EXPECT_EQ(install->Executions.load(), 0);
}

// The chained install is aborted while the download's end handler (a success) waits: the install
// ends alone, and the download's end finds no follow-up to queue.
TEST_F(JobInterfaceTest, AbortOfTheFollowUpRacingItsPredecessorsSuccess) {
    auto download = fakeWork(), install = fakeWork();
    TJobRequest chain = request("download", download, qtInternet);
    chain.Then(request("install", install));
    const std::vector<TJobId> ids = chain.Ids();
    jobs().Enqueue(std::move(chain));
    const auto installJob = watch(ids[1]);
    ASSERT_TRUE(pumpUntil([&] { return download->Entered.load(); }));
    download->release();
    download->awaitBlocking(download->Returned);

    EXPECT_TRUE(jobs().AbortJob(ids[1]));
    EXPECT_EQ(eventsOf("install"), Events{"finished 1223"});
    EXPECT_TRUE(installJob.expired());
    EXPECT_TRUE(install->Destroyed.load());
    ASSERT_TRUE(waitLogged("download finished 0"));
    EXPECT_EQ(eventsOf("install"), Events{"finished 1223"});
    EXPECT_EQ(jobs().CountQueuedJobs(qtDevice), 0);
    EXPECT_EQ(jobs().FindJob(ids[0]), nullptr);
}

// A failed download discards its install: the discard is the install's end. A handle the presenter
// kept still reads the job, but the id is unknown and the unrun worker is gone.
TEST_F(JobInterfaceTest, ADiscardedFollowUpEndsWithItsNoticeAndHandlesStayReadable) {
    auto download = fakeWork(404), install = fakeWork();
    TJobRequest installRequest = request("install", install, qtDevice);
    const TJobId installId = installRequest.Id();
    TJobRequest chain = request("download", download, qtInternet);
    chain.Then(std::move(installRequest));
    jobs().Enqueue(std::move(chain));
    const TJobHandle kept = jobs().FindJob(installId);
    std::vector<bool> abortsInNotice;
    React = [&](const TPendingJob& Job, const std::string& Event) {
        if (Event == "install discarded")
            abortsInNotice.push_back(jobs().AbortJob(Job.Id()));
    };
    download->release();
    ASSERT_TRUE(waitLogged("download finished 404"));

    EXPECT_EQ(eventsOf("install"), Events{"discarded"});
    EXPECT_LT(position("install discarded"), position("download finished 404"));
    EXPECT_EQ(abortsInNotice, std::vector<bool>{false});
    EXPECT_TRUE(install->Destroyed.load());
    EXPECT_EQ(install->Executions.load(), 0);
    EXPECT_EQ(jobs().FindJob(installId), nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Identifier(), "install");
    EXPECT_FALSE(kept->IsActive());
    const std::weak_ptr<const TPendingJob> watched = kept;
    EXPECT_EQ(watched.use_count(), 1) << "only the presenter's handle keeps it";
}

// The queue goes while its jobs run, wait and sit in a chain, and the presenter still holds handles
// to them: nothing reaches the freed queue, unrun workers go at once, the running one once it has
// noticed, and the jobs go with the last handle.
TEST_F(JobInterfaceTest, HandlesOutliveTheQueue) {
    auto ended = fakeWork(), running = fakeWork(), waiting = fakeWork(), chained = fakeWork(), dropped = fakeWork();
    const TJobId endedId = jobs().Enqueue(request("ended", ended));
    TJobHandle endedHandle = jobs().FindJob(endedId);
    ended->release();
    ASSERT_TRUE(waitLogged("ended finished 0"));
    running->ReportWhenTerminated = true;
    TJobRequest chain = request("running", running);
    chain.Then(request("chained", chained));
    const std::vector<TJobId> ids = chain.Ids();
    jobs().Enqueue(std::move(chain));
    const TJobId waitingId = jobs().Enqueue(request("waiting", waiting));
    jobs().Enqueue(request("dropped", dropped));
    std::vector<TJobHandle> handles{jobs().FindJob(ids[0]), jobs().FindJob(ids[1]), jobs().FindJob(waitingId),
                                    std::move(endedHandle)};
    ASSERT_TRUE(waitLogged("running started"));
    {
        const std::vector<TJobHandle> listed = jobs().QueuedJobs(qtDevice);
        ASSERT_EQ(listed.size(), 3u);
        EXPECT_EQ(listed.front(), handles[0]);
        EXPECT_EQ(listed.front()->FollowUp(), handles[1]);
    }
    const size_t logged = Log.size();

    Queue.reset();
    EXPECT_TRUE(waiting->Destroyed.load());
    EXPECT_TRUE(chained->Destroyed.load());
    EXPECT_TRUE(dropped->Destroyed.load());
    ASSERT_TRUE(pumpUntil([&] { return running->Destroyed.load(); }));
    EXPECT_EQ(Log.size(), logged);
    EXPECT_EQ(handles[0]->Identifier(), "running");
    EXPECT_FALSE(handles[0]->IsActive());
    EXPECT_EQ(handles[0]->FollowUp(), nullptr);
    std::vector<std::weak_ptr<const TPendingJob>> watched(handles.begin(), handles.end());
    handles.clear();
    for (const auto& job : watched)
        EXPECT_TRUE(job.expired());
    EXPECT_EQ(running->Executions.load() + waiting->Executions.load() + chained->Executions.load(), 1);
}

// A request that is never queued frees its jobs and their workers, with no event.
TEST_F(JobInterfaceTest, AnUnqueuedRequestFreesItsJobs) {
    auto first = fakeWork(), second = fakeWork();
    {
        TJobRequest chain = request("first", first);
        chain.Then(request("second", second)).Then(TJobRequest());
        EXPECT_EQ(chain.Ids().size(), 2u);
    }
    EXPECT_TRUE(first->Destroyed.load() && second->Destroyed.load());
    EXPECT_EQ(jobs().Enqueue(TJobRequest()), 0u);
    EXPECT_TRUE(Log.empty());
}

// Each kind's request puts its job into the right queue with its kind and description, runs its
// real worker over the settings, and keeps the settings readable at the job's end.
TEST_F(JobInterfaceTest, EachKindRunsItsWorkerAndKeepsItsSettings) {
    TInstallJobSettings install;
    install.InstallationPath = "/flash/";
    install.InstallationTarget = mtlExtSD;
    TDeleteJobSettings remove;
    remove.DeleteTarget = mtlWeb;
    remove.TargetPath = "/card/";
    TMoveJobSettings move;
    move.SourceLocation = mtlHDD;
    move.TargetDir = "/card/";
    struct Seen {
        TQueueType Queue;
        TJobType Type;
        QString Description, Path;
    };
    std::map<std::string, Seen> seen;
    React = [&](const TPendingJob& Job, const std::string& Event) {
        if (Event.find(" finished ") == std::string::npos)
            return;
        QString path;
        if (const TInstallJobSettings* s = InstallSettingsOf(Job))
            path = s->InstallationPath;
        else if (const TDeleteJobSettings* s = DeleteSettingsOf(Job))
            path = s->TargetPath;
        else if (const TMoveJobSettings* s = MoveSettingsOf(Job))
            path = s->TargetDir;
        seen[Job.Identifier().toStdString()] = {Job.QueueType(), Job.JobType(), Job.JobDescription(), path};
    };
    jobs().Enqueue(MakeInstallJob("install", "Installing", install));
    jobs().Enqueue(MakeDeleteJob("delete", "Deleting", remove));
    jobs().Enqueue(MakeMoveJob("move", "Moving", move));
    jobs().Enqueue(MakeDownloadJob("download", "Downloading", {}));
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 4; }));

    // Nothing to install, an unknown delete target and no source installer are invalid data; an
    // empty download list is done at once.
    const struct {
        const char* Name;
        TQueueType Queue;
        TJobType Type;
        const char* Description;
        const char* Path;
        int Result;
    } expected[] = {
        {"install", qtDevice, jtInstall, "Installing", "/flash/", WinError::InvalidData},
        {"delete", qtDevice, jtDelete, "Deleting", "/card/", WinError::InvalidData},
        {"move", qtDevice, jtMove, "Moving", "/card/", WinError::InvalidData},
        {"download", qtInternet, jtDownload, "Downloading", "", WinError::Success},
    };
    for (const auto& e : expected) {
        const Seen& s = seen[e.Name];
        EXPECT_EQ(s.Queue, e.Queue) << e.Name;
        EXPECT_EQ(s.Type, e.Type) << e.Name;
        EXPECT_EQ(s.Description, e.Description) << e.Name;
        EXPECT_EQ(s.Path, e.Path) << e.Name;
        EXPECT_EQ(finishedCode(e.Name), e.Result) << e.Name;
    }
}
