/*
 * Exercises the allocator through its public functions on a 1 MB pool that the fixture creates for
 * each test. Besides the returned pointers, the tests use the two check functions and a pool walk
 * whose byte total must match the pool size. Pools are expected to merge back into one free block
 * once their allocations are freed, which shows up lost or unmerged space.
 */
#include "Runtime/Core/Memory/TLSF.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    // A current allocation of the random test; its size bytes hold fill, so damage by another
    // block shows up.
    struct Live
    {
        unsigned char* p;
        size_t size;
        unsigned char fill;
    };

    struct WalkTotals
    {
        size_t blocks = 0;
        size_t usedBlocks = 0;
        size_t freeBlocks = 0;
        size_t bytes = 0; // payload plus per-block header
        size_t largestFree = 0;
        std::vector<void*> used;
    };

    // Adds up one block per call. The end sentinel is not reported, so bytes falls one header
    // short of the pool size, which the tests add back.
    void Walk(void* ptr, size_t size, int used, void* user)
    {
        WalkTotals* t = static_cast<WalkTotals*>(user);
        ++t->blocks;
        t->bytes += size + tlsf_alloc_overhead();
        if (used)
        {
            ++t->usedBlocks;
            t->used.push_back(ptr);
        }
        else
        {
            ++t->freeBlocks;
            if (size > t->largestFree)
                t->largestFree = size;
        }
    }

    // A pool in memory of the test's own, with the room the pool can hand out.
    class Core_TLSF : public ::testing::Test
    {
    protected:
        static constexpr size_t kBytes = 1 << 20;

        void SetUp() override
        {
            memory = std::aligned_alloc(16, kBytes);
            tlsf = tlsf_create_with_pool(memory, kBytes);
            ASSERT_NE(tlsf, nullptr);
            // Exact because kBytes and the control size are both multiples of 16, so creation
            // rounds nothing away.
            poolBytes = kBytes - tlsf_size();
        }

        void TearDown() override
        {
            tlsf_destroy(tlsf);
            std::free(memory);
        }

        WalkTotals WalkPool()
        {
            WalkTotals totals;
            tlsf_walk_pool(tlsf_get_pool(tlsf), Walk, &totals);
            return totals;
        }

        void* memory = nullptr;
        tlsf_t tlsf = nullptr;
        size_t poolBytes = 0;
    };
}

TEST_F(Core_TLSF, FreshPoolIsOneFreeBlockThatTakesTheWholePool)
{
    WalkTotals t = WalkPool();
    EXPECT_EQ(t.blocks, 1u);
    EXPECT_EQ(t.freeBlocks, 1u);
    // One block header plus the end sentinel's header are all the pool costs.
    EXPECT_EQ(t.bytes + tlsf_alloc_overhead(), poolBytes);
    EXPECT_EQ(tlsf_check(tlsf), 0);
    EXPECT_EQ(tlsf_check_pool(tlsf_get_pool(tlsf)), 0);

    // Nearly all of it can be had in one piece.
    void* p = tlsf_malloc(tlsf, t.largestFree - 64 * 1024);
    EXPECT_NE(p, nullptr);
    tlsf_free(tlsf, p);
    EXPECT_EQ(tlsf_malloc(tlsf, kBytes), nullptr);
}

TEST_F(Core_TLSF, RejectsUnusableMemory)
{
    alignas(16) unsigned char small[64];
    EXPECT_EQ(tlsf_create_with_pool(small, sizeof(small)), nullptr);
    // The address is rejected before anything is written, so the fixture's allocator in the same
    // memory survives.
    EXPECT_EQ(tlsf_create_with_pool(static_cast<char*>(memory) + 8, 4096 * 4), nullptr); // not 16-aligned
    EXPECT_EQ(tlsf_malloc(tlsf, 0), nullptr);
    EXPECT_EQ(tlsf_memalign(tlsf, 64, tlsf_block_size_max()), nullptr);
}

TEST_F(Core_TLSF, ReallocationGrowsInPlaceIntoFreeSpaceAndMovesWhenBlocked)
{
    unsigned char* a = static_cast<unsigned char*>(tlsf_memalign(tlsf, 64, 100));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    std::memset(a, 0x5A, 100);

    unsigned char* grown = static_cast<unsigned char*>(tlsf_realloc_aligned(tlsf, a, 64, 5000));
    EXPECT_EQ(grown, a); // the space after it was free
    EXPECT_GE(tlsf_block_size(grown), 5000u);

    // Too large for any gap left before a, so it starts right after the grown block.
    void* blocker = tlsf_malloc(tlsf, 600 * 1024);
    ASSERT_EQ(static_cast<char*>(blocker), reinterpret_cast<char*>(grown) + tlsf_block_size(grown) + tlsf_alloc_overhead());
    // The used blocker prevents growth in place, so the block moves whether or not it happens to
    // be 256-aligned.
    unsigned char* moved = static_cast<unsigned char*>(tlsf_realloc_aligned(tlsf, grown, 256, 20000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, grown);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 256, 0u);
    // The pattern has come through both the growth in place and the copy.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(moved[i], 0x5A);

    // No room: null, and the old block is left as it was.
    EXPECT_EQ(tlsf_realloc_aligned(tlsf, moved, 16, kBytes), nullptr);
    EXPECT_EQ(moved[99], 0x5A);

    // The address still meets the alignment, so the block is cut in place and its tail joins the
    // free space behind it.
    unsigned char* shrunk = static_cast<unsigned char*>(tlsf_realloc_aligned(tlsf, moved, 256, 50));
    EXPECT_EQ(shrunk, moved);
    EXPECT_EQ(tlsf_realloc_aligned(tlsf, shrunk, 16, 0), nullptr); // frees
    tlsf_free(tlsf, blocker);
    // Also covers a leading gap that the aligned allocation may have split off.
    EXPECT_EQ(WalkPool().blocks, 1u);
    EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST_F(Core_TLSF, RandomAllocationsStayConsistentAndCoalesceBackToOneBlock)
{
    // The fixed seed makes a failing step repeatable.
    std::mt19937 random(12345);
    const size_t alignments[] = {16, 16, 16, 32, 64, 256, 4096};
    std::vector<Live> live;
    unsigned char nextFill = 1;

    // Samples one byte in 61 plus the last one, where an overrun from the following header would
    // hit first. The size test keeps the last index from wrapping at zero.
    auto verifyContents = [](const Live& l) {
        for (size_t i = 0; i < l.size; i += 61)
            if (l.p[i] != l.fill)
                return false;
        return l.size == 0 || l.p[l.size - 1] == l.fill;
    };

    for (int step = 0; step < 20000; ++step)
    {
        // Half of the steps allocate, three in ten free and two in ten reallocate; an empty list
        // forces an allocation.
        unsigned op = random() % 10;
        if (op < 5 || live.empty())
        {
            // Mostly small sizes around the 512-byte border between linear and logarithmic
            // classes, with one in eight up to 64 KB.
            size_t size = (random() % 8 == 0) ? 1 + random() % 65536 : 1 + random() % 600;
            size_t alignment = alignments[random() % 7];
            unsigned char* p = static_cast<unsigned char*>(tlsf_memalign(tlsf, alignment, size));
            if (!p)
                continue; // pool full for this request
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            ASSERT_GE(tlsf_block_size(p), size);
            std::memset(p, nextFill, size);
            live.push_back({p, size, nextFill});
            // Cycles through 1 to 250, so zeroed memory cannot pass as valid content.
            nextFill = static_cast<unsigned char>(nextFill % 250 + 1);
        }
        else if (op < 8)
        {
            size_t index = random() % live.size();
            ASSERT_TRUE(verifyContents(live[index])) << "step " << step;
            tlsf_free(tlsf, live[index].p);
            // Order does not matter, so the last entry fills the hole.
            live[index] = live.back();
            live.pop_back();
        }
        else
        {
            Live& l = live[random() % live.size()];
            size_t size = 1 + random() % 20000;
            unsigned char* p = static_cast<unsigned char*>(tlsf_realloc_aligned(tlsf, l.p, 16, size));
            if (!p)
            {
                ASSERT_TRUE(verifyContents(l));
                continue;
            }
            l.p = p;
            // Only the shorter of the old and new lengths is preserved. After growing from 300 to
            // 5000 bytes, the first 300 are verified and then all 5000 refilled.
            l.size = std::min(l.size, size);
            ASSERT_TRUE(verifyContents(l)) << "step " << step;
            std::memset(p, l.fill, size);
            l.size = size;
        }

        if (step % 250 == 0)
        {
            ASSERT_EQ(tlsf_check(tlsf), 0) << "step " << step;
            ASSERT_EQ(tlsf_check_pool(tlsf_get_pool(tlsf)), 0) << "step " << step;
            WalkTotals t = WalkPool();
            // A mismatch here would mean a block lost or still marked used after its release.
            ASSERT_EQ(t.usedBlocks, live.size());
            ASSERT_EQ(t.bytes + tlsf_alloc_overhead(), poolBytes);
        }
    }

    for (const Live& l : live)
    {
        // Checked just before its own release, so damage from merging earlier blocks is noticed
        // too.
        ASSERT_TRUE(verifyContents(l));
        tlsf_free(tlsf, l.p);
    }
    WalkTotals t = WalkPool();
    EXPECT_EQ(t.blocks, 1u);
    EXPECT_EQ(t.freeBlocks, 1u);
    EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST_F(Core_TLSF, CheckFindsACorruptedHeader)
{
    void* a = tlsf_malloc(tlsf, 100);
    void* b = tlsf_malloc(tlsf, 100);
    void* c = tlsf_malloc(tlsf, 100);
    // The block before a is absent and b is in use, so a stays a separate free block and b records
    // a free predecessor.
    tlsf_free(tlsf, a);
    // An overrun of a into b's header clears the flag that says a is free.
    size_t* sizeWord = reinterpret_cast<size_t*>(static_cast<char*>(b) - sizeof(size_t));
    size_t saved = *sizeWord;
    *sizeWord &= ~size_t(2);
    // Found from both sides: the list walk reaches b as the successor of a, and the chain walk
    // compares b's flag with the state of a.
    EXPECT_GT(tlsf_check(tlsf), 0);
    EXPECT_GT(tlsf_check_pool(tlsf_get_pool(tlsf)), 0);
    *sizeWord = saved;
    EXPECT_EQ(tlsf_check(tlsf), 0);
    EXPECT_EQ(tlsf_check_pool(tlsf_get_pool(tlsf)), 0);
    // The word has to be restored first, since freeing b relies on the flag to merge with a.
    tlsf_free(tlsf, b);
    tlsf_free(tlsf, c);
}
