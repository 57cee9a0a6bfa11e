// A frame of the water line on the OpenGL ES device (llvmpipe): the 50-node
// line's wave step (the heights, velocities and node positions through the
// scripting API, then the six vertices of each of its 49 segment meshes
// replaced) and one render of a 128 x 128 view of it, against the same
// view of one static mesh holding the same 49 segments' triangles. Each
// iteration ends with the device's pending work finished, so both sides
// count the pixels. Real time: the device draws on its own threads.
#include <benchmark/benchmark.h>

#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/Testing/VisualsBenchmarkSupport.h"
#include "Game/Visuals/Testing/WaterTestSupport.h"
#include "Game/Visuals/WaterLine.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace qe = QuarnEngine;

namespace
{
const int kWaterBenchView = 128;
const int32_t kWaterBenchNodes = 50;

void FinishWaterDrawing() { static_cast<GfxDeviceGLES&>(GetGfxDevice()).GetInterface().FlushOrFinish(1); }

qe::GameObject* NewWaterBenchObject(const char* name)
{
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    return object;
}

struct WaterScene
{
    std::string why;
    qe::Camera* camera = nullptr;
    WaterLine* water = nullptr;
    qe::GameObject* still = nullptr;
};

// The static mesh: every segment's six vertices as start-up leaves them
// (the nodes one unit apart at height 0, the middle one 10 up), offset by
// its node's x, with the segment's twelve indices.
qe::Mesh* StillWaterMesh(WaterLine* water)
{
    const int32_t segments = water->activeCount - 1;
    auto* vertices = static_cast<ManagedArrayOf<qe::Vector3>*>(mr::ArrayNew(mr::ClassOf<qe::Vector3>(), 6 * segments));
    auto* indices = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 12 * segments));
    for (int32_t i = 0; i < segments; ++i)
    {
        ManagedArrayOf<qe::Vector3>* own = water->parts->Get(i)->mesh->get_vertices();
        const float x = water->parts->Get(i)->gameObject->get_transform()->get_localPosition().x;
        for (int32_t k = 0; k < 6; ++k)
        {
            qe::Vector3 v = own->Get(k);
            v.x += x;
            (*vertices)[6 * i + k] = v;
        }
        for (int32_t k = 0; k < 12; ++k)
            (*indices)[12 * i + k] = 6 * i + kWaterSegmentTriangles[k];
    }
    qe::Mesh* mesh = quarnapi::NewMesh();
    mesh->set_vertices(vertices);
    mesh->set_triangles(indices);
    mesh->RecalculateNormals();
    return mesh;
}

WaterScene& WaterBenchScene()
{
    static WaterScene scene = [] {
        WaterScene made;
        RegisterGameBehaviours();
        RegisterGameVisuals();
        made.why = visualstest::StartVisualsGraphicsForBenchmarks();
        if (!made.why.empty())
            return made;
        qe::Material* material = watertest::NewWaterMaterial();
        made.water = NewWaterBenchObject("Water")->AddComponent<WaterLine>();
        made.water->nodeCount = kWaterBenchNodes;
        made.water->material = material;
        // Started here: the benchmark steps it itself, outside the player loop.
        made.water->set_enabled(Bool::From(false));
        made.water->Start();
        made.still = NewWaterBenchObject("StillWater");
        made.still->AddComponent<qe::MeshFilter>()->set_mesh(StillWaterMesh(made.water));
        made.still->AddComponent<qe::MeshRenderer>()->set_sharedMaterial(material);
        qe::GameObject* view = NewWaterBenchObject("WaterCamera");
        view->get_transform()->set_position(qe::Vector3(0.0f, -2.0f, -10.0f));
        made.camera = view->AddComponent<qe::Camera>();
        Camera* native = static_cast<Camera*>(made.camera->m_CachedPtr);
        native->SetOrthographic(true);
        native->SetOrthographicSize(26.0f);
        made.camera->set_targetTexture(quarnapi::NewRenderTexture(kWaterBenchView, kWaterBenchView, 0));
        made.camera->Render();
        FinishWaterDrawing();
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

void ShowOnly(WaterScene& scene, bool waves)
{
    scene.water->get_gameObject()->SetActive(Bool::From(waves));
    scene.still->SetActive(Bool::From(!waves));
}

void BM_WaterLine_FrameOf49Segments(benchmark::State& state)
{
    WaterScene& scene = WaterBenchScene();
    if (!scene.why.empty())
    {
        state.SkipWithError(scene.why.c_str());
        return;
    }
    ShowOnly(scene, true);
    for (auto _ : state)
    {
        scene.water->UpdateWaves();
        scene.camera->Render();
        FinishWaterDrawing();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WaterLine_FrameOf49Segments)->UseRealTime();

void BM_WaterLine_OneStaticMesh49(benchmark::State& state)
{
    WaterScene& scene = WaterBenchScene();
    if (!scene.why.empty())
    {
        state.SkipWithError(scene.why.c_str());
        return;
    }
    ShowOnly(scene, false);
    for (auto _ : state)
    {
        scene.camera->Render();
        FinishWaterDrawing();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WaterLine_OneStaticMesh49)->UseRealTime();
}  // namespace
