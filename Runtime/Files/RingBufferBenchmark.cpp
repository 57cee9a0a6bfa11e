// Throughput of the ring-buffer memory file between a producer thread (a
// download being written) and a consumer thread (the converter reading and
// releasing behind itself), with the default four-block limit and unbounded.
// The producer's write size varies; the consumer reads 16 KiB at a time (a
// consumer asking for more than three blocks at once would wait for a block
// the bounded producer can never get).
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/MemoryFileData.h"

namespace
{
    const uint64_t kBytesPerRound = 32 * 1024 * 1024;

    struct Producer
    {
        RingBufferMemoryFileData* ring = nullptr;
        size_t chunkSize = 0;
    };

    void* Produce(void* userData)
    {
        Producer* p = static_cast<Producer*>(userData);
        std::vector<uint8_t> chunk(p->chunkSize, 0x5A);
        uint64_t written = 0;
        while (written < kBytesPerRound)
        {
            const uint64_t size = std::min<uint64_t>(chunk.size(), kBytesPerRound - written);
            const uint64_t stored = p->ring->Write(0, size, chunk.data());
            if (stored == 0)
                break;
            written += stored;
        }
        p->ring->EndOfStream();
        return nullptr;
    }

    void RunRound(benchmark::State& state, bool bounded)
    {
        const size_t chunkSize = size_t(state.range(0));
        std::vector<uint8_t> sink(16 * 1024);
        for (auto _ : state)
        {
            RingBufferMemoryFileData* ring = QUARN_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile);
            ring->SetUnbounded(!bounded);
            Producer producer{ring, chunkSize};
            Thread thread;
            thread.Run(Produce, &producer);

            uint64_t position = 0;
            for (;;)
            {
                const uint64_t got = ring->Read(position, sink.size(), sink.data());
                position += got;
                ring->ReleaseBefore(position);
                if (got < sink.size())
                    break;
            }
            thread.WaitForExit(false);
            benchmark::DoNotOptimize(sink.data());
            ring->ReleaseData();
            if (position != kBytesPerRound)
            {
                state.SkipWithError("stream arrived short");
                break;
            }
        }
        state.SetBytesProcessed(int64_t(state.iterations() * kBytesPerRound));
    }

    void BM_RingBufferBounded(benchmark::State& state) { RunRound(state, true); }
    void BM_RingBufferUnbounded(benchmark::State& state) { RunRound(state, false); }

    BENCHMARK(BM_RingBufferBounded)->ArgName("writeBytes")->Arg(4096)->Arg(32768)->Arg(100000)->UseRealTime();
    BENCHMARK(BM_RingBufferUnbounded)->ArgName("writeBytes")->Arg(4096)->Arg(32768)->Arg(100000)->UseRealTime();
}
