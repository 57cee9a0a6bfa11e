/*
 * Checks page-based bump allocation: a pool hands out and counts pages, and cursors place blocks
 * one after another in their current page. The fixture gives each test a new pool whose pages come
 * from a counting allocator registered under its own label, so the live count there shows whether
 * pages leak. No test frees a single block; memory goes back when a pool is emptied or destroyed.
 * The cases run from plain bumping through page changes, exhaustion and refused requests to
 * threads sharing a pool and a pool built over stale bytes.
 */
#include "Runtime/Core/Memory/PageAllocator.h"

#include "Runtime/Core/Memory/CountingTestAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
    // Counts the pages of a label of the test's own.
    struct CountingAllocator : CountingTestAllocator
    {
        CountingAllocator() : CountingTestAllocator("TEST_PAGE_POOL") {}
        int Live() const { return static_cast<int>(LiveBlocks()); }
    };

    class Core_PageAllocator : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            label = static_cast<MemoryLabel>(GetMemoryManager().RegisterCustomAllocator(&counter));
            // A negative label is taken as a failed registration, and the assert leaves SetUp
            // before a pool is built on it.
            ASSERT_GE(static_cast<int>(label), 0);
            pool = std::make_unique<PageAllocatorPool>(label, "RenderNodeQueue");
        }
        void TearDown() override
        {
            // The order matters: the pool returns its pages through the label, so it must be gone
            // before the live count is checked and before the label is unregistered.
            pool.reset();
            EXPECT_EQ(counter.Live(), 0);
            GetMemoryManager().UnregisterCustomAllocator(label);
        }

        CountingAllocator counter;
        MemoryLabel label = kMemDefault;
        std::unique_ptr<PageAllocatorPool> pool;
    };
}

TEST_F(Core_PageAllocator, CursorStartsWithA32KBPageAndBumps)
{
    PageAllocator cursor(*pool);
    // The constructor already takes a page, before any Allocate call.
    EXPECT_EQ(pool->GetPageCount(), 1);
    EXPECT_EQ(cursor.GetPageCapacity(), 32768);
    EXPECT_EQ(cursor.GetUsedBytes(), 0);
    EXPECT_EQ(counter.lastAlignment.load(), 128u);
    char* page = static_cast<char*>(cursor.GetCurrentPage());

    char* a = static_cast<char*>(cursor.Allocate(10));
    char* b = static_cast<char*>(cursor.Allocate(10));
    // The second block ends at 26 and the next multiple of 64 is 64, so this one byte brings the
    // used count to 65.
    char* c = static_cast<char*>(cursor.Allocate(1, 64));
    EXPECT_EQ(a, page);
    EXPECT_EQ(b, page + 16);
    EXPECT_EQ(c, page + 64);
    EXPECT_EQ(cursor.GetUsedBytes(), 65);
    // The typed form aligns for int, not to the 16 bytes seen above: 65 rounds up to 68, where 16
    // would give 80.
    int* ints = cursor.Allocate<int>(4);
    EXPECT_EQ(reinterpret_cast<char*>(ints), page + 68);
}

TEST_F(Core_PageAllocator, RequestThatDoesNotFitStartsANewPage)
{
    PageAllocator cursor(*pool);
    char* first = static_cast<char*>(cursor.Allocate(30000));
    // 30000 + 5000 exceeds 32768, so the 2768 bytes left in the first page are skipped; used bytes
    // then describe the new page alone.
    char* second = static_cast<char*>(cursor.Allocate(5000));
    EXPECT_EQ(pool->GetPageCount(), 2);
    EXPECT_EQ(second, cursor.GetCurrentPage());
    EXPECT_EQ(cursor.GetPageCapacity(), 32768);
    EXPECT_EQ(cursor.GetUsedBytes(), 5000);
    EXPECT_NE(first, nullptr);

    // Larger than a default page: a page of the request's size.
    void* big = cursor.Allocate(100000);
    EXPECT_EQ(big, cursor.GetCurrentPage());
    EXPECT_EQ(cursor.GetPageCapacity(), 100000);
    EXPECT_EQ(pool->GetPageCount(), 3);

    EXPECT_TRUE(cursor.NewPage(40000));
    EXPECT_EQ(cursor.GetPageCapacity(), 40000);
    EXPECT_EQ(cursor.GetUsedBytes(), 0);

    // This ends the life of every block handed out above, so none of them may be touched
    // afterwards.
    pool->FreeAllPages();
    EXPECT_EQ(pool->GetPageCount(), 0);
    EXPECT_EQ(counter.Live(), 0);
}

TEST_F(Core_PageAllocator, PoolRunsOutAfter8192PagesWithTheMessage)
{
    for (int i = 0; i < PageAllocatorPool::kMaxPages; ++i)
        ASSERT_NE(pool->AllocatePage(16), nullptr);
    EXPECT_EQ(pool->GetPageCount(), 8192);

    LogCapture log;
    EXPECT_EQ(pool->AllocatePage(16), nullptr);
    // The 256 MB equal 8192 pages of 32 KB, not the bytes really requested, which here are only
    // 8192 * 16 = 128 KB.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB"});
    EXPECT_EQ(log.Types(), std::vector<LogType>{LogType_Error});
    EXPECT_EQ(pool->GetPageCount(), 8192);

    // A cursor on an exhausted pool has no page and gives null.
    PageAllocator cursor(*pool);
    EXPECT_EQ(cursor.GetCurrentPage(), nullptr);
    EXPECT_EQ(cursor.Allocate(10), nullptr);

    pool->FreeAllPages();
    EXPECT_EQ(counter.Live(), 0);
    // An emptied pool serves again; this last page is left for TearDown to free.
    EXPECT_NE(pool->AllocatePage(16), nullptr);
}

TEST_F(Core_PageAllocator, BadRequestsAreRefused)
{
    PageAllocator cursor(*pool);
    LogCapture log;
    EXPECT_FALSE(cursor.NewPage(0));
    EXPECT_EQ(cursor.Allocate(10, 3), nullptr);
    EXPECT_EQ(cursor.Allocate(size_t(1) << 40), nullptr);
    EXPECT_EQ(log.Size(), 3u);
    // The one page is the constructor's: the refused requests took none, and the cursor can still
    // allocate from it.
    EXPECT_EQ(pool->GetPageCount(), 1);
    EXPECT_NE(cursor.Allocate(10), nullptr);
}

TEST_F(Core_PageAllocator, CursorsOnSeveralThreadsShareOnePool)
{
    constexpr int kThreads = 4;
    constexpr int kAllocations = 2000;
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The loop changes t while threads run, so it is captured by value; the references stay
        // valid because the threads are joined before the locals go away.
        threads.emplace_back([&, t] {
            PageAllocator cursor(*pool);
            std::vector<unsigned char*> blocks;
            for (int i = 0; i < kAllocations; ++i)
            {
                auto* p = static_cast<unsigned char*>(cursor.Allocate(100));
                if (!p)
                {
                    bad.fetch_add(1);
                    continue;
                }
                std::memset(p, t + 1, 100);
                blocks.push_back(p);
            }
            // Checking waits until this thread has filled all its blocks, which gives another
            // thread's pattern time to show up in shared bytes.
            for (unsigned char* p : blocks)
            {
                if (p[0] != t + 1 || p[99] != t + 1)
                    bad.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(bad.load(), 0);
    // 2000 blocks of 112 bytes take 7 pages per cursor.
    EXPECT_EQ(pool->GetPageCount(), kThreads * 7);
    // A page holds 292 blocks (the last ends at 291 * 112 + 100 = 32692), so six pages hold 1752
    // and a seventh is needed. The cursors are gone by now, but their pages stay with the pool.
    EXPECT_EQ(counter.Live(), kThreads * 7);
}

// The page slots are not cleared when a pool is made: a pool made over
// memory full of stale bytes frees exactly the pages it handed out, and
// starts over cleanly after being emptied.
TEST_F(Core_PageAllocator, PoolOverStaleMemoryFreesOnlyItsOwnPages)
{
    alignas(PageAllocatorPool) unsigned char storage[sizeof(PageAllocatorPool)];
    std::memset(storage, 0xA5, sizeof(storage));
    auto* stale = new (storage) PageAllocatorPool(label, "Stale");
    EXPECT_EQ(stale->GetPageCount(), 0);
    void* first = stale->AllocatePage(64);
    void* second = stale->AllocatePage(64);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(stale->GetPageCount(), 2);
    // The fixture's own pool has taken no page in this test, so the counter shows the stale pool's
    // pages alone.
    EXPECT_EQ(counter.Live(), 2);
    stale->FreeAllPages();
    EXPECT_EQ(counter.Live(), 0);
    EXPECT_NE(stale->AllocatePage(64), nullptr);
    EXPECT_EQ(stale->GetPageCount(), 1);
    // A pool placed in a byte array is not destroyed on its own; this explicit call frees the page
    // taken after FreeAllPages.
    stale->~PageAllocatorPool();
    EXPECT_EQ(counter.Live(), 0);
}
