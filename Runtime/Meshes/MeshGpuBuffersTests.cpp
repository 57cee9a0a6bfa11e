/*
 * Runs mesh uploads, unloads, format conversions and draws against a recording device and compares
 * the calls it received, mostly as text, with the expected ones. The fixture installs that device
 * as the global one, which is how the mesh code reaches it. Buffers are named in order of
 * creation, such as vb1 or ib1, and ClearCalls empties the list of calls without restarting the
 * numbers, so an additional buffer made early in a test changes the names expected later. Device
 * capabilities are global too, and the tests that depend on them set them before each case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"

using namespace meshtest;

namespace
{
const uint32_t kGpuPositionBit = 1u << kShaderChannelVertex;
const uint32_t kGpuNormalBit = 1u << kShaderChannelNormal;
const uint32_t kGpuColorBit = 1u << kShaderChannelColor;
}  // namespace

// Meshes drawn through a recording device installed as the global one,
// with the device-supplied channels of both back ends.
class Meshes_MeshGpuBuffers : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        GetGraphicsCapabilities().vertexChannelMask = static_cast<int32_t>(kDefaultSuppliedChannelMask);
    }
    void TearDown() override
    {
        // Both steps run while the device member still exists, since the fixture is destroyed only
        // after TearDown.
        MeshTest::TearDown();
        // The formats cache declarations of this test's device.
        DestroyMeshVertexFormatManager();
    }

    // n positions and the triangles given on submesh 0.
    Mesh* MakeTriangleMesh(uint32_t vertices, std::vector<uint32_t> triangles)
    {
        Mesh* mesh = MakeMesh();
        const std::vector<Vector3f> positions = Positions(vertices);
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function that returns a pointer.
        EXPECT_TRUE(mesh->SetVertices(positions.data(), vertices));
        EXPECT_TRUE(mesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0));
        return mesh;
    }

    // Binds each channel of the mask to the input of the same number, as a shader reading exactly
    // these channels would.
    static ShaderChannelBindings Reading(uint32_t channels)
    {
        ShaderChannelBindings bindings;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((channels & (1u << c)) != 0)
                bindings.Bind(c, c);
        }
        return bindings;
    }

    // One text per draw call, listing its ranges. In [(0, 6, 3, 0, 1, 3, 0)] the topology is 0,
    // the first index byte 6 and the index count 3; the fifth and sixth numbers are the lowest
    // vertex, 1, and the vertex count, 3.
    std::vector<std::string> DrawTexts() const
    {
        std::vector<std::string> texts;
        for (const RecordedGfxCall* call : device.GetCallsTo(kGfxOp_DrawFromBuffers))
            texts.push_back(call->arguments[3].text);
        return texts;
    }

    // The order of these two members matters: scope is destroyed first, so the global device is
    // put back before the recording one goes away.
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope{device};
};

TEST_F(Meshes_MeshGpuBuffers, UploadMakesFillsAndFreesOneBufferPerStreamWithChannelsAndOnlyWhatIsDirty)
{
    // Positions in stream 0, colours alone in stream 1.
    Mesh* mesh = MakeMesh();
    mesh->SetName("Quad");
    // One channel mask per stream; a stream with mask 0 gets no buffer.
    const uint32_t streams[kMaxVertexStreams] = {kGpuPositionBit, kGpuColorBit, 0, 0};
    mesh->ResizeVertices(3, kGpuPositionBit | kGpuColorBit, 0, nullptr, streams);
    const uint32_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0));

    ASSERT_TRUE(mesh->UploadToDevice());
    EXPECT_FALSE(mesh->IsDirty());
    // The sizes are 3 vertices of 12 bytes, 3 of 4 bytes and 3 indices of 2 bytes. The closing 1
    // is the flag for data passed by pointer, and the drop comes after the last fill that relies
    // on it.
    EXPECT_EQ((std::vector<std::string>{
                  "NewVertexBuffer() -> vb1", "FillBuffer(vb1, 0, 0, 36, ptr, 1)", "LabelBuffer(vb1, \"Quad\")",
                  "NewVertexBuffer() -> vb2", "FillBuffer(vb2, 0, 0, 12, ptr, 1)", "LabelBuffer(vb2, \"Quad\")",
                  "NewIndexBuffer() -> ib1", "FillBuffer(ib1, 0, 0, 6, ptr, 1)", "LabelBuffer(ib1, \"Quad\")",
                  "DropSharedMeshData(ptr)"}),
              device.GetCallTexts());
    // The reference is read again after the second upload, which works because nobody else holds
    // the rendering data and the upload changes it in place.
    const SharedMeshRenderingData& rendering = mesh->GetSharedMeshRenderingData();
    EXPECT_EQ(12u, rendering.m_Streams[0].stride);
    EXPECT_EQ(4u, rendering.m_Streams[1].stride);
    EXPECT_EQ(6u, rendering.m_IndexByteCount);
    ASSERT_NE(nullptr, rendering.m_VertexFormat);
    EXPECT_EQ(kGpuPositionBit | kGpuColorBit, rendering.m_VertexFormat->GetChannelMask());
    // The device's reference is the only one taken: the mesh holds its own.
    EXPECT_EQ(1, mesh->GetSharedMeshData().GetRefCount());

    // Nothing dirty, nothing uploaded; a colour-free layout frees stream 1
    // and leaves the index buffer alone.
    device.ClearCalls();
    // Removing a channel dirties the vertices but not the indices. Stream 0 is therefore refilled
    // in its existing buffer, and no call names ib1.
    mesh->RemoveChannel(kShaderChannelColor);
    ASSERT_TRUE(mesh->UploadToDevice());
    EXPECT_EQ((std::vector<std::string>{"FillBuffer(vb1, 0, 0, 36, ptr, 1)", "LabelBuffer(vb1, \"Quad\")",
                                        "FreeBuffer(vb2)", "DropSharedMeshData(ptr)"}),
              device.GetCallTexts());
    EXPECT_EQ(nullptr, rendering.m_Streams[1].buffer);
    EXPECT_EQ(0u, rendering.m_Streams[1].stride);

    // A dynamic mesh passes the hint; indices alone touch only the index
    // buffer.
    device.ClearCalls();
    mesh->MarkDynamic();
    ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0));
    ASSERT_TRUE(mesh->UploadToDevice());
    EXPECT_EQ((std::vector<std::string>{"FillBuffer(ib1, 1, 0, 6, ptr, 1)", "LabelBuffer(ib1, \"Quad\")",
                                        "DropSharedMeshData(ptr)"}),
              device.GetCallTexts());

    // Clean-up frees every buffer through the device.
    device.ClearCalls();
    // vb2 is already gone, so only one vertex buffer is left to free.
    mesh->MainThreadCleanup();
    EXPECT_EQ((std::vector<std::string>{"FreeBuffer(ib1)", "FreeBuffer(vb1)"}), device.GetCallTexts());
}

TEST_F(Meshes_MeshGpuBuffers, AQuadSubmeshUploadsItsExpansionAndDrawsItUnlessAHullStageIsBound)
{
    Mesh* mesh = MakeTriangleMesh(8, {0, 1, 2});
    // Two quads become four triangles, 12 indices. They follow the 8 original ones, so the
    // converted range starts at byte 16 and the whole upload is 20 indices of 2 bytes.
    const uint32_t quads[] = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(mesh->SetIndices(quads, 8, 0, kPrimitiveQuads, kMeshIndicesNone));
    // A job holds the payload: the converted ranges go into a private copy.
    SharedMeshData* held = mesh->AcquireSharedMeshData();

    ASSERT_TRUE(mesh->UploadToDevice());
    const std::vector<const RecordedGfxCall*> fills = device.GetCallsTo(kGfxOp_FillBuffer);
    ASSERT_EQ(2u, fills.size());
    // 8 + 12 indices, copied by the device (not passed by pointer).
    EXPECT_EQ("40", fills[1]->arguments[3].text);
    EXPECT_EQ("0", fills[1]->arguments[5].text);
    // The held payload still has no converted range while the mesh's submesh has one, which proves
    // that the upload wrote to a copy.
    EXPECT_EQ(0u, held->m_SubMeshes[0].convertedIndexCount);
    EXPECT_EQ(16u, mesh->GetSubMesh(0).convertedFirstByte);
    EXPECT_EQ(12u, mesh->GetSubMesh(0).convertedIndexCount);
    held->Release(kMemVertexData);

    const ShaderChannelBindings bindings = Reading(kGpuPositionBit);
    EXPECT_EQ(1, DrawMesh(bindings, *mesh, 0));
    // With a hull stage bound the draw uses the original quads, topology 2 from byte 0 with 8
    // indices, and not the triangles from byte 16. Both draws are in the list, as it is not
    // cleared in between.
    device.scripts.HasBoundStage = [](ShaderStage stage) { return stage == kShaderStageHull; };
    EXPECT_EQ(1, DrawMesh(bindings, *mesh, 0));
    EXPECT_EQ((std::vector<std::string>{"[(0, 16, 12, 0, 0, 8, 0)]", "[(2, 0, 8, 0, 0, 8, 0)]"}), DrawTexts());
}

TEST_F(Meshes_MeshGpuBuffers, DrawsClampTheSubmeshSkipRangesOutsideTheIndexDataAndRestoreTheModelMatrix)
{
    Mesh* mesh = MakeTriangleMesh(4, {0, 1, 2});
    mesh->SetSubMeshCount(3);
    const uint32_t second[] = {1, 2, 3};
    const uint32_t third[] = {0, 2, 3};
    ASSERT_TRUE(mesh->SetTriangles(second, 3, 1));
    ASSERT_TRUE(mesh->SetTriangles(third, 3, 2));
    const ShaderChannelBindings bindings = Reading(kGpuPositionBit);

    // Submesh 7 of 3 draws the last one.
    EXPECT_EQ(1, DrawMesh(bindings, *mesh, 7));
    // Three submeshes of 3 indices start at bytes 0, 6 and 12. The last one uses vertices 0, 2 and
    // 3, so its vertex range spans 4 although it has only 3 indices.
    EXPECT_EQ((std::vector<std::string>{"[(0, 12, 3, 0, 0, 4, 0)]"}), DrawTexts());

    // Every submesh with a temporary matrix; the previous one comes back.
    device.ClearCalls();
    const Matrix4x4f before = MakeCountingMatrix(1.0f);
    device.SetModelMatrix(before);
    const Matrix4x4f temporary = MakeCountingMatrix(100.0f);
    // Submesh -1 stands for all of them, and 4 is the flags value that has to arrive at the device
    // unchanged.
    DrawMeshWithMatrix(bindings, *mesh, temporary, -1, 4);
    EXPECT_EQ((std::vector<std::string>{"[(0, 0, 3, 0, 0, 3, 0)]", "[(0, 6, 3, 0, 1, 3, 0)]",
                                        "[(0, 12, 3, 0, 0, 4, 0)]"}),
              DrawTexts());
    // One call serves all three draws, so the matrix is not set again per submesh.
    ASSERT_EQ(1, device.CountCalls(kGfxOp_SetModelMatrixAndFlags));
    EXPECT_EQ("4", device.GetCallsTo(kGfxOp_SetModelMatrixAndFlags)[0]->arguments[1].text);
    EXPECT_TRUE(SameMatrixBits(before, device.GetModelMatrix()));
    device.ClearCalls();
    DrawMeshWithMatrix(bindings, *mesh, temporary, 1);
    EXPECT_EQ((std::vector<std::string>{"[(0, 6, 3, 0, 1, 3, 0)]"}), DrawTexts());
    // The call above leaves the flags out, so this checks their default.
    EXPECT_EQ("1", device.GetCallsTo(kGfxOp_SetModelMatrixAndFlags)[0]->arguments[1].text);

    // A range that leaves the uploaded index data is not drawn.
    device.ClearCalls();
    MeshDrawBuffers buffers;
    ASSERT_TRUE(mesh->GetDrawBuffers(buffers, kGpuPositionBit, nullptr));
    EXPECT_EQ(1, DrawMeshBuffers(buffers, *mesh, bindings, 2));
    // Submesh 2 needs bytes 12 to 18 and no longer fits into 16, while submesh 1 ends at byte 12
    // and is still drawn. That leaves two draws, counting the one before the change.
    buffers.indexByteCount = 16;
    EXPECT_EQ(0, DrawMeshBuffers(buffers, *mesh, bindings, 2));
    EXPECT_EQ(1, DrawMeshBuffers(buffers, *mesh, bindings, 1));
    EXPECT_EQ(2, device.CountCalls(kGfxOp_DrawFromBuffers));

    // A mesh without vertices has nothing to draw.
    Mesh* empty = MakeMesh();
    EXPECT_EQ(0, DrawMesh(bindings, *empty, 0));
}

TEST_F(Meshes_MeshGpuBuffers, DrawBuffersAppendAdditionalAndDefaultStreamsInTheDeclarationsOrder)
{
    Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
    ASSERT_TRUE(mesh->UploadToDevice());
    // Positions and colours in one stream of 16 bytes.
    Mesh* extra = MakeMesh();
    const std::vector<Vector3f> positions = Positions(3);
    const std::vector<ColorRGBA32> colors(3, ColorRGBA32(1, 2, 3, 4));
    ASSERT_TRUE(extra->SetVertices(positions.data(), 3));
    ASSERT_TRUE(extra->SetColors32(colors.data(), 3));
    // From here on vb1 holds the positions of mesh and vb2 the 16-byte vertices of extra.
    ASSERT_TRUE(extra->UploadToDevice());

    struct Case
    {
        const char* name;
        uint32_t requested;
        Mesh* additional;
        std::string streams;
    };
    // The order of the cases matters for the names. The second case creates the default buffers
    // vb3 for normals and vb4 for colours, and the third gets vb3 again. There the colours come
    // from vb2, so no default stream is added for them.
    const Case cases[] = {
        {"positions only", kGpuPositionBit, nullptr, "[(vb1, 12)]"},
        // Normals from group 1 first, then colours from group 0.
        {"normals and colours by default", kGpuPositionBit | kGpuNormalBit | kGpuColorBit, nullptr,
         "[(vb1, 12), (vb3, 8), (vb4, 8)]"},
        {"colours from the additional mesh", kGpuPositionBit | kGpuNormalBit | kGpuColorBit, extra,
         "[(vb1, 12), (vb2, 16), (vb3, 8)]"},
    };
    for (const Case& c : cases)
    {
        device.ClearCalls();
        MeshDrawBuffers buffers;
        ASSERT_TRUE(mesh->GetDrawBuffers(buffers, c.requested, c.additional)) << c.name;
        EXPECT_NE(nullptr, buffers.declaration) << c.name;
        ASSERT_EQ(1, DrawMeshBuffers(buffers, *mesh, Reading(c.requested), 0)) << c.name;
        EXPECT_EQ(c.streams, device.GetCallsTo(kGfxOp_DrawFromBuffers)[0]->arguments[1].text) << c.name;
    }

    // The node form reads the same references without uploading, and a
    // deformed-vertex buffer takes stream 0's place.
    MeshRenderingData node;
    // The test owns the first reference and Init adds the second, so the buffer survives the
    // node's Release and is given up by the test itself at the end.
    SharedGfxBuffer* deformed = SharedGfxBuffer::Create(device.NewVertexBuffer());
    node.Init(*mesh, nullptr, 77, deformed, nullptr);
    EXPECT_EQ(2, mesh->GetSharedMeshData().GetRefCount());
    EXPECT_EQ(2, deformed->GetRefCount());
    MeshDrawBuffers fromNode;
    GfxDrawRange range;
    // Submesh 5 of a mesh with one submesh is clamped to that one, hence the 3 indices.
    ASSERT_TRUE(node.GetDrawBuffersAndRange(kGpuPositionBit, 5, fromNode, range));
    EXPECT_EQ(static_cast<GfxBuffer*>(fromNode.streams[0].buffer), deformed->GetBuffer());
    EXPECT_EQ(3, range.indexCount);
    node.Release();
    EXPECT_EQ(1, mesh->GetSharedMeshData().GetRefCount());
    EXPECT_EQ(1, deformed->GetRefCount());
    deformed->Release(kMemGeometry);
}

TEST_F(Meshes_MeshGpuBuffers, ANonReadableMeshKeepsWhatItsFlagsAndBoneWeightsAskForAfterUpload)
{
    struct Case
    {
        const char* name;
        bool readable;
        bool weights;
        bool keepVertices;
        bool keepIndices;
        bool vertexBlockKept;
        bool indicesKept;
    };
    // Readable meshes and meshes with bone weights keep both copies although neither keep flag is
    // set. In the other cases each flag saves only its own data.
    const Case cases[] = {
        {"readable", true, false, false, false, true, true},
        {"not readable", false, false, false, false, false, false},
        {"with bone weights", false, true, false, false, true, true},
        {"keeping vertices", false, false, true, false, true, false},
        {"keeping indices", false, false, false, true, false, true},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
        mesh->SetIsReadable(c.readable);
        mesh->SetKeepVertices(c.keepVertices);
        mesh->SetKeepIndices(c.keepIndices);
        if (c.weights)
            mesh->GetSkinForWriting().resize_initialized(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
        mesh->AwakeFromLoad(kAwakeFromLoadDefault);
        // The vertex count and the channel mask describe the mesh even after its vertex block is
        // freed, so they are the same in every case.
        EXPECT_EQ(3u, mesh->GetVertexCount()) << c.name;
        EXPECT_EQ(kGpuPositionBit, mesh->GetChannelsMask()) << c.name;
        EXPECT_EQ(c.vertexBlockKept, mesh->GetVertexData().GetDataPtr() != nullptr) << c.name;
        EXPECT_EQ(c.indicesKept, !mesh->GetIndexBuffer().empty()) << c.name;
        EXPECT_FALSE(mesh->IsDirty()) << c.name;
    }

    // Without a device nothing is uploaded and nothing is freed.
    GfxDevice* previous = SetGfxDevice(nullptr);
    Mesh* offline = MakeTriangleMesh(3, {0, 1, 2});
    offline->SetIsReadable(false);
    offline->AwakeFromLoad(kAwakeFromLoadDefault);
    // Still dirty, so the data can be uploaded once there is a device.
    EXPECT_TRUE(offline->IsDirty());
    EXPECT_NE(nullptr, offline->GetVertexData().GetDataPtr());
    SetGfxDevice(previous);
}

TEST_F(Meshes_MeshGpuBuffers, ChannelFormatsTheDeviceCannotReadBecomeFloatWithTheirValues)
{
    // Normals as half floats x 4, tangents as signed bytes x 4.
    const uint16_t halfNormals[3][4] = {{0, 0, 0x3C00, 0x3C00}, {0x3800, 0xB800, 0, 0}, {0x3C00, 0, 0, 0}};
    // Signed bytes are normalised: 127 reads as 1.0 and -127 as -1.0, the values checked at the
    // end of the loop.
    const int8_t byteTangents[4] = {127, 0, 0, -127};
    // The first three components of each row of halfNormals as floats. The fourth has no
    // counterpart, because a normal keeps three components when it is converted.
    const std::vector<Vector3f> normals = {Vector3f(0, 0, 1), Vector3f(0.5f, -0.5f, 0), Vector3f(1, 0, 0)};
    struct Case
    {
        const char* name;
        bool halfFloats;
        bool bytes;
        VertexChannelFormat normalFormat;
        uint8_t normalDimension;
        VertexChannelFormat tangentFormat;
    };
    const Case cases[] = {
        {"neither readable", false, false, VertexChannelFormat::Float, 3, VertexChannelFormat::Float},
        {"both readable", true, true, VertexChannelFormat::Float16, 4, VertexChannelFormat::Byte},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCapabilities().hasHalfFloatVertexData = c.halfFloats;
        GetGraphicsCapabilities().hasByteVertexData = c.bytes;
        Mesh* mesh = MakeMesh();
        ChannelFormat formats[kShaderChannelCount];
        // Positions keep their default format, so only the normals and tangents can need a
        // conversion.
        std::memcpy(formats, DefaultVertexChannelFormats, sizeof(formats));
        formats[kShaderChannelNormal] = {static_cast<uint8_t>(VertexChannelFormat::Float16), 4};
        formats[kShaderChannelTangent] = {static_cast<uint8_t>(VertexChannelFormat::Byte), 4};
        const uint32_t tangentBit = 1u << kShaderChannelTangent;
        mesh->ResizeVertices(3, kGpuPositionBit | kGpuNormalBit | tangentBit, 0, formats);
        VertexData& data = mesh->GetVertexDataForWriting();
        for (uint32_t v = 0; v < 3; ++v)
        {
            std::memcpy(data.GetChannelPointer(kShaderChannelNormal, v), halfNormals[v], 8);
            std::memcpy(data.GetChannelPointer(kShaderChannelTangent, v), byteTangents, 4);
        }
        // Creating the vertices may have set the dirty flag; cleared here, it can only come from
        // the conversion checked below.
        mesh->ClearDirtyFlags();

        mesh->ConvertUnsupportedChannelFormats();
        const ChannelInfo& normal = mesh->GetVertexData().GetChannel(kShaderChannelNormal);
        const ChannelInfo& tangent = mesh->GetVertexData().GetChannel(kShaderChannelTangent);
        EXPECT_EQ(c.normalFormat, GetChannelFormat(normal)) << c.name;
        EXPECT_EQ(c.normalDimension, normal.dimension) << c.name;
        EXPECT_EQ(c.tangentFormat, GetChannelFormat(tangent)) << c.name;
        EXPECT_EQ(4, tangent.dimension) << c.name;
        EXPECT_EQ(c.halfFloats ? 0 : Mesh::kVerticesDirty, mesh->GetStateFlags() & Mesh::kVerticesDirty) << c.name;
        std::vector<Vector3f> read(3);
        // Extraction gives floats whatever the stored format is, so the same expected values hold
        // for the converted and the untouched mesh.
        mesh->ExtractNormalArray(read.data());
        std::vector<float> tangents(12);
        ASSERT_TRUE(mesh->ExtractChannelFloats(kShaderChannelTangent, tangents.data(), 4)) << c.name;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(normals[i], read[i]) << c.name << " " << i;
            EXPECT_EQ(1.0f, tangents[i * 4]) << c.name << " " << i;
            EXPECT_EQ(-1.0f, tangents[i * 4 + 3]) << c.name << " " << i;
        }
    }
}

TEST_F(Meshes_MeshGpuBuffers, BoneBuffersHoldTheWeightsOfTheirKindUntilTheSkinCacheIsCleared)
{
    Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
    // The kind with two influences takes the first two weights, not the largest two, and scales
    // them to a sum of 1: 0.3 / 0.4 is 0.75 and 0.1 / 0.4 is 0.25.
    mesh->GetSkinForWriting().resize_initialized(3, BoneInfluence{{0.3f, 0.1f, 0.6f, 0.0f}, {4, 5, 6, 7}});
    // Uploaded beforehand, so the calls recorded below contain no upload, only the declaration and
    // the bone buffers.
    ASSERT_TRUE(mesh->UploadToDevice());
    device.ClearCalls();

    VertexBuffer* two = mesh->GetBoneBuffer(2);
    ASSERT_NE(nullptr, two);
    // The second request returns the cached buffer, so the list of calls has a single fill of 48
    // bytes, 3 vertices of 16.
    EXPECT_EQ(two, mesh->GetBoneBuffer(2));
    ASSERT_NE(nullptr, mesh->GetBoneBuffer(4));
    ASSERT_NE(nullptr, mesh->GetBoneBuffer(1));
    EXPECT_EQ(nullptr, mesh->GetBoneBuffer(3));
    // The draw-buffer check declares the mesh's layout once.
    EXPECT_EQ((std::vector<std::string>{"LookupVertexLayout({0:0/0/0/3}) -> decl1",
                                        "NewVertexBuffer() -> vb2", "FillBuffer(vb2, 0, 0, 48, ptr, 0)",
                                        "NewVertexBuffer() -> vb3", "FillBuffer(vb3, 0, 0, 96, ptr, 0)",
                                        "NewVertexBuffer() -> vb4", "FillBuffer(vb4, 0, 0, 12, ptr, 0)"}),
              device.GetCallTexts());
    // This pointer leads into the skin cache and is used only before ClearSkinCache below.
    const BoneInfluence2* weights = static_cast<const BoneInfluence2*>(mesh->GetBoneWeights(2));
    EXPECT_FLOAT_EQ(0.75f, weights[0].weight[0]);
    EXPECT_FLOAT_EQ(0.25f, weights[0].weight[1]);

    device.ClearCalls();
    mesh->ClearSkinCache();
    // Freed in slot order, which is kinds 4, 2 and 1, and not in the order of creation, 2, 4 and
    // 1.
    EXPECT_EQ((std::vector<std::string>{"FreeBuffer(vb3)", "FreeBuffer(vb2)", "FreeBuffer(vb4)"}),
              device.GetCallTexts());

    // Without indices there is nothing to skin.
    Mesh* loose = MakeMesh();
    const std::vector<Vector3f> positions = Positions(3);
    ASSERT_TRUE(loose->SetVertices(positions.data(), 3));
    loose->GetSkinForWriting().resize_initialized(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    // The weights exist and the positions are uploaded, so the missing index buffer alone makes
    // the result null.
    EXPECT_EQ(nullptr, loose->GetBoneBuffer(4));
}

TEST_F(Meshes_MeshGpuBuffers, ProceduralDrawsCheckTheCapabilitiesAndCountTheirStatistics)
{
    struct Case
    {
        const char* name;
        bool instancing;
        bool indirect;
        int instances;        // 0: the indirect form
        ComputeBufferID buffer;
        const char* error;    // null: drawn
        uint32_t vertices;    // added to each counter but calls and ranges
    };
    // A single instance needs no instancing support. For the indirect form, one case has a valid
    // buffer but no support and the next has support but no buffer, so each error is reached on
    // its own.
    const Case cases[] = {
        {"one instance without instancing", false, false, 1, 0, nullptr, 6},
        {"two instances without instancing", false, false, 2, 0, "Can't do instanced Graphics.DrawProcedural", 0},
        {"two instances with instancing", true, false, 2, 0, nullptr, 12},
        {"indirect without indirect draws", true, false, 0, 5, "Can't do indirect Graphics.DrawProcedural", 0},
        {"indirect without a buffer", true, true, 0, 0, "Graphics.DrawProcedural with invalid buffer", 0},
        {"indirect", true, true, 0, 5, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCapabilities().hasInstancing = c.instancing;
        GetGraphicsCapabilities().hasIndirectDraw = c.indirect;
        // The device is shared by all cases, so counters and calls start from zero for each one.
        device.ClearStats();
        device.ClearCalls();
        LogCapture log;
        if (c.instances > 0)
            DrawProcedural(kPrimitiveTriangles, 6, c.instances);
        else
            DrawProceduralIndirect(kPrimitiveTriangles, c.buffer, 16);
        const GfxDeviceStats::DrawCounters& draws = device.GetStats().GetDrawCounters();
        if (c.error != nullptr)
        {
            // A refused draw logs exactly one message, reaches the device with no call and leaves
            // the draw counter at 0.
            EXPECT_EQ(std::vector<std::string>{c.error}, log.Messages()) << c.name;
            EXPECT_TRUE(device.GetCallTexts().empty()) << c.name;
            EXPECT_EQ(0u, draws.calls) << c.name;
            continue;
        }
        EXPECT_TRUE(log.Messages().empty()) << c.name;
        EXPECT_EQ(c.instances > 0 ? "DrawNullGeometry(0, 6, " + std::to_string(c.instances) + ")"
                                  : std::string("DrawNullGeometryIndirect(0, 5, 16)"),
                  device.GetCallTexts().at(0))
            << c.name;
        EXPECT_EQ(1u, draws.calls) << c.name;
        EXPECT_EQ(1u, draws.ranges) << c.name;
        // Two instances of 6 vertices add 12. The indirect form adds 1, as its real counts are in
        // a device buffer and are not known to the caller.
        EXPECT_EQ(c.vertices, draws.primitives) << c.name;
        EXPECT_EQ(c.vertices, draws.primitivesTotal) << c.name;
        EXPECT_EQ(c.vertices, draws.vertices) << c.name;
    }
}
