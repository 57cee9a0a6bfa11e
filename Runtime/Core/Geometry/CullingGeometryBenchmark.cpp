/*
 * Times the plane-by-plane and the four-wide box test over the same boxes and planes, so that
 * their throughput can be compared. Both loops read one scene that is built on the first request
 * and only read afterwards. Each pass counts the boxes that survive and hands the count to
 * DoNotOptimize, which keeps the compiler from dropping the work.
 */
#include "Runtime/Core/Geometry/CullingGeometry.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
enum { kCullingBoxCount = 100000, kCullingPlaneCount = 6 };

struct CullingScene
{
    std::vector<AABB> boxes;
    Plane planes[kCullingPlaneCount];
    OptimizedPlaneGroup groups[2];
    int padded = 0;

    CullingScene()
    {
        // The constant seed gives the same boxes on every run of a build, so timings stay
        // comparable.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(-50.0f, 50.0f);
        std::uniform_real_distribution<float> size(0.1f, 3.0f);
        for (int i = 0; i < kCullingBoxCount; ++i)
            boxes.push_back(AABB(Vector3f(position(random), position(random), position(random)),
                                 Vector3f(size(random), size(random), size(random))));
        // A box-shaped frustum of half size 20.
        const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        // Normals point inwards: the second plane keeps x <= 20, since -x + 20 >= 0 there.
        for (int i = 0; i < kCullingPlaneCount; ++i)
            planes[i] = Plane{Vector3f(normals[i][0], normals[i][1], normals[i][2]), 20.0f};
        // Six planes pad to eight, which fills both groups exactly.
        padded = PrepareOptimizedPlanes(planes, kCullingPlaneCount, groups);
    }
};

const CullingScene& GetCullingScene()
{
    static const CullingScene scene;
    return scene;
}

void BM_PlainPlaneTests(benchmark::State& state)
{
    const CullingScene& scene = GetCullingScene();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : scene.boxes)
            visible += IntersectAABBPlanes(box, scene.planes, kCullingPlaneCount) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kCullingBoxCount);
}
BENCHMARK(BM_PlainPlaneTests);

void BM_FourWidePlaneTests(benchmark::State& state)
{
    const CullingScene& scene = GetCullingScene();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : scene.boxes)
            visible += IntersectAABBOptimizedPlanes(box, scene.groups, scene.padded) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kCullingBoxCount);
}
BENCHMARK(BM_FourWidePlaneTests);
}  // namespace
