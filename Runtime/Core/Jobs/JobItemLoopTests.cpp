/*
 * Checks that an item loop passes each item exactly once and combines once afterwards, whatever
 * the number of workers. Most tests build a queue of their own, schedule a loop whose function
 * records its slices in an ItemTally, wait on the fence and then read the tally. Others hold a
 * thread or a dependency back on purpose to force an order that normal timing would rarely
 * produce. The last two cover a missing function and a missing global queue.
 */
#include "Runtime/Core/Jobs/JobItemLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
    std::unique_ptr<JobQueue> MakeItemLoopQueue(unsigned workers)
    {
        return std::make_unique<JobQueue>(workers, 64 * 1024, -1, 0, "Item Loop Jobs", "Item Loop Worker");
    }

    // Counts how often every item was passed and keeps every slice.
    struct ItemTally
    {
        explicit ItemTally(unsigned items) : seen(items) {}

        // Sized once in the constructor, because atomics can be neither copied nor moved and the
        // vector could not grow.
        std::vector<std::atomic<uint8_t>> seen;
        std::mutex sliceMutex;
        std::vector<std::pair<unsigned, unsigned>> slices;
        std::atomic<int> badSlices{0};
        std::atomic<int> combines{0};
        std::atomic<bool> combinedAfterAll{false};

        // An item that was skipped (0) fails this just as one that was passed twice (2) does.
        bool EveryItemOnce() const
        {
            for (const auto& count : seen)
                if (count.load() != 1)
                    return false;
            return true;
        }
    };

    void TallyItems(void* userData, unsigned begin, unsigned end)
    {
        ItemTally* tally = static_cast<ItemTally*>(userData);
        // Checked before indexing, so a wrong slice is counted instead of writing outside the
        // vector.
        if (begin >= end || end > tally->seen.size())
        {
            tally->badSlices.fetch_add(1);
            return;
        }
        for (unsigned i = begin; i < end; ++i)
            tally->seen[i].fetch_add(1);
        // Slices arrive from several threads at once; the item counters are atomic, but the vector
        // needs the lock.
        std::lock_guard<std::mutex> lock(tally->sliceMutex);
        tally->slices.emplace_back(begin, end);
    }

    void TallyCombine(void* userData)
    {
        ItemTally* tally = static_cast<ItemTally*>(userData);
        // Evaluated inside the combine step, so it records whether the items were done at that
        // moment and not just by the end of the wait.
        tally->combinedAfterAll = tally->EveryItemOnce();
        tally->combines.fetch_add(1);
    }
}

class Core_JobItemLoopWorkers : public testing::TestWithParam<unsigned>
{
};
// The waiting thread takes part too, so these values give loops for up to 1, 2, 4 and 8 threads.
INSTANTIATE_TEST_SUITE_P(Workers, Core_JobItemLoopWorkers, testing::Values(0u, 1u, 3u, 7u));

TEST_P(Core_JobItemLoopWorkers, EveryItemOnceThenCombineOnce)
{
    struct Case
    {
        unsigned items;
        unsigned minimum;
    };
    // With 3 workers, {100, 10} gives 4 blocks of 25 items and slices of 10, while {100, 60} gives
    // 100 / 60 = 1 block and so a single call. A minimum of 0 counts as 1. The last case does not
    // divide evenly: three blocks hold 250001 items and the fourth 250000.
    const Case cases[] = {
        {1, 1}, {7, 1}, {100, 10}, {100, 60}, {100, 0}, {4096, 1}, {100000, 256}, {1000003, 1000},
    };
    auto queue = MakeItemLoopQueue(GetParam());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.items << " items, minimum " << c.minimum);
        ItemTally tally(c.items);
        JobFence fence;
        ScheduleJobForItems(*queue, fence, TallyItems, &tally, c.items, c.minimum, TallyCombine);
        ASSERT_TRUE(fence.IsScheduled());
        queue->WaitForJobGroup(fence, true);
        EXPECT_EQ(0, tally.badSlices.load());
        EXPECT_TRUE(tally.EveryItemOnce());
        EXPECT_EQ(1, tally.combines.load());
        EXPECT_TRUE(tally.combinedAfterAll.load());
        // Without workers, or with fewer items than two calls' worth, the
        // loop is one call over everything.
        if (GetParam() == 0 || c.items < 2 * std::max(c.minimum, 1u))
        {
            ASSERT_EQ(1u, tally.slices.size());
            EXPECT_EQ(std::make_pair(0u, c.items), tally.slices[0]);
        }
    }
}

TEST_P(Core_JobItemLoopWorkers, WithoutItemsOnlyTheCombineRuns)
{
    auto queue = MakeItemLoopQueue(GetParam());
    ItemTally tally(0);
    JobFence fence;
    ScheduleJobForItems(*queue, fence, TallyItems, &tally, 0, 16, TallyCombine);
    queue->WaitForJobGroup(fence, true);
    EXPECT_EQ(1, tally.combines.load());
    EXPECT_TRUE(tally.slices.empty());

    // With neither items nor a combine function there is nothing to schedule, so the fence stays
    // empty and needs no wait.
    JobFence empty;
    ScheduleJobForItems(*queue, empty, TallyItems, &tally, 0, 16, nullptr);
    EXPECT_FALSE(empty.IsScheduled());
}

namespace
{
    // The thread that gets the first slice of the first block stops there
    // until every other item is done, which only happens when the other
    // threads take the rest of its block.
    struct HeldBlock
    {
        explicit HeldBlock(unsigned items) : items(items) {}
        const unsigned items;
        std::atomic<unsigned> done{0};
        std::atomic<bool> othersFinishedFirst{false};
    };

    void HoldFirstSlice(void* userData, unsigned begin, unsigned end)
    {
        HeldBlock* held = static_cast<HeldBlock*>(userData);
        // Only one slice can begin at item 0, so exactly one thread is held.
        if (begin == 0)
        {
            // With 4096 items and 4 threads a block has 1024 items and a slice 32, so this is
            // 4064. Of those, 992 lie in the held thread's own block and must be taken by others.
            const unsigned others = held->items - end;
            // The time limit turns a loop that never hands the block over into a failed
            // expectation instead of a hang.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (held->done.load() < others && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            held->othersFinishedFirst = held->done.load() == others;
        }
        // Added after the wait, so the held slice is not part of the count it waits for, yet the
        // total still reaches the full item count.
        held->done.fetch_add(end - begin);
    }
}

TEST(Core_JobItemLoop, OtherThreadsTakeOverTheBlockOfAThreadThatIsHeldUp)
{
    auto queue = MakeItemLoopQueue(3);
    HeldBlock held(4 * 1024);
    JobFence fence;
    ScheduleJobForItems(*queue, fence, HoldFirstSlice, &held, held.items, 1, nullptr);
    queue->WaitForJobGroup(fence, true);
    EXPECT_TRUE(held.othersFinishedFirst.load());
    EXPECT_EQ(held.items, held.done.load());
}

TEST(Core_JobItemLoop, WaitsForTheDependencyAndTheFenceItIsGiven)
{
    auto queue = MakeItemLoopQueue(3);
    std::atomic<bool> open{false};
    struct Gate
    {
        std::atomic<bool>* open;
        std::atomic<int> passed{0};
    } gate{&open};
    JobFence dependency;
    // This job cannot finish before open is set, which keeps the dependency pending for as long as
    // the test needs.
    queue->ScheduleJob(dependency, [](void* userData) {
        Gate* g = static_cast<Gate*>(userData);
        while (!g->open->load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        g->passed.fetch_add(1);
    }, &gate);

    struct Order
    {
        Gate* gate;
        std::atomic<int> beforeDependency{0};
        ItemTally tally{1000};
    } order{&gate};
    JobFence fence;
    ScheduleJobForItems(*queue, fence, [](void* userData, unsigned begin, unsigned end) {
        Order* o = static_cast<Order*>(userData);
        // The gate job raises passed as its last step, so a zero here means the loop started ahead
        // of its dependency.
        if (o->gate->passed.load() == 0)
            o->beforeDependency.fetch_add(1);
        TallyItems(&o->tally, begin, end);
    }, &order, 1000, 10, nullptr, dependency);
    // Gives a loop that ignores its dependency time to start, so that the check below can catch
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(order.tally.slices.empty());
    // Has to come before the wait: the loop depends on the gate job, which spins until this is
    // set.
    open = true;
    queue->WaitForJobGroup(fence, true);
    EXPECT_EQ(0, order.beforeDependency.load());
    EXPECT_TRUE(order.tally.EveryItemOnce());

    // A fence that is still set is waited on before the new loop goes out.
    ItemTally second(50);
    // The earlier wait leaves fence set, so the copy enters the call as a scheduled fence and
    // comes back holding that of the second loop.
    JobFence reused = fence;
    ScheduleJobForItems(*queue, reused, TallyItems, &second, 50, 1, nullptr);
    queue->WaitForJobGroup(reused, true);
    EXPECT_TRUE(second.EveryItemOnce());
}

TEST(Core_JobItemLoop, BadCallsAreReportedAndNothingIsScheduled)
{
    auto queue = MakeItemLoopQueue(1);
    LogCapture log;
    JobFence fence;
    // The function is checked before anything else, so the call returns without touching the
    // fence.
    ScheduleJobForItems(*queue, fence, nullptr, nullptr, 10, 1, nullptr);
    EXPECT_TRUE(log.Contains("invalid item loop"));
    EXPECT_FALSE(fence.IsScheduled());
}

TEST(Core_JobItemLoop, WithoutAGlobalQueueTheCallerRunsTheLoop)
{
    // The overload without a queue argument falls back to the caller only when no global queue
    // exists, so the test means nothing otherwise.
    if (IsJobQueueCreated())
        GTEST_SKIP() << "the global queue exists in this test binary";
    LogCapture log;
    ItemTally tally(100);
    JobFence fence;
    ScheduleJobForItems(fence, TallyItems, &tally, 100, 1, TallyCombine);
    EXPECT_TRUE(log.Contains("no job queue exists"));
    // The loop and its combine have already run inside the call, so there is no fence to wait on
    // and the tally can be read at once.
    EXPECT_FALSE(fence.IsScheduled());
    EXPECT_TRUE(tally.EveryItemOnce());
    EXPECT_EQ(1, tally.combines.load());
}
