// Throughput of the threaded byte queue between a writer thread and a reader
// thread, for small records (command-stream traffic) and for large blocks
// passed as streams.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedByteQueue.h"

namespace
{
    const int64_t kBytesPerRound = 16 * 1024 * 1024;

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

    // The baseline: the same records copied into a ring of the same size by
    // one thread with memcpy, the copy the writer side makes for each record.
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
    BENCHMARK(BM_MemcpyRecords)->ArgName("recordBytes")->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

    void* WriteStreams(void* userData)
    {
        Transfer* t = static_cast<Transfer*>(userData);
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
}
