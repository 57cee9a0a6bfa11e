// PreloadManager: runs every asynchronous load or unload job of the engine
// (scene loads, the unused-asset collection, asset-bundle loads).
//
// Operations are queued on the main thread and performed one at a time, the
// highest priority first (the earliest among equals), on the loading thread
// "QuarnPreload". The main thread then integrates them within a per-frame
// budget, strictly in the order the loading thread took them: only the
// front operation of the in-progress list is ever integrated, so an
// operation whose activation is held back holds back everything taken after
// it. CompleteAllBlocking drives everything pending to completion.
//
// The loading thread is started lazily, by the first integration attempt
// that finds something queued. The manager holds one reference to every
// queued operation and drops it when the operation is integrated, or
// discarded by Stop.
//
// Player shut-down calls StopPreloadManager and later DestroyPreloadManager;
// in a process that ends without them the runtime clean-ups do both.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Scripting/ScriptingTypes.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

class PreloadManagerOperation;

class PreloadManager
{
public:
    enum
    {
        kIntegrateStopping = 1,
        kIntegrateBlocking = 2,
        kLoadingThreadPriority = 1,
        kBlockingLoadingThreadPriority = 4,
        kLoadingThreadTempAllocatorSize = 0x40000,
        kLoadingThreadStackSize = 0x20000,
        kLoadingThreadProcessor = 1,
        kUnlimitedBudget = 0x7fffffff,
    };

    PreloadManager();
    // Runs Stop.
    ~PreloadManager();

    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Main thread. Takes one reference.
    void QueueOperation(PreloadManagerOperation* operation);
    // Main thread, once per frame: integrates within the budget of the
    // loading thread's priority, or completes everything when an operation
    // must complete next frame. At fixed frames it integrates instead every
    // operation queued so far, waiting for the loading thread as long as it
    // needs, and stops only at an operation whose activation is held back
    // once the loading thread has done all it can do meanwhile.
    void Update();
    // With fixed frames an operation is integrated at the frame its queuing
    // and the game's activation fix, whatever the loading thread's pace (a
    // run on a fixed frame step plays the same on a loaded machine as on an
    // idle one). Off by default: a frame then integrates what is ready
    // within its budget.
    void SetIntegrateAtFixedFrames(bool fixed) { m_FixedFrames = fixed; }
    bool GetIntegrateAtFixedFrames() const { return m_FixedFrames; }
    // Main thread: returns when nothing is queued or in progress. Activation
    // is forced.
    void CompleteAllBlocking();
    // Main thread, between frames of a load that has nothing else to do:
    // blocks until the front in-progress operation is performed (the loading
    // thread's notice wakes it; no clock is polled), starting the thread for
    // a queued operation first. Returns at once when nothing is pending or
    // the front is performed already.
    void WaitUntilFrontPerformed();
    // Main thread. flags: kIntegrateStopping (never starts the thread; forces
    // activation), kIntegrateBlocking (forces activation). True when it
    // completed an operation.
    bool IntegrateFrontOperation(int flags, int budgetMs);
    bool HasPendingOperations();
    PreloadManagerOperation* GetFrontInProgressOperation();
    // Starts the loading thread when it is not running, something is queued
    // and the caller does not forbid it.
    void StartThreadIfNeeded(bool forbidStart);
    // Main thread: stops the loading thread after integrating what it took,
    // and discards what it never took (their clean-up callbacks run, their
    // completion callbacks do not). A later integration with something
    // queued starts the thread again.
    void Stop();
    Thread& GetLoadingThread() { return m_Thread; }

    // The per-frame integration budget for a loading-thread priority.
    static int GetIntegrationBudgetMs(int loadingThreadPriority);

private:
    // How long a blocking completion waits for a loading step at most before
    // it looks again.
    static constexpr double kBlockingPollSeconds = 0.011;

    static void* ThreadEntry(void* userData);
    void ThreadLoop();
    PreloadManagerOperation* TakeNextOperation();
    void PerformNextOperation();
    // The loading thread finished a step (an operation performed or given
    // up): a blocking completion waiting for it looks again at once.
    void NotifyLoadingProgress();
    // Waits until the loading thread made progress since `seen` (a value of
    // LoadingProgressCount), at most the given seconds.
    void WaitForLoadingProgress(uint64_t seen, double seconds);
    uint64_t LoadingProgressCount();
    // Fixed frames: integrates until nothing is pending or the front is held
    // back with the loading thread settled.
    void UpdateAtFixedFrame();
    // The front operation is performed and held back, and the loading
    // thread can do nothing more before it is activated: nothing queued
    // and everything taken performed, or the thread waits for an
    // integration.
    bool IsHeldBackAndSettled();
    // Nothing pending, or the front in-progress operation performed.
    bool IsFrontPerformedOrIdle();

    Thread m_Thread;
    Semaphore m_QueuedSemaphore;
    Semaphore m_IntegratedSemaphore;
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_Queue;
    dynamic_array<PreloadManagerOperation*> m_InProgress;
    ScriptingDomainPtr m_ManagedDomain;
    std::mutex m_ProgressMutex;
    std::condition_variable m_ProgressChanged;
    uint64_t m_ProgressCount = 0;
    bool m_FixedFrames = false;
};

// Created on first use.
PreloadManager& GetPreloadManager();
// Null when not created.
PreloadManager* GetPreloadManagerPtr();
// Fixed-frame integration (PreloadManager::SetIntegrateAtFixedFrames) for
// the one manager, now and when it is created later.
void SetPreloadManagerFixedFrames(bool fixed);
bool GetPreloadManagerFixedFrames();
// Stops the manager when it exists.
void StopPreloadManager();
// Destroys the manager (which stops it first).
void DestroyPreloadManager();
