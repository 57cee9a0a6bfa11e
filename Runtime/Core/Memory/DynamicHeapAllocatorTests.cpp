/*
 * Drives the pooled heap through its routes and checks pool counts, reserved bytes and block
 * contents after each step. Most tests get a 64 KiB pool heap with a split of 256 from MakeHeap,
 * so sizes such as 100, 4096 and 64 KiB select the small list, the large list and the direct list.
 * Failure paths are observed through captured log messages and console text.
 */
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr size_t kPool = 64 * 1024;

    std::unique_ptr<DynamicHeapAllocator> MakeHeap(bool threadSafe = false)
    {
        return std::make_unique<DynamicHeapAllocator>("TEST_DYNAMIC", kPool, 256, threadSafe);
    }

    // Records console output while alive.
    class ConsoleCapture
    {
    public:
        // The current hook is saved before the new one is installed, so the destructor can put it
        // back.
        ConsoleCapture() : m_Previous(GetConsolePrintHook())
        {
            s_Text.clear();
            SetConsolePrintHook(&Hook);
        }
        ~ConsoleCapture() { SetConsolePrintHook(m_Previous); }
        const std::string& Text() const { return s_Text; }

    private:
        static int Hook(int, const char* format, va_list args)
        {
            // Each message is cut to 511 characters plus the terminator.
            char buffer[512];
            std::vsnprintf(buffer, sizeof(buffer), format, args);
            s_Text += buffer;
            return 0;
        }
        // The hook is a plain function without an object to write to, so the text is static.
        // Captures therefore share it, and a new one clears what an earlier one recorded.
        static inline std::string s_Text;
        ConsolePrintHook m_Previous;
    };
}

TEST(Core_DynamicHeapAllocator, LastFreeReturnsThePoolAndItsReservedBytes)
{
    auto heap = MakeHeap();
    // The requests round to 112 and 208 bytes, both below the split of 256, so they share one
    // small pool.
    void* a = heap->Allocate(100, 16);
    void* b = heap->Allocate(200, 16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(heap->PoolCount(), 1);
    EXPECT_EQ(heap->ReservedBytes(), kPool);
    EXPECT_EQ(heap->LiveBlockCount(), 2);
    // Used bytes follow the TLSF block sizes, which may exceed the 300 bytes requested; hence a
    // lower bound.
    EXPECT_GE(heap->UsedBytes(), 300u);

    heap->Deallocate(a);
    EXPECT_EQ(heap->PoolCount(), 1);
    heap->Deallocate(b);
    EXPECT_EQ(heap->PoolCount(), 0);
    EXPECT_EQ(heap->ReservedBytes(), 0u);
    EXPECT_EQ(heap->UsedBytes(), 0u);
    EXPECT_EQ(heap->LiveBlockCount(), 0);
}

TEST(Core_DynamicHeapAllocator, AHeapThatKeepsItsLastPoolServesPairsWithoutNewPools)
{
    auto heap = MakeHeap();
    heap->SetKeepsLastPool(true);
    void* first = heap->Allocate(100, 16);
    heap->Deallocate(first);
    EXPECT_EQ(heap->PoolCount(), 1);
    EXPECT_EQ(heap->ReservedBytes(), kPool); // still held, and said so
    EXPECT_EQ(heap->UsedBytes(), 0u);
    for (int i = 0; i < 10; ++i)
    {
        void* p = heap->Allocate(100, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap->PoolCount(), 1);
        heap->Deallocate(p);
    }
    // With a second pool in use, an emptied pool goes back as usual.
    void* small = heap->Allocate(64, 16);
    // The small block reuses the idle pool kept from the loop, while this one needs a pool on the
    // large list. Freeing the small block then releases its pool, because the large one still
    // exists; freeing the large block leaves the only pool, which is kept.
    void* large = heap->Allocate(4096, 16);
    EXPECT_EQ(heap->PoolCount(), 2);
    heap->Deallocate(small);
    EXPECT_EQ(heap->PoolCount(), 1);
    heap->Deallocate(large);
    EXPECT_EQ(heap->PoolCount(), 1);
    heap->Housekeeping(false);
    EXPECT_EQ(heap->PoolCount(), 1);
    heap->Housekeeping(true);
    EXPECT_EQ(heap->PoolCount(), 0);
    EXPECT_EQ(heap->ReservedBytes(), 0u);

    // The keep setting survived the housekeeping, so this pair leaves an idle pool for the next
    // call to release.
    heap->Deallocate(heap->Allocate(100, 16));
    heap->SetKeepsLastPool(false); // gives the idle pool back
    EXPECT_EQ(heap->PoolCount(), 0);
}

TEST(Core_DynamicHeapAllocator, SmallAndLargeRequestsUseSeparatePools)
{
    auto heap = MakeHeap();
    void* small = heap->Allocate(64, 16);
    void* large = heap->Allocate(4096, 16);
    EXPECT_EQ(heap->PoolCount(), 2);
    EXPECT_EQ(heap->ReservedBytes(), 2 * kPool);
    heap->Deallocate(small);
    heap->Deallocate(large);
    EXPECT_EQ(heap->PoolCount(), 0);
}

TEST(Core_DynamicHeapAllocator, RequestsOfPoolSizeOrMoreGoToTheDirectList)
{
    auto heap = MakeHeap();
    // A request equal to the pool size is already direct, since pools take only sizes strictly
    // below it.
    for (size_t size : {kPool, kPool * 3 + 5})
    {
        unsigned char* p = static_cast<unsigned char*>(heap->Allocate(size, 64));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        EXPECT_TRUE(heap->IsDirectBlock(p));
        EXPECT_EQ(heap->DirectBlockCount(), 1);
        EXPECT_EQ(heap->PoolCount(), 0);
        EXPECT_EQ(heap->BlockSize(p), size);
        EXPECT_EQ(AllocationHeader::Size(p), size);
        EXPECT_EQ(heap->UsedBytes(), size);
        // Used bytes count just the request for a direct block; the header and alignment overhead
        // appear only in the reserved bytes.
        EXPECT_EQ(heap->ReservedBytes(), AllocationHeader::SystemSize(size, 64));
        EXPECT_TRUE(heap->Owns(p));
        p[size - 1] = 1;
        heap->Deallocate(p);
        EXPECT_EQ(heap->DirectBlockCount(), 0);
        EXPECT_EQ(heap->ReservedBytes(), 0u);
    }
}

TEST(Core_DynamicHeapAllocator, FullPoolsGrowTheListAndAnswerOwnership)
{
    auto heap = MakeHeap(true);
    std::vector<void*> blocks;
    // Each block rounds to 1008 bytes, so a 65536-byte pool holds at most 65 of them and 200
    // blocks need at least four pools. The size is below a quarter of the pool, so the search
    // through the other pools runs as well.
    for (int i = 0; i < 200; ++i)
    {
        void* p = heap->Allocate(1000, 16);
        ASSERT_NE(p, nullptr);
        std::memset(p, i, 1000);
        blocks.push_back(p);
    }
    EXPECT_GT(heap->PoolCount(), 2);
    EXPECT_TRUE(heap->VerifyHeap());
    for (void* p : blocks)
        EXPECT_TRUE(heap->Owns(p));

    int local = 0;
    void* foreign = std::malloc(64);
    EXPECT_FALSE(heap->Owns(&local));
    EXPECT_FALSE(heap->Owns(foreign));
    EXPECT_FALSE(heap->TryDeallocate(foreign));
    std::free(foreign);

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        // Every block was filled with its own index, and 200 values fit in a byte, so a block
        // overlapping another's last byte would show up here.
        ASSERT_EQ(static_cast<unsigned char*>(blocks[i])[999], static_cast<unsigned char>(i));
        heap->Deallocate(blocks[i]);
    }
    EXPECT_EQ(heap->PoolCount(), 0);
    EXPECT_EQ(heap->ReservedBytes(), 0u);
}

TEST(Core_DynamicHeapAllocator, ReallocationKeepsContentsInsideAndOutsidePools)
{
    auto heap = MakeHeap();
    char* p = static_cast<char*>(heap->Reallocate(nullptr, 40, 16));
    std::strcpy(p, "pooled block contents");
    p = static_cast<char*>(heap->Reallocate(p, 3000, 16));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "pooled block contents");

    // At twice the pool size the resize inside the pool is skipped: a direct block is allocated,
    // the old contents are copied and the pooled block is freed, which empties its pool.
    p = static_cast<char*>(heap->Reallocate(p, kPool * 2, 16)); // now a direct block
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(heap->IsDirectBlock(p));
    EXPECT_STREQ(p, "pooled block contents");

    // Shrinking copies only the 100 bytes that fit, enough for the 22 bytes of the string with its
    // terminator.
    p = static_cast<char*>(heap->Reallocate(p, 100, 16)); // back into a pool
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(heap->IsDirectBlock(p));
    EXPECT_STREQ(p, "pooled block contents");

    EXPECT_EQ(heap->Reallocate(p, 0, 16), nullptr);
    EXPECT_EQ(heap->LiveBlockCount(), 0);
    EXPECT_EQ(heap->ReservedBytes(), 0u);
}

TEST(Core_DynamicHeapAllocator, SizeOverflowIsLoggedAndRefused)
{
    auto heap = MakeHeap();
    LogCapture capture;
    // The size passes the alignment check, as it is 20 below the maximum and only 15 are needed.
    // Rounding to 16 gives the maximum minus 15, whose granule is 1 << 58, and that second step
    // overflows. A single message shows that the direct path, which has its own overflow report,
    // was not tried.
    EXPECT_EQ(heap->Allocate(std::numeric_limits<size_t>::max() - 20, 16), nullptr);
    ASSERT_EQ(capture.Messages(), std::vector<std::string>{"Size overflow in allocator."});
    EXPECT_EQ(capture.Types()[0], LogType_Error);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The test takes about half a second, because the heap really sleeps between its attempts.
TEST(Core_DynamicHeapAllocator, DirectAllocationProbesFourTimesThenGivesUp)
{
    auto heap = MakeHeap();
    ConsoleCapture console;
    const unsigned long long impossible = 1ull << 60; // more than any machine can map
    EXPECT_EQ(heap->Allocate(size_t(impossible), 16), nullptr);
    std::string expected;
    for (int attempt = 1; attempt <= 4; ++attempt)
        expected += "DynamicHeapAllocator allocation probe " + std::to_string(attempt) +
                    " failed - Could not get memory for large allocation " + std::to_string(impossible) + ".\n";
    expected += "DynamicHeapAllocator out of memory - Could not get memory for large allocation " + std::to_string(impossible) + "!\n";
    EXPECT_EQ(console.Text(), expected);
    // The record is created only after the system memory is obtained, so a failed request leaves
    // nothing on the list.
    EXPECT_EQ(heap->DirectBlockCount(), 0);
}
#endif
