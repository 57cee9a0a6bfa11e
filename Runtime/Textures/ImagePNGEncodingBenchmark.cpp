#include "Runtime/Textures/ImagePNGEncoding.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include "Runtime/Textures/Image.h"

namespace
{
constexpr int kShotSize = 1024;

// A screenshot-like RGB24 frame: smooth gradients with some texture noise,
// which compresses like rendered frames do (neither flat nor random).
void FillScreenshotLike(ImageBuffer& image)
{
    uint32_t seed = 9u;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 29);
            row[x * 3 + 0] = static_cast<uint8_t>((x / 4 + noise) & 0xFF);
            row[x * 3 + 1] = static_cast<uint8_t>((y / 4 + noise) & 0xFF);
            row[x * 3 + 2] = static_cast<uint8_t>(((x ^ y) / 16) & 0xFF);
        }
    }
}

// A 1024 x 1024 RGB24 screenshot encoded at zlib level state.range(0): the
// engine uses 1; 6 is zlib's default.
void BM_PNGEncoding_Screenshot1024(benchmark::State& state)
{
    ImageBuffer image(kShotSize, kShotSize, kTexFormatRGB24);
    FillScreenshotLike(image);
    const int level = static_cast<int>(state.range(0));
    size_t encodedSize = 0;
    for (auto _ : state)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if (!EncodeImageToPNGAtLevel(image, bytes, level))
        {
            state.SkipWithError("encoding failed");
            break;
        }
        encodedSize = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(encodedSize);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kShotSize) * kShotSize * 3);
}
BENCHMARK(BM_PNGEncoding_Screenshot1024)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);
}  // namespace
