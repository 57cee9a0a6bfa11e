/*
 * Checks the chain's block sizes, offsets and lifetimes by routing its blocks to a counting
 * allocator registered under a label of the test's own. Most of the expectations compare two
 * views: what the allocator reports about its chain and what the counting label saw allocated and
 * freed. In each test the label is declared before the allocator, so the allocator returns its
 * blocks while the label is still registered. The last test checks the plain MotariAllocator with
 * the same label.
 */
#include "Runtime/Animation/Clips/ChainedAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/CountingTestAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

using motari::memory::ChainedAllocator;

namespace
{
// A label of the test's own whose blocks are counted with their sizes.
class CountingLabel
{
public:
    CountingLabel() : m_Label(GetMemoryManager().RegisterCustomAllocator(&counting)) {}
    ~CountingLabel() { GetMemoryManager().UnregisterCustomAllocator(m_Label); }
    MemoryLabel Get() const { return static_cast<MemoryLabel>(m_Label); }

    // Declared before m_Label, so it is already constructed when the constructor registers its
    // address; the destructor unregisters it before it goes away.
    CountingTestAllocator counting{"TEST_CHAINED_BLOCKS"};

private:
    int m_Label;
};

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// One step of an example: a reservation (alignment 0) or an allocation, and
// what the chain looks like afterwards.
struct Step
{
    size_t size;
    size_t alignment;
    // The result relative to the data start of the block it came from; -1:
    // not checked.
    int64_t offsetInBlock;
    size_t blocksAfter;
    size_t lastCapacityAfter;
};

struct Example
{
    const char* name;
    std::vector<Step> steps;
};
}  // namespace

TEST(Animation_ChainedAllocator, ExamplesOpenBlocksOfTheExpectedSizes)
{
    // Each step lists size, alignment, offset, block count and last capacity. After 1936 of 3000
    // reserved bytes, 1064 remain: 1060@4 needs 1060 + 3 = 1063 and fits, while 1064@4 needs 1067
    // and opens a new block. For the same reason 1936@16 does not fit a reservation of exactly
    // 1936, as it asks for 1951, but 200@1 fits one of 200.
    const Example examples[] = {
        {"100@16 then 8@4", {{100, 16, 0, 1, 4096}, {8, 4, 100, 1, 4096}}},
        {"5000@16 on an empty chain", {{5000, 16, 0, 2, 5015}}},
        {"reserve 3000, 1936@16, 1060@4", {{3000, 0, -1, 1, 3000}, {1936, 16, 0, 1, 3000}, {1060, 4, 1936, 1, 3000}}},
        {"reserve 3000, 1936@16, 1064@4", {{3000, 0, -1, 1, 3000}, {1936, 16, 0, 1, 3000}, {1064, 4, 0, 2, 4096}}},
        {"reserve 1936, 1936@16", {{1936, 0, -1, 1, 1936}, {1936, 16, 0, 2, 4096}}},
        {"reserve 0", {{0, 0, -1, 0, 0}, {8, 8, 0, 1, 4096}}},
        {"reserve on a used chain", {{16, 16, 0, 1, 4096}, {200, 0, -1, 2, 200}, {200, 1, 0, 2, 200}}},
    };
    for (const Example& example : examples)
    {
        CountingLabel label;
        {
            // The inner scope ends the allocator's life before the count of live blocks is
            // compared with 0, which makes its destructor part of each example.
            ChainedAllocator allocator(4096, label.Get());
            for (size_t i = 0; i < example.steps.size(); ++i)
            {
                const Step& step = example.steps[i];
                const std::string context = std::string(example.name) + ", step " + std::to_string(i);
                if (step.alignment == 0)
                {
                    allocator.Reserve(step.size);
                }
                else
                {
                    void* p = allocator.Allocate(step.size, step.alignment);
                    ASSERT_NE(nullptr, p) << context;
                    EXPECT_EQ(0u, Address(p) % step.alignment) << context;
                    if (step.offsetInBlock >= 0)
                        EXPECT_EQ(Address(allocator.GetLastBlockData()) + static_cast<uintptr_t>(step.offsetInBlock),
                                  Address(p))
                            << context;
                }
                EXPECT_EQ(step.blocksAfter, allocator.GetBlockCount()) << context;
                EXPECT_EQ(step.lastCapacityAfter, allocator.GetLastBlockCapacity()) << context;
                // Every block is capacity + 39 bytes, 16-aligned, under the
                // block label; its data area starts 16-aligned.
                EXPECT_EQ(step.blocksAfter, label.counting.LiveBlocks()) << context;
                if (step.blocksAfter > 0)
                {
                    // At least one, not exactly one: an earlier block of the chain may have the
                    // same size as the last.
                    EXPECT_LE(1u, label.counting.LiveBlocksOfSize(step.lastCapacityAfter + 39)) << context;
                    EXPECT_EQ(0u, Address(allocator.GetLastBlockData()) % 16) << context;
                }
            }
        }
        EXPECT_EQ(0u, label.counting.LiveBlocks()) << example.name;
    }
}

TEST(Animation_ChainedAllocator, DeallocateNeverGivesMemoryBack)
{
    CountingLabel label;
    ChainedAllocator allocator(4096, label.Get());
    void* first = allocator.Allocate(64, 16);
    allocator.Deallocate(first);
    void* second = allocator.Allocate(64, 16);
    EXPECT_NE(first, second);
    // The second piece starts right behind the first, which shows that the cursor did not move
    // back.
    EXPECT_EQ(Address(first) + 64, Address(second));
    EXPECT_EQ(1u, label.counting.LiveBlocks());
}

TEST(Animation_ChainedAllocator, ReleaseAllFreesEveryBlockAndStartsAfresh)
{
    CountingLabel label;
    ChainedAllocator allocator(4096, label.Get());
    allocator.Allocate(5000, 16);
    allocator.Allocate(3000, 16);
    // The 5000-byte request opens a 4096 block and then one of 5015. That leaves 15 bytes, too few
    // for the 3015 the next request needs, so a third opens.
    EXPECT_EQ(3u, label.counting.LiveBlocks());
    allocator.ReleaseAll();
    EXPECT_EQ(0u, label.counting.LiveBlocks());
    EXPECT_EQ(0u, allocator.GetBlockCount());
    EXPECT_EQ(nullptr, allocator.GetLastBlockData());

    void* p = allocator.Allocate(8, 8);
    EXPECT_EQ(allocator.GetLastBlockData(), p);
    EXPECT_EQ(1u, allocator.GetBlockCount());
    EXPECT_EQ(1u, label.counting.LiveBlocksOfSize(4096 + 39));
}

TEST(Animation_ChainedAllocator, StoredSizeIsOnlyAHint)
{
    struct Case
    {
        uint64_t size;
        uint64_t bytesLeft;
        bool reserved;
    };
    // The limit is inclusive: 375 * 8 = 3000 passes. The size of 0 is accepted too, yet Reserve
    // opens no block for it, so the block count is checked apart from the result.
    const Case cases[] = {
        {3000, 375, true},        // exactly eight times the bytes left
        {3001, 375, false},       // one above
        {uint64_t(1) << 40, 4096, false},
        {0, 0, true},             // nothing asked, nothing opened
    };
    for (const Case& c : cases)
    {
        CountingLabel label;
        ChainedAllocator allocator(4096, label.Get());
        const std::string context = std::to_string(c.size) + " with " + std::to_string(c.bytesLeft) + " bytes left";
        EXPECT_EQ(c.reserved, allocator.ReserveStoredSize(c.size, c.bytesLeft)) << context;
        EXPECT_EQ(c.reserved && c.size > 0 ? 1u : 0u, label.counting.LiveBlocks()) << context;
    }
}

TEST(Animation_ChainedAllocator, EngineBlocksComeFromTheAnimationLabel)
{
    ChainedAllocator allocator(4096);
    // The allocator carries two labels: the one its base class reports and the one its blocks are
    // charged to.
    EXPECT_EQ(kMemTempLabels, allocator.GetMemoryLabel());
    EXPECT_EQ(kMemAnimation, allocator.GetBlockLabel());
    EXPECT_NE(nullptr, allocator.Allocate(32, 16));
}

TEST(Animation_MotariAllocator, EachRequestComesAndGoesUnderItsLabel)
{
    CountingLabel label;
    motari::memory::MotariAllocator allocator(label.Get());
    EXPECT_EQ(label.Get(), allocator.GetMemoryLabel());
    motari::memory::Allocator& base = allocator;
    void* first = base.Allocate(24, 8);
    void* second = base.Allocate(100, 64);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0u, Address(second) % 64);
    // Two requests make two live blocks here, where the chained allocator would have taken both
    // from one.
    EXPECT_EQ(2u, label.counting.LiveBlocks());
    base.Deallocate(first);
    // Null must leave the count alone: of two blocks exactly one is gone afterwards.
    base.Deallocate(nullptr);
    EXPECT_EQ(1u, label.counting.LiveBlocks());
    base.Deallocate(second);
    EXPECT_EQ(0u, label.counting.LiveBlocks());
}
