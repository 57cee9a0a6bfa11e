// Canvas batching step by step: which entries are dropped, how the depth
// grid orders overlapping and barrier entries, how sorted entries become
// groups, batches and their sheets, the final colour in both colour spaces,
// and the vertices and indices the geometry step writes, never past what was
// mapped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/Testing/CanvasTestSupport.h"

using UI::CanvasBatchEntry;
using UI::CanvasBatchState;
using UI::CanvasDrawRecord;
using UI::CanvasGpuVertex;
using UI::CanvasRenderRecord;

namespace
{
// Hands hand-made entries and records straight to the batching functions, with no jobs scheduled,
// and checks each step by its output. The steps form a chain: a render record is filled into an
// entry, entries get a depth and are sorted, the sorted ones become groups, batches and one draw
// record each, and the draw records are turned into vertices and indices. The helpers make entries
// that would be drawn as they are, so a test changes only the field it is about. Most tests build
// batches into a fresh state, so nothing carries over between cases; SetUp initialises the shader
// property names before that.
class UI_CanvasBatch : public canvastest::CanvasTest
{
protected:
    // The test that drops entries makes a Material and has it found again by its instance ID.
    void RegisterExtraClasses() override { Material::RegisterClass(); }
    void SetUp() override
    {
        canvastest::CanvasTest::SetUp();
        UI::InitCanvasShaderPropertyNames();
    }
};

// A flat entry over the rectangle, with a label kept in its order until the
// sort (then renumbered by position).
CanvasBatchEntry Rect(float x0, float y0, float x1, float y1, int32_t texture, int32_t material = 7)
{
    CanvasBatchEntry entry{};
    entry.materialId = material;
    entry.mainTextureId = texture;
    // The second half of each vector holds the opposite corner negated. Two rectangles then
    // overlap when one's overlapMin is below the other's overlapMax in all four components: 0..10
    // against 5..15 compares -10 < -5 and passes, while 0..10 against 10..20 compares -10 < -10
    // and fails, so touching edges do not count.
    entry.overlapMin = Vector4f(x0, y0, -x1, -y1);
    entry.overlapMax = Vector4f(x1, y1, -x0, -y0);
    entry.bounds = MinMaxAABB(Vector3f(x0, y0, 0), Vector3f(x1, y1, 0));
    // Lying in the canvas plane is what lets an entry take part in the depth grid; a test clears
    // this to get a barrier.
    entry.flat = 1;
    entry.drawn = 1;
    entry.colour = ColorRGBAf(1, 1, 1, 1);
    entry.inheritedAlpha = 1.0f;
    entry.subMesh.vertexCount = 4;
    entry.subMesh.indexCount = 6;
    return entry;
}

CanvasBatchEntry Placeholder(float x0, float y0, float x1, float y1)
{
    CanvasBatchEntry entry = Rect(x0, y0, x1, y1, 0, 0);
    // This flag alone makes the entry a barrier that marks where a nested canvas draws; the
    // material and texture are 0.
    entry.nestedCanvas = 1;
    return entry;
}

CanvasBatchEntry Clipped(CanvasBatchEntry entry, float x)
{
    // The entry was passed by value, so the caller's original stays unclipped.
    entry.clipEnabled = 1;
    // Position and size, not two corners: with x = 3 the right edge is 53.
    entry.clipRect = Rectf{x, 0.0f, 50.0f, 50.0f};
    return entry;
}

Vector4f SheetVector(const ShaderPropertySheet& sheet, const char* name)
{
    // The index is used as found, so ask only for names that building a batch writes into the
    // sheet.
    return sheet.GetVectorAt(sheet.FindPropertyIndex(FastPropertyName(name), kShaderPropVector));
}

float SheetFloat(const ShaderPropertySheet& sheet, const char* name)
{
    return sheet.GetFloatAt(sheet.FindPropertyIndex(FastPropertyName(name), kShaderPropFloat));
}
}  // namespace

TEST_F(UI_CanvasBatch, TheDepthGridKeepsApartOnlyWhatOverlapsAndCannotShareADraw)
{
    struct Case
    {
        const char* what;
        std::vector<CanvasBatchEntry> entries;
        int32_t cellSize;
        // The entries' input positions in draw order, and the batches made.
        std::vector<uint32_t> drawOrder;
        uint32_t batches;
    };
    const CanvasBatchEntry a = Rect(0, 0, 10, 10, 1);
    // Expected orders list input positions. In the third case the two overlapping quads of texture
    // 1 may share a draw and stay at one depth with the quad of texture 0, which sorts first: 2,
    // 0, 1. In the fourth the last quad could join the first but also lies over the second, so it
    // has to come after that and makes a third batch.
    const Case cases[] = {
        {"textures 1, 2, 1, 2 apart: one depth, sorted by texture",
         {Rect(0, 0, 10, 10, 1), Rect(20, 0, 30, 10, 2), Rect(40, 0, 50, 10, 1), Rect(60, 0, 70, 10, 2)},
         10,
         {0, 2, 1, 3},
         2},
        {"over an earlier entry of another texture: drawn after it whatever its texture",
         {Rect(0, 0, 10, 10, 2), Rect(5, 5, 15, 15, 1)},
         10,
         {0, 1},
         2},
        {"over an earlier batchable entry: the same depth, one batch with it",
         {Rect(0, 0, 10, 10, 1), Rect(5, 5, 15, 15, 1), Rect(30, 0, 40, 10, 0)},
         10,
         {2, 0, 1},
         2},
        {"over a batchable entry and a deeper one that is not: after the deeper one",
         {Rect(0, 0, 10, 10, 1), Rect(5, 5, 15, 15, 2), Rect(8, 8, 20, 20, 1)},
         10,
         {0, 1, 2},
         3},
        {"touching edges do not overlap",
         {Rect(0, 0, 10, 10, 2), Rect(10, 0, 20, 10, 1)},
         10,
         {1, 0},
         2},
        {"zero width on a cell boundary covers no cell",
         {Rect(0, 0, 10, 10, 2), Rect(10, 0, 10, 10, 1)},
         10,
         {1, 0},
         2},
        {"a nested canvas splits the order",
         {Rect(0, 0, 10, 10, 2), Placeholder(100, 100, 110, 110), Rect(50, 0, 60, 10, 1)},
         10,
         {0, 1, 2},
         2},
        {"a renderer out of the canvas plane splits the order",
         {Rect(0, 0, 10, 10, 2), [] {
              CanvasBatchEntry tilted = Rect(100, 100, 110, 110, 3);
              // Out of the canvas plane, its rectangle says nothing reliable about overlap, so
              // nothing may be sorted across it.
              tilted.flat = 0;
              return tilted;
          }(),
          Rect(50, 0, 60, 10, 1)},
         10,
         {0, 1, 2},
         3},
        {"clip rectangles 1e-6 apart batch", {Clipped(a, 0.0f), Clipped(Rect(5, 5, 15, 15, 1), 1e-6f)}, 10, {0, 1}, 1},
        {"clip rectangles 2e-6 apart split", {Clipped(a, 0.0f), Clipped(Rect(5, 5, 15, 15, 1), 2e-6f)}, 10, {0, 1}, 2},
        {"the alpha texture is never compared",
         {a, [] {
              CanvasBatchEntry other = Rect(5, 5, 15, 15, 1);
              // Overlapping and different only in this field: one batch shows that the comparison
              // leaves it out.
              other.alphaTextureId = 99;
              return other;
          }()},
         10,
         {0, 1},
         1},
        {"an alpha-only texture does not batch with a plain one",
         {a, [] {
              // Same texture ID and no overlap, so the alpha-only flag is the one thing that can
              // split the two.
              CanvasBatchEntry other = Rect(20, 0, 30, 10, 1);
              other.alphaOnlyTexture = 1;
              return other;
          }()},
         10,
         {0, 1},
         2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<CanvasBatchEntry> entries = c.entries;
        // Labels each entry with its input position; read back from the sorted output, the labels
        // tell where every entry went.
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].order = static_cast<uint32_t>(i);
        // The sort writes into a second array, which needs room for as many entries as the input.
        std::vector<CanvasBatchEntry> sorted(entries.size());
        UI::AssignCanvasDepthAndSort(entries.data(), entries.size(), sorted.data(), c.cellSize);
        std::vector<uint32_t> order;
        for (const CanvasBatchEntry& entry : sorted)
            order.push_back(entry.order);
        EXPECT_EQ(order, c.drawOrder);

        CanvasBatchState state;
        std::vector<CanvasDrawRecord> records(sorted.size());
        // Takes the sorted entries, since only neighbours in draw order can be merged, and fills
        // one draw record per entry.
        UI::BuildCanvasBatches(state, sorted.data(), records.data(), sorted.size(), ColorRGBAf(1, 1, 1, 1), false);
        EXPECT_EQ(state.usedBatchCount, c.batches);
    }
}

TEST_F(UI_CanvasBatch, BatchesCarryTheirSheetAndNeverAddressMoreThan65535Vertices)
{
    // Written in draw order by hand, because building batches does not sort.
    std::vector<CanvasBatchEntry> sorted = {Rect(0, 0, 10, 10, 5), Rect(20, 0, 30, 10, 5), Placeholder(0, 0, 1, 1),
                                            Clipped(Rect(40, 0, 50, 10, 5), 3.0f), Rect(60, 0, 70, 10, 6, 8)};
    // Together the first two need 80,000 vertices. They match in everything else, so only the
    // 65,535 limit can separate them.
    sorted[0].subMesh.vertexCount = 40000;
    sorted[0].subMesh.indexCount = 60000;
    sorted[1].subMesh.vertexCount = 40000;
    sorted[1].subMesh.indexCount = 60000;
    sorted[4].alphaOnlyTexture = 1;
    sorted[0].mainTexelSize = Vector4f(0.5f, 0.25f, 2.0f, 4.0f);
    CanvasBatchState state;
    std::vector<CanvasDrawRecord> records(sorted.size());
    UI::BuildCanvasBatches(state, sorted.data(), records.data(), sorted.size(), ColorRGBAf(1, 1, 1, 1), false);

    // Groups follow changes of material and nested canvases. Material 7 appears twice because the
    // placeholder stands between its entries.
    ASSERT_EQ(state.groups.size(), 4u) << "material 7, the nested canvas, material 7 again, material 8";
    EXPECT_EQ(state.groups[0].batchCount, 2u) << "the second entry would pass 65535 vertices: a batch of its own";
    EXPECT_EQ(state.groups[1].isNestedCanvas, 1);
    EXPECT_EQ(state.groups[2].materialId, 7);
    EXPECT_EQ(state.groups[3].materialId, 8);
    // Two from the first group and one from each of the material groups after the placeholder,
    // which has a group but no batch.
    ASSERT_EQ(state.usedBatchCount, 4u);
    const GfxDrawRange& second = state.batches[1].range;
    EXPECT_EQ(second.topology, 0);
    // Starts behind the first batch's 40,000 vertices. Its 16-bit indices count from there, which
    // is how a batch stays within their range.
    EXPECT_EQ(second.baseVertex, 40000);
    // In bytes: the 60,000 indices before it take 2 each.
    EXPECT_EQ(second.firstIndexByte, 120000u);
    EXPECT_EQ(second.indexCount, 60000);
    EXPECT_EQ(second.vertexCount, 40000);
    // The geometry step rebases a record's indices onto this vertex, so it has to agree with the
    // batch's own base vertex.
    EXPECT_EQ(records[1].batchBaseVertex, 40000u);
    EXPECT_EQ(records[2].drawn, 0) << "a placeholder's record draws nothing";
    EXPECT_EQ(state.bounds.m_Max, Vector3f(70, 10, 0));

    const float infinity = std::numeric_limits<float>::infinity();
    const ShaderPropertySheet& plain = *state.batches[0].sheet;
    // An endless rectangle lets every point through, so an unclipped batch has a harmless value
    // here even when a shader ignores the switch.
    EXPECT_EQ(SheetVector(plain, "_ClipRect"), Vector4f(-infinity, -infinity, infinity, infinity));
    EXPECT_EQ(SheetFloat(plain, "_UseClipRect"), 0.0f);
    EXPECT_EQ(SheetVector(plain, "_TextureSampleAdd"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(SheetVector(plain, "_MainTex_TexelSize"), Vector4f(0.5f, 0.25f, 2.0f, 4.0f));
    const ShaderPropertySheet& clipped = *state.batches[2].sheet;
    // The sheet holds the two corners, not position and size: 3 + 50 = 53.
    EXPECT_EQ(SheetVector(clipped, "_ClipRect"), Vector4f(3.0f, 0.0f, 53.0f, 50.0f));
    EXPECT_EQ(SheetFloat(clipped, "_UseClipRect"), 1.0f);
    // Adds one to the sampled red, green and blue and nothing to alpha, for a texture whose alpha
    // is its only content.
    EXPECT_EQ(SheetVector(*state.batches[3].sheet, "_TextureSampleAdd"), Vector4f(1, 1, 1, 0));

    // Each batch holds its sheet once more than the pool; given back, a
    // sheet only the pool holds is taken again.
    EXPECT_EQ(state.sheetPool.size(), 4u);
    // One reference is the pool's and one the batch's.
    EXPECT_EQ(state.batches[0].sheet->GetRefCount(), 2);
    UI::ResetCanvasBatches(state);
    EXPECT_EQ(state.sheetPool[0]->GetRefCount(), 1);
    // Taking a sheet adds no reference of its own. If it did, the rebuild below would find only
    // three free sheets and the pool would grow to five.
    EXPECT_EQ(UI::AcquireBatchPropertySheet(state), state.sheetPool[0]);
    std::vector<CanvasDrawRecord> again(sorted.size());
    // The same input into the same state, as in a following frame: sheets and batch slots have to
    // be used again.
    UI::BuildCanvasBatches(state, sorted.data(), again.data(), sorted.size(), ColorRGBAf(1, 1, 1, 1), false);
    EXPECT_EQ(state.sheetPool.size(), 4u) << "no new sheets from frame to frame";
    EXPECT_EQ(state.batches.size(), 4u) << "nor batch slots";
}

TEST_F(UI_CanvasBatch, TheFinalColourIsPackedAndLinearisedButAlphaNeverIs)
{
    EXPECT_EQ(UI::CanvasGammaToLinear(1.0f), 1.0f);
    // The end of the straight part of the curve; the value itself still takes the division and not
    // the power.
    EXPECT_EQ(UI::CanvasGammaToLinear(0.04045f), 0.04045f / 12.92f);
    // The power is computed in double and narrowed at the end, which the exact comparison depends
    // on.
    EXPECT_EQ(UI::CanvasGammaToLinear(0.5f), static_cast<float>(PortablePow((0.5 + 0.055) / 1.055, 2.4)));
    // A plain clamp by comparisons could let NaN through to the integer conversion, so it has a
    // defined result.
    EXPECT_EQ(UI::CanvasPackChannel(NAN), 0);
    EXPECT_EQ(UI::CanvasPackChannel(-1.0f), 0);
    EXPECT_EQ(UI::CanvasPackChannel(2.0f), 255);
    // 0.5 x 255 = 127.5 is rounded up, not cut off.
    EXPECT_EQ(UI::CanvasPackChannel(0.5f), 128);

    CanvasBatchEntry entry = Rect(0, 0, 10, 10, 1);
    // Red goes through the curve, green stays 1 in both spaces, blue sits on the threshold, and
    // alpha shows that it is never converted.
    entry.colour = ColorRGBAf(0.5f, 1.0f, 0.04045f, 0.5f);
    entry.inheritedAlpha = 0.5f;
    for (bool linear : {false, true})
    {
        SCOPED_TRACE(linear ? "linear" : "gamma");
        CanvasBatchState state;
        CanvasDrawRecord record{};
        // The canvas colour arrives as white with the canvas alpha, packed.
        UI::BuildCanvasBatches(state, &entry, &record, 1, ColorRGBAf(1, 1, 1, 0.5f), linear);
        // The canvas alpha was packed to 8 bits first, so 0.5 comes back as 128 / 255, about
        // 0.50196. Times the entry's two halves that gives about 0.1255.
        const float canvasAlpha = 128.0f / 255.0f;
        EXPECT_EQ(record.colour.a, canvasAlpha * 0.5f * 0.5f);
        EXPECT_EQ(record.colour.g, 1.0f);
        EXPECT_EQ(record.colour.r, linear ? UI::CanvasGammaToLinear(0.5f) : 0.5f);
        EXPECT_EQ(record.colour.b, linear ? 0.04045f / 12.92f : 0.04045f);
    }
}

TEST_F(UI_CanvasBatch, EntriesThatWouldDrawNothingAreDroppedAndGiveTheirGeometryBack)
{
    Mesh* mesh = MakeQuadMesh(1);
    // The test takes a reference of its own, returned at the end, so the geometry stays alive
    // while single entries let go of theirs.
    SharedMeshData* geometry = mesh->AcquireSharedMeshData();
    Material* material = Make<Material>();
    // Builds a record that would be drawn; each case then spoils one thing, so a dropped entry has
    // a single possible cause.
    auto base = [&] {
        CanvasRenderRecord record;
        record.geometry = geometry;
        record.materialCount = 1;
        record.materialIDs[0] = material->GetInstanceID();
        record.subMeshes[0] = mesh->GetSubMesh(0);
        record.localBox = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 0));
        // The canvas box is derived from the local box and the matrix. A case that changes either
        // has to call this again, or the old box would be tested.
        record.UpdateCanvasBox();
        return record;
    };
    struct Case
    {
        const char* what;
        std::function<void(CanvasRenderRecord&)> change;
        int32_t slot;
        bool cullEmpty;
        bool drawn;
    };
    // Two cases break the ranges of a quad of 4 vertices and 6 indices: starting at vertex 2 its 4
    // vertices would end at 6, and 7 indices are one too many. Such a record is dropped whole, not
    // cut short.
    const Case cases[] = {
        {"a whole record", [](CanvasRenderRecord&) {}, 0, true, true},
        {"an empty rectangle, culled outside world space",
         [](CanvasRenderRecord& r) {
             r.localBox = MinMaxAABB(Vector3f(1, 1, 0), Vector3f(1, 1, 0));
             r.UpdateCanvasBox();
         },
         0, true, false},
        {"the same in world space",
         [](CanvasRenderRecord& r) {
             r.localBox = MinMaxAABB(Vector3f(1, 1, 0), Vector3f(1, 1, 0));
             r.UpdateCanvasBox();
         },
         0, false, true},
        {"no geometry", [](CanvasRenderRecord& r) { r.geometry = nullptr; }, 0, true, false},
        {"a slot beyond the material count", [](CanvasRenderRecord&) {}, 1, true, false},
        {"culled", [](CanvasRenderRecord& r) { r.culled = 1; }, 0, true, false},
        {"no inherited alpha", [](CanvasRenderRecord& r) { r.inheritedAlpha = 0.0f; }, 0, true, false},
        {"a transparent colour", [](CanvasRenderRecord& r) { r.colour.a = 0.0f; }, 0, true, false},
        {"a material that is not loaded", [](CanvasRenderRecord& r) { r.materialIDs[0] = 123456; }, 0, true, false},
        {"a box that is not finite",
         [](CanvasRenderRecord& r) {
             // Infinity in the translation along x carries over into the canvas box, which is what
             // gets tested.
             r.toCanvas.Get(0, 3) = std::numeric_limits<float>::infinity();
             r.UpdateCanvasBox();
         },
         0, true, false},
        {"a range past the geometry's vertices", [](CanvasRenderRecord& r) { r.subMeshes[0].firstVertex = 2; }, 0, true,
         false},
        {"a range past its indices", [](CanvasRenderRecord& r) { r.subMeshes[0].indexCount = 7; }, 0, true, false},
        {"a placeholder without geometry",
         [](CanvasRenderRecord& r) {
             r.geometry = nullptr;
             // Kept without geometry, because the entry only marks the place of the nested canvas
             // in the draw order.
             r.nestedCanvas = 1;
         },
         0, true, true},
    };
    // Taken after the test's own reference, so every case has to return to this number.
    const int references = geometry->GetRefCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CanvasRenderRecord record = base();
        c.change(record);
        CanvasBatchEntry entry{};
        EXPECT_EQ(UI::FillCanvasBatchEntry(entry, record, c.slot, c.cullEmpty), c.drawn);
        EXPECT_EQ(entry.drawn, c.drawn ? 1 : 0);
        // The kept placeholder has no geometry and so no reference to give back.
        if (c.drawn && entry.geometry != nullptr)
        {
            EXPECT_EQ(geometry->GetRefCount(), references + 1) << "a kept entry holds its own reference";
            entry.geometry->Release(kMemVertexData);
        }
        EXPECT_EQ(geometry->GetRefCount(), references);
        // The record only borrowed the pointer, without a reference, so it is cleared before the
        // record goes out of scope.
        record.geometry = nullptr;
    }
    geometry->Release(kMemVertexData);
}

TEST_F(UI_CanvasBatch, GeometryIsPlacedTintedAndRebasedAndStaysInsideTheMappedMemory)
{
    // Two quads and no normals, tangents or colours, so the writer has to supply defaults and read
    // from the middle of the mesh.
    Mesh* plain = MakeQuadMesh(2);
    Mesh* full = MakeQuadMesh(1);
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    const Vector4f tangents[4] = {Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, 1),
                                  Vector4f(1, 0, 0, 1)};
    const ColorRGBA32 colours[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                    ColorRGBA32(0, 0, 255, 128), ColorRGBA32(255, 255, 255, 0)};
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    full->SetNormals(normals, 4);
    full->SetTangents(tangents, 4);
    full->SetColors32(colours, 4);
    full->SetUVs(0, uvs, 2, 4);

    // Two records of one batch: the plain mesh's second quad scaled by 2 and
    // moved by (10, 0), then the full quad.
    CanvasDrawRecord records[2] = {};
    records[0].geometry = const_cast<SharedMeshData*>(&plain->GetSharedMeshData());
    // The second quad starts at vertex 4. Its indices start after the first quad's 6 of 2 bytes
    // each, hence the byte offset of 12.
    records[0].firstVertex = 4;
    records[0].vertexCount = 4;
    records[0].firstIndexByte = 12;
    records[0].indexCount = 6;
    records[0].toCanvas.SetTRS(Vector3f(10, 0, 0), Quaternionf::identity(), Vector3f(2, 2, 2));
    records[0].colour = ColorRGBAf(1, 1, 1, 0.5f);
    records[0].drawn = 1;
    records[1].geometry = const_cast<SharedMeshData*>(&full->GetSharedMeshData());
    records[1].vertexCount = 4;
    records[1].indexCount = 6;
    records[1].toCanvas = Matrix4x4f::identity;
    records[1].colour = ColorRGBAf(1, 1, 1, 1);
    records[1].drawn = 1;

    std::vector<CanvasGpuVertex> vertices(8);
    // No index here can be 0xFFFF, so a slot that was never written stands out.
    std::vector<uint16_t> indices(12, 0xFFFF);
    GfxAsyncCommandOutput mapped;
    mapped.vertexData = vertices.data();
    mapped.indexData = indices.data();
    // The mapped sizes are in bytes despite the field names: 8 vertices of 60 bytes are 480.
    mapped.vertexCount = static_cast<uint32_t>(vertices.size() * sizeof(CanvasGpuVertex));
    mapped.indexCount = static_cast<uint32_t>(indices.size() * sizeof(uint16_t));
    UI::WriteCanvasGeometry(records, 2, mapped, false);

    // The plain quad: placed, with the default normal, white and tangent.
    EXPECT_EQ(vertices[1].position[0], 10.0f + 2.0f * 2.0f);
    EXPECT_EQ(vertices[1].position[1], 0.0f);
    // The default normal points to -z, unlike the full quad's +z, so the two cannot be mixed up.
    EXPECT_EQ(vertices[0].normal[2], -1.0f);
    EXPECT_EQ(vertices[0].tangent[3], -1.0f);
    EXPECT_EQ(vertices[0].tangent[0], 1.0f);
    EXPECT_EQ(vertices[0].colour[0], 255);
    EXPECT_EQ(vertices[0].colour[3], 128) << "white times the record's half alpha";
    // Indices rebased onto the batch: the second quad's 4..7 become 0..3,
    // the full quad's 0..3 become 4..7.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6, indices.end()), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));
    // The full quad keeps its channels.
    EXPECT_EQ(vertices[4].normal[2], 1.0f);
    EXPECT_EQ(vertices[4].tangent[0], 1.0f);
    EXPECT_EQ(vertices[4].tangent[3], 1.0f);
    // Vertex 6 is the third of the second record, the blue one with alpha 128. The record's colour
    // is white and opaque, so it passes unchanged.
    EXPECT_EQ(vertices[6].colour[2], 255);
    EXPECT_EQ(vertices[6].colour[3], 128);
    EXPECT_EQ(vertices[6].uv0[0], 1.0f);
    EXPECT_EQ(vertices[6].uv0[1], 1.0f);

    // A lying total: room for only one quad. The second record is left out
    // and nothing is written past the mapping.
    std::vector<CanvasGpuVertex> small(5);
    std::vector<uint16_t> smallIndices(7, 0xFFFF);
    // A pattern the writer would not leave behind shows which vertices it wrote.
    std::memset(static_cast<void*>(small.data()), 0xAB, small.size() * sizeof(CanvasGpuVertex));
    mapped.vertexData = small.data();
    mapped.indexData = smallIndices.data();
    // Exactly one quad. The first record fills it, so the second must be skipped as a whole.
    mapped.vertexCount = 4 * sizeof(CanvasGpuVertex);
    mapped.indexCount = 6 * sizeof(uint16_t);
    UI::WriteCanvasGeometry(records, 2, mapped, false);
    EXPECT_EQ(small[0].position[0], 12.0f) << "the first record fits and is written";
    EXPECT_EQ(small[4].colour[0], 0xAB) << "the fifth vertex lies beyond the mapping";
    EXPECT_EQ(smallIndices[6], 0xFFFF);
    // Nothing mapped: nothing written.
    mapped.vertexData = nullptr;
    // Only the vertex pointer is null; the index memory and both sizes are still set, so that
    // pointer alone has to stop the writing.
    UI::WriteCanvasGeometry(records, 2, mapped, false);
}
