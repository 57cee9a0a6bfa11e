/*
 * Connects the physics kit to the engine's memory, log and job queue, and gives mesh cooking a
 * byte stream in memory. The kit calls the allocator, error stream and dispatcher through
 * function-local statics that are built on first use. A step runs through submitTask, which turns
 * each kit task into an engine job, and ends when the completion task sets its flag and
 * WaitHelping sees it. MemoryStream stands apart and shares nothing with the step.
 */
#include "Runtime/Physics/PhysicsKitGlue.h"

#include <cstring>
#include <string>
#include <thread>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

using namespace physx;

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    return MallocLabeled(size, 16, kMemPhysics);
}

void NovodexAllocator::deallocate(void* ptr)
{
    if (ptr != nullptr)
        FreeLabeled(ptr, kMemPhysics);
}

void ErrorStream::reportError(PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    switch (code)
    {
        case PxErrorCode::eDEBUG_WARNING:
        case PxErrorCode::ePERF_WARNING: return;
        case PxErrorCode::eDEBUG_INFO: LogOnce(message != nullptr ? message : "", kLogModeLog, 0); return;
        default: DebugLog(message != nullptr ? message : "", 0, file != nullptr ? file : "", line, kLogModeError); return;
    }
}

namespace
{
// Releasing the task tells the kit that it is finished and lets dependent tasks start, so it must
// come after run. The pointer is not used again after that.
void RunKitTask(void* data)
{
    PxBaseTask* task = static_cast<PxBaseTask*>(data);
    task->run();
    task->release();
}
}  // namespace

void PhysxJobDispatcher::submitTask(PxBaseTask& task)
{
    // The kit's task graph orders the tasks; no fence is kept.
    JobFence fence;
    ScheduleJob(fence, &RunKitTask, &task, 1);
}

PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    return GetJobQueueThreadCount();
}

// The flag is cleared before setContinuation arms the task. The reference taken there keeps the
// task from running until the caller's removeReference, so a relaxed store is enough.
void CompletionTask::Prepare(PxScene& scene)
{
    m_Scene = &scene;
    m_Done.store(false, std::memory_order_relaxed);
    setContinuation(*scene.getTaskManager(), nullptr);
}

void CompletionTask::WaitHelping()
{
    JobQueue* queue = GetJobQueue();
    while (!IsDone())
    {
        // Yields only when there is no queue or no job was run, so the waiting thread also works
        // off the jobs the step depends on.
        if (queue == nullptr || !queue->RunOneJob())
            std::this_thread::yield();
    }
}

NovodexAllocator& GetNovodexAllocator()
{
    static NovodexAllocator allocator;
    return allocator;
}

ErrorStream& GetPhysicsErrorStream()
{
    static ErrorStream stream;
    return stream;
}

PhysxJobDispatcher& GetPhysxJobDispatcher()
{
    static PhysxJobDispatcher dispatcher;
    return dispatcher;
}

CompletionTask& GetPhysicsCompletionTask()
{
    static CompletionTask task;
    return task;
}

CompletionTask& GetClothCompletionTask()
{
    static CompletionTask task;
    return task;
}

MemoryStream::MemoryStream(uint8_t* data, uint32_t size) : m_Data(data), m_Owns(data == nullptr), m_Capacity(size)
{
    if (m_Owns)
        m_Data = static_cast<uint8_t*>(MallocLabeled(size > 0 ? size : 1, 16, kMemFile));
}

MemoryStream::~MemoryStream()
{
    if (m_Owns)
        FreeLabeled(m_Data, kMemFile);
}

PxU32 MemoryStream::write(const void* source, PxU32 count)
{
    // An exact fit grows too. From capacity 0, writing 10 bytes gives 4096; writing 5000 more adds
    // 10000, giving 14096.
    if (m_Written + count >= m_Capacity)
    {
        const uint32_t growth = count <= 4096 ? 4096 : 2 * count;
        uint8_t* grown = static_cast<uint8_t*>(MallocLabeled(m_Capacity + growth, 16, kMemFile));
        if (m_Written > 0)
            std::memcpy(grown, m_Data, m_Written);
        // A caller's buffer that is outgrown is copied and left to the caller; from then on the
        // stream owns its memory.
        if (m_Owns)
            FreeLabeled(m_Data, kMemFile);
        m_Data = grown;
        m_Owns = true;
        m_Capacity += growth;
    }
    if (count > 0)
        std::memcpy(m_Data + m_Written, source, count);
    m_Written += count;
    return count;
}

PxU32 MemoryStream::read(void* destination, PxU32 count)
{
    // An owned buffer holds only what was written; beyond it lie bytes
    // never set. A caller's buffer is readable to its end.
    const uint32_t end = m_Owns ? m_Written : m_Capacity;
    const uint32_t left = end > m_ReadPosition ? end - m_ReadPosition : 0;
    const uint32_t n = count < left ? count : left;
    if (n > 0)
        std::memcpy(destination, m_Data + m_ReadPosition, n);
    m_ReadPosition += n;
    return n;
}
