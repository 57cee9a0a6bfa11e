#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/TicksToNanoseconds.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Services/QualitySettings.h"

namespace
{
std::atomic<AsyncUploadTextureLayer*> s_TextureLayer{nullptr};
AsyncUploadManager* s_Manager = nullptr;

uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t v = value > 1 ? value - 1 : 0;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// The device's upload servicing, as the preload manager drives it.
class DeviceUploadService final : public AsyncUploadService
{
public:
    void ServiceAsyncUploads(int32_t timeSliceMs, int32_t bufferSizeMB) override
    {
        if (HasGfxDevice())
            GetGfxDevice().ServiceAsyncUploads(timeSliceMs, bufferSizeMB);
    }
};
DeviceUploadService s_DeviceUploadService;

// The upload settings of the quality level in force, for the preload
// manager (the player's defaults while no quality settings are loaded).
class QualityUploadSettings final : public QualityLevelUploadSettings
{
public:
    int32_t GetAsyncUploadTimeSlice() override
    {
        QualitySettings* quality = GetQualitySettingsPtr();
        return quality != nullptr ? quality->GetCurrent().asyncUploadTimeSlice : 2;
    }
    int32_t GetAsyncUploadBufferSize() override
    {
        QualitySettings* quality = GetQualitySettingsPtr();
        return quality != nullptr ? quality->GetCurrent().asyncUploadBufferSize : 4;
    }
};
QualityUploadSettings s_QualityUploadSettings;

constexpr uint32_t kMaxRingSize = 1u << 31;
}  // namespace

AsyncUploadTextureLayer* SetAsyncUploadTextureLayer(AsyncUploadTextureLayer* layer)
{
    return s_TextureLayer.exchange(layer, std::memory_order_acq_rel);
}

AsyncUploadTextureLayer* GetAsyncUploadTextureLayer()
{
    return s_TextureLayer.load(std::memory_order_acquire);
}

// --- AsyncUploadRequest ---

uint64_t AsyncUploadRequest::GetStagingSize() const
{
    uint64_t bytes = static_cast<uint64_t>(imageDataSize) * static_cast<uint64_t>(std::max(imageCount, 0));
    if ((flags & kFlagNeedsConversion) != 0)
        bytes += converted.GetTotalSize() + stored.GetTotalSize();
    return (bytes + 3) & ~uint64_t(3);
}

void AsyncUploadRequest::ResetContents()
{
    textureID = 0;
    unscaledTextureID = 0;
    imageDataSize = 0;
    imageCount = 0;
    faceSize = 0;
    storeWidth = 0;
    storeHeight = 0;
    storeMipCount = 0;
    width = 0;
    height = 0;
    format = 0;
    convertedFormat = 0;
    uploadKind = 0;
    mipBias = 0.0f;
    packed = 0;
    flags = 0;
    converted = UploadSizeRecord();
    stored = UploadSizeRecord();
    data = nullptr;
    allocatedData = nullptr;
    fileOffset = 0;
    path.clear();
    name.clear();
    texture = nullptr;
    ringBytes = 0;
    conversionFence.Clear();
    conversionStarted = false;
    readFailed = false;
}

// --- UploadRing ---

UploadRing::~UploadRing()
{
    Free();
}

bool UploadRing::Create(uint32_t capacity, uint32_t bufferSize, MemoryLabel label)
{
    Free();
    uint8_t* buffer = static_cast<uint8_t*>(MallocLabeled(bufferSize, 16, label,
                                                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                                           __LINE__));
    if (buffer == nullptr)
        return false;
    m_Buffer = buffer;
    m_OwnsBuffer = true;
    m_Label = label;
    m_Capacity = std::min(capacity, bufferSize);
    return true;
}

void UploadRing::Adopt(uint8_t* buffer, uint32_t capacity)
{
    Free();
    m_Buffer = buffer;
    m_OwnsBuffer = false;
    m_Capacity = buffer != nullptr ? capacity : 0;
}

void UploadRing::Free()
{
    if (m_OwnsBuffer)
        QUARN_FREE(m_Label, m_Buffer);
    m_Buffer = nullptr;
    m_OwnsBuffer = false;
    m_Capacity = 0;
    m_Read = 0;
    m_Write = 0;
    m_Wrapped = 0;
    m_WrapPoint = 0;
}

uint8_t* UploadRing::Allocate(uint32_t bytes)
{
    if (m_Buffer == nullptr || bytes == 0 || bytes > m_Capacity)
        return nullptr;
    if (m_Wrapped == 0 && m_Read == m_Write)
    {
        // Empty: the whole ring is free.
        m_Read = 0;
        m_Write = 0;
    }
    if (m_Wrapped == 0)
    {
        if (m_Capacity - m_Write >= bytes)
        {
            uint8_t* result = m_Buffer + m_Write;
            m_Write += bytes;
            return result;
        }
        if (bytes >= m_Read)
            return nullptr;
        m_WrapPoint = m_Write;
        m_Write = 0;
        m_Wrapped = 1;
        uint8_t* result = m_Buffer;
        m_Write = bytes;
        return result;
    }
    // Wrapped: between the write position and one byte before the read
    // position.
    if (m_Read <= m_Write || m_Read - m_Write - 1 < bytes)
        return nullptr;
    uint8_t* result = m_Buffer + m_Write;
    m_Write += bytes;
    return result;
}

void UploadRing::Release(uint32_t bytes)
{
    if (m_Wrapped != 0 && m_Read == m_WrapPoint)
    {
        m_Read = 0;
        m_Wrapped = 0;
    }
    const uint32_t limit = m_Wrapped != 0 ? m_WrapPoint : m_Write;
    m_Read += std::min(bytes, limit - m_Read);
    if (m_Wrapped != 0 && m_Read == m_WrapPoint)
    {
        m_Read = 0;
        m_Wrapped = 0;
    }
}

// --- AsyncUploadManager ---

AsyncUploadManager::AsyncUploadManager()
    : m_IssuedCount(0),
      m_FinishedCount(0),
      m_QueuedCount(0),
      m_RequiredSize(0),
      m_LargestCapacity(0),
      m_NextSlotToStart(0),
      m_NextSlotToFinish(0),
      m_RequestQueue(CreateAtomicQueue()),
      m_ReadyQueue(CreateAtomicQueue()),
      m_HeldBack(nullptr),
      m_SlotRequests{},
      m_RequestNodePool(CreateAtomicStack()),
      m_ReadyNodePool(CreateAtomicStack()),
      m_RequestPool(CreateAtomicStack()),
      m_AllRequests(nullptr)
{
    for (int i = 0; i < kPrefilledEntries; ++i)
    {
        m_RequestNodePool->Push(QUARN_NEW(AtomicNode, kMemThread)());
        m_ReadyNodePool->Push(QUARN_NEW(AtomicNode, kMemThread)());
    }
    AsyncUploadRequest* requests[kPrefilledEntries];
    for (int i = 0; i < kPrefilledEntries; ++i)
        requests[i] = AcquireUploadCommand();
    for (int i = 0; i < kPrefilledEntries; ++i)
        m_RequestPool->Push(reinterpret_cast<AtomicNode*>(requests[i]));
}

AsyncUploadManager::~AsyncUploadManager()
{
    for (int i = 0; i < kReadSlotCount; ++i)
    {
        if (m_Slots[i].IsInProgress())
            WaitForAsyncRead(m_Slots[i]);
        if (m_SlotRequests[i] != nullptr && m_SlotRequests[i]->conversionStarted)
            SyncFence(m_SlotRequests[i]->conversionFence);
    }
    auto dropQueue = [](AtomicQueue* queue, AtomicStack* pool) {
        while (AtomicNode* node = queue->Dequeue())
        {
            AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->GetData(0));
            if (request != nullptr && request->conversionStarted)
                SyncFence(request->conversionFence);
            if (request != nullptr)
                request->generation.fetch_add(1, std::memory_order_acq_rel);
            pool->Push(node);
        }
    };
    dropQueue(m_RequestQueue, m_RequestNodePool);
    dropQueue(m_ReadyQueue, m_ReadyNodePool);
    if (m_HeldBack != nullptr)
    {
        static_cast<AsyncUploadRequest*>(m_HeldBack->GetData(0))->generation.fetch_add(1);
        m_RequestNodePool->Push(m_HeldBack);
        m_HeldBack = nullptr;
    }
    for (AtomicStack* pool : {m_RequestNodePool, m_ReadyNodePool})
    {
        while (AtomicNode* node = pool->Pop())
            QUARN_DELETE(node, kMemThread);
        DestroyAtomicStack(pool);
    }
    DestroyAtomicStack(m_RequestPool);
    AsyncUploadRequest* request = m_AllRequests.load();
    while (request != nullptr)
    {
        AsyncUploadRequest* next = request->allocatedNext;
        if (request->allocatedData != nullptr)
            QUARN_FREE(kMemGfxDevice, request->allocatedData);
        QUARN_DELETE(request, kMemGfxDevice);
        request = next;
    }
    DestroyAtomicQueue(m_RequestQueue);
    DestroyAtomicQueue(m_ReadyQueue);
}

AtomicNode* AsyncUploadManager::AcquireNode(AtomicStack& pool)
{
    AtomicNode* node = pool.Pop();
    if (node == nullptr)
        node = QUARN_NEW(AtomicNode, kMemThread)();
    node->Link(nullptr);
    return node;
}

AsyncUploadRequest* AsyncUploadManager::AcquireUploadCommand()
{
    AsyncUploadRequest* request = nullptr;
    if (m_RequestPool != nullptr)
        request = reinterpret_cast<AsyncUploadRequest*>(m_RequestPool->Pop());
    if (request == nullptr)
    {
        request = QUARN_NEW(AsyncUploadRequest, kMemGfxDevice)();
        AsyncUploadRequest* head = m_AllRequests.load(std::memory_order_acquire);
        do
            request->allocatedNext = head;
        while (!m_AllRequests.compare_exchange_weak(head, request, std::memory_order_acq_rel));
    }
    request->ResetContents();
    return request;
}

uint32_t AsyncUploadManager::QueueUploadCommand(AsyncUploadRequest& request)
{
    const uint32_t generation = request.generation.load(std::memory_order_acquire);
    AtomicNode* node = AcquireNode(*m_RequestNodePool);
    node->SetData(0, &request);
    m_RequestQueue->Enqueue(node);
    m_QueuedCount.fetch_add(1, std::memory_order_acq_rel);
    return generation;
}

bool AsyncUploadManager::IsUploadPending(const AsyncUploadRequest* request, uint32_t generation)
{
    return request != nullptr && request->generation.load(std::memory_order_acquire) == generation;
}

void AsyncUploadManager::QueueUploadForLoadedObject(Object& object, AsyncUploadRequest*& outRequest,
                                                    uint32_t& outGeneration)
{
    outRequest = nullptr;
    outGeneration = 0;
    AsyncUploadTextureLayer* layer = GetAsyncUploadTextureLayer();
    if (layer == nullptr || !ClassRegistry::IsDerivedFrom(object.GetClassID(), CLASS_Texture))
        return;
    layer->QueueUploadForObject(object, outRequest, outGeneration);
    if (outRequest == nullptr)
        outGeneration = 0;
}

void AsyncUploadManager::GetPendingUpload(Object& object, uint64_t& outHandle, uint64_t& outFence)
{
    AsyncUploadRequest* request = nullptr;
    uint32_t generation = 0;
    QueueUploadForLoadedObject(object, request, generation);
    outHandle = reinterpret_cast<uintptr_t>(request);
    outFence = generation;
}

bool AsyncUploadManager::IsUploadComplete(uint64_t handle, uint64_t fence)
{
    return !IsUploadPending(reinterpret_cast<const AsyncUploadRequest*>(static_cast<uintptr_t>(handle)),
                            static_cast<uint32_t>(fence));
}

void AsyncUploadManager::CompleteRequest(AsyncUploadRequest& request)
{
    uint32_t next = request.generation.load(std::memory_order_relaxed) + 1;
    if (next == 0)
        next = 1;
    request.data = nullptr;
    request.texture = nullptr;
    request.generation.store(next, std::memory_order_release);
    m_RequestPool->Push(reinterpret_cast<AtomicNode*>(&request));
}

void AsyncUploadManager::ConversionJob(void* userData)
{
    AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(userData);
    if (AsyncUploadTextureLayer* layer = GetAsyncUploadTextureLayer())
        layer->ConvertRequest(request);
}

void AsyncUploadManager::StartConversion(AsyncUploadRequest& request)
{
    request.conversionStarted = true;
    if (IsJobQueueCreated() && GetJobQueueThreadCount() > 0)
        ScheduleJob(request.conversionFence, &ConversionJob, &request);
    else
        ConversionJob(&request);
}

void AsyncUploadManager::CollectFinishedReads()
{
    for (int visited = 0; visited < kReadSlotCount; ++visited)
    {
        AsyncReadRequest& slot = m_Slots[m_NextSlotToFinish];
        AsyncUploadRequest* request = m_SlotRequests[m_NextSlotToFinish];
        const int32_t status = slot.status.load(std::memory_order_acquire);
        if (request == nullptr)
            return;
        if (status == AsyncReadRequest::kStatusDone)
        {
            if ((request->flags & AsyncUploadRequest::kFlagNeedsConversion) != 0)
            {
                if (!request->conversionStarted)
                    StartConversion(*request);
                if (request->conversionFence.IsScheduled() && !IsFenceDone(request->conversionFence))
                    return;
            }
            AtomicNode* node = AcquireNode(*m_ReadyNodePool);
            node->SetData(0, request);
            m_ReadyQueue->Enqueue(node);
        }
        else if (status == AsyncReadRequest::kStatusFailed)
        {
            if (request->conversionStarted)
                SyncFence(request->conversionFence);
            PrintConsole("async texture load: failed to load %s from %s\n", request->name.c_str(),
                         request->path.c_str());
            if (m_ReadyQueue->IsEmpty())
            {
                m_Ring.Release(request->ringBytes);
                request->ringBytes = 0;
                ++m_FinishedCount;
                CompleteRequest(*request);
            }
            else
            {
                // Requests read before it still hold ring bytes allocated
                // before its own: it gives its bytes back after them.
                request->readFailed = true;
                AtomicNode* node = AcquireNode(*m_ReadyNodePool);
                node->SetData(0, request);
                m_ReadyQueue->Enqueue(node);
            }
        }
        else
        {
            return;
        }
        slot.status.store(AsyncReadRequest::kStatusIdle, std::memory_order_release);
        m_SlotRequests[m_NextSlotToFinish] = nullptr;
        m_NextSlotToFinish = (m_NextSlotToFinish + 1) % kReadSlotCount;
    }
}

void AsyncUploadManager::UploadReadyRequests(GfxDevice& device, uint64_t startTicks, uint64_t budgetNs)
{
    while (TicksToNanoseconds(GetMonotonicTicks() - startTicks) < budgetNs)
    {
        AtomicNode* node = m_ReadyQueue->Dequeue();
        if (node == nullptr)
            return;
        AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(node->GetData(0));
        if (request.conversionStarted)
            SyncFence(request.conversionFence);
        if (request.readFailed)
        {
            ++m_FinishedCount;
            m_Ring.Release(request.ringBytes);
            request.ringBytes = 0;
            CompleteRequest(request);
            m_ReadyNodePool->Push(node);
            continue;
        }
        AsyncUploadTextureLayer* layer = GetAsyncUploadTextureLayer();
        bool uploaded = false;
        if (layer != nullptr)
        {
            const uint32_t dimension = request.GetDimension();
            if (dimension == AsyncUploadRequest::kDimensionTexture2D)
                uploaded = layer->UploadTexture2DRequest(device, request);
            else if (dimension == AsyncUploadRequest::kDimensionCube)
                uploaded = layer->UploadCubemapRequest(device, request);
        }
        if (request.allocatedData != nullptr)
        {
            QUARN_FREE(kMemGfxDevice, request.allocatedData);
            request.allocatedData = nullptr;
        }
        if (!uploaded)
            LogFormat(kLogModeError, 0, "AsyncResourceUpload failed.");
        if (!request.name.empty())
            device.LabelTexture(request.textureID, request.name.c_str());
        ++m_FinishedCount;
        m_Ring.Release(request.ringBytes);
        request.ringBytes = 0;
        CompleteRequest(request);
        m_ReadyNodePool->Push(node);
    }
}

void AsyncUploadManager::UpdateRing(int ringSizeMB)
{
    if (m_IssuedCount != m_FinishedCount)
        return;
    uint32_t expected = m_IssuedCount;
    if (m_HeldBack == nullptr &&
        m_QueuedCount.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
    {
        // Everything handed in is done.
        m_Ring.Free();
        m_IssuedCount = 0;
        m_FinishedCount = 0;
        return;
    }
    // A configured size of 0 would leave queued requests waiting forever.
    const uint64_t configured = static_cast<uint64_t>(std::max(ringSizeMB, 1)) << 20;
    m_RequiredSize = static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(m_RequiredSize, configured),
                                                               kMaxRingSize));
    if (m_RequiredSize <= m_Ring.GetCapacity())
        return;
    if (!m_Ring.Create(m_RequiredSize, NextPowerOfTwo(m_RequiredSize), kMemGfxDevice))
    {
        LogFormat(kLogModeError, 0, "Async texture upload: no memory for a staging buffer of %u bytes",
                  m_RequiredSize);
        return;
    }
    m_LargestCapacity = std::max(m_LargestCapacity, m_Ring.GetCapacity());
}

void AsyncUploadManager::IssueReads()
{
    if (m_Ring.GetCapacity() == 0)
        return;
    for (;;)
    {
        AtomicNode* node = m_HeldBack;
        m_HeldBack = nullptr;
        if (node == nullptr)
            node = m_RequestQueue->Dequeue();
        if (node == nullptr)
            return;
        AsyncReadRequest& slot = m_Slots[m_NextSlotToStart];
        AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(node->GetData(0));
        uint8_t* block = nullptr;
        const uint64_t staging = request.GetStagingSize();
        if (m_SlotRequests[m_NextSlotToStart] == nullptr &&
            slot.status.load(std::memory_order_acquire) == AsyncReadRequest::kStatusIdle)
        {
            if (staging >= m_Ring.GetCapacity())
                m_RequiredSize = static_cast<uint32_t>(std::min<uint64_t>(staging + 4, kMaxRingSize));
            else
                block = m_Ring.Allocate(static_cast<uint32_t>(staging));
        }
        if (block == nullptr)
        {
            if (staging >= kMaxRingSize)
            {
                // Larger than any ring can be: it fails like a read that
                // could not be made.
                PrintConsole("async texture load: failed to load %s from %s\n", request.name.c_str(),
                             request.path.c_str());
                ++m_IssuedCount;
                ++m_FinishedCount;
                CompleteRequest(request);
                m_RequestNodePool->Push(node);
                continue;
            }
            m_HeldBack = node;
            return;
        }
        const uint64_t imageBytes =
            static_cast<uint64_t>(request.imageDataSize) * static_cast<uint64_t>(std::max(request.imageCount, 0));
        request.ringBytes = static_cast<uint32_t>(staging);
        request.data = block;
        if ((request.flags & AsyncUploadRequest::kFlagNeedsConversion) != 0)
        {
            request.converted.pixels = block + imageBytes;
            request.stored.pixels = request.converted.pixels + request.converted.GetTotalSize();
        }
        slot.path = request.path;
        slot.buffer = block;
        slot.size = imageBytes;
        slot.position = request.fileOffset;
        slot.kind = AsyncReadRequest::kKindRead;
        m_SlotRequests[m_NextSlotToStart] = &request;
        ++m_IssuedCount;
        m_RequestNodePool->Push(node);
        m_NextSlotToStart = (m_NextSlotToStart + 1) % kReadSlotCount;
        RequestAsyncRead(slot);
    }
}

void AsyncUploadManager::ProcessUploads(GfxDevice& device, int timeSliceMs, int ringSizeMB)
{
    const uint64_t start = GetMonotonicTicks();
    const uint64_t budgetNs = timeSliceMs > 0 ? static_cast<uint64_t>(timeSliceMs) * 1000000u : 0u;
    CollectFinishedReads();
    UploadReadyRequests(device, start, budgetNs);
    UpdateRing(ringSizeMB);
    IssueReads();
}

bool AsyncUploadManager::WaitForUpload(GfxDevice& device, AsyncUploadRequest* request, uint32_t generation,
                                       int ringSizeMB)
{
    while (IsUploadPending(request, generation))
    {
        ProcessUploads(device, 2, ringSizeMB);
        if (!IsUploadPending(request, generation))
            break;
        if (m_IssuedCount != m_FinishedCount)
        {
            AsyncReadRequest& slot = m_Slots[m_NextSlotToFinish];
            AsyncUploadRequest* reading = m_SlotRequests[m_NextSlotToFinish];
            if (slot.IsInProgress())
                WaitForAsyncRead(slot);
            else if (reading != nullptr && reading->conversionStarted)
                SyncFence(reading->conversionFence);
            continue;
        }
        if (m_HeldBack == nullptr && m_RequestQueue->IsEmpty() && m_ReadyQueue->IsEmpty())
        {
            // Nothing in flight and nothing queued: the request is not
            // in the manager's hands.
            return false;
        }
        if (m_Ring.GetCapacity() == 0 && m_ReadyQueue->IsEmpty())
        {
            // No staging buffer could be had: nothing can be read.
            return false;
        }
    }
    return true;
}

// --- The global instance ---

void CreateAsyncUploadManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = QUARN_NEW(AsyncUploadManager, kMemGfxDevice)();
    SetAsyncResourceUploader(s_Manager);
    SetAsyncUploadService(&s_DeviceUploadService);
    if (GetQualityLevelUploadSettings() == nullptr)
        SetQualityLevelUploadSettings(&s_QualityUploadSettings);
}

void DestroyAsyncUploadManager()
{
    if (s_Manager == nullptr)
        return;
    if (GetAsyncResourceUploader() == s_Manager)
        SetAsyncResourceUploader(nullptr);
    if (GetAsyncUploadService() == &s_DeviceUploadService)
        SetAsyncUploadService(nullptr);
    if (GetQualityLevelUploadSettings() == &s_QualityUploadSettings)
        SetQualityLevelUploadSettings(nullptr);
    QUARN_DELETE(s_Manager, kMemGfxDevice);
    s_Manager = nullptr;
}

AsyncUploadManager* GetAsyncUploadManager()
{
    return s_Manager;
}

void ServiceAsyncUploadsForFrame()
{
    if (HasGfxDevice())
        GetGfxDevice().ServiceAsyncUploads(s_QualityUploadSettings.GetAsyncUploadTimeSlice(),
                                           s_QualityUploadSettings.GetAsyncUploadBufferSize());
}
