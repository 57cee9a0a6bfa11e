// PreloadManagerOperation: the base of every asynchronous load or unload job
// the preload manager runs. Its work is split in two: Perform runs on the
// loading thread, then the main thread integrates the result a little each
// frame (IntegrateTimeSliced) and finishes it once (IntegrateMainThread).
//
// Status: 0 queued or being performed, 1 performed on the loading thread,
// 2 done (integrated on the main thread). Each change is preceded by a full
// memory barrier so that the side reading the new status also sees the work
// behind it.
//
// LoadOperation reads a list of objects on the loading thread and integrates
// them on the main thread through its integration queue;
// UnloadUnusedAssetsOperation closes idle files on the loading thread and
// runs the unused-asset collection on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/Serialize/Loading/LoadedObjectIntegrationQueue.h"
#include "Runtime/Serialize/Loading/PublishedLoadProgress.h"

class Object;

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum : int32_t
    {
        kStatusQueued = 0,
        kStatusPerformed = 1,
        kStatusDone = 2,
    };

    PreloadManagerOperation();
    ~PreloadManagerOperation() override;

    bool IsDone() override;
    float GetProgress() override;
    int GetPriority() override;
    void SetPriority(int priority) override;

    // Loading thread.
    virtual void Perform() = 0;
    // Main thread, every integration attempt until it returns true (also
    // while Perform may still be running); budgetMs bounds the work.
    virtual bool IntegrateTimeSliced(int budgetMs);
    // Main thread, once, after the operation was performed and integrated.
    virtual void IntegrateMainThread();
    // True makes the next PreloadManager::Update complete everything pending.
    virtual bool MustCompleteNextFrame();
    // False makes the loading thread wait after Perform until the main
    // thread has run IntegrateMainThread.
    virtual bool CanContinueBeforeIntegration();

    int32_t GetStatus() const;
    void SetStatus(int32_t status);
    // Also ends the reporting of a load's published counts.
    void SetProgress(float progress);
    // Where a load on the loading thread leaves its counts; GetProgress
    // reports them until the next SetProgress.
    PublishedLoadProgress* GetPublishedProgress() { return &m_PublishedProgress; }

private:
    friend class PreloadManager;

    int32_t m_Status;
    int32_t m_Priority;
    float m_Progress;
    PublishedLoadProgress m_PublishedProgress;
    // What CanContinueBeforeIntegration answered on the loading thread: the
    // main thread signals the loading thread after integration exactly when
    // the loading thread waits for it, whatever a second call would answer.
    bool m_LoadingThreadWaits;
};

class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();
    ~LoadOperation() override;

    // Filled by the creator before queuing; freed by Perform.
    dynamic_array<InstanceID>& GetObjectsToLoad() { return m_ObjectsToLoad; }
    LoadedObjectIntegrationQueue& GetIntegrationQueue() { return m_IntegrationQueue; }

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;

private:
    dynamic_array<InstanceID> m_ObjectsToLoad;
    LoadedObjectIntegrationQueue m_IntegrationQueue;
};

// The per-object callback of a load (a LoadProgress callback), on the
// loading thread: objects with a pending graphics upload go to the upload
// queue, animation clips, textures and meshes to the plain queue.
// integrationQueue is the LoadedObjectIntegrationQueue*.
void OnObjectLoaded(Object& object, void* integrationQueue);

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(bool includeManagedReferences);

    // Nothing on the loading thread: the operations queued before this one
    // may still be integrating on the main thread when it gets here.
    void Perform() override;
    // The collection must not overlap further loading.
    bool CanContinueBeforeIntegration() override;
    // Once the operations queued before it are integrated (they leave the
    // in-progress list in order): closes the serialized files nothing keeps
    // open, then runs the unused-asset collection, while the loading thread
    // waits.
    void IntegrateMainThread() override;

    bool GetIncludeManagedReferences() const { return m_IncludeManagedReferences; }

private:
    bool m_IncludeManagedReferences;
};

// Creates the operation and queues it with the preload manager; the caller
// owns the returned reference and releases it when done with the handle.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeManagedReferences);
