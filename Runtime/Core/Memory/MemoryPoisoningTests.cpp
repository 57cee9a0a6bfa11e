#include "Runtime/Core/Memory/MemoryPoisoning.h"

#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/QuarnDefaultAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include <gtest/gtest.h>

// In AddressSanitizer builds the engine's allocators leave only the bytes
// they hand out addressable; elsewhere there is nothing to observe.

TEST(Core_MemoryPoisoning, LabelledBlocksHaveUnaddressablePadding)
{
    if (!kMemoryPoisoningEnabled)
        GTEST_SKIP() << "not an AddressSanitizer build";
    QuarnDefaultAllocator heap("TEST_POISON_DEFAULT");
    for (size_t alignment : {16, 64, 4096})
    {
        unsigned char* p = static_cast<unsigned char*>(heap.Allocate(77, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(IsMemoryPoisoned(p, 77)) << alignment;
        // The byte after the block is alignment slack, not the next block.
        EXPECT_TRUE(IsMemoryPoisoned(p + 77, 1)) << alignment;
        // The gap's fill (not its length word) is poisoned where it covers a
        // whole 8-byte granule.
        const size_t gap = AllocationHeader::Gap(p);
        if (gap >= 16)
            EXPECT_TRUE(IsMemoryPoisoned(p - AllocationHeader::kHeaderSize - gap, 1)) << alignment;
        p = static_cast<unsigned char*>(heap.Reallocate(p, 200, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(IsMemoryPoisoned(p, 200)) << alignment;
        EXPECT_TRUE(IsMemoryPoisoned(p + 200, 1)) << alignment;
        heap.Deallocate(p);
    }
}

TEST(Core_MemoryPoisoning, TemporaryAllocatorsPoisonFreeSpaceAndFreedBlocks)
{
    if (!kMemoryPoisoningEnabled)
        GTEST_SKIP() << "not an AddressSanitizer build";
    {
        StackAllocator stack(64 * 1024, kMemTempOverflow, "TEST_POISON_STACK");
        char* a = static_cast<char*>(stack.Allocate(40, 16));
        char* b = static_cast<char*>(stack.Allocate(24, 16));
        ASSERT_TRUE(stack.IsInStack(a) && stack.IsInStack(b));
        EXPECT_FALSE(IsMemoryPoisoned(a, 40));
        EXPECT_TRUE(IsMemoryPoisoned(a + 40, 1));
        EXPECT_TRUE(IsMemoryPoisoned(b + 24, 1)) << "the free part of the stack";
        stack.Deallocate(a);
        EXPECT_TRUE(IsMemoryPoisoned(a, 1)) << "freed below the top";
        stack.Deallocate(b);
        EXPECT_TRUE(IsMemoryPoisoned(b, 1)) << "freed at the top";
        char* c = static_cast<char*>(stack.Allocate(40, 16));
        EXPECT_EQ(c, a) << "the space is reused";
        EXPECT_FALSE(IsMemoryPoisoned(c, 40));
    }
    {
        ThreadsafeLinearAllocator linear(64 * 1024, 2, "TEST_POISON_LINEAR");
        char* a = static_cast<char*>(linear.Allocate(40, 16));
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(IsMemoryPoisoned(a, 40));
        EXPECT_TRUE(IsMemoryPoisoned(a + 40, 1)) << "beyond the block";
        linear.Deallocate(a);
        EXPECT_TRUE(IsMemoryPoisoned(a, 1)) << "freed";
    }
}
