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
    // Owns the record until TakeRecord hands it on; one never handed on goes with the mapping.
    TJobProgressMapping(TJobId Job, std::unique_ptr<TDOJobProgress> DOJobProgress)
        : FJob(Job), FDOJobProgress(DOJobProgress.get()), FOwnedRecord(std::move(DOJobProgress)) {}
    [[nodiscard]] TJobId Job() const { return FJob; }
    // The record, owned or handed on; nullptr once cleared.
    [[nodiscard]] TDOJobProgress* DOJobProgress() const { return FDOJobProgress; }
    // The owned record for its new owner (nullptr when it was handed on already); the mapping keeps
    // a plain pointer to it until ClearRecord.
    [[nodiscard]] std::unique_ptr<TDOJobProgress> TakeRecord() { return std::move(FOwnedRecord); }
    // The record's owner freed it: the mapping forgets it.
    void ClearRecord() {
        FOwnedRecord.reset();
        FDOJobProgress = nullptr;
    }
    // Whether the item was a breaking update when its install job was made (asked once, before the
    // controller's answer can change with the installed software).
    [[nodiscard]] bool BreakingUpdate() const { return FBreakingUpdate; }
    void SetBreakingUpdate(bool Value) { FBreakingUpdate = Value; }
    // Two mappings are the same when they hold the same job.
    [[nodiscard]] bool SameJob(const TJobProgressMapping& Other) const { return FJob == Other.FJob; }

private:
    TJobId FJob;
    TDOJobProgress* FDOJobProgress;
    std::unique_ptr<TDOJobProgress> FOwnedRecord;
    bool FBreakingUpdate = false;
};

// The mappings of the jobs the presenter lists, in the order they were added. The collection owns
// the mapping objects, never a job or a record.
class TAvailableJobProgressMappingItems {
public:
    // Appends a mapping and answers it.
    TJobProgressMapping* Add(TJobId Job, TDOJobProgress* DOJobProgress);
    // Appends a mapping that owns its record.
    TJobProgressMapping* Add(TJobId Job, std::unique_ptr<TDOJobProgress> DOJobProgress);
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
[[nodiscard]] std::unique_ptr<TDOJobProgress> CreateJobProgress(const QString& Identifier, const QString& Description,
                                                                TQueueType QueueType);
