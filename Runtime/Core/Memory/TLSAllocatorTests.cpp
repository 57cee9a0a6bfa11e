/*
 * Runs against the process's live memory manager rather than private instances, so many counts are
 * compared with values taken earlier in the same test. Blocks pass through MallocLabeled,
 * ReallocLabeled and FreeLabeled, while TLSAllocator's static accessors show which stack the
 * calling thread has. The cases differ in that thread: the main thread, an engine Thread with a
 * stack of its own, and a plain std::thread that has none until AttachThread is called.
 */
#include "Runtime/Core/Memory/TLSAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using ThreadTemporaryAllocator = TLSAllocator<StackAllocator>;

    // Null on a thread that has no stack attached.
    StackAllocator* CurrentStack()
    {
        return ThreadTemporaryAllocator::GetCurrentThreadAllocator();
    }
}

TEST(Core_TLSAllocator, ManagerRoutesTheTemporaryLabels)
{
    MemoryManager& manager = GetMemoryManager();
    ASSERT_TRUE(manager.IsActive());
    ASSERT_FALSE(manager.IsDebugAllocatorInUse());

    // The per-thread allocator is registered last.
    const int count = manager.GetRegisteredAllocatorCount();
    ASSERT_GT(count, 0);
    BaseAllocator* last = manager.GetRegisteredAllocator(count - 1);
    EXPECT_STREQ(last->GetName(), "ALLOC_TEMP_THREAD");
    EXPECT_EQ(last, manager.GetThreadTemporaryAllocator());
    EXPECT_EQ(manager.AllocatorForLabel(kMemTempAlloc), last);
    EXPECT_NE(dynamic_cast<ThreadTemporaryAllocator*>(last), nullptr);

    BaseAllocator* tempJob = manager.AllocatorForLabel(kMemTempJobAlloc);
    EXPECT_STREQ(tempJob->GetName(), "ALLOC_TEMP_JOB");
    auto* linear = dynamic_cast<ThreadsafeLinearAllocator*>(tempJob);
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->GetBlockSize(), 256u * 1024);
    EXPECT_EQ(linear->GetMaxBlockCount(), 64);
    EXPECT_STRNE(manager.AllocatorForLabel(kMemTempOverflow)->GetName(), "ALLOC_TEMP_JOB");

    // The main thread's stack overflows into TempJobAlloc.
    StackAllocator* mainStack = CurrentStack();
    ASSERT_NE(mainStack, nullptr);
    EXPECT_STREQ(mainStack->GetName(), "ALLOC_TEMP_THREAD");
    EXPECT_EQ(mainStack->GetOverflowLabel(), kMemTempJobAlloc);
    // At least, not exactly: Housekeeping may already have enlarged the main stack.
    EXPECT_GE(mainStack->GetStackSize(), size_t(MemoryManager::kMainThreadTempStackSize));
}

TEST(Core_TLSAllocator, TempAllocOnTheMainThreadComesFromItsStack)
{
    StackAllocator* stack = CurrentStack();
    ASSERT_NE(stack, nullptr);
    BaseAllocator* temp = GetMemoryManager().GetThreadTemporaryAllocator();
    // Taken as a base because code outside the test may hold temporary blocks on this thread.
    const int live = stack->LiveBlockCount();

    void* p = MallocLabeled(200, 16, kMemTempAlloc);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(stack->IsInStack(p));
    EXPECT_TRUE(temp->Owns(p));
    EXPECT_EQ(temp->BlockSize(p), 200u);
    EXPECT_EQ(GetMemoryManager().FindOwningAllocator(p), temp);
    EXPECT_EQ(stack->LiveBlockCount(), live + 1);
    // A lower bound, as the sum includes every listed thread.
    EXPECT_GE(temp->UsedBytes(), 200u);

    p = ReallocLabeled(p, 400, 16, kMemTempAlloc);
    EXPECT_TRUE(stack->IsInStack(p));
    FreeLabeled(p, kMemTempAlloc);
    EXPECT_EQ(stack->LiveBlockCount(), live);
}

TEST(Core_TLSAllocator, EngineThreadsOwnAStackThatOverflowsToTempOverflow)
{
    StackAllocator* mainStack = CurrentStack();
    const int listedBefore = ThreadTemporaryAllocator::GetListedThreadCount();

    // Starts with values that fail the checks below, so a thread that returns early cannot pass.
    struct Context
    {
        StackAllocator* stack = nullptr;
        MemoryLabel overflowLabel = kMemTempAlloc;
        size_t stackSize = 0;
        bool blockInOwnStack = false;
        bool bigBlockServed = false;
        int listedInside = 0;
    } context;

    Thread thread;
    thread.SetTempAllocatorSize(32 * 1024);
    thread.Run([](void* userData) -> void* {
        Context* c = static_cast<Context*>(userData);
        c->stack = CurrentStack();
        if (!c->stack)
            return nullptr;
        c->overflowLabel = c->stack->GetOverflowLabel();
        c->stackSize = c->stack->GetStackSize();
        void* p = MallocLabeled(100, 16, kMemTempAlloc);
        c->blockInOwnStack = c->stack->IsInStack(p);
        // 64 KB cannot fit the 32 KB stack, so the block must come from TempOverflow, though it is
        // requested and freed as TempAlloc.
        void* big = MallocLabeled(64 * 1024, 16, kMemTempAlloc);
        c->bigBlockServed = big && !c->stack->IsInStack(big) && GetMemoryManager().AllocatorForLabel(kMemTempOverflow)->Owns(big);
        FreeLabeled(big, kMemTempAlloc);
        FreeLabeled(p, kMemTempAlloc);
        c->listedInside = ThreadTemporaryAllocator::GetListedThreadCount();
        return nullptr;
    }, &context);
    thread.WaitForExit();

    ASSERT_NE(context.stack, nullptr);
    // The stack is gone once the thread has exited, so its pointer is only compared, not followed.
    EXPECT_NE(context.stack, mainStack);
    EXPECT_EQ(context.overflowLabel, kMemTempOverflow);
    EXPECT_EQ(context.stackSize, 32u * 1024);
    EXPECT_TRUE(context.blockInOwnStack);
    EXPECT_TRUE(context.bigBlockServed);
    EXPECT_EQ(context.listedInside, listedBefore + 1);
    EXPECT_EQ(ThreadTemporaryAllocator::GetListedThreadCount(), listedBefore);
}

TEST(Core_TLSAllocator, ThreadWithoutStackIsServedByTempOverflow)
{
    BaseAllocator* temp = GetMemoryManager().GetThreadTemporaryAllocator();
    // Each starts opposite to its expected result.
    bool ready = true, ownsByTemp = true, servedByOverflow = false;
    // A plain std::thread does not go through the engine's Thread, so no stack is attached to it.
    std::thread([&] {
        ready = temp->IsReady();
        EXPECT_EQ(temp->Allocate(10, 16), nullptr);
        EXPECT_EQ(temp->Reallocate(nullptr, 10, 16), nullptr);
        void* p = MallocLabeled(100, 16, kMemTempAlloc);
        ownsByTemp = temp->Owns(p);
        // The refusal is what lets the manager look for the real owner when p is freed under
        // TempAlloc below.
        EXPECT_FALSE(temp->TryDeallocate(p));
        servedByOverflow = GetMemoryManager().AllocatorForLabel(kMemTempOverflow)->Owns(p);
        FreeLabeled(p, kMemTempAlloc);
    }).join();
    EXPECT_FALSE(ready);
    EXPECT_FALSE(ownsByTemp);
    EXPECT_TRUE(servedByOverflow);
}

TEST(Core_TLSAllocator, StatisticsSumEveryAttachedThread)
{
    BaseAllocator* temp = GetMemoryManager().GetThreadTemporaryAllocator();
    // Handshake: at 1 the worker's block is live, at 2 the main thread has finished measuring, at
    // 3 the worker has detached. Between 1 and 2 the worker only spins, so its share of the sums
    // stays constant.
    std::atomic<int> stage{0};
    std::thread worker([&] {
        GetMemoryManager().AttachThread(16 * 1024);
        void* p = MallocLabeled(3000, 16, kMemTempAlloc);
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
        FreeLabeled(p, kMemTempAlloc);
        GetMemoryManager().DetachThread();
        stage = 3;
    });
    while (stage.load() != 1)
        std::this_thread::yield();

    const size_t usedWithWorker = temp->UsedBytes();
    const size_t reservedWithWorker = temp->ReservedBytes();
    void* mine = MallocLabeled(1000, 16, kMemTempAlloc);
    // Exact although summed over threads: the worker stands still, and the header of the new block
    // counts in BookkeepingBytes instead.
    EXPECT_EQ(temp->UsedBytes(), usedWithWorker + 1000);
    EXPECT_GE(usedWithWorker, 3000u);
    EXPECT_GE(reservedWithWorker, 16u * 1024 + MemoryManager::kMainThreadTempStackSize);
    // A block's overhead is 16 bytes or a larger alignment, itself a power of two, so the sum is a
    // multiple of 16.
    EXPECT_EQ(temp->BookkeepingBytes() % StackAllocator::kHeaderSize, 0u);
    FreeLabeled(mine, kMemTempAlloc);

    stage = 2;
    worker.join();
    // join guarantees that DetachThread has finished, so the worker's 3000 bytes and, below, its
    // 16 KB stack have left the sums.
    EXPECT_EQ(temp->UsedBytes(), usedWithWorker - 3000);
    EXPECT_EQ(temp->ReservedBytes(), reservedWithWorker - 16 * 1024);
}

TEST(Core_TLSAllocator, SecondInstanceIsReportedAndSharesTheThreadSlot)
{
    LogCapture log;
    {
        ThreadTemporaryAllocator second("TEST_SECOND_TLS");
        EXPECT_EQ(log.Count("Only one instance of the TLS allocator is allowed because of TLS implementation"), 1);
        EXPECT_EQ(log.Types(), std::vector<LogType>{LogType_Error});
        // Nothing was attached through the second instance, but it reads the same thread-local
        // slot as the real one.
        EXPECT_TRUE(second.IsReady());
    }
    // Destroying it leaves the real one working.
    EXPECT_TRUE(GetMemoryManager().GetThreadTemporaryAllocator()->IsReady());
    void* p = MallocLabeled(10, 16, kMemTempAlloc);
    EXPECT_TRUE(CurrentStack()->IsInStack(p));
    FreeLabeled(p, kMemTempAlloc);
}

TEST(Core_TLSAllocator, AttachingTwiceKeepsTheFirstStack)
{
    std::string firstMessage;
    std::thread([&] {
        LogCapture log;
        GetMemoryManager().AttachThread(8 * 1024);
        StackAllocator* first = CurrentStack();
        ASSERT_NE(first, nullptr);
        // The 16 KB stack is built and then discarded, so the size stays 8 KB.
        GetMemoryManager().AttachThread(16 * 1024);
        EXPECT_EQ(CurrentStack(), first);
        EXPECT_EQ(first->GetStackSize(), 8u * 1024);
        EXPECT_EQ(log.Count("already has a temporary allocator"), 1);
        GetMemoryManager().DetachThread();
        EXPECT_EQ(CurrentStack(), nullptr);
        // Detaching again is harmless.
        GetMemoryManager().DetachThread();
    }).join();
}

TEST(Core_TLSAllocator, TempBlockFreedUnderTempJobAllocIsReportedNotCorrupted)
{
    StackAllocator* stack = CurrentStack();
    const int live = stack->LiveBlockCount();
    void* p = MallocLabeled(64, 16, kMemTempAlloc);
    ASSERT_TRUE(stack->IsInStack(p));
    {
        LogCapture log;
        // The job allocator does not recognise an address in the stack, so it logs and leaves the
        // block alone; the count stays one higher until the free under the right label.
        FreeLabeled(p, kMemTempJobAlloc);
        EXPECT_EQ(log.Count("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"), 1);
    }
    EXPECT_EQ(stack->LiveBlockCount(), live + 1);
    FreeLabeled(p, kMemTempAlloc);
    EXPECT_EQ(stack->LiveBlockCount(), live);
}

TEST(Core_TLSAllocator, TempJobBlockFreedUnderTempAllocStillFrees)
{
    auto* linear = dynamic_cast<ThreadsafeLinearAllocator*>(GetMemoryManager().AllocatorForLabel(kMemTempJobAlloc));
    ASSERT_NE(linear, nullptr);
    const int before = linear->LiveBlockCount();
    void* onMain = MallocLabeled(128, 16, kMemTempJobAlloc);
    EXPECT_EQ(linear->LiveBlockCount(), before + 1);
    // The main stack overflows into TempJobAlloc, so it can hand an address outside its own block
    // to that allocator, which owns this one.
    FreeLabeled(onMain, kMemTempAlloc);
    EXPECT_EQ(linear->LiveBlockCount(), before);
    // The block was never counted as overflow, so taking its 128 bytes from an unsigned 0 must not
    // wrap.
    EXPECT_EQ(CurrentStack()->GetOverflowBytes(), 0u);

    // On an engine thread the stack's overflow label is TempOverflow: the
    // manager finds the real owner.
    Thread thread;
    thread.Run([](void* userData) -> void* {
        auto* l = static_cast<ThreadsafeLinearAllocator*>(userData);
        int liveBefore = l->LiveBlockCount();
        void* p = MallocLabeled(128, 16, kMemTempJobAlloc);
        // TempOverflow does not own the block, so the stack's TryDeallocate returns false and the
        // search goes on to the job allocator.
        FreeLabeled(p, kMemTempAlloc);
        EXPECT_EQ(l->LiveBlockCount(), liveBefore);
        return nullptr;
    }, linear);
    thread.WaitForExit();
}
