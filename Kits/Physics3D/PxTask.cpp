/*
 * Counts each task's references and, when the last one goes, hands the task to its manager, which
 * passes it to the dispatcher or runs it on the spot. Releasing a finished task drops the
 * reference it holds on its continuation, which is how one stage starts the next.
 */
#include "Kits/Physics3D/PxTask.h"

#include "Kits/Physics3D/KitPrivate.h"

namespace physx
{
void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
{
    mTm = &tm;
    // This first reference belongs to the caller, so the task cannot start until the caller's own
    // removeReference, however many others come and go meanwhile.
    mRefCount.store(1, std::memory_order_relaxed);
    mCont.store(continuation, std::memory_order_release);
    if (continuation != nullptr)
        continuation->addReference();
}

void PxLightCpuTask::setContinuation(PxBaseTask* continuation)
{
    if (continuation == nullptr || continuation->getTaskManager() == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxLightCpuTask::setContinuation: the continuation has no task manager");
        return;
    }
    setContinuation(*continuation->getTaskManager(), continuation);
}

void PxLightCpuTask::addReference()
{
    mRefCount.fetch_add(1, std::memory_order_relaxed);
}

void PxLightCpuTask::removeReference()
{
    // The last reference hands the task on: everything done before each
    // removal happens before the task runs.
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (mTm == nullptr)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxLightCpuTask::removeReference: \"%s\" has no task manager", getName());
        return;
    }
    mTm->submitReadyTask(*this);
}

PxI32 PxLightCpuTask::getReference() const
{
    return mRefCount.load(std::memory_order_acquire);
}

void PxLightCpuTask::release()
{
    PxBaseTask* continuation = mCont.load(std::memory_order_acquire);
    if (continuation != nullptr)
        continuation->removeReference();
}

PxTaskManager* PxTaskManager::createTaskManager(PxCpuDispatcher* dispatcher)
{
    return kit::New<PxTaskManager>("PxTaskManager", dispatcher);
}

void PxTaskManager::release()
{
    kit::Delete(this);
}

void PxTaskManager::submitReadyTask(PxBaseTask& task)
{
    if (mDispatcher != nullptr)
    {
        mDispatcher->submitTask(task);
        return;
    }
    // Without a dispatcher, release may drop the continuation's last reference and run it inside
    // this call, so a chain of tasks nests on the stack.
    task.run();
    task.release();
}
}  // namespace physx
