/*
 * Keeps the presenter's list of job-to-progress-record mappings, with each mapping object held in
 * a unique_ptr. The raw pointers handed out therefore stay valid until Remove, even as the vector
 * grows. Lookups by job or by record scan in insertion order and answer the first match, with job
 * 0 and a null record standing for none. CreateJobProgress builds a fresh record either from a
 * pending job or from its parts.
 */
#include "app/core/UJobProgressMapping.h"

#include "device/jobs/UPendingJob.h"

#include <algorithm>

TJobProgressMapping* TAvailableJobProgressMappingItems::Add(TJobId Job, TDOJobProgress* DOJobProgress) {
    FJobProgressMappingItems.push_back(std::make_unique<TJobProgressMapping>(Job, DOJobProgress));
    return FJobProgressMappingItems.back().get();
}

TJobProgressMapping* TAvailableJobProgressMappingItems::Add(TJobId Job, std::unique_ptr<TDOJobProgress> DOJobProgress) {
    FJobProgressMappingItems.push_back(std::make_unique<TJobProgressMapping>(Job, std::move(DOJobProgress)));
    return FJobProgressMappingItems.back().get();
}

void TAvailableJobProgressMappingItems::Remove(const TJobProgressMapping* Mapping) {
    // Matches by address, so an unlisted pointer or nullptr leaves the list unchanged. Erasing
    // destroys the mapping, together with any owned record that was never taken.
    const auto found = std::find_if(FJobProgressMappingItems.begin(), FJobProgressMappingItems.end(),
                                    [Mapping](const auto& item) { return item.get() == Mapping; });
    if (found != FJobProgressMappingItems.end())
        FJobProgressMappingItems.erase(found);
}

bool TAvailableJobProgressMappingItems::Contains(const TJobProgressMapping* Mapping) const {
    return std::any_of(FJobProgressMappingItems.begin(), FJobProgressMappingItems.end(),
                       [Mapping](const auto& item) { return item.get() == Mapping; });
}

// Copies the raw pointers, so the caller can walk them while Remove changes the vector. Contains
// tells whether one is still listed before it is used.
std::vector<TJobProgressMapping*> TAvailableJobProgressMappingItems::Snapshot() const {
    std::vector<TJobProgressMapping*> result;
    result.reserve(FJobProgressMappingItems.size());
    for (const auto& item : FJobProgressMappingItems)
        result.push_back(item.get());
    return result;
}

TJobProgressMapping* TAvailableJobProgressMappingItems::GetMappingForJob(TJobId Job) const {
    // Job 0 means no job and never matches, even if a mapping holds job 0.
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
    return CreateJobProgress(Job.Identifier(), Job.JobDescription(), Job.QueueType());
}

std::unique_ptr<TDOJobProgress> CreateJobProgress(const QString& Identifier, const QString& Description,
                                                  TQueueType QueueType) {
    auto progress = std::make_unique<TDOJobProgress>();
    progress->Identifier = Identifier;
    progress->Description = Description;
    progress->PercentDone = 0;
    progress->IsActive = false;
    progress->Aborted = false;
    // Every queue type other than qtInternet lands in the device list.
    progress->QueueType = QueueType == qtInternet ? ptInternet : ptDevice;
    return progress;
}
