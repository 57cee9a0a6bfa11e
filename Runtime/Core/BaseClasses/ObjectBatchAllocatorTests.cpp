/*
 * Checks where batched objects land in memory, when their block is freed and which objects are
 * made alone instead. The fixture swaps in class tables of its own, and its Make goes through
 * ClassRegistry::CreateObject with the allocator under test, so the tests cover the registry's
 * fallback as well as the slots. Results are read from each object's slot offset, from the count
 * of live blocks and from the bytes used in the heap. Each test destroys its own objects, and
 * TearDown fails if a block is left.
 */
#include "Runtime/Core/BaseClasses/ObjectBatchAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Class IDs must fit the 11-bit field of the object's packed word, so they stay at or below 2047;
// the first test reads one back through GetCachedClassID.
enum : int32_t
{
    kBatchSmallClassID = 1040,
    kBatchLargeClassID = 1041,
    kBatchOwnFactoryClassID = 1042,
};

// Carries a value in every byte of its payload, so that a slot written by a
// neighbour's construction or destruction shows.
class BatchSmall : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(BatchSmall, Object, kBatchSmallClassID)
public:
    BatchSmall(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    ~BatchSmall() override
    {
        std::memset(payload, 0xDD, sizeof(payload));
        // Null unless a test counts destructions. The int is not atomic, so the test with several
        // threads leaves it null.
        if (destroyedCount != nullptr)
            ++*destroyedCount;
    }
    static void RegisterClass() { RegisterObjectClass<BatchSmall>(false); }

    // Keeps the low byte of the seed: 300 is stored as 44. Equal values are thus 256 seeds apart,
    // and objects made one after the other differ.
    void Fill(int seed) { std::memset(payload, seed & 0xFF, sizeof(payload)); }
    bool Holds(int seed) const
    {
        for (unsigned char byte : payload)
        {
            if (byte != static_cast<unsigned char>(seed & 0xFF))
                return false;
        }
        return true;
    }

    // With the 40-byte object record and an 8-byte pointer this makes 120 bytes, which a block
    // rounds up to a stride of 128.
    unsigned char payload[72] = {};
    int* destroyedCount = nullptr;
};

class BatchLarge : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(BatchLarge, Object, kBatchLargeClassID)
public:
    BatchLarge(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<BatchLarge>(false); }

    // Makes the object 5040 bytes, already a multiple of 16, so that a block holds just 13 of
    // them.
    unsigned char payload[5000] = {};
};

// Registered with a factory of its own: the registry cannot make it in given
// storage.
class BatchOwnFactory : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(BatchOwnFactory, Object, kBatchOwnFactoryClassID)
public:
    BatchOwnFactory(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    static Object* Make(MemoryLabel label, ObjectCreationMode mode)
    {
        return QUARN_NEW(BatchOwnFactory, label)(label, mode);
    }
    static void RegisterClass()
    {
        // Static because the tables are given its address; each test's registration uses the same
        // record again.
        static ClassRecord s_Record;
        ClassRegistry::RegisterClassType(kClassID, &s_Record, ClassRegistry::FindClass(CLASS_Object),
                                         GetClassStringStatic(), static_cast<int32_t>(sizeof(BatchOwnFactory)), &Make,
                                         false, false);
    }
};

// Gives each test fresh class tables and a starting figure for the block count.
class Core_ObjectBatchAllocator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        // Object goes first: BatchOwnFactory looks it up as its base class while registering. The
        // derived ranges are built once all classes are in.
        Object::RegisterClass();
        BatchSmall::RegisterClass();
        BatchLarge::RegisterClass();
        BatchOwnFactory::RegisterClass();
        basetest::TestOther::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_BlocksBefore = ObjectBatchAllocator::GetLiveBlockCount();
    }

    void TearDown() override
    {
        // Runs after the test body, so an allocator local to the test has already released its
        // blocks.
        EXPECT_EQ(m_BlocksBefore, ObjectBatchAllocator::GetLiveBlockCount()) << "a block outlived its objects";
        // The previous tables go back in before the test's own are destroyed, so the registry is
        // not left with freed ones.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // Made unregistered, under an ID of its own, as the loading thread makes
    // a file's objects: nothing but the object's own memory is allocated.
    template<class T>
    T* Make(ObjectBatchAllocator* batch, MemoryLabel label = kMemBaseObject)
    {
        // The first object of a test gets 100002, the next 100004, so no two share an ID.
        m_NextID += 2;
        return static_cast<T*>(ClassRegistry::CreateObject(T::kClassID, m_NextID, label,
                                                           ObjectCreationMode::CreateFromLoadingThread, batch));
    }

    // Blocks alive beyond those at SetUp, not a running total: it falls back to 0 as blocks are
    // freed.
    int64_t BlocksMade() const { return ObjectBatchAllocator::GetLiveBlockCount() - m_BlocksBefore; }

    // The allocator's batch list is allocated under this label too, so where a test takes its
    // first reading decides whether the list is part of the difference.
    static size_t HeapUsedBytes() { return GetMemoryManager().AllocatorForLabel(kMemBaseObject)->UsedBytes(); }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    int64_t m_BlocksBefore = 0;
    InstanceID m_NextID = 100000;
};
}  // namespace

TEST_F(Core_ObjectBatchAllocator, ExpectedObjectsShareOneBlockInTheOrderTheyAreMade)
{
    ObjectBatchAllocator batch;
    // Six reaches kMinBatchCount, so the first Make starts a block with exactly six slots.
    batch.Expect(kBatchSmallClassID, 6);
    std::vector<BatchSmall*> objects;
    for (int i = 0; i < 6; ++i)
        objects.push_back(Make<BatchSmall>(&batch));
    EXPECT_EQ(1, BlocksMade());

    // Measured from the addresses, not computed, so the checks below compare the stored offsets
    // with where the objects really are. At a stride of 128 the offsets run 16, 144, 272 and so on
    // up to 656.
    const size_t stride = reinterpret_cast<uintptr_t>(objects[1]) - reinterpret_cast<uintptr_t>(objects[0]);
    EXPECT_GE(stride, sizeof(BatchSmall));
    EXPECT_EQ(0u, stride % 16);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        ASSERT_NE(nullptr, objects[i]);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(objects[i]) % 16);
        EXPECT_EQ(objects[0]->GetBatchSlotOffset() + i * stride, objects[i]->GetBatchSlotOffset());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(objects[0]) + i * stride, reinterpret_cast<uintptr_t>(objects[i]));
        // Made as the registry makes any object.
        EXPECT_EQ(kBatchSmallClassID, objects[i]->GetCachedClassID());
        EXPECT_EQ(kMemBaseObject, objects[i]->GetMemoryLabel());
    }
    // Beyond the expected count, objects are made alone.
    BatchSmall* extra = Make<BatchSmall>(&batch);
    EXPECT_EQ(0u, extra->GetBatchSlotOffset());
    DestroyUnregisteredObject(extra);

    // The seventh request found the block full and made the allocator let go of it, so there is
    // nothing left to give up here. The six objects alone keep the block alive.
    batch.Release();
    EXPECT_EQ(1, BlocksMade());
    for (BatchSmall* object : objects)
        DestroyUnregisteredObject(object);
}

// Each object goes alone: the block stays while any of them, or the
// allocator's hold on it, remains; the objects left keep what they hold.
TEST_F(Core_ObjectBatchAllocator, ObjectsGoInAnyOrderAndTheLastFreesTheBlock)
{
    // All seven fit in one block, whose count starts at 8: seven slots and the allocator's hold.
    const int kCount = 7;
    struct Order
    {
        const char* name;
        std::vector<int> indices;
    };
    const Order orders[] = {
        {"first to last", {0, 1, 2, 3, 4, 5, 6}},
        {"last to first", {6, 5, 4, 3, 2, 1, 0}},
        {"middle first", {3, 2, 4, 1, 5, 0, 6}},
        {"every other first", {0, 2, 4, 6, 1, 3, 5}},
    };
    for (const Order& order : orders)
    {
        // Either side can be the last to let go: the final object when the allocator released
        // first, else the allocator's destructor.
        for (bool releaseFirst : {true, false})
        {
            SCOPED_TRACE(std::string(order.name) + (releaseFirst ? ", released first" : ", released last"));
            // Read before the allocator exists and compared after it is gone, so its batch list
            // must have been freed as well.
            const size_t usedBefore = HeapUsedBytes();
            int destroyed = 0;
            {
                ObjectBatchAllocator batch;
                batch.Expect(kBatchSmallClassID, kCount);
                std::vector<BatchSmall*> objects;
                for (int i = 0; i < kCount; ++i)
                {
                    objects.push_back(Make<BatchSmall>(&batch));
                    // Seeds run from 1 to 7, leaving out the 0 that a new payload is filled with,
                    // so a neighbour constructed over this slot would show.
                    objects.back()->Fill(i + 1);
                    objects.back()->destroyedCount = &destroyed;
                }
                // The block counts whole under the objects' label.
                EXPECT_GE(HeapUsedBytes(), usedBefore + kCount * sizeof(BatchSmall));
                if (releaseFirst)
                    batch.Release();

                std::vector<bool> alive(kCount, true);
                for (size_t step = 0; step < order.indices.size(); ++step)
                {
                    const int index = order.indices[step];
                    DestroyUnregisteredObject(objects[static_cast<size_t>(index)]);
                    alive[static_cast<size_t>(index)] = false;
                    // Each call must run exactly one destructor, whether or not the block goes
                    // with it.
                    EXPECT_EQ(static_cast<int>(step) + 1, destroyed);
                    for (int i = 0; i < kCount; ++i)
                    {
                        if (alive[static_cast<size_t>(i)])
                            EXPECT_TRUE(objects[static_cast<size_t>(i)]->Holds(i + 1)) << "object " << i;
                    }
                    const bool lastGone = step + 1 == order.indices.size();
                    // Reads as (lastGone && releaseFirst) ? 0 : 1. Without the early release the
                    // count stands at 1 after the last object, and the block stays until the scope
                    // ends.
                    EXPECT_EQ(lastGone && releaseFirst ? 0 : 1, BlocksMade()) << "after step " << step;
                }
            }
            // The allocator's end released it, if the test did not.
            EXPECT_EQ(0, BlocksMade());
            EXPECT_EQ(usedBefore, HeapUsedBytes());
        }
    }
}

// A run that makes fewer objects than it expected (an object missing from
// its file, a read given up half-way) leaves the unused slots behind: they
// go with the block when the objects made go.
TEST_F(Core_ObjectBatchAllocator, ARunEndedEarlyGivesUpItsUnusedSlots)
{
    const size_t usedBefore = HeapUsedBytes();
    std::vector<BatchSmall*> objects;
    {
        ObjectBatchAllocator batch;
        // The block gets 50 slots and a count of 51. Leaving the scope after 5 objects gives up 45
        // slots and the hold, 46 in all, and the 5 left are the objects'.
        batch.Expect(kBatchSmallClassID, 50);
        for (int i = 0; i < 5; ++i)
            objects.push_back(Make<BatchSmall>(&batch));
    }
    EXPECT_EQ(1, BlocksMade());
    for (BatchSmall* object : objects)
        DestroyUnregisteredObject(object);
    EXPECT_EQ(0, BlocksMade());
    EXPECT_EQ(usedBefore, HeapUsedBytes());

    // Nothing made at all: nothing to give up.
    {
        ObjectBatchAllocator batch;
        // Expect just notes the number; a block is not allocated before the first object is asked
        // for.
        batch.Expect(kBatchSmallClassID, 50);
    }
    EXPECT_EQ(0, BlocksMade());
}

TEST_F(Core_ObjectBatchAllocator, ObjectsTheBatchCannotServeAreMadeAlone)
{
    ObjectBatchAllocator batch;
    batch.Expect(kBatchSmallClassID, 8);
    batch.Expect(kBatchOwnFactoryClassID, 8);
    // One below the minimum, so StartBlock refuses the class although it is expected.
    batch.Expect(kBatchLargeClassID, ObjectBatchAllocator::kMinBatchCount - 1);

    struct Case
    {
        const char* what;
        Object* object;
    };
    // Made first so that the class has an open block under kMemBaseObject with seven slots free.
    // The request under another label below is then refused for its label, not for want of room.
    BatchSmall* inBlock = Make<BatchSmall>(&batch);
    const Case cases[] = {
        {"no batch", Make<BatchSmall>(nullptr)},
        {"a class the run does not expect", Make<basetest::TestOther>(&batch)},
        {"a class with a factory of its own", Make<BatchOwnFactory>(&batch)},
        {"too few of the class expected", Make<BatchLarge>(&batch)},
        {"another label than its block's", Make<BatchSmall>(&batch, kMemSerialization)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(nullptr, c.object);
        // Offset 0 tells the object's free that it has a block of its own and no slot to give
        // back.
        EXPECT_EQ(0u, c.object->GetBatchSlotOffset());
    }
    EXPECT_NE(0u, inBlock->GetBatchSlotOffset());
    EXPECT_EQ(kMemSerialization, cases[4].object->GetMemoryLabel());
    for (const Case& c : cases)
        DestroyUnregisteredObject(c.object);
    // The allocator still holds the block here; its destructor gives up the other seven slots and
    // the hold at the end of the test, before TearDown counts.
    DestroyUnregisteredObject(inBlock);
}

// A block holds at most kMaxBlockBytes: a run of many large objects takes
// several, and the last one only for as many objects as are left.
TEST_F(Core_ObjectBatchAllocator, BlocksAreBoundedInSize)
{
    // The same arithmetic as in StartBlock, with its 16-byte header: 65520 / 5040 gives 13 objects
    // to a block.
    const size_t stride = (sizeof(BatchLarge) + 15) & ~size_t(15);
    const size_t perBlock = (ObjectBatchAllocator::kMaxBlockBytes - 16) / stride;
    ASSERT_GE(perBlock, size_t(ObjectBatchAllocator::kMinBatchCount));
    // 2 * 13 + 4 = 30 objects, in blocks of 13, 13 and 4. The rest is exactly the minimum; one
    // object fewer would leave 3, and those would be made alone with offset 0.
    const size_t count = 2 * perBlock + ObjectBatchAllocator::kMinBatchCount;

    ObjectBatchAllocator batch;
    batch.Expect(kBatchLargeClassID, static_cast<uint32_t>(count));
    // Read after Expect, so the batch list's memory is already counted and the exact sum below
    // holds just the blocks.
    const size_t usedBefore = HeapUsedBytes();
    std::vector<BatchLarge*> objects;
    for (size_t i = 0; i < count; ++i)
    {
        objects.push_back(Make<BatchLarge>(&batch));
        EXPECT_NE(0u, objects.back()->GetBatchSlotOffset()) << i;
        // The thirteenth object meets the limit exactly: 16 + 12 * 5040 + 5040 = 65536.
        EXPECT_LE(objects.back()->GetBatchSlotOffset() + sizeof(BatchLarge),
                  size_t(ObjectBatchAllocator::kMaxBlockBytes));
    }
    EXPECT_EQ(3, BlocksMade());
    // Exactly the objects' slots and the blocks' headers.
    EXPECT_EQ(usedBefore + count * stride + 3 * 16, HeapUsedBytes());
    // Gives up the hold on the third block; the first two were let go when the next object found
    // them full.
    batch.Release();
    for (BatchLarge* object : objects)
        DestroyUnregisteredObject(object);
    EXPECT_EQ(usedBefore, HeapUsedBytes());
}

// Objects are destroyed on other threads (the main thread, the batch
// deletion thread) while the loading thread goes on making objects in the
// same blocks.
TEST_F(Core_ObjectBatchAllocator, SlotsComeBackFromOtherThreadsWhileTheRunGoesOn)
{
    // At 511 slots to a block these take eight blocks: seven full ones and a last one of 423.
    const int kObjects = 4000;
    const int kThreads = 4;
    // Sized once and never grown, because atomics can be neither copied nor moved.
    std::vector<std::atomic<BatchSmall*>> handedOver(kObjects);
    for (std::atomic<BatchSmall*>& slot : handedOver)
        slot.store(nullptr, std::memory_order_relaxed);
    std::atomic<bool> failed{false};

    std::vector<std::thread> destroyers;
    for (int t = 0; t < kThreads; ++t)
    {
        destroyers.emplace_back([&, t] {
            // Thread t takes every fourth object from t on, so each object has one destroyer and
            // neighbouring slots are given back by different threads.
            for (int i = t; i < kObjects; i += kThreads)
            {
                BatchSmall* object;
                // Null means not made yet. The acquire pairs with the release store below, so the
                // object's construction and its filled payload are visible before Holds reads
                // them.
                while ((object = handedOver[static_cast<size_t>(i)].load(std::memory_order_acquire)) == nullptr)
                    std::this_thread::yield();
                if (!object->Holds(i))
                    failed.store(true, std::memory_order_relaxed);
                DestroyUnregisteredObject(object);
            }
        });
    }
    {
        // The allocator ends before the threads are joined, so its last release may run while
        // objects are still being destroyed.
        ObjectBatchAllocator batch;
        batch.Expect(kBatchSmallClassID, kObjects);
        for (int i = 0; i < kObjects; ++i)
        {
            BatchSmall* object = Make<BatchSmall>(&batch);
            object->Fill(i);
            // The last use of the object on this thread: once stored, a destroyer may free it at
            // any moment.
            handedOver[static_cast<size_t>(i)].store(object, std::memory_order_release);
        }
    }
    // Joined before the checks, since blocks may be freed until the last destroyer ends. The
    // threads also refer to handedOver and failed, which must outlive them.
    for (std::thread& thread : destroyers)
        thread.join();
    EXPECT_FALSE(failed.load());
    EXPECT_EQ(0, BlocksMade());
}
