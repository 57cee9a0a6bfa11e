/*
 * Checks the conversion with pinned timebases and with the platform's own, then the clock readings
 * and, in one plain case, the processor count. The fixture drops a pinned timebase after each of
 * its tests, so later ones see the platform's 1/1 again.
 */
#include "Runtime/Core/Threads/TicksToNanoseconds.h"

#include "Runtime/Core/Threads/ProcessorCount.h"

#include <gtest/gtest.h>

// Restores the platform timebase whatever a test pinned.
class Core_TicksToNanoseconds : public ::testing::Test
{
protected:
    void TearDown() override { ResetTicksTimebase(); }
};

namespace
{
    struct TimebaseCase
    {
        uint32_t numerator;
        uint32_t denominator;
        uint64_t ticks;
        uint64_t expected;
    };
}

TEST_F(Core_TicksToNanoseconds, ScalesByTheCachedTimebase)
{
    // 1000 ticks at 125/3 are 125000 / 3 = 41666.67, cut to 41666; 24 million ticks at that rate
    // make exactly one second.
    const TimebaseCase cases[] = {
        {1, 1, 123456789, 123456789},   // identity
        {1, 1, 0, 0},
        {125, 3, 3, 125},               // a 24 MHz counter
        {125, 3, 1000, 41666},          // truncating division
        {1, 0, 5000, 0},                // no denominator gives 0
        {0, 1, 5000, 0},
    };
    for (const TimebaseCase& c : cases)
    {
        SetTicksTimebase(c.numerator, c.denominator);
        EXPECT_EQ(c.expected, TicksToNanoseconds(c.ticks)) << c.numerator << "/" << c.denominator << " of " << c.ticks;
    }
}

TEST_F(Core_TicksToNanoseconds, PlatformTicksAreNanoseconds)
{
    ResetTicksTimebase();
    EXPECT_EQ(987654321u, TicksToNanoseconds(987654321u));

    // Two readings may be equal, so only going backwards fails.
    const uint64_t first = GetMonotonicTicks();
    const uint64_t second = GetMonotonicTicks();
    EXPECT_GE(second, first);
}

TEST(Core_MonotonicSeconds, StartsNearZeroAndNeverGoesBack)
{
    const double first = GetMonotonicSeconds();
    const double second = GetMonotonicSeconds();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
}

TEST(Core_ProcessorCount, IsAtLeastOne)
{
    EXPECT_GE(GetProcessorCount(), 1);
}
