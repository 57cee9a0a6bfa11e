// The canvas renderer: which change bits each setter marks and what a sync
// then writes into its record (and whether the canvas must rebuild its
// batches), the counts it keeps in its canvas's totals, sub-mesh and
// material limits, pop records, inactive objects and its errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/UI/Testing/CanvasTestSupport.h"

using UI::Canvas;
using UI::CanvasRenderer;
using UI::CanvasRenderRecord;

namespace
{
// Builds a root canvas with one renderer on a child, drives the renderer through its setters and
// compares the change bits left on it, the flags and totals of the canvas's render list, and the
// record in that list. A setter leaves marks; the record takes the new values when a frame, or a
// direct SyncDirtyRenderers call, runs. The tests therefore look at bits before a sync and at
// record fields after it. MakeScene has to run before Record() or the scene pointers are used, as
// they are null until then.
class UI_CanvasRenderer : public canvastest::CanvasTest
{
protected:
    // The tests create materials with Make<Material>(), so the class is registered in addition to
    // what the base fixture provides.
    void RegisterExtraClasses() override { Material::RegisterClass(); }

    // A root canvas with one renderer on a child, collected and synced.
    void MakeScene()
    {
        root = MakeNode("Root");
        canvas = AddCanvas(*root);
        item = MakeNode("Item", root);
        renderer = AddRenderer(*item);
        // This first frame attaches the renderer's main slot and clears its change bits, so bits
        // seen later come from the test's own calls.
        RunCanvasFrame();
    }

    // Looks the record up through the slot's current index on each call, so it still finds the
    // right one after a re-collection. The main slot must be attached.
    CanvasRenderRecord& Record() { return canvas->GetRenderList().GetRecord(renderer->GetMainSlot().recordIndex); }

    Transform* root = nullptr;
    Canvas* canvas = nullptr;
    Transform* item = nullptr;
    CanvasRenderer* renderer = nullptr;
};
}  // namespace

// The rows run in order on one renderer and their state builds up: the mesh, culling, alpha and
// position of earlier rows still hold in later ones. Moving or removing a row can change what the
// following rows must expect.
TEST_F(UI_CanvasRenderer, EachChangeMarksItsBitsAndTheSyncWritesOnlyItsFields)
{
    MakeScene();
    ASSERT_TRUE(renderer->GetMainSlot().IsAttached());
    ASSERT_EQ(renderer->GetDirtyBits(), 0);
    Mesh* quads = MakeQuadMesh(2);
    Material* material = Make<Material>();
    const ColorRGBAf red(1.0f, 0.0f, 0.0f, 1.0f);
    const Rectf clip = {1.0f, 2.0f, 30.0f, 40.0f};
    struct Case
    {
        const char* what;
        std::function<void()> change;
        // The exact set of bits after the change, not a subset. In this table 0x800 is present in
        // just those rows whose sync asks for a rebuild: a moved renderer gives 0x813, a moved
        // canvas gives 0x013.
        uint16_t bits;
        // Whether the sync asks the canvas to rebuild its batches.
        bool rebuild;
        // Null for the row that marks nothing, since no sync writes the record then; the loop
        // skips the call.
        std::function<void(CanvasRenderRecord&)> check;
    };
    // The first row sets the white the renderer already has and still expects 0x840, so SetColor
    // marks without comparing. SetMaterial does compare: repeating the same material in the same
    // slot marks nothing.
    const Case cases[] = {
        {"an equal colour", [&] { renderer->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)); }, 0x840, true,
         [&](CanvasRenderRecord& r) { EXPECT_EQ(r.colour, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)); }},
        {"a colour", [&] { renderer->SetColor(red); }, 0x840, true,
         [&](CanvasRenderRecord& r) { EXPECT_EQ(r.colour, red); }},
        {"a mesh", [&] { renderer->SetMesh(quads); }, 0x825, true,
         [&](CanvasRenderRecord& r) {
             EXPECT_EQ(r.geometry, &quads->GetSharedMeshData());
             EXPECT_EQ(r.subMeshes[1].indexCount, 6u);
             // Each quad is its own sub-mesh with 6 indices. Two quads fill entries 0 and 1, and
             // the unused entry 2 must read as empty.
             EXPECT_EQ(r.subMeshes[2].indexCount, 0u);
             EXPECT_EQ(r.localBox.m_Max, Vector3f(2.0f, 1.0f, 0.0f));
             EXPECT_EQ(r.canvasBox.m_Max, Vector3f(2.0f, 1.0f, 0.0f));
             // Holds the canvas box's minimum x and y followed by its negated maximum x and y: a
             // box from (0, 0) to (2, 1) gives (0, 0, -2, -1).
             EXPECT_EQ(r.overlapMin, Vector4f(0.0f, 0.0f, -2.0f, -1.0f));
             EXPECT_EQ(r.materialCount, 0) << "no material slots yet";
             // Two quads of 4 vertices and 6 indices give 8 and 12.
             EXPECT_EQ(canvas->GetRenderList().GetVertexTotal(), 8);
             EXPECT_EQ(canvas->GetRenderList().GetIndexTotal(), 12);
         }},
        {"a material count", [&] { renderer->SetMaterialCount(3); }, 0x808, true,
         [&](CanvasRenderRecord& r) { EXPECT_EQ(r.materialCount, 2) << "at most the sub-mesh count"; }},
        {"a material", [&] { renderer->SetMaterial(material, 1); }, 0x808, true,
         [&](CanvasRenderRecord& r) {
             // The material count of 3 made empty slots and only slot 1 was filled, so slot 0
             // reports no material.
             EXPECT_EQ(r.materialIDs[0], kInstanceIDNone);
             EXPECT_EQ(r.materialIDs[1], material->GetInstanceID());
         }},
        {"the same material again", [&] { renderer->SetMaterial(material, 1); }, 0, false, nullptr},
        {"a clip rectangle", [&] { renderer->EnableRectClipping(clip); }, 0x810, true,
         [&](CanvasRenderRecord& r) {
             EXPECT_EQ(r.clipping, 1);
             EXPECT_EQ(r.clipRect, clip);
         }},
        {"culling", [&] { renderer->SetCull(true); }, 0xa00, true,
         [&](CanvasRenderRecord& r) {
             EXPECT_EQ(r.culled, 1);
             EXPECT_EQ(canvas->GetRenderList().GetVertexTotal(), 0) << "a culled renderer counts nothing";
             // The share is this renderer's part of the canvas total, and it falls with that total
             // from 8 to 0.
             EXPECT_EQ(renderer->GetVertexShare(), 0);
         }},
        {"a canvas group above", [&] { AddGroup(*item, 0.5f); }, 0x880, true,
         [&](CanvasRenderRecord& r) { EXPECT_EQ(r.inheritedAlpha, 0.5f); }},
        {"the renderer moves", [&] { item->SetLocalPositionNotify(Vector3f(5.0f, 0.0f, 0.0f)); }, 0x813, true,
         [&](CanvasRenderRecord& r) {
             EXPECT_EQ(r.toCanvas.GetPosition(), Vector3f(5.0f, 0.0f, 0.0f));
             // The mesh starts at x = 0 and the item moved by 5, so the box in canvas space now
             // starts at 0 + 5 = 5.
             EXPECT_EQ(r.canvasBox.m_Min.x, 5.0f);
         }},
        // The canvas's own handler asks for new batches; the renderer's
        // sync does not (its records stay in canvas space).
        {"the canvas moves", [&] { root->SetLocalPositionNotify(Vector3f(0.0f, 9.0f, 0.0f)); }, 0x013, false,
         [&](CanvasRenderRecord& r) { EXPECT_EQ(r.toCanvas.GetPosition(), Vector3f(5.0f, 0.0f, 0.0f)); }},
        {"no clipping", [&] { renderer->DisableRectClipping(); }, 0x810, true,
         [&](CanvasRenderRecord& r) { EXPECT_EQ(r.clipping, 0); }},
    };
    UI::CanvasRenderList& list = canvas->GetRenderList();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(renderer->GetDirtyBits(), c.bits);
        // The manager counts renderers, not bits: one entry however many bits are set, and none
        // for a setter that changed nothing.
        EXPECT_EQ(Manager().GetDirtyRendererCount(*canvas), c.bits != 0 ? 1u : 0u);
        // The change itself may already have raised these flags, as moving the canvas does.
        // Clearing them here means that a rebuild flag found below was set by the sync.
        list.ClearFlags(UI::kCanvasListRebuildBatches | UI::kCanvasListRecollect);
        Manager().SyncDirtyRenderers(*canvas);
        EXPECT_EQ(list.HasFlags(UI::kCanvasListRebuildBatches), c.rebuild);
        EXPECT_EQ(renderer->GetDirtyBits(), 0);
        if (c.check)
            c.check(Record());
    }

    // Re-collection attaches the slot again and marks everything but a
    // clear's sync while inactive.
    list.SetFlags(UI::kCanvasListRecollect);
    canvas->RecollectRenderers();
    // Attaching fills a record from the start, so nearly every field counts as changed, although
    // no setter was called.
    EXPECT_EQ(renderer->GetDirtyBits(), UI::kCanvasDirtyAllOnAttach);
    EXPECT_EQ(renderer->GetAbsoluteDepth(), 0);
    Manager().SyncDirtyRenderers(*canvas);
    EXPECT_EQ(Record().order, 0);
    // The values come from the renderer, which has kept the red and the 0.5 alpha set many rows
    // earlier.
    EXPECT_EQ(Record().colour, red);
    EXPECT_EQ(Record().inheritedAlpha, 0.5f);
}

TEST_F(UI_CanvasRenderer, NineSubMeshesWarnOnceAndOnlyEightReachTheRecordAndTheCounts)
{
    MakeScene();
    Mesh* nine = MakeQuadMesh(9);
    {
        LogCapture log;
        renderer->SetMesh(nine);
        // This warning comes from SetMesh itself, before any frame runs.
        ASSERT_EQ(log.Size(), 1u);
        EXPECT_EQ(log.Messages()[0],
                  std::string("Mesh '") + nine->GetName() + "' has more than the 8 submeshes. Extra submeshes will be ignored.");
        EXPECT_EQ(log.Types()[0], LogType_Warning);
    }
    EXPECT_EQ(renderer->GetSubMeshes().size(), 9u) << "the renderer keeps all nine";
    renderer->SetMaterialCount(9);
    RunCanvasFrame();
    EXPECT_EQ(Record().subMeshes[7].indexCount, 6u);
    // The limit applies in the record: nine slots were asked for on the renderer and eight are
    // taken over.
    EXPECT_EQ(Record().materialCount, 8);
    // Eight of the nine quads count: 8 * 4 = 32 vertices and 8 * 6 = 48 indices, where the whole
    // mesh has 36 and 54.
    EXPECT_EQ(canvas->GetRenderList().GetVertexTotal(), 32);
    EXPECT_EQ(canvas->GetRenderList().GetIndexTotal(), 48);

    // A pop instruction doubles the counts and adds the pop record, which
    // takes the pop materials.
    Material* pop = Make<Material>();
    renderer->SetPopMaterialCount(1);
    renderer->SetPopMaterial(pop, 0);
    // Read after the pop material setters, so that the comparison shows only what
    // SetHasPopInstruction would add.
    const uint16_t before = renderer->GetDirtyBits();
    renderer->SetHasPopInstruction(true);
    EXPECT_EQ(renderer->GetDirtyBits(), before) << "marks nothing itself";
    // A second record has to be made, which a sync of the existing one cannot do, so the list is
    // asked to collect again.
    EXPECT_TRUE(canvas->GetRenderList().HasFlags(UI::kCanvasListRecollect));
    RunCanvasFrame();
    ASSERT_TRUE(renderer->GetPopSlot().IsAttached());
    EXPECT_EQ(canvas->GetRenderList().GetRecordCount(), 2u);
    // The main and the pop record draw the same eight sub-meshes: 2 * 32 = 64 vertices and 2 * 48
    // = 96 indices.
    EXPECT_EQ(canvas->GetRenderList().GetVertexTotal(), 64);
    EXPECT_EQ(canvas->GetRenderList().GetIndexTotal(), 96);
    const CanvasRenderRecord& popRecord = canvas->GetRenderList().GetRecord(renderer->GetPopSlot().recordIndex);
    EXPECT_EQ(popRecord.materialIDs[0], pop->GetInstanceID());
    EXPECT_EQ(popRecord.materialCount, 1);
    EXPECT_EQ(Record().materialCount, 8);
    // Both records point at the same mesh data; only their materials differ.
    EXPECT_EQ(popRecord.geometry, Record().geometry);
}

TEST_F(UI_CanvasRenderer, AClearIsSyncedWhileInactiveOtherChangesWait)
{
    MakeScene();
    renderer->SetMesh(MakeQuadMesh(1));
    renderer->SetColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    RunCanvasFrame();
    ASSERT_NE(Record().geometry, nullptr);
    EXPECT_FALSE(renderer->GetHasMoved());

    item->GetGameObject().SetActive(false);
    renderer->Clear();
    // The bits of a colour (0x840), a mesh (0x825) and a material count (0x808) together give
    // 0x86d. The remaining 0x400 is the mark that lets a clear through while the object is
    // inactive.
    EXPECT_EQ(renderer->GetDirtyBits(), 0xc6d);
    // Clear also sets the moved state, which was false after the previous frame.
    EXPECT_TRUE(renderer->GetHasMoved());
    RunCanvasFrame();
    EXPECT_EQ(renderer->GetDirtyBits(), 0);
    EXPECT_EQ(Record().geometry, nullptr);
    // Clear puts the colour back to white, so the blue set above is gone from the record.
    EXPECT_EQ(Record().colour, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));

    renderer->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    RunCanvasFrame();
    EXPECT_EQ(renderer->GetDirtyBits(), 0x840) << "kept until the object is active";
    EXPECT_EQ(Record().colour, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    item->GetGameObject().SetActive(true);
    // The test does not rely on activation alone to bring the colour over; it makes one more
    // change, and the sync then writes both.
    renderer->SetCull(true);
    RunCanvasFrame();
    EXPECT_EQ(renderer->GetDirtyBits(), 0);
    EXPECT_EQ(Record().colour, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)) << "the waiting colour comes with the next change";
    EXPECT_EQ(Record().culled, 1);
}

TEST_F(UI_CanvasRenderer, MaterialSlotsAndCountsOutsideTheirRangesAreRefusedWithAnError)
{
    MakeScene();
    renderer->SetMaterialCount(2);
    renderer->SetPopMaterialCount(1);
    // Flushes the bits of the two count setters, so that the check for zero bits in the loop can
    // only fail through a refused call.
    RunCanvasFrame();
    Material* material = Make<Material>();
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // With a count of 2 the valid indices are 0 and 1, and with a pop count of 1 only 0, so index
    // 2 and pop index 1 are each the first one past the end.
    const Case cases[] = {
        {"index -1", [&] { renderer->SetMaterial(material, -1); }, "Failed setting material. Index is out of bounds."},
        {"index = count", [&] { renderer->SetMaterial(material, 2); },
         "Failed setting material. Index is out of bounds."},
        {"pop index", [&] { renderer->SetPopMaterial(material, 1); },
         "Failed setting material. Index is out of bounds."},
        {"count -1", [&] { renderer->SetMaterialCount(-1); }, "Failed setting material count. -1 is outside 0 to 1024."},
        {"count 1025", [&] { renderer->SetPopMaterialCount(1025); },
         "Failed setting material count. 1025 is outside 0 to 1024."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        c.call();
        ASSERT_EQ(log.Size(), 1u);
        EXPECT_EQ(log.Messages()[0], c.message);
        EXPECT_EQ(log.Types()[0], LogType_Error);
        EXPECT_EQ(renderer->GetDirtyBits(), 0) << "nothing changes";
        EXPECT_EQ(renderer->GetMaterialCount(), 2);
        EXPECT_EQ(renderer->GetPopMaterialCount(), 1);
    }
    // The upper limit itself is accepted; 1025 in the table is the first count refused.
    renderer->SetMaterialCount(1024);
    EXPECT_EQ(renderer->GetMaterialCount(), 1024);
}

TEST_F(UI_CanvasRenderer, AnUncollectedRendererHasNoDepthAndADestroyedOneLeavesItsList)
{
    Transform* loose = MakeNode("Loose");
    CanvasRenderer* alone = AddRenderer(*loose);
    // -1 marks a renderer no canvas has collected; the first collected one has depth 0.
    EXPECT_EQ(alone->GetAbsoluteDepth(), -1);
    EXPECT_EQ(alone->GetCanvas(), nullptr);
    alone->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(alone->GetDirtyBits(), 0x840) << "kept for when a canvas takes it";

    MakeScene();
    renderer->SetMesh(MakeQuadMesh(1));
    RunCanvasFrame();
    SharedMeshData* geometry = Record().geometry;
    ASSERT_NE(geometry, nullptr);
    // Taken before the destruction, so that the check below measures the drop rather than a fixed
    // count.
    const int references = geometry->GetRefCount();
    UI::CanvasRenderList& list = canvas->GetRenderList();
    DestroyObjectWithChecks(renderer);
    // The slot entry becomes null and its record stays readable at index 0, but without geometry,
    // so the record no longer holds the mesh data.
    EXPECT_EQ(list.GetSlot(0), nullptr);
    EXPECT_EQ(list.GetRecord(0).geometry, nullptr);
    EXPECT_EQ(geometry->GetRefCount(), references - 2) << "the record's and the renderer's references";
    EXPECT_EQ(Manager().GetDirtyRendererCount(*canvas), 0u);
}

TEST_F(UI_CanvasRenderer, ASubMeshNoBatchCanHoldWarnsOncePerRenderer)
{
    MakeScene();
    // The mesh editing calls stop at 65,000 vertices; stored data need not:
    // a sub-mesh of 70,000 is made directly in the mesh's payload.
    Mesh* huge = MakeQuadMesh(1);
    huge->ResizeVertices(70000, ShaderChannelMask(kShaderChannelVertex));
    ASSERT_EQ(huge->GetVertexCount(), 70000u);
    SharedMeshData& payload = const_cast<SharedMeshData&>(huge->GetSharedMeshData());
    // ResizeVertices enlarges the vertex data; the sub-mesh range is set by hand to cover it. The
    // assertion below confirms that the mesh sees the edit.
    payload.m_SubMeshes[0].firstVertex = 0;
    payload.m_SubMeshes[0].vertexCount = 70000;
    ASSERT_EQ(huge->GetSubMesh(0).vertexCount, 70000u);
    renderer->SetMesh(huge);
    {
        LogCapture log;
        RunCanvasFrame();
        // 70000 vertices exceed the 65535 limit, and the frame reports this. The renderer goes on
        // without the sub-mesh rather than failing.
        ASSERT_EQ(log.Size(), 1u);
        EXPECT_EQ(log.Messages()[0],
                  "A canvas renderer's sub-mesh of 70000 vertices is more than one batch can address (65535); it is not drawn.");
        EXPECT_EQ(log.Types()[0], LogType_Warning);
    }
    // Assigning the mesh again does not bring the warning back, so the memory of having warned
    // outlasts a SetMesh.
    renderer->SetMesh(huge);
    LogCapture again;
    RunCanvasFrame();
    EXPECT_EQ(again.Size(), 0u);
}
