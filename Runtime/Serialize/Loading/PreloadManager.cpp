#include "Runtime/Serialize/Loading/PreloadManager.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Threads/TicksToNanoseconds.h"
#include "Runtime/Serialize/Loading/LoadingServices.h"
#include "Runtime/Serialize/Loading/PreloadManagerOperation.h"

#include <chrono>

namespace
{
PreloadManager* s_PreloadManager = nullptr;
bool s_PreloadFixedFrames = false;

// The loading thread must be gone before the runtime it uses is taken down.
// The player stops and destroys the preload manager in its own shut-down
// sequence; a process that ends without one (a test or benchmark program)
// has it done here, first among the runtime clean-ups: the highest order
// sorts last in the table, whose clean-ups run last to first.
constexpr int kPreloadManagerCleanupOrder = 100000;

void StopAndDestroyPreloadManager(void*)
{
    StopPreloadManager();
    DestroyPreloadManager();
}

[[maybe_unused]] const int s_PreloadManagerCleanupRegistered =
    RegisterRuntimeInitCleanupStatic(0, nullptr, &StopAndDestroyPreloadManager, kPreloadManagerCleanupOrder, nullptr);

// The integration budget of the current frame is measured in whole
// milliseconds.
int ElapsedWholeMilliseconds(uint64_t startTicks)
{
    return static_cast<int>(TicksToNanoseconds(GetMonotonicTicks() - startTicks) / 1000000);
}
}  // namespace

PreloadManager::PreloadManager()
    : m_Queue(kMemDynamicArray), m_InProgress(kMemDynamicArray), m_ManagedDomain(nullptr)
{
    m_QueuedSemaphore.Create();
    m_IntegratedSemaphore.Create();
    m_Thread.SetName("QuarnPreload");
    m_Thread.SetPriority(kLoadingThreadPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
    m_QueuedSemaphore.Destroy();
    m_IntegratedSemaphore.Destroy();
}

int PreloadManager::GetIntegrationBudgetMs(int loadingThreadPriority)
{
    switch (static_cast<unsigned>(loadingThreadPriority))
    {
        case 0: return 2;
        case 1: return 4;
        case 2: return 10;
        case 3: return 4;
        case 4: return 50;
        default: return 4;
    }
}

void PreloadManager::QueueOperation(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
    {
        DebugLog("PreloadManager::QueueOperation: no operation given", 0, "", 0, kLogModeError);
        return;
    }
    MutexLock lock(m_QueueMutex);
    operation->AddRef();
    m_Queue.push_back(operation);
    m_QueuedSemaphore.Signal();
}

bool PreloadManager::HasPendingOperations()
{
    MutexLock lock(m_QueueMutex);
    return !m_Queue.empty() || !m_InProgress.empty();
}

PreloadManagerOperation* PreloadManager::GetFrontInProgressOperation()
{
    MutexLock lock(m_QueueMutex);
    return m_InProgress.empty() ? nullptr : m_InProgress[0];
}

void PreloadManager::StartThreadIfNeeded(bool forbidStart)
{
    if (forbidStart || m_Thread.IsRunning())
        return;
    {
        MutexLock lock(m_QueueMutex);
        if (m_Queue.empty())
            return;
    }
    m_ManagedDomain = ManagedDomainGet();
    m_Thread.SetTempAllocatorSize(kLoadingThreadTempAllocatorSize);
    m_Thread.Run(&PreloadManager::ThreadEntry, this, kLoadingThreadStackSize, kLoadingThreadProcessor);
}

void* PreloadManager::ThreadEntry(void* userData)
{
    static_cast<PreloadManager*>(userData)->ThreadLoop();
    return nullptr;
}

void PreloadManager::ThreadLoop()
{
    ManagedThreadAttach(m_ManagedDomain);
    m_ManagedDomain = nullptr;

    for (;;)
    {
        m_QueuedSemaphore.WaitForSignal();
        GetEngineEventCallbackTable().loadingThreadWoke.Invoke();
        if (m_Thread.IsQuitSignaled())
        {
            ManagedThreadDetach();
            return;
        }
        PerformNextOperation();
        NotifyLoadingProgress();
        if (BaseAllocator* temporary = GetMemoryManager().GetThreadTemporaryAllocator())
            temporary->Housekeeping(false);
    }
}

PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    MutexLock lock(m_QueueMutex);
    if (m_Queue.empty())
        return nullptr;
    size_t best = 0;
    int bestPriority = m_Queue[0]->GetPriority();
    for (size_t i = 1; i < m_Queue.size(); ++i)
    {
        const int priority = m_Queue[i]->GetPriority();
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = m_Queue[best];
    m_Queue.erase(m_Queue.begin() + best);
    m_InProgress.push_back(operation);
    return operation;
}

void PreloadManager::PerformNextOperation()
{
    PreloadManagerOperation* operation = TakeNextOperation();
    if (operation == nullptr)
        return;
    operation->Perform();
    const bool waitForIntegration = !operation->CanContinueBeforeIntegration();
    operation->m_LoadingThreadWaits = waitForIntegration;
    // From here on the main thread may integrate and release the operation.
    operation->SetStatus(PreloadManagerOperation::kStatusPerformed);
    NotifyLoadingProgress();
    if (waitForIntegration)
        m_IntegratedSemaphore.WaitForSignal();
}

void PreloadManager::NotifyLoadingProgress()
{
    {
        std::lock_guard<std::mutex> lock(m_ProgressMutex);
        ++m_ProgressCount;
    }
    m_ProgressChanged.notify_all();
}

uint64_t PreloadManager::LoadingProgressCount()
{
    std::lock_guard<std::mutex> lock(m_ProgressMutex);
    return m_ProgressCount;
}

void PreloadManager::WaitForLoadingProgress(uint64_t seen, double seconds)
{
    std::unique_lock<std::mutex> lock(m_ProgressMutex);
    m_ProgressChanged.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_ProgressCount != seen; });
}

bool PreloadManager::IntegrateFrontOperation(int flags, int budgetMs)
{
    const bool stopping = (flags & kIntegrateStopping) != 0;
    StartThreadIfNeeded(stopping);

    AsyncUploadService* uploads = GetAsyncUploadService();
    QualityLevelUploadSettings* quality = GetQualityLevelUploadSettings();
    if (uploads != nullptr && quality != nullptr)
        uploads->ServiceAsyncUploads(quality->GetAsyncUploadTimeSlice(), quality->GetAsyncUploadBufferSize());

    SubstanceSystem* substances = GetSubstanceSystem();
    if (substances != nullptr && substances->IsWorkInProgress())
        substances->MainThreadStep(stopping);

    // Only the main thread removes in-progress entries, so the front stays
    // valid (the manager's reference keeps it alive) outside the mutex.
    PreloadManagerOperation* operation = GetFrontInProgressOperation();
    if (operation == nullptr)
        return false;

    // Read before integrating: when it is already 1, everything the loading
    // thread produced is visible to this integration.
    const int32_t status = operation->GetStatus();
    // The time-sliced step may run code that integrates again (a synchronous
    // load started from a woken object): hold a reference so the operation
    // outlives a nested completion, and complete it only if it is still
    // the front entry afterwards.
    operation->AddRef();
    if (!operation->IntegrateTimeSliced(budgetMs))
    {
        operation->Release();
        return false;
    }

    const bool heldBack = (flags & (kIntegrateStopping | kIntegrateBlocking)) == 0 && !operation->GetAllowSceneActivation();
    if (status != PreloadManagerOperation::kStatusPerformed || heldBack)
    {
        operation->Release();
        return false;
    }

    {
        MutexLock lock(m_QueueMutex);
        if (m_InProgress.empty() || m_InProgress[0] != operation)
        {
            operation->Release();
            return false;
        }
        m_InProgress.erase(m_InProgress.begin());
    }

    operation->IntegrateMainThread();
    if (operation->m_LoadingThreadWaits)
        m_IntegratedSemaphore.Signal();

    operation->SetStatus(PreloadManagerOperation::kStatusDone);
    operation->InvokeCompletionCallbacks();
    // The manager's reference, then the one held across the integration.
    operation->Release();
    operation->Release();
    return true;
}

void PreloadManager::Update()
{
    bool mustComplete = false;
    {
        MutexLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete |= operation->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_InProgress)
            mustComplete |= operation->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        CompleteAllBlocking();
        return;
    }
    if (m_FixedFrames)
    {
        UpdateAtFixedFrame();
        return;
    }

    const int budget = GetIntegrationBudgetMs(m_Thread.GetPriority());
    const uint64_t start = GetMonotonicTicks();
    int remaining = budget;
    while (IntegrateFrontOperation(0, remaining))
    {
        remaining = budget - ElapsedWholeMilliseconds(start);
        if (remaining < 1)
            break;
    }
}

void PreloadManager::UpdateAtFixedFrame()
{
    for (;;)
    {
        const uint64_t seen = LoadingProgressCount();
        if (IntegrateFrontOperation(0, kUnlimitedBudget))
            continue;
        // Not integrated: the front is not performed yet, its integration
        // needs more of the loading thread, or the game holds it back.
        if (!HasPendingOperations() || IsHeldBackAndSettled())
            return;
        WaitForLoadingProgress(seen, kBlockingPollSeconds);
    }
}

bool PreloadManager::IsHeldBackAndSettled()
{
    MutexLock lock(m_QueueMutex);
    if (m_InProgress.empty())
        return false;
    PreloadManagerOperation* front = m_InProgress[0];
    if (front->GetStatus() != PreloadManagerOperation::kStatusPerformed || front->GetAllowSceneActivation())
        return false;
    bool allPerformed = true;
    for (PreloadManagerOperation* operation : m_InProgress)
    {
        if (operation->GetStatus() != PreloadManagerOperation::kStatusPerformed)
        {
            allPerformed = false;
            continue;
        }
        // Read after the status: set before it on the loading thread.
        if (operation->m_LoadingThreadWaits)
            return true;
    }
    return allPerformed && m_Queue.empty();
}

void PreloadManager::CompleteAllBlocking()
{
    const int previousPriority = m_Thread.GetPriority();
    m_Thread.SetPriority(kBlockingLoadingThreadPriority);
    while (HasPendingOperations())
    {
        // Woken as soon as the loading thread finishes a step; the limit only
        // covers work that signals nothing (objects a performing operation
        // streams to the main thread), which is looked at as often as before.
        const uint64_t seen = LoadingProgressCount();
        if (!IntegrateFrontOperation(kIntegrateBlocking, kUnlimitedBudget))
            WaitForLoadingProgress(seen, kBlockingPollSeconds);
    }
    m_Thread.SetPriority(previousPriority);
}

bool PreloadManager::IsFrontPerformedOrIdle()
{
    MutexLock lock(m_QueueMutex);
    if (m_InProgress.empty())
        return m_Queue.empty() || !m_Thread.IsRunning();
    return m_InProgress[0]->GetStatus() != PreloadManagerOperation::kStatusQueued;
}

void PreloadManager::WaitUntilFrontPerformed()
{
    StartThreadIfNeeded(false);
    // The loading thread sets the status before it notifies under the
    // progress mutex, so a status read here under that mutex cannot miss it.
    std::unique_lock<std::mutex> lock(m_ProgressMutex);
    m_ProgressChanged.wait(lock, [&] { return IsFrontPerformedOrIdle(); });
}

void PreloadManager::Stop()
{
    m_Thread.SignalQuit();
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    m_QueuedSemaphore.Signal();

    // Integrating what the thread took releases a thread that waits for it.
    while (m_Thread.IsRunning() || GetFrontInProgressOperation() != nullptr)
    {
        IntegrateFrontOperation(kIntegrateStopping, kUnlimitedBudget);
        // What that integration ran may have waited for an operation of its
        // own (a synchronous scene load from a script), which starts the
        // thread again with its quit flag cleared: ask it to quit once more.
        if (m_Thread.IsRunning() && !m_Thread.IsQuitSignaled())
        {
            m_Thread.SignalQuit();
            m_QueuedSemaphore.Signal();
        }
        Thread::Sleep(0.010);
    }

    m_Thread.WaitForExit(true);
    m_QueuedSemaphore.Reset();

    // Taken out before the callbacks run: a clean-up callback may queue a
    // new operation, which is discarded in the next round (none may stay
    // behind, or the destructor would leak it).
    for (;;)
    {
        dynamic_array<PreloadManagerOperation*> discarded(kMemDynamicArray);
        {
            MutexLock lock(m_QueueMutex);
            discarded.swap(m_Queue);
            m_Queue.clear_dealloc();
        }
        if (discarded.empty())
            break;
        for (PreloadManagerOperation* operation : discarded)
        {
            operation->CancelCompletionCallback();
            operation->Release();
        }
    }
    m_ManagedDomain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
    {
        s_PreloadManager = QUARN_NEW(PreloadManager, kMemManager)();
        s_PreloadManager->SetIntegrateAtFixedFrames(s_PreloadFixedFrames);
    }
    return *s_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return s_PreloadManager;
}

void SetPreloadManagerFixedFrames(bool fixed)
{
    s_PreloadFixedFrames = fixed;
    if (s_PreloadManager != nullptr)
        s_PreloadManager->SetIntegrateAtFixedFrames(fixed);
}

bool GetPreloadManagerFixedFrames()
{
    return s_PreloadFixedFrames;
}

void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void DestroyPreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    // Cleared only afterwards: clean-up callbacks run by the destructor's Stop
    // may still reach the manager they belong to.
    QUARN_DELETE(s_PreloadManager, kMemManager);
    s_PreloadManager = nullptr;
}
