/*
 * Holds the one pointer to the installed time manager, null until set; the setter swaps it without
 * deleting the old one, and level-load notices are forwarded to it.
 */
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"

namespace
{
TimeManagerInterface* s_TimeManager = nullptr;
}

TimeManagerInterface* SetTimeManagerInterface(TimeManagerInterface* timeManager)
{
    TimeManagerInterface* previous = s_TimeManager;
    s_TimeManager = timeManager;
    return previous;
}

TimeManagerInterface* GetTimeManagerInterface()
{
    return s_TimeManager;
}

void TimeManagerDidFinishLoadingLevel()
{
    if (s_TimeManager != nullptr)
        s_TimeManager->DidFinishLoadingLevel();
}
