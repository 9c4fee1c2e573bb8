#pragma once
#include "foundation/UGuiInterfaces.h"

#include <cstdint>

// Splits one progress sink into equal partitions, so that work made of several steps (files, an
// item and its dependents, a copy and a deletion) reports one rising percentage. Used by one
// thread at a time; the sink decides how the figure reaches the user interface.
class TProgressController : public IProgressController {
public:
    // Starts in partition 1 at 0 %. The handler is not owned (nullptr: no sink).
    TProgressController(IProgress* TotalProgressHandler, uint32_t PartitionCount);

    // PercentDone (at most 100) of the current partition becomes an overall percentage, rounded
    // half to even. Without a sink Aborted is left as the caller set it.
    void SetProgress(uint8_t PercentDone, bool& Aborted) override;
    // Never moves past the last partition.
    void NextPartition() override;
    // Back to partition 1 at 0 %.
    void SetPartitionCount(uint32_t PartitionCount) override;
    [[nodiscard]] uint32_t GetPartitionCount() const override { return FPartitionCount; }
    void SetProgressHandler(IProgress* ProgressHandler) override { FTotalProgressHandler = ProgressHandler; }

    // The last overall percentage.
    [[nodiscard]] uint8_t GetTotalPercentDone() const { return FTotalPercentDone; }
    [[nodiscard]] uint32_t GetPartition() const { return FPartition; }

private:
    IProgress* FTotalProgressHandler;
    uint32_t FPartitionCount = 0;
    uint32_t FPartition = 1;
    uint8_t FTotalPercentDone = 0;
    double FFullPartitionRatio = 0;
};
