// The canvas job chain on the recording device with the engine's job queue:
// gathering in ranges, the batches and draws an overlay canvas gets, the
// buffers (grown only, a held one swapped), sheets and buffers that stay
// flat over frames, totals that lie, where overlay passes draw, and which
// cameras get world canvases, in what order and under what sorting key.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Camera/Culling/RendererSceneInstall.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderer/IntermediateRenderer.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Shaders/Testing/ShaderProgramTestSupport.h"
#include "Runtime/UI/CanvasBatchJobs.h"
#include "Runtime/UI/Testing/CanvasTestSupport.h"

using UI::Canvas;
using UI::CanvasBatchState;
using UI::CanvasGpuVertex;
using UI::CanvasRenderer;

namespace
{
// Runs whole canvas frames against a recording graphics device and checks what reaches it. The
// fixture owns one plain shader, two materials made from it and one quad mesh; its helpers spread
// renderers that share them and append each renderer to a common list, so a test can change one
// later by index. A test builds canvases, lets RunCanvasFrame start their jobs, then reads the
// batch state or counts the draws of an overlay pass. The build job writes that state on a worker,
// so WaitForBatches comes before a read. TearDown waits for the jobs first and then takes things
// down in the reverse of their making.
class UI_CanvasBatchJobs : public canvastest::CanvasTest
{
protected:
    void RegisterExtraClasses() override
    {
        // SetUp makes materials from a shader, so both classes have to be registered by then.
        Shader::RegisterClass();
        Material::RegisterClass();
    }
    void SetUp() override
    {
        canvastest::CanvasTest::SetUp();
        // Remembered so that TearDown destroys only a queue this test created and leaves one that
        // was already running alone.
        m_OwnQueue = !IsJobQueueCreated();
        if (m_OwnQueue)
            CreateJobQueue();
        // The environment brings the recording device, so it is made before the shader and the
        // meshes and outlives them in TearDown.
        environment.reset(new materialtest::MaterialEnvironment());
        shader.reset(new materialtest::TextShader(materialtest::PlainShaderText("Test/UI", "")));
        // A failed assertion here makes gtest skip the test body, so no test runs with null
        // materials; TearDown still runs.
        ASSERT_TRUE(shader->built);
        // The two materials come from the same shader and differ only in identity, which is enough
        // to keep their renderers in separate batches.
        material = Material::NewFromShader(shader->shader, 0);
        other = Material::NewFromShader(shader->shader, 0);
        // One quad has 4 vertices and 6 indices; the vertex and index counts the tests expect are
        // multiples of these.
        quad = MakeQuadMesh(1);
    }
    void TearDown() override
    {
        // Jobs may still be reading records and filling mapped buffers, so every root canvas is
        // waited for before anything they use goes away.
        for (Canvas* canvas : Manager().GetRootCanvases())
            canvas->WaitForBatches();
        canvastest::CanvasTest::TearDown();
        // The materials go before the shader they were made from.
        DeleteObject(material);
        DeleteObject(other);
        shader.reset();
        // The formats cache declarations of this test's device.
        DestroyMeshVertexFormatManager();
        // Goes after everything that used its device. The queue is destroyed last, when no canvas
        // is left that could need it.
        environment.reset();
        if (m_OwnQueue)
            DestroyJobQueue();
    }

    RecordingGfxDevice& Device() { return environment->Device(); }

    // An overlay canvas with count renderers, the i-th a unit quad scaled by
    // `size` at (x, y) = place(i), with the material pick(i) gives.
    Canvas* MakeOverlay(const char* name, int count, float size, std::function<Vector2f(int)> place,
                        std::function<Material*(int)> pick)
    {
        Transform* root = MakeNode(name);
        Canvas* canvas = AddCanvas(*root);
        canvas->SetRenderMode(UI::kRenderModeScreenOverlay);
        for (int i = 0; i < count; ++i)
        {
            Transform* item = MakeNode("Item", root);
            const Vector2f at = place(i);
            item->SetLocalPositionNotify(Vector3f(at.x, at.y, 0.0f));
            item->SetLocalScale(Vector3f(size, size, 1.0f));
            CanvasRenderer* renderer = AddRenderer(*item);
            renderer->SetMesh(quad);
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(pick(i), 0);
            // The list runs on across canvases: after a first grid of 2,100, index 2100 is the
            // first renderer of the second one.
            renderers.push_back(renderer);
        }
        return canvas;
    }

    // Lays the quads out in rows of 100 at a pitch of 5. They are 4 wide, so a gap of 1 stays
    // between neighbours and nothing overlaps; only material and texture then decide the batches.
    // Item 250 lands in column 50 of row 2, at (250, 10).
    Canvas* MakeGrid(const char* name, int count, std::function<Material*(int)> pick)
    {
        return MakeOverlay(name, count, 4.0f,
                           [](int i) { return Vector2f(static_cast<float>(i % 100) * 5.0f, static_cast<float>(i / 100) * 5.0f); },
                           pick);
    }

    int DrawsOfDisplay(int32_t display)
    {
        // Cleared first, so that the count covers this one pass and not the calls of the frame
        // before it.
        Device().ClearCalls();
        Manager().DrawOverlayCanvases(display);
        return Device().CountCalls(kGfxOp_DrawFromBuffers);
    }

    std::unique_ptr<materialtest::MaterialEnvironment> environment;
    std::unique_ptr<materialtest::TextShader> shader;
    Material* material = nullptr;
    Material* other = nullptr;
    Mesh* quad = nullptr;
    // Not owned. The pointers dangle once a renderer's object is destroyed, so tests that destroy
    // objects clear the list or step past the dead entries.
    std::vector<CanvasRenderer*> renderers;

private:
    bool m_OwnQueue = false;
};
}  // namespace

TEST_F(UI_CanvasBatchJobs, ManyRecordsGatherInRangesAndTheBoundsCoverEveryEntry)
{
    // 3,000 records hold two ranges of the 1,024 minimum, so the gathering can be split and its
    // results have to be combined.
    Canvas* canvas = MakeGrid("Big", 3000, [&](int) { return material; });
    RunCanvasFrame();
    canvas->WaitForBatches();
    const CanvasBatchState& state = canvas->GetBatchState();
    ASSERT_EQ(state.groups.size(), 1u);
    ASSERT_EQ(state.usedBatchCount, 1u) << "12,000 vertices of one material and texture, side by side";
    // 3,000 quads of 4 vertices and 6 indices. 12,000 vertices stay below the 65,535 one batch can
    // address, so no split is forced.
    EXPECT_EQ(state.batches[0].range.vertexCount, 12000);
    EXPECT_EQ(state.batches[0].range.indexCount, 18000);
    EXPECT_EQ(state.bounds.m_Min, Vector3f(0.0f, 0.0f, 0.0f));
    // The last column starts at 99 x 5 and the last of the 30 rows at 29 x 5; each quad adds its
    // width of 4, giving (499, 149).
    EXPECT_EQ(state.bounds.m_Max, Vector3f(99 * 5.0f + 4.0f, 29 * 5.0f + 4.0f, 0.0f));
    // Every renderer's quad was written: the last one's far corner too.
    ASSERT_NE(state.vertexBuffer, nullptr);
    const GfxBuffer* buffer = state.vertexBuffer->GetBuffer();
    // The buffer was made for this update, so its size is exactly what the totals asked for, with
    // no headroom.
    EXPECT_EQ(buffer->GetSize(), 12000u * sizeof(CanvasGpuVertex));
    const CanvasGpuVertex* vertices = reinterpret_cast<const CanvasGpuVertex*>(Device().GetBufferData(buffer));
    float farthest = 0.0f;
    // Looks for the largest x + y instead of a fixed index, so the check does not depend on the
    // order the quads were written in. Only the far corner of the last quad reaches 499 + 149 =
    // 648.
    for (int v = 0; v < 12000; ++v)
        farthest = std::max(farthest, vertices[v].position[0] + vertices[v].position[1]);
    EXPECT_EQ(farthest, 499.0f + 149.0f);
    EXPECT_EQ(DrawsOfDisplay(0), 1);
}

TEST_F(UI_CanvasBatchJobs, DrawCountsFollowMaterialsOverlapsNestingAndAlpha)
{
    struct Case
    {
        const char* what;
        std::function<void()> build;
        int draws;
    };
    // Each case builds its own scene and names the draws expected from the pass of display 0. The
    // grid cases keep their quads apart, so a renderer can join an earlier batch of its material;
    // the stacked case takes that freedom away.
    const Case cases[] = {
        {"materials A, B, A, B apart: one draw each",
         [&] { MakeGrid("AB", 4, [&](int i) { return i % 2 == 0 ? material : other; }); }, 2},
        {"materials A, B, A, B overlapping: drawn in order",
         [&] {
             // Quads 4 wide placed only 1 apart: each covers part of the ones before it, so the
             // two A quads cannot be merged across the B between them.
             MakeOverlay("Stack", 4, 4.0f, [](int i) { return Vector2f(static_cast<float>(i), 0.0f); },
                         [&](int i) { return i % 2 == 0 ? material : other; });
         },
         4},
        {"a renderer without geometry neither draws nor splits",
         [&] {
             MakeGrid("Gap", 3, [&](int) { return material; });
             // Takes away the middle quad. The two left share a material and have to end up in one
             // draw.
             renderers[1]->SetMesh(nullptr);
         },
         1},
        {"a nested canvas draws in its place",
         [&] {
             Canvas* outer = MakeGrid("Outer", 2, [&](int) { return material; });
             // Added after the two grid items, so the nested canvas is the last child. Its
             // material differs, and the total is one draw for the outer quads and one for the
             // inner.
             Transform* inner = MakeNode("Inner", static_cast<Transform*>(outer->GetGameObject().GetTransform()));
             AddCanvas(*inner);
             Transform* item = MakeNode("InnerItem", inner);
             CanvasRenderer* renderer = AddRenderer(*item);
             renderer->SetMesh(quad);
             renderer->SetMaterialCount(1);
             renderer->SetMaterial(other, 0);
         },
         2},
        {"a canvas whose alpha is 0 still draws its nested canvases",
         [&] {
             Canvas* outer = MakeGrid("Hidden", 2, [&](int) { return material; });
             Transform* root = static_cast<Transform*>(outer->GetGameObject().GetTransform());
             // Alpha 0 hides the outer quads. The inner group ignores its parents, so the 0 is not
             // multiplied into it and its quad is the single draw.
             AddGroup(*root, 0.0f)->SetIgnoreParentGroups(true);
             Transform* inner = MakeNode("Shown", root);
             AddCanvas(*inner);
             AddGroup(*inner, 1.0f)->SetIgnoreParentGroups(true);
             CanvasRenderer* renderer = AddRenderer(*MakeNode("ShownItem", inner));
             renderer->SetMesh(quad);
             renderer->SetMaterialCount(1);
             renderer->SetMaterial(other, 0);
         },
         1},
        {"a camera canvas without a camera draws as an overlay",
         [&] {
             Canvas* canvas = MakeGrid("NoCamera", 1, [&](int) { return material; });
             // No camera is assigned to the canvas, which is the condition under which it falls
             // back to the overlay pass.
             canvas->SetRenderMode(UI::kRenderModeCameraPlane);
         },
         1},
        {"a world canvas does not draw in the overlay pass",
         [&] {
             Canvas* canvas = MakeGrid("World", 1, [&](int) { return material; });
             canvas->SetRenderMode(UI::kRenderModeWorldPlane);
         },
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The last case's renderers are destroyed, and the cases index from 0: renderers[1] must
        // mean the second one built by this case.
        renderers.clear();
        c.build();
        RunCanvasFrame();
        EXPECT_EQ(DrawsOfDisplay(0), c.draws);
        // Works on a copy of the root list, so that destroying a canvas cannot upset the loop over
        // the manager's own list.
        for (Canvas* root : std::vector<Canvas*>(Manager().GetRootCanvases().begin(), Manager().GetRootCanvases().end()))
        {
            root->WaitForBatches();
            DestroyGameObjectHierarchy(root->GetGameObject());
        }
    }
}

TEST_F(UI_CanvasBatchJobs, OverlayPassesSetTheViewportOfTheirDisplayAndTheAlwaysDepthTest)
{
    Canvas* canvas = MakeGrid("Screen", 1, [&](int) { return material; });
    RunCanvasFrame();
    // Display 0 is the canvas's own; 5 does not exist. Both passes set up the main screen's
    // viewport and screen parameters, but only the first one draws.
    for (int32_t display : {0, 5})
    {
        SCOPED_TRACE(display);
        Device().ClearCalls();
        Manager().DrawOverlayCanvases(display);
        const std::vector<const RecordedGfxCall*> viewports = Device().GetCallsTo(kGfxOp_SetViewportRect);
        ASSERT_EQ(viewports.size(), 1u);
        EXPECT_EQ(viewports[0]->ToString(), "SetViewportRect(0, 0, 640, 480)") << "the main screen for display 0 or one that is not there";
        EXPECT_EQ(Device().GetBuiltinParamValues().GetVectorParam(kShaderVecScreenParams),
                  Vector4f(640.0f, 480.0f, 1.0f + 1.0f / 640.0f, 1.0f + 1.0f / 480.0f));
        EXPECT_EQ(Device().CountCalls(kGfxOp_DrawFromBuffers), display == 0 ? 1 : 0) << "only the canvas's own display";
    }
    // A reference to the live global sheet, so the second read below sees what the camera-space
    // submission has written meanwhile.
    const ShaderPropertySheet& globals = GetGlobalShaderPassContext()->properties;
    // The overlay pass leaves 8 behind and the camera-space submission replaces it with 4. The
    // value is global, so each path has to set its own instead of relying on the last one.
    EXPECT_EQ(globals.GetFloatAt(globals.FindPropertyIndex(FastPropertyName("quarn_GUIZTestMode"), kShaderPropFloat)), 8.0f);
    Manager().SubmitCameraSpaceCanvases();
    EXPECT_EQ(globals.GetFloatAt(globals.FindPropertyIndex(FastPropertyName("quarn_GUIZTestMode"), kShaderPropFloat)), 4.0f);
    (void)canvas;
}

TEST_F(UI_CanvasBatchJobs, BuffersGrowOnlyAHeldOneIsSwappedAndSheetsStayFlat)
{
    Canvas* canvas = MakeGrid("Frames", 50, [&](int i) { return i % 2 == 0 ? material : other; });
    RunCanvasFrame();
    canvas->WaitForBatches();
    // Held by reference: the later checks read the current state through it, while the counts
    // below are copied as the baseline.
    CanvasBatchState& state = canvas->GetBatchState();
    const size_t sheets = state.sheetPool.size();
    const size_t slots = state.batches.size();
    const int vertexBuffers = Device().GetLinkedBufferCount(kGfxBufferVertex);
    const uint64_t size = state.vertexBuffer->GetBuffer()->GetSize();
    for (int frame = 0; frame < 5; ++frame)
    {
        // Every renderer changes in every frame, so there is new geometry to write each time while
        // the numbers of sheets, batch slots and device buffers must stay where they were.
        for (CanvasRenderer* renderer : renderers)
            renderer->SetColor(ColorRGBAf(frame * 0.1f, 1.0f, 1.0f, 1.0f));
        RunCanvasFrame();
        Manager().DrawOverlayCanvases(0);
    }
    EXPECT_EQ(state.sheetPool.size(), sheets);
    EXPECT_EQ(state.batches.size(), slots);
    EXPECT_EQ(Device().GetLinkedBufferCount(kGfxBufferVertex), vertexBuffers);

    // Fewer renderers: the buffer keeps its size.
    for (size_t i = 10; i < renderers.size(); ++i)
        renderers[i]->SetCull(true);
    RunCanvasFrame();
    canvas->WaitForBatches();
    // Ten quads need 40 vertices where the buffer was made for 200, yet it keeps its 200 x 60
    // bytes.
    EXPECT_EQ(state.vertexBuffer->GetBuffer()->GetSize(), size);

    // A draw still holds the buffers: the next update takes new ones.
    SharedGfxBuffer* held = state.vertexBuffer;
    // The extra reference stands in for a draw that has not finished with the buffer.
    held->AddRef();
    // Gives the next frame something to rebuild; the swap happens while an update is being
    // scheduled.
    renderers[0]->SetColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    RunCanvasFrame();
    canvas->WaitForBatches();
    EXPECT_NE(state.vertexBuffer, held);
    EXPECT_EQ(held->GetRefCount(), 1) << "the canvas dropped its reference";
    // The test's reference is the last one, so this frees the old buffer.
    held->Release(kMemGeometry);
}

TEST_F(UI_CanvasBatchJobs, TotalsThatLieNeverLetTheGeometryPassWhatWasMapped)
{
    Canvas* canvas = MakeGrid("Liar", 4, [&](int) { return material; });
    RunCanvasFrame();
    canvas->WaitForBatches();
    // The list says two quads; the records hold four.
    UI::CanvasRenderList& list = canvas->GetRenderList();
    // Four quads make totals of 16 and 24; the list now claims 8 and 12 while the records stay as
    // they are.
    list.AddToTotals(-8, -12);
    // A fresh state has no buffers yet. The canvas's own already have room for all four quads and
    // never shrink, so they would hide the wrong totals.
    CanvasBatchState fresh;
    UI::CanvasBatchParameters parameters{true, 0.1f, 1};
    UI::ScheduleCanvasBatchJobs(fresh, static_cast<uint32_t>(list.GetRecordCount()), list.GetRecords(),
                                list.GetVertexTotal(), list.GetIndexTotal(), parameters, 1.0f);
    UI::WaitForCanvasBatches(fresh);
    ASSERT_NE(fresh.vertexBuffer, nullptr);
    // Sized by the claimed totals and not by what the records hold.
    EXPECT_EQ(fresh.vertexBuffer->GetBuffer()->GetSize(), 8u * sizeof(CanvasGpuVertex));
    EXPECT_EQ(fresh.indexBuffer->GetBuffer()->GetSize(), 12u * sizeof(uint16_t));
    // The two quads that fit were written.
    const CanvasGpuVertex* vertices =
        reinterpret_cast<const CanvasGpuVertex*>(Device().GetBufferData(fresh.vertexBuffer->GetBuffer()));
    // Vertex 6 is the third of the second quad, its far corner: the quad starts at x = 5 and is 4
    // wide.
    EXPECT_EQ(vertices[6].position[0], 5.0f + 4.0f);
    // Puts the totals back, so that the canvas's list agrees with its records again before
    // teardown.
    list.AddToTotals(8, 12);
    // No canvas owns this state, so the test has to destroy it.
    UI::DestroyCanvasBatchState(fresh);
}

// Several canvases of more than 2,048 records, every renderer changing every
// frame: their chains run side by side on the workers while the main thread
// syncs, draws and schedules; buffers and sheets stay as they were after the
// first frame. Bounded: 12 frames.
TEST_F(UI_CanvasBatchJobs, StressSeveralLargeCanvasesChangingEveryFrame)
{
    std::vector<Canvas*> canvases;
    for (const char* name : {"First", "Second", "Third"})
        canvases.push_back(MakeGrid(name, 2100, [&](int i) { return i % 3 == 0 ? other : material; }));
    // The first frame creates buffers, sheets and batch slots; the counts taken after it are the
    // baseline for the 12 frames that follow.
    RunCanvasFrame();
    Manager().DrawOverlayCanvases(0);
    std::vector<size_t> sheets;
    for (Canvas* canvas : canvases)
    {
        canvas->WaitForBatches();
        sheets.push_back(canvas->GetBatchState().sheetPool.size());
    }
    const int vertexBuffers = Device().GetLinkedBufferCount(kGfxBufferVertex);
    const int indexBuffers = Device().GetLinkedBufferCount(kGfxBufferIndex);
    for (int frame = 1; frame <= 12; ++frame)
    {
        const float shade = static_cast<float>(frame) / 12.0f;
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            renderers[i]->SetColor(ColorRGBAf(shade, 1.0f - shade, 0.5f, 1.0f));
            // One renderer in seven changes its culling per frame, hidden in even frames and shown
            // in odd ones. Those with i % 7 == 2 vanish in frame 2 and return in frame 9, so the
            // amount of geometry keeps changing too.
            if (i % 7 == static_cast<size_t>(frame % 7))
                renderers[i]->SetCull(frame % 2 == 0);
        }
        // Switched off for the loop, so that the recorded calls do not pile up; the frame and its
        // draws still run.
        Device().SetRecording(false);
        RunCanvasFrame();
        Manager().DrawOverlayCanvases(0);
        Device().SetRecording(true);
    }
    for (size_t c = 0; c < canvases.size(); ++c)
    {
        canvases[c]->WaitForBatches();
        EXPECT_EQ(canvases[c]->GetBatchState().sheetPool.size(), sheets[c]);
        // An upper bound with slack: two materials side by side, with 8,400 vertices at most, need
        // no more than two batches.
        EXPECT_LE(canvases[c]->GetBatchState().usedBatchCount, 2u * 3u);
    }
    // Counted over the whole device, so a buffer leaked by one of the three canvases would show.
    EXPECT_EQ(Device().GetLinkedBufferCount(kGfxBufferVertex), vertexBuffers);
    EXPECT_EQ(Device().GetLinkedBufferCount(kGfxBufferIndex), indexBuffers);
}

// Renderers destroyed by batch deletes while the jobs that read their
// records still run. A batch delete holds the object registry's lock, which
// the gathering takes off the main thread to look materials up: the delete
// must not wait for those jobs, nor free what they read. The records give
// back their geometry once the jobs are waited for (a stress test for the
// thread-sanitizer suite; 6 frames).
TEST_F(UI_CanvasBatchJobs, RenderersDestroyedWhileTheirBatchJobsRunLetGoOfTheirRecordsOnceTheJobsAreDone)
{
    // Taken before the first renderer exists; the count has to come back to this once the last
    // record is gone.
    const int quadReferences = quad->GetSharedMeshData().GetRefCount();
    Canvas* canvas = MakeGrid("Busy", 2100, [&](int i) { return i % 3 == 0 ? other : material; });
    Transform* root = static_cast<Transform*>(canvas->GetGameObject().GetTransform());
    Transform* inner = MakeNode("Inner", root);
    AddCanvas(*inner);
    // These three are not added to the renderers list, so the batch deletes below never reach
    // them; they go with the nested canvas.
    for (int i = 0; i < 3; ++i)
    {
        CanvasRenderer* renderer = AddRenderer(*MakeNode("InnerItem", inner));
        renderer->SetMesh(quad);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(other, 0);
    }
    size_t next = 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        // Starts at next, past the renderers already destroyed. Changing every fifth one gives
        // each frame jobs to schedule.
        for (size_t i = next; i < renderers.size(); i += 5)
            renderers[i]->SetColor(ColorRGBAf(0.5f, static_cast<float>(frame) / 6.0f, 0.5f, 1.0f));
        RunCanvasFrame();
        // The nested canvas's renderers draw in the root's list: their
        // canvas is not the one whose jobs read their records.
        if (frame == 2)
            DestroyGameObjectHierarchy(inner->GetGameObject());
        // There is deliberately no wait between the frame and these deletes: they should meet
        // running jobs. 60 in each of 6 frames destroys 360 renderers and leaves 1,740.
        for (int k = 0; k < 60 && next < renderers.size(); ++k, ++next)
            DestroyGameObjectHierarchy(renderers[next]->GetGameObject());
    }
    canvas->WaitForBatches();
    // Records whose renderer died under a running job stay detached in the list until the jobs are
    // waited for; none may be left after that.
    EXPECT_EQ(canvas->GetRenderList().GetDetachedRecordCount(), 0u);
    // The last deletes came after the last frame, so one more frame is needed for batches without
    // them.
    RunCanvasFrame();
    canvas->WaitForBatches();
    EXPECT_EQ(DrawsOfDisplay(0), 2) << "the renderers left, of two materials";
    DestroyGameObjectHierarchy(canvas->GetGameObject());
    // The remaining renderers were destroyed along with their canvas.
    renderers.clear();
    EXPECT_EQ(quad->GetSharedMeshData().GetRefCount(), quadReferences) << "every record let go of the quad";
}

TEST_F(UI_CanvasBatchJobs, WorldCanvasesGoToEveryLiveCameraOffscreenFirstUnderTheirSortingKey)
{
    struct Scene
    {
        // A local guard, so the services are uninstalled even when a failed assertion leaves the
        // test early. Its destructor clears the cameras' intermediate renderers first, while the
        // scene that keeps them is still installed.
        Scene() { InstallRendererSceneServices(); }
        ~Scene()
        {
            if (CameraManager* cameras = GetCameraManagerPtr())
                cameras->ClearAllIntermediateRenderers();
            UninstallRendererSceneServices();
        }
    } scene;
    cameratest::FakeRenderTextures textures;
    // The key uses a layer's place relative to Default, not its number here: Back counts as -1 and
    // Front as 1, although they carry 5 and 9.
    InstallTags({SortingLayerEntry("Back", 5), SortingLayerEntry("Default", 0), SortingLayerEntry("Front", 9)});

    Camera* screen = MakeCamera("Screen");
    Camera* texture = MakeCamera("Texture");
    // The target texture is what makes this camera an off-screen one.
    texture->SetTargetTexture(textures.Add(64, 64));
    Camera* disabled = MakeCamera("Disabled");
    disabled->SetEnabled(false);
    ASSERT_EQ(Names(GetCameraManagerPtr()->GetOffscreenCameras()), std::vector<std::string>{"Texture"});

    struct Row
    {
        const char* layer;
        int order;
        // Front at order -3 gives (1 << 16) ^ 0x80000000 = 0x80010000, or-ed with 32765 = 0x7FFD.
        // Flipping the top bit makes negative layers compare lower as unsigned numbers: Back
        // starts with 0x7FFF, Default with 0x8000.
        uint32_t key;
    };
    // ((layer value << 16) ^ 0x80000000) | (order + 32768).
    const Row rows[] = {
        {"Default", 7, 0x80008007u},
        {"Front", -3, 0x80017FFDu},
        {"Back", 0, 0x7FFF8000u},
    };
    for (const Row& row : rows)
    {
        Canvas* canvas = MakeGrid(row.layer, 1, [&](int) { return material; });
        canvas->SetRenderMode(UI::kRenderModeWorldPlane);
        canvas->SetSortingLayerName(row.layer);
        canvas->SetSortingOrder(row.order);
    }
    // A canvas with nothing to draw submits nothing.
    Canvas* empty = AddCanvas(*MakeNode("Empty"));
    empty->SetRenderMode(UI::kRenderModeWorldPlane);
    RunCanvasFrame();
    Manager().SubmitWorldSpaceCanvases();

    const RendererScene& rendererScene = *GetRendererScene();
    EXPECT_EQ(rendererScene.FindCameraIntermediateRenderers(disabled->GetInstanceID()), nullptr)
        << "a disabled camera gets nothing";
    // One sequence over the call: per root, the off-screen camera first.
    std::map<uint32_t, std::vector<int>> sequences;
    // The texture camera is visited first, so the first index stored under each key is its
    // submission and the second is the screen camera's.
    for (Camera* camera : {texture, screen})
    {
        SCOPED_TRACE(camera->GetGameObject().GetName());
        const IntermediateRendererList* list = rendererScene.FindCameraIntermediateRenderers(camera->GetInstanceID());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->size(), 3u) << "one batch group per drawing root, none for the empty one";
        for (size_t i = 0; i < list->size(); ++i)
        {
            // The cast holds because nothing but canvases submits intermediate renderers in this
            // scene.
            const auto* batch = static_cast<const CanvasBatchIntermediateRenderer*>(list->GetNodes()[i].renderer);
            EXPECT_EQ(batch->GetSubBatchCount(), 1u);
            sequences[batch->GetRendererData().layeringKey].push_back(batch->GetCanvasSortIndex());
        }
    }
    ASSERT_EQ(sequences.size(), 3u);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.layer);
        ASSERT_EQ(sequences.count(row.key), 1u);
        const std::vector<int>& indices = sequences[row.key];
        ASSERT_EQ(indices.size(), 2u);
        // Consecutive indices show that one root goes to both cameras before the next root starts,
        // whatever number the sequence had reached.
        EXPECT_EQ(indices[1], indices[0] + 1) << "the off-screen camera's submission comes first";
    }
}
