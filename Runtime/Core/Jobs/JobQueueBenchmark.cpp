// Scheduling overhead of the job system: jobs do (almost) nothing, so the
// numbers are the cost of creating, queueing, running and waiting for them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <time.h>
#include <vector>

#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobItemLoop.h"
#include "Runtime/Core/Jobs/JobQueue.h"

#if QUARN_HAS_TBB
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>
#endif

namespace
{
    std::unique_ptr<JobQueue> MakeQueue(int workers)
    {
        return std::make_unique<JobQueue>(static_cast<unsigned>(workers), 64 * 1024, -1, 0, "Benchmark Jobs",
                                          "Benchmark Worker");
    }

    void EmptyJob(void* userData)
    {
        benchmark::DoNotOptimize(userData);
    }

    void EmptyIteration(void* userData, unsigned index)
    {
        benchmark::DoNotOptimize(index);
    }

    [[maybe_unused]] void TouchIteration(void* userData, unsigned index)
    {
        static_cast<uint32_t*>(userData)[index] += index;
    }

    // The light work of the loops below, one item at a time, for items
    // [begin, end). Every variant runs this same loop, with its bounds and
    // data pointer in locals: a bound read through memory the loop writes
    // would be reloaded for every item (and the loop left unvectorised) in
    // one variant and not in another.
    inline void TouchItems(uint32_t* data, size_t begin, size_t end)
    {
        for (size_t i = begin; i < end; ++i)
            data[i] += static_cast<uint32_t>(i);
    }

    // Processor time of the whole process over a benchmark's loop (every
    // thread: the caller, the workers, their looking for work), reported per
    // iteration beside the real time the rows compare, so that a side that
    // is faster only by keeping more processors busy shows it.
    class ProcessCpuCounter
    {
    public:
        ProcessCpuCounter() { m_Start = Now(); }
        void Report(benchmark::State& state) const
        {
            state.counters["process_cpu"] = benchmark::Counter(Now() - m_Start, benchmark::Counter::kAvgIterations);
        }

    private:
        static double Now()
        {
            timespec now;
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
            return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
        }
        double m_Start;
    };

    // Round trip of one job: schedule, wait (helping), done.
    void BM_ScheduleAndWaitOneJob(benchmark::State& state)
    {
        auto queue = MakeQueue(static_cast<int>(state.range(0)));
        const int kind = static_cast<int>(state.range(1));
        for (auto _ : state)
        {
            JobFence fence;
            queue->ScheduleJob(fence, EmptyJob, nullptr, kind);
            queue->WaitForJobGroup(fence, true);
        }
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(BM_ScheduleAndWaitOneJob)
        ->ArgNames({"workers", "kind"})
        ->Args({0, kJobKindQueued})
        ->Args({3, kJobKindQueued})
        ->Args({3, kJobKindImmediate})
        ->UseRealTime();

    // Throughput of many independent single-job groups.
    void BM_ScheduleManyThenWait(benchmark::State& state)
    {
        auto queue = MakeQueue(static_cast<int>(state.range(0)));
        std::vector<JobFence> fences(256);
        for (auto _ : state)
        {
            for (JobFence& fence : fences)
                queue->ScheduleJob(fence, EmptyJob, nullptr);
            for (JobFence& fence : fences)
                queue->WaitForJobGroup(fence, true);
        }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fences.size()));
    }
    BENCHMARK(BM_ScheduleManyThenWait)->ArgName("workers")->Arg(0)->Arg(1)->Arg(3)->UseRealTime();

    // The same jobs released through a batch: one queue operation per batch.
    void BM_BatchManyThenWait(benchmark::State& state)
    {
        auto queue = MakeQueue(static_cast<int>(state.range(0)));
        std::vector<JobFence> fences(256);
        for (auto _ : state)
        {
            {
                JobBatch batch(0, 32, queue.get());
                for (JobFence& fence : fences)
                    batch.Add(fence, EmptyJob, nullptr);
            }
            for (JobFence& fence : fences)
                queue->WaitForJobGroup(fence, true);
        }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fences.size()));
    }
    BENCHMARK(BM_BatchManyThenWait)->ArgName("workers")->Arg(0)->Arg(3)->UseRealTime();

    // Per-iteration overhead of a for-each job with a combine call.
    void BM_ForEachOverhead(benchmark::State& state)
    {
        auto queue = MakeQueue(static_cast<int>(state.range(0)));
        const int iterations = static_cast<int>(state.range(1));
        for (auto _ : state)
        {
            JobFence fence;
            queue->ScheduleJobForEach(fence, EmptyIteration, nullptr, iterations, EmptyJob);
            queue->WaitForJobGroup(fence, true);
        }
        state.SetItemsProcessed(state.iterations() * iterations);
    }
    BENCHMARK(BM_ForEachOverhead)
        ->ArgNames({"workers", "iterations"})
        ->Args({0, 16})
        ->Args({3, 16})
        ->Args({0, 1024})
        ->Args({3, 1024})
        ->UseRealTime();

    // A for-each over ranges from SplitIntoJobRanges, the way engine code
    // spreads an array over the workers.
    struct RangeWork
    {
        std::vector<uint32_t> data;
        JobRange ranges[kMaxJobRanges];
    };

    void RangeJob(void* userData, unsigned index)
    {
        RangeWork* work = static_cast<RangeWork*>(userData);
        const JobRange& range = work->ranges[index];
        const size_t begin = static_cast<size_t>(range.startIndex);
        TouchItems(work->data.data(), begin, begin + static_cast<size_t>(range.count));
    }

    void BM_ForEachOverRanges(benchmark::State& state)
    {
        auto queue = MakeQueue(static_cast<int>(state.range(0)));
        RangeWork work;
        work.data.assign(static_cast<size_t>(state.range(1)), 0);
        ProcessCpuCounter cpu;
        for (auto _ : state)
        {
            int count = SplitIntoJobRanges(work.ranges, static_cast<int>(work.data.size()), 256,
                                           queue->GetWorkerCount());
            JobFence fence;
            queue->ScheduleJobForEach(fence, RangeJob, &work, count, nullptr);
            queue->WaitForJobGroup(fence, true);
        }
        cpu.Report(state);
        state.SetItemsProcessed(state.iterations() * state.range(1));
    }
    BENCHMARK(BM_ForEachOverRanges)
        ->ArgNames({"workers", "items"})
        ->Args({0, 100000})
        ->Args({3, 100000})
        ->Args({3, 4000000})
        ->Args({7, 4000000})
        ->UseRealTime();

    // The same for-each with each thread's time in its ranges measured. The
    // counters: `wall_over_even_share`, the for-each's real time over an even
    // share of the threads' time in ranges (the whole of it divided by the
    // workers plus the caller: 1 when every thread is busy to the end), and
    // `fastest_over_slowest`, the fastest thread's time per range over the
    // slowest's. With the fixed split every thread runs about two ranges, so
    // on processors of unequal speed the for-each lasts as long as the
    // slowest thread's two, where a split cut from the work (TBB's, the item
    // loop's) comes close to the even share: the ratios of the fixed split to
    // TBB above cannot go much below wall_over_even_share.
    struct TimedRangeWork
    {
        RangeWork work;
        std::atomic<int> nextThread{0};
        double busy[kMaxJobRanges] = {};
        int ranges[kMaxJobRanges] = {};
    };

    thread_local const TimedRangeWork* t_TimedWork = nullptr;
    thread_local int t_TimedThread = 0;

    double ThreadSeconds()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    void TimedRangeJob(void* userData, unsigned index)
    {
        TimedRangeWork* timed = static_cast<TimedRangeWork*>(userData);
        if (t_TimedWork != timed)
        {
            t_TimedWork = timed;
            t_TimedThread = timed->nextThread.fetch_add(1) % kMaxJobRanges;
        }
        const double start = ThreadSeconds();
        RangeJob(&timed->work, index);
        // Each thread writes its own entries; the caller reads them after the wait.
        timed->busy[t_TimedThread] += ThreadSeconds() - start;
        timed->ranges[t_TimedThread] += 1;
    }

    void BM_ForEachOverRangesThreadSpread(benchmark::State& state)
    {
        auto queue = MakeQueue(static_cast<int>(state.range(0)));
        TimedRangeWork timed;
        timed.work.data.assign(static_cast<size_t>(state.range(1)), 0);
        const double threadCount = static_cast<double>(queue->GetWorkerCount() + 1);
        double wallOverEvenShare = 0.0;
        double fastestOverSlowest = 0.0;
        for (auto _ : state)
        {
            const double start = ThreadSeconds();
            int count = SplitIntoJobRanges(timed.work.ranges, static_cast<int>(timed.work.data.size()), 256,
                                           queue->GetWorkerCount());
            for (int i = 0; i < kMaxJobRanges; ++i)
            {
                timed.busy[i] = 0.0;
                timed.ranges[i] = 0;
            }
            JobFence fence;
            queue->ScheduleJobForEach(fence, TimedRangeJob, &timed, count, nullptr);
            queue->WaitForJobGroup(fence, true);
            const double wall = ThreadSeconds() - start;
            double sum = 0.0, fastest = 1e30, slowest = 0.0;
            for (int i = 0; i < kMaxJobRanges; ++i)
            {
                if (timed.ranges[i] == 0)
                    continue;
                sum += timed.busy[i];
                const double perRange = timed.busy[i] / timed.ranges[i];
                fastest = std::min(fastest, perRange);
                slowest = std::max(slowest, perRange);
            }
            wallOverEvenShare += wall / (sum / threadCount);
            fastestOverSlowest += fastest / slowest;
        }
        const double iterations = static_cast<double>(state.iterations());
        state.counters["wall_over_even_share"] = wallOverEvenShare / iterations;
        state.counters["fastest_over_slowest"] = fastestOverSlowest / iterations;
        state.SetItemsProcessed(state.iterations() * state.range(1));
    }
    BENCHMARK(BM_ForEachOverRangesThreadSpread)
        ->ArgNames({"workers", "items"})
        ->Args({3, 4000000})
        ->Args({7, 4000000})
        ->UseRealTime();

    // The same items through the item loop: the job system cuts the slices
    // from the work and the threads that run it.
    void TouchSlice(void* userData, unsigned begin, unsigned end)
    {
        TouchItems(static_cast<uint32_t*>(userData), begin, end);
    }

    void BM_ForItems(benchmark::State& state)
    {
        auto queue = MakeQueue(static_cast<int>(state.range(0)));
        std::vector<uint32_t> data(static_cast<size_t>(state.range(1)), 0);
        ProcessCpuCounter cpu;
        for (auto _ : state)
        {
            JobFence fence;
            ScheduleJobForItems(*queue, fence, TouchSlice, data.data(), static_cast<unsigned>(data.size()), 256,
                                nullptr);
            queue->WaitForJobGroup(fence, true);
        }
        cpu.Report(state);
        state.SetItemsProcessed(state.iterations() * state.range(1));
    }
    BENCHMARK(BM_ForItems)
        ->ArgNames({"workers", "items"})
        ->Args({0, 100000})
        ->Args({3, 100000})
        ->Args({3, 4000000})
        ->Args({7, 4000000})
        ->UseRealTime();

    // The baseline: the same light work as a plain loop on the calling thread.
    void BM_PlainLoopOverItems(benchmark::State& state)
    {
        std::vector<uint32_t> data(static_cast<size_t>(state.range(0)), 0);
        for (auto _ : state)
        {
            TouchItems(data.data(), 0, data.size());
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    BENCHMARK(BM_PlainLoopOverItems)->ArgName("items")->Arg(100000)->Arg(4000000)->UseRealTime();

#if QUARN_HAS_TBB
    // The reference for large for-each jobs: TBB's parallel_for over the same
    // items with the same number of threads (workers plus the caller).
    void BM_TbbParallelFor(benchmark::State& state)
    {
        tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(state.range(0)) + 1);
        std::vector<uint32_t> data(static_cast<size_t>(state.range(1)), 0);
        ProcessCpuCounter cpu;
        for (auto _ : state)
        {
            uint32_t* items = data.data();
            tbb::parallel_for(tbb::blocked_range<size_t>(0, data.size()), [items](const tbb::blocked_range<size_t>& r) {
                TouchItems(items, r.begin(), r.end());
            });
            benchmark::ClobberMemory();
        }
        cpu.Report(state);
        state.SetItemsProcessed(state.iterations() * state.range(1));
    }
    BENCHMARK(BM_TbbParallelFor)->ArgNames({"workers", "items"})->Args({3, 4000000})->Args({7, 4000000})->UseRealTime();

    // TBB held to the ranges the engine's split gives the job system (no
    // further splitting, no stealing inside a range): what is left of the
    // difference is scheduling, not how finely the work is cut.
    void BM_TbbParallelForEngineSplit(benchmark::State& state)
    {
        const unsigned workers = static_cast<unsigned>(state.range(0));
        tbb::global_control threads(tbb::global_control::max_allowed_parallelism, workers + 1);
        std::vector<uint32_t> data(static_cast<size_t>(state.range(1)), 0);
        JobRange ranges[kMaxJobRanges];
        const int count = SplitIntoJobRanges(ranges, static_cast<int>(data.size()), 256, workers);
        ProcessCpuCounter cpu;
        for (auto _ : state)
        {
            uint32_t* items = data.data();
            tbb::parallel_for(tbb::blocked_range<int>(0, count, 1), [items, &ranges](const tbb::blocked_range<int>& r) {
                for (int i = r.begin(); i < r.end(); ++i)
                {
                    const size_t begin = static_cast<size_t>(ranges[i].startIndex);
                    TouchItems(items, begin, begin + static_cast<size_t>(ranges[i].count));
                }
            }, tbb::simple_partitioner());
            benchmark::ClobberMemory();
        }
        cpu.Report(state);
        state.SetItemsProcessed(state.iterations() * state.range(1));
    }
    BENCHMARK(BM_TbbParallelForEngineSplit)->ArgNames({"workers", "items"})->Args({3, 4000000})->Args({7, 4000000})->UseRealTime();
    // The baselines of the scheduling round trips above: TBB doing the same
    // empty work with as many threads (the workers plus the caller; workers 0
    // is the caller alone): one task run and waited for, 256 tasks run and
    // then waited for, and a parallel loop over 16 or 1,024 empty iterations.
    void BM_TbbOneTaskAndWait(benchmark::State& state)
    {
        tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(state.range(0)) + 1);
        tbb::task_group group;
        for (auto _ : state)
        {
            group.run([] { EmptyJob(nullptr); });
            group.wait();
        }
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(BM_TbbOneTaskAndWait)->ArgName("workers")->Arg(0)->Arg(3)->UseRealTime();

    void BM_TbbManyTasksThenWait(benchmark::State& state)
    {
        tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(state.range(0)) + 1);
        tbb::task_group group;
        for (auto _ : state)
        {
            for (int i = 0; i < 256; ++i)
                group.run([] { EmptyJob(nullptr); });
            group.wait();
        }
        state.SetItemsProcessed(state.iterations() * 256);
    }
    BENCHMARK(BM_TbbManyTasksThenWait)->ArgName("workers")->Arg(0)->Arg(1)->Arg(3)->UseRealTime();

    void BM_TbbParallelForEmpty(benchmark::State& state)
    {
        tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(state.range(0)) + 1);
        const unsigned iterations = static_cast<unsigned>(state.range(1));
        for (auto _ : state)
        {
            tbb::parallel_for(0u, iterations, [](unsigned index) { EmptyIteration(nullptr, index); });
            EmptyJob(nullptr);
        }
        state.SetItemsProcessed(state.iterations() * iterations);
    }
    BENCHMARK(BM_TbbParallelForEmpty)
        ->ArgNames({"workers", "iterations"})
        ->Args({0, 16})
        ->Args({3, 16})
        ->Args({0, 1024})
        ->Args({3, 1024})
        ->UseRealTime();
#endif
}
