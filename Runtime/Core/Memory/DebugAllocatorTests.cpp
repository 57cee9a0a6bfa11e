/*
 * Checks the guard-page heap from three sides: where blocks land, how statistics and ownership
 * follow them, and what happens on an access one byte past the end. The placement and statistics
 * tests run in-process on a heap of their own and expect its counters to return to zero. The
 * overrun helpers build a heap per call, so the death tests can run them in a child process that
 * is meant to crash.
 */
#include "Runtime/Core/Memory/DebugAllocator.h"

#include "Runtime/Core/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
    // With alignment 16, p[size] is the first guard byte only when size is a multiple of 16; for
    // other sizes the write would land in the gap before the guard page. The tests therefore pass
    // whole pages. The volatile pointer keeps the compiler from dropping the access.
    void WriteOnePastTheEnd(int mode, size_t size)
    {
        DebugAllocator heap("TEST_DEBUG", mode);
        volatile unsigned char* p = static_cast<unsigned char*>(heap.Allocate(size, 16));
        p[size] = 1;
        heap.Deallocate(const_cast<unsigned char*>(p));
    }

    unsigned char ReadOnePastTheEnd(int mode, size_t size)
    {
        DebugAllocator heap("TEST_DEBUG", mode);
        volatile unsigned char* p = static_cast<unsigned char*>(heap.Allocate(size, 16));
        unsigned char value = p[size];
        heap.Deallocate(const_cast<unsigned char*>(p));
        return value;
    }
}

TEST(Core_DebugAllocator, BlocksEndAtTheGuardPageAndCarryTheHeader)
{
    DebugAllocator heap("TEST_DEBUG");
    EXPECT_EQ(heap.GetProtectionMode(), DebugAllocator::kProtectInaccessible);
    const size_t page = size_t(heap.GetPageSize());
    for (size_t size : {size_t(1), size_t(100), page, 3 * page})
    {
        for (size_t alignment : {16, 64, 4096})
        {
            unsigned char* p = static_cast<unsigned char*>(heap.Allocate(size, alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            // With 4096-byte pages, size 100 and alignment 64, the block starts 128 bytes before
            // the guard page and ends 28 bytes short of it. A gap of 64 or more would mean the
            // block could have been placed one alignment step higher.
            uintptr_t end = reinterpret_cast<uintptr_t>(p) + size;
            // The guard page starts at the first page boundary at or after the end.
            EXPECT_LT((page - end % page) % page, alignment) << size << " " << alignment;
            // The magic is the last field of the 16-byte header, so it occupies the four bytes
            // directly below the block.
            uint32_t magic;
            std::memcpy(&magic, p - 4, 4);
            EXPECT_EQ(magic, DebugAllocator::kMagic);
            EXPECT_EQ(heap.BlockSize(p), size);
            EXPECT_TRUE(heap.Owns(p));
            std::memset(p, 0xCD, size);
            heap.Deallocate(p);
        }
    }
    EXPECT_EQ(heap.LiveBlockCount(), 0);
    EXPECT_EQ(heap.UsedBytes(), 0u);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
}

TEST(Core_DebugAllocator, StatisticsOwnershipAndReallocation)
{
    DebugAllocator heap("TEST_DEBUG");
    char* p = static_cast<char*>(heap.Allocate(100, 16));
    EXPECT_EQ(heap.UsedBytes(), 100u);
    EXPECT_EQ(heap.LiveBlockCount(), 1);
    EXPECT_GT(heap.ReservedBytes(), 100u + size_t(heap.GetPageSize()));
    EXPECT_EQ(heap.ReservedBytes() % size_t(heap.GetPageSize()), 0u); // whole mappings

    void* foreign = std::malloc(100);
    int local = 0;
    EXPECT_FALSE(heap.Owns(foreign));
    EXPECT_FALSE(heap.Owns(&local));
    // Ownership is by exact block address, so a pointer inside a live block does not count.
    EXPECT_FALSE(heap.Owns(p + 16));
    std::free(foreign);

    std::strcpy(p, "kept");
    char* q = static_cast<char*>(heap.Reallocate(p, 10000, 64));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "kept");
    EXPECT_FALSE(heap.Owns(p));
    EXPECT_EQ(heap.LiveBlockCount(), 1);
    EXPECT_EQ(heap.UsedBytes(), 10000u);
    heap.Deallocate(q);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
}

// The header stores the block offset in 16 bits, at most 65535, and 1 << 17 is 131072.
TEST(Core_DebugAllocator, AlignmentBeyondTheHeaderRangeIsRefused)
{
    DebugAllocator heap("TEST_DEBUG");
    LogCapture capture;
    EXPECT_EQ(heap.Allocate(16, size_t(1) << 17), nullptr);
    EXPECT_TRUE(capture.Contains("DebugAllocator cannot place a block with alignment 131072."));
}

TEST(Core_DebugAllocatorDeathTest, GuardPageCatchesOverrunsByMode)
{
    // The threadsafe style runs the test binary again for each death test instead of continuing in
    // a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Mode 2: neither reading nor writing past a page-multiple block is allowed.
    EXPECT_DEATH(WriteOnePastTheEnd(DebugAllocator::kProtectInaccessible, page), "");
    EXPECT_DEATH(ReadOnePastTheEnd(DebugAllocator::kProtectInaccessible, 2 * page), "");
    // Mode 1: the guard page may be read, not written.
    EXPECT_EQ(ReadOnePastTheEnd(DebugAllocator::kProtectReadOnly, page), 0);
    EXPECT_DEATH(WriteOnePastTheEnd(DebugAllocator::kProtectReadOnly, page), "");
    // Mode 0: no protection.
    WriteOnePastTheEnd(DebugAllocator::kProtectNone, page);
}
