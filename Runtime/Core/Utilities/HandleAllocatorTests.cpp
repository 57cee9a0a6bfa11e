/*
 * Checks HandleAllocator against literal handle values, in which the top byte is the generation
 * and the low 24 bits the slot index. The expected numbers rest on two rules: the free list hands
 * back the most recently freed slot first, and the table grows by one slot only when that list is
 * used up. Later tests cover refused frees, generation wrap, destruction and a full table, and one
 * compares random use with a set of live handles. Each test owns its allocator, so literals count
 * from a fresh table.
 */
#include "Runtime/Core/Utilities/HandleAllocator.h"

#include "Runtime/Core/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

TEST(Core_HandleAllocator, HandsOutVersionedHandlesAndReusesFreedSlots)
{
    HandleAllocator handles(kMemUtility);
    // A new slot starts at generation 0 and is raised to 1 as it is handed out, so the first
    // handle is index 1 with generation 1.
    EXPECT_EQ(0x01000001u, handles.Allocate());
    EXPECT_EQ(0x01000002u, handles.Allocate());
    EXPECT_EQ(0x01000003u, handles.Allocate());

    EXPECT_TRUE(handles.Free(0x01000002u));
    EXPECT_FALSE(handles.IsValid(0x01000002u));
    EXPECT_EQ(0x02000002u, handles.Allocate());
    EXPECT_TRUE(handles.IsValid(0x02000002u));
    EXPECT_FALSE(handles.IsValid(0x01000002u));
    EXPECT_TRUE(handles.IsValid(0x01000001u));
    EXPECT_TRUE(handles.IsValid(0x01000003u));
    // Reusing slot 2 restored the list head it had saved, 4, which equals the table size and makes
    // the table grow.
    EXPECT_EQ(0x01000004u, handles.Allocate());
}

TEST(Core_HandleAllocator, HandlesOutsideTheTableAreNeverValid)
{
    // One allocation leaves two slots, 0 and 1, so index 2 and above fail the bounds check; the
    // other entries fail the comparison with the whole slot value.
    HandleAllocator handles(kMemUtility);
    handles.Allocate();
    const uint32_t invalid[] = {
        0u,           // slot 0 holds 0xFFFFFF
        0x00FFFFFFu,  // slot 0's marker as a handle
        0xFF000000u,  // slot 0 with another generation
        0x01000002u,  // slot past the table
        0x00000001u,  // live slot, wrong generation
        0xFFFFFFFFu,
    };
    for (uint32_t handle : invalid)
    {
        SCOPED_TRACE(testing::Message() << std::hex << handle);
        EXPECT_FALSE(handles.IsValid(handle));
    }
}

// Slots are freed in the order 1, 2, 3 and each becomes the new list head, so they come back as 3,
// 2, 1.
TEST(Core_HandleAllocator, FreeAllLeavesTheHighestIndexFirst)
{
    HandleAllocator handles(kMemUtility);
    handles.Allocate();
    handles.Allocate();
    handles.Allocate();
    handles.FreeAll();
    for (uint32_t h : {0x01000001u, 0x01000002u, 0x01000003u})
        EXPECT_FALSE(handles.IsValid(h));

    EXPECT_EQ(0x02000003u, handles.Allocate());
    EXPECT_EQ(0x02000002u, handles.Allocate());
    EXPECT_EQ(0x02000001u, handles.Allocate());
    EXPECT_EQ(0x01000004u, handles.Allocate());
}

TEST(Core_HandleAllocator, FreeAllSkipsFreeSlots)
{
    HandleAllocator handles(kMemUtility);
    for (int i = 0; i < 4; ++i)
        handles.Allocate();
    // Slot 2 now links to 5, the end of the table. Freeing it again in FreeAll, after slot 1 has
    // linked to it, would make 2 and 1 point at each other.
    handles.Free(0x01000002u);
    handles.FreeAll();
    // 1, 3, 4 freed in that order on top of 2: the list runs 4, 3, 1, 2.
    EXPECT_EQ(0x02000004u, handles.Allocate());
    EXPECT_EQ(0x02000003u, handles.Allocate());
    EXPECT_EQ(0x02000001u, handles.Allocate());
    EXPECT_EQ(0x02000002u, handles.Allocate());
    // Slot 2 kept its link to 5, so the list ends in growth and not in a loop.
    EXPECT_EQ(0x01000005u, handles.Allocate());
}

TEST(Core_HandleAllocator, FreeingAHandleThatIsNotLiveIsRefused)
{
    HandleAllocator handles(kMemUtility);
    uint32_t first = handles.Allocate();
    uint32_t second = handles.Allocate();
    ASSERT_TRUE(handles.Free(second));

    // Capture starts after the one valid free, so the count below covers the six refusals only.
    LogCapture log;
    EXPECT_FALSE(handles.Free(second));         // twice
    EXPECT_FALSE(handles.Free(0));              // none
    EXPECT_FALSE(handles.Free(0x01000009u));    // never given out
    EXPECT_FALSE(handles.FreeIndex(2));         // free slot by index
    EXPECT_FALSE(handles.FreeIndex(0));         // reserved slot
    EXPECT_FALSE(handles.FreeIndex(0x00FFFFFEu));
    EXPECT_EQ(6, log.Count("HandleAllocator: "));
    EXPECT_TRUE(log.Contains("HandleAllocator: handle 0x01000002 is not live (already freed, stale or never given out); not freed"));
    EXPECT_TRUE(log.Contains("HandleAllocator: slot 2 is not live (already freed or never given out); not freed"));
    for (LogType type : log.Types())
        EXPECT_EQ(LogType_Error, type);

    // The refusals left the free list whole: the next two handles are
    // distinct and neither disturbs the handle still live.
    uint32_t a = handles.Allocate();
    uint32_t b = handles.Allocate();
    EXPECT_EQ(0x02000002u, a);
    // The table holds slots 0 to 2 at this point, so once slot 2 is reused the next handle comes
    // from a new slot 3.
    EXPECT_EQ(0x01000003u, b);
    EXPECT_TRUE(handles.IsValid(first));
}

// Both handles name slot 1, with generations 1 and 2. Free compares the whole handle, so the old
// one cannot release the slot under its new owner.
TEST(Core_HandleAllocator, StaleHandleCannotFreeTheSlotsNewOwner)
{
    HandleAllocator handles(kMemUtility);
    uint32_t stale = handles.Allocate();
    handles.Free(stale);
    uint32_t current = handles.Allocate();
    ASSERT_EQ(HandleAllocator::GetIndex(stale), HandleAllocator::GetIndex(current));

    LogCapture log;
    EXPECT_FALSE(handles.Free(stale));
    EXPECT_TRUE(handles.IsValid(current));
    EXPECT_TRUE(handles.Free(current));
}

TEST(Core_HandleAllocator, IndexFormsMatchTheHandleForms)
{
    HandleAllocator handles(kMemUtility);
    EXPECT_EQ(1u, handles.AllocateIndex());
    EXPECT_EQ(2u, handles.AllocateIndex());
    // A bare index carries no generation, so this frees whichever handle currently holds the slot.
    EXPECT_TRUE(handles.FreeIndex(1));
    EXPECT_FALSE(handles.IsValid(0x01000001u));
    EXPECT_EQ(0x02000001u, handles.Allocate());
    EXPECT_TRUE(handles.IsValid(0x01000002u));
}

TEST(Core_HandleAllocator, GenerationComesRoundAfter256Reuses)
{
    HandleAllocator handles(kMemUtility);
    uint32_t first = handles.Allocate();
    uint32_t handle = first;
    // The freed slot is the list head, so every pass gets slot 1 back. 255 reuses take the
    // generation from 1 to 256, which wraps to 0 in its 8 bits.
    for (int reuse = 1; reuse < 256; ++reuse)
    {
        handles.Free(handle);
        handle = handles.Allocate();
        ASSERT_NE(first, handle) << "reuse " << reuse;
        ASSERT_EQ(1u, HandleAllocator::GetIndex(handle));
    }
    EXPECT_EQ(0x00000001u, handle); // generation 0 is a live generation too
    EXPECT_TRUE(handles.IsValid(handle));
    handles.Free(handle);
    // The 256th reuse raises generation 0 to 1, which makes the very first handle valid again.
    EXPECT_EQ(first, handles.Allocate());
}

TEST(Core_HandleAllocator, DestroyedTableRefusesEverything)
{
    HandleAllocator handles(kMemUtility);
    uint32_t handle = handles.Allocate();
    handles.Destroy();
    EXPECT_EQ(0u, handles.GetSlotCount());

    LogCapture log;
    EXPECT_FALSE(handles.IsValid(handle));
    EXPECT_FALSE(handles.Free(handle));
    EXPECT_FALSE(handles.FreeIndex(1));
    EXPECT_EQ(0u, handles.Allocate());
    EXPECT_EQ(0u, handles.AllocateIndex());
    // With a slot count of 0 FreeAll has nothing to visit, and a second Destroy has to be harmless
    // too.
    handles.FreeAll();
    handles.Destroy();
    EXPECT_TRUE(log.Contains("HandleAllocator: the handle table has no storage (destroyed or never allocated); no handle given"));
}

TEST(Core_HandleAllocator, RandomUseMatchesAModel)
{
    HandleAllocator handles(kMemUtility);
    std::mt19937 random(1234);
    std::set<uint32_t> live;
    std::vector<uint32_t> everGiven;
    for (int step = 0; step < 20000; ++step)
    {
        // Allocates when nothing is live to free, otherwise in 55 of 100 cases, so the live set
        // tends to grow while slots still get reused.
        bool allocate = live.empty() || (random() % 100) < 55;
        if (allocate)
        {
            uint32_t handle = handles.Allocate();
            ASSERT_NE(0u, handle);
            ASSERT_TRUE(live.insert(handle).second) << "handed out a live handle twice";
            everGiven.push_back(handle);
        }
        else
        {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            ASSERT_TRUE(handles.Free(*it));
            live.erase(it);
        }
        // The scan covers every handle given so far, so it runs only every 997th step to keep the
        // test quick.
        if (step % 997 == 0)
        {
            // Asks the set and not a freed flag, so a handle value that comes round and is live
            // again is still judged correctly.
            for (uint32_t handle : everGiven)
                ASSERT_EQ(live.count(handle) != 0, handles.IsValid(handle)) << std::hex << handle;
        }
    }
}

TEST(Core_HandleAllocator, FullTableRefusesInsteadOfReusingSlotZero)
{
    HandleAllocator handles(kMemUtility);
    // Slot 0 is reserved, which leaves indices 1 to 0xFFFFFE, or 16777214 handles.
    const uint32_t usable = HandleAllocator::kMaxSlotCount - 1;
    uint32_t last = 0;
    for (uint32_t i = 0; i < usable; ++i)
        last = handles.Allocate();
    ASSERT_EQ(0x01FFFFFEu, last);

    LogCapture log;
    // The list head is now 0xFFFFFF, equal to the slot count. Growing once more would store the
    // link (0xFFFFFF + 1) & 0xFFFFFF = 0 and lead the free list to slot 0.
    EXPECT_EQ(0u, handles.Allocate());
    EXPECT_TRUE(log.Contains("HandleAllocator: all 16777214 handle slots are in use; no handle given"));
    EXPECT_FALSE(handles.IsValid(0));

    // A freed slot is still there to be had.
    ASSERT_TRUE(handles.Free(0x01000010u));
    EXPECT_EQ(0x02000010u, handles.Allocate());
}
