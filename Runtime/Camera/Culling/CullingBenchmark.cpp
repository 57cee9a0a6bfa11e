// Culling on the job system against one thread:
// - scene culling of 100,000 nodes (random boxes, six planes, planar layer
//   distances) split for the job queue's workers, against one range;
// - extracting 10,000 visible renderers into render nodes with a job fill
//   callback, split for the workers, against one job.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Core/Jobs/JobQueue.h"

namespace
{
// The global queue for the length of one benchmark.
class JobQueueScope
{
public:
    // Creates the queue only when none exists and remembers that, so the destructor leaves a queue
    // made elsewhere running.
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
    // A copy would carry the same flag and destroy the queue a second time.
    JobQueueScope(const JobQueueScope&) = delete;
    JobQueueScope& operator=(const JobQueueScope&) = delete;

private:
    bool m_Created;
};

// The least a renderer can be: layer 0, no materials and an empty update, so the timings reflect
// the culling and extraction code rather than renderer work.
class BenchPlainRenderer : public BaseRenderer
{
public:
    BenchPlainRenderer() : BaseRenderer(kRendererMesh)
    {
        m_TransformDirty = 0;
        m_BoundsDirty = 0;
    }
    uint32_t GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialID(int) const override { return kInstanceIDNone; }
    void UpdateTransformAndBounds() override {}
};

// Owns all the data for one culling run. The scene holds pointers to the parameters and vectors in
// this same object, so it must stay where it was built.
struct CullingField
{
    explicit CullingField(size_t count)
    {
        // The fixed seed repeats the layout from run to run, which keeps timings comparable.
        // Another compiler may give another layout, since the order in which the constructor
        // arguments below draw numbers is unspecified.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> position(-500.0f, 500.0f);
        std::uniform_real_distribution<float> extent(0.1f, 4.0f);
        nodes.resize(count);
        bounds.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            std::memset(static_cast<void*>(&nodes[i]), 0, sizeof(RendererSceneNode));
            // All nodes share one renderer; only their bounds and layers differ.
            nodes[i].renderer = &renderer;
            nodes[i].layer = static_cast<uint32_t>(i % 8);
            bounds[i] = AABB(Vector3f(position(rng), position(rng), position(rng)),
                             Vector3f(extent(rng), extent(rng), extent(rng)));
        }
        std::memset(static_cast<void*>(&parameters), 0, sizeof(parameters));
        parameters.cullingMask = ~0u;
        parameters.cullingPlaneCount = 6;
        // The first four planes pass through the origin and keep |x| and |y| within z / 2; the
        // last two keep z between 0 and 400. At z = 400 the kept region is 400 wide.
        const Vector3f normals[6] = {Vector3f(1, 0, 0.5f),  Vector3f(-1, 0, 0.5f), Vector3f(0, 1, 0.5f),
                                     Vector3f(0, -1, 0.5f), Vector3f(0, 0, 1),     Vector3f(0, 0, -1)};
        for (int i = 0; i < 6; ++i)
        {
            parameters.cullingPlanes[i].normal = normals[i];
            parameters.cullingPlanes[i].distance = i == 5 ? 400.0f : 0.0f;
        }
        parameters.layerCullMode = kLayerCullPlanar;
        for (float& distance : parameters.layerCullDistances)
            distance = 400.0f;
        std::memset(static_cast<void*>(&scene), 0, sizeof(scene));
        scene.parameters = &parameters;
        // Only the dynamic list is filled; the others keep the zero count from the memset. The
        // vectors must not be resized after this, since their addresses are stored here.
        scene.renderers[kCullingListDynamicRenderers] = CullingNodeList{bounds.data(), nodes.data(), count};
        indices.resize(count);
    }

    BenchPlainRenderer renderer;
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> indices;
    CullingParameters parameters;
    SceneCullingParameters scene;
};

void BM_SceneCulling100000(benchmark::State& state)
{
    JobQueueScope jobs;
    // Argument 0 asks for no workers, which is the single-range baseline.
    const unsigned workers = state.range(0) != 0 ? GetJobQueueThreadCount() : 0u;
    CullingField field(100000);
    uint32_t visibleCount = 0;
    for (auto _ : state)
    {
        // Cleared on each iteration so that no count carries over, while the index buffer is
        // reused without a new allocation.
        VisibleIndexList visible[kCullingListCount] = {};
        visible[kCullingListDynamicRenderers].indices = field.indices.data();
        JobFence fence;
        ScheduleSceneCullingJobs(fence, JobFence(), field.scene, visible, workers);
        // The wait is inside the timed loop, so a result covers scheduling, culling and joining.
        SyncFence(fence);
        visibleCount = visible[kCullingListDynamicRenderers].count;
        benchmark::DoNotOptimize(visibleCount);
    }
    state.counters["visible"] = visibleCount;
    state.SetItemsProcessed(state.iterations() * 100000);
}
// Wall-clock time is used because the main thread's processor time would leave out work done on
// the workers.
BENCHMARK(BM_SceneCulling100000)->ArgName("jobs")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A job fill that does what a renderer type's job fill does for a renderer
// without materials: the node's RendererData copy and defaults.
void BenchJobFill(RenderNodeFillJobRecord& record)
{
    for (; record.position < record.end; ++record.position)
    {
        BaseRenderer* renderer = record.CurrentRenderer();
        // The node index moves in step with the renderer position, so each renderer in the record
        // gets its own node.
        RenderNode& node = record.nodes[record.nodeIndex++];
        CopyToRenderNode(*renderer, node, 0.0f);
        node.materialCount = 0;
        node.materials = nullptr;
        node.subsetIndices = nullptr;
        node.customData = nullptr;
        node.drawCallback = nullptr;
        node.alternateDrawCallback = nullptr;
        node.batchDrawCallback = nullptr;
        node.cleanupCallback = nullptr;
        node.nodeFlags = 0;
    }
}

void BM_ExtractRenderNodes10000(benchmark::State& state)
{
    JobQueueScope jobs;
    const int workers = state.range(0) != 0 ? -1 : 0;
    // Must come before the first extraction; it is undone after the loop so that the callback does
    // not stay registered for mesh renderers.
    RenderNodeQueue::RegisterFillCallbacks(kRendererMesh, &BenchJobFill, &BenchJobFill);
    const size_t count = 10000;
    // Held by pointer so that the renderers keep their addresses while the vector grows; the nodes
    // store those raw addresses.
    std::vector<std::unique_ptr<BenchPlainRenderer>> renderers;
    std::vector<RendererSceneNode> nodes(count);
    std::vector<AABB> bounds(count);
    std::vector<int32_t> indices(count);
    for (size_t i = 0; i < count; ++i)
    {
        renderers.push_back(std::make_unique<BenchPlainRenderer>());
        std::memset(static_cast<void*>(&nodes[i]), 0, sizeof(RendererSceneNode));
        nodes[i].renderer = renderers.back().get();
        // The identity list marks all renderers as visible, so extraction is measured without any
        // culling.
        indices[i] = static_cast<int32_t>(i);
    }
    CullingNodeList lists[kCullingListCount] = {};
    lists[kCullingListDynamicRenderers] = CullingNodeList{bounds.data(), nodes.data(), count};
    VisibleIndexList visible[kCullingListCount] = {};
    visible[kCullingListDynamicRenderers] = VisibleIndexList{indices.data(), static_cast<uint32_t>(count)};
    for (auto _ : state)
    {
        // A fresh queue per iteration keeps nodes from piling up; making and destroying it is part
        // of the timing.
        RenderNodeQueue queue(kMemTempJobAlloc);
        ExtractRenderNodesEnd(
            ExtractRenderNodesBegin(queue, lists, visible, LODDataArray{nullptr, 0}, kExtractCameraFlags, workers));
        benchmark::DoNotOptimize(queue.GetNodeCount());
    }
    RenderNodeQueue::UnregisterFillCallbacks(kRendererMesh);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_ExtractRenderNodes10000)->ArgName("jobs")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
}  // namespace
