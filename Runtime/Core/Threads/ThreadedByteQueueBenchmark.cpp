// Throughput of the threaded byte queue between a writer thread and a reader
// thread, for small records (command-stream traffic) and for large blocks
// passed as streams.
//
// The writer and the reader are kept on two fixed processors (the first two
// this process may run on), so that runs compare like with like: left to the
// scheduler the pair moves between processors that share caches and ones
// that do not, and the throughput of small records differs several times
// between the two.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include "Runtime/Core/Threads/CpuPause.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedByteQueue.h"

namespace
{
    const int64_t kBytesPerRound = 16 * 1024 * 1024;

    // Pins the calling thread to the index-th processor the process was
    // started on; the returned token restores the thread's former set.
    struct ProcessorPin
    {
#if defined(__linux__)
        explicit ProcessorPin(int index)
        {
            static const cpu_set_t s_Allowed = [] {
                cpu_set_t set;
                CPU_ZERO(&set);
                sched_getaffinity(0, sizeof(set), &set);
                return set;
            }();
            pinned = pthread_getaffinity_np(pthread_self(), sizeof(previous), &previous) == 0;
            int seen = 0;
            for (int cpu = 0; pinned && cpu < CPU_SETSIZE; ++cpu)
            {
                if (!CPU_ISSET(cpu, &s_Allowed) || seen++ != index)
                    continue;
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
                return;
            }
            pinned = false;
        }
        ~ProcessorPin()
        {
            if (pinned)
                pthread_setaffinity_np(pthread_self(), sizeof(previous), &previous);
        }
        cpu_set_t previous;
        bool pinned = false;
#else
        explicit ProcessorPin(int) {}
#endif
    };

    const int kReaderProcessor = 0;
    const int kWriterProcessor = 1;

    struct Transfer
    {
        ThreadedByteQueue queue;
        int32_t recordSize = 0;
        int64_t records = 0;
        std::vector<char> block;
    };

    void* WriteRecords(void* userData)
    {
        Transfer* t = static_cast<Transfer*>(userData);
        ProcessorPin pin(kWriterProcessor);
        std::vector<char> payload(static_cast<size_t>(t->recordSize), 'q');
        for (int64_t r = 0; r < t->records; ++r)
        {
            void* destination = t->queue.GetWriteDataPointer(t->recordSize);
            std::memcpy(destination, payload.data(), payload.size());
            t->queue.CommitWrite();
        }
        return nullptr;
    }

    void BM_ByteQueueRecords(benchmark::State& state)
    {
        Transfer t;
        t.queue.Create(ThreadedByteQueue::kModeThreaded, 1024 * 1024);
        t.recordSize = static_cast<int32_t>(state.range(0));
        t.records = kBytesPerRound / t.recordSize;
        std::vector<char> sink(static_cast<size_t>(t.recordSize));
        ProcessorPin pin(kReaderProcessor);
        for (auto _ : state)
        {
            Thread writer;
            writer.Run(WriteRecords, &t);
            for (int64_t r = 0; r < t.records; ++r)
            {
                const void* source = t.queue.GetReadDataPointer(t.recordSize);
                std::memcpy(sink.data(), source, sink.size());
                t.queue.ReleaseRead();
            }
            writer.WaitForExit(false);
            benchmark::DoNotOptimize(sink.data());
        }
        state.SetBytesProcessed(state.iterations() * t.records * t.recordSize);
        // Time either side spent asleep, per round: a healthy stream hardly sleeps.
        state.counters["readerSleepMs"] = 1e3 * t.queue.GetReaderWaitSeconds() / double(state.iterations());
        state.counters["writerSleepMs"] = 1e3 * t.queue.GetWriterWaitSeconds() / double(state.iterations());
    }
    BENCHMARK(BM_ByteQueueRecords)->ArgName("recordBytes")->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

    // The baseline of the 16-byte and 4 KiB records: the same records copied
    // into a ring of the same size by one thread with memcpy, the copy the
    // writer side makes for each record. (The 256-byte records are measured
    // against the plain ring below, two threads against two.)
    void BM_MemcpyRecords(benchmark::State& state)
    {
        const size_t recordSize = static_cast<size_t>(state.range(0));
        const int64_t records = kBytesPerRound / static_cast<int64_t>(recordSize);
        std::vector<char> ring(1024 * 1024);
        std::vector<char> payload(recordSize, 'q');
        for (auto _ : state)
        {
            size_t position = 0;
            for (int64_t r = 0; r < records; ++r)
            {
                if (position + recordSize > ring.size())
                    position = 0;
                std::memcpy(ring.data() + position, payload.data(), recordSize);
                position += recordSize;
                benchmark::ClobberMemory();
            }
            benchmark::DoNotOptimize(ring.data());
        }
        state.SetBytesProcessed(state.iterations() * records * static_cast<int64_t>(recordSize));
    }
    BENCHMARK(BM_MemcpyRecords)->ArgName("recordBytes")->Arg(16)->Arg(4096)->UseRealTime();

    // The same records between the same two pinned threads through a plain
    // ring of the same size: the writer copies each record in and publishes
    // its count, the reader waits for it, copies the record out and publishes
    // its own; each side spins (with a pause) until the other's count lets it
    // go on and never sleeps. Both sides make the byte queue's two copies and
    // trade the two counts' lines between the same processors, so the load on
    // those processors delays both alike.
    struct PlainRing
    {
        alignas(64) std::atomic<int64_t> written{0};
        alignas(64) std::atomic<int64_t> read{0};
        alignas(64) std::vector<char> bytes = std::vector<char>(1024 * 1024);
        int64_t recordSize = 0;
        int64_t records = 0;
    };

    void* WritePlainRing(void* userData)
    {
        PlainRing* ring = static_cast<PlainRing*>(userData);
        ProcessorPin pin(kWriterProcessor);
        std::vector<char> payload(static_cast<size_t>(ring->recordSize), 'q');
        const int64_t size = static_cast<int64_t>(ring->bytes.size());
        int64_t written = ring->written.load(std::memory_order_relaxed);
        for (int64_t r = 0; r < ring->records; ++r)
        {
            while (written + ring->recordSize - ring->read.load(std::memory_order_acquire) > size)
                CpuPause();
            std::memcpy(ring->bytes.data() + written % size, payload.data(), payload.size());
            written += ring->recordSize;
            ring->written.store(written, std::memory_order_release);
        }
        return nullptr;
    }

    void BM_PlainRingRecords(benchmark::State& state)
    {
        PlainRing ring;
        ring.recordSize = state.range(0);
        ring.records = kBytesPerRound / ring.recordSize;
        const int64_t size = static_cast<int64_t>(ring.bytes.size());
        std::vector<char> sink(static_cast<size_t>(ring.recordSize));
        ProcessorPin pin(kReaderProcessor);
        for (auto _ : state)
        {
            Thread writer;
            writer.Run(WritePlainRing, &ring);
            int64_t read = ring.read.load(std::memory_order_relaxed);
            for (int64_t r = 0; r < ring.records; ++r)
            {
                while (ring.written.load(std::memory_order_acquire) < read + ring.recordSize)
                    CpuPause();
                std::memcpy(sink.data(), ring.bytes.data() + read % size, sink.size());
                read += ring.recordSize;
                ring.read.store(read, std::memory_order_release);
            }
            writer.WaitForExit(false);
            benchmark::DoNotOptimize(sink.data());
        }
        state.SetBytesProcessed(state.iterations() * ring.records * ring.recordSize);
    }
    BENCHMARK(BM_PlainRingRecords)->ArgName("recordBytes")->Arg(256)->UseRealTime();

    void* WriteStreams(void* userData)
    {
        Transfer* t = static_cast<Transfer*>(userData);
        ProcessorPin pin(kWriterProcessor);
        for (int64_t r = 0; r < t->records; ++r)
            t->queue.WriteStream(t->block.data(), t->block.size(), 16, t->queue.GetHalfSize());
        return nullptr;
    }

    void BM_ByteQueueStreams(benchmark::State& state)
    {
        Transfer t;
        t.queue.Create(ThreadedByteQueue::kModeThreaded, 1024 * 1024);
        t.block.assign(static_cast<size_t>(state.range(0)), 's');
        t.records = kBytesPerRound / static_cast<int64_t>(t.block.size());
        std::vector<char> sink(t.block.size());
        ProcessorPin pin(kReaderProcessor);
        for (auto _ : state)
        {
            Thread writer;
            writer.Run(WriteStreams, &t);
            for (int64_t r = 0; r < t.records; ++r)
                t.queue.ReadStream(sink.data(), sink.size(), 16, t.queue.GetHalfSize());
            writer.WaitForExit(false);
            benchmark::DoNotOptimize(sink.data());
        }
        state.SetBytesProcessed(state.iterations() * t.records * static_cast<int64_t>(t.block.size()));
    }
    BENCHMARK(BM_ByteQueueStreams)->ArgName("blockBytes")->Arg(64 * 1024)->Arg(4 * 1024 * 1024)->UseRealTime();

    // The baseline of the streams: the same blocks copied by one thread with
    // memcpy into a ring of the same size in chunks of half the ring, and each
    // chunk copied out again into the reader's block: the two copies the
    // writer and the reader make of every byte.
    void BM_MemcpyStreams(benchmark::State& state)
    {
        const size_t blockSize = static_cast<size_t>(state.range(0));
        const int64_t blocks = kBytesPerRound / static_cast<int64_t>(blockSize);
        const size_t chunkSize = 512 * 1024;
        std::vector<char> ring(1024 * 1024);
        std::vector<char> block(blockSize, 's');
        std::vector<char> sink(blockSize);
        for (auto _ : state)
        {
            size_t position = 0;
            for (int64_t b = 0; b < blocks; ++b)
            {
                for (size_t offset = 0; offset < blockSize; offset += chunkSize)
                {
                    const size_t length = std::min(chunkSize, blockSize - offset);
                    if (position + length > ring.size())
                        position = 0;
                    std::memcpy(ring.data() + position, block.data() + offset, length);
                    benchmark::ClobberMemory();
                    std::memcpy(sink.data() + offset, ring.data() + position, length);
                    position += length;
                }
            }
            benchmark::DoNotOptimize(sink.data());
        }
        state.SetBytesProcessed(state.iterations() * blocks * static_cast<int64_t>(blockSize));
    }
    BENCHMARK(BM_MemcpyStreams)->ArgName("blockBytes")->Arg(64 * 1024)->Arg(4 * 1024 * 1024)->UseRealTime();
}
