// The preload manager under load: operations queued from the main thread
// while the loading thread performs others and hands records over through
// integration queues, operations that hold the loading thread until they
// are integrated, and stops at arbitrary points. Every operation must end
// exactly one way (integrated once with its callbacks, or discarded with
// its clean-up only) and hold no reference of the manager's afterwards.
// Loops are bounded; nothing is timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialize/Loading/LoadedObjectIntegrationQueue.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/PreloadManagerOperation.h"

namespace
{
struct Tally
{
    // Written by the loading thread, read after it has stopped.
    std::atomic<int> performed{0};
    int takenIndex = -1;
    // Main thread.
    int integrated = 0;
    int integratedIndex = -1;
    int completed = 0;
    int cleaned = 0;
};

struct Counters
{
    std::atomic<int> taken{0};
    int integrated = 0;
};

// Perform hands `records` IDs over through its own integration queue,
// which the main thread drains while Perform is still pushing.
class StressOperation : public PreloadManagerOperation
{
public:
    StressOperation(Tally& tally, Counters& counters, bool canContinue, int records)
        : m_Tally(tally), m_Counters(counters), m_CanContinue(canContinue), m_Records(records)
    {
    }

    void Perform() override
    {
        m_Tally.takenIndex = m_Counters.taken++;
        // IDs no loaded object has: draining consumes them without effect.
        for (int i = 0; i < m_Records; ++i)
            m_Queue.PushPlain(0x7ff00001 + 2 * i);
        m_Tally.performed++;
    }
    bool IntegrateTimeSliced(int budgetMs) override { return m_Queue.Drain(budgetMs); }
    void IntegrateMainThread() override
    {
        EXPECT_TRUE(m_Queue.IsEmpty());
        m_Queue.FreeAll();
        ++m_Tally.integrated;
        m_Tally.integratedIndex = m_Counters.integrated++;
    }
    bool CanContinueBeforeIntegration() override { return m_CanContinue; }

private:
    Tally& m_Tally;
    Counters& m_Counters;
    bool m_CanContinue;
    int m_Records;
    LoadedObjectIntegrationQueue m_Queue;
};

void OnComplete(Object*, void* userData)
{
    ++static_cast<Tally*>(userData)->completed;
}

void OnCleanup(void* userData)
{
    ++static_cast<Tally*>(userData)->cleaned;
}

class Serialize_PreloadManagerStress : public basetest::ObjectCoreTest
{
protected:
    void SetUp() override
    {
        basetest::ObjectCoreTest::SetUp();
        m_Target = Create<basetest::TestBase>();
    }

    void TearDown() override
    {
        for (StressOperation* operation : m_Operations)
            operation->Release();
        basetest::ObjectCoreTest::TearDown();
    }

    StressOperation* Queue(PreloadManager& manager, uint32_t& random)
    {
        random = random * 1103515245u + 12345u;
        const uint32_t bits = random >> 8;
        m_Tallies.push_back(std::make_unique<Tally>());
        Tally& tally = *m_Tallies.back();
        StressOperation* operation = new StressOperation(tally, m_Counters, (bits & 3) != 0, static_cast<int>(bits % 3000));
        operation->SetPriority(static_cast<int>((bits >> 12) % 3));
        operation->SetCompletionCallback(&OnComplete, m_Target, &tally, &OnCleanup);
        m_Operations.push_back(operation);
        manager.QueueOperation(operation);
        return operation;
    }

    // Every operation ended one way, and integration followed taking order.
    void ExpectEveryOperationAccountedFor()
    {
        std::vector<const Tally*> integrated;
        for (size_t i = 0; i < m_Operations.size(); ++i)
        {
            const Tally& tally = *m_Tallies[i];
            StressOperation* operation = m_Operations[i];
            SCOPED_TRACE(testing::Message() << "operation " << i);
            EXPECT_EQ(operation->GetRefCount(), 1);
            if (tally.performed.load() == 1)
            {
                EXPECT_EQ(operation->GetStatus(), PreloadManagerOperation::kStatusDone);
                EXPECT_EQ(tally.integrated, 1);
                EXPECT_EQ(tally.completed, 1);
                EXPECT_EQ(tally.cleaned, 1);
                integrated.push_back(&tally);
            }
            else
            {
                EXPECT_EQ(tally.performed.load(), 0);
                EXPECT_EQ(operation->GetStatus(), PreloadManagerOperation::kStatusQueued);
                EXPECT_EQ(tally.integrated, 0);
                EXPECT_EQ(tally.completed, 0);
                EXPECT_EQ(tally.cleaned, 1);
            }
        }
        std::sort(integrated.begin(), integrated.end(),
                  [](const Tally* a, const Tally* b) { return a->takenIndex < b->takenIndex; });
        for (size_t i = 1; i < integrated.size(); ++i)
            EXPECT_LT(integrated[i - 1]->integratedIndex, integrated[i]->integratedIndex);
    }

    Counters m_Counters;
    std::vector<std::unique_ptr<Tally>> m_Tallies;
    std::vector<StressOperation*> m_Operations;
    Object* m_Target = nullptr;
};
}  // namespace

TEST_F(Serialize_PreloadManagerStress, OperationsQueuedWhileTheThreadWorksEndOneWayEachAcrossAStop)
{
    PreloadManager manager;
    uint32_t random = 2024;
    for (int round = 0; round < 40; ++round)
    {
        for (int i = 0; i < 10; ++i)
            Queue(manager, random);
        manager.Update();
        manager.Update();
    }
    manager.Stop();
    EXPECT_FALSE(manager.HasPendingOperations());
    EXPECT_FALSE(manager.GetLoadingThread().IsRunning());
    ExpectEveryOperationAccountedFor();

    // The manager starts again after a stop.
    const size_t before = m_Operations.size();
    for (int i = 0; i < 5; ++i)
        Queue(manager, random);
    manager.CompleteAllBlocking();
    for (size_t i = before; i < m_Operations.size(); ++i)
        EXPECT_TRUE(m_Operations[i]->IsDone());
    manager.Stop();
    ExpectEveryOperationAccountedFor();
}

TEST_F(Serialize_PreloadManagerStress, StopRacingAFreshLoadingThreadLosesNothing)
{
    uint32_t random = 77;
    for (int run = 0; run < 25; ++run)
    {
        PreloadManager manager;
        for (int i = 0; i < 12; ++i)
            Queue(manager, random);
        manager.Update();  // starts the thread
        // Stop at different points of the thread's work: before it has
        // woken, while it performs, while it waits for an integration.
        for (int i = 0; i < run % 4; ++i)
        {
            Thread::Sleep(0.0005 * (run % 5));
            manager.Update();
        }
        manager.Stop();
        EXPECT_FALSE(manager.HasPendingOperations());
    }
    ExpectEveryOperationAccountedFor();
}

TEST_F(Serialize_PreloadManagerStress, EverythingQueuedCompletesWhenFramesKeepComing)
{
    PreloadManager manager;
    uint32_t random = 5;
    for (int i = 0; i < 150; ++i)
    {
        Queue(manager, random);
        if (i % 3 == 0)
            manager.Update();
    }
    for (int frame = 0; frame < 200000 && manager.HasPendingOperations(); ++frame)
    {
        manager.Update();
        Thread::Sleep(0.0002);
    }
    EXPECT_FALSE(manager.HasPendingOperations());
    for (StressOperation* operation : m_Operations)
        EXPECT_TRUE(operation->IsDone());
    manager.Stop();
    ExpectEveryOperationAccountedFor();
}
