/*
 * Runs a separate pool of worker threads and a mutex-guarded list that carries callbacks from
 * other threads to the main thread. Producers append under the mutex; the main thread swaps the
 * list out and calls the functions with the mutex free. The initialised flag changes under that
 * same mutex, so an append and a shut-down cannot interleave. The shared instance is built on
 * first use and destroyed by a callback registered with the runtime clean-up.
 */
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"

#include <new>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/ProcessorCount.h"

namespace
{
// One hook for all instances, atomic because it is read on whichever thread queues a completion.
std::atomic<BackgroundJobQueue::QueuedHook> s_QueuedHook{nullptr};
}

void BackgroundJobQueue::SetQueuedHookForTests(QueuedHook hook)
{
    s_QueuedHook.store(hook, std::memory_order_release);
}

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
    // For example, 0 on an 8-processor machine gives 8 workers, while 1 gives 1. The request is
    // kept in a member, so a later Init uses it again.
    const unsigned workers = m_RequestedWorkerCount != 0 ? m_RequestedWorkerCount : unsigned(GetProcessorCount());
    m_Queue = QUARN_NEW(JobQueue, kMemJobScheduler)(workers, kWorkerStackSize, -1, kWorkerQueueOptions,
                                                     "Background Workers", "BackgroundWorker");
    m_Queue->SetWorkerPriority(kWorkerPriority);
    // The flag is set last, once the worker queue is complete, and under the mutex that producers
    // hold while testing it.
    MutexLock lock(m_CompletionsMutex);
    m_Initialized.store(true, std::memory_order_release);
    return true;
}

void BackgroundJobQueue::Shutdown()
{
    if (!m_Initialized.load(std::memory_order_acquire))
        return;
    {
        // From here on nothing more is queued.
        MutexLock lock(m_CompletionsMutex);
        m_Initialized.store(false, std::memory_order_release);
        // Pending completions are dropped, not run, and do not come back after a new Init.
        m_Completions.clear_dealloc();
    }
    // Done with the mutex free, so a worker job that is queueing a completion can take it, see the
    // cleared flag and return instead of blocking.
    m_Queue->Stop(JobQueue::kStopImmediately);
    QUARN_DELETE(m_Queue, kMemJobScheduler);
    m_Queue = nullptr;
}

void BackgroundJobQueue::QueueMainThreadCompletion(CompletionFunc function, void* userData)
{
    if (function == nullptr)
        return;
    MutexLock lock(m_CompletionsMutex);
    // Relaxed order is enough because the flag is written under the mutex held here.
    if (!m_Initialized.load(std::memory_order_relaxed))
        return;
    m_Completions.push_back(Completion{function, userData});
    if (QueuedHook hook = s_QueuedHook.load(std::memory_order_acquire))
        hook(function, userData);
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    if (!m_Initialized.load(std::memory_order_acquire))
        return;
    dynamic_array<Completion> running(kMemDynamicArray);
    {
        MutexLock lock(m_CompletionsMutex);
        // The swap keeps the lock short and leaves an empty list for new arrivals. The callbacks
        // then run unlocked, so they can queue more completions themselves.
        running.swap(m_Completions);
    }
    for (size_t i = 0; i < running.size(); ++i)
        running[i].function(running[i].userData);
}

namespace
{
// Created by the main thread; other threads that queue completions read it.
std::atomic<BackgroundJobQueue*> s_BackgroundJobQueue{nullptr};

// A function-local static is constructed on first use, so it is ready even if the instance is
// requested during static initialisation.
Mutex& BackgroundJobQueueCreationMutex()
{
    static Mutex mutex;
    return mutex;
}

void DestroyBackgroundJobQueue(void*)
{
    // The pointer is cleared before destruction, so later callers of GetBackgroundJobQueuePtr get
    // null and not a dying object.
    BackgroundJobQueue* queue = s_BackgroundJobQueue.exchange(nullptr);
    if (queue == nullptr)
        return;
    // The object was made by placement new in labelled memory, so it is destroyed and freed in two
    // steps with the same label.
    queue->~BackgroundJobQueue();
    QUARN_FREE(kMemJobScheduler, queue);
}

// The variable exists for its initialiser, which registers the clean-up callback while statics are
// being set up.
[[maybe_unused]] const int s_BackgroundJobQueueCleanupRegistered =
    RegisterRuntimeInitCleanupStatic(0, nullptr, &DestroyBackgroundJobQueue, 0, nullptr);
}  // namespace

BackgroundJobQueue& GetBackgroundJobQueue()
{
    BackgroundJobQueue* queue = s_BackgroundJobQueue.load(std::memory_order_acquire);
    if (queue != nullptr)
        return *queue;
    MutexLock lock(BackgroundJobQueueCreationMutex());
    // Looked up again under the mutex, because another thread may have created the instance while
    // this one waited.
    queue = s_BackgroundJobQueue.load(std::memory_order_acquire);
    if (queue == nullptr)
    {
        void* memory = QUARN_MALLOC_ALIGNED(kMemJobScheduler, sizeof(BackgroundJobQueue), 16);
        queue = new (memory) BackgroundJobQueue();
        // Stored after construction with release order, so a thread that loads the pointer with
        // acquire sees a finished object.
        s_BackgroundJobQueue.store(queue, std::memory_order_release);
    }
    return *queue;
}

BackgroundJobQueue* GetBackgroundJobQueuePtr() { return s_BackgroundJobQueue.load(std::memory_order_acquire); }
