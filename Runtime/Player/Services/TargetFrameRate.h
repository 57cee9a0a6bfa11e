// The engine's target frame rate: one process-wide number that scripts set
// (Application.targetFrameRate) and the shell reads to time its display link
// (30 frames per second for 0 and below, at most 60). -1 until set.
//
// Setting it stores the number first and then tells the one listener the
// player installs for the shell, which re-times its display link; with no
// listener only the number changes. Main thread.
#pragma once

#include <cstdint>

int32_t GetTargetFrameRate();
void SetTargetFrameRate(int32_t rate);

typedef void (*TargetFrameRateListener)(int32_t rate);
// Null removes it; returns the previous one.
TargetFrameRateListener SetTargetFrameRateListener(TargetFrameRateListener listener);
TargetFrameRateListener GetTargetFrameRateListener();
