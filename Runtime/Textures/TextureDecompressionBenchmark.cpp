#include "Runtime/Textures/TextureDecompression.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kDecodeSize = 1024;

// Random blocks: every ETC2 mode appears, as in real data, in proportions
// set by the bits.
std::vector<uint8_t> RandomETCBlocks(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    uint32_t seed = 45u;
    for (uint8_t& b : data)
    {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return data;
}

// A 1024 x 1024 ETC2 RGBA image (EAC alpha and colour blocks) into RGBA32.
void BM_TextureDecompression_ETC2RGBA1024(benchmark::State& state)
{
    const std::vector<uint8_t> source =
        RandomETCBlocks(GetSoftwareDecodeSourceSize(kTexFormatETC2_RGBA8, kDecodeSize, kDecodeSize));
    std::vector<uint8_t> destination(static_cast<size_t>(kDecodeSize) * kDecodeSize * 4);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(kTexFormatETC2_RGBA8, kDecodeSize, kDecodeSize, source.data(), source.size(),
                                      kDecodeSize, kDecodeSize, destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(destination.size()));
}
BENCHMARK(BM_TextureDecompression_ETC2RGBA1024)->Unit(benchmark::kMillisecond);

// The floor: memcpy of the decoded image's bytes.
void BM_TextureDecompression_MemcpyOfTheOutput(benchmark::State& state)
{
    const std::vector<uint8_t> source = RandomETCBlocks(static_cast<size_t>(kDecodeSize) * kDecodeSize * 4);
    std::vector<uint8_t> destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(destination.size()));
}
BENCHMARK(BM_TextureDecompression_MemcpyOfTheOutput)->Unit(benchmark::kMillisecond);
}  // namespace
