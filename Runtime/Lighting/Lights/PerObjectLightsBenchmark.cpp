// The forward light blocks of 10,000 objects with 8 lights each (a main
// directional light, spot and point lights, a per-pixel limit of 2) against
// copying the same light lists into a byte buffer: what choosing the lights,
// their fades and the SH adds to the bare copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Lighting/Lights/Testing/LightWorld.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

using namespace lightstest;

namespace
{
// Both benchmarks loop over this count and report it as items per iteration, so their items per
// second compare directly.
const int kObjectCount = 10000;
// This is also the stride of the flat list array: the entries of node i start at i * 8, so each
// node has to contribute exactly eight of them.
const int kLightsPerObject = 8;

// Eight lights culled by a camera that sees everything, 10,000 nodes, and
// per node a list of all eight lights in decreasing score (the main light
// first, then the others in a shuffled order with close scores).
struct ForwardLightsBenchmarkScene
{
    // The lights are made and culled first, because the lists index the records that culling
    // writes into `active`. The lists are right only if all eight lights survive culling and the
    // directional light lands in record 0.
    ForwardLightsBenchmarkScene()
    {
        // The fixed seed gives both benchmarks the same scene, so their times differ by the work
        // done and not by the data.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
        world.MakeLight(kLightDirectional, Vector3f(0.0f, 10.0f, 0.0f));
        // Odd i makes a point light and even i a spot light, so there are four point and three
        // spot lights beside the directional one.
        for (int i = 1; i < kLightsPerObject; ++i)
        {
            Light* light = world.MakeLight(i % 2 == 0 ? kLightSpot : kLightPoint,
                                           Vector3f(coordinate(random), coordinate(random), coordinate(random)));
            light->GetWritableLightData().m_Range = 15.0f;
            light->UpdateAfterChange();
        }
        LightCullingCameraInputs camera{};
        camera.cullingPlaneCount = 0;
        camera.forward = Vector3f(0.0f, 0.0f, 1.0f);
        camera.rectNearDistance = 0.01f;
        camera.nearClip = 0.01f;
        camera.farClip = 1000.0f;
        camera.shadowDistance = 100.0f;
        camera.cullingMask = 0xFFFFFFFFu;
        Matrix4x4f projection;
        projection.SetOrtho(-100.0f, 100.0f, -100.0f, 100.0f, -100.0f, 100.0f);
        camera.viewProjection[0] = projection;
        camera.viewProjection[1] = projection;
        CullLights(*GetLightList(), camera, JobFence(), active);

        probes.ambientProbe[0] = 0.3f;
        nodes.resize(kObjectCount);
        lists.reserve(static_cast<size_t>(kObjectCount) * kLightsPerObject);
        std::vector<uint32_t> order;
        // Record 0 is left out here because it is pushed by hand at the head of each list; only
        // the other records are shuffled.
        for (uint32_t i = 1; i < static_cast<uint32_t>(active.lights.size()); ++i)
            order.push_back(i);
        // Steps of at least 0.01 keep the scores strictly decreasing, as the builder requires.
        // Seven steps of at most 0.2 from 2.0 end no lower than about 0.6, and the gaps stay small
        // enough for fades to be computed.
        std::uniform_real_distribution<float> step(0.01f, 0.2f);
        for (RenderNode& node : nodes)
        {
            node = RenderNode{};
            const Vector3f position(coordinate(random), coordinate(random), coordinate(random));
            node.rendererData.worldMatrix.SetTranslate(position);
            node.rendererData.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
            node.rendererData.worldAABB = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
            // 0xFFFF is not below 0xFFFE, so the node is not lightmapped, and lights beyond the
            // per-pixel limit are handled as vertex or SH lights instead of being dropped.
            node.rendererData.lightmapIndex = 0xFFFF;
            node.rendererData.dynamicLightmapIndex = 0xFFFF;
            std::shuffle(order.begin(), order.end(), random);
            lists.push_back(ObjectLightEntry{0u, 4.0f});
            float score = 2.0f;
            for (uint32_t index : order)
            {
                score -= step(random);
                lists.push_back(ObjectLightEntry{index, score});
            }
        }
    }

    // Declared first and so destroyed last, after `active`, whose records point at light data.
    LightWorld world;
    ActiveLights active;
    LightProbeContext probes;
    std::vector<RenderNode> nodes;
    std::vector<ObjectLightEntry> lists;
};

void BM_BuildPerObjectLights10000(benchmark::State& state)
{
    ForwardLightsBenchmarkScene scene;
    // No flag bits and a limit of 2, stored in the upper 32 bits of the word; the probe context
    // supplies only an ambient probe.
    const PerObjectLightSettings settings{PerObjectLightSettings::MakeFlags(0, 2), &scene.probes};
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    for (auto _ : state)
    {
        // Each iteration starts again at offset 0, so the size left after the loop is that of a
        // single pass over the objects.
        buffer.clear();
        for (int i = 0; i < kObjectCount; ++i)
            BuildPerObjectLights(buffer, scene.lists.data() + i * kLightsPerObject, kLightsPerObject, scene.active,
                                 scene.nodes[i], false, settings);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    // The size after the last iteration covers 10,000 blocks, so the quotient is the average block
    // size, header and references included.
    state.counters["bytes per object"] = static_cast<double>(buffer.size()) / kObjectCount;
}
BENCHMARK(BM_BuildPerObjectLights10000)->Unit(benchmark::kMicrosecond);

void BM_CopyLightLists10000(benchmark::State& state)
{
    ForwardLightsBenchmarkScene scene;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const size_t listBytes = sizeof(ObjectLightEntry) * kLightsPerObject;
    for (auto _ : state)
    {
        buffer.clear();
        for (int i = 0; i < kObjectCount; ++i)
        {
            const size_t size = buffer.size();
            // The buffer grows once per object, as it does when blocks are appended, so the
            // baseline includes the cost of growing and not just one large copy.
            buffer.resize_uninitialized(size + listBytes);
            std::memcpy(buffer.data() + size, scene.lists.data() + i * kLightsPerObject, listBytes);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_CopyLightLists10000)->Unit(benchmark::kMicrosecond);
}  // namespace
