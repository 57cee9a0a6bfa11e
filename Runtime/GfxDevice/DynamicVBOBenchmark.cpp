/*
 * Times a frame of chunk traffic through the dynamic VBO and compares it with the same bytes
 * written straight to memory. Both benchmarks share one fill routine and one byte formula, so the
 * gap in throughput is the cost of reserving, releasing and drawing chunks.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
enum { kBenchmarkChunks = 1000, kBenchmarkStride = 24, kBenchmarkVertices = 64, kBenchmarkIndices = 96 };

// Indices wrap at the vertex count: 96 indices over 64 vertices run 0 to 63, then 0 to 31, so none
// points past the chunk.
void FillBenchmarkChunk(void* vertices, void* indices)
{
    std::memset(vertices, 0x3F, kBenchmarkStride * kBenchmarkVertices);
    uint16_t* out = static_cast<uint16_t*>(indices);
    for (int i = 0; i < kBenchmarkIndices; ++i)
        out[i] = (uint16_t)(i % kBenchmarkVertices);
}

// 1,000 chunks a frame through the dynamic VBO of the null device.
void BM_DynamicVBOChunksOnTheNullDevice(benchmark::State& state)
{
    // Declared before the VBO, so it is destroyed after it; the VBO's destructor still frees
    // buffers through it.
    NullGfxDevice device;
    GenericDynamicVBO vbo(device, 2, 0x400000, 0x10000);
    const ShaderChannelBindings bindings;
    for (auto _ : state)
    {
        for (int i = 0; i < kBenchmarkChunks; ++i)
        {
            DynamicVBOChunkHandle chunk;
            if (!vbo.GetChunk(kBenchmarkStride, kBenchmarkVertices, kBenchmarkIndices, 0, chunk))
                continue;
            FillBenchmarkChunk(chunk.vertexData, chunk.indexData);
            vbo.ReleaseChunk(chunk, kBenchmarkVertices, kBenchmarkIndices);
            vbo.DrawChunk(chunk, bindings, 1, nullptr, nullptr, 0);
        }
        // AdvanceFrame returns the number of the frame that just ended, whose parity picks the
        // record table to clear.
        vbo.EndFrame(DynamicVBO::AdvanceFrame());
    }
    // 1,000 * (1,536 + 192) = 1,728,000 bytes an iteration.
    state.SetBytesProcessed(state.iterations() * kBenchmarkChunks *
                            (kBenchmarkStride * kBenchmarkVertices + 2 * kBenchmarkIndices));
}
BENCHMARK(BM_DynamicVBOChunksOnTheNullDevice);

// The same bytes written into plain arrays: the floor the VBO is measured
// against.
void BM_SameBytesIntoAPlainArray(benchmark::State& state)
{
    std::vector<uint8_t> vertices((size_t)kBenchmarkChunks * kBenchmarkStride * kBenchmarkVertices);
    std::vector<uint16_t> indices((size_t)kBenchmarkChunks * kBenchmarkIndices);
    for (auto _ : state)
    {
        for (int i = 0; i < kBenchmarkChunks; ++i)
            FillBenchmarkChunk(vertices.data() + (size_t)i * kBenchmarkStride * kBenchmarkVertices,
                               indices.data() + (size_t)i * kBenchmarkIndices);
        // Keeps the compiler from dropping writes that nothing reads.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetBytesProcessed(state.iterations() * kBenchmarkChunks *
                            (kBenchmarkStride * kBenchmarkVertices + 2 * kBenchmarkIndices));
}
BENCHMARK(BM_SameBytesIntoAPlainArray);
}  // namespace
