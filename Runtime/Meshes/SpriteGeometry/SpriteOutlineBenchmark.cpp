/*
 * Times the outline code on one synthetic image that both benchmarks share. The first traces
 * contours from freshly built grids until none is left; the second runs generation and
 * triangulation end to end and reports the triangle count beside the time. Both make a new
 * generator in each iteration, since tracing uses up the working grid and a second pass over it
 * would find nothing.
 */
#include "Runtime/Meshes/SpriteGeometry/SpriteOutline.h"
#include "Runtime/Meshes/SpriteGeometry/SpriteOutlineTriangulation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/Math/Color.h"

// The outline of a 256 x 256 sprite with holes: tracing alone (grids and
// contours) against tracing, simplification and triangulation together, as
// the sprite code runs them for a tight mesh: alpha tolerance 0, holes on,
// extrude 1, and the generator's detail 0.25 (a user detail of 0.75) or
// automatic detail.

namespace
{
const int kOutlineBenchmarkSize = 256;

// A wavy disc with three round holes and a few specks around it.
const std::vector<ColorRGBA32>& OutlineBenchmarkPixels()
{
    // A function-local static, built on the first call, which both benchmarks make before their
    // timed loop.
    static const std::vector<ColorRGBA32> pixels = [] {
        std::vector<ColorRGBA32> result(static_cast<size_t>(kOutlineBenchmarkSize) * kOutlineBenchmarkSize);
        for (int y = 0; y < kOutlineBenchmarkSize; ++y)
        {
            for (int x = 0; x < kOutlineBenchmarkSize; ++x)
            {
                const double dx = x + 0.5 - 128.0, dy = y + 0.5 - 128.0;
                // Nine waves take the radius from 88 to 112, so the disc stays clear of the image
                // border, 128 from the centre.
                const double radius = 100.0 + 12.0 * std::sin(9.0 * std::atan2(dy, dx));
                bool solid = dx * dx + dy * dy <= radius * radius;
                // Offset from the centre and radius; the farthest reach, 50 + 26 = 76, is below
                // 88, so the holes stay enclosed.
                const double holes[3][3] = {{-40, -30, 22}, {45, -10, 18}, {0, 50, 26}};
                for (const auto& h : holes)
                {
                    const double hx = dx - h[0], hy = dy - h[1];
                    if (hx * hx + hy * hy <= h[2] * h[2])
                        solid = false;
                }
                // Runs after the holes, so specks land inside them too: (77, 87) lies in the first
                // hole.
                if ((x % 37 == 3 && y % 41 == 5) || (x % 53 == 7 && y % 29 == 11))
                    solid = true;
                result[static_cast<size_t>(y) * kOutlineBenchmarkSize + x] = ColorRGBA32(90, 60, 30, solid ? 255 : 0);
            }
        }
        return result;
    }();
    return pixels;
}

void BM_SpriteOutlineTracing(benchmark::State& state)
{
    const std::vector<ColorRGBA32>& pixels = OutlineBenchmarkPixels();
    dynamic_array<Vector2f> points(kMemTempAlloc);
    for (auto _ : state)
    {
        OutlineGenerator generator;
        generator.BuildGrids(pixels.data(), kOutlineBenchmarkSize, kOutlineBenchmarkSize, 0, 1);
        int kind = 0;
        float area = 0.0f;
        size_t traced = 0;
        while (generator.TraceNextContour(points, kind, area))
            traced += points.size();
        benchmark::DoNotOptimize(traced);
    }
}
BENCHMARK(BM_SpriteOutlineTracing)->Unit(benchmark::kMillisecond);

void BM_SpriteOutlineTracingSimplificationAndTriangulation(benchmark::State& state)
{
    const std::vector<ColorRGBA32>& pixels = OutlineBenchmarkPixels();
    // The argument is in percent, as benchmark arguments are integers: 25 becomes 0.25, and a
    // negative one asks for automatic detail.
    const float detail = state.range(0) < 0 ? -1.0f : static_cast<float>(state.range(0)) / 100.0f;
    dynamic_array<Vector2f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    for (auto _ : state)
    {
        OutlineGenerator generator;
        generator.Generate(pixels.data(), kOutlineBenchmarkSize, kOutlineBenchmarkSize, 0, true, 1, 1, detail);
        TriangulateOutlinePaths(generator.GetPaths(), positions, indices, true);
        benchmark::DoNotOptimize(indices.data());
    }
    // Read from the last iteration's indices; the input is the same in each one.
    state.counters["triangles"] = static_cast<double>(indices.size() / 3);
}
BENCHMARK(BM_SpriteOutlineTracingSimplificationAndTriangulation)->Arg(25)->Arg(-1)->Unit(benchmark::kMillisecond);
}
