// Dynamic batching through the device's batch operations with the mesh
// layer's vertex writer, against the recording device: meshes merged into
// one chunk and drawn once, indices rebased, strips joined, quads split,
// statistics; the batching limits; sprite geometry.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicBatch.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Meshes/DynamicBatching.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/Testing/VertexDataTestSupport.h"
#include "Runtime/Meshes/TransformBatchVertices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The mesh layer's writer installed for the scope, and the previous one
// back after it.
class BatchWriterScope
{
public:
    // The constructor swaps the writer in and keeps the one it replaces, so scopes that nest
    // restore in the right order.
    BatchWriterScope() : m_Previous(SetDynamicBatchVertexWriter(&TransformVerticesForBatch)) {}
    ~BatchWriterScope() { SetDynamicBatchVertexWriter(m_Previous); }

private:
    DynamicBatchVertexWriter m_Previous;
};

// A recording device whose dynamic VBO gives every chunk a buffer of its
// own.
void GiveBatchDeviceAVBO(RecordingGfxDevice& device)
{
    // The device holds a callback that refers back to itself, so it must not be moved or copied
    // after this call.
    device.scripts.MakeDynamicVBO = [&device]() -> DynamicVBO* {
        return QUARN_NEW(GenericDynamicVBO, kMemGfxDevice)(device, 1, 0, 0);
    };
}

// Positions (i, 0, 0) and normals (0, 1, 0) of `count` vertices.
void FillBatchTestMesh(VertexData& data, uint32_t count)
{
    using namespace vertextest;
    // A failed ASSERT returns from this helper only; the calling test goes on, with the failure
    // recorded.
    ASSERT_TRUE(ResizeTo(data, count,
                         {{kShaderChannelVertex, 0, kFloat, 3}, {kShaderChannelNormal, 0, kFloat, 3}}));
    for (uint32_t i = 0; i < count; ++i)
    {
        const float vertex[6] = {(float)i, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
        // 24 bytes is the interleaved stride: three floats of position and three of normal.
        std::memcpy(data.GetDataPtr() + i * 24, vertex, 24);
    }
}

// The pointers refer to calls held by the device, so it has to outlive them and should record
// nothing more while they are in use.
std::vector<const RecordedGfxCall*> BatchDraws(const RecordingGfxDevice& device)
{
    std::vector<const RecordedGfxCall*> draws;
    for (const RecordedGfxCall& call : device.GetCalls())
    {
        if (call.slot == kGfxOp_DrawFromBuffers)
            draws.push_back(&call);
    }
    return draws;
}

// The chunk the batch wrote: the dynamic VBO's first vertex and index
// buffers.
template<class T>
const T* BatchChunkData(RecordingGfxDevice& device, bool indices)
{
    // The cast holds only for devices set up by GiveBatchDeviceAVBO, whose callback makes this
    // type. Chunk 0 is enough because each test that reads it back writes a single batch.
    GenericDynamicVBO* vbo = static_cast<GenericDynamicVBO*>(device.GetOrCreateDynamicVBO());
    const GfxBuffer* buffer = indices ? static_cast<const GfxBuffer*>(vbo->GetIndexBuffer(0))
                                      : static_cast<const GfxBuffer*>(vbo->GetVertexBuffer(0));
    return reinterpret_cast<const T*>(device.GetBufferData(buffer));
}
}  // namespace

TEST(Meshes_DynamicBatching, BatchChannelMaskFillsTheColourAndUVGap)
{
    // 0x83 takes the early return, since tangent bit 7 lies outside 0x7C. 0x8D shows that the same
    // bit survives when the block is filled.
    const uint32_t cases[][2] = {
        {0x0B, 0x0B},  // position, normal, uv0
        {0x45, 0x7D},  // colour and uv3: uv0 to uv2 between them
        {0x83, 0x83},  // no colour or uv
        {0x8D, 0x8D},  // colour and uv0 already adjacent
        {0x29, 0x39},  // uv0 and uv2: uv1 between them
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetBatchChannelMask(c[0]), c[1]) << std::hex << c[0];
}

TEST(Meshes_DynamicBatching, CanDynamicBatchLimits)
{
    SharedMeshData* mesh = SharedMeshData::Create();
    // The mesh holds 301 vertices, but the limits are tested against the count passed in, so one
    // mesh serves all the cases.
    FillBatchTestMesh(mesh->m_VertexData, 301);
    struct Case
    {
        const char* name;
        uint32_t mask;
        uint32_t vertices;
        bool expected;
    };
    // The first and last cases sit exactly on 900, as 300 x 3 and 180 x 5. 301 vertices with two
    // channels make only 602, so there the vertex limit alone refuses.
    const Case cases[] = {
        {"300 vertices, 3 channels", 0x0B, 300, true},
        {"301 vertices", 0x03, 301, false},
        {"200 vertices x 5 channels", 0x1F, 200, false},
        {"180 vertices x 5 channels", 0x1F, 180, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanDynamicBatch(*mesh, c.mask, c.vertices), c.expected) << c.name;
    // 24 vertices with two channels are far below both limits, so only the flag can refuse here.
    mesh->m_AllowsDynamicBatching = false;
    EXPECT_FALSE(CanDynamicBatch(*mesh, 0x03, 24)) << "the mesh's own flag";
    // The flag is set again first; otherwise the next check would pass without testing for the
    // missing vertex data.
    mesh->m_AllowsDynamicBatching = true;
    mesh->m_VertexData.FreeData();
    EXPECT_FALSE(CanDynamicBatch(*mesh, 0x03, 24)) << "no CPU copy";
    mesh->Release(kMemVertexData);
}

TEST(Meshes_DynamicBatching, TwoMeshesBecomeOneDrawInWorldSpace)
{
    BatchWriterScope writer;
    RecordingGfxDevice device;
    GiveBatchDeviceAVBO(device);
    VertexData mesh;
    FillBatchTestMesh(mesh, 24);
    std::vector<uint16_t> indices(36);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = (uint16_t)(i % 24);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 0);
    bindings.Bind(kShaderChannelNormal, 2);
    Matrix4x4f first;
    first.SetIdentity();
    Matrix4x4f second;
    second.SetIdentity();
    // Element 12 moves x by 100 and element 5 doubles y. The translation shows up in the positions
    // and must not reach the normals, while the scale shows up in the normals.
    second.m_Data[12] = 100.0f;
    second.m_Data[5] = 2.0f;

    // The totals cover both appends: 2 x 24 vertices and 2 x 36 indices, with a stride of 24 for
    // position and normal.
    device.OpenDynamicBatch(bindings, 0x03, 24, nullptr, 48, 72, kPrimitiveTriangles);
    device.AppendDynamicBatchGeometry(first, mesh, 0, 24, indices.data(), 36, 0);
    device.AppendDynamicBatchGeometry(second, mesh, 0, 24, indices.data(), 36, 0);
    device.CloseDynamicBatch(0);

    const std::vector<const RecordedGfxCall*> draws = BatchDraws(device);
    ASSERT_EQ(draws.size(), 1u);
    // One range of 72 indices over 48 vertices proves the merge. Slots 0x5 are bits 0 and 2, the
    // two slots bound above.
    EXPECT_EQ(draws[0]->ToString(),
              "DrawFromBuffers(ib1, [(vb1, 24)], 1, [(0, 0, 72, 0, 0, 48, 0)], 1, null, {slots 0x5, channels 0x3})");
    const std::vector<std::string> calls = device.GetCallTexts();
    EXPECT_EQ(calls.back(), "CloseDynamicBatch(0)");
    // The chunk is drawn with the identity model matrix and the given flags.
    int modelMatrices = 0;
    for (const RecordedGfxCall& call : device.GetCalls())
    {
        if (call.slot != kGfxOp_SetModelMatrixAndFlags)
            continue;
        ++modelMatrices;
        // The vertices are already in world space, so any other model matrix would transform them
        // twice.
        EXPECT_EQ(call.ToString(), "SetModelMatrixAndFlags({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0)");
    }
    EXPECT_EQ(modelMatrices, 1);

    const float* vertices = BatchChunkData<float>(device, false);
    // A vertex is six floats, so index 23 * 6 is the x of the first mesh's last vertex and 24 * 6
    // that of the second mesh's first.
    EXPECT_EQ(vertices[23 * 6], 23.0f);
    EXPECT_EQ(vertices[24 * 6], 100.0f) << "the second mesh moved by its matrix";
    EXPECT_EQ(vertices[25 * 6], 101.0f);
    EXPECT_EQ(vertices[25 * 6 + 4], 2.0f) << "normal scaled, not renormalised";
    const uint16_t* written = BatchChunkData<uint16_t>(device, true);
    // The source index at 35 is 35 % 24 = 11. The second mesh repeats the pattern plus 24, so
    // entry 36 is 24 and entry 71 is 11 + 24 = 35.
    EXPECT_EQ(written[35], 11);
    EXPECT_EQ(written[36], 24) << "rebased by the vertices before it";
    EXPECT_EQ(written[71], 35);

    const GfxDeviceStats::DrawCounters& counters = device.GetStats().GetDrawCounters();
    EXPECT_EQ(counters.dynamicBatches, 1u);
    EXPECT_EQ(counters.dynamicBatchedMeshes, 2u);
    // 72 indices make 24 triangles.
    EXPECT_EQ(counters.dynamicBatchedPrimitives, 24u);
    EXPECT_EQ(counters.dynamicBatchedVertices, 48u);
    EXPECT_FALSE(device.GetDynamicBatchState().IsOpen());
}

TEST(Meshes_DynamicBatching, StripsAreJoinedAndQuadsSplit)
{
    struct Case
    {
        const char* name;
        int topology;
        std::vector<std::vector<uint16_t>> meshes;  // indices of each appended mesh
        uint32_t maxIndices;
        std::vector<uint16_t> written;
        uint32_t primitives;
    };
    // The strip join repeats the last index 3 and the new first index 10, and a closing 14 makes
    // the count even: 4 + 2 + 5 + 1 = 12 indices, or 10 triangles with the degenerate ones
    // counted. The 13 reserved is what RunningIndexCount would give. For quads the reserved 12
    // counts source indices, although splitting writes 18.
    const Case cases[] = {
        // 4, then 2 + 5 + 1 (the second mesh is rebased by 10 vertices).
        {"strips of 4 and 5", kPrimitiveTriangleStrip, {{0, 1, 2, 3}, {0, 1, 2, 3, 4}}, 4 + 1 + 5 + 3,
         {0, 1, 2, 3, 3, 10, 10, 11, 12, 13, 14, 14}, 10},
        {"quads", kPrimitiveQuads, {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3}}, 12,
         {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 10, 11, 12, 10, 12, 13}, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BatchWriterScope writer;
        RecordingGfxDevice device;
        GiveBatchDeviceAVBO(device);
        VertexData mesh;
        // The mesh has 10 vertices although the indices use fewer, which shows that rebasing goes
        // by the vertices appended and not by the highest index used.
        FillBatchTestMesh(mesh, 10);
        ShaderChannelBindings bindings;
        bindings.Bind(kShaderChannelVertex, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        // Mask 0x01 leaves out the mesh's normals, so the writer must step over them in the source
        // while packing 12 bytes per vertex in the output.
        device.OpenDynamicBatch(bindings, 0x01, 12, nullptr, 20, c.maxIndices, c.topology);
        for (const std::vector<uint16_t>& indices : c.meshes)
            device.AppendDynamicBatchGeometry(identity, mesh, 0, 10, indices.data(), (uint32_t)indices.size(), 0);
        EXPECT_EQ(device.GetDynamicBatchState().GetIndexCount(), c.written.size());
        device.CloseDynamicBatch(0);
        const uint16_t* written = BatchChunkData<uint16_t>(device, true);
        EXPECT_EQ(std::vector<uint16_t>(written, written + c.written.size()), c.written);
        EXPECT_EQ(device.GetStats().GetDrawCounters().dynamicBatchedPrimitives, c.primitives);
        // Only positions were asked for: 12 bytes per vertex.
        const float* vertices = BatchChunkData<float>(device, false);
        // Vertex 13 is the second mesh's vertex 3, so its x is 3; a wrong output stride would read
        // something else.
        EXPECT_EQ(vertices[3 * 13], 3.0f);
    }
}

TEST(Meshes_DynamicBatching, ARefusedChunkLeavesTheBatchClosedAndDropsItsGeometry)
{
    BatchWriterScope writer;
    RecordingGfxDevice device;  // makes no dynamic VBO
    VertexData mesh;
    FillBatchTestMesh(mesh, 4);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ShaderChannelBindings bindings;
    Matrix4x4f identity;
    identity.SetIdentity();
    // Opening fails because no dynamic VBO can be made. The append and close that follow must then
    // do nothing, so callers need not check in between.
    device.OpenDynamicBatch(bindings, 0x03, 24, nullptr, 4, 6, kPrimitiveTriangles);
    EXPECT_FALSE(device.GetDynamicBatchState().IsOpen());
    device.AppendDynamicBatchGeometry(identity, mesh, 0, 4, indices, 6, 0);
    device.CloseDynamicBatch(0);
    EXPECT_TRUE(BatchDraws(device).empty());
    // The deeper listing has exactly one more entry than the top-level one, so no buffer work was
    // attempted after the refusal.
    EXPECT_EQ(device.GetCallTexts(1).size(), device.GetCallTexts(0).size() + 1) << "only MakeDynamicVBO below";
    EXPECT_EQ(device.GetStats().GetDrawCounters().dynamicBatches, 0u);
}

TEST(Meshes_DynamicBatching, SpriteGeometryAdvancesByItsLayoutsStride)
{
    const float sprite[2][5] = {{1.0f, 2.0f, 3.0f, 0.25f, 0.75f}, {4.0f, 5.0f, 6.0f, 0.5f, 1.0f}};
    const uint16_t indices[3] = {0, 1, 1};
    Matrix4x4f identity;
    identity.SetIdentity();
    struct Case
    {
        uint32_t channels;
        size_t stride;
    };
    // The strides add up from 12 bytes of position, 4 of colour and 8 of uv, which make 24; a
    // normal adds 12 for 36, and a tangent 16 more for 52. 0x0D has no normal bit, and 0x03 has
    // the normal without the tangent.
    for (const Case& c : {Case{0x83, 52}, Case{0x0D, 24}, Case{0x03, 36}})
    {
        // Sized for the largest stride, so the three cases fit in the same amount of space.
        std::vector<uint8_t> vertices(2 * 52, 0);
        uint16_t written[3] = {};
        uint8_t* vertexCursor = vertices.data();
        uint16_t* indexCursor = written;
        AppendSpriteGeometry(vertexCursor, indexCursor, c.channels, reinterpret_cast<const uint8_t*>(sprite), identity,
                             2, indices, 3, 0xFF00FF00u, 7);
        EXPECT_EQ((size_t)(vertexCursor - vertices.data()), 2 * c.stride) << c.channels;
        EXPECT_EQ(indexCursor, written + 3);
        // The offset 7 is added to each index: 0 becomes 7 and 1 becomes 8.
        EXPECT_EQ(written[0], 7);
        EXPECT_EQ(written[2], 8);
        float x = 0.0f;
        // Reads the x of the second sprite vertex, 4, at the expected stride; the cursor check
        // alone would not show where that vertex was placed.
        std::memcpy(&x, vertices.data() + c.stride, 4);
        EXPECT_EQ(x, 4.0f) << "the second vertex starts one stride in";
    }
}

namespace
{
// Payloads of the planner's cases: `count` vertices of position, normal and
// colour (in the given format).
SharedMeshData* MakePlannerMesh(uint32_t count, uint8_t colorFormat = vertextest::kColor)
{
    using namespace vertextest;
    SharedMeshData* mesh = SharedMeshData::Create();
    ResizeTo(mesh->m_VertexData, count,
             {{kShaderChannelVertex, 0, kFloat, 3},
              {kShaderChannelNormal, 0, kFloat, 3},
              {kShaderChannelColor, 0, colorFormat, 4}});
    return mesh;
}

// Owns the payloads that the planner items point to, so it has to outlive the items made from it.
// `wide` has the same channels as the others; it is its 200 vertices that reach the product limit
// with a five-bit mask.
struct PlannerMeshes
{
    PlannerMeshes()
        : small(MakePlannerMesh(24)), largest(MakePlannerMesh(300)), tooLarge(MakePlannerMesh(301)),
          wide(MakePlannerMesh(200)), floatColors(MakePlannerMesh(24, vertextest::kFloat))
    {
    }
    ~PlannerMeshes()
    {
        // The list has to name each payload made in the constructor, or a newly added one would
        // never be released.
        for (SharedMeshData* mesh : {small, largest, tooLarge, wide, floatColors})
            mesh->Release(kMemVertexData);
    }
    SharedMeshData* small;
    SharedMeshData* largest;
    SharedMeshData* tooLarge;
    SharedMeshData* wide;
    SharedMeshData* floatColors;
};

MeshBatchItem PlannerItem(const SharedMeshData* mesh, uint32_t indexCount = 36, int topology = kPrimitiveTriangles)
{
    MeshBatchItem item;
    item.meshData = mesh;
    // The planner only compares this pointer and tests it for null, so the mesh's address can
    // stand for a buffer: equal for the same mesh, different otherwise.
    item.vertexBuffer = mesh;
    item.topology = topology;
    item.indexCount = indexCount;
    item.vertexCount = mesh->m_VertexData.GetVertexCount();
    // Taken from the mesh, so the planner masks it itself; items that differ only outside the
    // batch mask can still merge.
    item.availableChannels = mesh->m_VertexData.GetChannelMask();
    return item;
}

std::string PlanText(const std::vector<MeshBatchItem>& items, uint32_t batchMask, bool allowDynamic = true)
{
    // One entry per item is enough, since a run holds at least one item.
    std::vector<MeshBatchRun> runs(items.size());
    const int count = PlanMeshBatchRuns(items.data(), (int)items.size(), batchMask, allowDynamic, runs.data());
    std::string text;
    // Indexed by MeshBatchRunKind, so the order has to follow the enum's values 0, 1 and 2.
    const char* const kinds[] = {"single", "static", "dynamic"};
    for (int i = 0; i < count; ++i)
    {
        if (!text.empty())
            text += " ";
        text += std::string(kinds[runs[i].kind]) + "(" + std::to_string(runs[i].count);
        // Totals are printed for merged runs only, which keeps the expected texts of single draws
        // to "single(1)".
        if (runs[i].kind != kMeshBatchRunSingle)
            text += ", " + std::to_string(runs[i].vertexTotal) + "v " + std::to_string(runs[i].indexTotal) + "i";
        text += ")";
    }
    return text;
}
}  // namespace

TEST(Meshes_DynamicBatching, PlannedRuns)
{
    PlannerMeshes m;
    MeshBatchItem mirrored = PlannerItem(m.small);
    mirrored.mirrored = true;
    MeshBatchItem skinned = PlannerItem(m.small);
    skinned.hasSecondStream = true;
    MeshBatchItem noBuffer = PlannerItem(m.small);
    noBuffer.vertexBuffer = nullptr;
    MeshBatchItem positionsOnly = PlannerItem(m.small);
    // The item still points to a mesh with a normal; only the available channels differ, 0x01
    // against 0x03 under the mask, and that alone must end a run.
    positionsOnly.availableChannels = 0x01;
    // Each static item draws on the 300-vertex mesh, so the vertex totals are multiples of 300;
    // sharing one mesh also meets the planner's demand for equal payload and buffer.
    auto staticItem = [&](uint32_t id, uint32_t indices) {
        MeshBatchItem item = PlannerItem(m.largest, indices);
        item.staticBatchID = id;
        return item;
    };
    const MeshBatchItem a = PlannerItem(m.small);

    struct Case
    {
        const char* name;
        std::vector<MeshBatchItem> items;
        uint32_t batchMask;
        std::string expected;
    };
    // 20,000 + 20,000 + 9,152 is 49,152, exactly 0xC000, and one index more starts a new run. The
    // strips give 4 + 1 and then 5 + 3, 13 in all. The 200-vertex mesh has three channels, yet
    // mask 0x1F counts five and refuses it at 1,000, while 0x0F gives 800 and passes.
    const Case cases[] = {
        {"two small meshes", {a, a}, 0x03, "dynamic(2, 48v 72i)"},
        {"301 vertices never batch", {a, a, PlannerItem(m.tooLarge), a, a}, 0x03,
         "dynamic(2, 48v 72i) single(1) dynamic(2, 48v 72i)"},
        {"200 vertices x 5 channels draw alone", {PlannerItem(m.wide), PlannerItem(m.wide)}, 0x1F,
         "single(1) single(1)"},
        {"200 vertices x 4 channels batch", {PlannerItem(m.wide), PlannerItem(m.wide)}, 0x0F, "dynamic(2, 400v 72i)"},
        {"a mirrored node breaks the run", {a, a, mirrored, a, a}, 0x03,
         "dynamic(2, 48v 72i) single(1) dynamic(2, 48v 72i)"},
        {"a run of one is drawn alone", {a, mirrored}, 0x03, "single(1) single(1)"},
        {"second streams, line strips and missing buffers draw alone",
         {skinned, skinned, PlannerItem(m.small, 36, kPrimitiveLineStrip), noBuffer, a}, 0x03,
         "single(1) single(1) single(1) single(1) single(1)"},
        {"other channels break the run", {a, positionsOnly, a}, 0x03, "single(1) single(1) single(1)"},
        {"other colour formats break the run", {a, PlannerItem(m.floatColors), a}, 0x07,
         "single(1) single(1) single(1)"},
        {"colour formats outside the mask do not", {a, PlannerItem(m.floatColors)}, 0x03, "dynamic(2, 48v 72i)"},
        {"strips count 1 index more, then 3 per further strip",
         {PlannerItem(m.small, 4, kPrimitiveTriangleStrip), PlannerItem(m.small, 5, kPrimitiveTriangleStrip),
          PlannerItem(m.small, 4, kPrimitiveTriangles)},
         0x03, "dynamic(2, 48v 13i) single(1)"},
        {"static runs to 0xC000 indices", {staticItem(7, 20000), staticItem(7, 20000), staticItem(7, 9152)}, 0x03,
         "static(3, 900v 49152i)"},
        {"and no further", {staticItem(7, 20000), staticItem(7, 20000), staticItem(7, 9153)}, 0x03,
         "static(2, 600v 40000i) static(1, 300v 9153i)"},
        {"static runs end at another batch", {staticItem(7, 30), staticItem(8, 30), a, a}, 0x03,
         "static(1, 300v 30i) static(1, 300v 30i) dynamic(2, 48v 72i)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanText(c.items, c.batchMask), c.expected) << c.name;
    // The same two items merge in the first case, so the switch alone makes the difference.
    EXPECT_EQ(PlanText({a, a}, 0x03, false), "single(1) single(1)") << "dynamic batching not allowed";
}

TEST(Meshes_DynamicBatching, DynamicRunsStopAtTheVertexAndIndexLimits)
{
    PlannerMeshes m;
    // 888 x 36 = 31,968 indices; one more would pass 32,000.
    std::vector<MeshBatchItem> items(900, PlannerItem(m.small));
    // The twelve items left over form a second run with totals of their own: 12 x 24 = 288
    // vertices and 12 x 36 = 432 indices.
    EXPECT_EQ(PlanText(items, 0x03), "dynamic(888, 21312v 31968i) dynamic(12, 288v 432i)");
    // 218 x 300 = 65,400 vertices; one more would reach 65,536.
    std::vector<MeshBatchItem> large(219, PlannerItem(m.largest, 3));
    // Three indices per item keep the index total at 654, so the vertex limit acts alone: 219 x
    // 300 would be 65,700. The item left over is a run of one and therefore single.
    EXPECT_EQ(PlanText(large, 0x03), "dynamic(218, 65400v 654i) single(1)");
    // A first item of 32,000 indices or more is never a candidate.
    EXPECT_EQ(PlanText({PlannerItem(m.small, 32000), PlannerItem(m.small)}, 0x03), "single(1) single(1)");
    // The first item must stay below 32,000, but the sum may reach it: 31,999 + 1 is accepted.
    EXPECT_EQ(PlanText({PlannerItem(m.small, 31999), PlannerItem(m.small, 1)}, 0x03), "dynamic(2, 48v 32000i)");
}

TEST(Meshes_DynamicBatching, TheBatchLayoutIsWhatTheWriterWrites)
{
    using namespace vertextest;
    // Has neither normal nor tangent nor uv0, so those can only come from the default flags. Its
    // source vertex is 12 + 4 + 8 = 24 bytes.
    VertexData mesh;
    ASSERT_TRUE(ResizeTo(mesh, 5,
                         {{kShaderChannelVertex, 0, kFloat, 3},
                          {kShaderChannelColor, 0, kColor, 4},
                          {kShaderChannelTexCoord1, 0, kFloat, 2}}));
    Matrix4x4f identity;
    identity.SetIdentity();
    struct Case
    {
        uint32_t mask;
        uint32_t flags;
        uint32_t stride;
        const char* layout;
    };
    // 0x35 asks for uv2, which the mesh lacks, so it takes no room and the stride stays 24. 0x9B
    // omits the mesh's own colour, so the colour at 24 is the default one and uv1, the only copied
    // channel, follows uv0 at 36.
    const Case cases[] = {
        {0x01, 0, 12, "0:0 "},
        {0x05, 0, 16, "0:0 2:12 "},
        {0x35, 0, 24, "0:0 2:12 4:16 "},
        {0x37, kTransformBatchDefaultNormal, 36, "0:0 1:12 2:24 4:28 "},
        {0x9B, kTransformBatchDefaultNormal | kTransformBatchDefaultColor | kTransformBatchDefaultUV |
                   kTransformBatchDefaultTangent,
         60, "0:0 1:12 2:24 3:28 4:36 7:44 "},
    };
    for (const Case& c : cases)
    {
        VertexChannelLayout layout;
        EXPECT_EQ(ComputeBatchVertexLayout(mesh, c.mask, c.flags, layout), c.stride) << std::hex << c.mask;
        std::string text;
        // Lists channels by number and not by offset, as "channel:offset" pairs, so a channel
        // missing from the text has no place in the batch vertex.
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            if (layout.channels[channel].IsValid())
                text += std::to_string(channel) + ":" + std::to_string(layout.channels[channel].offset) + " ";
        }
        EXPECT_EQ(text, c.layout) << std::hex << c.mask;
        // 80 bytes per vertex leaves room beyond the largest expected stride of 60, so a small
        // disagreement fails the check below instead of writing past the buffer.
        std::vector<uint8_t> out(5 * 80);
        uint8_t* end = TransformVerticesForBatch(out.data(), identity, mesh, 0, 5, c.mask, c.flags);
        // Ties the two functions together: the bytes the writer advances over must equal five
        // times the stride that ComputeBatchVertexLayout reported.
        EXPECT_EQ((size_t)(end - out.data()), 5u * c.stride) << std::hex << c.mask;
    }
}
