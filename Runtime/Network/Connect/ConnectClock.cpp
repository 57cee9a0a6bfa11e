/*
 * Answers time queries through a replaceable pair of function pointers, using gettimeofday or the
 * system's monotonic clock for whichever pointer is null.
 */
#include "Runtime/Network/Connect/ConnectClock.h"

#include <sys/time.h>
#include <time.h>

namespace
{
ConnectClock s_Clock;
}

int64_t GetConnectTimeMs()
{
    if (s_Clock.millisecondsSince1970 != nullptr)
        return s_Clock.millisecondsSince1970();
    timeval now;
    if (gettimeofday(&now, nullptr) != 0)
        return 0;
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

uint64_t GetConnectMonotonicNs()
{
    if (s_Clock.monotonicNanoseconds != nullptr)
        return s_Clock.monotonicNanoseconds();
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

ConnectClock SetConnectClock(ConnectClock clock)
{
    // Copied before the overwrite, so a test can reinstall the earlier pair with a second call.
    const ConnectClock previous = s_Clock;
    s_Clock = clock;
    return previous;
}
