/*
 * Reads the monotonic clock and scales tick counts by a timebase cached in three file-wide
 * variables. TicksToNanoseconds fills the cache on first use, SetTicksTimebase overwrites it, and
 * ResetTicksTimebase clears only the flag. The variables are read and written atomically, so no
 * lock is taken.
 */
#include "Runtime/Core/Threads/TicksToNanoseconds.h"

#include <ctime>

namespace
{
    uint32_t s_TimebaseNumerator;
    uint32_t s_TimebaseDenominator;
    bool s_TimebaseCached;

    void QueryPlatformTimebase(uint32_t& numerator, uint32_t& denominator)
    {
        // CLOCK_MONOTONIC already counts nanoseconds.
        numerator = 1;
        denominator = 1;
    }

    // Both words are stored before the flag is released, so a thread that
    // sees the flag also sees the complete pair. Racing first calls store the
    // same values.
    void PublishTimebase(uint32_t numerator, uint32_t denominator)
    {
        __atomic_store_n(&s_TimebaseNumerator, numerator, __ATOMIC_RELAXED);
        __atomic_store_n(&s_TimebaseDenominator, denominator, __ATOMIC_RELAXED);
        __atomic_store_n(&s_TimebaseCached, true, __ATOMIC_RELEASE);
    }
}

uint64_t GetMonotonicTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    if (!__atomic_load_n(&s_TimebaseCached, __ATOMIC_ACQUIRE))
    {
        uint32_t numerator, denominator;
        QueryPlatformTimebase(numerator, denominator);
        PublishTimebase(numerator, denominator);
    }

    const uint64_t numerator = __atomic_load_n(&s_TimebaseNumerator, __ATOMIC_RELAXED);
    const uint64_t denominator = __atomic_load_n(&s_TimebaseDenominator, __ATOMIC_RELAXED);
    if (denominator == 0)
        return 0;
    // Multiplying first keeps the fraction: 3 ticks at 125/3 give 375 / 3 = 125, while dividing
    // first would give 1 * 125.
    return ticks * numerator / denominator;
}

double GetMonotonicSeconds()
{
    // Initialised once, before the reading below is taken, so the unsigned difference starts at
    // zero or slightly above and does not wrap.
    static const uint64_t s_StartTicks = GetMonotonicTicks();
    return double(TicksToNanoseconds(GetMonotonicTicks() - s_StartTicks)) * 1e-9;
}

void SetTicksTimebase(uint32_t numerator, uint32_t denominator)
{
    PublishTimebase(numerator, denominator);
}

void ResetTicksTimebase()
{
    __atomic_store_n(&s_TimebaseCached, false, __ATOMIC_RELEASE);
}
