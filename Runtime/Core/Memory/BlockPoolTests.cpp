/*
 * Checks the pool's size rounding, block order, growth, refusals and page release, and the
 * ownership the registry takes. Most tests route pages through a counting allocator registered
 * under a label of their own, so a page shows up as a live block of 4096 bytes. That label has to
 * outlive each pool using it, which the scopes and the fixture's tear-down ensure.
 */
#include "Runtime/Core/Memory/BlockPool.h"

#include "Runtime/Core/Memory/CountingTestAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace
{
    // Pages go to a label of the test's own so that the test sees every page
    // come and go (the pool's page list lives under the same label, hence the
    // count by size); a failing one stands in for an exhausted heap.
    struct PageCountingAllocator : CountingTestAllocator
    {
        explicit PageCountingAllocator(bool failing = false) : CountingTestAllocator("TEST_PAGES", failing) {}
        size_t LivePages(size_t pageSize = 4096) const { return LiveBlocksOfSize(pageSize); }
    };

    class Core_BlockPool : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            label = static_cast<MemoryLabel>(GetMemoryManager().RegisterCustomAllocator(&pages));
            ASSERT_GE(static_cast<int>(label), 0);
        }
        // Runs after the test body, when pools local to it have already returned their pages
        // through the label.
        void TearDown() override { GetMemoryManager().UnregisterCustomAllocator(label); }

        PageCountingAllocator pages;
        MemoryLabel label = kMemDefault;
    };
}

TEST(Core_BlockPoolLayout, BlockAndPageSizesAreRounded)
{
    struct Case { size_t blockSize, pageSize; uint32_t block, page, perPage; };
    const Case cases[] = {
        {3, 100, 8, 4096, 512},
        {8, 4096, 8, 4096, 512},
        {32, 4096, 32, 4096, 128},
        {48, 32768, 48, 32768, 682},
        {48, 4097, 48, 8192, 170},
        {100, 0, 100, 4096, 40},
        {10000, 4096, 10000, 12288, 1}, // a page always holds a block
    };
    // For example, 100-byte blocks fit 40 times into 4096 with 96 bytes left over, and a
    // 10000-byte block pushes the page up to three granules, 12288.
    for (const Case& c : cases)
    {
        BlockPool pool("TEST", c.blockSize, c.pageSize, kMemPoolAlloc);
        EXPECT_EQ(pool.GetBlockSize(), c.block) << c.blockSize;
        EXPECT_EQ(pool.GetPageSize(), c.page) << c.pageSize;
        EXPECT_EQ(pool.GetBlocksPerPage(), c.perPage);
        // Construction takes no page; the first allocation does.
        EXPECT_EQ(pool.GetPageCount(), 0u);
    }
}

TEST_F(Core_BlockPool, HandsOutAPageInAddressOrderThenAddsPages)
{
    BlockPool pool("TEST", 1024, 4096, label, 64);
    std::vector<char*> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(static_cast<char*>(pool.Allocate(1024)));
    EXPECT_EQ(pool.GetPageCount(), 1u);
    EXPECT_EQ(pages.LivePages(), 1u);
    // The alignment is asked for the page, so it is the first block that shows it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[0]) % 64, 0u);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(blocks[i], blocks[i - 1] + 1024);

    // Freed blocks come back last in, first out.
    pool.Deallocate(blocks[1]);
    // The list now runs from blocks[3] to blocks[1], which is the order the next two calls expect.
    pool.Deallocate(blocks[3]);
    EXPECT_EQ(pool.Allocate(), blocks[3]);
    // A smaller request still takes a whole block.
    EXPECT_EQ(pool.Allocate(8), blocks[1]);

    // Both freed blocks are out again, so the list is empty and this call must add a page.
    char* fromNewPage = static_cast<char*>(pool.Allocate());
    EXPECT_EQ(pool.GetPageCount(), 2u);
    EXPECT_TRUE(fromNewPage < blocks[0] || fromNewPage >= blocks[0] + 4096);
    pool.Deallocate(nullptr);
}

TEST_F(Core_BlockPool, DestructionFreesEveryPage)
{
    {
        BlockPool pool("TEST", 64, 4096, label);
        // A page holds 4096 / 64 = 64 blocks; three pages give 192, so 200 allocations need a
        // fourth.
        for (int i = 0; i < 200; ++i)
            pool.Allocate();
        EXPECT_EQ(pool.GetPageCount(), 4u);
        EXPECT_EQ(pages.LivePages(), 4u);
    }
    EXPECT_EQ(pages.LivePages(), 0u);
}

TEST_F(Core_BlockPool, OversizedRequestIsRefusedWithTheMessage)
{
    BlockPool pool("TEST", 48, 4096, label);
    LogCapture log;
    EXPECT_EQ(pool.Allocate(49), nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"requested larger amount than block size! requested: 49, blocksize: 48"});
    EXPECT_EQ(log.Types(), std::vector<LogType>{LogType_Error});
    // The size check comes before any growth, so a refused request costs no page.
    EXPECT_EQ(pool.GetPageCount(), 0u);
    EXPECT_NE(pool.Allocate(48), nullptr);
}

TEST_F(Core_BlockPool, PoolThatMayNotGrowServesOnlyItsPages)
{
    BlockPool pool("TEST", 2048, 4096, label);
    pool.SetMayGrow(false);
    LogCapture log;
    EXPECT_EQ(pool.Allocate(), nullptr);
    // Refusing to grow is silent, unlike a page allocation that fails.
    EXPECT_EQ(log.Size(), 0u);
    pool.SetMayGrow(true);
    void* a = pool.Allocate();
    // Takes the second and last 2048-byte block, so the next request could only be met by growing.
    pool.Allocate();
    pool.SetMayGrow(false);
    EXPECT_EQ(pool.Allocate(), nullptr);
    pool.Deallocate(a);
    EXPECT_EQ(pool.Allocate(), a);
}

TEST(Core_BlockPoolFailure, PageThatCannotBeObtainedLogsOutOfMemory)
{
    PageCountingAllocator exhausted(true);
    const int label = GetMemoryManager().RegisterCustomAllocator(&exhausted);
    ASSERT_GE(label, 0);
    {
        // The inner scope destroys the pool before its label is unregistered.
        BlockPool pool("TEST", 64, 4096, static_cast<MemoryLabel>(label));
        LogCapture log;
        EXPECT_EQ(pool.Allocate(), nullptr);
        EXPECT_EQ(log.Count("out of memory!"), 1);
        EXPECT_EQ(pool.GetPageCount(), 0u);
    }
    GetMemoryManager().UnregisterCustomAllocator(label);
}

TEST_F(Core_BlockPool, RegistryDestroysItsPools)
{
    {
        BlockPoolRegistry registry;
        // The pool object itself must come from kMemPoolAlloc, since the registry deletes it under
        // that label; only its pages use the test's label.
        BlockPool* pool = QUARN_NEW(BlockPool, kMemPoolAlloc)("TEST", 64, 4096, label);
        ASSERT_NE(pool, nullptr);
        // Without this allocation there would be no page whose release could be observed.
        pool->Allocate();
        registry.Register(pool);
        registry.Register(nullptr);
        EXPECT_EQ(registry.GetCount(), 1u);
        EXPECT_EQ(pages.LivePages(), 1u);
    }
    EXPECT_EQ(pages.LivePages(), 0u);
}

TEST(Core_BlockPoolRegistry, ProcessRegistryExistsAfterStartUp)
{
    BlockPoolRegistry* registry = GetBlockPoolRegistry();
    ASSERT_NE(registry, nullptr);
    // Other code may have registered pools already, so the test compares against the count found
    // here.
    const size_t before = registry->GetCount();
    // The registry keeps this pool after the test ends, so it must not be deleted here, and its
    // pages use a built-in label instead of one tied to a test.
    BlockPool* pool = QUARN_NEW(BlockPool, kMemPoolAlloc)("TEST_REGISTERED", 32, 4096, kMemPoolAlloc);
    EXPECT_TRUE(RegisterBlockPool(pool));
    EXPECT_EQ(registry->GetCount(), before + 1);
}
