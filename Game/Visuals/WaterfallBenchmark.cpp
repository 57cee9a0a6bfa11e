// The waterfall's per-frame flow on the gameplay harness's player: its
// texture coordinates read from the mesh (a copy), every v moved by the flow
// and the whole part of vertex 0's taken off, and written back, against the
// same loop over an array the component keeps, written back the same way.
// The default curve (5 steps, 24 vertices) and a long one (60 steps, 244).
#include <benchmark/benchmark.h>

#include <cmath>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/Waterfall.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedRenderer.h"

namespace qe = QuarnEngine;

namespace
{
const float kFlowBenchFrame = 0.02f;

// A started waterfall of the steps, outside the player loop (kept for the process).
Waterfall* FlowBenchFall(int32_t steps)
{
    RegisterGameBehaviours();
    RegisterGameVisuals();
    if (!gameplaytest::StartGameplayPlayer().empty())
        return nullptr;
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8("Fall"));
    object->AddComponent<qe::MeshFilter>();
    object->AddComponent<qe::MeshRenderer>();
    Waterfall* fall = object->AddComponent<Waterfall>();
    fall->set_enabled(Bool::From(false));
    fall->steps = steps;
    fall->Start();
    return fall;
}

Waterfall* FlowBenchFallOf(int32_t steps)
{
    static Waterfall* shortFall = FlowBenchFall(5);
    static Waterfall* longFall = FlowBenchFall(60);
    return steps == 5 ? shortFall : longFall;
}

void BM_Waterfall_FlowThroughMesh(benchmark::State& state)
{
    Waterfall* fall = FlowBenchFallOf(static_cast<int32_t>(state.range(0)));
    if (fall == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    for (auto _ : state)
        fall->Flow(kFlowBenchFrame);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Waterfall_FlowThroughMesh)->Arg(5)->Arg(60);

void BM_Waterfall_FlowKeptArray(benchmark::State& state)
{
    Waterfall* fall = FlowBenchFallOf(static_cast<int32_t>(state.range(0)));
    if (fall == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    ManagedArrayOf<qe::Vector2>* kept = fall->uvs;
    for (auto _ : state)
    {
        const float shift = fall->flowSpeed * kFlowBenchFrame;
        qe::Vector2* uv = kept->Data();
        for (int32_t i = 0; i < kept->length; ++i)
            uv[i].y += shift;
        const float whole = std::floor(uv[0].y);
        if (whole != 0.0f)
            for (int32_t i = 0; i < kept->length; ++i)
                uv[i].y -= whole;
        fall->mesh->set_uv(kept);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Waterfall_FlowKeptArray)->Arg(5)->Arg(60);
}  // namespace
