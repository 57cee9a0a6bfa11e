// The asynchronous texture upload manager: textures whose pixels stay in a
// resource file queue an upload request (loading thread or main thread); the
// manager reads the bytes into a staging ring through the asynchronous read
// manager (at most 32 reads in flight), converts them in a job when the
// request asks for it, and uploads them through the texture layer within a
// time budget per call. The ring exists only while uploads are pending.
//
// ProcessUploads and WaitForUpload run on the thread that owns the device
// (the base GfxDevice's ServiceAsyncUploads and WaitAsyncUpload call them);
// requests are acquired and queued from any thread.
//
// One instance exists between CreateAsyncUploadManager and
// DestroyAsyncUploadManager; it is installed as the loading code's
// AsyncResourceUploader, and the device's upload servicing as its
// AsyncUploadService.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/AsyncUploadRequest.h"
#include "Runtime/Serialize/Loading/AsyncReadRequest.h"
#include "Runtime/Serialize/Loading/LoadingServices.h"

class AtomicQueue;
class AtomicStack;
struct AtomicNode;

// The staging ring: one contiguous block; allocations are released in the
// order they were made.
class UploadRing
{
public:
    UploadRing() = default;
    ~UploadRing();
    UploadRing(const UploadRing&) = delete;
    UploadRing& operator=(const UploadRing&) = delete;

    // A block of bufferSize bytes (16-byte aligned) of which capacity are
    // used. False when it cannot be had (the ring is then empty).
    bool Create(uint32_t capacity, uint32_t bufferSize, MemoryLabel label);
    // Over a buffer owned by the caller.
    void Adopt(uint8_t* buffer, uint32_t capacity);
    void Free();

    // Null when the bytes do not fit.
    uint8_t* Allocate(uint32_t bytes);
    void Release(uint32_t bytes);

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_Read; }
    uint32_t GetWritePosition() const { return m_Write; }
    bool IsWrapped() const { return m_Wrapped != 0; }
    const uint8_t* GetBuffer() const { return m_Buffer; }

private:
    uint8_t* m_Buffer = nullptr;
    bool m_OwnsBuffer = false;
    MemoryLabel m_Label = kMemGfxDevice;
    uint32_t m_Capacity = 0;
    uint32_t m_Read = 0;
    uint32_t m_Write = 0;
    uint32_t m_Wrapped = 0;
    uint32_t m_WrapPoint = 0;
};

class AsyncUploadManager final : public AsyncResourceUploader
{
public:
    enum
    {
        kReadSlotCount = 32,
        kPrefilledEntries = 32,
    };

    AsyncUploadManager();
    // Waits for reads and conversions still in flight; queued requests are
    // dropped (their generation moves on).
    ~AsyncUploadManager() override;
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // A request from the free list (a new one when the list is empty), its
    // contents reset. Any thread.
    AsyncUploadRequest* AcquireUploadCommand();
    // Queues a filled request and answers the generation the caller waits
    // on. Any thread.
    uint32_t QueueUploadCommand(AsyncUploadRequest& request);
    // True while the request still carries that generation.
    static bool IsUploadPending(const AsyncUploadRequest* request, uint32_t generation);
    // A texture read by the loading thread queues its upload through the
    // texture layer; (null, 0) for anything else.
    void QueueUploadForLoadedObject(Object& object, AsyncUploadRequest*& outRequest, uint32_t& outGeneration);

    // Collects finished reads, uploads ready requests while the time slice
    // lasts, resizes or frees the ring and starts new reads.
    void ProcessUploads(GfxDevice& device, int timeSliceMs, int ringSizeMB);
    // Processes until the request's generation has moved on. False when the
    // request is not in the manager's hands (never queued), so it never
    // would.
    bool WaitForUpload(GfxDevice& device, AsyncUploadRequest* request, uint32_t generation, int ringSizeMB);

    // AsyncResourceUploader (the loading code's view).
    void GetPendingUpload(Object& object, uint64_t& outHandle, uint64_t& outFence) override;
    bool IsUploadComplete(uint64_t handle, uint64_t fence) override;

    // State, for tests and statistics.
    uint32_t GetIssuedCount() const { return m_IssuedCount; }
    uint32_t GetFinishedCount() const { return m_FinishedCount; }
    uint32_t GetQueuedCount() const { return m_QueuedCount.load(std::memory_order_acquire); }
    uint32_t GetRingCapacity() const { return m_Ring.GetCapacity(); }
    uint32_t GetRequiredSize() const { return m_RequiredSize; }
    uint32_t GetLargestCapacity() const { return m_LargestCapacity; }
    bool HasHeldBackRequest() const { return m_HeldBack != nullptr; }

private:
    void CollectFinishedReads();
    void UploadReadyRequests(GfxDevice& device, uint64_t startTicks, uint64_t budgetNs);
    void UpdateRing(int ringSizeMB);
    void IssueReads();
    // Generation + 1 (skipping 0), record back to its free list.
    void CompleteRequest(AsyncUploadRequest& request);
    void StartConversion(AsyncUploadRequest& request);
    AtomicNode* AcquireNode(AtomicStack& pool);
    static void ConversionJob(void* userData);

    uint32_t m_IssuedCount;
    uint32_t m_FinishedCount;
    std::atomic<uint32_t> m_QueuedCount;
    uint32_t m_RequiredSize;
    uint32_t m_LargestCapacity;
    uint32_t m_NextSlotToStart;
    uint32_t m_NextSlotToFinish;
    AtomicQueue* m_RequestQueue;
    AtomicQueue* m_ReadyQueue;
    AtomicNode* m_HeldBack;
    AsyncReadRequest m_Slots[kReadSlotCount];
    AsyncUploadRequest* m_SlotRequests[kReadSlotCount];
    UploadRing m_Ring;
    AtomicStack* m_RequestNodePool;
    AtomicStack* m_ReadyNodePool;
    AtomicStack* m_RequestPool;
    // Every request record ever made (freed with the manager).
    std::atomic<AsyncUploadRequest*> m_AllRequests;
};

// Engine start-up and shut-down (main thread, no load in flight). Create
// does nothing when an instance exists.
void CreateAsyncUploadManager();
void DestroyAsyncUploadManager();
// Null outside Create/Destroy.
AsyncUploadManager* GetAsyncUploadManager();

// Once a frame (the player loop): the global device services the uploads
// with the current quality level's "asyncUploadTimeSlice" and
// "asyncUploadBufferSize" (2 ms and 4 MB while no quality settings are
// loaded). Nothing without a device.
void ServiceAsyncUploadsForFrame();
