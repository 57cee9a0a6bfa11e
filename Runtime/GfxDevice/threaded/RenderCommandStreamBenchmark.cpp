// Throughput of the render command stream: matrix commands (the id and a
// 64-byte block, the commonest command of a frame) written by the client's
// unit writer into the 8 MiB main stream while a reader thread takes every
// unit as the render thread does; against the same units copied by one
// thread with memcpy into a buffer of the ring's size.
//
// Writer and reader are kept on two fixed processors (as the byte queue's
// benchmark does), so that runs compare like with like.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedByteQueue.h"
#include "Runtime/GfxDevice/threaded/RenderCommandStream.h"
#include "Runtime/GfxDevice/threaded/RenderCommandWriters.h"

namespace
{
const int64_t kBytesPerRound = 16 * 1024 * 1024;
const int64_t kCommandBytes = 4 + 64;
const int64_t kCommandsPerRound = kBytesPerRound / kCommandBytes;
// The client publishes at draws; one in this many commands is a draw.
const int64_t kCommandsPerPublish = 16;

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

const float kMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1};

struct Stream
{
    ThreadedByteQueue queue;
};

void* WriteCommands(void* userData)
{
    Stream* stream = static_cast<Stream*>(userData);
    ProcessorPin pin(1);
    RenderCommandWriter writer(&stream->queue);
    for (int64_t c = 0; c < kCommandsPerRound; ++c)
    {
        RenderCommandWrite::Matrix(writer, kRenderCmd_SetModelMatrix, kMatrix);
        if (c % kCommandsPerPublish == kCommandsPerPublish - 1)
            writer.Publish();
    }
    writer.Publish();
    return nullptr;
}

void BM_CommandStream_MatrixCommandsThroughTheRing(benchmark::State& state)
{
    Stream stream;
    stream.queue.Create(ThreadedByteQueue::kModeThreaded, kMainStreamCapacity);
    RenderCommandReader reader(&stream.queue);
    float sink[16];
    ProcessorPin pin(0);
    for (auto _ : state)
    {
        Thread writer;
        writer.Run(WriteCommands, &stream);
        for (int64_t c = 0; c < kCommandsPerRound; ++c)
        {
            const uint32_t id = reader.U32();
            const void* block = reader.Unit(64, 4);
            std::memcpy(sink, block, sizeof(sink));
            benchmark::DoNotOptimize(id);
            reader.ReleaseAtBoundary();
        }
        reader.Release();
        writer.WaitForExit(false);
        benchmark::DoNotOptimize(sink);
    }
    state.SetBytesProcessed(state.iterations() * kCommandsPerRound * kCommandBytes);
}
BENCHMARK(BM_CommandStream_MatrixCommandsThroughTheRing)->UseRealTime();

// The baseline: the same units (a 4-byte id and a 64-byte block per
// command) copied into a buffer of the ring's size by one thread.
void BM_CommandStream_MemcpyOfTheSameUnits(benchmark::State& state)
{
    std::vector<char> ring(kMainStreamCapacity);
    for (auto _ : state)
    {
        size_t position = 0;
        for (int64_t c = 0; c < kCommandsPerRound; ++c)
        {
            if (position + kCommandBytes > ring.size())
                position = 0;
            const uint32_t id = kRenderCmd_SetModelMatrix;
            std::memcpy(ring.data() + position, &id, 4);
            std::memcpy(ring.data() + position + 4, kMatrix, 64);
            position += kCommandBytes;
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(ring.data());
    }
    state.SetBytesProcessed(state.iterations() * kCommandsPerRound * kCommandBytes);
}
BENCHMARK(BM_CommandStream_MemcpyOfTheSameUnits)->UseRealTime();
}  // namespace
