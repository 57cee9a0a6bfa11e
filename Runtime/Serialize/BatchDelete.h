// Batched destruction of objects off the main thread. Objects are taken out
// of the instance-ID map on the calling thread (under the global object
// lock), so nothing can find them any more, and are handed in batches of at
// most kMaxBatchDeleteObjects pointers to the "BatchDeleteObjects" thread,
// which runs their destructors and frees them.
//
// Queue format, repeated: SInt32 count; padding to 8; count object pointers
// (null allowed). A count of 0 ends the thread.
//
// While the thread is not running (tools, tests, before start-up) a
// committed batch is destroyed on the calling thread instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class Object;

enum : int32_t
{
    kMaxBatchDeleteObjects = 256,
    kBatchDeleteQueueSize = 0x100000,
};

// One batch being filled. Slots not filled by commit time are sent as null.
struct DeleteBatch
{
    Object** objects = nullptr;
    int32_t reserved = 0;
    int32_t count = 0;
    bool queued = false;
};

void StartBatchDeleteThread();
// Sends the end marker, waits for the thread to finish what it was given and
// destroys it.
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();
// The order of the runtime clean-up that stops the thread at process end.
constexpr int kBatchDeleteCleanupOrder = 95000;

// Reserves min(size, kMaxBatchDeleteObjects) slots.
void BeginDeleteBatch(DeleteBatch& batch, int32_t size);
// False when the batch is full (commit and begin another).
bool AddToDeleteBatch(DeleteBatch& batch, Object* object);
// Unregisters the batch's objects under the global object lock and hands
// them to the thread.
void CommitDeleteBatch(DeleteBatch& batch);

// Unregisters the live objects among the IDs and queues their destruction.
void DeleteObjectsBatched(const InstanceID* ids, size_t count);

// Called on the committing thread with each committed batch's slot count;
// for diagnostics and tests. Null removes it.
typedef void (*BatchDeleteListener)(int32_t batchSize, void* userData);
void SetBatchDeleteListener(BatchDeleteListener listener, void* userData);
