// The engine's monotonic clock. Time budgets and waits take tick differences
// from GetMonotonicTicks and convert them with TicksToNanoseconds, which
// scales by the platform timebase (numerator / denominator) cached on first
// use. On Linux a tick is one CLOCK_MONOTONIC nanosecond, so the timebase is
// 1/1.
#pragma once

#include <cstdint>

uint64_t GetMonotonicTicks();

// ticks * numerator / denominator in unsigned 64-bit arithmetic; 0 when the
// denominator is 0.
uint64_t TicksToNanoseconds(uint64_t ticks);

// Seconds since the first call.
double GetMonotonicSeconds();

// Replaces the cached timebase (tests use it to pin the conversion);
// ResetTicksTimebase makes the next conversion query the platform again.
void SetTicksTimebase(uint32_t numerator, uint32_t denominator);
void ResetTicksTimebase();
