/*
 * Maps one partition's own 0 to 100 progress onto an overall percentage. Each of PartitionCount
 * partitions takes an equal share, NextPartition moves to the next one, and SetProgress reports
 * the combined value to the handler.
 */
#include "device/install/UControllers.h"

#include <algorithm>
#include <cmath>

namespace {
// Rounds to the nearest integer, a half to the even neighbour.
double roundHalfEven(double x) {
    const double lower = std::floor(x);
    const double diff = x - lower;
    if (diff > 0.5)
        return lower + 1;
    if (diff < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}
} // namespace

TProgressController::TProgressController(IProgress* TotalProgressHandler, uint32_t PartitionCount)
    : FTotalProgressHandler(TotalProgressHandler) {
    SetPartitionCount(PartitionCount);
}

void TProgressController::SetProgress(uint8_t PercentDone, bool& Aborted) {
    const double p = std::min<uint8_t>(PercentDone, 100);
    // Example: with 4 partitions, partition 2 at 50% gives 25 + 12.5 = 37.5, which rounds to 38.
    const double total = roundHalfEven(double(FPartition - 1) * FFullPartitionRatio + FFullPartitionRatio * p / 100.0);
    FTotalPercentDone = uint8_t(std::clamp(total, 0.0, 100.0));
    if (FTotalProgressHandler)
        FTotalProgressHandler->SetProgress(FTotalPercentDone, Aborted);
}

void TProgressController::NextPartition() {
    // Stays on the last partition, so extra calls cannot push the total past 100.
    if (FPartition < FPartitionCount)
        ++FPartition;
}

void TProgressController::SetPartitionCount(uint32_t PartitionCount) {
    FPartitionCount = PartitionCount;
    FFullPartitionRatio = PartitionCount == 0 ? 0.0 : 100.0 / double(PartitionCount);
    // Counting starts at 1, so the first partition adds no completed shares. Zero partitions give
    // a ratio of 0, so the total stays 0.
    FPartition = 1;
    FTotalPercentDone = 0;
}
