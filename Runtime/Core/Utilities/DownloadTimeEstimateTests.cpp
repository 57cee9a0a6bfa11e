#include "Runtime/Core/Utilities/DownloadTimeEstimate.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Core_DownloadTimeEstimate, ExtrapolatesAverageRate)
{
    struct Case
    {
        int32_t received, total;
        double start, now;
        double expected;
    };
    const Case cases[] = {
        {500, 1000, 10.0, 12.0, 2.0},    // 250 B/s, 500 B left
        {500, 1000, 10.0, 10.05, 0.1},   // elapsed floored to 0.1 s
        {500, 1000, 10.0, 9.0, 0.1},     // clock behind the start counts as the floor too
        {1500, 1000, 10.0, 12.0, 0.0},   // more than expected: nothing left
        {1000, 1000, 10.0, 12.0, 0.0},
        {0, 0, 10.0, 12.0, 0.0},         // nothing expected
        {250, 1000, 0.0, 1.0, 3.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.received << "/" << c.total << " after " << (c.now - c.start));
        EXPECT_DOUBLE_EQ(c.expected, EstimateDownloadSecondsRemainingAt(c.received, c.total, c.start, c.now));
    }
}

TEST(Core_DownloadTimeEstimate, NoBytesYetGivesInfinity)
{
    EXPECT_TRUE(std::isinf(EstimateDownloadSecondsRemainingAt(0, 1000, 0.0, 5.0)));
    EXPECT_TRUE(std::isinf(EstimateDownloadSecondsRemainingAt(-5, 1000, 0.0, 5.0)));
}

TEST(Core_DownloadTimeEstimate, LargestCountsDoNotOverflow)
{
    EXPECT_DOUBLE_EQ(2147483646.0, EstimateDownloadSecondsRemainingAt(1, 2147483647, 0.0, 1.0));
    EXPECT_DOUBLE_EQ(0.0, EstimateDownloadSecondsRemainingAt(2147483647, -2147483647 - 1, 0.0, 1.0));
}

TEST(Core_DownloadTimeEstimate, ReadsTheMonotonicClock)
{
    // Started a million seconds before the clock's origin, one byte of two in:
    // the estimate is about a million seconds, whatever the clock reads now.
    double estimate = EstimateDownloadSecondsRemaining(1, 2, -1.0e6);
    EXPECT_GE(estimate, 1.0e6);
    EXPECT_LT(estimate, 2.0e6);
}
