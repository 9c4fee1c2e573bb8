/*
 * Tests a controller that turns progress reported partition by partition into one overall 0 to 100
 * figure for a sink. NextPartition moves on through the count given at construction or by
 * SetPartitionCount. SetProgress converts the percent within the current partition into the
 * overall percent and hands back the sink's abort answer. With a null sink, the caller's flag is
 * left as it was.
 */
#include "device/install/UControllers.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
// Records what reaches the sink and answers the abort flag it is told to.
class RecordingSink : public IProgress {
public:
    void SetProgress(uint8_t PercentDone, bool& Aborted) override {
        Seen.push_back(PercentDone);
        Aborted = AbortAnswer;
    }
    void NextPartition() override { ++Partitions; }
    std::vector<int> Seen;
    bool AbortAnswer = false;
    int Partitions = 0;
};

struct Case {
    uint32_t Partitions;
    uint32_t NextPartitionCalls;
    int Percent;
    int Expected;
};
} // namespace

TEST(ProgressController, OverallPercentageTable) {
    // Each row is partitions, prior NextPartition calls, percent within the partition and expected
    // overall percent. The figure is (steps × 100 + percent) / partitions, with steps capped at
    // the last partition, percent capped at 100 and ties going to the even number. So 4 partitions
    // after 2 steps at 50 give 250 / 4 = 62.5, reported as 62, and 8 after 7 at 0 give 87.5,
    // reported as 88.
    const Case cases[] = {
        {1, 0, 0, 0},    {1, 0, 37, 37},  {1, 0, 100, 100}, {1, 0, 250, 100}, // one partition passes through
        {4, 2, 40, 60},  {4, 2, 50, 62},  {4, 0, 50, 12},   {4, 1, 50, 38},   // 12.5 -> 12, 37.5 -> 38
        {3, 0, 100, 33}, {3, 1, 100, 67}, {3, 2, 100, 100}, {3, 5, 100, 100}, // stays on the last
        {3, 2, 99, 100}, {8, 7, 0, 88},   {0, 0, 100, 0},   {0, 3, 50, 0},    // 0 partitions: always 0
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        TProgressController controller(&sink, c.Partitions);
        for (uint32_t i = 0; i < c.NextPartitionCalls; ++i)
            controller.NextPartition();
        bool aborted = false;
        controller.SetProgress(uint8_t(c.Percent), aborted);
        // Exactly one report reaches the sink per SetProgress call; NextPartition itself reports
        // nothing.
        ASSERT_EQ(sink.Seen.size(), 1u);
        EXPECT_EQ(sink.Seen.front(), c.Expected)
            << c.Partitions << " partitions, " << c.NextPartitionCalls << " steps, " << c.Percent << " %";
        EXPECT_EQ(controller.GetTotalPercentDone(), c.Expected);
        EXPECT_EQ(sink.Partitions, 0) << "the sink sees one continuous figure";
    }
}

TEST(ProgressController, AbortComesFromTheSinkAndIsLeftAloneWithoutOne) {
    RecordingSink sink;
    TProgressController controller(&sink, 2);
    bool aborted = true;
    controller.SetProgress(10, aborted);
    EXPECT_FALSE(aborted);
    sink.AbortAnswer = true;
    controller.SetProgress(20, aborted);
    EXPECT_TRUE(aborted);

    TProgressController silent(nullptr, 2);
    bool untouched = true;
    silent.SetProgress(50, untouched);
    EXPECT_TRUE(untouched);
    EXPECT_EQ(silent.GetTotalPercentDone(), 25);
    untouched = false;
    silent.SetProgress(50, untouched);
    EXPECT_FALSE(untouched);
}

TEST(ProgressController, SetPartitionCountStartsOverAndHandlerCanBeReplaced) {
    RecordingSink first, second;
    TProgressController controller(&first, 2);
    controller.NextPartition();
    bool aborted = false;
    controller.SetProgress(100, aborted);
    EXPECT_EQ(first.Seen.back(), 100);

    controller.SetPartitionCount(5);
    EXPECT_EQ(controller.GetPartitionCount(), 5u);
    // Partitions count from 1, and a new count puts the controller back on the first partition
    // with nothing done.
    EXPECT_EQ(controller.GetPartition(), 1u);
    EXPECT_EQ(controller.GetTotalPercentDone(), 0);

    controller.SetProgressHandler(&second);
    controller.SetProgress(100, aborted);
    // The replacement sink gets 100 / 5 = 20, and the first sink hears nothing more.
    EXPECT_EQ(second.Seen, std::vector<int>{20});
    EXPECT_EQ(first.Seen.size(), 1u);
}
