/*
 * Times the batch vertex transform on the same random input, so that the figures of its kernels
 * can be compared. Each benchmark builds its own BatchBenchmarkData before the timed loop, makes
 * one call over 300 vertices per iteration and reports the rate in vertices. Three of them
 * describe the same source layout; the fourth passes no normal, tangent or copy source and asks
 * for the defaults instead, so it writes 52 bytes a vertex rather than 36.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/TransformBatchVertices.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

// Batch vertex transform of 300 vertices (the largest mesh that batches) of
// position, normal, colour and one uv (36 bytes, 3 copied words): the fast
// vectorised kernel, the general kernel the routine takes with default
// flags or odd layouts, and the scalar reference kernel of the fast path.

namespace
{
constexpr uint32_t kBatchBenchmarkVertices = 300;
constexpr uint32_t kBatchBenchmarkStride = 36;

struct BatchBenchmarkData
{
    // The fixed seed gives each benchmark the same vertices and matrix. The output has 64 bytes a
    // vertex, enough for the largest vertex written here: 12 position + 12 normal + 4 colour + 8
    // uv + 16 tangent = 52.
    BatchBenchmarkData() : source(kBatchBenchmarkVertices * kBatchBenchmarkStride + 16), out(kBatchBenchmarkVertices * 64)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(-10.0f, 10.0f);
        // The colour and uv words are random floats as well; they are copied as raw words, so
        // their values do not matter.
        for (size_t i = 0; i + 4 <= source.size(); i += 4)
        {
            const float f = value(random);
            std::memcpy(&source[i], &f, 4);
        }
        for (int i = 0; i < 16; ++i)
            matrix.m_Data[i] = value(random);
    }
    std::vector<uint8_t> source;
    std::vector<uint8_t> out;
    Matrix4x4f matrix;
};

void BM_TransformBatchVerticesFast(benchmark::State& state)
{
    BatchBenchmarkData data;
    for (auto _ : state)
    {
        // Normal at 12, copied block at 24, no tangent: 12 + 12 + 12 = 36 bytes without gaps and
        // no flags, which fits the fast kernel of kind 1 with 3 words.
        uint8_t* end = TransformBatchVertices(data.out.data(), data.matrix, kBatchBenchmarkVertices, data.source.data(),
                                              12, -1, kBatchBenchmarkStride, data.source.data() + 24,
                                              MakeTransformBatchCopyDesc(12, kBatchBenchmarkStride), 0);
        // Uses the returned cursor, so that the compiler cannot treat the result as dead.
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(state.iterations() * kBatchBenchmarkVertices);
}
BENCHMARK(BM_TransformBatchVerticesFast);

void BM_TransformBatchVerticesGeneral(benchmark::State& state)
{
    BatchBenchmarkData data;
    for (auto _ : state)
    {
        // The arguments equal those of the fast benchmark, so the difference between the two is
        // the kernel alone.
        uint8_t* end = TransformBatchVerticesGeneral(data.out.data(), data.matrix, kBatchBenchmarkVertices,
                                                     data.source.data(), 12, -1, kBatchBenchmarkStride,
                                                     data.source.data() + 24,
                                                     MakeTransformBatchCopyDesc(12, kBatchBenchmarkStride), 0);
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(state.iterations() * kBatchBenchmarkVertices);
}
BENCHMARK(BM_TransformBatchVerticesGeneral);

// The general kernel with every default written (a batch that needs
// channels the mesh lacks).
void BM_TransformBatchVerticesGeneralDefaults(benchmark::State& state)
{
    BatchBenchmarkData data;
    for (auto _ : state)
    {
        // Calls the ordinary entry point: the default flags alone already rule out the fast
        // kernels.
        uint8_t* end = TransformBatchVertices(data.out.data(), data.matrix, kBatchBenchmarkVertices, data.source.data(),
                                              -1, -1, kBatchBenchmarkStride, nullptr, 0, kTransformBatchDefaultMask);
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(state.iterations() * kBatchBenchmarkVertices);
}
BENCHMARK(BM_TransformBatchVerticesGeneralDefaults);

void BM_TransformBatchVerticesScalarReference(benchmark::State& state)
{
    BatchBenchmarkData data;
    for (auto _ : state)
    {
        uint8_t* end = TransformBatchVerticesScalar(data.out.data(), data.matrix, kBatchBenchmarkVertices,
                                                    data.source.data(), 12, -1, kBatchBenchmarkStride,
                                                    data.source.data() + 24,
                                                    MakeTransformBatchCopyDesc(12, kBatchBenchmarkStride), 0);
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(state.iterations() * kBatchBenchmarkVertices);
}
BENCHMARK(BM_TransformBatchVerticesScalarReference);
}  // namespace
