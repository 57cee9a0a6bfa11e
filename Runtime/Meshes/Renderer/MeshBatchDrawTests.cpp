// The mesh renderer's batch draw against the recording device: small
// meshes merged into one dynamic batch, static-batch runs as one draw with a
// range per item, mirrored and large meshes drawn through their own
// callback, and no batching while no mesh buffers are to be had.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicBatch.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Meshes/DynamicBatching.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Meshes/Renderer/MeshBatchDraw.h"
#include "Runtime/Meshes/SharedMeshData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_MeshBatchAloneDraws;

void RecordAloneMeshDraw(const RenderNode*, int nodeIndex, const ShaderChannelBindings&)
{
    s_MeshBatchAloneDraws.push_back("node " + std::to_string(nodeIndex));
}

// Each mesh "has" a vertex buffer named by its payload's address and the
// channels it stores.
VertexBuffer* s_MeshBatchVertexBuffer = nullptr;
bool GetTestMeshDrawBuffers(const SharedMeshData& mesh, uint32_t requestedChannels, MeshDrawBuffers& out)
{
    out = MeshDrawBuffers{};
    out.streams[0] = GfxVertexStream{s_MeshBatchVertexBuffer, mesh.m_VertexData.GetStream(0).stride, 0};
    out.streamCount = 1;
    out.availableChannels = mesh.m_VertexData.GetChannelMask() & requestedChannels;
    return true;
}
const MeshDrawBufferServices kTestMeshDrawBuffers = {&GetTestMeshDrawBuffers};

// A payload of `vertices` vertices of position and normal with two
// submeshes of 36 triangle indices.
SharedMeshData* MakeBatchDrawMesh(uint32_t vertices)
{
    SharedMeshData* mesh = SharedMeshData::Create();
    ChannelFormat formats[kShaderChannelCount] = {};
    formats[kShaderChannelVertex] = {static_cast<uint8_t>(VertexChannelFormat::Float), 3};
    formats[kShaderChannelNormal] = {static_cast<uint8_t>(VertexChannelFormat::Float), 3};
    const uint32_t streams[kMaxVertexStreams] = {0x3, 0, 0, 0};
    mesh->m_VertexData.Resize(vertices, 0x3, kShaderChannelsAll, streams, formats);
    mesh->m_IndexBuffer.resize_initialized(72 * 2, 0);
    for (int i = 0; i < 2; ++i)
    {
        SubMesh subMesh;
        subMesh.firstByte = (uint32_t)i * 72;
        subMesh.indexCount = 36;
        subMesh.vertexCount = vertices;
        mesh->m_SubMeshes.push_back(subMesh);
    }
    return mesh;
}

class Renderers_MeshBatchDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Scope.reset(new ScopedGlobalGfxDevice(m_Device));
        m_Device.scripts.MakeDynamicVBO = [this]() -> DynamicVBO* {
            return QUARN_NEW(GenericDynamicVBO, kMemGfxDevice)(m_Device, 1, 0, 0);
        };
        m_PreviousWriter = SetDynamicBatchVertexWriter(&TransformVerticesForBatch);
        s_MeshBatchVertexBuffer = m_Device.NewVertexBuffer();
        m_Small = MakeBatchDrawMesh(24);
        m_Large = MakeBatchDrawMesh(301);
        s_MeshBatchAloneDraws.clear();
        std::memset(m_Nodes, 0, sizeof(m_Nodes));
    }
    void TearDown() override
    {
        SetMeshDrawBufferServices(nullptr);
        SetDynamicBatchVertexWriter(m_PreviousWriter);
        m_Device.FreeBuffer(s_MeshBatchVertexBuffer);
        m_Small->Release(kMemVertexData);
        m_Large->Release(kMemVertexData);
        m_Scope.reset();
        DestroyMeshVertexFormatManager();
    }

    // Node i draws `mesh` through the mesh renderer's record.
    void SetNode(int i, SharedMeshData* mesh, uint32_t transformType = 0, uint32_t staticBatch = 0)
    {
        RenderNode& node = m_Nodes[i];
        node.rendererData.worldMatrix.SetIdentity();
        node.rendererData.worldMatrix.m_Data[12] = (float)i;
        node.rendererData.transformType = transformType;
        node.rendererData.rendererFlags = kRendererMesh;
        node.staticBatchMeshID = staticBatch;
        m_Records[i] = MeshRenderNodeData{mesh, nullptr, 0};
        node.customData = &m_Records[i];
        node.drawCallback = &RecordAloneMeshDraw;
    }

    std::vector<std::string> DeviceCallNames() const { return m_Device.GetCallNames(); }

    RecordingGfxDevice m_Device;
    std::unique_ptr<ScopedGlobalGfxDevice> m_Scope;
    DynamicBatchVertexWriter m_PreviousWriter = nullptr;
    SharedMeshData* m_Small = nullptr;
    SharedMeshData* m_Large = nullptr;
    RenderNode m_Nodes[6];
    MeshRenderNodeData m_Records[6];
};
}  // namespace

TEST_F(Renderers_MeshBatchDraw, SmallMeshesBatchAndTheRestDrawThroughTheirCallbacks)
{
    SetMeshDrawBufferServices(&kTestMeshDrawBuffers);
    SetNode(0, m_Small);
    SetNode(1, m_Small);
    SetNode(2, m_Small, GfxDevice::kTransformFlagMirrored);
    SetNode(3, m_Large);
    SetNode(4, m_Small);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 0);
    bindings.Bind(kShaderChannelNormal, 2);
    const MeshBatchDrawItem items[5] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 7}};
    m_Device.ClearCalls();
    DrawMeshNodesBatched(m_Nodes, items, 5, true, bindings);

    EXPECT_EQ(DeviceCallNames(),
              (std::vector<std::string>{"LookupVertexLayout", "OpenDynamicBatch", "AppendDynamicBatchGeometry", "DropSharedMeshData",
                                        "AppendDynamicBatchGeometry", "DropSharedMeshData", "CloseDynamicBatch",
                                        "SetModelMatrixAndFlags", "SetModelMatrixAndFlags", "SetModelMatrixAndFlags"}));
    const RecordedGfxCall* open = m_Device.GetCallsTo(kGfxOp_OpenDynamicBatch)[0];
    EXPECT_EQ(open->arguments[1].text, "3") << "position and normal";
    EXPECT_EQ(open->arguments[2].text, "24") << "stride";
    EXPECT_EQ(open->arguments[4].text, "48");
    EXPECT_EQ(open->arguments[5].text, "72");
    EXPECT_EQ(open->arguments[3].text, "decl1") << "the batch layout's declaration from the vertex-format manager";
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_LookupVertexLayout)[0]->arguments[0].text, "{0:0/0/0/3, 1:0/12/0/3}");
    const std::vector<const RecordedGfxCall*> appends = m_Device.GetCallsTo(kGfxOp_AppendDynamicBatchGeometry);
    EXPECT_EQ(appends[0]->arguments[0].text.substr(0, 30), "{1, 0, 0, 0, 0, 1, 0, 0, 0, 0,");
    EXPECT_EQ(s_MeshBatchAloneDraws, (std::vector<std::string>{"node 2", "node 3", "node 4"}));
    EXPECT_EQ(m_Device.GetStats().GetDrawCounters().dynamicBatchedMeshes, 2u);
    EXPECT_EQ(m_Small->GetRefCount(), 1) << "every reference handed back";
    const std::vector<const RecordedGfxCall*> matrices = m_Device.GetCallsTo(kGfxOp_SetModelMatrixAndFlags);
    EXPECT_EQ(matrices[0]->arguments[1].text, "4") << "the mirrored node draws mirrored";
}

TEST_F(Renderers_MeshBatchDraw, AStaticBatchRunIsOneDrawWithARangePerItem)
{
    SetMeshDrawBufferServices(&kTestMeshDrawBuffers);
    SetNode(0, m_Large, 0, 9);
    SetNode(1, m_Large, 0, 9);
    SetNode(2, m_Large, 0, 10);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 0);
    const MeshBatchDrawItem items[3] = {{0, 0}, {1, 1}, {2, 0}};
    m_Device.ClearCalls();
    DrawMeshNodesBatched(m_Nodes, items, 3, true, bindings);
    const std::vector<const RecordedGfxCall*> draws = m_Device.GetCallsTo(kGfxOp_DrawFromBuffers);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->arguments[3].text, "[(0, 0, 36, 0, 0, 301, 0), (0, 72, 36, 0, 0, 301, 0)]");
    EXPECT_EQ(draws[1]->arguments[3].text, "[(0, 0, 36, 0, 0, 301, 0)]");
    EXPECT_TRUE(s_MeshBatchAloneDraws.empty());
}

TEST_F(Renderers_MeshBatchDraw, WithoutMeshBuffersEveryNodeDrawsAlone)
{
    SetNode(0, m_Small);
    SetNode(1, m_Small);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 0);
    const MeshBatchDrawItem items[2] = {{0, 0}, {1, 0}};
    m_Device.ClearCalls();
    DrawMeshNodesBatched(m_Nodes, items, 2, true, bindings);
    EXPECT_EQ(DeviceCallNames(), (std::vector<std::string>{"SetModelMatrixAndFlags", "SetModelMatrixAndFlags"}));
    EXPECT_EQ(s_MeshBatchAloneDraws, (std::vector<std::string>{"node 0", "node 1"}));
}
