#pragma once

// How the kit runs a solve on the host's threads: the host's thread group
// takes one task record per thread and returns only when every thread has
// run its record's tasks. A thread runs tasks while the worker reports that
// it ran one and the limiter (when there is one) does not say stop.

#include "Kits/GI/GeoCore.h"

namespace Enlighten
{
class IThreadWorker
{
public:
    virtual ~IThreadWorker() {}
    // Runs the next task for the thread; false when none is left.
    virtual bool ExecuteNextTask(Geo::s32 threadIndex) = 0;
};

class ITaskLimiter
{
public:
    virtual ~ITaskLimiter() {}
    virtual bool MustStop() = 0;
};

struct TaskRecord
{
    IThreadWorker* m_Worker;
    ITaskLimiter* m_Limiter;
    Geo::s32 m_ThreadIndex;
};

// Runs one record's tasks on the calling thread.
inline void RunTaskRecord(const TaskRecord& record)
{
    while (record.m_Worker->ExecuteNextTask(record.m_ThreadIndex))
    {
        if (record.m_Limiter != nullptr && record.m_Limiter->MustStop())
            break;
    }
}

class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void CreateThreads() = 0;
    virtual void DestroyThreads() = 0;
    virtual Geo::s32 GetNumThreads() = 0;
    // tasks holds GetNumThreads() records, record i for thread i.
    virtual void ExecuteTaskList(TaskRecord* tasks) = 0;
};
}  // namespace Enlighten
