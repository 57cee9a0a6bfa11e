// Render-node preparation of 1,000 mesh renderers in jobs, frame after
// frame, while the main thread edits the meshes they show: each frame the
// main thread rewrites some meshes while the previous frame's nodes are
// still being read and released on worker threads, then job fills prepare
// every renderer (leaving dirty ones to the main-thread fill, which uploads).
// Every node must read a consistent snapshot. Bounded: a fixed number of
// frames.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/Renderer/Testing/MeshRendererTestSupport.h"

using namespace renderertest;

class Renderers_MeshRendererStress : public MeshRendererTest
{
};

namespace
{
constexpr int kStressRenderers = 1000;
constexpr int kStressMeshes = 20;
constexpr int kStressJobs = 8;
constexpr uint32_t kStressVertices = 24;

// One frame's nodes: its page pool, one range of renderers per fill job
// with its deferred renderers, and the fill results.
struct StressFrame
{
    StressFrame() : pool(kMemTempJobAlloc, "RenderNodeQueue") {}

    struct Range
    {
        StressFrame* frame = nullptr;
        int begin = 0;
        int end = 0;
        std::unique_ptr<PageAllocator> allocator;
        std::vector<int> deferred;
    };

    PageAllocatorPool pool;
    std::vector<MeshRenderer*>* renderers = nullptr;
    std::vector<RenderNode> nodes;
    std::vector<int> filled;  // node index per renderer, -1 none
    Range ranges[kStressJobs];
    std::atomic<int>* mismatches = nullptr;
};

void StressFillJob(void* userData)
{
    StressFrame::Range& range = *static_cast<StressFrame::Range*>(userData);
    StressFrame& frame = *range.frame;
    for (int i = range.begin; i < range.end; ++i)
    {
        const int result = FillMeshRenderNodeInJob(*(*frame.renderers)[i], frame.nodes.data(),
                                                   static_cast<uint32_t>(i), *range.allocator, kMeshFillLightingData);
        frame.filled[i] = result >= 0 ? result : -1;
        if (result == kMeshFillDeferred)
            range.deferred.push_back(i);
    }
}

// Reads every node's snapshot the way a draw would, then releases the node.
void StressConsumeJob(void* userData)
{
    StressFrame::Range& range = *static_cast<StressFrame::Range*>(userData);
    StressFrame& frame = *range.frame;
    int bad = 0;
    for (int i = range.begin; i < range.end; ++i)
    {
        if (frame.filled[i] < 0)
        {
            ++bad;
            continue;
        }
        const MeshRenderingData* data = static_cast<const MeshRenderingData*>(frame.nodes[i].customData);
        const VertexData& vertices = data->payload->m_VertexData;
        const uint8_t* block = vertices.GetDataPtr();
        if (vertices.GetVertexCount() != kStressVertices || block == nullptr ||
            data->renderingData->m_VertexFormat == nullptr)
        {
            ++bad;
        }
        else
        {
            // Every vertex of one snapshot carries the same frame value.
            const float* first = reinterpret_cast<const float*>(block);
            for (uint32_t v = 0; v < kStressVertices; ++v)
            {
                const float* p = reinterpret_cast<const float*>(block + v * 12);
                if (p[0] != first[0] || p[2] != static_cast<float>(v))
                    ++bad;
            }
        }
        ReleaseRenderNode(frame.nodes.data(), i);
    }
    if (bad != 0)
        frame.mismatches->fetch_add(bad);
}
}  // namespace

TEST_F(Renderers_MeshRendererStress, JobFillsOverAThousandRenderersWhileTheMainThreadEditsTheirMeshes)
{
    constexpr uint32_t kFrames = 24;
    FakeMaterials materials;
    materials.Add(501);
    std::vector<Mesh*> meshes;
    for (int m = 0; m < kStressMeshes; ++m)
        meshes.push_back(MakeMesh("Shared", kStressVertices, 2));
    std::vector<MeshRenderer*> renderers;
    for (int r = 0; r < kStressRenderers; ++r)
    {
        MeshRenderer* renderer = MakeMeshRenderer("R", meshes[r % kStressMeshes]);
        renderer->SetSharedMaterial(501);
        renderers.push_back(renderer);
    }

    JobQueue queue(3, 64 * 1024, -1, 0, "Mesh Node Stress Jobs", "Mesh Node Stress Worker");
    std::atomic<int> mismatches{0};
    std::unique_ptr<StressFrame> frames[2];
    JobFence consumed[2];
    int deferredTotal = 0;
    // Every vertex of a snapshot shares x: the frame that wrote it.
    std::vector<Vector3f> positions(kStressVertices);
    for (Mesh* mesh : meshes)
    {
        for (uint32_t v = 0; v < kStressVertices; ++v)
            positions[v] = Vector3f(1000.0f, 1.0f, static_cast<float>(v));
        ASSERT_TRUE(mesh->SetVertices(positions.data(), kStressVertices));
    }

    for (uint32_t f = 0; f < kFrames; ++f)
    {
        // The main thread edits a few meshes while the previous frame's
        // nodes are read and released.
        for (int k = 0; k < 3; ++k)
        {
            Mesh* mesh = meshes[(f * 3 + static_cast<uint32_t>(k)) % kStressMeshes];
            for (uint32_t v = 0; v < kStressVertices; ++v)
                positions[v] = Vector3f(static_cast<float>(f), 1.0f, static_cast<float>(v));
            ASSERT_TRUE(mesh->SetVertices(positions.data(), kStressVertices));
        }

        const int slot = static_cast<int>(f % 2);
        // Two frames back: its nodes are released before its pages go.
        queue.WaitForJobGroup(consumed[slot], false);
        frames[slot].reset(new StressFrame());
        StressFrame& frame = *frames[slot];
        frame.renderers = &renderers;
        frame.mismatches = &mismatches;
        frame.nodes.resize(kStressRenderers);
        frame.filled.assign(kStressRenderers, -1);
        JobFence filled;
        JobDescription fills[kStressJobs];
        for (int j = 0; j < kStressJobs; ++j)
        {
            StressFrame::Range& range = frame.ranges[j];
            range.frame = &frame;
            range.begin = j * kStressRenderers / kStressJobs;
            range.end = (j + 1) * kStressRenderers / kStressJobs;
            range.allocator.reset(new PageAllocator(frame.pool));
            fills[j] = JobDescription{&StressFillJob, &range};
        }
        queue.ScheduleJobMultiple(filled, fills, kStressJobs);
        queue.WaitForJobGroup(filled, false);

        // The main-thread pass: the renderers the jobs left.
        PageAllocator mainAllocator(frame.pool);
        for (StressFrame::Range& range : frame.ranges)
        {
            for (int i : range.deferred)
            {
                ++deferredTotal;
                const int result = FillMeshRenderNodeOnMainThread(*renderers[i], frame.nodes.data(),
                                                                  static_cast<uint32_t>(i), mainAllocator,
                                                                  kMeshFillLightingData);
                frame.filled[i] = result;
            }
        }
        JobDescription consumers[kStressJobs];
        for (int j = 0; j < kStressJobs; ++j)
            consumers[j] = JobDescription{&StressConsumeJob, &frame.ranges[j]};
        queue.ScheduleJobMultiple(consumed[slot], consumers, kStressJobs);
    }
    queue.WaitForJobGroup(consumed[0], false);
    queue.WaitForJobGroup(consumed[1], false);
    queue.Stop(JobQueue::kStopWhenOutOfWork);

    EXPECT_EQ(0, mismatches.load());
    // The first frame uploads every mesh there; later frames the edited
    // ones.
    EXPECT_GE(deferredTotal, kStressRenderers);
    for (Mesh* mesh : meshes)
    {
        EXPECT_EQ(1, mesh->GetSharedMeshData().GetRefCount());
        EXPECT_EQ(1, mesh->GetSharedMeshRenderingData().GetRefCount());
    }
    EXPECT_EQ(0, materials.RefCount(501));
}
