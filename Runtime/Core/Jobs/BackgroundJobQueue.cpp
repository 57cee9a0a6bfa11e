#include "Runtime/Core/Jobs/BackgroundJobQueue.h"

#include <new>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/ProcessorCount.h"

BackgroundJobQueue::BackgroundJobQueue(unsigned workerCount)
    : m_Queue(nullptr)
    , m_Completions(kMemDynamicArray)
    , m_Initialized(false)
    , m_RequestedWorkerCount(workerCount)
{
    Init();
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    Shutdown();
}

bool BackgroundJobQueue::Init()
{
    if (m_Initialized)
        return false;
    const unsigned workers = m_RequestedWorkerCount != 0 ? m_RequestedWorkerCount : unsigned(GetProcessorCount());
    m_Queue = QUARN_NEW(JobQueue, kMemJobScheduler)(workers, kWorkerStackSize, -1, kWorkerQueueOptions,
                                                     "Background Workers", "BackgroundWorker");
    m_Queue->SetWorkerPriority(kWorkerPriority);
    m_Initialized = true;
    return true;
}

void BackgroundJobQueue::Shutdown()
{
    if (!m_Initialized)
        return;
    m_Queue->Stop(JobQueue::kStopImmediately);
    QUARN_DELETE(m_Queue, kMemJobScheduler);
    m_Queue = nullptr;
    m_Initialized = false;
    MutexLock lock(m_CompletionsMutex);
    m_Completions.clear_dealloc();
}

void BackgroundJobQueue::QueueMainThreadCompletion(CompletionFunc function, void* userData)
{
    if (!m_Initialized || function == nullptr)
        return;
    MutexLock lock(m_CompletionsMutex);
    m_Completions.push_back(Completion{function, userData});
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    if (!m_Initialized)
        return;
    dynamic_array<Completion> running(kMemDynamicArray);
    {
        MutexLock lock(m_CompletionsMutex);
        running.swap(m_Completions);
    }
    for (size_t i = 0; i < running.size(); ++i)
        running[i].function(running[i].userData);
}

namespace
{
BackgroundJobQueue* s_BackgroundJobQueue = nullptr;

void DestroyBackgroundJobQueue(void*)
{
    if (s_BackgroundJobQueue == nullptr)
        return;
    s_BackgroundJobQueue->~BackgroundJobQueue();
    QUARN_FREE(kMemJobScheduler, s_BackgroundJobQueue);
    s_BackgroundJobQueue = nullptr;
}

[[maybe_unused]] const int s_BackgroundJobQueueCleanupRegistered =
    RegisterRuntimeInitCleanupStatic(0, nullptr, &DestroyBackgroundJobQueue, 0, nullptr);
}  // namespace

BackgroundJobQueue& GetBackgroundJobQueue()
{
    if (s_BackgroundJobQueue == nullptr)
    {
        void* memory = QUARN_MALLOC_ALIGNED(kMemJobScheduler, sizeof(BackgroundJobQueue), 16);
        s_BackgroundJobQueue = new (memory) BackgroundJobQueue();
    }
    return *s_BackgroundJobQueue;
}
