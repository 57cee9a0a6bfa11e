/*
 * Checks the allocator mostly by reading the two header words in front of the pointers it returns,
 * so these tests are tied to the tag's bit layout as well as to the public calls. Most tests build
 * a small allocator of their own, whose block size and count decide exactly when a block fills, a
 * new one is obtained or a request spills to TempOverflow. The 256 KB test uses the memory
 * manager's shared job allocator instead, and so compares overflow counts with a starting value.
 * Tests end by freeing what they hold and usually expect a live count of zero, which covers block
 * and overflow allocations alike. The last test runs the same paths from eight threads at once.
 */
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
    constexpr size_t kKB = 1024;
    // Must equal the formatted text of LogInvalidPointer, with the operation name filled in, or
    // the counts below stay at zero.
    const char* const kInvalidLinearFree = "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";

    // The tag is the word directly before the pointer and the size the word before that. Both
    // reads are valid only for a pointer that has such a header.
    uint64_t TagOf(const void* p)
    {
        return static_cast<const uint64_t*>(p)[-1];
    }

    uint64_t SizeWordOf(const void* p)
    {
        return static_cast<const uint64_t*>(p)[-2];
    }

    // The magic takes bits 32 to 59. The mask drops the frame number, which sits above it in bits
    // 60 to 63. This still works after a free, because Deallocate swaps the magic and poisons only
    // the payload, not the header.
    uint32_t MagicOf(const void* p)
    {
        return static_cast<uint32_t>((TagOf(p) >> 32) & 0x0FFFFFFF);
    }

    // Bit 8 lies just above the 8-bit block index. When it is set, the index bits are zero and
    // mean nothing.
    bool IsOverflowBlock(const void* p)
    {
        return (TagOf(p) & 0x100) != 0;
    }
}

TEST(Core_ThreadsafeLinearAllocator, HeaderCarriesSizeBlockMagicAndFrame)
{
    ThreadsafeLinearAllocator allocator(16 * kKB, 4, "TEST_LINEAR");
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 0);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    EXPECT_EQ(allocator.ReservedBytes(), 16 * kKB);

    void* p = allocator.Allocate(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    EXPECT_EQ(SizeWordOf(p), 100u);
    EXPECT_EQ(allocator.BlockSize(p), 100u);
    const uint64_t tag = TagOf(p);
    EXPECT_EQ(tag & 0xFF, 0u);                 // block 0
    EXPECT_EQ(tag & 0x100, 0u);                // not overflow
    const uint64_t distance = (tag >> 9) & 0x7FFFFF;
    EXPECT_GE(distance, 16u);                  // room for both header words
    // The result is range + 79 rounded down to a multiple of 64, so it lies 16 to 79 bytes past
    // the start of the range.
    EXPECT_LE(distance, 64u + 15);
    EXPECT_EQ(MagicOf(p), ThreadsafeLinearAllocator::kMagic);
    EXPECT_EQ(tag >> 60, 0u);
    EXPECT_TRUE(allocator.Owns(p));
    EXPECT_EQ(allocator.LiveBlockCount(), 1);
    // Usage counts the whole reservation, 100 + 64 + 15 = 179 bytes, not just the requested 100.
    EXPECT_EQ(allocator.UsedBytes(), 100u + 64 + 15);

    allocator.Housekeeping(false);
    void* q = allocator.Allocate(10, 16);
    // Housekeeping moved the frame from 0 to 1, and the tag keeps the frame in which the
    // allocation was made. Two more calls go to 2 and back to 0, since the index wraps at
    // kFrameCount.
    EXPECT_EQ(TagOf(q) >> 60, 1u);
    allocator.Housekeeping(false);
    allocator.Housekeeping(false);
    EXPECT_EQ(allocator.GetFrameIndex(), 0);

    allocator.Deallocate(p);
    EXPECT_EQ(MagicOf(p), ThreadsafeLinearAllocator::kFreedMagic);
    allocator.Deallocate(q);
    EXPECT_EQ(allocator.LiveBlockCount(), 0);
    // The block's used counter has not been reset here. UsedBytes skips blocks without live
    // allocations, which is why the sum is zero.
    EXPECT_EQ(allocator.UsedBytes(), 0u);
}

TEST(Core_ThreadsafeLinearAllocator, EveryAlignmentIsHonouredWithoutOverlap)
{
    // All 24 requests reserve 20188 bytes together, slack included, so they share one 64 KB block
    // and any overlap would show up between neighbours.
    ThreadsafeLinearAllocator allocator(64 * kKB, 4, "TEST_LINEAR");
    const size_t alignments[] = {1, 16, 32, 64, 256, 4096};
    const size_t sizes[] = {0, 1, 17, 300};
    struct Block { unsigned char* p; size_t size; unsigned char fill; };
    std::vector<Block> blocks;
    unsigned char fill = 1;
    for (size_t alignment : alignments)
    {
        for (size_t size : sizes)
        {
            auto* p = static_cast<unsigned char*>(allocator.Allocate(size, alignment));
            ASSERT_NE(p, nullptr);
            // Alignments below 16 are raised to 16, which the request for alignment 1 exercises.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (alignment < 16 ? 16 : alignment), 0u);
            std::memset(p, fill, size);
            blocks.push_back({p, size, fill++});
        }
    }
    // Checked only after every block is filled, so that a later write running into an earlier
    // block or its header is caught. Each block has its own fill value, 1 to 24.
    for (const Block& b : blocks)
    {
        for (size_t i = 0; i < b.size; ++i)
            ASSERT_EQ(b.p[i], b.fill);
        EXPECT_EQ(MagicOf(b.p), ThreadsafeLinearAllocator::kMagic);
    }
    for (const Block& b : blocks)
        allocator.Deallocate(b.p);
    EXPECT_EQ(allocator.LiveBlockCount(), 0);
}

TEST(Core_ThreadsafeLinearAllocator, RequestsOf256KBOrMoreGoToTempOverflow)
{
    auto* tempJob = dynamic_cast<ThreadsafeLinearAllocator*>(GetMemoryManager().AllocatorForLabel(kMemTempJobAlloc));
    ASSERT_NE(tempJob, nullptr);
    BaseAllocator* overflow = GetMemoryManager().AllocatorForLabel(kMemTempOverflow);
    // The allocator is shared with the rest of the process, so only the change in this count is
    // meaningful.
    const int overflowBefore = tempJob->GetOverflowAllocationCount();

    // The largest request that still fits a block with its alignment slack.
    void* fits = MallocLabeled(256 * kKB - 16 - 15 - 1, 16, kMemTempJobAlloc);
    // The size alone equals a block, and the added 31 bytes put it past the limit. The request
    // above needs 262143 bytes, one less than a block, and the test in Allocate is a strict
    // less-than.
    void* exact = MallocLabeled(256 * kKB, 16, kMemTempJobAlloc);
    void* larger = MallocLabeled(1024 * kKB, 16, kMemTempJobAlloc);
    ASSERT_TRUE(fits && exact && larger);
    EXPECT_FALSE(IsOverflowBlock(fits));
    EXPECT_TRUE(IsOverflowBlock(exact));
    EXPECT_TRUE(IsOverflowBlock(larger));
    EXPECT_EQ(tempJob->GetOverflowAllocationCount(), overflowBefore + 2);
    EXPECT_TRUE(tempJob->Owns(exact));
    EXPECT_EQ(tempJob->BlockSize(larger), 1024 * kKB);
    std::memset(larger, 0x5A, 1024 * kKB);

    FreeLabeled(exact, kMemTempJobAlloc);
    FreeLabeled(larger, kMemTempJobAlloc);
    FreeLabeled(fits, kMemTempJobAlloc);
    EXPECT_EQ(tempJob->GetOverflowAllocationCount(), overflowBefore);
    EXPECT_NE(overflow, nullptr);
}

TEST(Core_ThreadsafeLinearAllocator, FullBlocksOverflowUntilABlockEmptiesThenItIsReused)
{
    // Four reservations of 1000 bytes fit in 4096. A fifth would bring the total to 5000, so it
    // fails and forces a switch.
    ThreadsafeLinearAllocator allocator(4 * kKB, 2, "TEST_LINEAR");
    const size_t size = 1000 - 16 - 15; // 1000 bytes of block per request
    std::vector<void*> first, second;
    for (int i = 0; i < 4; ++i)
        first.push_back(allocator.Allocate(size, 16));
    EXPECT_EQ(allocator.GetBlockCount(), 1);

    // The fifth does not fit: a second block is obtained.
    for (int i = 0; i < 4; ++i)
        second.push_back(allocator.Allocate(size, 16));
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 1);
    for (void* p : second)
        EXPECT_EQ(TagOf(p) & 0xFF, 1u);

    // Both blocks full and at the maximum count: TempOverflow serves.
    void* spill = allocator.Allocate(size, 16);
    EXPECT_TRUE(IsOverflowBlock(spill));
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), -1);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 1);
    EXPECT_EQ(allocator.ReservedBytes(), 8 * kKB);

    // Freeing all but one of block 0 changes nothing; the last one recycles it.
    for (int i = 0; i < 3; ++i)
        allocator.Deallocate(first[i]);
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), -1);
    // With no current block, Allocate does not look for leftover room: even this 32-byte
    // reservation goes to TempOverflow.
    void* smallSpill = allocator.Allocate(1, 16);
    EXPECT_TRUE(IsOverflowBlock(smallSpill));
    // The live count drops from 1 to 0 while the current index is -1, so this free itself resets
    // the block and makes it current.
    allocator.Deallocate(first[3]);
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 0);

    void* reused = allocator.Allocate(size, 16);
    EXPECT_EQ(TagOf(reused) & 0xFF, 0u);
    // Recycling resets the used count to zero, so the same size and alignment give the same
    // address again.
    EXPECT_EQ(reused, first[0]);
    allocator.Deallocate(reused);
    for (void* p : second)
        allocator.Deallocate(p);
    allocator.Deallocate(spill);
    allocator.Deallocate(smallSpill);
    EXPECT_EQ(allocator.LiveBlockCount(), 0);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
}

TEST(Core_ThreadsafeLinearAllocator, BadFreesAreLoggedAndIgnored)
{
    ThreadsafeLinearAllocator allocator(16 * kKB, 2, "TEST_LINEAR");
    void* p = allocator.Allocate(64, 16);
    void* keep = allocator.Allocate(64, 16);
    allocator.Deallocate(p);

    LogCapture log;
    // The header still holds the freed magic, so the free is refused before any live count is
    // touched; the allocation in keep stays counted.
    allocator.Deallocate(p); // double free
    EXPECT_EQ(log.Count(kInvalidLinearFree), 1);
    EXPECT_EQ(log.Types(), std::vector<LogType>{LogType_Error});
    EXPECT_EQ(allocator.LiveBlockCount(), 1);

    // Memory that never came from the allocator: no magic, or not even aligned.
    alignas(16) uint64_t foreign[8] = {};
    // Element 2 is 16-byte aligned and has elements 0 and 1 as its header words. Both are zero, so
    // the magic check rejects it; the next call fails the alignment check instead.
    allocator.Deallocate(&foreign[2]);
    allocator.Deallocate(reinterpret_cast<char*>(&foreign[2]) + 4);
    EXPECT_EQ(log.Count(kInvalidLinearFree), 3);
    EXPECT_EQ(allocator.Reallocate(&foreign[2], 10, 16), nullptr);
    EXPECT_EQ(log.Count("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Reallocate!"), 1);
    EXPECT_FALSE(allocator.Owns(&foreign[2]));
    EXPECT_EQ(allocator.LiveBlockCount(), 1);

    allocator.Deallocate(nullptr);
    // Three refused frees and one refused reallocation; freeing null logs nothing.
    EXPECT_EQ(log.Size(), 4u);
    allocator.Deallocate(keep);
    EXPECT_EQ(allocator.LiveBlockCount(), 0);
}

TEST(Core_ThreadsafeLinearAllocator, ReallocateStaysInPlaceWhenItCanAndCopiesOtherwise)
{
    ThreadsafeLinearAllocator allocator(16 * kKB, 2, "TEST_LINEAR");
    char* p = static_cast<char*>(allocator.Reallocate(nullptr, 100, 16));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "linear", 7);
    // Shrinking keeps the address and rewrites the size word to 50, so a later growth copies 50
    // bytes, not the original 100.
    EXPECT_EQ(allocator.Reallocate(p, 50, 16), p);
    EXPECT_EQ(allocator.BlockSize(p), 50u);

    char* grown = static_cast<char*>(allocator.Reallocate(p, 200, 16));
    ASSERT_NE(grown, p);
    EXPECT_STREQ(grown, "linear");
    EXPECT_EQ(MagicOf(p), ThreadsafeLinearAllocator::kFreedMagic);

    // The size would fit in place, but the address must also meet the new alignment. A move copies
    // the smaller size, 10 bytes, which still covers the text and its terminator.
    char* realigned = static_cast<char*>(allocator.Reallocate(grown, 10, 4096));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(realigned) % 4096, 0u);
    EXPECT_STREQ(realigned, "linear");

    // Larger than a 16 KB block, so the contents move from a block to TempOverflow.
    char* huge = static_cast<char*>(allocator.Reallocate(realigned, 64 * kKB, 16));
    ASSERT_NE(huge, nullptr);
    EXPECT_TRUE(IsOverflowBlock(huge));
    EXPECT_STREQ(huge, "linear");
    allocator.Deallocate(huge);
    EXPECT_EQ(allocator.LiveBlockCount(), 0);
}

TEST(Core_ThreadsafeLinearAllocator, ShutdownHousekeepingReportsLeakedBlocks)
{
    ThreadsafeLinearAllocator allocator(4 * kKB, 4, "TEST_LINEAR");
    void* a = allocator.Allocate(3000, 16);
    // Each request reserves 3031 bytes, so two cannot share a 4096-byte block.
    void* b = allocator.Allocate(3000, 16); // second block
    {
        LogCapture log;
        allocator.Housekeeping(false);
        EXPECT_EQ(log.Size(), 0u);
        allocator.Housekeeping(true);
        // One report per block with live allocations, not one per allocation.
        EXPECT_EQ(log.Count("There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance"), 2);
    }
    allocator.Deallocate(a);
    allocator.Deallocate(b);
    LogCapture log;
    allocator.Housekeeping(true);
    EXPECT_EQ(log.Size(), 0u);
}

TEST(Core_ThreadsafeLinearAllocator, OutOfRangeSettingsAreClamped)
{
    ThreadsafeLinearAllocator allocator(0, 1000, "TEST_LINEAR");
    EXPECT_EQ(allocator.GetMaxBlockCount(), ThreadsafeLinearAllocator::kMaxBlockCountLimit);
    EXPECT_GE(allocator.GetBlockSize(), 1024u);
    void* p = allocator.Allocate(10, 16);
    EXPECT_FALSE(IsOverflowBlock(p));
    allocator.Deallocate(p);
    // Alignments above kMaxAlignment return null outright and are not passed on to TempOverflow,
    // because the distance would not fit its 23 bits in the tag.
    EXPECT_EQ(allocator.Allocate(10, size_t(1) << 30), nullptr);
}

// Many threads allocating, checking and freeing small blocks in small
// blocks: every path (block switch, recycling, all-full overflow) runs
// concurrently. Each block is filled with a pattern naming its owner and
// checked before it is freed, so two threads ever sharing bytes fails.
TEST(Core_ThreadsafeLinearAllocator, StressAcrossThreadsNeverHandsOutBytesTwice)
{
    ThreadsafeLinearAllocator allocator(8 * kKB, 4, "TEST_LINEAR_STRESS");
    constexpr int kThreads = 8;
    constexpr int kIterations = 4000;
    // Each thread holds up to 12 allocations, so frees trail allocations and blocks stay partly
    // live while others fill.
    constexpr int kWindow = 12;
    std::atomic<int> corrupted{0};
    std::atomic<int> overflowed{0};

    auto worker = [&](int id) {
        // Fixed seeds give each thread the same requests in every run; only the interleaving
        // varies.
        std::mt19937 random(1234u + static_cast<unsigned>(id));
        struct Held { unsigned char* p; size_t size; unsigned char fill; };
        Held held[kWindow] = {};
        for (int i = 0; i < kIterations; ++i)
        {
            Held& slot = held[i % kWindow];
            if (slot.p)
            {
                for (size_t k = 0; k < slot.size; ++k)
                {
                    if (slot.p[k] != slot.fill)
                    {
                        corrupted.fetch_add(1);
                        break;
                    }
                }
                allocator.Deallocate(slot.p);
                // Cleared so that a failed allocation below leaves an empty slot rather than one
                // that would be freed twice.
                slot.p = nullptr;
            }
            // Mostly small, now and then larger than a block.
            const size_t size = (random() % 64 == 0) ? 9000 : 1 + random() % 700;
            const size_t alignment = size_t(16) << (random() % 3);
            auto* p = static_cast<unsigned char*>(allocator.Allocate(size, alignment));
            if (!p)
            {
                // A failed allocation counts as an error too, since the test expects every request
                // to be served.
                corrupted.fetch_add(1);
                continue;
            }
            if (IsOverflowBlock(p))
                overflowed.fetch_add(1);
            // Wraps modulo 256. The 12 blocks a thread holds have different fills, and so do
            // different threads at the same iteration.
            const unsigned char fill = static_cast<unsigned char>(id * 31 + i);
            std::memset(p, fill, size);
            slot = {p, size, fill};
        }
        for (Held& slot : held)
            allocator.Deallocate(slot.p);
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(worker, t);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_GT(overflowed.load(), 0);
    EXPECT_EQ(allocator.LiveBlockCount(), 0);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
    // Blocks are made as the threads need them: how many depends on how the
    // threads interleave, never more than the four allowed.
    EXPECT_GE(allocator.GetBlockCount(), 1);
    EXPECT_LE(allocator.GetBlockCount(), 4);
    for (int block = 0; block < allocator.GetBlockCount(); ++block)
        EXPECT_EQ(allocator.GetBlockLiveAllocations(block), 0);
    // Once everything is freed, a block serves again.
    void* p = allocator.Allocate(64, 16);
    // Even if the current block is still marked full, its live count is zero, so Allocate can
    // recycle a block instead of spilling.
    EXPECT_FALSE(IsOverflowBlock(p));
    allocator.Deallocate(p);
}
