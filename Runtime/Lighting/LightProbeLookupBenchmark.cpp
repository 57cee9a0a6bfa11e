// The tetrahedral walk on a grid of 8 x 8 x 8 cubes (3,072 inner cells and
// their hull): queries along a smooth path started from the previous
// result, against the same queries started from a random cell.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Testing/LightingTestSupport.h"

namespace
{
// Cubes per axis, so there are 9 points per axis and 729 in all.
const int kGrid = 8;

const LightProbeData& GridProbes()
{
    // Built on the first call and shared by both benchmarks; each fetches it before its timed
    // loop, so building is not measured.
    static LightProbeData* data = [] {
        std::vector<Vector3f> points;
        for (int z = 0; z <= kGrid; ++z)
            for (int y = 0; y <= kGrid; ++y)
                for (int x = 0; x <= kGrid; ++x)
                    points.push_back(Vector3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
        // Must match the order in which the points were pushed, x fastest: at(1, 2, 3) = (3 * 9 +
        // 2) * 9 + 1 = 262.
        auto at = [](int x, int y, int z) { return (z * (kGrid + 1) + y) * (kGrid + 1) + x; };
        // Each row is one order of stepping along the three axes from corner 0 to corner 7. {1, 2,
        // 4} gives corners 0, 1, 3, 7. The six orders fill the cube, and neighbouring cubes split
        // their shared face along the same diagonal.
        const int axes[6][3] = {{1, 2, 4}, {1, 4, 2}, {2, 1, 4}, {2, 4, 1}, {4, 1, 2}, {4, 2, 1}};
        std::vector<std::array<int, 4>> inner;
        for (int z = 0; z < kGrid; ++z)
            for (int y = 0; y < kGrid; ++y)
                for (int x = 0; x < kGrid; ++x)
                {
                    auto corner = [&](int bits) { return at(x + (bits & 1), y + ((bits >> 1) & 1), z + ((bits >> 2) & 1)); };
                    for (const auto& order : axes)
                        inner.push_back({corner(0), corner(order[0]), corner(order[0] | order[1]), corner(7)});
                }
        LightProbeData* built = new LightProbeData();
        lightingtest::BuildTetrahedralization(points, inner, *built);
        return built;
    }();
    return *data;
}

// A smooth path through the grid and slightly beyond it.
std::vector<Vector3f> PathPoints()
{
    std::vector<Vector3f> points;
    for (int i = 0; i < 4096; ++i)
    {
        const float s = i * 0.01f;
        // x runs from -0.5 to 8.5 and leaves the grid at both ends; y and z stay within it.
        // Successive points are less than 0.06 apart.
        points.push_back(Vector3f(4.0f + 4.5f * std::sin(s), 4.0f + 3.0f * std::cos(0.7f * s), 4.0f + 3.5f * std::sin(0.3f * s)));
    }
    return points;
}

void BM_WalkFromPreviousCell(benchmark::State& state)
{
    const LightProbeData& data = GridProbes();
    const std::vector<Vector3f> points = PathPoints();
    // Lives outside the loop, so each walk starts where the last one ended.
    int32_t cell = 0;
    Vector4f weights;
    float t = 0;
    size_t i = 0;
    for (auto _ : state)
    {
        data.FindTetrahedron(points[i], cell, weights, t);
        benchmark::DoNotOptimize(weights);
        i = (i + 1) % points.size();
    }
}
BENCHMARK(BM_WalkFromPreviousCell);

void BM_WalkFromRandomCell(benchmark::State& state)
{
    const LightProbeData& data = GridProbes();
    const std::vector<Vector3f> points = PathPoints();
    // The fixed seed repeats the same starts in every run, and drawing them up front keeps the
    // generator out of the timing.
    std::mt19937 random(3);
    std::vector<int32_t> starts;
    for (size_t k = 0; k < points.size(); ++k)
        starts.push_back(static_cast<int32_t>(random() % data.m_Tetrahedralization.m_Tetrahedra.size()));
    Vector4f weights;
    float t = 0;
    size_t i = 0;
    for (auto _ : state)
    {
        // A copy, because the walk overwrites the index with its result.
        int32_t cell = starts[i];
        data.FindTetrahedron(points[i], cell, weights, t);
        benchmark::DoNotOptimize(weights);
        i = (i + 1) % points.size();
    }
}
BENCHMARK(BM_WalkFromRandomCell);
}  // namespace
