/*
 * Destroys objects in batches, on a worker thread when one runs and otherwise on the calling
 * thread. Beginning a batch reserves pointer slots, either directly in the worker's queue or in a
 * temporary allocation; adding fills them; committing unregisters the objects and then publishes
 * the slots or destroys the objects on the spot. The batch remembers which way it went, so the
 * thread has to stay up from the begin of a queued batch to its commit.
 */
#include "Runtime/Serialize/BatchDelete.h"

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedByteQueue.h"

namespace
{
struct BatchDeleteThread
{
    Thread thread;
    ThreadedByteQueue queue;
};

BatchDeleteThread* s_DeleteThread = nullptr;
BatchDeleteListener s_Listener = nullptr;
void* s_ListenerData = nullptr;

void* BatchDeleteThreadMain(void* userData)
{
    ThreadedByteQueue& queue = static_cast<BatchDeleteThread*>(userData)->queue;
    for (;;)
    {
        int32_t count = 0;
        queue.ReadValueType(count);
        if (count == 0)
        {
            queue.ReleaseRead();
            break;
        }
        // Size and alignment must match the write in BeginDeleteBatch, or the two sides would
        // disagree on where the pointers lie.
        Object* const* objects = static_cast<Object* const*>(
            queue.GetReadDataPointer(count * static_cast<int32_t>(sizeof(Object*)), 8));
        for (int32_t i = 0; objects != nullptr && i < count; ++i)
        {
            // Null marks an ID without a live object or a slot that was never filled.
            if (objects[i] != nullptr)
                DestroyUnregisteredObject(objects[i]);
        }
        // Released only after the loop, because objects points into the queue's own storage.
        queue.ReleaseRead();
    }
    return nullptr;
}

void StopBatchDeleteThreadAtProcessEnd(void*)
{
    StopBatchDeleteThread();
}

// A process that ends without the player's shut-down (a test program whose
// engine stays up) stops the thread among the first runtime clean-ups: after
// the loading thread's (order 100000), before the managed runtime's (90000)
// and every clean-up of the object core, message and pool tables below it,
// which objects still being destroyed on the thread would use.
[[maybe_unused]] const int s_StopsAtProcessEnd =
    RegisterRuntimeInitCleanupStatic(0, nullptr, &StopBatchDeleteThreadAtProcessEnd, kBatchDeleteCleanupOrder, nullptr);
}  // namespace

void StartBatchDeleteThread()
{
    if (s_DeleteThread != nullptr)
        return;
    s_DeleteThread = QUARN_NEW(BatchDeleteThread, kMemGarbageCollector)();
    // The queue has to exist before Run, since the thread starts reading from it at once.
    s_DeleteThread->queue.Create(ThreadedByteQueue::kModeThreaded, kBatchDeleteQueueSize);
    s_DeleteThread->thread.SetName("BatchDeleteObjects");
    s_DeleteThread->thread.SetPriority(1);
    s_DeleteThread->thread.Run(&BatchDeleteThreadMain, s_DeleteThread, 0, -1);
    if (!s_DeleteThread->thread.IsRunning())
    {
        // Without a running thread the pointer goes back to null, which sends later batches down
        // the calling-thread path.
        QUARN_DELETE(s_DeleteThread, kMemGarbageCollector);
        s_DeleteThread = nullptr;
        return;
    }
    // Stopped again before memory shut-down for a thread started after the
    // runtime clean-ups ran.
    static bool s_StopsBeforeMemoryShutdown = AddBeforeMemoryShutdownCallback(&StopBatchDeleteThread);
    (void)s_StopsBeforeMemoryShutdown;
}

void StopBatchDeleteThread()
{
    // Both the process-end clean-up and the memory shut-down callback may get here; the second
    // finds null and returns.
    if (s_DeleteThread == nullptr)
        return;
    // The marker queues up behind batches already committed, so their objects are still destroyed
    // before the thread leaves its loop.
    s_DeleteThread->queue.WriteValueType<int32_t>(0);
    s_DeleteThread->queue.CommitWrite();
    // The worker uses the queue until it exits, so the wait must come before Destroy and the
    // delete.
    s_DeleteThread->thread.WaitForExit(false);
    s_DeleteThread->queue.Destroy();
    QUARN_DELETE(s_DeleteThread, kMemGarbageCollector);
    s_DeleteThread = nullptr;
}

bool IsBatchDeleteThreadRunning()
{
    return s_DeleteThread != nullptr;
}

void BeginDeleteBatch(DeleteBatch& batch, int32_t size)
{
    if (size > kMaxBatchDeleteObjects)
        size = kMaxBatchDeleteObjects;
    if (size < 0)
        size = 0;
    batch.reserved = size;
    batch.count = 0;
    // A count of 0 is the thread's end marker: an empty batch never goes out.
    batch.queued = s_DeleteThread != nullptr && size > 0;
    const int32_t bytes = size * static_cast<int32_t>(sizeof(Object*));
    if (batch.queued)
    {
        ThreadedByteQueue& queue = s_DeleteThread->queue;
        // The count goes out before any slot is filled, so it is the reserved size and not the
        // number of objects added later.
        queue.WriteValueType<int32_t>(size);
        batch.objects = static_cast<Object**>(queue.GetWriteDataPointer(bytes, 8));
    }
    else
    {
        batch.objects = size > 0 ? static_cast<Object**>(QUARN_MALLOC(kMemTempAlloc, bytes)) : nullptr;
    }
}

bool AddToDeleteBatch(DeleteBatch& batch, Object* object)
{
    // A null object is accepted and uses up a slot like any other.
    if (batch.count >= batch.reserved || batch.objects == nullptr)
        return false;
    batch.objects[batch.count++] = object;
    return true;
}

void CommitDeleteBatch(DeleteBatch& batch)
{
    // Nothing was reserved: a batch of size 0, or one already committed and reset.
    if (batch.reserved == 0 && !batch.queued)
        return;
    {
        GlobalObjectMutexLock lock;
        for (int32_t i = 0; i < batch.count; ++i)
        {
            if (batch.objects[i] != nullptr)
                Object::UnregisterInstance(batch.objects[i]);
        }
        // The worker reads reserved pointers, not count, and unfilled slots hold no defined value.
        // With 10 reserved and 7 added, slots 7 to 9 become null here.
        for (int32_t i = batch.count; i < batch.reserved; ++i)
            batch.objects[i] = nullptr;
    }
    if (s_Listener != nullptr)
        s_Listener(batch.reserved, s_ListenerData);

    if (batch.queued)
    {
        // From here the worker may destroy the objects at any moment, so unregistering has to be
        // finished and the slots must not be touched again.
        s_DeleteThread->queue.CommitWrite();
    }
    else
    {
        for (int32_t i = 0; i < batch.count; ++i)
        {
            if (batch.objects[i] != nullptr)
                DestroyUnregisteredObject(batch.objects[i]);
        }
        QUARN_FREE(kMemTempAlloc, batch.objects);
    }
    batch = DeleteBatch();
}

void DeleteObjectsBatched(const InstanceID* ids, size_t count)
{
    while (count > 0)
    {
        // 600 IDs go out as batches of 256, 256 and 88. As k never exceeds the limit, the batch
        // reserves exactly k slots.
        const int32_t k = count < kMaxBatchDeleteObjects ? static_cast<int32_t>(count) : kMaxBatchDeleteObjects;
        DeleteBatch batch;
        BeginDeleteBatch(batch, k);
        for (int32_t i = 0; i < k; ++i)
            AddToDeleteBatch(batch, Object::IDToPointer(ids[i]));
        CommitDeleteBatch(batch);
        ids += k;
        count -= static_cast<size_t>(k);
    }
}

void SetBatchDeleteListener(BatchDeleteListener listener, void* userData)
{
    s_Listener = listener;
    s_ListenerData = userData;
}
