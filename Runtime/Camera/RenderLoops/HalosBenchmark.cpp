// The strips of 1,000 halos written by geometry jobs of 64 halos each on the
// global job queue against the same 21,000 vertices written on one thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/Camera/RenderLoops/Halos.h"
#include "Runtime/Core/Jobs/JobQueue.h"

namespace
{
// At 64 halos to a job this count makes fifteen full jobs and a last one of 40.
const uint32_t kHaloBenchCount = 1000;

struct HaloBenchScene
{
    HaloBenchScene() : halos(kHaloBenchCount), depths(kHaloBenchCount), vertices(kHaloBenchCount * kHaloVerticesPerHalo)
    {
        for (uint32_t i = 0; i < kHaloBenchCount; ++i)
        {
            // A grid of 40 columns and 25 rows: i = 999 lands at x 19, y 12. The depth of -30 fits
            // this z for a camera at the origin and lies far beyond two radii of the largest halo
            // (1.1), so the near fade darkens nothing.
            halos[i].position = Vector3f(static_cast<float>(i % 40) - 20.0f, static_cast<float>(i / 40) - 12.0f, 30.0f);
            halos[i].size = 0.5f + static_cast<float>(i % 7) * 0.1f;
            halos[i].color = ColorRGBA32(255, 200, 64, 255);
            depths[i] = -30.0f;
        }
    }
    std::vector<HaloRecord> halos;
    std::vector<float> depths;
    std::vector<HaloVertex> vertices;
};

HaloBenchScene& GetHaloBenchScene()
{
    // Built on the first call, which both benchmarks make before their timing loop.
    static HaloBenchScene scene;
    return scene;
}

void WriteJob(void* userData, unsigned index)
{
    HaloBenchScene& scene = *static_cast<HaloBenchScene*>(userData);
    const uint32_t first = index * kHalosPerJob;
    // Job 15 starts at 960 and takes min(64, 40) halos. The ranges of two indices never overlap,
    // so the jobs write without a lock.
    const uint32_t count = std::min<uint32_t>(kHalosPerJob, kHaloBenchCount - first);
    WriteHaloGeometry(&scene.halos[first], &scene.depths[first], count, Vector3f(0, 0, 0), false,
                      &scene.vertices[static_cast<size_t>(first) * kHaloVerticesPerHalo]);
}

void BM_HaloGeometryJobs1000(benchmark::State& state)
{
    const bool ownQueue = !IsJobQueueCreated();
    if (ownQueue)
        CreateJobQueue();
    HaloBenchScene& scene = GetHaloBenchScene();
    // Rounds up: (1000 + 63) / 64 = 16, where plain division would leave the last 40 halos out.
    const int jobs = static_cast<int>((kHaloBenchCount + kHalosPerJob - 1) / kHalosPerJob);
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &WriteJob, &scene, jobs, nullptr);
        // Waiting inside the loop times the finished work and keeps two iterations from writing
        // the same vertices at once.
        SyncFence(fence);
        benchmark::DoNotOptimize(scene.vertices.data());
    }
    if (ownQueue)
        DestroyJobQueue();
}
BENCHMARK(BM_HaloGeometryJobs1000);

void BM_HaloGeometryOneThread1000(benchmark::State& state)
{
    HaloBenchScene& scene = GetHaloBenchScene();
    for (auto _ : state)
    {
        WriteHaloGeometry(scene.halos.data(), scene.depths.data(), kHaloBenchCount, Vector3f(0, 0, 0), false,
                          scene.vertices.data());
        benchmark::DoNotOptimize(scene.vertices.data());
    }
}
BENCHMARK(BM_HaloGeometryOneThread1000);
}  // namespace
