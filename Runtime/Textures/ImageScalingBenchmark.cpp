#include "Runtime/Textures/Image.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kScalingSourceSize = 2048;

void FillScalingSource(ImageRef& image)
{
    uint32_t seed = 7u;
    const size_t bytes = static_cast<size_t>(image.GetRowBytes()) * image.GetHeight();
    for (size_t i = 0; i < bytes; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        image.GetImageData()[i] = static_cast<uint8_t>(seed >> 24);
    }
}

// A 2048 x 2048 RGBA32 image scaled to the size given (half size, or up by a
// quarter) with the mode given: 2 is fixed-point bilinear, 3 stb_image_resize.
void BM_ImageScaling_RGBA32(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    ImageBuffer source(kScalingSourceSize, kScalingSourceSize, kTexFormatRGBA32);
    FillScalingSource(source);
    ImageBuffer destination(size, size, kTexFormatRGBA32);
    for (auto _ : state)
    {
        destination.ConvertInto(source, mode);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(size) * size);
}
BENCHMARK(BM_ImageScaling_RGBA32)
    ->ArgNames({"mode", "size"})
    ->Args({kImageBlitBilinear, 1024})
    ->Args({kImageBlitResample, 1024})
    ->Args({kImageBlitBilinear, 2560})
    ->Args({kImageBlitResample, 2560})
    ->Unit(benchmark::kMillisecond);

// The same shrink of an RGB565 image, which both modes convert through a
// working or intermediate format.
void BM_ImageScaling_RGB565Half(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    ImageBuffer source(kScalingSourceSize, kScalingSourceSize, kTexFormatRGB565);
    FillScalingSource(source);
    ImageBuffer destination(kScalingSourceSize / 2, kScalingSourceSize / 2, kTexFormatRGB565);
    for (auto _ : state)
    {
        destination.ConvertInto(source, mode);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ImageScaling_RGB565Half)->ArgName("mode")->Arg(kImageBlitBilinear)->Arg(kImageBlitResample)->Unit(benchmark::kMillisecond);
}  // namespace
