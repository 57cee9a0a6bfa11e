// A tap through the standalone input module over an overlay canvas of 500
// graphics (a touch first seen ending: its record made, the raycast over
// every raycaster and its sort, hover, press, release, click and exit, the
// record removed), against one direct CollectGraphicHits call over the same
// canvas at the same point. The touch comes from stand-ins of the input's
// touch calls.
#include <benchmark/benchmark.h>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/PointerInputModules.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Testing/GraphicDoubles.h"

namespace
{
namespace qe = QuarnEngine;

// At 25 to a row in TapBenchWorld, these make 20 rows.
const int32_t kTapGraphics = 500;
// Registration runs during static initialisation, before any benchmark; the comma operator then
// leaves true as the value.
const bool s_TapBenchDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

// A null module means that the harness did not start; both benchmarks test it before their loop.
struct TapBench
{
    qe::Canvas* canvas = nullptr;
    qe::UI::StandaloneInputModule* module = nullptr;
};

// Built on the first call and kept in a function static, so both benchmarks share one world and
// neither times its setup.
TapBench& TapBenchWorld()
{
    static TapBench bench = [] {
        TapBench made;
        // The empty result is kept like a full one: a failed start is not tried again.
        if (!s_TapBenchDoublesAdded || !uitest::StartUIPlayer().empty())
            return made;
        auto* world = new uitest::UIWorld();
        qe::GameObject* events = world->MakeObject("TapEvents");
        events->AddComponent<qe::UI::EventSystem>();
        made.module = events->AddComponent<qe::UI::StandaloneInputModule>();
        made.canvas = uitest::MakeGraphicCanvas(*world, "TapCanvas");
        made.canvas->get_gameObject()->AddComponent<qe::UI::GraphicRaycaster>();
        for (int32_t i = 0; i < kTapGraphics; ++i)
        {
            uitest::TestGraphic* graphic =
                uitest::MakeGraphic(*world, "Tapped", made.canvas->get_gameObject(), qe::Vector2(40.0f, 40.0f));
            // Columns run from x -120 to 120 and rows from y -100 to 90, in steps of 10. At 40 by
            // 40 the neighbours overlap, so one point lies over many graphics. Graphic 262, in
            // column 12 and row 10, lands on (0, 0).
            graphic->GetRectTransform()->set_anchoredPosition(
                qe::Vector2(static_cast<float>(i % 25) * 10.0f - 120.0f, static_cast<float>(i / 25) * 10.0f - 100.0f));
        }
        // Static, because the registered addresses must stay valid after this lambda returns.
        static ManagedObject* roots[2] = {made.canvas, made.module};
        mr::RegisterStaticRoot(&roots[0]);
        mr::RegisterStaticRoot(&roots[1]);
        world->Frames(2);
        TearDownAtBenchmarkProgramEnd([world] { delete world; });
        return made;
    }();
    return bench;
}

const qe::Vector2 kBenchTapPoint(160.0f, 240.0f);

int32_t BenchOneTouch()
{
    return 1;
}
// The same finger id serves each iteration, since ProcessTouches removes the record when it sees
// the Ended phase. The next call makes a new one, which counts as pressed and released at once.
void BenchEndingTouch(int32_t, qe::Touch& touch)
{
    // Zeroes the fields not set below, so nothing the caller's struct held carries over.
    touch = qe::Touch{};
    touch.m_FingerId = 7;
    touch.m_Position = kBenchTapPoint;
    touch.m_Phase = qe::TouchPhase::Ended;
}

void BM_InputModule_TapOverFiveHundredGraphics(benchmark::State& state)
{
    TapBench& bench = TapBenchWorld();
    if (bench.module == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    mr::ScopedInternalCall count("QuarnEngine.Input::get_touchCount", &BenchOneTouch);
    mr::ScopedInternalCall touch("QuarnEngine.Input::INTERNAL_CALL_GetTouch", &BenchEndingTouch);
    for (auto _ : state)
        bench.module->ProcessTouches();
}
BENCHMARK(BM_InputModule_TapOverFiveHundredGraphics);

void BM_InputModule_CollectGraphicHitsDirectly(benchmark::State& state)
{
    TapBench& bench = TapBenchWorld();
    if (bench.module == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    qe::UI::GraphicHitList* hits = mr::New<qe::UI::GraphicHitList>();
    static ManagedObject* root = hits;
    mr::RegisterStaticRoot(&root);
    for (auto _ : state)
    {
        // No camera is passed, as for an overlay canvas.
        qe::UI::GraphicRaycaster::CollectGraphicHits(bench.canvas, nullptr, kBenchTapPoint, hits);
        hits->Clear();
    }
}
BENCHMARK(BM_InputModule_CollectGraphicHitsDirectly);
}  // namespace
