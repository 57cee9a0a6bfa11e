#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
    std::unique_ptr<JobQueue> MakeQueue(unsigned workers)
    {
        return std::make_unique<JobQueue>(workers, 64 * 1024, -1, 0, "Test Jobs", "Test Worker");
    }

    void Increment(void* userData)
    {
        static_cast<std::atomic<int>*>(userData)->fetch_add(1);
    }

    // Spins (politely) until a flag opens, so a test controls when jobs end
    // without relying on timing.
    struct Gate
    {
        std::atomic<bool> open{false};
        void Wait() const
        {
            while (!open.load())
                Thread::Sleep(0.0001);
        }
    };
}

// --- Ranges -------------------------------------------------------------------

TEST(Core_JobQueue, SplitIntoJobRangesTable)
{
    struct Case
    {
        int items;
        int minimum;
        unsigned workers;
        int expectedRanges;
        int expectedPerJob;
    };
    const Case cases[] = {
        {100, 10, 3, 8, 13},    // min(2*3+2, 10, 16) = 8 jobs of 13, the last takes 9
        {100, 10, 0, 1, 100},   // no workers: the caller does it all
        {0, 10, 3, 0, 0},
        {5, 10, 3, 1, 5},       // fewer items than one job's minimum
        {10, 1, 3, 5, 2},       // 8 jobs of 2 leave only 5 ranges
        {1000, 1, 100, 16, 63}, // never more than 16
        {7, 0, 1, 4, 2},        // a minimum below 1 counts as 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.items << " items, minimum " << c.minimum << ", " << c.workers << " workers");
        JobRange ranges[kMaxJobRanges];
        const int count = SplitIntoJobRanges(ranges, c.items, c.minimum, c.workers);
        ASSERT_EQ(c.expectedRanges, count);
        int next = 0;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(next, ranges[i].startIndex);
            EXPECT_EQ(count, ranges[i].rangeCount);
            if (i + 1 < count)
            {
                EXPECT_EQ(c.expectedPerJob, ranges[i].count);
            }
            EXPECT_GT(ranges[i].count, 0);
            next += ranges[i].count;
        }
        EXPECT_EQ(c.items, next);
    }

    JobRange ranges[kMaxJobRanges];
    ASSERT_EQ(8, SplitIntoJobRanges(ranges, 100, 10, 3));
    EXPECT_EQ(13, ranges[6].count);
    EXPECT_EQ(9, ranges[7].count);
}

// --- Basic scheduling, on queues of several sizes ---------------------------

class Core_JobQueueWorkers : public testing::TestWithParam<unsigned>
{
};

INSTANTIATE_TEST_SUITE_P(Workers, Core_JobQueueWorkers, testing::Values(0u, 1u, 3u));

namespace
{
    struct ForEachRecord
    {
        std::atomic<int> calls[3];
        std::atomic<int> combines{0};
        std::atomic<bool> combinedAfterAll{false};
        ForEachRecord()
        {
            for (auto& c : calls)
                c = 0;
        }
    };

    void RecordIteration(void* userData, unsigned index)
    {
        ForEachRecord* record = static_cast<ForEachRecord*>(userData);
        if (index < 3)
            record->calls[index].fetch_add(1);
    }

    void RecordCombine(void* userData)
    {
        ForEachRecord* record = static_cast<ForEachRecord*>(userData);
        bool all = record->calls[0] == 1 && record->calls[1] == 1 && record->calls[2] == 1;
        record->combinedAfterAll = all;
        record->combines.fetch_add(1);
    }
}

TEST_P(Core_JobQueueWorkers, ForEachCallsEveryIndexOnceThenCombinesOnce)
{
    auto queue = MakeQueue(GetParam());
    for (int kind : {kJobKindQueued, kJobKindImmediate})
    {
        SCOPED_TRACE(kind);
        ForEachRecord record;
        JobFence fence;
        queue->ScheduleJobForEach(fence, RecordIteration, &record, 3, RecordCombine, kind);
        ASSERT_TRUE(fence.IsScheduled());
        queue->WaitForJobGroup(fence, true);
        EXPECT_TRUE(JobQueue::IsFenceDone(fence));
        for (auto& c : record.calls)
            EXPECT_EQ(1, c.load());
        EXPECT_EQ(1, record.combines.load());
        EXPECT_TRUE(record.combinedAfterAll.load());
    }
}

TEST_P(Core_JobQueueWorkers, ForEachWithoutIterationsStillCombines)
{
    auto queue = MakeQueue(GetParam());
    ForEachRecord record;
    JobFence fence;
    queue->ScheduleJobForEach(fence, RecordIteration, &record, 0, RecordCombine);
    queue->WaitForJobGroup(fence, true);
    EXPECT_EQ(1, record.combines.load());

    // Without a combine function there is nothing to run at all.
    JobFence empty;
    queue->ScheduleJobForEach(empty, RecordIteration, &record, 0, nullptr);
    EXPECT_FALSE(empty.IsScheduled());
}

namespace
{
    struct ForEachIterationCounts
    {
        std::vector<std::atomic<int>> calls;
        explicit ForEachIterationCounts(int count) : calls(static_cast<size_t>(count)) {}
    };

    void CountForEachIteration(void* userData, unsigned index)
    {
        static_cast<ForEachIterationCounts*>(userData)->calls[index].fetch_add(1);
    }
}

// Up to 64 iterations are claimed by the threads that run them, more are
// run as their records say: either way every index runs once, however many
// for-eachs of one count follow each other.
TEST_P(Core_JobQueueWorkers, ForEachOfAnyCountCallsEveryIndexOnce)
{
    auto queue = MakeQueue(GetParam());
    for (int count : {1, 2, 7, 8, 16, 63, 64, 65, 200})
    {
        SCOPED_TRACE(count);
        for (int run = 0; run < 3; ++run)
        {
            ForEachIterationCounts counts(count);
            JobFence fence;
            queue->ScheduleJobForEach(fence, CountForEachIteration, &counts, count, nullptr);
            queue->WaitForJobGroup(fence, true);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(counts.calls[static_cast<size_t>(i)].load(), 1) << "index " << i << ", run " << run;
        }
    }
}

namespace
{
    struct ForEachIterationOrder
    {
        std::atomic<int> next{0};
        int order[16] = {};
    };

    void NoteForEachIteration(void* userData, unsigned index)
    {
        ForEachIterationOrder* order = static_cast<ForEachIterationOrder*>(userData);
        order->order[order->next.fetch_add(1)] = static_cast<int>(index);
    }

    struct HeldWorkers
    {
        Gate gate;
        std::atomic<int> held{0};
    };

    void HoldAtGate(void* userData)
    {
        HeldWorkers* workers = static_cast<HeldWorkers*>(userData);
        workers->held.fetch_add(1);
        workers->gate.Wait();
    }
}

// The iterations of a for-each are shared out over the queue's threads in
// contiguous blocks, the waiting thread's block first (with 3 workers and 8
// iterations, two each); a thread runs its own block from the front, then
// takes what is left of the following blocks from the back, leaving their
// fronts to their owners. Here every worker is held elsewhere, so the waiting
// thread runs them all, in an order that shows the blocks.
TEST(Core_JobQueue, ForEachIterationsGoToTheirThreadsBlockFirstAndTheRestFromTheBack)
{
    struct Case
    {
        unsigned workers;
        int count;
        std::vector<int> order;
    };
    const Case cases[] = {
        {3, 8, {0, 1, 3, 2, 5, 4, 7, 6}},
        {7, 16, {0, 1, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14}},
        // Blocks of 1, 1, 1 and 2.
        {3, 5, {0, 1, 2, 4, 3}},
        // Fewer iterations than threads: the waiting thread's block is
        // empty, and it starts with the first block that is not.
        {3, 2, {0, 1}},
        {1, 3, {0, 2, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.count << " iterations");
        auto queue = MakeQueue(c.workers);
        HeldWorkers workers;
        std::vector<JobDescription> holds(c.workers, JobDescription{HoldAtGate, &workers});
        JobFence holdFence;
        queue->ScheduleJobMultiple(holdFence, holds.data(), static_cast<int>(c.workers), kJobKindImmediate);
        while (workers.held.load() < static_cast<int>(c.workers))
            sched_yield();

        ForEachIterationOrder order;
        JobFence fence;
        queue->ScheduleJobForEach(fence, NoteForEachIteration, &order, c.count, nullptr);
        queue->WaitForJobGroup(fence, true);
        workers.gate.open = true;
        queue->WaitForJobGroup(holdFence, true);

        ASSERT_EQ(order.next.load(), c.count);
        EXPECT_EQ(std::vector<int>(order.order, order.order + c.count), c.order);
    }
}

TEST_P(Core_JobQueueWorkers, ScheduleJobMultipleRunsEveryJob)
{
    auto queue = MakeQueue(GetParam());
    std::atomic<int> counters[4] = {};
    JobDescription jobs[4];
    for (int i = 0; i < 4; ++i)
        jobs[i] = JobDescription{Increment, &counters[i]};

    JobFence fence;
    queue->ScheduleJobMultiple(fence, jobs, 4);
    queue->WaitForJobGroup(fence, true);
    for (auto& c : counters)
        EXPECT_EQ(1, c.load());

    // A count of 0 leaves the fence untouched, even a scheduled one.
    JobFence kept = fence;
    queue->ScheduleJobMultiple(fence, jobs, 0);
    EXPECT_EQ(kept.group, fence.group);
    EXPECT_EQ(kept.version, fence.version);
}

namespace
{
    struct OrderCheck
    {
        std::atomic<int> firstDone{0};
        int firstJobs = 0;
        std::atomic<int> secondSawFirstDone{-1};
    };

    void FirstStage(void* userData)
    {
        Thread::Sleep(0.0002);  // widen the window a premature start would hit
        static_cast<OrderCheck*>(userData)->firstDone.fetch_add(1);
    }

    void SecondStage(void* userData)
    {
        OrderCheck* check = static_cast<OrderCheck*>(userData);
        check->secondSawFirstDone = check->firstDone.load();
    }
}

TEST_P(Core_JobQueueWorkers, DependentStartsOnlyAfterPendingGroupFinished)
{
    auto queue = MakeQueue(GetParam());
    for (int dependentKind : {kJobKindQueued, kJobKindImmediate})
    {
        SCOPED_TRACE(dependentKind);
        OrderCheck check;
        check.firstJobs = 6;
        JobDescription first[6];
        for (auto& job : first)
            job = JobDescription{FirstStage, &check};

        // The first group is queued, so it may still sit in the pending queue
        // (always so without workers) when the dependent is scheduled.
        JobFence firstFence;
        queue->ScheduleJobMultiple(firstFence, first, 6, kJobKindQueued);
        JobFence secondFence;
        queue->ScheduleJobDepends(secondFence, SecondStage, &check, firstFence, dependentKind);

        queue->WaitForJobGroup(secondFence, true);
        EXPECT_EQ(6, check.secondSawFirstDone.load());
        EXPECT_TRUE(JobQueue::IsFenceDone(firstFence));
    }
}

TEST_P(Core_JobQueueWorkers, DependencyChainsRunInOrder)
{
    auto queue = MakeQueue(GetParam());
    // A chain of 20 single jobs, each checking that its predecessor finished.
    std::vector<int> order;
    std::atomic<int> violations{0};
    struct Link
    {
        std::vector<int>* order;
        std::atomic<int>* violations;
        int index;
    };
    std::vector<Link> links(20);
    JobFence previous;
    std::vector<JobFence> fences(20);
    for (int i = 0; i < 20; ++i)
    {
        links[i] = Link{&order, &violations, i};
        queue->ScheduleJobDepends(
            fences[i],
            [](void* userData) {
                Link* link = static_cast<Link*>(userData);
                if (static_cast<int>(link->order->size()) != link->index)
                    link->violations->fetch_add(1);
                link->order->push_back(link->index);
            },
            &links[i], previous, i % 2 == 0 ? kJobKindQueued : kJobKindImmediate);
        previous = fences[i];
    }
    queue->WaitForJobGroup(previous, true);
    EXPECT_EQ(0, violations.load());
    ASSERT_EQ(20u, order.size());
    for (const JobFence& fence : fences)
        EXPECT_TRUE(JobQueue::IsFenceDone(fence));
}

TEST_P(Core_JobQueueWorkers, BatchReleasesJobsTogether)
{
    auto queue = MakeQueue(GetParam());
    std::atomic<int> counter{0};
    std::vector<JobFence> fences(25);
    {
        JobBatch batch(0, JobBatch::kWorkerCountLimit, queue.get());
        EXPECT_EQ(GetParam() > 0 ? static_cast<int>(GetParam()) : 1, batch.GetLimit());
        for (JobFence& fence : fences)
            batch.Add(fence, Increment, &counter);
        // Reaching the limit kicked the full batches; the rest waits here.
        EXPECT_EQ(25 % batch.GetLimit(), batch.GetCount());
    }  // destruction kicks the remainder
    for (JobFence& fence : fences)
        queue->WaitForJobGroup(fence, true);
    EXPECT_EQ(25, counter.load());
}

// --- Zero workers ---------------------------------------------------------------

namespace
{
    struct Rendezvous
    {
        std::atomic<int> started{0};
        std::atomic<bool> release{false};
    };

    // Holds its worker until the test releases every job at once: the jobs
    // only all start when every worker is awake.
    void WaitForRelease(void* userData)
    {
        Rendezvous* rendezvous = static_cast<Rendezvous*>(userData);
        rendezvous->started.fetch_add(1);
        while (!rendezvous->release.load())
            sched_yield();
    }
}

TEST(Core_JobQueue, AsManyJobsAsWorkersWakeEveryWorkerAfterQuietPhases)
{
    // Sleepers are woken one after the other, each woken worker waking the
    // next; a worker that wakes to no work leaves the rest asleep. Whatever
    // happened before, a burst of one job per worker must still reach every
    // worker, or these jobs never all start.
    constexpr unsigned kWorkers = 6;
    auto queue = MakeQueue(kWorkers);
    std::atomic<int> counter{0};
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        // Quiet phases: single jobs and short bursts the waiting thread
        // mostly runs itself, which leave woken workers without work.
        for (int i = 0; i < round % 4; ++i)
        {
            JobFence single;
            queue->ScheduleJob(single, Increment, &counter);
            queue->WaitForJobGroup(single, true);
        }
        Rendezvous rendezvous;
        JobDescription jobs[kWorkers];
        for (JobDescription& job : jobs)
            job = JobDescription{WaitForRelease, &rendezvous};
        JobFence fence;
        queue->ScheduleJobMultiple(fence, jobs, kWorkers, round % 2 == 0 ? kJobKindQueued : kJobKindImmediate);
        // This thread runs none of them: only the workers can.
        while (rendezvous.started.load() < static_cast<int>(kWorkers))
            sched_yield();
        rendezvous.release = true;
        queue->WaitForJobGroup(fence, true);
        EXPECT_EQ(static_cast<int>(kWorkers), rendezvous.started.load());
    }
}

TEST(Core_JobQueue, WithoutWorkersTheWaitingCallerRunsTheJob)
{
    auto queue = MakeQueue(0);
    Thread::ThreadID ranOn{};
    std::atomic<bool> ran{false};
    struct Context
    {
        Thread::ThreadID* ranOn;
        std::atomic<bool>* ran;
    } context{&ranOn, &ran};

    JobFence fence;
    queue->ScheduleJob(
        fence,
        [](void* userData) {
            Context* c = static_cast<Context*>(userData);
            *c->ranOn = Thread::GetCurrentThreadID();
            *c->ran = true;
        },
        &context, kJobKindQueued);
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(JobQueue::IsFenceDone(fence));

    queue->WaitForJobGroup(fence, true);
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(Thread::EqualsCurrentThreadID(ranOn));
    EXPECT_TRUE(JobQueue::IsFenceDone(fence));
}

TEST(Core_JobQueue, BatchFenceWaitedBeforeKickRunsOnTheCaller)
{
    auto queue = MakeQueue(0);
    std::atomic<int> counter{0};
    JobBatch batch(0, JobBatch::kUnlimited, queue.get());
    JobFence a;
    JobFence b;
    batch.Add(a, Increment, &counter);
    batch.Add(b, Increment, &counter);
    queue->WaitForJobGroup(b, true);
    EXPECT_EQ(1, counter.load());
    EXPECT_FALSE(JobQueue::IsFenceDone(a));

    // Kicking afterwards must not run the finished job again.
    batch.Kick();
    queue->WaitForJobGroup(a, true);
    while (queue->RunOneJob())
    {
    }
    EXPECT_EQ(2, counter.load());
}

// --- Fences of recycled groups -----------------------------------------------------

TEST(Core_JobQueue, StaleFenceOfRecycledGroupReadsComplete)
{
    auto queue = MakeQueue(0);
    std::atomic<int> counter{0};
    // An immediate job: no queue holds on to its group, so completion
    // returns the group to the pool at once.
    JobFence old;
    queue->ScheduleJob(old, Increment, &counter, kJobKindImmediate);
    queue->WaitForJobGroup(old, true);
    ASSERT_EQ(1, counter.load());

    // The pool is a stack: the next group handed out is the finished one.
    // Queued on a queue without workers, it waits until someone runs it.
    JobFence reused;
    queue->ScheduleJob(reused, Increment, &counter, kJobKindQueued);
    ASSERT_EQ(old.group, reused.group);
    ASSERT_NE(old.version, reused.version);
    ASSERT_FALSE(JobQueue::IsFenceDone(reused));

    // The old fence neither waits for nor runs the group's new job.
    EXPECT_TRUE(JobQueue::IsFenceDone(old));
    queue->WaitForJobGroup(old, true);
    EXPECT_EQ(1, counter.load());

    queue->WaitForJobGroup(reused, true);
    EXPECT_EQ(2, counter.load());
}

TEST(Core_JobQueue, DefaultDependencyIsNoDependency)
{
    auto queue = MakeQueue(0);
    JobFence sentinel = queue->GetDefaultDependency();
    EXPECT_TRUE(sentinel.IsScheduled());
    EXPECT_TRUE(JobQueue::IsFenceDone(sentinel));
    queue->WaitForJobGroup(sentinel, true);  // returns at once

    std::atomic<int> counter{0};
    JobFence fence;
    queue->ScheduleJobDepends(fence, Increment, &counter, sentinel, kJobKindImmediate);
    queue->WaitForJobGroup(fence, true);
    queue->ScheduleJob(fence, Increment, &counter, kJobFlagNoDefaultDependency | kJobKindImmediate);
    queue->WaitForJobGroup(fence, true);
    EXPECT_EQ(2, counter.load());
}

// --- Main-thread jobs -------------------------------------------------------------------

namespace
{
    struct MainThreadContext
    {
        JobQueue* queue = nullptr;
        std::atomic<int> ran{0};
        std::atomic<bool> ranOnMainThread{false};
        JobFence mainFence;
        std::atomic<bool> waitedInWorker{false};
    };

    void MainThreadPart(void* userData)
    {
        MainThreadContext* c = static_cast<MainThreadContext*>(userData);
        c->ranOnMainThread = Thread::CurrentThreadIsMainThread();
        c->ran.fetch_add(1);
    }

    void ScheduleMainThreadPart(void* userData)
    {
        MainThreadContext* c = static_cast<MainThreadContext*>(userData);
        c->mainFence = c->queue->ScheduleMainThreadJob(MainThreadPart, c, JobFence());
    }

    void ScheduleAndWaitForMainThreadPart(void* userData)
    {
        MainThreadContext* c = static_cast<MainThreadContext*>(userData);
        JobFence fence = c->queue->ScheduleMainThreadJob(MainThreadPart, c, JobFence());
        c->queue->WaitForJobGroup(fence, true);
        c->waitedInWorker = c->ran.load() == 1;
    }
}

TEST(Core_JobQueue, MainThreadJobFromWorkerRunsOnNextMainThreadPoll)
{
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread());
    auto queue = MakeQueue(2);
    MainThreadContext context;
    context.queue = queue.get();

    JobFence workerFence;
    queue->ScheduleJob(workerFence, ScheduleMainThreadPart, &context);
    // Wait without running main-thread jobs: only the poll below may run it.
    while (!JobQueue::IsFenceDone(workerFence))
        Thread::Sleep(0.0001);
    EXPECT_EQ(0, context.ran.load());
    EXPECT_FALSE(JobQueue::IsFenceDone(context.mainFence));

    EXPECT_TRUE(queue->RunOneMainThreadJob());
    EXPECT_EQ(1, context.ran.load());
    EXPECT_TRUE(context.ranOnMainThread.load());
    EXPECT_TRUE(JobQueue::IsFenceDone(context.mainFence));
    EXPECT_FALSE(queue->RunOneMainThreadJob());
}

TEST(Core_JobQueue, MainThreadJobRunsWhileMainThreadWaitsForIt)
{
    auto queue = MakeQueue(2);
    MainThreadContext context;
    context.queue = queue.get();
    JobFence workerFence;
    queue->ScheduleJob(workerFence, ScheduleMainThreadPart, &context);
    queue->WaitForJobGroup(workerFence, true);
    queue->WaitForJobGroup(context.mainFence, true);
    EXPECT_EQ(1, context.ran.load());
    EXPECT_TRUE(context.ranOnMainThread.load());
}

TEST(Core_JobQueue, WorkerWaitingForMainThreadJobDoesNotDeadlockMainWait)
{
    // The main thread waits for a worker job that itself waits for a
    // main-thread job: the main thread must wake up and run it.
    auto queue = MakeQueue(2);
    for (int round = 0; round < 50; ++round)
    {
        MainThreadContext context;
        context.queue = queue.get();
        JobFence workerFence;
        queue->ScheduleJob(workerFence, ScheduleAndWaitForMainThreadPart, &context);
        queue->WaitForJobGroup(workerFence, true);
        ASSERT_EQ(1, context.ran.load());
        EXPECT_TRUE(context.waitedInWorker.load());
        EXPECT_TRUE(context.ranOnMainThread.load());
    }
}

TEST(Core_JobQueue, MainThreadJobWithDependencyWaitsForIt)
{
    auto queue = MakeQueue(1);
    OrderCheck check;
    JobDescription first[3] = {{FirstStage, &check}, {FirstStage, &check}, {FirstStage, &check}};
    JobFence firstFence;
    queue->ScheduleJobMultiple(firstFence, first, 3);
    JobFence mainFence = queue->ScheduleMainThreadJob(SecondStage, &check, firstFence);
    queue->WaitForJobGroup(mainFence, true);
    EXPECT_EQ(3, check.secondSawFirstDone.load());
}

TEST(Core_JobQueue, RunOneMainThreadJobOffTheMainThreadIsRefused)
{
    auto queue = MakeQueue(0);
    std::atomic<int> counter{0};
    JobFence fence = queue->ScheduleMainThreadJob(Increment, &counter, JobFence());

    LogCapture log;
    std::atomic<bool> result{true};
    struct Context
    {
        JobQueue* queue;
        std::atomic<bool>* result;
    } context{queue.get(), &result};
    Thread thread;
    thread.Run(
        [](void* userData) -> void* {
            Context* c = static_cast<Context*>(userData);
            *c->result = c->queue->RunOneMainThreadJob();
            return nullptr;
        },
        &context);
    thread.WaitForExit(false);
    EXPECT_FALSE(result.load());
    EXPECT_TRUE(log.Contains("can only run on the main thread"));
    EXPECT_EQ(0, counter.load());

    queue->WaitForJobGroup(fence, true);
    EXPECT_EQ(1, counter.load());
}

// --- Stopping ---------------------------------------------------------------------------------

TEST(Core_JobQueue, StopWhenOutOfWorkFinishesQueuedWork)
{
    auto queue = MakeQueue(2);
    std::atomic<int> counter{0};
    std::vector<JobFence> fences(40);
    for (JobFence& fence : fences)
        queue->ScheduleJobForEach(
            fence, [](void* userData, unsigned) { static_cast<std::atomic<int>*>(userData)->fetch_add(1); }, &counter,
            5, nullptr);
    JobFence mainFence = queue->ScheduleMainThreadJob(Increment, &counter, JobFence());
    queue->Stop(JobQueue::kStopWhenOutOfWork);
    EXPECT_EQ(40 * 5 + 1, counter.load());
    (void)mainFence;

    // Stopping again is ignored; scheduling afterwards runs on the caller.
    queue->Stop(JobQueue::kStopImmediately);
    JobFence late;
    LogCapture log;
    queue->ScheduleJob(late, Increment, &counter);
    EXPECT_EQ(40 * 5 + 2, counter.load());
    EXPECT_FALSE(late.IsScheduled());
}

TEST(Core_JobQueue, StopImmediatelyWithWorkOutstandingReleasesEverything)
{
    // Work that never ran is dropped; nothing may crash or leak.
    auto queue = MakeQueue(0);
    std::atomic<int> counter{0};
    JobFence a;
    JobFence b;
    queue->ScheduleJobForEach(a, [](void*, unsigned) {}, nullptr, 10, nullptr);
    queue->ScheduleJobDepends(b, Increment, &counter, a);
    queue->Stop(JobQueue::kStopImmediately);
    EXPECT_EQ(0, counter.load());
}

TEST(Core_JobQueue, WorkersCarryTheThreadName)
{
    auto queue = MakeQueue(3);
    EXPECT_EQ(3u, queue->GetWorkerCount());
    for (unsigned i = 0; i < 3; ++i)
    {
        ASSERT_NE(nullptr, queue->GetWorker(i));
        EXPECT_STREQ("Test Worker", queue->GetWorker(i)->GetName());
        EXPECT_EQ(64u * 1024u, queue->GetWorker(i)->GetTempAllocatorSize());
    }
    EXPECT_EQ(nullptr, queue->GetWorker(3));

    JobQueue pinned(2, 32 * 1024, 31, 0, "Pinned Jobs", "Pinned Worker");
    EXPECT_EQ(static_cast<int>(1u << 31), pinned.GetWorker(0)->GetProcessorMask());
    EXPECT_EQ(1, pinned.GetWorker(1)->GetProcessorMask());
}

// A queue's threads start with its first work: a queue nobody gives work
// (or that stops first) starts none.
TEST(Core_JobQueue, WorkersStartWithTheFirstWork)
{
    auto queue = MakeQueue(3);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_FALSE(queue->GetWorker(i)->IsRunning()) << i;
    std::atomic<int> counter{0};
    JobFence fence;
    queue->ScheduleJob(fence, Increment, &counter);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_TRUE(queue->GetWorker(i)->IsRunning()) << i;
    queue->WaitForJobGroup(fence, false);
    EXPECT_EQ(1, counter.load());
    queue->Stop(JobQueue::kStopImmediately);

    // A queue that stops before any work never starts a thread; work given
    // after the stop runs on the caller.
    auto idle = MakeQueue(2);
    EXPECT_FALSE(idle->GetWorker(0)->IsRunning());
    idle->Stop(JobQueue::kStopWhenOutOfWork);
    EXPECT_EQ(nullptr, idle->GetWorker(0));
    JobFence late;
    idle->ScheduleJob(late, Increment, &counter);
    EXPECT_EQ(2, counter.load());
    EXPECT_FALSE(late.IsScheduled());
}

// --- Bad input --------------------------------------------------------------------------------

TEST(Core_JobQueue, BadInputIsReportedAndNeverCrashes)
{
    auto queue = MakeQueue(1);
    LogCapture log;
    JobFence fence;

    queue->ScheduleJob(fence, nullptr, nullptr);
    EXPECT_TRUE(log.Contains("without a function"));
    EXPECT_FALSE(fence.IsScheduled());

    log.Clear();
    queue->ScheduleJobForEach(fence, RecordIteration, nullptr, -1, nullptr);
    EXPECT_TRUE(log.Contains("invalid for-each job"));
    EXPECT_FALSE(fence.IsScheduled());

    log.Clear();
    queue->ScheduleJobMultiple(fence, nullptr, 2);
    EXPECT_TRUE(log.Contains("without their descriptions"));

    // An unknown kind is reported and the job still runs, queued.
    log.Clear();
    std::atomic<int> counter{0};
    queue->ScheduleJob(fence, Increment, &counter, 8);
    EXPECT_TRUE(log.Contains("unknown job kind 8"));
    queue->WaitForJobGroup(fence, true);
    EXPECT_EQ(1, counter.load());

    log.Clear();
    JobBatch batch(0, 0, queue.get());
    EXPECT_TRUE(log.Contains("invalid batch limit 0"));
    EXPECT_EQ(JobBatch::kUnlimited, batch.GetLimit());
}

// --- The global queue ----------------------------------------------------------------------------

namespace
{
    using jobstest::GlobalQueueScope;
}

TEST(Core_JobQueue, GlobalQueueHasOneWorkerPerSpareProcessor)
{
    GlobalQueueScope scope;
    ASSERT_TRUE(IsJobQueueCreated());
    const unsigned expected = static_cast<unsigned>(std::min(std::max(GetProcessorCount() - 1, 0), 128));
    EXPECT_EQ(expected, GetJobQueueThreadCount());
    EXPECT_STREQ("Quarn Job System", GetJobQueue()->GetName());
    EXPECT_STREQ("Worker Thread", GetJobQueue()->GetThreadName());
    EXPECT_EQ(3, GetJobQueue()->GetOptions());
    if (expected > 0)
    {
        EXPECT_STREQ("Worker Thread", GetJobQueue()->GetWorker(0)->GetName());
        EXPECT_EQ(262144u, GetJobQueue()->GetWorker(0)->GetTempAllocatorSize());
    }

    LogCapture log;
    CreateJobQueue();
    EXPECT_TRUE(log.Contains("already exists"));
}

TEST(Core_JobQueue, GlobalFunctionsScheduleSyncAndClear)
{
    GlobalQueueScope scope;
    ForEachRecord record;
    JobFence fence;
    ScheduleJobForEach(fence, RecordIteration, &record, 3, RecordCombine);
    SyncFence(fence);
    EXPECT_FALSE(fence.IsScheduled());
    EXPECT_EQ(1, record.combines.load());
    EXPECT_TRUE(record.combinedAfterAll.load());

    std::atomic<int> counter{0};
    ScheduleJob(fence, Increment, &counter);
    // Scheduling into a fence that is still set first syncs it.
    ScheduleJob(fence, Increment, &counter);
    WaitForFence(fence);
    EXPECT_TRUE(IsFenceDone(fence));
    EXPECT_TRUE(fence.IsScheduled());
    EXPECT_EQ(2, counter.load());

    JobFence mainFence = ScheduleMainThreadJob(Increment, &counter);
    SyncFence(mainFence);
    EXPECT_EQ(3, counter.load());

    JobRange ranges[kMaxJobRanges];
    EXPECT_EQ(SplitIntoJobRanges(ranges, 100, 10, GetJobQueueThreadCount()), SplitIntoJobRanges(ranges, 100, 10));
}
