/*
 * Exercises StackAllocator on instances local to each test, so that sizes, addresses and counters
 * are predictable. Overflow labels are resolved through the process-wide memory manager, which
 * must therefore be running. The tests follow blocks from Allocate through Reallocate or
 * Deallocate, checking addresses as well as statistics, and then look at what Housekeeping does
 * once nothing is live. Expected messages are counted through a LogCapture opened before the call
 * that logs.
 */
#include "Runtime/Core/Memory/StackAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    constexpr size_t kMB = 1024 * 1024;
    // Must match the text StackAllocator::Deallocate logs, since the tests count messages by it.
    const char* const kInvalidStackFree = "Invalid memory pointer was detected in StackAllocator::Deallocate!";

    // Masks the low address bits, so alignment must be a power of two: 4096 gives the mask 0xFFF,
    // and 1 gives 0, which accepts every address.
    bool IsAligned(const void* p, size_t alignment)
    {
        return (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
    }
}

TEST(Core_StackAllocator, OutOfOrderFreesKeepSpaceUntilEverythingAboveIsFreed)
{
    StackAllocator stack(64 * 1024, kMemTempOverflow, "TEST_STACK");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    char* c = static_cast<char*>(stack.Allocate(100, 16));
    ASSERT_TRUE(stack.IsInStack(a) && stack.IsInStack(b) && stack.IsInStack(c));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(stack.LiveBlockCount(), 3);
    EXPECT_EQ(stack.UsedBytes(), 300u);
    // Alignment 16 does not exceed the header size, so each block costs 16 bytes, 48 for the
    // three; UsedBytes counts only the requested sizes.
    EXPECT_EQ(stack.BookkeepingBytes(), 3 * StackAllocator::kHeaderSize);

    // Freed below the top: statistics drop at once, the space stays taken.
    stack.Deallocate(a);
    stack.Deallocate(b);
    EXPECT_EQ(stack.LiveBlockCount(), 1);
    EXPECT_EQ(stack.UsedBytes(), 100u);
    // c is still live at the top, so the room of a and b cannot be reused and d has to go above c.
    char* d = static_cast<char*>(stack.Allocate(100, 16));
    EXPECT_GT(d, c);

    // Freeing the top drops past every freed block at once.
    stack.Deallocate(d);
    // Only d's space came back, because c below it is live; the same address proves that the top
    // stopped there.
    EXPECT_EQ(stack.Allocate(100, 16), d);
    stack.Deallocate(d);
    stack.Deallocate(c);
    EXPECT_EQ(stack.LiveBlockCount(), 0);
    EXPECT_EQ(stack.UsedBytes(), 0u);
    // Freeing c let the top fall through b and a, freed earlier, back to the start of the block.
    EXPECT_EQ(stack.Allocate(100, 16), a);
    stack.Deallocate(a);
    EXPECT_EQ(stack.PeakUsedBytes(), 300u);
    EXPECT_EQ(stack.ReservedBytes(), 64u * 1024);
}

TEST(Core_StackAllocator, BlocksHonourAlignmentAndNeverOverlap)
{
    StackAllocator stack(256 * 1024, kMemTempOverflow, "TEST_STACK");
    const size_t alignments[] = {1, 8, 16, 32, 64, 128, 4096};
    const size_t sizes[] = {1, 15, 16, 17, 1000};
    struct Block { unsigned char* p; size_t size; unsigned char fill; };
    std::vector<Block> blocks;
    // Each of the 35 blocks gets its own value, 1 to 35, so a write that spills into a neighbour
    // shows up as a foreign byte.
    unsigned char fill = 1;
    for (size_t alignment : alignments)
    {
        for (size_t size : sizes)
        {
            auto* p = static_cast<unsigned char*>(stack.Allocate(size, alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(stack.IsInStack(p)) << "size " << size << " alignment " << alignment;
            // Requests for less than 16 still come back aligned to 16.
            EXPECT_TRUE(IsAligned(p, alignment < 16 ? 16 : alignment)) << "alignment " << alignment;
            EXPECT_EQ(stack.BlockSize(p), size);
            std::memset(p, fill, size);
            blocks.push_back({p, size, fill++});
        }
    }
    for (const Block& block : blocks)
    {
        for (size_t i = 0; i < block.size; ++i)
            ASSERT_EQ(block.p[i], block.fill);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        stack.Deallocate(it->p);
    EXPECT_EQ(stack.LiveBlockCount(), 0);
}

TEST(Core_StackAllocator, RequestsThatDoNotFitGoToTheOverflowLabel)
{
    StackAllocator stack(4096, kMemTempOverflow, "TEST_STACK");
    BaseAllocator* overflow = GetMemoryManager().AllocatorForLabel(kMemTempOverflow);

    void* inStack = stack.Allocate(1000, 16);
    void* big = stack.Allocate(8000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(stack.IsInStack(inStack));
    EXPECT_FALSE(stack.IsInStack(big));
    EXPECT_TRUE(overflow->Owns(big));
    EXPECT_TRUE(stack.Owns(big));
    EXPECT_EQ(stack.BlockSize(big), overflow->BlockSize(big));
    EXPECT_GE(stack.GetOverflowBytes(), 8000u);
    // Overflow blocks are not stack blocks.
    EXPECT_EQ(stack.LiveBlockCount(), 1);

    // Space left after the first block is still used by smaller requests.
    void* small = stack.Allocate(1000, 16);
    EXPECT_TRUE(stack.IsInStack(small));

    // big is the only overflow block, so the current count is also the peak that must survive its
    // release.
    uint64_t peak = stack.GetOverflowBytes();
    EXPECT_TRUE(stack.TryDeallocate(big));
    EXPECT_FALSE(overflow->Owns(big));
    EXPECT_EQ(stack.GetOverflowBytes(), 0u);
    EXPECT_EQ(stack.GetPeakOverflowBytes(), peak);
    stack.Deallocate(small);
    stack.Deallocate(inStack);
}

TEST(Core_StackAllocator, MainThreadStackOverflowsToTempJobAllocAndGrowsTo3MB)
{
    StackAllocator stack(kMB, kMemTempJobAlloc, "TEST_STACK");
    BaseAllocator* tempJob = GetMemoryManager().AllocatorForLabel(kMemTempJobAlloc);

    // Keeps the stack in use after big is freed, so the second Housekeeping below is refused for a
    // live stack block alone.
    void* held = stack.Allocate(64, 16);
    void* big = stack.Allocate(2 * kMB, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(stack.IsInStack(big));
    EXPECT_TRUE(tempJob->Owns(big));
    EXPECT_EQ(stack.GetOverflowBytes(), 2 * kMB);

    // Nothing changes while overflow memory or stack blocks are outstanding.
    stack.Housekeeping(false);
    EXPECT_EQ(stack.GetStackSize(), kMB);
    stack.Deallocate(big);
    stack.Housekeeping(false);
    EXPECT_EQ(stack.GetStackSize(), kMB);

    stack.Deallocate(held);
    stack.Housekeeping(false);
    // The peak survived the release of big: 2 MB of peak plus the old 1 MB asks for 3 MB, and the
    // growth steps pass 1 MB and 2 MB before they reach it.
    EXPECT_EQ(stack.GetStackSize(), 3 * kMB);
    EXPECT_EQ(stack.ReservedBytes(), 3 * kMB);
    EXPECT_EQ(stack.GetOverflowBytes(), 0u);
    EXPECT_EQ(stack.GetPeakOverflowBytes(), 0u);

    // The rebuilt stack serves the size that overflowed before.
    void* again = stack.Allocate(2 * kMB, 16);
    EXPECT_TRUE(stack.IsInStack(again));
    stack.Deallocate(again);

    // With nothing overflowed since, housekeeping leaves the stack alone.
    stack.Housekeeping(false);
    // The rebuild reset the peak to 0 and the last block fitted into the stack, so there is no
    // overflow to grow for.
    EXPECT_EQ(stack.GetStackSize(), 3 * kMB);
}

TEST(Core_StackAllocator, GrowthDoublesUpTo1MBThenAddsMegabytes)
{
    struct Case { size_t oldSize; uint64_t peak; size_t expected; };
    // The target is oldSize + peak, and the result is the first step at or above it. 64 KB + 1
    // byte gives 128 KB, while 64 KB + 64 KB hits 128 KB exactly and stays there. 512 KB + 512 KB
    // + 1 byte just misses 1 MB, which still doubles to 2 MB.
    const Case cases[] = {
        {kMB, 2 * kMB, 3 * kMB},
        {kMB, 1, 2 * kMB},
        {64 * 1024, 1, 128 * 1024},
        {64 * 1024, 64 * 1024, 128 * 1024},
        {0, 100, 128},
        {4 * kMB, kMB, 5 * kMB},
        {512 * 1024, 512 * 1024 + 1, 2 * kMB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StackAllocator::GrownStackSize(c.oldSize, c.peak), c.expected) << c.oldSize << " + " << c.peak;
}

TEST(Core_StackAllocator, EmptyStackOverflowsUntilHousekeepingBuildsOne)
{
    StackAllocator stack(0, kMemTempOverflow, "TEST_STACK");
    EXPECT_EQ(stack.ReservedBytes(), 0u);
    void* p = stack.Allocate(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(stack.IsInStack(p));
    // The release brings the current overflow to 0 but leaves the peak, from which Housekeeping
    // then sizes the first block.
    stack.Deallocate(p);
    stack.Housekeeping(false);
    // The peak is at least 100, so doubling from 1 gives at least 128 bytes, enough for 100 plus
    // the 16-byte header.
    EXPECT_GE(stack.GetStackSize(), 100u);
    void* q = stack.Allocate(100, 16);
    EXPECT_TRUE(stack.IsInStack(q));
    stack.Deallocate(q);
}

TEST(Core_StackAllocator, ShutdownHousekeepingDoesNotGrow)
{
    StackAllocator stack(4096, kMemTempOverflow, "TEST_STACK");
    // Leaves a recorded peak and nothing live, the state in which Housekeeping(false) would grow
    // the stack.
    stack.Deallocate(stack.Allocate(10000, 16));
    stack.Housekeeping(true);
    EXPECT_EQ(stack.GetStackSize(), 4096u);
}

TEST(Core_StackAllocator, ReallocateInPlaceWhenPossibleAndMovesOtherwise)
{
    StackAllocator stack(64 * 1024, kMemTempOverflow, "TEST_STACK");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    std::memset(a, 'a', 100);

    // The top block grows in place into the free space above it.
    EXPECT_EQ(stack.Reallocate(a, 5000, 16), a);
    EXPECT_EQ(stack.BlockSize(a), 5000u);
    EXPECT_EQ(stack.UsedBytes(), 5000u);

    char* b = static_cast<char*>(stack.Allocate(100, 16));
    std::memset(b, 'b', 100);
    EXPECT_GT(b, a + 5000 - 1);

    // Below the top: shrinking stays put, growing moves and keeps the bytes.
    EXPECT_EQ(stack.Reallocate(a, 50, 16), a);
    EXPECT_EQ(stack.UsedBytes(), 150u);
    char* moved = static_cast<char*>(stack.Reallocate(a, 200, 16));
    ASSERT_NE(moved, a);
    EXPECT_GT(moved, b);
    // Only 50 bytes are checked, because the shrink gave up the rest.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(moved[i], 'a');
    EXPECT_EQ(stack.LiveBlockCount(), 2);

    // A stricter alignment than the block has moves it too.
    char* aligned = static_cast<char*>(stack.Reallocate(b, 100, 4096));
    EXPECT_TRUE(IsAligned(aligned, 4096));
    EXPECT_EQ(aligned[99], 'b');

    // Growing the top past the stack's end moves the block to the overflow label.
    char* grown = static_cast<char*>(stack.Reallocate(aligned, 100 * 1024, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_FALSE(stack.IsInStack(grown));
    EXPECT_EQ(grown[0], 'b');
    EXPECT_GE(stack.GetOverflowBytes(), 100u * 1024);
    // ... where it is reallocated in its own allocator.
    char* regrown = static_cast<char*>(stack.Reallocate(grown, 200 * 1024, 16));
    ASSERT_NE(regrown, nullptr);
    EXPECT_EQ(regrown[99], 'b');
    EXPECT_GE(stack.GetOverflowBytes(), 200u * 1024);

    // Null makes Reallocate act as Allocate.
    void* fresh = stack.Reallocate(nullptr, 10, 16);
    EXPECT_TRUE(stack.IsInStack(fresh));
    stack.Deallocate(fresh);
    stack.Deallocate(regrown);
    EXPECT_EQ(stack.GetOverflowBytes(), 0u);
}

TEST(Core_StackAllocator, BadFreesAreReportedAndLeaveTheStackIntact)
{
    StackAllocator stack(64 * 1024, kMemTempOverflow, "TEST_STACK");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    char* c = static_cast<char*>(stack.Allocate(100, 16));
    {
        LogCapture log;
        stack.Deallocate(b);
        stack.Deallocate(b); // double free below the top
        EXPECT_EQ(log.Count(kInvalidStackFree), 1);
        EXPECT_EQ(log.Types(), std::vector<LogType>{LogType_Error});
        EXPECT_EQ(stack.LiveBlockCount(), 2);
    }
    stack.Deallocate(c);
    {
        LogCapture log;
        // Freeing c also reclaimed b, so the top now sits just above a and c's address lies
        // outside the live part.
        stack.Deallocate(c); // its space is already reclaimed
        stack.Deallocate(a + 40); // inside a block, not a block
        EXPECT_EQ(log.Count(kInvalidStackFree), 2);
        EXPECT_EQ(stack.LiveBlockCount(), 1);
    }

    // Memory that is neither in the stack nor the overflow label's is refused
    // so that the caller can find its owner.
    void* foreign = std::malloc(64);
    EXPECT_FALSE(stack.TryDeallocate(foreign));
    // Null here means refused: the block is untouched and still belongs to the caller, who
    // releases it with free below.
    EXPECT_EQ(stack.Reallocate(foreign, 128, 16), nullptr);
    {
        LogCapture log;
        stack.Deallocate(foreign);
        EXPECT_EQ(log.Count(kInvalidStackFree), 1);
    }
    std::free(foreign);

    stack.Deallocate(nullptr);
    stack.Deallocate(a);
    EXPECT_EQ(stack.LiveBlockCount(), 0);
    // Getting a's address back shows that the refused frees did not disturb the top.
    EXPECT_EQ(stack.Allocate(100, 16), a);
    stack.Deallocate(a);
}

TEST(Core_StackAllocator, OwnsLiveStackPointersAndTheOverflowLabels)
{
    StackAllocator stack(4096, kMemTempOverflow, "TEST_STACK");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    EXPECT_TRUE(stack.Owns(a));
    // Owns accepts an address inside a live block, whereas Deallocate needs its exact start.
    EXPECT_TRUE(stack.Owns(a + 50));
    stack.Deallocate(a);
    // With nothing live the top is back at the bottom, so the same address no longer counts as
    // owned.
    EXPECT_FALSE(stack.Owns(a));
    int onTheStack = 0;
    EXPECT_FALSE(stack.Owns(&onTheStack));
}

TEST(Core_StackAllocator, TempAllocCannotBeItsOwnOverflow)
{
    LogCapture log;
    StackAllocator stack(4096, kMemTempAlloc, "TEST_STACK");
    EXPECT_EQ(stack.GetOverflowLabel(), kMemTempOverflow);
    EXPECT_TRUE(log.Contains("cannot take its overflow"));
    // Exceeds the 4096 bytes and so goes through the replaced label; with TempAlloc kept it would
    // come back to a stack.
    void* big = stack.Allocate(8192, 16);
    ASSERT_NE(big, nullptr);
    stack.Deallocate(big);
}
