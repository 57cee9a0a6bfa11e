// Concurrency stress and determinism checks for the job system. Every test
// does a fixed amount of work, so it finishes in bounded time; run them under
// ThreadSanitizer after changing the queue.
#include "Runtime/Core/Jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
    // Small deterministic generator so that every run builds the same graphs.
    struct Random
    {
        uint32_t state;
        // The odd multiplier maps different seeds to different states modulo 2^32, so neighbouring
        // seeds such as 17 and 18 start different sequences. The state must not be 0, because the
        // shifts in Next would keep it at 0.
        explicit Random(uint32_t seed) : state(seed * 747796405u + 2891336453u) {}
        uint32_t Next()
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        }
        // n must be positive; the result lies in [0, n). Range(1) returns 0 but still advances the
        // sequence.
        int Range(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    };

    // One scheduled group of the random graph.
    struct Node
    {
        std::atomic<int> executed{0};
        // A plain int is enough: the scheduling thread sets it before it schedules any dependent,
        // and the dependents' jobs only read it.
        int expected = 0;
        Node* dependency = nullptr;
        std::atomic<int>* violations = nullptr;
        JobFence fence;
    };

    // The comparison is for exact equality. A for-each dependency with 5 iterations and a combine
    // expects 6, so a dependent that starts between the iterations and the combine sees 5 and
    // records a violation; a job that ran twice gives 7 and is caught as well.
    void CheckDependencyThenCount(Node* node)
    {
        // Every job of a dependent starts only after all of its dependency's
        // jobs (and its combine) have finished.
        if (node->dependency != nullptr && node->dependency->executed.load() != node->dependency->expected)
            node->violations->fetch_add(1);
        // Counted last, so a node reaches its expected total only after all of its jobs have made
        // the check above.
        node->executed.fetch_add(1);
    }

    void NodeJob(void* userData)
    {
        CheckDependencyThenCount(static_cast<Node*>(userData));
    }

    void NodeIteration(void* userData, unsigned)
    {
        CheckDependencyThenCount(static_cast<Node*>(userData));
    }

    // One scheduling thread's graph and its results. Node holds atomics and cannot be moved, so
    // the vector is built at full size and never grows; jobs and dependency links keep raw
    // pointers into it.
    struct GraphRun
    {
        JobQueue* queue;
        uint32_t seed;
        int nodeCount;
        std::vector<Node> nodes;
        std::atomic<int> violations{0};

        GraphRun(JobQueue* q, uint32_t s, int count) : queue(q), seed(s), nodeCount(count), nodes(count) {}

        // Dependencies point only to earlier nodes, so the graph has no cycles. Its shape follows
        // from the order of the random draws: adding, removing or moving a draw changes what every
        // seed builds.
        void Run()
        {
            Random random(seed);
            JobBatch batch(0, 4, queue);
            for (int i = 0; i < nodeCount; ++i)
            {
                Node& node = nodes[i];
                node.violations = &violations;
                JobFence dependency;
                if (i > 0 && random.Range(3) != 0)
                {
                    // Picks one of the up to 8 nodes just before this one: for i = 3 the index is
                    // 0 to 2, for i = 20 it is 12 to 19. Staying this close makes it likely that
                    // the dependency is still running.
                    node.dependency = &nodes[i - 1 - random.Range(std::min(i, 8))];
                    dependency = node.dependency->fence;
                }
                const int kind = random.Range(2) == 0 ? kJobKindQueued : kJobKindImmediate;
                switch (random.Range(4))
                {
                    case 0:
                        node.expected = 1;
                        queue->ScheduleJobDepends(node.fence, NodeJob, &node, dependency, kind);
                        break;
                    case 1:
                    {
                        int count = 1 + random.Range(20);
                        node.expected = count + 1;  // iterations plus the combine
                        queue->ScheduleJobForEachDepends(node.fence, NodeIteration, &node, count, NodeJob, dependency,
                                                         kind);
                        break;
                    }
                    case 2:
                    {
                        if (node.dependency != nullptr)
                        {
                            // Multiple jobs take no dependency: wait for it first.
                            queue->WaitForJobGroup(dependency, true);
                        }
                        // At least 1, because a count of 0 would leave the fence unset, and at
                        // most 6, the size of the array below.
                        int count = 1 + random.Range(6);
                        node.expected = count;
                        JobDescription jobs[6];
                        for (int j = 0; j < count; ++j)
                            jobs[j] = JobDescription{NodeJob, &node};
                        queue->ScheduleJobMultiple(node.fence, jobs, count, kind);
                        break;
                    }
                    default:
                        node.expected = 1;
                        batch.Add(node.fence, NodeJob, &node, dependency);
                        break;
                }
                // Waiting in the middle of scheduling makes threads help each
                // other and recycles groups while older fences are still held.
                if (random.Range(10) == 0)
                    queue->WaitForJobGroup(nodes[random.Range(i + 1)].fence, true);
            }
            // Releases what the batch still holds before the final waits, since a group that is
            // never kicked never completes.
            batch.Kick();
            // Every node is waited for, so no job can touch the nodes or the violation counter
            // once Run has returned.
            for (Node& node : nodes)
                queue->WaitForJobGroup(node.fence, true);
        }

        // Meaningful only after Run has returned. Each comparison adds 0 or 1, so lost jobs and
        // repeated jobs both count.
        int Mismatches() const
        {
            int mismatches = 0;
            for (const Node& node : nodes)
                mismatches += node.executed.load() != node.expected;
            return mismatches;
        }
    };

    void* RunGraphThread(void* userData)
    {
        static_cast<GraphRun*>(userData)->Run();
        return nullptr;
    }
}

TEST(Core_JobQueueStress, RandomGraphsFromSeveralThreads)
{
    JobQueue queue(4, 64 * 1024, -1, 0, "Stress Jobs", "Stress Worker");
    const int kThreads = 3;
    // Held by pointer because GraphRun contains an atomic and cannot be moved; its address also
    // stays the same while the vector grows.
    std::vector<std::unique_ptr<GraphRun>> runs;
    for (int t = 0; t <= kThreads; ++t)
        runs.push_back(std::make_unique<GraphRun>(&queue, 17u + t, 600));

    Thread threads[kThreads];
    // Run 0 is left for the calling thread, so four threads schedule 600 nodes each on the same
    // queue.
    for (int t = 0; t < kThreads; ++t)
        threads[t].Run(RunGraphThread, runs[t + 1].get());
    runs[0]->Run();  // the main thread schedules and waits too (and may sleep)
    for (Thread& thread : threads)
        thread.WaitForExit(false);

    for (const auto& run : runs)
    {
        EXPECT_EQ(0, run->violations.load());
        EXPECT_EQ(0, run->Mismatches());
    }
}

TEST(Core_JobQueueStress, RandomGraphWithoutWorkersRunsOnTheWaiters)
{
    // With no workers and one scheduling thread, a job that the waits failed to find would be run
    // by nobody and the test would hang.
    JobQueue queue(0, 64 * 1024, -1, 0, "Stress Jobs", "Stress Worker");
    GraphRun run(&queue, 5u, 800);
    run.Run();
    EXPECT_EQ(0, run.violations.load());
    EXPECT_EQ(0, run.Mismatches());
}

TEST(Core_JobQueueStress, ManyThreadsChurnTinyJobs)
{
    // Schedule-and-sync of single jobs from several threads at once recycles
    // the same few groups constantly; stale fences must never block or run
    // someone else's job.
    JobQueue queue(3, 64 * 1024, -1, 0, "Stress Jobs", "Stress Worker");
    struct Churn
    {
        JobQueue* queue;
        std::atomic<int> counter{0};
        std::atomic<int> staleNotDone{0};
        void Run()
        {
            JobFence previous;
            for (int i = 0; i < 3000; ++i)
            {
                // A new fence each time, because scheduling into one that is still set would sync
                // it first, and the old one is still needed below.
                JobFence fence;
                queue->ScheduleJob(fence, [](void* c) { static_cast<std::atomic<int>*>(c)->fetch_add(1); }, &counter,
                                   i % 3 == 0 ? kJobKindImmediate : kJobKindQueued);
                queue->WaitForJobGroup(fence, true);
                if (!JobQueue::IsFenceDone(fence))
                    staleNotDone.fetch_add(1);
                // The group behind the older fence may already carry a newer job. A fence of
                // version 6 is unfinished only at 4 and 5, so a recycled group at 7 or 8 still
                // reads as done.
                if (previous.IsScheduled() && !JobQueue::IsFenceDone(previous))
                    staleNotDone.fetch_add(1);
                previous = fence;
            }
        }
    };
    Churn churns[4];
    for (Churn& churn : churns)
        churn.queue = &queue;
    Thread threads[3];
    for (int t = 0; t < 3; ++t)
        threads[t].Run(
            [](void* c) -> void* {
                static_cast<Churn*>(c)->Run();
                return nullptr;
            },
            &churns[t + 1]);
    churns[0].Run();
    for (Thread& thread : threads)
        thread.WaitForExit(false);
    for (Churn& churn : churns)
    {
        // Each churn has its own counter, so a job lost by one and a job repeated by another
        // cannot cancel out.
        EXPECT_EQ(3000, churn.counter.load());
        EXPECT_EQ(0, churn.staleNotDone.load());
    }
}

// --- Determinism -----------------------------------------------------------------

namespace
{
    struct Pipeline
    {
        static const int kItems = 5000;
        std::vector<uint64_t> values;
        // One slot per range, so parallel iterations never write the same element and need no
        // lock.
        std::vector<uint64_t> rangeSums;
        JobRange ranges[kMaxJobRanges];
        int rangeCount = 0;
        uint64_t checksum = 0;
    };

    // Each step can be inverted, so different inputs give different results. Mix(0) is 0, which is
    // why FillRange passes i + 1.
    uint64_t Mix(uint64_t x)
    {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        return x;
    }

    void FillRange(void* userData, unsigned index)
    {
        Pipeline* p = static_cast<Pipeline*>(userData);
        const JobRange& range = p->ranges[index];
        for (int i = range.startIndex; i < range.startIndex + range.count; ++i)
            p->values[i] = Mix(static_cast<uint64_t>(i) + 1);
    }

    void SumRange(void* userData, unsigned index)
    {
        Pipeline* p = static_cast<Pipeline*>(userData);
        const JobRange& range = p->ranges[index];
        uint64_t sum = 0;
        // Position matters: values a, b give a * 31 + b, not the same as b, a. Overflow wraps,
        // which is well defined for unsigned types.
        for (int i = range.startIndex; i < range.startIndex + range.count; ++i)
            sum = sum * 31 + p->values[i];
        p->rangeSums[index] = sum;
    }

    // Order-sensitive, so any range computed twice, skipped or combined early
    // changes the result.
    void CombineSums(void* userData)
    {
        Pipeline* p = static_cast<Pipeline*>(userData);
        uint64_t checksum = 0;
        // Folds the sums in range order rather than in the order the iterations finished, which
        // keeps the result independent of timing.
        for (int i = 0; i < p->rangeCount; ++i)
            checksum = Mix(checksum ^ p->rangeSums[i]);
        p->checksum = checksum;
    }

    uint64_t RunPipeline(JobQueue& queue, unsigned splitWorkers)
    {
        Pipeline p;
        p.values.assign(Pipeline::kItems, 0);
        p.rangeCount = SplitIntoJobRanges(p.ranges, Pipeline::kItems, 64, splitWorkers);
        // Sized before anything is scheduled, because the iterations write into it concurrently
        // and it must not reallocate under them.
        p.rangeSums.assign(p.rangeCount, 0);
        JobFence fill;
        queue.ScheduleJobForEach(fill, FillRange, &p, p.rangeCount, nullptr);
        JobFence sum;
        queue.ScheduleJobForEachDepends(sum, SumRange, &p, p.rangeCount, CombineSums, fill);
        // Waiting for the sum is enough, since it starts only after the fill has completed. The
        // wait must come before the return, as the jobs point at the local p.
        queue.WaitForJobGroup(sum, true);
        return p.checksum;
    }

    // Runs the same job functions serially on the calling thread, so a difference from RunPipeline
    // can come only from scheduling.
    uint64_t ReferenceChecksum(unsigned splitWorkers)
    {
        Pipeline p;
        p.values.assign(Pipeline::kItems, 0);
        p.rangeCount = SplitIntoJobRanges(p.ranges, Pipeline::kItems, 64, splitWorkers);
        p.rangeSums.assign(p.rangeCount, 0);
        for (int r = 0; r < p.rangeCount; ++r)
            FillRange(&p, static_cast<unsigned>(r));
        for (int r = 0; r < p.rangeCount; ++r)
            SumRange(&p, static_cast<unsigned>(r));
        CombineSums(&p);
        return p.checksum;
    }
}

TEST(Core_JobQueueStress, ForEachPipelineIsDeterministicForAnyWorkerCount)
{
    // The split depends only on the worker count it is given, so with a fixed
    // split every queue size must reproduce the serial result bit for bit.
    const unsigned split = 3;
    const uint64_t reference = ReferenceChecksum(split);
    for (unsigned workers : {0u, 1u, 2u, 5u})
    {
        SCOPED_TRACE(workers);
        JobQueue queue(workers, 64 * 1024, -1, 0, "Determinism Jobs", "Determinism Worker");
        // Repeated to meet different interleavings: 20 runs for each of 4 queue sizes. The
        // assertion ends the test at the first mismatch.
        for (int repeat = 0; repeat < 20; ++repeat)
            ASSERT_EQ(reference, RunPipeline(queue, split));
    }
}
