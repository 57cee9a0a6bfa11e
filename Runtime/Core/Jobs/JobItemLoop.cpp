#include "Runtime/Core/Jobs/JobItemLoop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
    // A thread works through its block in about this many slices: small
    // enough that a thread that falls behind leaves little to steal from at
    // the end, large enough that a claim costs little against its slice.
    const uint64_t kSlicesPerBlock = 32;

    // What is left of one thread's block, as one word: the first item in the
    // low half, the end in the high half. The owner takes slices from the
    // front and other threads take back halves, both with a compare-and-swap
    // of the whole word, so every item is claimed exactly once. Each block
    // has a cache line of its own, so that the owner's claims do not take
    // the line away from other owners.
    struct alignas(64) ItemBlock
    {
        uint64_t range;
    };

    struct alignas(64) ItemLoop
    {
        JobItemRangeFunc function;
        void* userData;
        JobFunc combine;
        uint32_t blockCount;
        uint32_t slice;
        // blockCount blocks follow.
        ItemBlock* Blocks() { return reinterpret_cast<ItemBlock*>(this + 1); }
    };

    inline uint64_t PackRange(uint32_t begin, uint32_t end)
    {
        return static_cast<uint64_t>(end) << 32 | begin;
    }

    inline uint32_t RangeBegin(uint64_t range)
    {
        return static_cast<uint32_t>(range);
    }

    inline uint32_t RangeEnd(uint64_t range)
    {
        return static_cast<uint32_t>(range >> 32);
    }

    // Takes the back half of another block into `own` (which is empty); a
    // block with less than two slices left is taken whole, so that neither
    // half falls below a slice. False when every other block is empty.
    bool StealHalf(ItemLoop* loop, uint32_t own)
    {
        ItemBlock* blocks = loop->Blocks();
        for (uint32_t step = 1; step < loop->blockCount; ++step)
        {
            ItemBlock& victim = blocks[(own + step) % loop->blockCount];
            uint64_t range = __atomic_load_n(&victim.range, __ATOMIC_RELAXED);
            for (;;)
            {
                const uint32_t begin = RangeBegin(range);
                const uint32_t end = RangeEnd(range);
                if (begin >= end)
                    break;
                const uint32_t left = end - begin;
                const uint32_t middle = left / 2 >= loop->slice ? begin + left / 2 : begin;
                if (__atomic_compare_exchange_n(&victim.range, &range, PackRange(begin, middle), false,
                                                __ATOMIC_RELAXED, __ATOMIC_RELAXED))
                {
                    // Nobody takes from an empty block, so the store cannot
                    // undo another thread's claim.
                    __atomic_store_n(&blocks[own].range, PackRange(middle, end), __ATOMIC_RELAXED);
                    return true;
                }
            }
        }
        return false;
    }

    void RunItemBlock(void* userData, unsigned index)
    {
        ItemLoop* loop = static_cast<ItemLoop*>(userData);
        ItemBlock& block = loop->Blocks()[index];
        do
        {
            uint64_t range = __atomic_load_n(&block.range, __ATOMIC_RELAXED);
            for (;;)
            {
                const uint32_t begin = RangeBegin(range);
                const uint32_t end = RangeEnd(range);
                if (begin >= end)
                    break;
                const uint32_t sliceEnd = begin + std::min(loop->slice, end - begin);
                if (!__atomic_compare_exchange_n(&block.range, &range, PackRange(sliceEnd, end), false,
                                                 __ATOMIC_RELAXED, __ATOMIC_RELAXED))
                    continue;
                loop->function(loop->userData, begin, sliceEnd);
                range = __atomic_load_n(&block.range, __ATOMIC_RELAXED);
            }
        } while (StealHalf(loop, index));
    }

    // The group's combine step: the caller's combine function, then the
    // loop's own record goes.
    void FinishItemLoop(void* userData)
    {
        ItemLoop* loop = static_cast<ItemLoop*>(userData);
        if (loop->combine != nullptr)
            loop->combine(loop->userData);
        FreeLabeled(loop, kMemTempJobAlloc);
    }

    bool IsValidLoop(JobItemRangeFunc function, unsigned itemCount)
    {
        if (function != nullptr)
            return true;
        LogFormat(kLogModeError, 0, "Job system: invalid item loop (%u items, function missing)", itemCount);
        return false;
    }
}

void ScheduleJobForItems(JobQueue& queue, JobFence& fence, JobItemRangeFunc function, void* userData,
                         unsigned itemCount, unsigned minimumItemsPerCall, JobFunc combine,
                         const JobFence& dependency, int flags)
{
    if (!IsValidLoop(function, itemCount))
        return;
    if (itemCount == 0)
    {
        // Nothing to iterate, but whoever combines still expects its call.
        if (combine != nullptr)
            queue.ScheduleJobDepends(fence, combine, userData, dependency, flags);
        return;
    }

    const uint64_t minimum = std::max(minimumItemsPerCall, 1u);
    const uint64_t threads = static_cast<uint64_t>(queue.GetWorkerCount()) + 1;
    const uint64_t blockCount = std::max<uint64_t>(1, std::min(threads, itemCount / minimum));
    const uint64_t perBlock = (itemCount + blockCount - 1) / blockCount;
    const uint64_t slice =
        blockCount == 1 ? itemCount : std::max(minimum, (perBlock + kSlicesPerBlock - 1) / kSlicesPerBlock);

    const size_t bytes = sizeof(ItemLoop) + sizeof(ItemBlock) * blockCount;
    ItemLoop* loop = static_cast<ItemLoop*>(MallocLabeled(bytes, alignof(ItemLoop), kMemTempJobAlloc,
                                                          kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (loop == nullptr)
    {
        LogFormat(kLogModeError, 0, "Job system: out of memory for an item loop of %u items; running it on the caller",
                  itemCount);
        if (fence.IsScheduled())
        {
            queue.WaitForJobGroup(fence, true);
            fence.Clear();
        }
        queue.WaitForJobGroup(dependency, true);
        function(userData, 0, itemCount);
        if (combine != nullptr)
            combine(userData);
        return;
    }
    loop->function = function;
    loop->userData = userData;
    loop->combine = combine;
    loop->blockCount = static_cast<uint32_t>(blockCount);
    loop->slice = static_cast<uint32_t>(slice);
    ItemBlock* blocks = loop->Blocks();
    for (uint64_t i = 0; i < blockCount; ++i)
    {
        const uint64_t begin = std::min<uint64_t>(i * perBlock, itemCount);
        const uint64_t end = std::min<uint64_t>(begin + perBlock, itemCount);
        blocks[i].range = PackRange(static_cast<uint32_t>(begin), static_cast<uint32_t>(end));
    }
    queue.ScheduleJobForEachDepends(fence, RunItemBlock, loop, static_cast<int>(blockCount), FinishItemLoop,
                                    dependency, flags);
}

void ScheduleJobForItems(JobFence& fence, JobItemRangeFunc function, void* userData, unsigned itemCount,
                         unsigned minimumItemsPerCall, JobFunc combine, const JobFence& dependency, int flags)
{
    if (JobQueue* queue = GetJobQueue())
    {
        ScheduleJobForItems(*queue, fence, function, userData, itemCount, minimumItemsPerCall, combine, dependency,
                            flags);
        return;
    }
    LogFormat(kLogModeError, 0, "Job system: no job queue exists; running the item loop on the calling thread");
    fence.Clear();
    if (!IsValidLoop(function, itemCount))
        return;
    if (itemCount > 0)
        function(userData, 0, itemCount);
    if (combine != nullptr)
        combine(userData);
}
