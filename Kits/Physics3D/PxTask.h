#pragma once

// Tasks and the CPU dispatcher: how the kit's work reaches the host's
// threads. A scene cuts its step into tasks (broad phase, narrow-phase
// ranges, island building, island-solve ranges, the finish) and hands each
// to the host's dispatcher once every task it waits for has finished; the
// dispatcher runs it on any thread (run, then release) in any order the
// references allow. The host waits for a step through the completion task
// it passes to PxScene::simulate.
//
// A light task counts references: setContinuation gives it one (and one to
// its continuation), addReference another; when removeReference takes the
// last one, the task goes to its task manager's dispatcher. release (called
// by the dispatcher after run) removes the task's reference from its
// continuation, so a chain of tasks runs in order and a fan of tasks that
// share one continuation releases it once all of them have run.
//
// Threads: references may be added and removed from any thread; a task is
// run once per time its count reaches zero. A task may be set up again as
// soon as its run has returned, while the dispatcher still releases it.

#include <atomic>

#include "Kits/Physics3D/PxFoundation.h"

namespace physx
{
class PxTaskManager;

class PxBaseTask
{
public:
    PxBaseTask() : mTm(nullptr) {}
    virtual ~PxBaseTask() {}

    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual PxI32 getReference() const = 0;
    // Called by the dispatcher once run has returned.
    virtual void release() = 0;

    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxTaskManager* mTm;
};

class PxLightCpuTask : public PxBaseTask
{
public:
    PxLightCpuTask() : mCont(nullptr), mRefCount(0) {}
    ~PxLightCpuTask() override { mTm = nullptr; }

    // The task joins tm with one reference; a continuation gets one more
    // reference, removed when this task is released.
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation);
    // The same with the continuation's task manager.
    void setContinuation(PxBaseTask* continuation);
    PxBaseTask* getContinuation() const { return mCont.load(std::memory_order_acquire); }

    void addReference() override;
    void removeReference() override;
    PxI32 getReference() const override;
    void release() override;

protected:
    std::atomic<PxBaseTask*> mCont;
    std::atomic<PxI32> mRefCount;
};

// The host's threads. submitTask may be called from any thread, also from
// inside a running task; the dispatcher runs the task (task.run(), then
// task.release()) on a thread of its choice, possibly before submitTask
// returns.
class PxCpuDispatcher
{
public:
    virtual void submitTask(PxBaseTask& task) = 0;
    // The number of threads that may run tasks at once (0: only the
    // submitting threads); the kit cuts its work into as many ranges.
    virtual PxU32 getWorkerCount() const = 0;
    virtual ~PxCpuDispatcher() {}
};

// One per scene: hands tasks whose references are gone to the dispatcher.
class PxTaskManager
{
public:
    static PxTaskManager* createTaskManager(PxCpuDispatcher* dispatcher);
    void release();

    PxCpuDispatcher* getCpuDispatcher() const { return mDispatcher; }
    void setCpuDispatcher(PxCpuDispatcher& dispatcher) { mDispatcher = &dispatcher; }

    // A task whose last reference went: to the dispatcher, or run and
    // released on this thread when there is none.
    void submitReadyTask(PxBaseTask& task);

    // Use createTaskManager: the manager's memory comes from the kit's allocator.
    explicit PxTaskManager(PxCpuDispatcher* dispatcher) : mDispatcher(dispatcher) {}

private:
    PxCpuDispatcher* mDispatcher;
};
}  // namespace physx
