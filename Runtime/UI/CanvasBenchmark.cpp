// The canvas module's frame over one root canvas with 1,000 and 10,000
// renderers (each a quad of one shared mesh on its own child object):
// re-collecting the whole list and syncing every renderer it attached
// (everything marked), syncing after every renderer's colour changed, and an
// idle frame with nothing to do; against copying the same records in a plain
// loop. The pixel snapping of an element's rectangle against reading it.
// Then the batch job chain with the overlay pass (below).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/ShaderProgramTestSupport.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace
{
// Goes through the class registry with T's kClassID, so T must already be registered in the tables
// then installed; the CanvasWorld constructor does that before its first call. The cast is
// unchecked and relies on kClassID naming T itself.
template<class T>
T* Create()
{
    return static_cast<T*>(
        ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
}

// Holds a private set of class registry tables that stands in for the current one while the object
// lives. The constructor swaps it in and the destructor swaps the old one back, so two worlds may
// only overlap if the later one is destroyed first.
class CanvasWorld
{
public:
    // count renderers now; none with withMaterials, whose caller builds them
    // once materials can be made (Build).
    explicit CanvasWorld(int count, bool withMaterials = false)
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        // Remembered before the class set-up below, so that the destructor can put back whatever
        // interface was in place on entry.
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        RectTransform::RegisterClass();
        Behaviour::RegisterClass();
        Mesh::RegisterClass();
        UI::CanvasGroup::RegisterClass();
        UI::Canvas::RegisterClass();
        UI::CanvasRenderer::RegisterClass();
        if (withMaterials)
        {
            Shader::RegisterClass();
            Material::RegisterClass();
        }
        // Runs after the last RegisterClass call, so a class added to this world has to be
        // registered above this line.
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        RectTransform::InitializeClass();
        UI::CanvasGroup::InitializeClass();
        UI::Canvas::InitializeClass();
        UI::CanvasRenderer::InitializeClass();
        // Create and ResolveAll bracket the initialisation of the rect transform and canvas
        // classes; the canvas module itself starts after both.
        GetMessageHandler().ResolveAll();
        UI::InitCanvasModule();
        // With materials the count is ignored here. BatchWorld passes 0 and calls Build itself
        // once its environment, shader and material exist.
        if (!withMaterials)
            Build(count, nullptr);
    }

    // One root canvas with count renderers of the material (none: no
    // material slots), then one frame.
    void Build(int count, Material* material)
    {
        // Overwrites the mesh and root pointers and appends to the renderer list without freeing
        // anything, so it expects a new world or one that Clear has just emptied.
        m_Mesh = Create<Mesh>();
        // A 10 by 10 square; the two triangles 0-1-2 and 0-2-3 share the diagonal from corner 0 to
        // corner 2.
        const Vector3f quad[4] = {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(10, 10, 0), Vector3f(0, 10, 0)};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        m_Mesh->SetVertices(quad, 4);
        m_Mesh->SetTriangles(indices, 6, 0);
        m_Mesh->RecalculateBounds();

        m_Root = MakeNode(nullptr);
        canvas = Create<UI::Canvas>();
        m_Root->GetGameObject().AddComponentInternal(canvas);
        for (int i = 0; i < count; ++i)
        {
            // Items lie in rows of 100 at a pitch of 12, which leaves a gap of 2 between the
            // 10-wide quads, so none overlap. Item 257, for example, gets x = 57 * 12 = 684 and y
            // = 2 * 12 = 24.
            Transform* item = MakeNode(m_Root);
            // Notified: the rect transform keeps the place when its parent is
            // laid out again.
            item->SetLocalPositionNotify(
                Vector3f(static_cast<float>(i % 100) * 12.0f, static_cast<float>(i / 100) * 12.0f, 0));
            UI::CanvasRenderer* renderer = Create<UI::CanvasRenderer>();
            item->GetGameObject().AddComponentInternal(renderer);
            renderer->SetMesh(m_Mesh);
            if (material != nullptr)
            {
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(material, 0);
            }
            // Kept as a plain pointer: the renderer belongs to its game object and goes away with
            // the hierarchy in Clear.
            renderers.push_back(renderer);
        }
        // The first frame is run here, outside the timed loops, so the benchmarks start from a
        // canvas that has already been updated once.
        Frame();
    }

    // Destroys the hierarchy before the mesh its renderers point to. Resetting the pointers makes
    // a second call harmless, which matters because BatchWorld clears the world early and the
    // destructor then clears it again.
    void Clear()
    {
        if (m_Root != nullptr)
            DestroyGameObjectHierarchy(m_Root->GetGameObject());
        if (m_Mesh != nullptr)
            DeleteObject(m_Mesh);
        m_Root = nullptr;
        m_Mesh = nullptr;
        canvas = nullptr;
        renderers.clear();
    }

    // The objects go first, while the tables they were created from are still installed; then the
    // canvas module, the classes and finally the registry state are taken down.
    ~CanvasWorld()
    {
        Clear();
        UI::ShutdownCanvasModule();
        RectTransform::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        // Swapped out before being destroyed, so the registry does not keep tables that have been
        // freed.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // Static because it works on the global canvas manager and not on this world's canvas alone.
    static void Frame() { UI::GetCanvasManagerPtr()->UpdateCanvasesForFrame(); }

    // Null until Build has run and again after Clear; a world made with materials therefore starts
    // without a canvas.
    UI::Canvas* canvas = nullptr;
    std::vector<UI::CanvasRenderer*> renderers;

private:
    // Each node carries a RectTransform, though it is returned as a Transform; the rectangle
    // benchmarks rely on this when they cast back. The object is activated last, once its
    // transform is attached and parented.
    Transform* MakeNode(Transform* parent)
    {
        GameObject* go = Create<GameObject>();
        Transform* transform = Create<RectTransform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        go->SetActive(true);
        return transform;
    }

    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    Mesh* m_Mesh = nullptr;
    Transform* m_Root = nullptr;
};

void BM_Canvas_RecollectAndSync(benchmark::State& state)
{
    CanvasWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        // Set again in each iteration. Without this line the loop would be the same as the idle
        // frame benchmark.
        world.canvas->GetRenderList().SetFlags(UI::kCanvasListRecollect);
        CanvasWorld::Frame();
    }
    // Counts one item per renderer and iteration, so the reported rate is per renderer and the two
    // sizes can be compared: 10 iterations over 1,000 renderers are 10,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Canvas_RecollectAndSync)->Arg(1000)->Arg(10000);

void BM_Canvas_SyncChanged(benchmark::State& state)
{
    CanvasWorld world(static_cast<int>(state.range(0)));
    float red = 0.0f;
    for (auto _ : state)
    {
        // Alternates 1, 0, 1, 0, so the colour set differs from that of the previous iteration. A
        // constant value would stop being a change after the first frame.
        red = red < 0.5f ? 1.0f : 0.0f;
        for (UI::CanvasRenderer* renderer : world.renderers)
            renderer->SetColor(ColorRGBAf(red, 1.0f, 1.0f, 1.0f));
        CanvasWorld::Frame();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Canvas_SyncChanged)->Arg(1000)->Arg(10000);

// Shows what a frame costs when nothing was marked between frames; the other canvas frame
// benchmarks add their changes to this same loop.
void BM_Canvas_IdleFrame(benchmark::State& state)
{
    CanvasWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state)
        CanvasWorld::Frame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Canvas_IdleFrame)->Arg(1000)->Arg(10000);

// The baseline: the canvas's records copied one by one into a second array.
void BM_Canvas_CopyRecords(benchmark::State& state)
{
    CanvasWorld world(static_cast<int>(state.range(0)));
    UI::CanvasRenderList& list = world.canvas->GetRenderList();
    // The pointer and the count are read once. That holds because no frame runs inside the timed
    // loop, so the list is not collected again while it is being copied.
    const UI::CanvasRenderRecord* source = list.GetRecords();
    const size_t count = list.GetRecordCount();
    // Allocated outside the loop, which keeps the allocation out of the measured time.
    std::unique_ptr<UI::CanvasRenderRecord[]> copies(new UI::CanvasRenderRecord[count]);
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
            copies[i] = source[i];
        // Nothing reads the copies afterwards. These two calls make the writes observable, so that
        // the optimiser cannot drop the loop.
        benchmark::DoNotOptimize(copies.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Canvas_CopyRecords)->Arg(1000)->Arg(10000);

// Pixel snapping of the rectangles of 1,000 elements of an overlay canvas at
// scale factor 2 (each element's matrices, ancestor offset and four edge
// midpoints there and back) against reading the same rectangles.
void BM_RectTransform_PixelAdjustRect(benchmark::State& state)
{
    CanvasWorld world(1000);
    world.canvas->SetRenderMode(UI::kRenderModeScreenOverlay);
    world.canvas->SetScaleFactor(2.0f);
    for (auto _ : state)
    {
        for (UI::CanvasRenderer* renderer : world.renderers)
        {
            // The cast holds because MakeNode gives each node a RectTransform. The component
            // lookup is timed here and in the plain read benchmark alike, so the difference
            // between the two is the snapping.
            RectTransform* rect = static_cast<RectTransform*>(renderer->GetGameObject().QueryComponent<Transform>());
            Rectf snapped = UI::RectTransformUtility::PixelAdjustRect(rect, world.canvas);
            benchmark::DoNotOptimize(snapped);
        }
    }
    // The factor has to match the renderer count passed to the world above.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RectTransform_PixelAdjustRect);

// Same world, render mode, scale factor and lookup as the snapping benchmark, with only the inner
// call changed.
void BM_RectTransform_RectRead(benchmark::State& state)
{
    CanvasWorld world(1000);
    world.canvas->SetRenderMode(UI::kRenderModeScreenOverlay);
    world.canvas->SetScaleFactor(2.0f);
    for (auto _ : state)
    {
        for (UI::CanvasRenderer* renderer : world.renderers)
        {
            RectTransform* rect = static_cast<RectTransform*>(renderer->GetGameObject().QueryComponent<Transform>());
            Rectf read = rect->GetRect();
            benchmark::DoNotOptimize(read);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RectTransform_RectRead);
}  // namespace

// ---------------------------------------------------------------------------
// The job chain: one overlay canvas of 1,000 and 10,000 renderers on the
// program device with recording off (draws counted by a script), frames of
// the canvas update and the overlay pass, idle and with every renderer's
// colour changed; against drawing each renderer's quad on its own (its
// sheet uploaded, one draw each) with the same material pass.
namespace
{
// Adds to CanvasWorld what drawing needs: a job queue, the material environment with its device, a
// shader and a material. The inner world is constructed before the constructor body runs, so it
// starts empty and is filled by Build once the material exists.
class BatchWorld
{
public:
    explicit BatchWorld(int count) : m_World(0, true)
    {
        // A queue that already exists is used as it is; only one created here is destroyed by the
        // destructor.
        m_OwnQueue = !IsJobQueueCreated();
        if (m_OwnQueue)
            CreateJobQueue();
        environment.reset(new materialtest::MaterialEnvironment());
        Device().SetRecording(false);
        // Counts calls, not ranges: one call that carries several draw ranges adds one.
        Device().scripts.DrawFromBuffers = [this](IndexBuffer*, const GfxVertexStream*, int, const GfxDrawRange*, int,
                                                  VertexDeclaration*, const ShaderChannelBindings&) { ++draws; };
        shader.reset(new materialtest::TextShader(materialtest::PlainShaderText("Bench/UI", "")));
        material = Material::NewFromShader(shader->shader, 0);
        m_World.Build(count, material);
        // Build has already run a frame in the canvas's initial mode. The extra Frame after the
        // switch takes the first overlay pass out of the timed loops.
        m_World.canvas->SetRenderMode(UI::kRenderModeScreenOverlay);
        Frame();
    }
    // Tears down by dependency: pending batch jobs are finished, then canvas objects, material,
    // shader, cached vertex formats, device environment and queue go in that order. The canvas is
    // cleared by hand because the inner world's own destructor runs only after this body, when the
    // device is already gone.
    ~BatchWorld()
    {
        m_World.canvas->WaitForBatches();
        m_World.Clear();
        DeleteObject(material);
        shader.reset();
        DestroyMeshVertexFormatManager();
        environment.reset();
        if (m_OwnQueue)
            DestroyJobQueue();
    }

    RecordingGfxDevice& Device() { return environment->Device(); }
    std::vector<UI::CanvasRenderer*>& Renderers() { return m_World.renderers; }
    UI::Canvas& Canvas() { return *m_World.canvas; }

    // Unlike CanvasWorld::Frame it also draws, with the overlay pass of display 0 following the
    // update whose results it draws.
    void Frame()
    {
        UI::GetCanvasManagerPtr()->UpdateCanvasesForFrame();
        UI::GetCanvasManagerPtr()->DrawOverlayCanvases(0);
    }

    std::unique_ptr<materialtest::MaterialEnvironment> environment;
    std::unique_ptr<materialtest::TextShader> shader;
    Material* material = nullptr;
    // Raised by the device script. The benchmarks zero it at the start of an iteration, so the
    // counter they report is the number of draws in the last frame, not a total.
    int draws = 0;

private:
    CanvasWorld m_World;
    bool m_OwnQueue = false;
};

void BM_CanvasBatches_DirtyFrame(benchmark::State& state)
{
    BatchWorld world(static_cast<int>(state.range(0)));
    float red = 0.0f;
    for (auto _ : state)
    {
        red = red < 0.5f ? 1.0f : 0.0f;
        for (UI::CanvasRenderer* renderer : world.Renderers())
            renderer->SetColor(ColorRGBAf(red, 1.0f, 1.0f, 1.0f));
        world.draws = 0;
        world.Frame();
    }
    state.counters["draws"] = world.draws;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Wall time is used because batch jobs can run on other threads, whose work the main thread's CPU
// time would leave out.
BENCHMARK(BM_CanvasBatches_DirtyFrame)->Arg(1000)->Arg(10000)->UseRealTime();

void BM_CanvasBatches_IdleFrame(benchmark::State& state)
{
    BatchWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        world.draws = 0;
        world.Frame();
    }
    state.counters["draws"] = world.draws;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CanvasBatches_IdleFrame)->Arg(1000)->Arg(10000)->UseRealTime();

// The baseline: every renderer's quad drawn on its own from one uploaded
// quad, its own sheet handed to the device first.
void BM_CanvasBatches_DrawEachMesh(benchmark::State& state)
{
    BatchWorld world(static_cast<int>(state.range(0)));
    GfxDevice& device = world.Device();
    VertexBuffer* vertices = device.NewVertexBuffer();
    IndexBuffer* indices = device.NewIndexBuffer();
    // The vertices keep their default values, as this loop is about the cost of the upload and
    // draw calls, not about the picture.
    std::vector<UI::CanvasGpuVertex> quad(4);
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    device.FillBuffer(vertices, 0, 0, quad.size() * sizeof(UI::CanvasGpuVertex), quad.data(), 0);
    device.FillBuffer(indices, 0, 0, sizeof(triangles), triangles, 0);
    GfxVertexStream stream{vertices, sizeof(UI::CanvasGpuVertex), 0};
    GfxDrawRange range{};
    range.indexCount = 6;
    range.vertexCount = 4;
    // The constructor's last frame may still have batch jobs running, so they are finished before
    // the batch state is read.
    world.Canvas().WaitForBatches();
    VertexDeclaration* declaration = world.Canvas().GetBatchState().vertexDeclaration;
    std::vector<ShaderPropertySheet*> sheets;
    // One sheet per renderer, created before timing starts. They are held by plain pointer and
    // have to be released by hand below.
    for (size_t i = 0; i < world.Renderers().size(); ++i)
        sheets.push_back(QUARN_NEW(ShaderPropertySheet, kMemShader)(kMemShader));
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    for (auto _ : state)
    {
        world.draws = 0;
        // The pass is activated once per frame, not once per quad, so the loop below repeats just
        // the upload and the draw.
        const ShaderChannelBindings* bindings = world.material->ActivatePass(0, context);
        // If the pass cannot be activated nothing is drawn and the draws counter stays at 0, which
        // shows the timing to be meaningless.
        if (bindings == nullptr)
            continue;
        for (ShaderPropertySheet* sheet : sheets)
        {
            device.UploadProgramConstants(*sheet);
            // One call with one range per sheet, so the counter equals the renderer count, for
            // example 1000 draws for 1,000 renderers.
            device.DrawFromBuffers(indices, &stream, 1, &range, 1, declaration, *bindings);
        }
    }
    state.counters["draws"] = world.draws;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Sheets and buffers are given back while the world, and with it the device, still exists.
    for (ShaderPropertySheet* sheet : sheets)
        sheet->Release(kMemShader);
    device.FreeBuffer(vertices);
    device.FreeBuffer(indices);
}
BENCHMARK(BM_CanvasBatches_DrawEachMesh)->Arg(1000)->Arg(10000)->UseRealTime();
}  // namespace
