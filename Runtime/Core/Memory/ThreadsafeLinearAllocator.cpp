#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"

#include <algorithm>
#include <cstring>
#include <new>

// A block's used bytes and live allocations share one atomic word (used bytes
// in the low 36 bits, the live count above them), so that an allocation counts
// itself and reserves its bytes in one atomic add: while several threads
// allocate at once the block record's cache line moves between their
// processors for every atomic operation on it, and one add instead of two
// halves those moves. Used bytes only grow between recycles (a failed
// reservation leaves them past the block end, by less than a block per thread
// that fails, far below 2^36 even for 1 GB blocks); the live count of a block
// never exceeds its size over the smallest reservation (31 bytes), below 2^28.
// One cache line each: threads hammering the current block's counters must
// not slow down frees into its neighbours.
struct alignas(64) ThreadsafeLinearAllocator::Block
{
    static constexpr int kLiveShift = 36;
    static constexpr uint64_t kUsedMask = (uint64_t(1) << kLiveShift) - 1;
    static constexpr uint64_t kOneLive = uint64_t(1) << kLiveShift;

    static int64_t UsedOf(uint64_t counts) { return static_cast<int64_t>(counts & kUsedMask); }
    static int32_t LiveOf(uint64_t counts) { return static_cast<int32_t>(counts >> kLiveShift); }

    char* memory = nullptr;
    std::atomic<uint64_t> counts{0};
};

// A set of pointers: open addressing, linear probing, backward-shift
// deletion. Its memory comes from LowLevelAllocator, so that it never depends
// on allocators that are taken down before this one.
struct ThreadsafeLinearAllocator::OverflowSet
{
    const void** slots = nullptr;
    size_t capacity = 0; // a power of two, or 0
    size_t count = 0;

    OverflowSet() = default;
    OverflowSet(const OverflowSet&) = delete;
    OverflowSet& operator=(const OverflowSet&) = delete;
    ~OverflowSet() { LowLevelAllocator::Free(slots); }

    static size_t Hash(const void* p)
    {
        uint64_t x = reinterpret_cast<uintptr_t>(p);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return static_cast<size_t>(x);
    }

    size_t Find(const void* p) const
    {
        if (capacity == 0)
            return SIZE_MAX;
        const size_t mask = capacity - 1;
        for (size_t i = Hash(p) & mask;; i = (i + 1) & mask)
        {
            if (slots[i] == p)
                return i;
            if (!slots[i])
                return SIZE_MAX;
        }
    }

    bool Grow()
    {
        const size_t newCapacity = capacity ? capacity * 2 : 64;
        auto* newSlots = static_cast<const void**>(LowLevelAllocator::Calloc(newCapacity, sizeof(void*)));
        if (!newSlots)
            return false;
        for (size_t i = 0; i < capacity; ++i)
        {
            if (!slots[i])
                continue;
            size_t j = Hash(slots[i]) & (newCapacity - 1);
            while (newSlots[j])
                j = (j + 1) & (newCapacity - 1);
            newSlots[j] = slots[i];
        }
        LowLevelAllocator::Free(slots);
        slots = newSlots;
        capacity = newCapacity;
        return true;
    }

    bool Insert(const void* p)
    {
        if ((count + 1) * 4 > capacity * 3 && !Grow())
            return false;
        const size_t mask = capacity - 1;
        size_t i = Hash(p) & mask;
        while (slots[i] && slots[i] != p)
            i = (i + 1) & mask;
        if (!slots[i])
            ++count;
        slots[i] = p;
        return true;
    }

    void Erase(const void* p)
    {
        size_t hole = Find(p);
        if (hole == SIZE_MAX)
            return;
        const size_t mask = capacity - 1;
        slots[hole] = nullptr;
        --count;
        // Pull later entries of the probe run back so that no look-up stops
        // early at the hole.
        for (size_t j = (hole + 1) & mask; slots[j]; j = (j + 1) & mask)
        {
            const size_t home = Hash(slots[j]) & mask;
            const bool homeBetweenHoleAndEntry = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (homeBetweenHoleAndEntry)
                continue;
            slots[hole] = slots[j];
            slots[j] = nullptr;
            hole = j;
        }
    }
};

namespace
{
    constexpr uint64_t kBlockIndexMask = 0xFF;
    constexpr uint64_t kOverflowBit = uint64_t(1) << 8;
    constexpr int kDistanceShift = 9;
    constexpr uint64_t kDistanceMask = (uint64_t(1) << 23) - 1;
    constexpr int kMagicShift = 32;
    constexpr uint64_t kMagicMask = uint64_t(0x0FFFFFFF) << kMagicShift;
    constexpr int kFrameShift = 60;
    constexpr size_t kMinBlockSize = 1024;
    constexpr size_t kMaxBlockSize = size_t(1) << 30;

    inline uint64_t* HeaderWords(const void* p)
    {
        return static_cast<uint64_t*>(const_cast<void*>(p));
    }

    inline uint32_t MagicOf(uint64_t tag)
    {
        return static_cast<uint32_t>((tag & kMagicMask) >> kMagicShift);
    }
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(size_t blockSize, int maxBlockCount, const char* name)
    : BaseAllocator(name)
    , m_BlockRecordStorage(nullptr)
    , m_Blocks(nullptr)
    , m_OverflowBlocks(nullptr)
    , m_CurrentBlock(-1)
    , m_BlockCount(0)
    , m_OverflowAllocations(0)
    , m_BlockSize(static_cast<int32_t>(std::clamp(blockSize, kMinBlockSize, kMaxBlockSize)))
    , m_MaxBlockCount(std::clamp(maxBlockCount, 1, kMaxBlockCountLimit))
    , m_FrameIndex(0)
{
    if (void* set = LowLevelAllocator::Malloc(sizeof(OverflowSet)))
        m_OverflowBlocks = new (set) OverflowSet();
    m_BlockRecordStorage = LowLevelAllocator::Malloc(sizeof(Block) * static_cast<size_t>(m_MaxBlockCount) + alignof(Block));
    void* records = m_BlockRecordStorage ? reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(m_BlockRecordStorage) + alignof(Block) - 1) & ~uintptr_t(alignof(Block) - 1)) : nullptr;
    if (!records)
    {
        // Every request will go to TempOverflow.
        m_MaxBlockCount = 0;
        return;
    }
    m_Blocks = static_cast<Block*>(records);
    for (int i = 0; i < m_MaxBlockCount; ++i)
        new (&m_Blocks[i]) Block();

    m_Blocks[0].memory = static_cast<char*>(LowLevelAllocator::Malloc(static_cast<size_t>(m_BlockSize)));
    if (m_Blocks[0].memory)
    {
        // Only what is handed out becomes addressable (each allocation makes
        // its own header and bytes so; a freed one poisons its bytes again).
        // The slack between allocations stays as it was: poisoning it would
        // share 8-byte granules with a neighbour allocated at the same time.
        PoisonMemory(m_Blocks[0].memory, static_cast<size_t>(m_BlockSize));
        m_BlockCount.store(1, std::memory_order_release);
        m_CurrentBlock.store(0);
    }
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    if (m_OverflowBlocks)
    {
        m_OverflowBlocks->~OverflowSet();
        LowLevelAllocator::Free(m_OverflowBlocks);
    }
    if (!m_Blocks)
        return;
    const int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory);
    for (int i = 0; i < m_MaxBlockCount; ++i)
        m_Blocks[i].~Block();
    LowLevelAllocator::Free(m_BlockRecordStorage);
}

void ThreadsafeLinearAllocator::LogInvalidPointer(const char* operation) const
{
    LogFormat(kLogModeError, 0, "Invalid memory pointer was detected in ThreadsafeLinearAllocator::%s!", operation);
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    if (alignment > kMaxAlignment || size > (SIZE_MAX >> 1))
        return nullptr;

    const size_t needed = size + alignment + 15;
    char* range = nullptr;
    uint64_t where = 0;

    if (needed < static_cast<size_t>(m_BlockSize))
    {
        for (;;)
        {
            const int index = m_CurrentBlock.load();
            if (index < 0)
                break;
            Block& block = m_Blocks[index];
            // The allocation is counted with its reservation, which keeps the
            // block from being recycled under the reservation.
            const uint64_t before = block.counts.fetch_add(Block::kOneLive + static_cast<uint64_t>(needed));
            const int64_t total = Block::UsedOf(before) + static_cast<int64_t>(needed);
            if (total <= m_BlockSize)
            {
                range = block.memory + (total - static_cast<int64_t>(needed));
                where = static_cast<uint64_t>(index);
                break;
            }
            ReleaseBlockAllocation(index);

            MutexLock lock(m_Mutex);
            if (m_CurrentBlock.load() == index && !MakeAnotherBlockCurrent(index))
            {
                int expected = index;
                m_CurrentBlock.compare_exchange_strong(expected, -1);
            }
        }
    }

    if (!range)
    {
        // The outer request reports running out of memory; do not report twice.
        range = static_cast<char*>(MallocLabeled(needed, 16, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory));
        if (!range)
            return nullptr;
        where = kOverflowBit;
    }

    const uintptr_t mask = alignment - 1;
    char* result = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(range) + alignment + 15) & ~mask);
    if (where == kOverflowBit)
    {
        MutexLock lock(m_Mutex);
        if (!m_OverflowBlocks || !m_OverflowBlocks->Insert(result))
        {
            // Untracked it could never be recognised again: give it back.
            FreeLabeled(range, kMemTempOverflow);
            return nullptr;
        }
        m_OverflowAllocations.fetch_add(1);
    }
    const uint64_t distance = static_cast<uint64_t>(result - range);
    const uint64_t frame = m_FrameIndex.load(std::memory_order_relaxed);
    const uint64_t tag = where | (distance << kDistanceShift) | (uint64_t(kMagic) << kMagicShift) | (frame << kFrameShift);
    UnpoisonMemory(result - 16, size + 16);
    uint64_t* words = HeaderWords(result);
    words[-2] = size;
    std::atomic_ref<uint64_t>(words[-1]).store(tag, std::memory_order_relaxed);
    return result;
}

bool ThreadsafeLinearAllocator::TryRecycle(int blockIndex)
{
    Block& block = m_Blocks[blockIndex];
    for (;;)
    {
        // A reservation made after this read changes the word, so the
        // exchange below fails instead of handing its range out a second time.
        uint64_t counts = block.counts.load();
        if (Block::LiveOf(counts) != 0)
            return false;
        if (block.counts.compare_exchange_strong(counts, 0))
            return true;
    }
}

bool ThreadsafeLinearAllocator::MakeAnotherBlockCurrent(int fullBlock)
{
    const int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (i != fullBlock && TryRecycle(i))
        {
            m_CurrentBlock.store(i);
            return true;
        }
    }
    if (count < m_MaxBlockCount)
    {
        char* memory = static_cast<char*>(LowLevelAllocator::Malloc(static_cast<size_t>(m_BlockSize)));
        if (memory)
        {
            PoisonMemory(memory, static_cast<size_t>(m_BlockSize));
            m_Blocks[count].memory = memory;
            m_BlockCount.store(count + 1, std::memory_order_release);
            m_CurrentBlock.store(count);
            return true;
        }
    }
    // A full block whose allocations are all gone can start over too.
    if (TryRecycle(fullBlock))
    {
        m_CurrentBlock.store(fullBlock);
        return true;
    }
    return false;
}

void ThreadsafeLinearAllocator::ReleaseBlockAllocation(int blockIndex)
{
    if (Block::LiveOf(m_Blocks[blockIndex].counts.fetch_sub(Block::kOneLive)) != 1 || m_CurrentBlock.load() != -1)
        return;
    MutexLock lock(m_Mutex);
    if (m_CurrentBlock.load() == -1 && TryRecycle(blockIndex))
        m_CurrentBlock.store(blockIndex);
}

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    // Every block handed out is 16-byte aligned; anything else is not ours,
    // and reading its tag would not even be an aligned access.
    if ((reinterpret_cast<uintptr_t>(p) & 15) != 0 || IsMemoryPoisoned(static_cast<const char*>(p) - 16, 16))
    {
        LogInvalidPointer("Deallocate");
        return;
    }
    std::atomic_ref<uint64_t> tagWord(HeaderWords(p)[-1]);
    uint64_t tag = tagWord.load(std::memory_order_relaxed);
    // The exchange lets exactly one of two racing frees of a block through.
    do
    {
        if (MagicOf(tag) != kMagic)
        {
            LogInvalidPointer("Deallocate");
            return;
        }
    } while (!tagWord.compare_exchange_weak(tag, (tag & ~kMagicMask) | (uint64_t(kFreedMagic) << kMagicShift), std::memory_order_acq_rel, std::memory_order_relaxed));
    PoisonMemory(p, static_cast<size_t>(HeaderWords(p)[-2]));

    if (tag & kOverflowBit)
    {
        {
            MutexLock lock(m_Mutex);
            m_OverflowBlocks->Erase(p);
            m_OverflowAllocations.fetch_sub(1);
        }
        const uint64_t distance = (tag >> kDistanceShift) & kDistanceMask;
        FreeLabeled(static_cast<char*>(p) - distance, kMemTempOverflow);
        return;
    }
    const int index = static_cast<int>(tag & kBlockIndexMask);
    if (index >= m_BlockCount.load(std::memory_order_acquire))
    {
        LogInvalidPointer("Deallocate");
        return;
    }
    ReleaseBlockAllocation(index);
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (alignment < 16)
        alignment = 16;
    if ((reinterpret_cast<uintptr_t>(p) & 15) != 0 || IsMemoryPoisoned(static_cast<const char*>(p) - 16, 16) ||
        MagicOf(std::atomic_ref<uint64_t>(HeaderWords(p)[-1]).load(std::memory_order_relaxed)) != kMagic)
    {
        LogInvalidPointer("Reallocate");
        return nullptr;
    }
    uint64_t* words = HeaderWords(p);
    const uint64_t oldSize = words[-2];
    if (oldSize >= size && (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0)
    {
        PoisonMemory(static_cast<char*>(p) + size, static_cast<size_t>(oldSize - size));
        words[-2] = size;
        return p;
    }
    void* q = Allocate(size, alignment);
    if (!q)
        return nullptr;
    std::memcpy(q, p, static_cast<size_t>(std::min<uint64_t>(oldSize, size)));
    Deallocate(p);
    return q;
}

bool ThreadsafeLinearAllocator::Owns(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        const char* memory = m_Blocks[i].memory;
        if (c >= memory && c < memory + m_BlockSize)
            return true;
    }
    return IsOverflowBlock(p);
}

bool ThreadsafeLinearAllocator::IsOverflowBlock(const void* p) const
{
    if (m_OverflowAllocations.load(std::memory_order_relaxed) == 0)
        return false;
    MutexLock lock(m_Mutex);
    return m_OverflowBlocks->Find(p) != SIZE_MAX;
}

size_t ThreadsafeLinearAllocator::BlockSize(const void* p) const
{
    return static_cast<size_t>(HeaderWords(p)[-2]);
}

size_t ThreadsafeLinearAllocator::UsedBytes() const
{
    size_t total = 0;
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        const uint64_t counts = m_Blocks[i].counts.load(std::memory_order_relaxed);
        if (Block::LiveOf(counts) > 0)
            total += static_cast<size_t>(std::min<int64_t>(Block::UsedOf(counts), m_BlockSize));
    }
    return total;
}

size_t ThreadsafeLinearAllocator::ReservedBytes() const
{
    return static_cast<size_t>(m_BlockCount.load(std::memory_order_acquire)) * static_cast<size_t>(m_BlockSize);
}

int ThreadsafeLinearAllocator::LiveBlockCount() const
{
    int total = m_OverflowAllocations.load(std::memory_order_relaxed);
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        total += Block::LiveOf(m_Blocks[i].counts.load(std::memory_order_relaxed));
    return total;
}

int ThreadsafeLinearAllocator::GetBlockLiveAllocations(int blockIndex) const
{
    if (blockIndex < 0 || blockIndex >= m_BlockCount.load(std::memory_order_acquire))
        return 0;
    return Block::LiveOf(m_Blocks[blockIndex].counts.load(std::memory_order_relaxed));
}

void ThreadsafeLinearAllocator::Housekeeping(bool shuttingDown)
{
    m_FrameIndex.store((m_FrameIndex.load(std::memory_order_relaxed) + 1) % kFrameCount, std::memory_order_relaxed);
    if (!shuttingDown)
        return;
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (Block::LiveOf(m_Blocks[i].counts.load()) > 0)
            DebugLog("There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", 0, "", 0, kLogModeError);
    }
}
