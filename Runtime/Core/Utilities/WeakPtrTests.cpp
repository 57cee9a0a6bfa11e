/*
 * Checks the life of the shared block behind weak pointers by watching its reference count. The
 * first test drives a bare block through a subclass that reports its destruction. The others use a
 * small target type to follow counts through copying, moving, assignment, detaching and target
 * death. The last one does the copying on several threads at once and expects the count to
 * balance.
 */
#include "Runtime/Core/Utilities/WeakPtr.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

namespace
{
// Counts destructor runs in an int owned by the test, since the block itself cannot be inspected
// once it is freed.
class CountedSharedData : public WeakPtrSharedData
{
public:
    CountedSharedData(MemoryLabel label, int* destroyed) : WeakPtrSharedData(label), m_Destroyed(destroyed) {}
    ~CountedSharedData() override { ++*m_Destroyed; }

private:
    int* m_Destroyed;
};

class Channel : public WeakPtrTarget<Channel>
{
public:
    // The label given here is the one the shared block is later allocated and freed under, which
    // the tests read back through GetMemoryLabel.
    Channel() : WeakPtrTarget<Channel>(kMemUtility) {}
    int value = 7;
};
}

TEST(Core_WeakPtrSharedData, CountStartsAtOneAndLastReleaseFreesUnderTheStoredLabel)
{
    int destroyed = 0;
    // The label appears twice: the first allocates the block, the second is stored in it for the
    // final Release. The two must match.
    CountedSharedData* data = QUARN_NEW(CountedSharedData, kMemUtility)(kMemUtility, &destroyed);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(1, data->GetRefCount());
    EXPECT_EQ(kMemUtility, data->GetMemoryLabel());

    data->Retain();
    data->Retain();
    EXPECT_EQ(3, data->GetRefCount());
    data->Release();
    data->Release();
    // Two Retains and two Releases cancel out, leaving the creator's reference, so the block must
    // still be alive.
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(1, data->GetRefCount());
    data->Release();
    EXPECT_EQ(1, destroyed);
}

TEST(Core_WeakPtr, ReadsNullOnceTheTargetIsGone)
{
    Channel* channel = QUARN_NEW(Channel, kMemUtility)();
    WeakPtr<Channel> weak(channel);
    WeakPtr<Channel> copy = weak;
    EXPECT_EQ(channel, weak.Get());
    EXPECT_EQ(channel, copy.Get());
    EXPECT_EQ(weak.GetSharedData(), copy.GetSharedData());
    EXPECT_EQ(3, weak.GetSharedData()->GetRefCount()); // target + two weak pointers
    EXPECT_EQ(kMemUtility, weak.GetSharedData()->GetMemoryLabel());

    // Runs the target's destructor, which clears the pointer in the block and gives back the
    // target's reference, taking the count from 3 to 2.
    QUARN_DELETE(channel, kMemUtility);
    EXPECT_EQ(nullptr, weak.Get());
    EXPECT_TRUE(copy.IsExpired());
    // The block outlives the target for the pointers still holding it.
    EXPECT_EQ(2, weak.GetSharedData()->GetRefCount());

    copy.Reset();
    EXPECT_EQ(1, weak.GetSharedData()->GetRefCount());
    EXPECT_EQ(nullptr, copy.GetSharedData());
}

TEST(Core_WeakPtr, EmptyPointersAndAssignmentKeepCountsRight)
{
    WeakPtr<Channel> none;
    EXPECT_EQ(nullptr, none.Get());
    WeakPtr<Channel> fromNull(nullptr);
    EXPECT_TRUE(fromNull.IsExpired());

    Channel channel;
    WeakPtr<Channel> a(&channel);
    WeakPtr<Channel> b;
    b = a;
    b = b;                      // self-assignment keeps its reference
    EXPECT_EQ(a.GetSharedData(), b.GetSharedData());
    // The channel, a and b hold one reference each; a self-assignment that leaked or lost one
    // would show here as 4 or 2.
    EXPECT_EQ(3, a.GetSharedData()->GetRefCount());
    // A move hands the reference over, so the count stays at 3 and b is left empty.
    WeakPtr<Channel> moved(std::move(b));
    EXPECT_EQ(nullptr, b.GetSharedData());
    EXPECT_EQ(3, a.GetSharedData()->GetRefCount());
    moved = none;               // dropping by assignment gives the reference back
    EXPECT_EQ(2, a.GetSharedData()->GetRefCount());
    EXPECT_EQ(&channel, a.Get());
}

TEST(Core_WeakPtr, ACopiedTargetIsNotFollowedByTheOriginalsPointers)
{
    Channel original;
    WeakPtr<Channel> weak(&original);
    // The copy constructor starts with no block of its own, so the first weak pointer to the copy
    // creates a separate one.
    Channel* copy = QUARN_NEW(Channel, kMemUtility)(original);
    WeakPtr<Channel> weakCopy(copy);
    EXPECT_NE(weak.GetSharedData(), weakCopy.GetSharedData());
    QUARN_DELETE(copy, kMemUtility);
    EXPECT_EQ(nullptr, weakCopy.Get());
    EXPECT_EQ(&original, weak.Get());
}

TEST(Core_WeakPtr, DetachBeforeTheTargetDiesClearsEveryPointer)
{
    Channel channel;
    WeakPtr<Channel> weak(&channel);
    channel.DetachWeakPtrs();
    EXPECT_EQ(nullptr, weak.Get());
    // New pointers get a fresh block.
    WeakPtr<Channel> again(&channel);
    EXPECT_EQ(&channel, again.Get());
    // The old block is still held by weak, so its address cannot have been reused and the
    // comparison is meaningful.
    EXPECT_NE(weak.GetSharedData(), again.GetSharedData());
}

TEST(Core_WeakPtr, PointersCopiedAndDroppedOnManyThreadsBalanceTheCount)
{
    Channel* channel = QUARN_NEW(Channel, kMemUtility)();
    WeakPtr<Channel> weak(channel);

    struct Work
    {
        const WeakPtr<Channel>* source;
        Channel* expected;
        int seen;
    };
    const int kThreads = 4;
    Work work[kThreads];
    Thread threads[kThreads];
    for (int i = 0; i < kThreads; ++i)
    {
        // The threads get plain pointers to weak and to this array, so both must stay in place
        // until WaitForExit returns.
        work[i] = {&weak, channel, 0};
        threads[i].Run([](void* userData) -> void* {
            Work* w = static_cast<Work*>(userData);
            for (int n = 0; n < 20000; ++n)
            {
                // Each round takes two references and drops them at the end of the scope, so the
                // four threads contend on one counter.
                WeakPtr<Channel> local(*w->source);
                WeakPtr<Channel> second = local;
                // Reading the target is sound here because the channel is deleted only after the
                // threads were joined.
                if (second.Get() == w->expected)
                    ++w->seen;
            }
            return nullptr;
        }, &work[i]);
    }
    for (Thread& thread : threads)
        thread.WaitForExit();

    for (const Work& w : work)
        EXPECT_EQ(20000, w.seen);
    // What remains is the channel's reference and that of weak.
    EXPECT_EQ(2, weak.GetSharedData()->GetRefCount());
    QUARN_DELETE(channel, kMemUtility);
    EXPECT_EQ(1, weak.GetSharedData()->GetRefCount());
    EXPECT_EQ(nullptr, weak.Get());
}
