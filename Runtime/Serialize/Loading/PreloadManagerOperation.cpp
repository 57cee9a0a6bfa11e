/*
 * Implements both halves of a load or unload job: Perform on the loading thread, then integration
 * on the main thread. A load's Perform fills the integration queue through OnObjectLoaded while
 * objects are read, and has the persistent manager add the remaining ones at the end;
 * IntegrateTimeSliced then drains that queue and IntegrateMainThread frees it. The unused-asset
 * operation leaves Perform empty and does its work on the main thread while the loading thread
 * waits. Status, priority and progress go through atomics because the two threads share them.
 */
#include "Runtime/Serialize/Loading/PreloadManagerOperation.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Serialize/Loading/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/Loading/LoadingServices.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

PreloadManagerOperation::PreloadManagerOperation()
    : m_Status(kStatusQueued), m_Priority(0), m_Progress(0.0f), m_LoadingThreadWaits(false)
{
}

PreloadManagerOperation::~PreloadManagerOperation()
{
}

bool PreloadManagerOperation::IsDone()
{
    return GetStatus() == kStatusDone;
}

float PreloadManagerOperation::GetProgress()
{
    float progress;
    if (m_PublishedProgress.Read(progress))
        return progress;
    // The generic builtin, because the _n forms used for the integer fields do not take a float.
    __atomic_load(&m_Progress, &progress, __ATOMIC_RELAXED);
    return progress;
}

int PreloadManagerOperation::GetPriority()
{
    return __atomic_load_n(&m_Priority, __ATOMIC_RELAXED);
}

void PreloadManagerOperation::SetPriority(int priority)
{
    __atomic_store_n(&m_Priority, priority, __ATOMIC_RELAXED);
}

bool PreloadManagerOperation::IntegrateTimeSliced(int)
{
    return true;
}

void PreloadManagerOperation::IntegrateMainThread()
{
}

bool PreloadManagerOperation::MustCompleteNextFrame()
{
    return false;
}

bool PreloadManagerOperation::CanContinueBeforeIntegration()
{
    return true;
}

int32_t PreloadManagerOperation::GetStatus() const
{
    // Acquire pairs with the store in SetStatus: a main thread that reads kStatusPerformed also
    // sees the queue records Perform wrote before it.
    return __atomic_load_n(&m_Status, __ATOMIC_ACQUIRE);
}

void PreloadManagerOperation::SetStatus(int32_t status)
{
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    __atomic_store_n(&m_Status, status, __ATOMIC_SEQ_CST);
}

void PreloadManagerOperation::SetProgress(float progress)
{
    // Stored before the published counts are cleared, so the value GetProgress falls back to is
    // already written.
    __atomic_store(&m_Progress, &progress, __ATOMIC_RELAXED);
    m_PublishedProgress.Clear();
}

// --- LoadOperation

LoadOperation::LoadOperation() : m_ObjectsToLoad(kMemThread)
{
}

LoadOperation::~LoadOperation()
{
    m_IntegrationQueue.FreeAll();
}

void LoadOperation::Perform()
{
    if (SubstanceSystem* substances = GetSubstanceSystem())
        substances->IncrementLoadCounter();

    LoadProgress progress;
    progress.published = GetPublishedProgress();
    // Reading accounts for progress up to 0.9; the step to 1.0 is made below, once the hand-over
    // is finished.
    progress.span = 0.9f;
    progress.totalCount = static_cast<float>(m_ObjectsToLoad.size());
    progress.loadedCount = 0.0f;
    // OnObjectLoaded casts this pointer back from void*, so it must stay the address of a
    // LoadedObjectIntegrationQueue.
    progress.callbacks.emplace_back(&OnObjectLoaded, &m_IntegrationQueue);

    if (PersistentManager* persistent = GetPersistentManagerPtr())
    {
        persistent->LoadObjects(m_ObjectsToLoad.data(), m_ObjectsToLoad.size(), progress);
        persistent->QueueLoadedObjectsForIntegration(m_IntegrationQueue);
    }

    m_ObjectsToLoad.clear_dealloc();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int budgetMs)
{
    // The substance system is asked only once the queue is drained, so an empty queue alone does
    // not complete a load while that system is working.
    if (!m_IntegrationQueue.Drain(budgetMs))
        return false;
    if (SubstanceSystem* substances = GetSubstanceSystem())
        return !substances->IsWorkInProgress();
    return true;
}

void LoadOperation::IntegrateMainThread()
{
    m_IntegrationQueue.FreeAll();
}

void OnObjectLoaded(Object& object, void* integrationQueue)
{
    LoadedObjectIntegrationQueue& queue = *static_cast<LoadedObjectIntegrationQueue*>(integrationQueue);
    uint64_t handle = 0;
    uint64_t fence = 0;
    if (AsyncResourceUploader* uploader = GetAsyncResourceUploader())
        uploader->GetPendingUpload(object, handle, fence);

    const InstanceID id = object.GetInstanceID();
    // A fence still at 0 means no upload is pending. The return skips the note to the persistent
    // manager, so the hand-over may queue this object as well.
    if (fence != 0)
    {
        queue.PushUpload(handle, fence, id);
        return;
    }
    // An object of another class, or one whose push failed, is not noted as queued and is left to
    // the hand-over.
    if (!queue.IntegratesClass(object.GetClassID()) || !queue.PushPlain(id))
        return;
    // The hand-over at the load's end need not queue the object again.
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->NoteQueuedForIntegration(id);
}

// --- UnloadUnusedAssetsOperation

UnloadUnusedAssetsOperation::UnloadUnusedAssetsOperation(bool includeManagedReferences)
    : m_IncludeManagedReferences(includeManagedReferences)
{
}

void UnloadUnusedAssetsOperation::Perform()
{
}

bool UnloadUnusedAssetsOperation::CanContinueBeforeIntegration()
{
    return false;
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // Here rather than on the loading thread, which got to this operation
    // as soon as the load before it was read: which files that load's
    // integration opened, and where the line falls among the main thread's,
    // would otherwise depend on how far the main thread had got.
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->CloseIdleSerializedFiles();
    UnloadUnusedAssets(m_IncludeManagedReferences);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeManagedReferences)
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation(includeManagedReferences);
    // The manager takes a reference of its own here, so the creator's stays valid for the caller
    // to release.
    GetPreloadManager().QueueOperation(operation);
    return operation;
}
