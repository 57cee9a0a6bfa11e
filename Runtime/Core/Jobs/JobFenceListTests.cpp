/*
 * Runs the fence list against a real global queue and checks it through the counters in Tally. The
 * tests cover the path from Reset through AddForEach to Seal, a Reset over unfinished work, and
 * the calls that must fail with a logged error.
 */
#include "Runtime/Core/Jobs/JobFenceList.h"

#include <gtest/gtest.h>

#include <atomic>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
    using jobstest::GlobalQueueScope;

    struct Tally
    {
        std::atomic<int> iterations{0};
        std::atomic<int> combines{0};
    };

    void CountIteration(void* userData, unsigned)
    {
        static_cast<Tally*>(userData)->iterations.fetch_add(1);
    }

    void CountCombine(void* userData)
    {
        static_cast<Tally*>(userData)->combines.fetch_add(1);
    }
}

TEST(Core_JobFenceList, SealedListCompletesAfterEveryJob)
{
    GlobalQueueScope scope;
    // Declared before the list, so the list is destroyed first and its destructor waits while the
    // tallies still exist.
    Tally tallies[3];
    JobFenceList list;
    list.Reset(4);
    EXPECT_EQ(4, list.GetCapacity());
    // The jobs get 10, 20 and 30 iterations, so a job run with another one's count or tally would
    // show.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list.AddForEach(CountIteration, &tallies[i], 10 * (i + 1), JobFence(), CountCombine));
    EXPECT_EQ(3, list.GetCount());

    list.Seal();
    EXPECT_TRUE(list.IsSealed());
    // GetFence returns a const reference, so a copy is synced; the list keeps its own fence.
    JobFence fence = list.GetFence();
    SyncFence(fence);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(10 * (i + 1), tallies[i].iterations.load());
        EXPECT_EQ(1, tallies[i].combines.load());
    }
}

TEST(Core_JobFenceList, ResetSyncsTheOldListAndEmptySealIsDone)
{
    GlobalQueueScope scope;
    Tally tally;
    JobFenceList list;
    list.Reset(2);
    ASSERT_TRUE(list.AddForEach(CountIteration, &tally, 50, JobFence(), nullptr));
    list.Reset(2);  // waits for the first list's job
    EXPECT_EQ(50, tally.iterations.load());
    EXPECT_EQ(0, list.GetCount());

    list.Seal();  // nothing added: no fence at all
    EXPECT_FALSE(list.GetFence().IsScheduled());
    EXPECT_TRUE(IsFenceDone(list.GetFence()));
}

TEST(Core_JobFenceList, MisuseIsReported)
{
    GlobalQueueScope scope;
    LogCapture log;
    Tally tally;
    JobFenceList list;
    EXPECT_FALSE(list.AddForEach(CountIteration, &tally, 1, JobFence(), nullptr));
    EXPECT_TRUE(log.Contains("sealed or was never Reset"));

    list.Reset(1);
    EXPECT_TRUE(list.AddForEach(CountIteration, &tally, 1, JobFence(), nullptr));
    log.Clear();
    EXPECT_FALSE(list.AddForEach(CountIteration, &tally, 1, JobFence(), nullptr));
    EXPECT_TRUE(log.Contains("the list is full (1 fences)"));

    log.Clear();
    // Reset syncs before it checks the capacity, so the one accepted job has finished and the list
    // is left without a block.
    list.Reset(0);
    EXPECT_TRUE(log.Contains("invalid capacity 0"));
    list.Sync();
    EXPECT_EQ(1, tally.iterations.load());
}
