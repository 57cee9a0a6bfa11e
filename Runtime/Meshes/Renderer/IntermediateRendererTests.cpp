/*
 * Takes canvas batches through creation, the scene's and a camera's list, node filling, release
 * and drawing, against a device that records its calls as text. The fixture plays the canvas: it
 * owns one reference to each of two buffers and the user list that batches link into. The fixture,
 * a batch and a filled node count their references independently, so the checks follow those
 * counts up to the point where the last holder lets go and the device buffer is freed. Batches
 * belong to the scene's lists, so no test deletes one itself.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Meshes/Renderer/IntermediateRenderer.h"
#include "Runtime/Meshes/Renderer/Testing/RendererTestSupport.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

using namespace renderertest;

namespace
{
class Renderers_IntermediateRenderer : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_Device = std::make_unique<RecordingGfxDevice>();
        m_Scope = std::make_unique<ScopedGlobalGfxDevice>(*m_Device);
        m_VertexBuffer = SharedGfxBuffer::Create(m_Device->NewVertexBuffer());
        m_IndexBuffer = SharedGfxBuffer::Create(m_Device->NewIndexBuffer());
    }
    void TearDown() override
    {
        // The canvas's own references.
        if (m_VertexBuffer != nullptr)
            m_VertexBuffer->Release(kMemGeometry);
        if (m_IndexBuffer != nullptr)
            m_IndexBuffer->Release(kMemGeometry);
        // The scope and the device outlive the base teardown, so a buffer let go of up to then
        // still has a device to be freed through.
        RendererTest::TearDown();
        m_Scope.reset();
        m_Device.reset();
    }

    // The batch is owned by the list it was added to and has no draw ranges yet. Sort index 7 and
    // material 44 are the values that later checks look for.
    CanvasBatchIntermediateRenderer* MakeBatch(uint32_t layer = 5, InstanceID camera = kInstanceIDNone)
    {
        Matrix4x4f matrix;
        matrix.SetScale(Vector3f(2, 2, 2));
        return CanvasBatchIntermediateRenderer::Create(m_Users, m_VertexBuffer, nullptr, 60, m_IndexBuffer, matrix, 7,
                                                       AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 0)), 44, layer, 0,
                                                       false, camera);
    }

    // The fields not set here are zero. The offset counts bytes: Range(12, 3) starts right after
    // the six two-byte indices of Range(0, 6).
    static GfxDrawRange Range(uint32_t firstIndexByte, int32_t count)
    {
        GfxDrawRange range{};
        range.firstIndexByte = firstIndexByte;
        range.indexCount = count;
        range.vertexCount = 4;
        return range;
    }

    std::unique_ptr<RecordingGfxDevice> m_Device;
    std::unique_ptr<ScopedGlobalGfxDevice> m_Scope;
    SharedGfxBuffer* m_VertexBuffer = nullptr;
    SharedGfxBuffer* m_IndexBuffer = nullptr;
    RendererUserList m_Users;
};
}  // namespace

TEST_F(Renderers_IntermediateRenderer, ABatchIsSetUpWithoutShadowsOrMotionVectorsAndJoinsItsList)
{
    CanvasBatchIntermediateRenderer* batch = MakeBatch();
    ASSERT_NE(batch, nullptr);
    const RendererData& data = batch->GetRendererData();
    EXPECT_EQ(data.GetRendererType(), kRendererCanvasBatch);
    EXPECT_EQ(data.GetCastShadows(), 0u);
    EXPECT_FALSE(data.GetReceiveShadows());
    EXPECT_FALSE(data.GetMotionVectors());
    EXPECT_TRUE(data.IsVisibleFlagSet());
    EXPECT_EQ(data.transformType, 1u);
    // The scale of 2 doubles both vectors of the local bounds: (1, 0, 0) and (1, 1, 0) become (2,
    // 0, 0) and (2, 2, 0).
    EXPECT_EQ(data.worldAABB, AABB(Vector3f(2, 0, 0), Vector3f(2, 2, 0)));
    EXPECT_FALSE(batch->IsTransformDirty());
    EXPECT_EQ(batch->GetLayer(), 5u);
    EXPECT_EQ(batch->GetLayerMask(), 1u << 5);
    EXPECT_EQ(batch->GetMaterialCount(), 1);
    EXPECT_EQ(batch->GetMaterialID(0), 44);
    EXPECT_EQ(m_VertexBuffer->GetRefCount(), 2);
    EXPECT_EQ(m_Users.Count(), 1u);

    IntermediateRendererList& list = Scene().GetIntermediateRenderers();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.GetNodes()[0].renderer, batch);
    EXPECT_EQ(list.GetNodes()[0].layer, 5u);
    EXPECT_EQ(list.GetBounds()[0], data.worldAABB);

    // Layers beyond 31 become 0; a camera's batch goes to that camera's list.
    CanvasBatchIntermediateRenderer* high = MakeBatch(32, 1234);
    // GetLayerMask shifts by the layer, and a shift by 32 would be undefined for its 32-bit value,
    // so the layer has to stay within 0 to 31.
    EXPECT_EQ(high->GetLayer(), 0u);
    EXPECT_EQ(Scene().GetCameraIntermediateRenderers(1234).size(), 1u);
    EXPECT_EQ(list.size(), 1u);

    // Emptying the lists deletes the renderers: references and links go.
    Scene().ClearIntermediateRenderers();
    Scene().ClearCameraIntermediateRenderers(1234);
    EXPECT_EQ(list.size(), 0u);
    // Down from 3: both batches gave back their reference, which leaves the fixture's.
    EXPECT_EQ(m_VertexBuffer->GetRefCount(), 1);
    EXPECT_TRUE(m_Users.IsEmpty());
}

TEST_F(Renderers_IntermediateRenderer, ABatchWithoutDrawRangesMakesNoNode)
{
    CanvasBatchIntermediateRenderer* batch = MakeBatch();
    NodeMemory memory;
    RenderNode node{};
    // The result is -1 and not the requested index 0, so a caller can tell that the slot was not
    // filled.
    EXPECT_EQ(batch->FillRenderNode(&node, RenderNodeFillRequest{batch, 0.0f, 0, &memory.allocator}), -1);
}

TEST_F(Renderers_IntermediateRenderer, ReleasedBatchesKeepThisFramesNodesDrawable)
{
    FakeMaterials materials;
    materials.Add(44);
    CanvasBatchIntermediateRenderer* batch = MakeBatch();
    // The sheet starts with one reference, the test's own. The count goes to 2 with the sub-batch
    // and 3 with the node, then back to 2 and 1 as the batch and the test let go, which leaves the
    // node as its last holder.
    ShaderPropertySheet* sheet = QUARN_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    sheet->SetFloat(FastPropertyName(2), 1.0f);
    batch->AddSubBatch(Range(0, 6), sheet);
    batch->AddSubBatch(Range(12, 3), nullptr);
    EXPECT_EQ(sheet->GetRefCount(), 2);

    NodeMemory memory;
    RenderNode nodes[3] = {};
    // The request asks for index 2 and the fill answers with it: the node is written at nodes[2],
    // not at the start of the array.
    ASSERT_EQ(batch->FillRenderNode(nodes, RenderNodeFillRequest{batch, 0.0f, 2, &memory.allocator}), 2);
    RenderNode& node = nodes[2];
    EXPECT_EQ(node.canvasSortIndex, 7);
    EXPECT_EQ(node.instanceID, 0);
    EXPECT_EQ(node.drawCallback, &CanvasBatchDraw);
    EXPECT_EQ(node.cleanupCallback, &CanvasBatchNodeCleanup);
    EXPECT_EQ(node.rendererData.GetCastShadows(), 0u);
    EXPECT_FALSE(node.rendererData.GetMotionVectors());
    EXPECT_EQ(FromShared(node.materials[0].sharedData)->material, 44);
    EXPECT_EQ(m_VertexBuffer->GetRefCount(), 3);
    EXPECT_EQ(sheet->GetRefCount(), 3);

    // The canvas releases its batches (kind 0): the renderer lets go of
    // everything, the node keeps its own references.
    m_Users.NotifyUsersAndClear(kRendererUserReleaseResources);
    EXPECT_TRUE(m_Users.IsEmpty());
    EXPECT_EQ(batch->GetVertexBuffer(), nullptr);
    EXPECT_EQ(batch->GetSubBatchCount(), 0u);
    EXPECT_EQ(m_VertexBuffer->GetRefCount(), 2);
    m_VertexBuffer->Release(kMemGeometry);
    m_IndexBuffer->Release(kMemGeometry);
    // Null keeps TearDown from releasing them a second time. The node now holds the last
    // references.
    m_VertexBuffer = nullptr;
    m_IndexBuffer = nullptr;
    EXPECT_EQ(sheet->GetRefCount(), 2);
    sheet->Release(kMemShader);
    // Even deleting the renderer leaves the node drawable.
    Scene().ClearIntermediateRenderers();

    m_Device->ClearCalls();
    ShaderChannelBindings bindings{};
    node.drawCallback(nodes, 2, bindings, 0);
    const std::vector<std::string> calls = m_Device->GetCallTexts();
    // One upload for the sheet of the first sub-batch, then its draw, then the draw of the second,
    // which has no sheet and so no upload.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].rfind("UploadProgramConstants(", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1].rfind("DrawFromBuffers(ib1, ", 0), 0u) << calls[1];
    EXPECT_NE(calls[1].find("vb1"), std::string::npos) << calls[1];
    EXPECT_EQ(calls[2].rfind("DrawFromBuffers(ib1, ", 0), 0u) << calls[2];

    // Clearing the node frees the buffers through the device.
    m_Device->ClearCalls();
    ReleaseRenderNode(nodes, 2);
    EXPECT_EQ(materials.TotalRefCount(), 0);
    // The exact list shows that both buffers lived until now, although the canvas and the batch
    // let go long before.
    EXPECT_EQ(m_Device->GetCallTexts(), (std::vector<std::string>{"FreeBuffer(vb1)", "FreeBuffer(ib1)"}));
}

TEST_F(Renderers_IntermediateRenderer, ChangeNotificationsLeaveBatchesAlone)
{
    CanvasBatchIntermediateRenderer* batch = MakeBatch();
    batch->AddSubBatch(Range(0, 6), nullptr);
    m_Users.NotifyUsers(kRendererUserResourceChanged);
    m_Users.NotifyUsers(7);
    EXPECT_EQ(batch->GetSubBatchCount(), 1u);
    EXPECT_EQ(batch->GetVertexBuffer(), m_VertexBuffer);
    // NotifyUsers keeps the links, unlike NotifyUsersAndClear.
    EXPECT_EQ(m_Users.Count(), 1u);
}

TEST_F(Renderers_IntermediateRenderer, SharedBuffersAreReplacedOnlyWhileSomeoneElseHoldsThem)
{
    SharedGfxBuffer* held = m_VertexBuffer;
    // With a count of 1 nobody else can be reading the buffer, so it is handed back as it is.
    EXPECT_EQ(SharedGfxBuffer::Unshare(held), held);

    held->AddRef();  // a render job
    m_Device->ClearCalls();
    SharedGfxBuffer* fresh = SharedGfxBuffer::Unshare(held);
    // Unshare gave up the caller's reference to the old buffer, so the fixture has to track the
    // new one for TearDown. The old one now lives on the job's reference alone.
    m_VertexBuffer = fresh;
    ASSERT_NE(fresh, held);
    EXPECT_EQ(fresh->GetRefCount(), 1);
    EXPECT_FALSE(fresh->GetBuffer()->IsIndexBuffer());
    EXPECT_NE(fresh->GetBuffer(), held->GetBuffer());
    EXPECT_EQ(held->GetRefCount(), 1);
    // The job's release, on its own thread, frees the old device buffer.
    std::thread job([held] { held->Release(kMemGeometry); });
    job.join();
    EXPECT_EQ(m_Device->GetCallTexts().back(), "FreeBuffer(vb1)");

    SharedGfxBuffer* indices = m_IndexBuffer;
    indices->AddRef();
    m_IndexBuffer = SharedGfxBuffer::Unshare(indices);
    EXPECT_TRUE(m_IndexBuffer->GetBuffer()->IsIndexBuffer());
    // The count went from 1 to 2 and back to 1 in Unshare, so this is the last release of the old
    // index buffer.
    indices->Release(kMemGeometry);

    // No device buffer: nothing to free.
    m_Device->ClearCalls();
    SharedGfxBuffer::Create(nullptr)->Release(kMemGeometry);
    EXPECT_TRUE(m_Device->GetCallTexts().empty());
}
