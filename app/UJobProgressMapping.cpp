/*
 * Keeps the presenter's list of job-to-progress-record mappings and builds a job's fresh progress
 * record. The list owns each mapping object, and lookups search it from the front in either
 * direction: by job or by record. Add answers the raw address of the stored object. Remove and
 * Contains compare by that address. Snapshot copies the addresses so a caller can walk them while
 * mappings are being removed.
 */
#include "app/UJobProgressMapping.h"

#include "device/jobs/UPendingJob.h"

#include <algorithm>

TJobProgressMapping* TAvailableJobProgressMappingItems::Add(TJobId Job, TDOJobProgress* DOJobProgress) {
    // The unique_ptr keeps the mapping at one address while the vector grows, so the answered
    // pointer stays valid until Remove frees it.
    FJobProgressMappingItems.push_back(std::make_unique<TJobProgressMapping>(Job, DOJobProgress));
    return FJobProgressMappingItems.back().get();
}

void TAvailableJobProgressMappingItems::Remove(const TJobProgressMapping* Mapping) {
    // Matches by address, not by job, so two mappings of the same job are removed one call at a
    // time.
    const auto found = std::find_if(FJobProgressMappingItems.begin(), FJobProgressMappingItems.end(),
                                    [Mapping](const auto& item) { return item.get() == Mapping; });
    if (found != FJobProgressMappingItems.end())
        FJobProgressMappingItems.erase(found);
}

bool TAvailableJobProgressMappingItems::Contains(const TJobProgressMapping* Mapping) const {
    return std::any_of(FJobProgressMappingItems.begin(), FJobProgressMappingItems.end(),
                       [Mapping](const auto& item) { return item.get() == Mapping; });
}

std::vector<TJobProgressMapping*> TAvailableJobProgressMappingItems::Snapshot() const {
    std::vector<TJobProgressMapping*> result;
    result.reserve(FJobProgressMappingItems.size());
    for (const auto& item : FJobProgressMappingItems)
        result.push_back(item.get());
    return result;
}

TJobProgressMapping* TAvailableJobProgressMappingItems::GetMappingForJob(TJobId Job) const {
    // Job 0 is what GetJobForProgress answers for none, so it is never looked up.
    if (Job == 0)
        return nullptr;
    for (const auto& item : FJobProgressMappingItems)
        if (item->Job() == Job)
            return item.get();
    return nullptr;
}

TJobId TAvailableJobProgressMappingItems::GetJobForProgress(const TDOJobProgress* DOJobProgress) const {
    if (DOJobProgress == nullptr)
        return 0;
    for (const auto& item : FJobProgressMappingItems)
        if (item->DOJobProgress() == DOJobProgress)
            return item->Job();
    return 0;
}

std::unique_ptr<TDOJobProgress> CreateJobProgress(const TPendingJob& Job) {
    auto progress = std::make_unique<TDOJobProgress>();
    progress->Identifier = Job.Identifier();
    progress->Description = Job.JobDescription();
    progress->PercentDone = 0;
    progress->IsActive = false;
    progress->Aborted = false;
    // Only qtInternet jobs go to the internet list; every other queue type is listed as a device
    // job.
    progress->QueueType = Job.QueueType() == qtInternet ? ptInternet : ptDevice;
    return progress;
}
