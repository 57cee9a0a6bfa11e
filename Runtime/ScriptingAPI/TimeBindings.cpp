/*
 * Answers a script's time queries from the one time manager, which is looked up again on each call
 * and never kept here. No state is held, so a manager installed or removed between two calls takes
 * effect at once. Clocks kept in higher precision are narrowed to float only on return.
 */
#include "Runtime/ScriptingAPI/TimeBindings.h"

#include "Runtime/Player/Services/TimeManager.h"

float TimeGetTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetActiveTimeHolder().curFrameTime) : 0.0f;
}

float TimeGetTimeSinceLevelLoad()
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return 0.0f;
    // Near 100000 seconds a float moves in steps of 1/128, so adding after narrowing would make a
    // short time since the load visibly coarse.
    const double sinceLoad = time->GetActiveTimeHolder().curFrameTime + time->GetLevelLoadOffset();
    return static_cast<float>(sinceLoad);
}

float TimeGetDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float TimeGetUnscaledTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetCachedRealtimeSinceStartup()) : 0.0f;
}

float TimeGetUnscaledDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetUnscaledDeltaTime()) : 0.0f;
}

int32_t TimeGetFrameCount()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float TimeGetRealtimeSinceStartup()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetRealtimeSinceStartup()) : 0.0f;
}
