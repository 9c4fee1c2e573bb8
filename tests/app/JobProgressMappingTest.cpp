// Progress records of jobs and the mappings between jobs and records.
#include "app/core/UJobProgressMapping.h"
#include "device/jobs/UJobThread.h"
#include "device/jobs/UPendingJob.h"

#include <gtest/gtest.h>

namespace {
// Makes a pending job with a null second argument and default-constructed events, so only the
// identifier, queue and description set here can reach CreateJobProgress.
TJobRef job(const QString& Identifier, TQueueType Queue, const QString& Description) {
    TJobRef made = TPendingJob::Make(Identifier, nullptr, Queue, TJobNotifyEvent(), TJobNotifyEvent(),
                                     TJobProgressEvent(), TJobFinishedEvent(), TJobNotifyEvent());
    made->SetJobDescription(Description);
    return made;
}
} // namespace

// Each queue type maps to its own progress queue type, qtDevice to ptDevice and qtInternet to
// ptInternet. A new record starts at 0 percent, inactive and not aborted.
TEST(JobProgress, CreateJobProgressPerQueue) {
    const struct {
        TQueueType Queue;
        TDOProgressQueueType Expected;
    } cases[] = {{qtDevice, ptDevice}, {qtInternet, ptInternet}};
    for (const auto& c : cases) {
        const TJobRef j = job("MAP_EU", c.Queue, "Installing Europe");
        const std::unique_ptr<TDOJobProgress> progress = CreateJobProgress(*j);
        EXPECT_EQ(progress->Identifier, "MAP_EU");
        EXPECT_EQ(progress->Description, "Installing Europe");
        EXPECT_EQ(progress->PercentDone, 0);
        EXPECT_FALSE(progress->IsActive);
        EXPECT_FALSE(progress->Aborted);
        EXPECT_EQ(progress->QueueType, c.Expected);
    }
}

// Job 7 is mapped twice, and GetMappingForJob returns the one added first. A job with no mapping
// (9, or 0) gives nullptr. A record that is not mapped, or nullptr, gives job 0.
TEST(JobProgress, MappingLookupsFindTheFirstMatchAndNothingForNothing) {
    TAvailableJobProgressMappingItems mappings;
    TDOJobProgress a, b;
    TJobProgressMapping* first = mappings.Add(7, &a);
    TJobProgressMapping* second = mappings.Add(7, &b);
    TJobProgressMapping* third = mappings.Add(8, &a);
    EXPECT_EQ(mappings.GetMappingForJob(7), first);
    EXPECT_EQ(mappings.GetMappingForJob(8), third);
    EXPECT_EQ(mappings.GetMappingForJob(9), nullptr);
    EXPECT_EQ(mappings.GetMappingForJob(0), nullptr);
    EXPECT_EQ(mappings.GetJobForProgress(&a), 7u);
    EXPECT_EQ(mappings.GetJobForProgress(&b), 7u);
    EXPECT_EQ(mappings.GetJobForProgress(nullptr), 0u);
    TDOJobProgress unknown;
    EXPECT_EQ(mappings.GetJobForProgress(&unknown), 0u);
    // SameJob compares job ids: first and second both carry 7, and third carries 8.
    EXPECT_TRUE(first->SameJob(*second));
    EXPECT_FALSE(first->SameJob(*third));

    // Removing frees only the mapping; the record stays the caller's.
    mappings.Remove(first);
    EXPECT_FALSE(mappings.Contains(first));
    // With first gone, the next mapping for job 7 in order is found.
    EXPECT_EQ(mappings.GetMappingForJob(7), second);
    EXPECT_EQ(mappings.Count(), 2);
    // Removing nullptr leaves the count unchanged.
    mappings.Remove(nullptr);
    EXPECT_EQ(mappings.Count(), 2);
    EXPECT_EQ(a.Identifier, QString());
}
