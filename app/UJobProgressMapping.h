#pragma once
#include "device/jobs/UJobTypes.h"
#include "foundation/UDataExchange.h"

#include <memory>
#include <vector>

class TPendingJob;

// One listed job and its progress record. The job is held by its identity (jobs belong to the job
// queue) and the record by address (it belongs to the main window once handed over); the mapping
// touches neither when it goes.
class TJobProgressMapping {
public:
    TJobProgressMapping(TJobId Job, TDOJobProgress* DOJobProgress) : FJob(Job), FDOJobProgress(DOJobProgress) {}
    [[nodiscard]] TJobId Job() const { return FJob; }
    [[nodiscard]] TDOJobProgress* DOJobProgress() const { return FDOJobProgress; }
    // Two mappings are the same when they hold the same job.
    [[nodiscard]] bool SameJob(const TJobProgressMapping& Other) const { return FJob == Other.FJob; }

private:
    TJobId FJob;
    TDOJobProgress* FDOJobProgress;
};

// The mappings of the jobs the presenter lists, in the order they were added. The collection owns
// the mapping objects, never a job or a record.
class TAvailableJobProgressMappingItems {
public:
    // Appends a mapping and answers it.
    TJobProgressMapping* Add(TJobId Job, TDOJobProgress* DOJobProgress);
    // Frees the mapping; nothing when it is not listed.
    void Remove(const TJobProgressMapping* Mapping);
    [[nodiscard]] bool Contains(const TJobProgressMapping* Mapping) const;
    [[nodiscard]] int Count() const { return static_cast<int>(FJobProgressMappingItems.size()); }
    [[nodiscard]] TJobProgressMapping* Item(int Index) const { return FJobProgressMappingItems.at(Index).get(); }
    // The mappings as they are listed now; they stay valid only while listed.
    [[nodiscard]] std::vector<TJobProgressMapping*> Snapshot() const;
    // The first mapping of that job; nullptr for none and for job 0.
    [[nodiscard]] TJobProgressMapping* GetMappingForJob(TJobId Job) const;
    // The job of the first mapping of that record; 0 for none and for nullptr.
    [[nodiscard]] TJobId GetJobForProgress(const TDOJobProgress* DOJobProgress) const;

private:
    std::vector<std::unique_ptr<TJobProgressMapping>> FJobProgressMappingItems;
};

// A job's fresh progress record: its identifier and description, nothing done, not active, not
// aborted, in the list of its queue.
[[nodiscard]] std::unique_ptr<TDOJobProgress> CreateJobProgress(const TPendingJob& Job);
