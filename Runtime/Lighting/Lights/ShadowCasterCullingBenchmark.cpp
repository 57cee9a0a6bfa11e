// Shadow-caster culling of 100,000 nodes (random boxes, half of them
// casting) for one directional and one point light, split into ranges for
// the job queue's workers (argument 1) against one range per list on one
// thread (argument 0): the same records, planes and tests either way.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/ShadowCasterCulling.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

namespace
{
// Guards one run of the benchmark: it creates the job queue only when none exists and destroys it
// only when it created it, so a queue that was already running is left running.
class JobQueueScope
{
public:
    JobQueueScope() : m_Created(!IsJobQueueCreated())
    {
        if (m_Created)
            CreateJobQueue();
    }
    ~JobQueueScope()
    {
        if (m_Created)
            DestroyJobQueue();
    }
    // With m_Created copied, two scopes would each destroy the same queue.
    JobQueueScope(const JobQueueScope&) = delete;
    JobQueueScope& operator=(const JobQueueScope&) = delete;

private:
    bool m_Created;
};

// Carries just the renderer data the caster test looks at. Its layer is 0, and with no lightmap
// index the exclusion of baked casters cannot drop it.
class CasterRenderer : public BaseRenderer
{
public:
    CasterRenderer(bool casts) : BaseRenderer(kRendererMesh)
    {
        m_TransformDirty = 0;
        m_BoundsDirty = 0;
        m_RendererData.SetFlagField(kCastShadowsMask, kCastShadowsShift, casts ? 1u : 0u);
        m_RendererData.lightmapIndex = kNoLightmap;
    }
    uint32_t GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialID(int) const override { return kInstanceIDNone; }
    void UpdateTransformAndBounds() override {}
};

// A camera at the origin looking along +z (60 degrees, near 0.3, far 200,
// shadows to 80), 100,000 boxes around it, and two shadowed lights.
struct CasterField
{
    CasterField()
    {
        // With a fixed seed, both benchmark arguments cull the same field of boxes.
        std::mt19937 random(17);
        std::uniform_real_distribution<float> place(-150.0f, 150.0f);
        std::uniform_real_distribution<float> size(0.2f, 2.0f);
        const size_t count = 100000;
        nodes.resize(count);
        bounds.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            // Even indices cast, which makes 50,000 possible casters.
            renderers.push_back(std::make_unique<CasterRenderer>(i % 2 == 0));
            nodes[i] = RendererSceneNode{};
            // The node keeps a raw pointer. It stays valid while the renderers vector grows,
            // because growth moves the unique_ptrs and not the renderers they own.
            nodes[i].renderer = renderers.back().get();
            nodes[i].staticIndex = -1;
            // Scaling y by 0.1 keeps the centres within 15 units of the ground plane, against 150
            // along x and z.
            bounds[i] = AABB(Vector3f(place(random), place(random) * 0.1f, place(random)),
                             Vector3f(size(random), size(random), size(random)));
        }

        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 200.0f);
        Matrix4x4f view;
        // The projection looks down -z, so the view flips z to make the camera look along +z. The
        // flip is its own inverse, which is why the same matrix also serves as cameraToWorld
        // below.
        view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        camera = CameraRenderData{};
        camera.worldToClip = camera.cullingWorldToClip = projection * view;
        InvertMatrix4x4Full(camera.worldToClip, camera.clipToWorld);
        camera.cameraToWorld = view;
        camera.projection = projection;
        camera.cullingMask = 0xFFFFFFFFu;
        camera.viewDir = Vector3f(0.0f, 0.0f, 1.0f);
        camera.nearClip = camera.projectionNear = 0.3f;
        camera.farClip = camera.projectionFar = 200.0f;
        camera.fieldOfView = 60.0f;
        camera.aspect = 16.0f / 9.0f;
        camera.shadowDistance = 80.0f;
        camera.farPlaneScale = 80.0f / 200.0f;
        ExtractFrustumPlanes(camera.worldToClip, camera.cameraPlanes);
        for (int i = 0; i < 6; ++i)
            camera.shadowPlanes[i] = camera.cameraPlanes[i];
        // Plane 5 is the far plane. With the camera at the origin, its distance equals the depth
        // it cuts at, so this moves it from 200 to the shadow distance of 80.
        camera.shadowPlanes[5].distance = 80.0f;

        parameters = CullingParameters{};
        for (int i = 0; i < 6; ++i)
            parameters.cullingPlanes[i] = camera.cameraPlanes[i];
        parameters.cullingPlaneCount = 6;
        parameters.cullingMask = 0xFFFFFFFFu;
        scene = SceneCullingParameters{};
        // The scene points into this object and into its vectors, so a CasterField must not be
        // copied or moved, nor its vectors resized, after this.
        scene.parameters = &parameters;
        scene.renderers[kCullingListDynamicRenderers] = CullingNodeList{bounds.data(), nodes.data(), count};
        scene.alwaysSet = true;
        scene.renderingPath = 1;

        AddLight(kLightDirectional, Vector3f(0.0f, 20.0f, 0.0f), Vector3f(0.3f, -1.0f, 0.4f));
        AddLight(kLightPoint, Vector3f(10.0f, 2.0f, 30.0f), Vector3f(0.0f, 0.0f, 1.0f));
    }
    ~CasterField() { ReleaseActiveLights(lights); }

    // Adds one shadowed light with a range of 25. The direction need not be unit length, but it
    // must not be parallel to the y axis, or the cross product for x would be zero. For (0, 0, 1)
    // the axes come out as x = (1, 0, 0) and y = (0, 1, 0).
    void AddLight(int32_t type, const Vector3f& position, const Vector3f& direction)
    {
        SharedLightData* data = SharedLightData::Create();
        data->Reset();
        data->m_Type = type;
        data->m_Range = 25.0f;
        data->m_Shadows.m_Type = 1;
        const Vector3f z = Normalize(direction);
        const Vector3f x = Normalize(Cross(Vector3f(0.0f, 1.0f, 0.0f), z));
        data->m_WorldMatrix.SetPositionAndAxes(position, x, Cross(z, x), z);
        InvertMatrix4x4Full(data->m_WorldMatrix, data->m_WorldToLocalMatrix);
        // Called after the matrices are set, because the shader constants take the light's
        // position and forward direction.
        data->Precalc();
        ActiveLight entry{};
        entry.lightData = data;
        entry.shadowCasterIndex = -1;
        entry.castsShadows = 1;
        entry.lightType = type;
        entry.lightIndex = -1;
        lights.lights.push_back(entry);
    }

    std::vector<std::unique_ptr<CasterRenderer>> renderers;
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;
    CameraRenderData camera;
    CullingParameters parameters;
    SceneCullingParameters scene;
    ActiveLights lights;
};

void BM_ShadowCasterCulling100000(benchmark::State& state)
{
    // Declared before the field, so the queue is destroyed after it.
    JobQueueScope queue;
    CasterField field;
    const unsigned workers = state.range(0) != 0 ? GetJobQueueThreadCount() : 0u;
    uint64_t casters = 0;
    for (auto _ : state)
    {
        uint32_t count = 0;
        ShadowCasterCullRecord* records = CullShadowCasterRecords(field.lights, field.camera, field.parameters,
                                                                  field.scene, JobFence(), 2, workers, count);
        // The counts below are final only after the wait, and they must be read before the release
        // frees the arrays.
        WaitForShadowCasterCullRecords(records, count);
        for (uint32_t r = 0; r < count; ++r)
            casters += records[r].casters[kCullingListDynamicRenderers].count;
        ReleaseShadowCasterCullRecords(records, count);
    }
    benchmark::DoNotOptimize(casters);
    // 100,000 nodes tested for each of two lights.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 200000);
}
// Real time is measured because much of the work runs on worker threads, which the calling
// thread's CPU time would not show.
BENCHMARK(BM_ShadowCasterCulling100000)->ArgName("jobs")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
}  // namespace
