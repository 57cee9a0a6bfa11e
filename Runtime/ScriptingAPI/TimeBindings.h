// Native bodies of the internal calls of QuarnEngine.Time: the time
// manager's clocks as a script reads them when it calls.
//
//   "QuarnEngine.Time::get_time"                the active time line's time
//                                               (the fixed line inside the
//                                               fixed-step loop), as float
//   "QuarnEngine.Time::get_timeSinceLevelLoad"  the active time plus the
//                                               level-load offset, summed in
//                                               double, then float
//   "QuarnEngine.Time::get_deltaTime"           the active delta (the fixed
//                                               step inside the fixed loop)
//   "QuarnEngine.Time::get_unscaledTime"        real time since start of play
//                                               at the start of the frame
//   "QuarnEngine.Time::get_unscaledDeltaTime"   real time between the starts
//                                               of the last two frames
//   "QuarnEngine.Time::get_frameCount"          frames counted by the time
//                                               updates
//   "QuarnEngine.Time::get_realtimeSinceStartup"
//                                               the manager's clock read at
//                                               the call, so it moves within
//                                               a frame
//
// Without a time manager (before the global managers load) every value is 0.
// Main thread.
#pragma once

#include <cstdint>

float TimeGetTime();
float TimeGetTimeSinceLevelLoad();
float TimeGetDeltaTime();
float TimeGetUnscaledTime();
float TimeGetUnscaledDeltaTime();
int32_t TimeGetFrameCount();
float TimeGetRealtimeSinceStartup();
