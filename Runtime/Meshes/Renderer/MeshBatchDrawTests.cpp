// The mesh renderer's batch draw against the recording device, with nodes
// filled by mesh renderers: small meshes merged into one dynamic batch of
// world-space vertices, static-batch runs as one draw with a range per item,
// mirrored and large meshes, meshes with extra streams and runs without
// dynamic batching drawn through the node's own callback.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicBatch.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/Meshes/DynamicBatching.h"
#include "Runtime/Meshes/Renderer/MeshBatchDraw.h"
#include "Runtime/Meshes/Renderer/Testing/MeshRendererTestSupport.h"
#include "Runtime/Meshes/SharedMeshData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace renderertest;

// Tests fill slots of m_Nodes, normally with AddNode, pass index and subset pairs to DrawRun, then
// read back what the device recorded. Slots are handed out in call order, so the nodeIndex of an
// entry is the position of its AddNode call in the test.
class Renderers_MeshBatchDraw : public MeshRendererTest
{
protected:
    void SetUp() override
    {
        MeshRendererTest::SetUp();
        // A real GenericDynamicVBO stands behind the recording device, so the batch's vertices and
        // indices land in buffers whose contents ChunkData can compare.
        device.scripts.MakeDynamicVBO = [this]() -> DynamicVBO* {
            return QUARN_NEW(GenericDynamicVBO, kMemGfxDevice)(device, 1, 0, 0);
        };
        // The writer is shared beyond this fixture, so the one replaced here is kept and put back
        // in TearDown.
        m_PreviousWriter = SetDynamicBatchVertexWriter(&TransformVerticesForBatch);
        std::memset(static_cast<void*>(m_Nodes), 0, sizeof(m_Nodes));
        // These two channels make up the pass: a float3 position and a float3 normal, which gives
        // the 24-byte vertex the tests expect.
        bindings.Bind(kShaderChannelVertex, 0);
        bindings.Bind(kShaderChannelNormal, 2);
    }
    void TearDown() override
    {
        // Covers every slot counted in m_NodeCount, so a test that fills a node without AddNode
        // has to raise the count itself. The nodes go before the base fixture is torn down.
        for (int i = 0; i < m_NodeCount; ++i)
            ReleaseRenderNode(m_Nodes, i);
        SetDynamicBatchVertexWriter(m_PreviousWriter);
        MeshRendererTest::TearDown();
    }

    // Positions (i, 0, 0) and normals (0, 1, 0) of `vertices` vertices and
    // two submeshes of the same 36 triangle indices spanning all of them.
    Mesh* MakeBatchMesh(const char* name, uint32_t vertices)
    {
        Mesh* mesh = Make<Mesh>();
        mesh->SetName(name);
        std::vector<Vector3f> positions, normals(vertices, Vector3f(0, 1, 0));
        for (uint32_t i = 0; i < vertices; ++i)
            positions.push_back(Vector3f(float(i), 0, 0));
        EXPECT_TRUE(mesh->SetVertices(positions.data(), vertices));
        EXPECT_TRUE(mesh->SetNormals(normals.data(), vertices));
        std::vector<uint32_t> indices;
        // Integer division spreads the indices from the first vertex to the last: with 24
        // vertices, j = 0 gives 0, j = 2 gives 46 / 35 = 1 and j = 35 gives 23. Each submesh
        // therefore spans the whole vertex range.
        for (uint32_t j = 0; j < 36; ++j)
            indices.push_back(j * (vertices - 1) / 35);
        mesh->SetSubMeshCount(2);
        // Both submeshes hold equal indices but occupy separate stretches of the index data.
        // Submesh 1 starts at byte 36 * 2 = 72, which is how the tests tell which submesh was
        // drawn.
        EXPECT_TRUE(mesh->SetTriangles(indices.data(), 36, 0));
        EXPECT_TRUE(mesh->SetTriangles(indices.data(), 36, 1));
        return mesh;
    }

    // The next node, filled by a renderer of `mesh` at (x, 0, 0) with the
    // given x scale, as a visible frame fills it.
    MeshRenderer* AddNode(Mesh* mesh, float x, float scaleX = 1.0f, int staticSubset = -1)
    {
        MeshRenderer* renderer = MakeMeshRenderer("Object", mesh);
        Transform* transform = renderer->GetGameObject().QueryComponent<Transform>();
        transform->SetLocalPositionNotify(Vector3f(x, 0, 0));
        transform->SetLocalScaleNotify(Vector3f(scaleX, 1, 1));
        // A stored subset index is what makes GetStaticBatchMeshID return the mesh's ID, so a
        // value of 0 or more yields a static-batched node and the default -1 an ordinary one.
        if (staticSubset >= 0)
        {
            renderer->SetMaterialCount(1);
            renderer->SetSubsetIndex(0, staticSubset);
        }
        const int index = m_NodeCount;
        // The request names the slot to fill, and a successful fill returns that same index; a
        // negative result would mean that no node was made.
        const RenderNodeFillRequest request{renderer, 1.0f, static_cast<uint32_t>(index), &memory.allocator};
        EXPECT_EQ(index, renderer->FillRenderNode(m_Nodes, request));
        ++m_NodeCount;
        return renderer;
    }

    // Draws the entries through the first node's batch callback.
    void DrawRun(const std::vector<BatchRunEntry>& entries, bool dynamicBatching)
    {
        // Recording is cleared after the nodes are filled, so uploads made by the fills don't show
        // up, and a second DrawRun in one test starts from an empty list.
        device.SetRecording(true);
        device.ClearCalls();
        // The record only points into `entries`, which must outlive the call. At least one entry
        // is needed, because the first one selects the callback.
        const BatchRunRecord run{entries.data(), static_cast<int>(entries.size()), dynamicBatching};
        ASSERT_EQ(&DrawMeshNodesBatched, m_Nodes[entries[0].nodeIndex].batchDrawCallback);
        m_Nodes[entries[0].nodeIndex].batchDrawCallback(m_Nodes, run, bindings);
    }

    // The top-level calls, look-ups and stage queries left out.
    std::vector<std::string> DrawCallNames() const
    {
        std::vector<std::string> names;
        for (const std::string& name : device.GetCallNames())
        {
            if (name != "LookupVertexLayout" && name != "HasBoundStage")
                names.push_back(name);
        }
        return names;
    }

    // Draws at any depth (a dynamic batch draws its chunk from inside
    // CloseDynamicBatch).
    std::vector<const RecordedGfxCall*> AllDraws() const
    {
        std::vector<const RecordedGfxCall*> draws;
        for (const RecordedGfxCall& call : device.GetCalls())
        {
            if (call.slot == kGfxOp_DrawFromBuffers)
                draws.push_back(&call);
        }
        return draws;
    }

    // T has to match what the chunk stores: float for vertices, uint16_t for indices. Buffer 0 of
    // the dynamic VBO is read from its start, so the result describes the first chunk.
    template<class T>
    const T* ChunkData(bool indices)
    {
        GenericDynamicVBO* vbo = static_cast<GenericDynamicVBO*>(device.GetOrCreateDynamicVBO());
        const GfxBuffer* buffer = indices ? static_cast<const GfxBuffer*>(vbo->GetIndexBuffer(0))
                                          : static_cast<const GfxBuffer*>(vbo->GetVertexBuffer(0));
        return reinterpret_cast<const T*>(device.GetBufferData(buffer));
    }

    NodeMemory memory;
    ShaderChannelBindings bindings;
    DynamicBatchVertexWriter m_PreviousWriter = nullptr;
    // AddNode doesn't check this bound; the largest test fills twelve slots.
    RenderNode m_Nodes[16];
    int m_NodeCount = 0;
};
}  // namespace

// Nodes 0 and 1 share a batch. Node 2 is mirrored, node 3 has 301 vertices, and node 4 is small
// but has no neighbour left to batch with, so these three are drawn one by one.
TEST_F(Renderers_MeshBatchDraw, SmallMeshesBatchAndTheRestDrawThroughTheirCallbacks)
{
    Mesh* small = MakeBatchMesh("Small", 24);
    Mesh* large = MakeBatchMesh("Large", 301);
    AddNode(small, 0);
    AddNode(small, 1);
    AddNode(small, 2, -1.0f);
    AddNode(large, 3);
    AddNode(small, 4);
    EXPECT_NE(0u, m_Nodes[0].nodeFlags & kRenderNodeBatchable);
    // Taken after the fills, so whatever the nodes themselves hold is in both counts and only
    // references taken while drawing can make a difference.
    const int references = small->GetSharedMeshData().GetRefCount();
    DrawRun({{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 7}}, true);

    // Each append is followed by its own drop, so a mesh's data is held only while it is being
    // appended. The batch sets no model matrix, since its vertices are already in world space.
    EXPECT_EQ(DrawCallNames(),
              (std::vector<std::string>{"OpenDynamicBatch", "AppendDynamicBatchGeometry", "DropSharedMeshData",
                                        "AppendDynamicBatchGeometry", "DropSharedMeshData", "CloseDynamicBatch",
                                        "SetModelMatrixAndFlags", "DrawFromBuffers", "SetModelMatrixAndFlags",
                                        "DrawFromBuffers", "SetModelMatrixAndFlags", "DrawFromBuffers"}));
    const RecordedGfxCall* open = device.GetCallsTo(kGfxOp_OpenDynamicBatch)[0];
    EXPECT_EQ(open->arguments[1].text, "3") << "position and normal";
    // Six floats of 4 bytes each: three for the position, three for the normal.
    EXPECT_EQ(open->arguments[2].text, "24") << "stride";
    // Room is asked for the whole run up front: 2 meshes * 24 vertices = 48, and 2 * 36 indices =
    // 72.
    EXPECT_EQ(open->arguments[4].text, "48");
    EXPECT_EQ(open->arguments[5].text, "72");
    const std::vector<const RecordedGfxCall*> appends = device.GetCallsTo(kGfxOp_AppendDynamicBatchGeometry);
    EXPECT_EQ(appends[1]->arguments[0].text.substr(0, 30), "{1, 0, 0, 0, 0, 1, 0, 0, 0, 0,")
        << "the second node's matrix";
    EXPECT_EQ(appends[1]->arguments[3].text, "24") << "vertices of the second node's submesh 1";
    EXPECT_EQ(device.GetStats().GetDrawCounters().dynamicBatchedMeshes, 2u);
    EXPECT_EQ(small->GetSharedMeshData().GetRefCount(), references) << "every reference handed back";

    // The mirrored node draws mirrored; the last draws its last submesh.
    const std::vector<const RecordedGfxCall*> matrices = device.GetCallsTo(kGfxOp_SetModelMatrixAndFlags);
    // Only the three single draws set a matrix, so entry 0 belongs to node 2, the mirrored one.
    EXPECT_EQ(matrices[0]->arguments[1].text, std::to_string(m_Nodes[2].rendererData.transformType));
    EXPECT_NE(0u, m_Nodes[2].rendererData.transformType & GfxDevice::kTransformFlagMirrored);
    const std::vector<const RecordedGfxCall*> draws = device.GetCallsTo(kGfxOp_DrawFromBuffers);
    // In a range the second number is the first index byte, the third the index count and the
    // sixth the vertex count. Draw 0 is the mirrored node, because the batch's own draw is nested
    // in CloseDynamicBatch and isn't listed here.
    EXPECT_EQ(draws[1]->arguments[3].text, "[(0, 0, 36, 0, 0, 301, 0)]") << "the large mesh";
    EXPECT_EQ(draws[2]->arguments[3].text, "[(0, 72, 36, 0, 0, 24, 0)]") << "submesh 7 of 2 draws the last";
}

// Twelve meshes of 24 vertices and 36 indices must merge into one range of 12 * 36 = 432 indices
// over 12 * 24 = 288 vertices.
TEST_F(Renderers_MeshBatchDraw, ARunOfSmallMeshesIsOneDrawOfWorldSpaceVertices)
{
    Mesh* small = MakeBatchMesh("Small", 24);
    std::vector<BatchRunEntry> entries;
    for (uint32_t i = 0; i < 12; ++i)
    {
        // Steps of 100 exceed the mesh's extent of 23, so no two meshes share a position and a
        // vertex placed with the wrong matrix is noticed.
        AddNode(small, 100.0f * float(i));
        entries.push_back(BatchRunEntry{i, 0});
    }
    DrawRun(entries, true);

    const std::vector<const RecordedGfxCall*> draws = AllDraws();
    ASSERT_EQ(draws.size(), 1u) << "one draw for twelve meshes";
    EXPECT_EQ(draws[0]->arguments[3].text, "[(0, 0, 432, 0, 0, 288, 0)]");
    const GfxDeviceStats::DrawCounters& counters = device.GetStats().GetDrawCounters();
    EXPECT_EQ(counters.dynamicBatches, 1u);
    EXPECT_EQ(counters.dynamicBatchedMeshes, 12u);
    EXPECT_EQ(counters.dynamicBatchedVertices, 288u);

    // Vertex v of mesh k lies at (100 k + v, 0, 0) with its normal; its
    // indices are rebased by 24 k.
    const float* vertices = ChunkData<float>(false);
    const uint16_t* indices = ChunkData<uint16_t>(true);
    for (uint32_t k = 0; k < 12; ++k)
    {
        // The step of 23 visits just vertices 0 and 23, the first and last of each mesh.
        for (uint32_t v = 0; v < 24; v += 23)
        {
            // Six floats per vertex, so vertex[4] is the y of the normal. Exact comparison works
            // because these whole numbers, at most 1123, are exact in a float.
            const float* vertex = vertices + (k * 24 + v) * 6;
            EXPECT_EQ(vertex[0], 100.0f * float(k) + float(v)) << k << " " << v;
            EXPECT_EQ(vertex[1], 0.0f);
            EXPECT_EQ(vertex[4], 1.0f) << "normal";
        }
        // For k = 11 the first and last index are 264 and 287, the ends of the last mesh's
        // vertices.
        EXPECT_EQ(indices[k * 36], k * 24);
        EXPECT_EQ(indices[k * 36 + 35], k * 24 + 23);
    }
}

// Nodes 0 and 1 come from the same mesh and share a draw; node 2 names another mesh and starts a
// new one. The size of 301 vertices, which kept a mesh out of the dynamic batch above, doesn't
// matter here.
TEST_F(Renderers_MeshBatchDraw, AStaticBatchRunIsOneDrawWithARangePerItem)
{
    Mesh* large = MakeBatchMesh("Large", 301);
    Mesh* other = MakeBatchMesh("Other", 301);
    AddNode(large, 0, 1.0f, 0);
    AddNode(large, 5, 1.0f, 1);
    AddNode(other, 9, 1.0f, 0);
    ASSERT_EQ(m_Nodes[0].staticBatchMeshID, static_cast<uint32_t>(large->GetInstanceID()));
    DrawRun({{0, 0}, {1, 1}, {2, 0}}, true);

    EXPECT_EQ(DrawCallNames(), (std::vector<std::string>{"SetModelMatrixAndFlags", "DrawFromBuffers",
                                                         "SetModelMatrixAndFlags", "DrawFromBuffers"}));
    const std::vector<const RecordedGfxCall*> draws = device.GetCallsTo(kGfxOp_DrawFromBuffers);
    // The subsets of the two entries become two ranges, starting at bytes 0 and 72 of the same
    // index data.
    EXPECT_EQ(draws[0]->arguments[3].text, "[(0, 0, 36, 0, 0, 301, 0), (0, 72, 36, 0, 0, 301, 0)]");
    EXPECT_EQ(draws[1]->arguments[3].text, "[(0, 0, 36, 0, 0, 301, 0)]");
    const std::vector<const RecordedGfxCall*> matrices = device.GetCallsTo(kGfxOp_SetModelMatrixAndFlags);
    // Addresses are compared, not values: the device is handed the matrix inside the node. Node
    // 1's own position of x = 5 has no part in the shared draw.
    EXPECT_EQ(matrices[0]->arguments[0].pointer, &m_Nodes[0].rendererData.worldMatrix)
        << "the run's first node places it";
    EXPECT_EQ(matrices[1]->arguments[0].pointer, &m_Nodes[2].rendererData.worldMatrix);
}

TEST_F(Renderers_MeshBatchDraw, ExtraStreamsAndRunsWithoutDynamicBatchingDrawAlone)
{
    Mesh* small = MakeBatchMesh("Small", 24);
    Mesh* extra = MakeBatchMesh("Extra", 24);
    AddNode(small, 0);
    MeshRenderer* streams = MakeMeshRenderer("Streams", small);
    // Must come before the fill, since the payload takes the additional mesh that the renderer has
    // cached at that moment.
    streams->SetAdditionalVertexStreams(extra->GetInstanceID());
    const RenderNodeFillRequest request{streams, 1.0f, 1, &memory.allocator};
    ASSERT_EQ(1, streams->FillRenderNode(m_Nodes, request));
    // Done by hand because AddNode wasn't used: the next AddNode must take slot 2, and TearDown
    // must release slot 1.
    ++m_NodeCount;
    AddNode(small, 2);
    AddNode(small, 3);

    // The same four entries are drawn twice, so only the flag and not the nodes can change the
    // outcome.
    DrawRun({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false);
    EXPECT_EQ(device.CountCalls(kGfxOp_OpenDynamicBatch), 0);
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawFromBuffers), 4);

    // With dynamic batching the extra streams break the run: the first node
    // is a run of one, the last two batch.
    DrawRun({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, true);
    EXPECT_EQ(DrawCallNames(),
              (std::vector<std::string>{"SetModelMatrixAndFlags", "DrawFromBuffers", "SetModelMatrixAndFlags",
                                        "DrawFromBuffers", "OpenDynamicBatch", "AppendDynamicBatchGeometry",
                                        "DropSharedMeshData", "AppendDynamicBatchGeometry", "DropSharedMeshData",
                                        "CloseDynamicBatch"}));
    const std::vector<const RecordedGfxCall*> draws = device.GetCallsTo(kGfxOp_DrawFromBuffers);
    // Draw 1 is node 1, and the argument is its stream count: one stream from each mesh.
    EXPECT_EQ(draws[1]->arguments[2].text, "2") << "the node with extra streams draws both meshes' streams";
}
