/*
 * Gathers the fences of many for-each jobs in one heap block and trades that block for a single
 * fence. Reset allocates the block, AddForEach fills it slot by slot, and Seal hands it to a job
 * that waits for the fences and frees it. At most one of block and sealed fence is in use at a
 * time, and Sync handles either state, so Reset and the destructor both rely on it.
 */
#include "Runtime/Core/Jobs/JobFenceList.h"

#include <cstring>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// 32-byte header followed by `capacity` 16-byte fences.
struct alignas(16) JobFenceList::Block
{
    int32_t count;
    int32_t capacity;
    int32_t sealed;
    int32_t reserved[5];

    JobFence* Fences() { return reinterpret_cast<JobFence*>(this + 1); }
};

static_assert(sizeof(JobFenceList::Block) == 32, "fence list header is 32 bytes");
static_assert(sizeof(JobFence) == 16, "fences are 16 bytes");

namespace
{
    void FreeBlock(JobFenceList::Block* block)
    {
        FreeLabeled(block, kMemTempJobAlloc);
    }

    // Runs once the first fence is done: waits (helping) for the rest, then
    // releases the list.
    void CompleteSealedList(void* userData)
    {
        JobFenceList::Block* block = static_cast<JobFenceList::Block*>(userData);
        JobFence* fences = block->Fences();
        // Starts at 1 because the job depends on fence 0, which is therefore done before this
        // runs.
        for (int i = 1; i < block->count; ++i)
            WaitForFence(fences[i]);
        FreeBlock(block);
    }
}

JobFenceList::~JobFenceList()
{
    Sync();
}

int JobFenceList::GetCount() const
{
    return m_Block != nullptr ? m_Block->count : 0;
}

int JobFenceList::GetCapacity() const
{
    return m_Block != nullptr ? m_Block->capacity : 0;
}

void JobFenceList::Sync()
{
    if (m_Block != nullptr)
    {
        JobFence* fences = m_Block->Fences();
        for (int i = 0; i < m_Block->count; ++i)
            SyncFence(fences[i]);
        FreeBlock(m_Block);
        m_Block = nullptr;
    }
    // After Seal there is no block, and this fence alone stands for all the jobs.
    SyncFence(m_Fence);
}

void JobFenceList::Reset(int capacity)
{
    Sync();
    if (capacity <= 0 || capacity > (1 << 24))
    {
        LogFormat(kLogModeError, 0, "JobFenceList: invalid capacity %d", capacity);
        return;
    }
    // For example, 100 fences take 100 * 16 + 32 = 1632 bytes.
    const size_t bytes = static_cast<size_t>(capacity) * sizeof(JobFence) + sizeof(Block);
    void* memory = MallocLabeled(bytes, 16, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
    {
        LogFormat(kLogModeError, 0, "JobFenceList: could not allocate room for %d fences", capacity);
        return;
    }
    // Zeroing sets count and sealed to 0 and gives the fence slots a defined content, as no
    // constructor runs on this memory.
    memset(memory, 0, bytes);
    m_Block = static_cast<Block*>(memory);
    m_Block->capacity = capacity;
}

bool JobFenceList::AddForEach(JobForEachFunc function, void* userData, int iterationCount, const JobFence& dependency,
                              JobFunc combine, int flags)
{
    if (m_Block == nullptr)
    {
        LogFormat(kLogModeError, 0, "JobFenceList: AddForEach on a list that is sealed or was never Reset");
        return false;
    }
    if (m_Block->count >= m_Block->capacity)
    {
        LogFormat(kLogModeError, 0, "JobFenceList: the list is full (%d fences); the job was not scheduled",
                  m_Block->capacity);
        return false;
    }
    JobFence& slot = m_Block->Fences()[m_Block->count];
    slot.Clear();
    ScheduleJobForEachDepends(slot, function, userData, iterationCount, combine, dependency, flags);
    ++m_Block->count;
    return true;
}

void JobFenceList::Seal(int flags)
{
    if (m_Block == nullptr)
        return;
    Block* block = m_Block;
    // From here the block belongs to the sealing job, so a later Sync or Reset must not reach it
    // through the list.
    m_Block = nullptr;
    block->sealed = 1;
    if (block->count == 0)
    {
        FreeBlock(block);
        return;
    }
    // Copied out of the block, because the job may run and free the block before the scheduling
    // call has returned.
    const JobFence first = block->Fences()[0];
    ScheduleJobDepends(m_Fence, CompleteSealedList, block, first, flags);
}
