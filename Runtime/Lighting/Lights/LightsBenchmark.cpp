// Light culling of 1,000 lights for 4 cameras, and per-object light lists of
// 10,000 nodes against 32 lights: each through the job system and on one
// thread (argument 1).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Lighting/Lights/Testing/LightWorld.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

using namespace lightstest;

namespace
{
// A camera at 'position' looking along +z (field of view 60, far 200). Its
// inputs point at its own planes: it is not copied.
struct BenchmarkCamera
{
    BenchmarkCamera(const BenchmarkCamera&) = delete;
    explicit BenchmarkCamera(const Vector3f& position)
    {
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 200.0f);
        Matrix4x4f view;
        // Mirrors z: the projection expects a view along -z, while this camera looks along +z in
        // the world.
        view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f translate;
        translate.SetTranslate(-position);
        // Applied from right to left: the world is moved so that the camera is at the origin, then
        // mirrored, then projected.
        const Matrix4x4f viewProjection = projection * view * translate;
        ExtractFrustumPlanes(viewProjection, planes);
        inputs = LightCullingCameraInputs{};
        inputs.cullingPlanes = planes;
        inputs.cullingPlaneCount = 6;
        inputs.position = position;
        inputs.forward = Vector3f(0.0f, 0.0f, 1.0f);
        inputs.rectNearDistance = 0.3f;
        inputs.nearClip = 0.3f;
        inputs.farClip = 200.0f;
        inputs.shadowDistance = 80.0f;
        inputs.cullingMask = 0xFFFFFFFFu;
        inputs.viewProjection[0] = viewProjection;
        inputs.viewProjection[1] = viewProjection;
        for (int i = 0; i < 6; ++i)
            inputs.shadowRange.shadowPlanes[i] = planes[i];
    }
    Plane planes[6];
    LightCullingCameraInputs inputs;
};

// Spreads the lights over a box that reaches from -spread to spread in x and y and from 0 to 2 x
// spread in z, in front of the cameras used below. The fixed seed repeats the same random sequence
// in each run, so timings can be compared.
void MakeLights(LightWorld& world, int count, float spread)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-spread, spread);
    std::uniform_real_distribution<float> range(2.0f, 12.0f);
    for (int i = 0; i < count; ++i)
    {
        // The test for 50 comes first, so index 0 and index 150 are directional although 3 divides
        // them too. 1,000 lights give 20 directional, 327 spot and 653 point lights; 32 give 1, 10
        // and 21.
        const int32_t type = i % 50 == 0 ? kLightDirectional : (i % 3 == 0 ? kLightSpot : kLightPoint);
        Light* light =
            world.MakeLight(type, Vector3f(coordinate(random), coordinate(random), coordinate(random) + spread));
        light->GetWritableLightData().m_Range = range(random);
        // Needed after the raw write of m_Range, so that the values derived from the range match
        // it.
        light->UpdateAfterChange();
    }
}

void BM_CullLightsFourCameras(benchmark::State& state)
{
    const bool oneThread = state.range(0) != 0;
    LightWorld world;
    MakeLights(world, 1000, 100.0f);
    std::vector<std::unique_ptr<BenchmarkCamera>> cameras;
    // The cameras stand at x = -60, -20, 20 and 60. They are held by pointer because the type
    // cannot be copied, and so its planes stay where its inputs point.
    for (int i = 0; i < 4; ++i)
        cameras.push_back(
            std::make_unique<BenchmarkCamera>(Vector3f(-60.0f + 40.0f * static_cast<float>(i), 0.0f, -20.0f)));
    // Kept outside the loop, so that constructing and destroying the results is not timed.
    ActiveLights out[4];
    for (auto _ : state)
    {
        for (int c = 0; c < 4; ++c)
            CullLights(*GetLightList(), cameras[c]->inputs, JobFence(), out[c], oneThread);
        benchmark::DoNotOptimize(out[3].lights.size());
    }
    // 4000 is 1,000 lights times 4 cameras and has to change along with either count.
    state.SetItemsProcessed(state.iterations() * 4000);
    state.counters["entries"] = static_cast<double>(out[0].lights.size());
}
// Wall clock time is measured because the CPU time of the calling thread would leave out work done
// on job threads.
BENCHMARK(BM_CullLightsFourCameras)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PerObjectLights(benchmark::State& state)
{
    const bool oneThread = state.range(0) != 0;
    LightWorld world;
    MakeLights(world, 32, 30.0f);
    BenchmarkCamera camera(Vector3f(0.0f, 0.0f, -40.0f));
    // A plane count of 0 gives the culling no camera plane to test the lights against.
    camera.inputs.cullingPlaneCount = 0;
    ActiveLights lights;
    // Runs once, outside the timed loop. The jobs keep a pointer to the result, so it must stay
    // alive and unchanged until their fence is synced.
    CullLights(*GetLightList(), camera.inputs, JobFence(), lights);

    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
    std::vector<RenderNode> nodes(10000);
    for (RenderNode& node : nodes)
    {
        node = RenderNode{};
        RendererData& data = node.rendererData;
        data.worldMatrix.SetTranslate(Vector3f(coordinate(random), coordinate(random), coordinate(random) + 30.0f));
        data.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        // The world box must match the matrix, since the spot and point tests reject on it before
        // they look at the local box.
        TransformBounds(data.localAABB, data.worldMatrix, data.worldAABB);
        // 0xFFFF lies above the limit for a valid lightmap index, so together with the empty probe
        // state no node counts as lightmap bound.
        data.lightmapIndex = 0xFFFF;
        data.dynamicLightmapIndex = 0xFFFF;
        node.materialCount = 1;
    }
    PerObjectLightLists lists;
    for (auto _ : state)
    {
        JobFence fence;
        // Render path 1 marks all nodes, so the full 10,000 x 32 pairs are candidates.
        ComputePerObjectLights(1, nodes.data(), static_cast<uint32_t>(nodes.size()), lights,
                               ObjectLightProbeState{false, false}, lists, fence, oneThread);
        // The lists are filled by the step that runs after the jobs, so they must not be read or
        // reused before this wait.
        SyncFence(fence);
        benchmark::DoNotOptimize(lists.entries.size());
    }
    state.SetItemsProcessed(state.iterations() * 10000 * static_cast<int64_t>(lights.lights.size()));
    state.counters["entries"] = static_cast<double>(lists.entries.size());
}
BENCHMARK(BM_PerObjectLights)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
