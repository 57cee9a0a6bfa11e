// Test support for the job system.
#pragma once

#include "Runtime/Core/Jobs/JobQueue.h"

namespace jobstest
{
// The engine start-up creates the global queue; a test binary that does not
// do so gets one for the duration of a scope.
class GlobalQueueScope
{
public:
    GlobalQueueScope() : m_Created(!IsJobQueueCreated())
    {
        if (m_Created)
            CreateJobQueue();
    }
    ~GlobalQueueScope()
    {
        if (m_Created)
            DestroyJobQueue();
    }
    GlobalQueueScope(const GlobalQueueScope&) = delete;
    GlobalQueueScope& operator=(const GlobalQueueScope&) = delete;

private:
    bool m_Created;
};
}  // namespace jobstest
