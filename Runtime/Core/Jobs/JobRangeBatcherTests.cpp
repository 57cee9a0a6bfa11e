#include "Runtime/Core/Jobs/JobRangeBatcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"

TEST(Core_JobRangeBatcher, PacksRequestsIntoBlocks)
{
    JobRangeBatcher batcher(10);

    JobRangeBatcher::Added a = batcher.AddRequest(4);
    EXPECT_EQ(0, a.firstRange);
    EXPECT_EQ(1, a.rangeCount);

    // 6 items fill block 0, the other 9 open block 1.
    JobRangeBatcher::Added b = batcher.AddRequest(15);
    EXPECT_EQ(1, b.firstRange);
    EXPECT_EQ(2, b.rangeCount);

    // An empty request adds nothing but still counts as a request.
    JobRangeBatcher::Added c = batcher.AddRequest(0);
    EXPECT_EQ(3, c.firstRange);
    EXPECT_EQ(0, c.rangeCount);

    JobRangeBatcher::Added d = batcher.AddRequest(7);
    EXPECT_EQ(3, d.firstRange);
    EXPECT_EQ(2, d.rangeCount);
    EXPECT_EQ(4, batcher.GetRequestCount());

    const JobRangeBatcher::Range expectedRanges[] = {{0, 4}, {0, 6}, {6, 9}, {0, 1}, {1, 6}};
    const int expectedRequests[] = {0, 1, 1, 3, 3};
    ASSERT_EQ(5u, batcher.GetRanges().size());
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expectedRanges[i].offset, batcher.GetRanges()[i].offset) << i;
        EXPECT_EQ(expectedRanges[i].count, batcher.GetRanges()[i].count) << i;
        EXPECT_EQ(expectedRequests[i], batcher.GetRangeRequests()[i]) << i;
    }

    const JobRangeBatcher::Block expectedBlocks[] = {{0, 2}, {2, 2}, {4, 1}};
    ASSERT_EQ(3u, batcher.GetBlocks().size());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expectedBlocks[i].firstRange, batcher.GetBlocks()[i].firstRange) << i;
        EXPECT_EQ(expectedBlocks[i].rangeCount, batcher.GetBlocks()[i].rangeCount) << i;
    }
    EXPECT_EQ(5, batcher.GetTotalRangeCount());
}

TEST(Core_JobRangeBatcher, TakesRangesBackFromTheLastBlockAboveAGivenOne)
{
    JobRangeBatcher batcher(10);
    batcher.AddRequest(4);
    batcher.AddRequest(15);
    batcher.AddRequest(7);  // blocks: {0,2} {2,2} {4,1}

    EXPECT_EQ(4, batcher.TakeRangeFromBlockAbove(0));  // block 2 empties
    EXPECT_EQ(3, batcher.TakeRangeFromBlockAbove(0));  // then block 1 gives its last
    EXPECT_EQ(-1, batcher.TakeRangeFromBlockAbove(1)); // nothing above block 1 left
    EXPECT_EQ(3, batcher.GetTotalRangeCount());
    EXPECT_EQ(2, batcher.TakeRangeFromBlockAbove(0));
    EXPECT_EQ(-1, batcher.TakeRangeFromBlockAbove(0));
    EXPECT_EQ(1, batcher.TakeRangeFromBlockAbove(-1));
}

TEST(Core_JobRangeBatcher, ExactlyFullBlockLeavesAnEmptyTrailingBlock)
{
    JobRangeBatcher batcher(5);
    batcher.AddRequest(5);
    ASSERT_EQ(2u, batcher.GetBlocks().size());
    EXPECT_EQ(1, batcher.GetBlocks()[1].firstRange);
    EXPECT_EQ(0, batcher.GetBlocks()[1].rangeCount);
    EXPECT_EQ(1, batcher.GetTotalRangeCount());

    batcher.Clear();
    EXPECT_EQ(0, batcher.GetTotalRangeCount());
    EXPECT_EQ(-1, batcher.TakeRangeFromBlockAbove(-1));
}

TEST(Core_JobRangeBatcher, EveryItemLandsInExactlyOneRangeOfABlockWithinCapacity)
{
    const int sizes[] = {3, 17, 1, 0, 40, 9, 9, 2, 31};
    for (int capacity : {1, 4, 8, 16, 64})
    {
        SCOPED_TRACE(capacity);
        JobRangeBatcher batcher(capacity);
        std::vector<int> covered;
        for (int size : sizes)
        {
            JobRangeBatcher::Added added = batcher.AddRequest(size);
            int next = 0;
            for (int r = added.firstRange; r < added.firstRange + added.rangeCount; ++r)
            {
                EXPECT_EQ(next, batcher.GetRanges()[r].offset);
                next += batcher.GetRanges()[r].count;
            }
            EXPECT_EQ(size, next);
        }
        for (const JobRangeBatcher::Block& block : batcher.GetBlocks())
        {
            int items = 0;
            for (int r = block.firstRange; r < block.firstRange + block.rangeCount; ++r)
                items += batcher.GetRanges()[r].count;
            EXPECT_LE(items, capacity);
        }
        EXPECT_EQ(static_cast<int>(batcher.GetRanges().size()), batcher.GetTotalRangeCount());
    }
}

TEST(Core_JobRangeBatcher, BadInputIsReported)
{
    LogCapture log;
    JobRangeBatcher batcher(0);
    EXPECT_TRUE(log.Contains("invalid block capacity 0"));
    EXPECT_EQ(1, batcher.GetBlockCapacity());

    JobRangeBatcher::Added added = batcher.AddRequest(-3);
    EXPECT_TRUE(log.Contains("cannot have -3 items"));
    EXPECT_EQ(0, added.rangeCount);
    EXPECT_EQ(0, batcher.GetRequestCount());
}
