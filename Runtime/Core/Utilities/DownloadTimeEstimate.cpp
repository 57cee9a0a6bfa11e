#include "Runtime/Core/Utilities/DownloadTimeEstimate.h"

#include <limits>

#include "Runtime/Core/Threads/TicksToNanoseconds.h"

namespace
{
// Shorter intervals give wildly unstable rates from the first packet.
const double kMinimumElapsedSeconds = 0.1;
}

double EstimateDownloadSecondsRemainingAt(int32_t bytesReceived, int32_t bytesTotal, double startTime, double now)
{
    // 64-bit so that a negative received count cannot overflow the difference.
    int64_t remaining = static_cast<int64_t>(bytesTotal) - static_cast<int64_t>(bytesReceived);
    if (remaining <= 0)
        return 0.0;
    if (bytesReceived <= 0)
        return std::numeric_limits<double>::infinity();

    double elapsed = now - startTime;
    // Written so that a NaN clock reading also takes the floor.
    if (!(elapsed >= kMinimumElapsedSeconds))
        elapsed = kMinimumElapsedSeconds;

    double bytesPerSecond = static_cast<double>(bytesReceived) / elapsed;
    return static_cast<double>(remaining) / bytesPerSecond;
}

double EstimateDownloadSecondsRemaining(int32_t bytesReceived, int32_t bytesTotal, double startTime)
{
    return EstimateDownloadSecondsRemainingAt(bytesReceived, bytesTotal, startTime, GetMonotonicSeconds());
}
