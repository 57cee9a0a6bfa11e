// A graphic's colour change through its rebuild: 1,000 graphics of an
// overlay canvas take a new colour every iteration and the rebuild queue
// runs (the geometry mark, the queue, the default quad through the shared
// builder into the work mesh, the renderer's mesh), against giving the same
// 1,000 canvas renderers the same colours with CanvasRenderer.SetColor.
#include <benchmark/benchmark.h>

#include "UI/Testing/GraphicDoublesDefinitions.h"

#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Graphics/CanvasRebuildQueue.h"

namespace
{
namespace qe = QuarnEngine;

const int32_t kGraphics = 1000;
const bool s_GraphicBenchDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

// The graphics, alive for the process (the world is never destroyed).
ManagedArrayOf<uitest::TestGraphic*>* BenchGraphics()
{
    static ManagedArrayOf<uitest::TestGraphic*>* graphics = [] {
        ManagedArrayOf<uitest::TestGraphic*>* made = nullptr;
        if (!s_GraphicBenchDoublesAdded || !uitest::StartUIPlayer().empty())
            return made;
        static uitest::UIWorld* world = new uitest::UIWorld();
        qe::Canvas* canvas = uitest::MakeGraphicCanvas(*world, "BenchCanvas");
        made = static_cast<ManagedArrayOf<uitest::TestGraphic*>*>(
            mr::ArrayNew(mr::ClassOf<uitest::TestGraphic>(), kGraphics));
        for (int32_t i = 0; i < kGraphics; ++i)
            made->Set(i, uitest::MakeGraphic(*world, "BenchGraphic", canvas->get_gameObject(), qe::Vector2(10.0f, 10.0f)));
        static ManagedObject* root = made;
        mr::RegisterStaticRoot(&root);
        world->Frames(1);
        return made;
    }();
    return graphics;
}

qe::Color BenchColour(int64_t iteration)
{
    return qe::Color((iteration & 1) != 0 ? 1.0f : 0.0f, 0.5f, 0.25f, 1.0f);
}

void BM_CanvasGraphic_ColourThroughTheRebuild(benchmark::State& state)
{
    ManagedArrayOf<uitest::TestGraphic*>* graphics = BenchGraphics();
    if (graphics == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    qe::UI::CanvasRebuildQueue* queue = qe::UI::CanvasRebuildQueue::get_Instance();
    int64_t iteration = 0;
    for (auto _ : state)
    {
        const qe::Color colour = BenchColour(++iteration);
        for (int32_t i = 0; i < kGraphics; ++i)
            graphics->Data()[i]->SetColour(colour);
        queue->RunRebuilds();
    }
    state.SetItemsProcessed(state.iterations() * kGraphics);
}
BENCHMARK(BM_CanvasGraphic_ColourThroughTheRebuild);

void BM_CanvasGraphic_RendererSetColorDirectly(benchmark::State& state)
{
    ManagedArrayOf<uitest::TestGraphic*>* graphics = BenchGraphics();
    if (graphics == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    qe::CanvasRenderer* renderers[kGraphics];
    for (int32_t i = 0; i < kGraphics; ++i)
        renderers[i] = graphics->Data()[i]->GetCanvasRenderer();
    int64_t iteration = 0;
    for (auto _ : state)
    {
        const qe::Color colour = BenchColour(++iteration);
        for (int32_t i = 0; i < kGraphics; ++i)
            renderers[i]->SetColor(colour);
    }
    state.SetItemsProcessed(state.iterations() * kGraphics);
}
BENCHMARK(BM_CanvasGraphic_RendererSetColorDirectly);
}  // namespace
