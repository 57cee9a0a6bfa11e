/*
 * Times VertexData::CopyChannels on a store of float positions and float colours whose destination
 * keeps the positions and takes the colours as bytes. A second benchmark runs memcpy over a source
 * filled the same way, as the floor to compare with. Both take their input from one fill function
 * and report source bytes, so their throughput figures can be set side by side. Stores are built
 * before the timed loops, which leaves allocation out of the result.
 */
#include "Runtime/Meshes/VertexData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

// Converting a mesh's colours from floats to bytes (positions copied as
// whole floats) against a plain copy of the same source bytes. Argument 0:
// colours inside [0, 1]; 1: about a quarter of them outside, which costs
// the clamps their branch prediction.

namespace
{
constexpr uint32_t kBenchmarkVertexCount = 100000;

void FillSourceVertices(VertexData& source, bool outOfRange)
{
    ChannelFormat formats[kShaderChannelCount] = {};
    formats[kShaderChannelVertex] = {static_cast<uint8_t>(VertexChannelFormat::Float), 3};
    formats[kShaderChannelColor] = {static_cast<uint8_t>(VertexChannelFormat::Float), 4};
    const uint32_t mask = ShaderChannelMask(kShaderChannelVertex) | ShaderChannelMask(kShaderChannelColor);
    const uint32_t streams[kMaxVertexStreams] = {mask, 0, 0, 0};
    source.Resize(kBenchmarkVertexCount, mask, kShaderChannelsAll, streams, formats);
    std::mt19937 rng(7);
    // The wide range spans 1.4, of which 0.4 lies outside [0, 1], so about 29% of the values need
    // a clamp.
    std::uniform_real_distribution<float> dist(outOfRange ? -0.2f : 0.0f, outOfRange ? 1.2f : 1.0f);
    for (uint32_t i = 0; i + 4 <= source.GetDataSize(); i += 4)
    {
        const float value = dist(rng);
        std::memcpy(source.GetDataPtr() + i, &value, 4);
    }
}

void BM_ConvertFloatColorsToBytes(benchmark::State& state)
{
    VertexData source;
    FillSourceVertices(source, state.range(0) != 0);
    ChannelFormat formats[kShaderChannelCount];
    source.GetChannelFormats(formats);
    formats[kShaderChannelColor] = {static_cast<uint8_t>(VertexChannelFormat::Color), 4};
    uint32_t streams[kMaxVertexStreams];
    source.GetStreamMasks(streams);
    VertexData destination;
    // Removing every channel does not drop the ones being set; they are laid out anew with these
    // formats. A vertex shrinks from 12 + 16 = 28 bytes to 12 + 4 = 16.
    destination.Resize(kBenchmarkVertexCount, source.GetChannelMask(), kShaderChannelsAll, streams, formats);
    for (auto _ : state)
    {
        VertexData::CopyChannels(kBenchmarkVertexCount, source.GetChannelMask(), source, destination);
        benchmark::DoNotOptimize(destination.GetDataPtr());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBenchmarkVertexCount);
    // Counts the 28-byte source vertices, not the 16-byte results, to match the plain copy.
    state.SetBytesProcessed(state.iterations() * source.GetDataSize());
}
BENCHMARK(BM_ConvertFloatColorsToBytes)->Arg(0)->Arg(1);

void BM_CopySameVertexBytes(benchmark::State& state)
{
    VertexData source;
    FillSourceVertices(source, false);
    std::vector<uint8_t> destination(source.GetDataSize());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.GetDataPtr(), source.GetDataSize());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBenchmarkVertexCount);
    state.SetBytesProcessed(state.iterations() * source.GetDataSize());
}
BENCHMARK(BM_CopySameVertexBytes);
}  // namespace
