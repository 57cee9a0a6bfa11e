// The clipping pass of one rect mask over 500 graphics: while they stand
// still (each target's cull test returns at once, the renderer reporting no
// movement), against the same pass after they all moved (each target's rect
// brought into its root canvas and tested against the clip rectangle).
#include <benchmark/benchmark.h>

#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Graphics/RectClipperRegistry.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Testing/GraphicDoubles.h"

namespace
{
namespace qe = QuarnEngine;

const int32_t kClipped = 500;
const bool s_MaskBenchDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

struct ClipBench
{
    uitest::UIWorld* world = nullptr;
    ManagedArrayOf<uitest::TestMaskable*>* graphics = nullptr;
};

// The world and its graphics, alive for the process.
ClipBench& ClipBenchWorld()
{
    static ClipBench bench = [] {
        ClipBench made;
        if (!s_MaskBenchDoublesAdded || !uitest::StartUIPlayer().empty())
            return made;
        made.world = new uitest::UIWorld();
        qe::Canvas* canvas = uitest::MakeGraphicCanvas(*made.world, "ClipCanvas");
        qe::GameObject* holder = made.world->MakeObject("ClipHolder", canvas->get_gameObject());
        holder->AddComponent<qe::RectTransform>()->set_sizeDelta(qe::Vector2(200.0f, 200.0f));
        holder->AddComponent<qe::UI::RectMask2D>();
        made.graphics = static_cast<ManagedArrayOf<uitest::TestMaskable*>*>(
            mr::ArrayNew(mr::ClassOf<uitest::TestMaskable>(), kClipped));
        for (int32_t i = 0; i < kClipped; ++i)
        {
            uitest::TestMaskable* graphic = uitest::MakeMaskable(*made.world, "Clipped", holder, qe::Vector2(10.0f, 10.0f));
            graphic->GetRectTransform()->set_anchoredPosition(
                qe::Vector2(static_cast<float>(i % 40) * 6.0f - 120.0f, static_cast<float>(i / 40) * 6.0f - 40.0f));
            made.graphics->Set(i, graphic);
        }
        static ManagedObject* root = made.graphics;
        mr::RegisterStaticRoot(&root);
        made.world->Frames(1);
        return made;
    }();
    return bench;
}

void BM_RectMask_ClippingPassOverStillGraphics(benchmark::State& state)
{
    ClipBench& bench = ClipBenchWorld();
    if (bench.graphics == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    // A frame syncs the renderers: none has moved since.
    bench.world->Frames(1);
    qe::UI::RectClipperRegistry* registry = qe::UI::RectClipperRegistry::get_Instance();
    for (auto _ : state)
        registry->ApplyAllClipping();
    state.SetItemsProcessed(state.iterations() * kClipped);
}
BENCHMARK(BM_RectMask_ClippingPassOverStillGraphics);

void BM_RectMask_ClippingPassAfterEveryGraphicMoved(benchmark::State& state)
{
    ClipBench& bench = ClipBenchWorld();
    if (bench.graphics == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    // Every graphic moved by a unit and back: each renderer reports movement
    // until the next frame's sync, which no pass here runs.
    for (int32_t i = 0; i < kClipped; ++i)
    {
        qe::RectTransform* rect = bench.graphics->Data()[i]->GetRectTransform();
        const qe::Vector2 at = rect->get_anchoredPosition();
        rect->set_anchoredPosition(qe::Vector2(at.x + 1.0f, at.y));
        rect->set_anchoredPosition(at);
    }
    qe::UI::RectClipperRegistry* registry = qe::UI::RectClipperRegistry::get_Instance();
    for (auto _ : state)
        registry->ApplyAllClipping();
    state.SetItemsProcessed(state.iterations() * kClipped);
}
BENCHMARK(BM_RectMask_ClippingPassAfterEveryGraphicMoved);
}  // namespace
