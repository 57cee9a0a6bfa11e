// A second job queue whose workers run at the lowest priority, for work that
// must not compete with the frame's jobs, plus a list of completion calls
// that any thread hands to the main thread. The player loop runs the queued
// completions once per frame; engine start-up creates the instance and
// engine clean-up shuts it down.
#pragma once

#include <atomic>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"

class JobQueue;

class BackgroundJobQueue
{
public:
    typedef void (*CompletionFunc)(void* userData);

    enum
    {
        kWorkerStackSize = 32768,
        kWorkerQueueOptions = 2,
        kWorkerPriority = 0,
    };

    // Initialises at once. workerCount 0 means one worker per processor.
    explicit BackgroundJobQueue(unsigned workerCount = 0);
    ~BackgroundJobQueue();

    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // False when already initialised.
    bool Init();
    void Shutdown();
    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire); }

    // Any thread. Ignored while not initialised (checked under the list's
    // mutex, so a completion queued while another thread shuts the queue
    // down is either dropped by the shut-down or ignored).
    void QueueMainThreadCompletion(CompletionFunc function, void* userData);
    // Main thread, once per frame: runs the completions queued so far in
    // order; those queued while they run wait for the next call.
    void ExecuteMainThreadJobs();

    JobQueue* GetWorkerQueue() const { return m_Queue; }

    // Tests: called on the queueing thread, under the list's mutex, as each
    // completion enters the list of any instance (null: none).
    typedef void (*QueuedHook)(CompletionFunc function, void* userData);
    static void SetQueuedHookForTests(QueuedHook hook);

private:
    struct Completion
    {
        CompletionFunc function;
        void* userData;
    };

    JobQueue* m_Queue;
    dynamic_array<Completion> m_Completions;
    Mutex m_CompletionsMutex;
    std::atomic<bool> m_Initialized;
    unsigned m_RequestedWorkerCount;
};

// The single instance, created and initialised on the first call; the
// engine's shut-down pass destroys it.
BackgroundJobQueue& GetBackgroundJobQueue();
// The instance when it exists, else null (never creates it).
BackgroundJobQueue* GetBackgroundJobQueuePtr();
