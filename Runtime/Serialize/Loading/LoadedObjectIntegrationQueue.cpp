#include "Runtime/Serialize/Loading/LoadedObjectIntegrationQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/TicksToNanoseconds.h"
#include "Runtime/Serialize/Loading/LoadingServices.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"

// The chunk header and its bytes are one block. Positions only ever grow;
// the byte index is position & (capacity - 1). The producer writes
// writePosition and next, the consumer readPosition; each reads the other's
// with acquire loads.
struct ChunkedRecordQueue::Chunk
{
    uint8_t* buffer;
    MemoryLabel label;
    uint32_t capacity;
    uint32_t readPosition;
    uint32_t writePosition;
    Chunk* next;
};

namespace
{
uint32_t RoundUpToPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

struct UploadRecord
{
    uint64_t handle;
    uint64_t fence;
    InstanceID instanceID;
    int32_t padding;
};
static_assert(sizeof(UploadRecord) == LoadedObjectIntegrationQueue::kUploadRecordSize, "upload record layout");
static_assert(sizeof(InstanceID) == LoadedObjectIntegrationQueue::kPlainRecordSize, "plain record layout");

uint64_t ElapsedMilliseconds(uint64_t startTicks)
{
    return TicksToNanoseconds(GetMonotonicTicks() - startTicks) / 1000000;
}

bool BudgetLeft(uint64_t startTicks, int budgetMs)
{
    return budgetMs > 0 && ElapsedMilliseconds(startTicks) < static_cast<uint64_t>(budgetMs);
}

// A drain's budget, with the clock read before the first record and then
// once every kRecordsPerClockRead records: one object's integration is a
// small part of a millisecond, so a call overshoots its budget by at most
// that many objects. A budget of zero or less integrates nothing, and a
// drain without a limit (fixed frames, blocking completion) integrates the
// same objects as when the clock was read for every one.
class DrainBudget
{
public:
    static constexpr int kRecordsPerClockRead = 8;

    explicit DrainBudget(int budgetMs) : m_Start(GetMonotonicTicks()), m_BudgetMs(budgetMs) {}

    bool Left()
    {
        if (m_UncheckedLeft > 0)
        {
            --m_UncheckedLeft;
            return true;
        }
        if (!BudgetLeft(m_Start, m_BudgetMs))
            return false;
        m_UncheckedLeft = kRecordsPerClockRead - 1;
        return true;
    }

private:
    uint64_t m_Start;
    int m_BudgetMs;
    int m_UncheckedLeft = 0;
};

// False when the loading thread holds the loaded-objects mutex: the record
// stays queued for a later call.
bool TryIntegrate(InstanceID id)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    // Without a persistent manager no object waits for integration.
    if (persistent == nullptr)
        return true;
    if (!persistent->GetLoadedObjectsMutex().TryLock())
        return false;
    persistent->IntegrateLoadedObject(id);  // releases the mutex
    return true;
}
}  // namespace

ChunkedRecordQueue::ChunkedRecordQueue(uint32_t recordSize, uint32_t firstChunkSize, MemoryLabel label,
                                       int32_t byteLimit)
    : m_RecordSize(recordSize == 0 ? 1 : recordSize)
    , m_FirstChunkSize(RoundUpToPowerOfTwo(std::max(firstChunkSize, 1u)))
    , m_Label(label)
    , m_ByteLimit(byteLimit)
    , m_TotalCapacity(0)
    , m_QueuedBytes(0)
    , m_Head(nullptr)
    , m_Tail(nullptr)
{
    m_Head = m_Tail = CreateChunk(m_FirstChunkSize);
}

ChunkedRecordQueue::~ChunkedRecordQueue()
{
    FreeAll();
}

ChunkedRecordQueue::Chunk* ChunkedRecordQueue::CreateChunk(uint32_t capacity)
{
    const size_t headerSize = (sizeof(Chunk) + 15) & ~size_t(15);
    void* block = QUARN_MALLOC(m_Label, headerSize + capacity);
    if (block == nullptr)
        return nullptr;
    Chunk* chunk = new (block) Chunk();
    chunk->buffer = static_cast<uint8_t*>(block) + headerSize;
    chunk->label = m_Label;
    chunk->capacity = capacity;
    chunk->readPosition = 0;
    chunk->writePosition = 0;
    chunk->next = nullptr;
    __atomic_add_fetch(&m_TotalCapacity, static_cast<int32_t>(capacity), __ATOMIC_SEQ_CST);
    return chunk;
}

void ChunkedRecordQueue::FreeChunk(Chunk* chunk)
{
    __atomic_sub_fetch(&m_TotalCapacity, static_cast<int32_t>(chunk->capacity), __ATOMIC_SEQ_CST);
    const MemoryLabel label = chunk->label;
    chunk->~Chunk();
    QUARN_FREE(label, chunk);
}

uint32_t ChunkedRecordQueue::RoomUnderLimit() const
{
    if (m_ByteLimit < 0)
        return m_RecordSize;
    const int32_t queued = __atomic_load_n(&m_QueuedBytes, __ATOMIC_ACQUIRE);
    const uint32_t room = static_cast<uint32_t>(m_ByteLimit - queued);
    return std::min(room, m_RecordSize);
}

bool ChunkedRecordQueue::Push(const void* record)
{
    if (m_Tail == nullptr)
    {
        // Restarting after FreeAll; the consumer is idle by contract.
        m_Head = m_Tail = CreateChunk(m_FirstChunkSize);
        if (m_Tail == nullptr)
            return false;
    }

    const uint32_t size = m_RecordSize;
    for (;;)
    {
        // A limit that leaves less than a record refuses the record outright:
        // skipping the spare bytes in the middle of a chunk would leave the
        // consumer unable to tell them from the start of the next record.
        if (RoomUnderLimit() < size)
            return false;

        Chunk& tail = *m_Tail;
        const uint32_t write = tail.writePosition;
        const uint32_t read = __atomic_load_n(&tail.readPosition, __ATOMIC_ACQUIRE);
        const uint32_t free = tail.capacity - (write - read);
        const uint32_t toEnd = tail.capacity - (write & (tail.capacity - 1));
        const uint32_t space = std::min(free, toEnd);
        if (space >= size)
            break;

        if (free == 0)
        {
            // Full: every chunk added doubles what the queue holds.
            const int32_t total = __atomic_load_n(&m_TotalCapacity, __ATOMIC_ACQUIRE);
            Chunk* chunk = CreateChunk(RoundUpToPowerOfTwo(std::max<uint32_t>(static_cast<uint32_t>(std::max(total, 0)),
                                                                              std::max(m_FirstChunkSize, size))));
            if (chunk == nullptr)
                return false;
            __atomic_store_n(&tail.next, chunk, __ATOMIC_RELEASE);
            m_Tail = chunk;
            continue;
        }

        // The rest of this chunk (up to its end, or up to the consumer) is too
        // short for a record: skip it. Either the chunk's end is reached and
        // writing wraps to its start, or the ring is full and the next round
        // links a new chunk; the consumer skips the same bytes.
        __atomic_add_fetch(&m_QueuedBytes, static_cast<int32_t>(space), __ATOMIC_SEQ_CST);
        __atomic_add_fetch(&tail.writePosition, space, __ATOMIC_RELEASE);
    }

    Chunk& tail = *m_Tail;
    memcpy(tail.buffer + (tail.writePosition & (tail.capacity - 1)), record, size);
    __atomic_add_fetch(&m_QueuedBytes, static_cast<int32_t>(size), __ATOMIC_SEQ_CST);
    __atomic_add_fetch(&tail.writePosition, size, __ATOMIC_RELEASE);
    return true;
}

bool ChunkedRecordQueue::PeekFront(void* outRecord)
{
    for (;;)
    {
        Chunk* head = m_Head;
        if (head == nullptr)
            return false;
        // next before writePosition: once a successor is visible, every write
        // into this chunk is too, so an exhausted chunk stays exhausted.
        Chunk* next = __atomic_load_n(&head->next, __ATOMIC_ACQUIRE);
        const uint32_t write = __atomic_load_n(&head->writePosition, __ATOMIC_ACQUIRE);
        const uint32_t read = head->readPosition;
        const uint32_t toEnd = head->capacity - (read & (head->capacity - 1));
        const uint32_t available = std::min(toEnd, write - read);
        if (available == 0)
        {
            if (next == nullptr)
                return false;
            m_Head = next;
            FreeChunk(head);
            continue;
        }
        if (available < m_RecordSize)
        {
            // The producer's skipped remainder.
            __atomic_add_fetch(&head->readPosition, available, __ATOMIC_RELEASE);
            __atomic_sub_fetch(&m_QueuedBytes, static_cast<int32_t>(available), __ATOMIC_SEQ_CST);
            continue;
        }
        memcpy(outRecord, head->buffer + (read & (head->capacity - 1)), m_RecordSize);
        return true;
    }
}

void ChunkedRecordQueue::PopFront()
{
    Chunk* head = m_Head;
    if (head == nullptr)
        return;
    __atomic_add_fetch(&head->readPosition, m_RecordSize, __ATOMIC_RELEASE);
    __atomic_sub_fetch(&m_QueuedBytes, static_cast<int32_t>(m_RecordSize), __ATOMIC_SEQ_CST);
    // Free the chunk as soon as it is consumed and the producer has moved on.
    Chunk* next = __atomic_load_n(&head->next, __ATOMIC_ACQUIRE);
    if (next != nullptr && __atomic_load_n(&head->writePosition, __ATOMIC_ACQUIRE) == head->readPosition)
    {
        m_Head = next;
        FreeChunk(head);
    }
}

int32_t ChunkedRecordQueue::GetQueuedBytes() const
{
    return __atomic_load_n(&m_QueuedBytes, __ATOMIC_ACQUIRE);
}

int32_t ChunkedRecordQueue::GetTotalCapacity() const
{
    return __atomic_load_n(&m_TotalCapacity, __ATOMIC_ACQUIRE);
}

int ChunkedRecordQueue::GetChunkCount() const
{
    int count = 0;
    for (const Chunk* chunk = m_Head; chunk != nullptr; chunk = __atomic_load_n(&chunk->next, __ATOMIC_ACQUIRE))
        ++count;
    return count;
}

void ChunkedRecordQueue::FreeAll()
{
    Chunk* chunk = m_Head;
    while (chunk != nullptr)
    {
        Chunk* next = chunk->next;
        FreeChunk(chunk);
        chunk = next;
    }
    m_Head = m_Tail = nullptr;
    __atomic_store_n(&m_QueuedBytes, 0, __ATOMIC_SEQ_CST);
}

LoadedObjectIntegrationQueue::LoadedObjectIntegrationQueue()
    : m_Plain(kPlainRecordSize, kPlainFirstChunkSize, kMemSerialization)
    , m_Upload(kUploadRecordSize, kUploadFirstChunkSize, kMemSerialization)
{
}

LoadedObjectIntegrationQueue::~LoadedObjectIntegrationQueue()
{
}

bool LoadedObjectIntegrationQueue::PushPlain(InstanceID id)
{
    return m_Plain.Push(&id);
}

bool LoadedObjectIntegrationQueue::PushUpload(uint64_t handle, uint64_t fence, InstanceID id)
{
    UploadRecord record = {handle, fence, id, 0};
    return m_Upload.Push(&record);
}

bool LoadedObjectIntegrationQueue::IsEmpty() const
{
    return m_Plain.IsEmpty() && m_Upload.IsEmpty();
}

bool LoadedObjectIntegrationQueue::ClassifyClass(int32_t classID)
{
    m_LastClassIntegrated = ClassRegistry::IsDerivedFrom(classID, CLASS_AnimationClip) ||
                            ClassRegistry::IsDerivedFrom(classID, CLASS_Texture) ||
                            ClassRegistry::IsDerivedFrom(classID, CLASS_Mesh);
    m_LastClassID = classID;
    return m_LastClassIntegrated;
}

bool LoadedObjectIntegrationQueue::Drain(int budgetMs)
{
    if (IsEmpty())
        return true;

    DrainBudget budget(budgetMs);
    // The objects queued now are registered one by one: the instance-ID map
    // makes room for all of them at once instead of doubling on the way.
    if (const int32_t queued = m_Plain.GetQueuedBytes(); queued > 0)
    {
        GlobalObjectMutexLock lock;
        if (InstanceIDMap* map = Object::GetInstanceIDMap())
            map->Reserve(static_cast<size_t>(queued) / m_Plain.GetRecordSize());
    }
    bool plainEmpty = false;
    while (budget.Left())
    {
        InstanceID id;
        if (!m_Plain.PeekFront(&id))
        {
            plainEmpty = true;
            break;
        }
        if (!TryIntegrate(id))
            return false;
        m_Plain.PopFront();
    }
    if (!plainEmpty)
        return IsEmpty();

    AsyncResourceUploader* uploader = GetAsyncResourceUploader();
    while (budget.Left())
    {
        UploadRecord record;
        if (!m_Upload.PeekFront(&record))
            return IsEmpty();
        if (uploader != nullptr && !uploader->IsUploadComplete(record.handle, record.fence))
            return false;
        if (!TryIntegrate(record.instanceID))
            return false;
        m_Upload.PopFront();
    }
    return IsEmpty();
}

void LoadedObjectIntegrationQueue::FreeAll()
{
    m_Plain.FreeAll();
    m_Upload.FreeAll();
}
