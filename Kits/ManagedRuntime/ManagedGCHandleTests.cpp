/*
 * Exercises GC handles through their public functions: the life of a pinned handle and the reuse
 * of its slot, values that name no live handle, and thousands of strong handles held across a
 * collection. The pinned test compares counts with a reading taken at its start. The last test
 * expects exactly zero strong handles at its end, so none may be left over from elsewhere.
 */
#include "Kits/ManagedRuntime/ManagedGCHandle.h"

#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/Testing/ManagedRuntimeTestSupport.h"

namespace
{
class ManagedRuntime_GCHandle : public ManagedRuntimeFixture {};
}

TEST_F(ManagedRuntime_GCHandle, PinnedHandlesGiveTheirTargetUntilFreedAndIgnoreASecondFree)
{
    TestNode* node = mr::New<TestNode>();
    const uint32_t before = mr::GCHandleCount(mr::kGCHandlePinned);
    const uint32_t handle = mr::GCHandleNewPinned(node);
    ASSERT_NE(0u, handle);
    EXPECT_EQ(mr::kGCHandlePinned, mr::GCHandleKindOf(handle));
    EXPECT_EQ(node, mr::GCHandleGetTarget(handle));
    EXPECT_EQ(before + 1, mr::GCHandleCount(mr::kGCHandlePinned));

    mr::GCHandleFree(handle);
    EXPECT_EQ(nullptr, mr::GCHandleGetTarget(handle));
    EXPECT_EQ(before, mr::GCHandleCount(mr::kGCHandlePinned));

    // The slot is reused by the next handle; the stale one stays dead and a
    // second free of it does not release the new owner's handle.
    TestNode* other = mr::New<TestNode>();
    const uint32_t reused = mr::GCHandleNewPinned(other);
    // The same slot comes back with its generation raised, so the two numbers differ only in the
    // generation bits.
    EXPECT_NE(handle, reused);
    mr::GCHandleFree(handle);
    EXPECT_EQ(nullptr, mr::GCHandleGetTarget(handle));
    EXPECT_EQ(other, mr::GCHandleGetTarget(reused));
    mr::GCHandleFree(reused);
}

TEST_F(ManagedRuntime_GCHandle, UnknownKindsAndZeroAreIgnored)
{
    // The first four have kinds 0, 7, 2 and 7, which select no table. 0xFFFFFFFC has kind 4, so it
    // reaches the pinned table and fails there on slot 2097151, whose chunk does not exist.
    for (uint32_t bogus : {0u, 0x7u | (5u << 11), 0x2u | (1u << 11), 0xFFFFFFFFu, 0xFFFFFFFCu})
    {
        EXPECT_EQ(nullptr, mr::GCHandleGetTarget(bogus)) << bogus;
        mr::GCHandleFree(bogus);
    }
}

TEST_F(ManagedRuntime_GCHandle, ManyHandlesStayDistinctAcrossChunks)
{
    std::vector<uint32_t> handles;
    std::vector<ManagedObject*> objects;
    // 3000 handles need three chunks of 1024 slots.
    for (int i = 0; i < 3000; ++i)
    {
        TestNode* node = mr::New<TestNode>();
        node->value = i;
        objects.push_back(node);
        handles.push_back(mr::GCHandleNewStrong(node));
    }
    mr::GCCollect();
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(i, static_cast<TestNode*>(mr::GCHandleGetTarget(handles[i]))->value);
    for (uint32_t handle : handles)
        mr::GCHandleFree(handle);
    EXPECT_EQ(0u, mr::GCHandleCount(mr::kGCHandleStrong));
}
