// Render nodes of 10,000 clean mesh renderers (16 uploaded meshes, one
// material slot each): the job fill over ranges on three workers against
// the main-thread fill of every renderer on one thread. Nodes are released
// outside the timing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"

namespace
{
// 10,000 renderers over 16 meshes gives 625 renderers per mesh, and over 12 jobs gives ranges of
// 833 or 834 renderers.
const int kNodeBenchRenderers = 10000;
const int kNodeBenchMeshes = 16;
const int kNodeBenchJobs = 12;

// Builds the whole object world once per benchmark, so its cost stays out of the timed loops. The
// constructor replaces process-wide state (graphics device, class tables), and the destructor puts
// it back, so two fields must nest, not overlap.
class MeshRendererField
{
public:
    MeshRendererField()
    {
        basetest::EnsureObjectCore();
        // The device must be in place before the meshes below upload to it. The previous one is
        // kept for the destructor.
        m_PreviousDevice = SetGfxDevice(&m_Device);
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        Renderer::RegisterClass();
        Mesh::RegisterClass();
        MeshFilter::RegisterClass();
        MeshRenderer::RegisterClass();
        // Runs once every class above is registered, and before the first object is created
        // through the tables.
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        Renderer::InitializeClass();
        MeshFilter::InitializeClass();
        MeshRenderer::InitializeClass();
        GetMessageHandler().ResolveAll();
        CreateRendererScene();

        for (int m = 0; m < kNodeBenchMeshes; ++m)
        {
            Mesh* mesh = Create<Mesh>();
            std::vector<Vector3f> positions;
            for (int v = 0; v < 24; ++v)
                positions.push_back(Vector3f(static_cast<float>(v), static_cast<float>(m), 0.0f));
            mesh->SetVertices(positions.data(), 24);
            const uint32_t triangle[] = {0, 1, 2};
            mesh->SetTriangles(triangle, 3, 0);
            // The job fill defers a renderer whose mesh is dirty and does not upload, so without
            // this the job benchmark would mostly measure deferrals.
            mesh->UploadToDevice();
            meshes.push_back(mesh);
        }
        for (int i = 0; i < kNodeBenchRenderers; ++i)
        {
            GameObject* go = Create<GameObject>();
            Transform* transform = Create<Transform>();
            MeshFilter* filter = Create<MeshFilter>();
            MeshRenderer* renderer = Create<MeshRenderer>();
            go->AddComponentInternal(transform);
            go->AddComponentInternal(filter);
            go->AddComponentInternal(renderer);
            renderer->Reset();
            renderer->SetMaterialCount(1);
            // Renderers take the meshes in turn: renderer 17 shows mesh 1, so neighbours in a
            // job's range show different meshes.
            filter->SetSharedMesh(meshes[i % kNodeBenchMeshes]->GetInstanceID());
            transform->SetPositionNotify(Vector3f(static_cast<float>(i), 0.0f, 0.0f));
            renderers.push_back(renderer);
        }
        // Clean: transforms and bounds computed once.
        PageAllocatorPool pool(kMemTempJobAlloc, "RenderNodeQueue");
        PageAllocator allocator(pool);
        std::vector<RenderNode> nodes(1);
        // One node slot serves all renderers in turn, so each node gives its references back
        // before the next fill overwrites it. This pass clears the dirty transforms and bounds
        // that would make the job fill answer kMeshFillDeferred.
        for (MeshRenderer* renderer : renderers)
        {
            if (FillMeshRenderNodeOnMainThread(*renderer, nodes.data(), 0, allocator, 0) >= 0)
                ReleaseRenderNode(nodes.data(), 0);
        }
    }

    ~MeshRendererField()
    {
        // Newest first: a renderer goes before its filter, transform and game object, and the
        // meshes, created before them all, go last. Looking each ID up again skips an object that
        // an earlier deletion already took along.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        DestroyRendererScene();
        DestroyMeshVertexFormatManager();
        MeshRenderer::CleanupClass();
        Renderer::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        // The previous tables become current again before the field's own are destroyed, so the
        // current tables are never destroyed ones.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        // Last, since the meshes deleted above had uploaded to m_Device. The member itself is
        // destroyed only after this body, when it is no longer the global device.
        SetGfxDevice(m_PreviousDevice);
    }

    // T must already be registered in the current tables. The ID is recorded so that the
    // destructor deletes the object; callers do not own it.
    template<class T>
    T* Create()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Created.push_back(object->GetInstanceID());
        return object;
    }

    std::vector<Mesh*> meshes;
    std::vector<MeshRenderer*> renderers;

private:
    NullGfxDevice m_Device;
    GfxDevice* m_PreviousDevice;
    ClassRegistryTables* m_Tables;
    ClassRegistryTables* m_PreviousTables;
    TransformHierarchyInterface* m_PreviousHierarchy;
    std::vector<InstanceID> m_Created;
};

// One job's share of the work. The renderer list and node array are common to all jobs, while the
// allocator and the count belong to one job, so the jobs need no lock among themselves for these.
struct NodeBenchRange
{
    std::vector<MeshRenderer*>* renderers;
    RenderNode* nodes;
    int begin;
    int end;
    PageAllocator* allocator;
    int filled;
};

void NodeBenchFillJob(void* userData)
{
    NodeBenchRange& range = *static_cast<NodeBenchRange*>(userData);
    range.filled = 0;
    for (int i = range.begin; i < range.end; ++i)
    {
        // The renderer's index is also its node index, so jobs with disjoint ranges write disjoint
        // slots. Skipped (-1) and deferred (-2) renderers are not counted.
        if (FillMeshRenderNodeInJob(*(*range.renderers)[i], range.nodes, static_cast<uint32_t>(i), *range.allocator,
                                    0) >= 0)
            ++range.filled;
    }
}

// Call this while the pool that served the fills still exists, because the nodes' data lies in its
// pages.
void ReleaseNodes(std::vector<RenderNode>& nodes, int count)
{
    for (int i = 0; i < count; ++i)
        ReleaseRenderNode(nodes.data(), i);
}
}  // namespace

static void BM_MeshRenderNodes_JobFill(benchmark::State& state)
{
    MeshRendererField field;
    JobQueue queue(3, 64 * 1024, -1, 0, "Mesh Node Bench Jobs", "Mesh Node Bench Worker");
    std::vector<RenderNode> nodes(kNodeBenchRenderers);
    for (auto _ : state)
    {
        // A fresh pool each iteration, declared before the allocators so that it outlives them.
        // Both are destroyed at the end of the body, after timing has resumed, so that cost is
        // measured too.
        PageAllocatorPool pool(kMemTempJobAlloc, "RenderNodeQueue");
        // Held by pointer because the ranges keep the allocators' addresses, which must not move
        // when the vector grows.
        std::vector<std::unique_ptr<PageAllocator>> allocators;
        NodeBenchRange ranges[kNodeBenchJobs];
        JobDescription jobs[kNodeBenchJobs];
        for (int j = 0; j < kNodeBenchJobs; ++j)
        {
            allocators.emplace_back(new PageAllocator(pool));
            // Multiplying before dividing leaves no gap or overlap: job 0 takes 0 to 832, job 1
            // takes 833 to 1665 and job 2 takes 1666 to 2499.
            ranges[j] = NodeBenchRange{&field.renderers, nodes.data(), j * kNodeBenchRenderers / kNodeBenchJobs,
                                       (j + 1) * kNodeBenchRenderers / kNodeBenchJobs, allocators.back().get(), 0};
            jobs[j] = JobDescription{&NodeBenchFillJob, &ranges[j]};
        }
        JobFence fence;
        queue.ScheduleJobMultiple(fence, jobs, kNodeBenchJobs);
        // The jobs use the ranges on this stack frame and write the nodes, so all must end before
        // the release below.
        queue.WaitForJobGroup(fence, false);
        state.PauseTiming();
        ReleaseNodes(nodes, kNodeBenchRenderers);
        state.ResumeTiming();
    }
    queue.Stop(JobQueue::kStopWhenOutOfWork);
    state.SetItemsProcessed(state.iterations() * kNodeBenchRenderers);
}
// Wall-clock time, because the fills run on the workers and the main thread's CPU time would miss
// them.
BENCHMARK(BM_MeshRenderNodes_JobFill)->UseRealTime()->Unit(benchmark::kMicrosecond);

static void BM_MeshRenderNodes_MainThreadFill(benchmark::State& state)
{
    MeshRendererField field;
    std::vector<RenderNode> nodes(kNodeBenchRenderers);
    for (auto _ : state)
    {
        PageAllocatorPool pool(kMemTempJobAlloc, "RenderNodeQueue");
        PageAllocator allocator(pool);
        // Same clean renderers and flags as the job benchmark, but one allocator and no
        // scheduling. With nothing left to upload or refresh, the fill itself is what gets timed.
        for (int i = 0; i < kNodeBenchRenderers; ++i)
            FillMeshRenderNodeOnMainThread(*field.renderers[i], nodes.data(), static_cast<uint32_t>(i), allocator, 0);
        state.PauseTiming();
        ReleaseNodes(nodes, kNodeBenchRenderers);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodeBenchRenderers);
}
BENCHMARK(BM_MeshRenderNodes_MainThreadFill)->UseRealTime()->Unit(benchmark::kMicrosecond);
