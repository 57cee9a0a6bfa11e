/*
 * Times whole-image conversions of a 2048 x 2048 RGB565 source against a plain memcpy of the same
 * source bytes. Images are allocated and filled before the timed loop, so only the conversion or
 * copy is measured. All three benchmarks report throughput in source bytes, two per pixel, which
 * keeps their rates comparable although the destinations hold two, three or four bytes per pixel.
 */
#include "Runtime/Textures/Image.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
constexpr int kImageSize = 2048;

void FillImageBytes(ImageRef& image)
{
    // The fixed seed gives the same input on every run. Only the top byte of each step is used,
    // because the low bits of such a sequence modulo 2^32 repeat after short periods.
    uint32_t seed = 44u;
    const size_t bytes = static_cast<size_t>(image.GetRowBytes()) * image.GetHeight();
    for (size_t i = 0; i < bytes; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        image.GetImageData()[i] = static_cast<uint8_t>(seed >> 24);
    }
}

// A 2048 x 2048 RGB565 image into RGB24: one direct row converter per row.
void BM_ImageConversion_RGB565ToRGB24(benchmark::State& state)
{
    ImageBuffer source(kImageSize, kImageSize, kTexFormatRGB565);
    FillImageBytes(source);
    ImageBuffer destination(kImageSize, kImageSize, kTexFormatRGB24);
    for (auto _ : state)
    {
        destination.ConvertInto(source, kImageBlitCopy);
        // Makes the compiler assume that memory is read here, so it cannot drop the destination
        // writes as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageSize) * kImageSize * 2);
}
BENCHMARK(BM_ImageConversion_RGB565ToRGB24)->Unit(benchmark::kMillisecond);

// The floor: memcpy of the source's bytes.
void BM_ImageConversion_MemcpySameBytes(benchmark::State& state)
{
    ImageBuffer source(kImageSize, kImageSize, kTexFormatRGB565);
    FillImageBytes(source);
    ImageBuffer destination(kImageSize, kImageSize, kTexFormatRGB565);
    const size_t bytes = static_cast<size_t>(kImageSize) * kImageSize * 2;
    for (auto _ : state)
    {
        std::memcpy(destination.GetImageData(), source.GetImageData(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ImageConversion_MemcpySameBytes)->Unit(benchmark::kMillisecond);

// A chained pair (RGB565 into RGBA32 through ARGB32) for comparison.
void BM_ImageConversion_RGB565ToRGBA32Chained(benchmark::State& state)
{
    ImageBuffer source(kImageSize, kImageSize, kTexFormatRGB565);
    FillImageBytes(source);
    ImageBuffer destination(kImageSize, kImageSize, kTexFormatRGBA32);
    for (auto _ : state)
    {
        destination.ConvertInto(source, kImageBlitCopy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageSize) * kImageSize * 2);
}
BENCHMARK(BM_ImageConversion_RGB565ToRGBA32Chained)->Unit(benchmark::kMillisecond);
}  // namespace
