// The connect layer's clocks: the time of day in milliseconds since 1970 and
// the monotonic clock in nanoseconds. Tests install their own.
#pragma once

#include <cstdint>

struct ConnectClock
{
    // Null members stand for the system's clocks.
    int64_t (*millisecondsSince1970)() = nullptr;
    uint64_t (*monotonicNanoseconds)() = nullptr;
};

// 0 when the clock cannot be read.
int64_t GetConnectTimeMs();
uint64_t GetConnectMonotonicNs();
// Returns the previous clock.
ConnectClock SetConnectClock(ConnectClock clock);
