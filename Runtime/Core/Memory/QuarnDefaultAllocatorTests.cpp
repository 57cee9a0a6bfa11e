#include "Runtime/Core/Memory/QuarnDefaultAllocator.h"

#include "Runtime/Core/Memory/AllocationAddressTable.h"
#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(Core_AllocationHeader, HeaderWordAndGapDescribeTheSystemBlock)
{
    alignas(64) unsigned char buffer[256];
    struct Case { size_t systemOffset; size_t alignment; size_t gap; };
    const Case cases[] = {
        {8, 16, 0},   // header fits right before an aligned position: no gap
        {0, 16, 8},
        {0, 64, 56},
        {24, 64, 32},
        {56, 64, 0},
    };
    for (const Case& c : cases)
    {
        std::memset(buffer, 0, sizeof(buffer));
        unsigned char* system = buffer + c.systemOffset;
        void* block = AllocationHeader::Write(system, 100, c.alignment);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u);
        EXPECT_EQ(static_cast<unsigned char*>(block), system + c.gap + 8);
        uint64_t word;
        std::memcpy(&word, static_cast<unsigned char*>(block) - 8, 8);
        EXPECT_EQ(word, (uint64_t(100) << 1) | (c.gap ? 1 : 0));
        EXPECT_EQ(AllocationHeader::Size(block), 100u);
        EXPECT_EQ(AllocationHeader::Gap(block), c.gap);
        EXPECT_EQ(AllocationHeader::SystemBlock(block), system);
        if (c.gap)
        {
            for (size_t i = 0; i < c.gap - 4; ++i)
                EXPECT_EQ(system[i], 0xAA) << "gap byte " << i;
            int32_t stored;
            std::memcpy(&stored, system + c.gap - 4, 4);
            EXPECT_EQ(stored, int32_t(c.gap));
        }
    }
}

TEST(Core_QuarnDefaultAllocator, BlocksCarryTheHeaderAndGapFill)
{
    QuarnDefaultAllocator heap("TEST_DEFAULT");
    for (size_t alignment : {16, 64, 4096})
    {
        unsigned char* p = static_cast<unsigned char*>(heap.Allocate(77, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        EXPECT_EQ(heap.BlockSize(p), 77u);
        size_t gap = AllocationHeader::Gap(p);
        EXPECT_LT(gap, alignment);
        unsigned char* system = p - 8 - gap;
        // Sanitizer builds make the fill unaddressable (MemoryPoisoningTests).
        for (size_t i = 0; !kMemoryPoisoningEnabled && gap && i < gap - 4; ++i)
            ASSERT_EQ(system[i], 0xAA);
        heap.Deallocate(p);
    }
}

TEST(Core_QuarnDefaultAllocator, StatisticsFollowTheBlocks)
{
    QuarnDefaultAllocator heap("TEST_DEFAULT");
    void* a = heap.Allocate(100, 16);
    size_t bookkeepingWithOne = heap.BookkeepingBytes();
    void* b = heap.Allocate(50, 16);
    EXPECT_EQ(heap.LiveBlockCount(), 2);
    EXPECT_EQ(heap.UsedBytes(), 150u);
    EXPECT_EQ(heap.PeakUsedBytes(), 150u);
    EXPECT_EQ(heap.ReservedBytes(), 150u + 2 * QuarnDefaultAllocator::kBlockOverhead);
    EXPECT_GE(bookkeepingWithOne, QuarnDefaultAllocator::kBlockOverhead); // plus address tables

    heap.Deallocate(a);
    EXPECT_EQ(heap.UsedBytes(), 50u);
    EXPECT_EQ(heap.PeakUsedBytes(), 150u);
    b = heap.Reallocate(b, 500, 16);
    EXPECT_EQ(heap.UsedBytes(), 500u);
    EXPECT_EQ(heap.PeakUsedBytes(), 500u);
    heap.Deallocate(b);
    EXPECT_EQ(heap.UsedBytes(), 0u);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
    EXPECT_EQ(heap.LiveBlockCount(), 0);
}

TEST(Core_QuarnDefaultAllocator, OwnsOnlyItsLiveBlockStarts)
{
    QuarnDefaultAllocator heap("TEST_DEFAULT");
    QuarnDefaultAllocator other("TEST_OTHER");
    char* p = static_cast<char*>(heap.Allocate(256, 16));
    void* q = other.Allocate(256, 16);
    void* raw = std::malloc(256);
    int local = 0;

    EXPECT_TRUE(heap.Owns(p));
    EXPECT_FALSE(heap.Owns(p + 16)); // inside, not a block start
    EXPECT_FALSE(heap.Owns(p + 1));
    EXPECT_FALSE(heap.Owns(q));
    EXPECT_FALSE(heap.Owns(raw));
    EXPECT_FALSE(heap.Owns(&local));
    EXPECT_FALSE(heap.Owns(nullptr));
    EXPECT_FALSE(heap.TryDeallocate(q));
    EXPECT_TRUE(other.Owns(q));

    EXPECT_TRUE(heap.TryDeallocate(p));
    EXPECT_FALSE(heap.Owns(p));
    other.Deallocate(q);
    std::free(raw);
}

TEST(Core_QuarnDefaultAllocator, ReallocationKeepsContentsAcrossAlignmentChanges)
{
    QuarnDefaultAllocator heap("TEST_DEFAULT");
    unsigned char* p = static_cast<unsigned char*>(heap.Allocate(64, 16));
    for (int i = 0; i < 64; ++i)
        p[i] = static_cast<unsigned char>(i);
    struct Step { size_t size, alignment; };
    for (const Step& s : {Step{5000, 256}, Step{40, 16}, Step{100000, 4096}, Step{64, 32}})
    {
        p = static_cast<unsigned char*>(heap.Reallocate(p, s.size, s.alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % s.alignment, 0u);
        EXPECT_TRUE(heap.Owns(p));
        EXPECT_EQ(heap.BlockSize(p), s.size);
        size_t keep = s.size < 40 ? s.size : 40;
        for (size_t i = 0; i < keep; ++i)
            ASSERT_EQ(p[i], static_cast<unsigned char>(i)) << "size " << s.size;
    }
    heap.Deallocate(p);
    EXPECT_EQ(heap.LiveBlockCount(), 0);
}

TEST(Core_AllocationAddressTable, TracksAddressesInAnyNumberOfRegions)
{
    AllocationAddressTable table;
    std::vector<uintptr_t> addresses;
    for (uintptr_t region = 0; region < 12; ++region)
        for (uintptr_t offset : {uintptr_t(0x10), uintptr_t(0x40), uintptr_t(0xFFFFFFF0), uintptr_t(0x12345670)})
            addresses.push_back((region * 0x1234567ull << 32) + offset);

    for (uintptr_t a : addresses)
        ASSERT_TRUE(table.Insert(reinterpret_cast<void*>(a)));
    EXPECT_EQ(table.RegionCount(), 12u);
    for (uintptr_t a : addresses)
    {
        EXPECT_TRUE(table.Contains(reinterpret_cast<void*>(a)));
        EXPECT_FALSE(table.Contains(reinterpret_cast<void*>(a + 16)));
    }
    size_t bytesWithAll = table.TableBytes();
    for (uintptr_t a : addresses)
        EXPECT_TRUE(table.Remove(reinterpret_cast<void*>(a)));
    EXPECT_FALSE(table.Remove(reinterpret_cast<void*>(addresses[0])));
    for (uintptr_t a : addresses)
        EXPECT_FALSE(table.Contains(reinterpret_cast<void*>(a)));
    EXPECT_LT(table.TableBytes(), bytesWithAll); // emptied tables were released
}

TEST(Core_AllocationAddressTable, InsertsThroughAHintRecordExactlyTheirOwnGranules)
{
    // Runs inside one 8 KB leaf, across leaf and region boundaries, back
    // into a leaf hinted before, and an address off the 16-byte grid: each
    // insert records its own granule and nothing else, whether the hint
    // served it or the walk did.
    const uintptr_t base = 0x7F1200000000ull;
    std::vector<uintptr_t> addresses;
    for (uintptr_t offset = 0; offset < 0x2000; offset += 0x1F0)
        addresses.push_back(base + 0x10000 + offset);
    for (uintptr_t offset : {0x1FF0ull, 0x2000ull, 0x2010ull, 0x5FF0ull})
        addresses.push_back(base + 0x10000 + offset);
    addresses.push_back(base + (3ull << 32) + 0x40);
    addresses.push_back(base + 0x10000 + 0x20);
    addresses.push_back(base + 0x10000 + 0x3008);
    for (bool concurrent : {true, false})
    {
        AllocationAddressTable table(concurrent);
        AllocationAddressTable::LeafHint hint;
        std::set<uintptr_t> granules;
        for (uintptr_t a : addresses)
        {
            ASSERT_TRUE(table.Insert(reinterpret_cast<void*>(a), hint)) << std::hex << a;
            granules.insert(a & ~uintptr_t(15));
            if (concurrent && (a & 15) == 0)
                EXPECT_EQ(hint.key, a >> 13) << "the hint names the last block's leaf";
        }
        if (!concurrent)
            EXPECT_EQ(hint.key, ~uint64_t(0)) << "the exclusive mode leaves the hint alone";
        for (uintptr_t a : addresses)
        {
            for (uintptr_t probe : {a & ~uintptr_t(15), (a & ~uintptr_t(15)) + 16, (a & ~uintptr_t(15)) - 16})
                EXPECT_EQ(table.Contains(reinterpret_cast<void*>(probe)), granules.count(probe) != 0)
                    << std::hex << probe << (concurrent ? " concurrent" : " exclusive");
        }
    }
}

TEST(Core_IphoneNewLabelAllocator, OwnsItsBlocksWithoutAskingTheCLibraryAboutOthers)
{
    IphoneNewLabelAllocator heap("TEST_NEW");
    QuarnDefaultAllocator other("TEST_OTHER");
    char* p = static_cast<char*>(heap.Allocate(100, 16));
    void* q = other.Allocate(100, 16); // a pointer into the middle of a malloc block
    int local = 0;
    EXPECT_TRUE(heap.Owns(p));
    EXPECT_FALSE(heap.Owns(q));
    EXPECT_FALSE(heap.Owns(&local));
    EXPECT_FALSE(heap.TryDeallocate(q));
    EXPECT_GE(heap.BlockSize(p), 100u);
    EXPECT_EQ(heap.BlockSize(p), malloc_usable_size(p));

    std::strcpy(p, "contents");
    p = static_cast<char*>(heap.Reallocate(p, 10000, 128));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
    EXPECT_STREQ(p, "contents");
    EXPECT_TRUE(heap.Owns(p));
    EXPECT_EQ(heap.LiveBlockCount(), 1);
    heap.Deallocate(p);
    EXPECT_FALSE(heap.Owns(p));
    EXPECT_EQ(heap.LiveBlockCount(), 0);
    EXPECT_EQ(heap.UsedBytes(), 0u);
    other.Deallocate(q);
}

TEST(Core_ThreadCachedHeap, CachedBlocksAreNotOwnedAndStatisticsStayExact)
{
    QuarnDefaultAllocator heap("TEST_DEFAULT");
    IphoneNewLabelAllocator newHeap("TEST_NEW");
    for (BaseAllocator* a : {static_cast<BaseAllocator*>(&heap), static_cast<BaseAllocator*>(&newHeap)})
    {
        void* p = a->Allocate(40, 16);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5A, 40);
        size_t used = a->UsedBytes();
        EXPECT_TRUE(a->Owns(p));
        EXPECT_TRUE(a->TryDeallocate(p));
        // Freed (whether it waits in this thread's cache or went back to the system).
        EXPECT_FALSE(a->Owns(p));
        EXPECT_FALSE(a->TryDeallocate(p));
        EXPECT_EQ(a->UsedBytes(), 0u);
        EXPECT_EQ(a->LiveBlockCount(), 0);
        EXPECT_EQ(a->PeakUsedBytes(), used);

        // The next request of the same size is served again and owned.
        void* q = a->Allocate(33, 16);
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(a->Owns(q));
        EXPECT_EQ(a->LiveBlockCount(), 1);
        a->Deallocate(q);
        a->DetachThread(); // gives the cache back
        EXPECT_EQ(a->LiveBlockCount(), 0);
        EXPECT_EQ(a->UsedBytes(), 0u);
        EXPECT_EQ(a->ReservedBytes(), 0u);
    }
    EXPECT_EQ(heap.CachedBlockCountForThisThread(), 0);
}

TEST(Core_ThreadCachedHeap, BlocksMovingBetweenThreadsKeepEveryFigureExact)
{
    QuarnDefaultAllocator heap("TEST_DEFAULT");
    IphoneNewLabelAllocator newHeap("TEST_NEW");
    constexpr int kBlocks = 500;
    for (BaseAllocator* a : {static_cast<BaseAllocator*>(&heap), static_cast<BaseAllocator*>(&newHeap)})
    {
        std::vector<void*> blocks;
        size_t expectedUsed = 0;
        std::thread producer([&] {
            for (int i = 0; i < kBlocks; ++i)
            {
                void* p = a->Allocate(size_t(1 + i % 300), 16);
                blocks.push_back(p);
                expectedUsed += a->BlockSize(p);
            }
        });
        producer.join();
        EXPECT_EQ(a->LiveBlockCount(), kBlocks);
        EXPECT_EQ(a->UsedBytes(), expectedUsed);
        EXPECT_EQ(a->PeakUsedBytes(), expectedUsed);

        // Freed by two other threads (half under TryDeallocate), then allocated again by one.
        std::thread first([&] {
            for (int i = 0; i < kBlocks; i += 2)
                a->Deallocate(blocks[i]);
        });
        std::thread second([&] {
            for (int i = 1; i < kBlocks; i += 2)
                EXPECT_TRUE(a->TryDeallocate(blocks[i]));
        });
        first.join();
        second.join();
        EXPECT_EQ(a->LiveBlockCount(), 0);
        EXPECT_EQ(a->UsedBytes(), 0u);
        for (void* p : blocks)
            EXPECT_FALSE(a->Owns(p));
        EXPECT_EQ(a->PeakUsedBytes(), expectedUsed);
    }
}

namespace
{
// A thread that runs what it is given, one call at a time, until destroyed:
// its heap shards live across the calls.
class HelperThread
{
public:
    HelperThread() : m_Thread([this] { Loop(); }) {}
    ~HelperThread()
    {
        Run(nullptr);
        m_Thread.join();
    }
    // Runs the call on the thread and returns once it is done (null ends the thread).
    void Run(std::function<void()> call)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Call = std::move(call);
        m_Pending = true;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return !m_Pending; });
    }

private:
    void Loop()
    {
        for (;;)
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [this] { return m_Pending; });
            if (!m_Call)
            {
                m_Pending = false;
                m_Changed.notify_all();
                return;
            }
            m_Call();
            m_Pending = false;
            m_Changed.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::function<void()> m_Call;
    bool m_Pending = false;
    std::thread m_Thread;
};
}  // namespace

// One thread's growth sets the peak again and again; other threads' frees
// and allocations between its steps (threads that used the heap before, and
// new ones) are counted in the next check.
TEST(Core_ThreadCachedHeap, ThePeakOfOneThreadsGrowthCountsOtherThreadsChangesBetweenItsSteps)
{
    QuarnDefaultAllocator heap("TEST_DEFAULT");
    IphoneNewLabelAllocator newHeap("TEST_NEW");
    for (BaseAllocator* a : {static_cast<BaseAllocator*>(&heap), static_cast<BaseAllocator*>(&newHeap)})
    {
        std::vector<void*> blocks;
        size_t used = 0;
        size_t peak = 0;
        auto allocate = [&](size_t size) {
            void* p = a->Allocate(size, 16);
            blocks.push_back(p);
            used += a->BlockSize(p);
            peak = std::max(peak, used);
            return p;
        };
        auto release = [&](size_t index) {
            void* p = blocks[index];
            used -= a->BlockSize(p);
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(index));
            a->Deallocate(p);
        };
        // The helper uses the heap before the main thread's growth starts.
        HelperThread helper;
        helper.Run([&] { allocate(500); });
        for (size_t size = 300; size <= 400; size += 20)
            allocate(size);
        EXPECT_EQ(a->PeakUsedBytes(), peak);

        // Freed by the helper: the main thread's next steps grow from less.
        helper.Run([&] { release(1); });
        allocate(300);
        allocate(290);
        EXPECT_EQ(a->UsedBytes(), used);
        EXPECT_EQ(a->PeakUsedBytes(), peak);

        // Grown by the helper, then by the main thread again.
        allocate(600);
        helper.Run([&] { allocate(280); });
        allocate(270);
        allocate(260);
        EXPECT_EQ(a->UsedBytes(), used);
        EXPECT_EQ(a->PeakUsedBytes(), peak);

        // The same from a thread new to the heap.
        allocate(700);
        std::thread([&] { release(0); }).join();
        allocate(250);
        std::thread([&] { allocate(800); }).join();
        allocate(240);
        EXPECT_EQ(a->UsedBytes(), used);
        EXPECT_EQ(a->PeakUsedBytes(), peak);

        while (!blocks.empty())
            release(blocks.size() - 1);
        EXPECT_EQ(a->UsedBytes(), 0u);
        EXPECT_EQ(a->PeakUsedBytes(), peak);
    }
}

TEST(Core_ThreadCachedHeap, BlocksAFullBinGivesUpServeAnotherThreadsEmptyBin)
{
    // Blocks made by one thread and freed by another (a loading thread's
    // objects destroyed on the main thread) come back to the thread that
    // allocates, up to the spare limit of their bin; every figure stays exact.
    if (kMemoryPoisoningEnabled)
        GTEST_SKIP() << "AddressSanitizer build: the per-thread caches are off";
    struct Case
    {
        size_t size;
        int blocks;
        // Spare blocks after the other thread's frees: every 32 given up by
        // its full bin, within the bin's limit.
        int spare;
    };
    const Case cases[] = {
        {32, 200, 160},
        {256, 400, static_cast<int>(ThreadCachedHeap::SpareLimit(15))},
    };
    for (const Case& c : cases)
    {
        QuarnDefaultAllocator heap("TEST_DEFAULT");
        IphoneNewLabelAllocator newHeap("TEST_NEW");
        for (ThreadCachedHeap* a : {static_cast<ThreadCachedHeap*>(&heap), static_cast<ThreadCachedHeap*>(&newHeap)})
        {
            SCOPED_TRACE(std::to_string(c.size) + (a == &heap ? " default heap" : " new heap"));
            std::vector<void*> blocks;
            for (int i = 0; i < c.blocks; ++i)
                blocks.push_back(a->Allocate(c.size, 16));
            HelperThread other;
            other.Run([&] {
                for (void* p : blocks)
                    a->Deallocate(p);
            });
            // The default heap's blocks have their bin's room; the C library
            // may hand the new heap blocks of other sizes, which a bin that
            // keeps one size gives back to it instead.
            const int spare = a->SpareBlockCount();
            if (a == &heap)
                EXPECT_EQ(spare, c.spare);
            else
                EXPECT_GE(spare, 32);
            EXPECT_LE(spare, c.spare);
            EXPECT_EQ(spare % 32, 0);
            EXPECT_EQ(a->LiveBlockCount(), 0);
            EXPECT_EQ(a->UsedBytes(), 0u);

            // This thread's empty bin takes the spare blocks half a bin at a
            // time; the other thread's cache keeps its own.
            const std::set<void*> freed(blocks.begin(), blocks.end());
            std::vector<void*> again;
            size_t used = 0;
            for (int i = 0; i < spare; ++i)
            {
                again.push_back(a->Allocate(c.size, 16));
                EXPECT_EQ(freed.count(again.back()), 1u) << "block " << i << " comes from the spare ones";
                EXPECT_TRUE(a->Owns(again.back()));
                used += a->BlockSize(again.back());
            }
            EXPECT_EQ(a->SpareBlockCount(), 0);
            again.push_back(a->Allocate(c.size, 16));
            used += a->BlockSize(again.back());
            EXPECT_EQ(a->LiveBlockCount(), spare + 1);
            EXPECT_EQ(a->UsedBytes(), used);
            for (void* p : again)
                a->Deallocate(p);
            EXPECT_EQ(a->LiveBlockCount(), 0);
            EXPECT_EQ(a->UsedBytes(), 0u);
            a->DetachThread();
        }
    }
}

TEST(Core_ThreadCachedHeap, ABlockBackFromTheSystemIsLiveEvenWithAStaleCacheMark)
{
    // A block that waited in a cache and went back to the C library keeps
    // its mark; whoever gets the address from malloc next must still own it.
    IphoneNewLabelAllocator heap("TEST_NEW");
    std::vector<void*> owned;
    for (int round = 0; round < 50; ++round)
    {
        void* p = heap.Allocate(48, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(heap.Owns(p));
        heap.Deallocate(p);
        heap.DetachThread(); // the cached block goes back to the system
    }
    EXPECT_EQ(heap.LiveBlockCount(), 0);
}

TEST(Core_ThreadCachedHeap, BlocksOfDifferentSizesInOneCacheBinAreCountedExactly)
{
    // Blocks above the largest bin's size all land in that bin when freed,
    // whatever their size; a block served from the bin must still be
    // counted with its own size, on the way out and on the way back.
    IphoneNewLabelAllocator heap("TEST_NEW");
    void* a = heap.Allocate(300, 16);
    void* b = heap.Allocate(700, 16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    heap.Deallocate(a);
    heap.Deallocate(b);
    EXPECT_EQ(heap.UsedBytes(), 0u);
    for (int round = 0; round < 3; ++round)
    {
        void* p = heap.Allocate(250, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.UsedBytes(), heap.BlockSize(p));
        EXPECT_EQ(heap.LiveBlockCount(), 1);
        EXPECT_TRUE(heap.TryDeallocate(p));
        EXPECT_EQ(heap.UsedBytes(), 0u);
    }
    heap.DetachThread();
    EXPECT_EQ(heap.ReservedBytes(), 0u);
}

TEST(Core_ThreadCachedHeap, AnEmptiedBinKeepsBlocksOfItsOwnSizeAgain)
{
    // A large block kept in the top bin once must not shut the bin's own
    // blocks out for good: once the bin is empty again, the next block freed
    // into it is kept, whatever size the bin held before.
    if (kMemoryPoisoningEnabled)
        GTEST_SKIP() << "AddressSanitizer build: the per-thread caches are off, so that every freed block goes "
                        "back to the sanitizer's allocator and a use after free is reported";
    IphoneNewLabelAllocator heap("TEST_NEW");
    void* large = heap.Allocate(4000, 16);
    ASSERT_NE(large, nullptr);
    heap.Deallocate(large);
    EXPECT_EQ(heap.CachedBlockCountForThisThread(), 1);

    void* fromLarge = heap.Allocate(256, 16); // served by the cached large block; the bin is empty again
    EXPECT_EQ(heap.CachedBlockCountForThisThread(), 0);
    void* own = heap.Allocate(256, 16);       // a fresh block of the bin's own size
    ASSERT_NE(own, nullptr);
    EXPECT_LT(heap.BlockSize(own), heap.BlockSize(fromLarge));
    heap.Deallocate(own);
    EXPECT_EQ(heap.CachedBlockCountForThisThread(), 1) << "the bin's own block is kept";
    heap.Deallocate(fromLarge); // a different size now: back to the C library
    EXPECT_EQ(heap.CachedBlockCountForThisThread(), 1);

    void* again = heap.Allocate(256, 16);
    EXPECT_EQ(again, own) << "the next request of the bin is served from the cache";
    EXPECT_EQ(heap.UsedBytes(), heap.BlockSize(again));
    heap.Deallocate(again);
    heap.DetachThread();
    EXPECT_EQ(heap.LiveBlockCount(), 0);
    EXPECT_EQ(heap.UsedBytes(), 0u);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
}

// The calls-free cache forms the labelled entry points try first: what they
// serve, and what they decline (no shard yet, an empty or full bin, a block
// whose table leaf is not the remembered one, a foreign block) and leave to
// the full forms, ends with every figure as the full forms alone give.
TEST(Core_ThreadCachedHeap, TheCallFreeCacheFormsEndWithTheFiguresOfTheFullForms)
{
    struct Run
    {
        QuarnDefaultAllocator heap{"TEST_DEFAULT"};
        bool leaf;
        int leafServed = 0;
        int leafDeclined = 0;
        void* Allocate(size_t size)
        {
            if (leaf)
            {
                if (void* p = heap.AllocateFromCacheLeaf(size))
                {
                    ++leafServed;
                    return p;
                }
                ++leafDeclined;
            }
            if (void* p = heap.AllocateFromCache(size))
                return p;
            return heap.Allocate(size, 16);
        }
        void Free(void* p)
        {
            if (leaf)
            {
                if (heap.FreeToCacheLeaf(p))
                {
                    ++leafServed;
                    return;
                }
                ++leafDeclined;
            }
            if (!heap.FreeToCache(p))
                heap.Deallocate(p);
        }
    };
    Run full{.leaf = false};
    Run leaf{.leaf = true};
    QuarnDefaultAllocator other("TEST_OTHER");
    void* foreign = other.Allocate(16, 16);
    ASSERT_NE(foreign, nullptr);

    const size_t sizes[] = {16, 24, 40, 200};
    for (Run* run : {&full, &leaf})
    {
        std::vector<void*> blocks;
        // More blocks of one bin than a bin keeps, so that freeing them fills it.
        for (int round = 0; round < 3; ++round)
        {
            for (int i = 0; i < 300; ++i)
            {
                void* p = run->Allocate(sizes[i % 4]);
                ASSERT_NE(p, nullptr);
                std::memset(p, 0x3C, sizes[i % 4]);
                blocks.push_back(p);
            }
            for (size_t i = 0; i < blocks.size(); i += 2)
                run->Free(blocks[i]);
            for (size_t i = 1; i < blocks.size(); i += 2)
                EXPECT_TRUE(run->heap.Owns(blocks[i]));
            for (size_t i = 1; i < blocks.size(); i += 2)
                run->Free(blocks[i]);
            blocks.clear();
        }
        // Held blocks far apart in the address table and a foreign one.
        void* a = run->Allocate(16);
        void* big = run->heap.Allocate(1 << 20, 16);
        void* b = run->Allocate(16);
        EXPECT_FALSE(run->heap.FreeToCacheLeaf(foreign));
        EXPECT_FALSE(run->heap.Owns(foreign));
        run->Free(big);
        run->Free(b);
        run->Free(a);
    }
    EXPECT_TRUE(other.Owns(foreign));
    other.Deallocate(foreign);

    if (!kMemoryPoisoningEnabled) // poisoning builds keep no thread caches
    {
        EXPECT_GT(leaf.leafServed, 0);
        EXPECT_GT(leaf.leafDeclined, 0);
    }
    EXPECT_EQ(leaf.heap.UsedBytes(), full.heap.UsedBytes());
    EXPECT_EQ(leaf.heap.LiveBlockCount(), full.heap.LiveBlockCount());
    EXPECT_EQ(leaf.heap.PeakUsedBytes(), full.heap.PeakUsedBytes());
    EXPECT_EQ(leaf.heap.ReservedBytes(), full.heap.ReservedBytes());
    EXPECT_EQ(leaf.heap.CachedBlockCountForThisThread(), full.heap.CachedBlockCountForThisThread());
    EXPECT_EQ(leaf.heap.UsedBytes(), 0u);
    for (Run* run : {&full, &leaf})
    {
        run->heap.DetachThread();
        EXPECT_EQ(run->heap.LiveBlockCount(), 0);
        EXPECT_EQ(run->heap.ReservedBytes(), 0u);
    }
}
