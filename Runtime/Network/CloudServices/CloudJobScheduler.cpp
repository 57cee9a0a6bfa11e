#include "Runtime/Network/CloudServices/CloudJobScheduler.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"

bool CloudJobScheduler::Start()
{
    MutexLock lock(m_Mutex);
    if (m_Queue != nullptr)
        return false;
    m_Queue = QUARN_NEW(JobQueue, kMemCloudService)(1, kStackSize, -1, kQueueOptions, "CloudJobScheduler",
                                                     "Worker Thread");
    m_Queue->SetWorkerPriority(kWorkerPriority);
    m_Last.Clear();
    return true;
}

bool CloudJobScheduler::Stop()
{
    JobQueue* queue;
    {
        MutexLock lock(m_Mutex);
        if (m_Queue == nullptr)
            return false;
        queue = m_Queue;
        m_Queue = nullptr;
        m_Last.Clear();
    }
    // The worker runs every queued job (on its own thread) before it leaves.
    queue->Stop(JobQueue::kStopWhenOutOfWork);
    QUARN_DELETE(queue, kMemCloudService);
    return true;
}

bool CloudJobScheduler::ScheduleJob(JobFunction function, void* argument)
{
    MutexLock lock(m_Mutex);
    if (m_Queue == nullptr)
        return false;
    JobFence fence;
    if (m_Last.IsScheduled())
        m_Queue->ScheduleJobDepends(fence, function, argument, m_Last);
    else
        m_Queue->ScheduleJob(fence, function, argument);
    m_Last = fence;
    return true;
}
