/*
 * Places objects of one class side by side in shared heap blocks and frees a block when the
 * counter in its header reaches 0. Expect records how many objects are to come; Produce takes the
 * next slot of the class's current block and has StartBlock make one when there is none or it is
 * full. LetGo subtracts what the allocator still holds of a block, FreeSlot what one object held,
 * and whichever brings the counter to 0 frees the block. The counters are atomic because slots
 * come back from other threads, while the batch list belongs to the thread that makes the objects.
 */
#include "Runtime/Core/BaseClasses/ObjectBatchAllocator.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"

// The block's header; the slots follow it, each stride bytes.
struct ObjectBatchAllocator::Block
{
    // Slots handed out and not given back, plus the slots not handed out
    // yet and one for the allocator's hold while it may hand out more: the
    // block goes when it reaches 0.
    std::atomic<uint32_t> live;
    MemoryLabel label;
    uint32_t stride;
    uint32_t capacity;
};

namespace
{
constexpr size_t kSlotAlignment = 16;

std::atomic<int64_t> s_LiveBlocks{0};
}  // namespace

static_assert(alignof(std::max_align_t) <= kSlotAlignment, "slots are aligned as the heap aligns blocks");

ObjectBatchAllocator::ObjectBatchAllocator() : m_Batches(kMemBaseObject) {}

ObjectBatchAllocator::~ObjectBatchAllocator()
{
    Release();
}

ObjectBatchAllocator::ClassBatch* ObjectBatchAllocator::FindBatch(int32_t classID)
{
    // Objects of a class usually follow each other.
    if (m_LastBatch < m_Batches.size() && m_Batches[m_LastBatch].classID == classID)
        return &m_Batches[m_LastBatch];
    for (size_t i = 0; i < m_Batches.size(); ++i)
    {
        if (m_Batches[i].classID == classID)
        {
            m_LastBatch = i;
            // The pointer leads into m_Batches, so it must not be kept across an Expect that adds
            // a class.
            return &m_Batches[i];
        }
    }
    return nullptr;
}

void ObjectBatchAllocator::Expect(int32_t classID, uint32_t count)
{
    if (count == 0)
        return;
    if (ClassBatch* batch = FindBatch(classID))
    {
        // Blocks already made do not grow; the added count is used when the next one is started.
        batch->remaining += count;
        return;
    }
    m_Batches.push_back(ClassBatch{classID, count, nullptr, 0, 0});
}

void ObjectBatchAllocator::LetGo(ClassBatch& batch)
{
    Block* block = batch.block;
    if (block == nullptr)
        return;
    // Unused slots plus the hold: with 50 slots and 5 handed out, 46 are given up and the 5
    // objects keep the block.
    const uint32_t givenUp = batch.capacity - batch.used + 1;
    batch.block = nullptr;
    batch.used = 0;
    batch.capacity = 0;
    if (block->live.fetch_sub(givenUp, std::memory_order_acq_rel) == givenUp)
        FreeBlock(block);
}

void ObjectBatchAllocator::FreeBlock(Block* block)
{
    // Read before the free, since the label lies inside the block.
    const MemoryLabel label = block->label;
    UnpoisonMemory(block, sizeof(Block) + static_cast<size_t>(block->capacity) * block->stride);
    FreeLabeled(block, label);
    s_LiveBlocks.fetch_sub(1, std::memory_order_relaxed);
}

bool ObjectBatchAllocator::StartBlock(ClassBatch& batch, const ClassRecord& record, MemoryLabel label)
{
    // A block still held here is full, so just the hold goes. A failure below leaves the batch
    // without a block and its remaining count as it was, and the next Produce tries again.
    LetGo(batch);
    // The debug allocator guards each allocation on its own: objects are
    // left to it one by one.
    if (batch.remaining < kMinBatchCount || record.instanceSize <= 0 || GetMemoryManager().IsDebugAllocatorInUse())
        return false;
    // Rounds up to a multiple of 16: 120 bytes take a stride of 128. With a 16-byte header, 65520
    // / 128 then gives 511 slots.
    const size_t stride = (static_cast<size_t>(record.instanceSize) + kSlotAlignment - 1) & ~(kSlotAlignment - 1);
    const size_t slotsPerBlock = (kMaxBlockBytes - sizeof(Block)) / stride;
    if (slotsPerBlock < kMinBatchCount)
        return false;
    const uint32_t capacity = static_cast<uint32_t>(std::min<size_t>(batch.remaining, slotsPerBlock));
    const size_t bytes = sizeof(Block) + capacity * stride;
    void* memory = MallocLabeled(bytes, kSlotAlignment, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    static_assert(sizeof(Block) % kSlotAlignment == 0, "the first slot after the header is aligned");
    Block* block = new (memory) Block;
    // Relaxed is enough, as no other thread knows the block yet. Six slots start the count at 7.
    block->live.store(capacity + 1, std::memory_order_relaxed);
    block->label = label;
    block->stride = static_cast<uint32_t>(stride);
    block->capacity = capacity;
    PoisonMemory(block + 1, capacity * stride);
    s_LiveBlocks.fetch_add(1, std::memory_order_relaxed);

    batch.block = block;
    batch.used = 0;
    batch.capacity = capacity;
    batch.remaining -= capacity;
    return true;
}

Object* ObjectBatchAllocator::Produce(const ClassRecord& record, MemoryLabel label, ObjectCreationMode mode)
{
    if (record.placementFactory == nullptr)
        return nullptr;
    ClassBatch* batch = FindBatch(record.classID);
    if (batch == nullptr)
        return nullptr;
    if (batch->block == nullptr || batch->used == batch->capacity)
    {
        if (!StartBlock(*batch, record, label))
            return nullptr;
    }
    else if (batch->block->label != label)
    {
        return nullptr;
    }
    Block* block = batch->block;
    // The first slot lies behind the header, so the offset is never 0, the value that marks an
    // object made alone.
    const uint32_t offset = static_cast<uint32_t>(sizeof(Block) + static_cast<size_t>(batch->used) * block->stride);
    void* slot = reinterpret_cast<unsigned char*>(block) + offset;
    UnpoisonMemory(slot, block->stride);
    Object* object = record.placementFactory(slot, label, mode);
    ++batch->used;
    object->m_BatchSlotOffset = offset;
    return object;
}

void ObjectBatchAllocator::Release()
{
    for (ClassBatch& batch : m_Batches)
        LetGo(batch);
    m_Batches.clear();
    m_LastBatch = 0;
}

void ObjectBatchAllocator::FreeSlot(void* start, uint32_t offset)
{
    Block* block = reinterpret_cast<Block*>(static_cast<unsigned char*>(start) - offset);
    // Must come before the count drops: from then on another thread may free the block.
    PoisonMemory(start, block->stride);
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeBlock(block);
}

int64_t ObjectBatchAllocator::GetLiveBlockCount()
{
    return s_LiveBlocks.load(std::memory_order_relaxed);
}
