/*
 * Keeps the rate and one listener; the setter passes on each value as given, even one equal to the
 * last.
 */
#include "Runtime/Player/Services/TargetFrameRate.h"

namespace
{
int32_t s_TargetFrameRate = -1;
TargetFrameRateListener s_Listener = nullptr;
}

int32_t GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int32_t rate)
{
    s_TargetFrameRate = rate;
    if (s_Listener != nullptr)
        s_Listener(rate);
}

TargetFrameRateListener SetTargetFrameRateListener(TargetFrameRateListener listener)
{
    // Saved before the overwrite, so a caller can reinstall the old listener afterwards.
    const TargetFrameRateListener previous = s_Listener;
    s_Listener = listener;
    return previous;
}

TargetFrameRateListener GetTargetFrameRateListener()
{
    return s_Listener;
}
