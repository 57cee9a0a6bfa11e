#pragma once

// Seconds still needed to finish a download, extrapolated from the average
// rate since it started. Reported by a web request's download buffer each
// time data arrives.

#include <cstdint>

// startTime and now are seconds of the monotonic clock (GetMonotonicSeconds).
// Before the first byte has arrived there is no rate to extrapolate from and
// the estimate is +infinity (0 when nothing at all is expected).
double EstimateDownloadSecondsRemaining(int32_t bytesReceived, int32_t bytesTotal, double startTime);
double EstimateDownloadSecondsRemainingAt(int32_t bytesReceived, int32_t bytesTotal, double startTime, double now);
