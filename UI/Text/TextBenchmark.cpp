// What a font texture rebuild costs the UI texts: 100 texts of one dynamic
// font, after the font's texture-rebuilt event (each text's generator
// invalidated and everything marked, so every text lays its string out
// again), through the rebuild queue; against the same 100 texts marked the
// same way without the event, so that each generator reuses its last result.
#include <benchmark/benchmark.h>

#include <string>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Testing/GraphicDoubles.h"
#include "UI/Testing/TextDoubles.h"
#include "UI/Text/Text.h"

namespace
{
namespace qe = QuarnEngine;

const int32_t kTexts = 100;

struct BenchTexts
{
    ManagedArrayOf<qe::UI::Text*>* texts = nullptr;
    qe::Font* font = nullptr;
};

// The texts, alive for the process (the world is never destroyed).
const BenchTexts& Texts()
{
    static const BenchTexts made = [] {
        BenchTexts out;
        if (!uitest::StartUIPlayer().empty())
            return out;
        static uitest::UIWorld* world = new uitest::UIWorld();
        static uitest::TestFonts* fonts = new uitest::TestFonts();
        qe::Canvas* canvas = uitest::MakeGraphicCanvas(*world, "BenchCanvas");
        out.font = fonts->Dynamic(16);
        out.texts = static_cast<ManagedArrayOf<qe::UI::Text*>*>(mr::ArrayNew(mr::ClassOf<qe::UI::Text>(), kTexts));
        for (int32_t i = 0; i < kTexts; ++i)
        {
            qe::GameObject* object = world->MakeObject("BenchText", canvas->get_gameObject());
            object->AddComponent<qe::RectTransform>()->set_sizeDelta(qe::Vector2(160.0f, 30.0f));
            object->AddComponent<qe::CanvasRenderer>();
            qe::UI::Text* text = object->AddComponent<qe::UI::Text>();
            text->SetFont(out.font);
            text->SetText(mr::StringFromUtf8(("Score " + std::to_string(1000 + i)).c_str()));
            out.texts->Set(i, text);
        }
        static ManagedObject* roots[2] = {out.texts, out.font};
        mr::RegisterStaticRoot(&roots[0]);
        mr::RegisterStaticRoot(&roots[1]);
        world->Frames(1);
        return out;
    }();
    return made;
}

void BM_Text_RebuiltAfterAFontRebuildEvent(benchmark::State& state)
{
    const BenchTexts& bench = Texts();
    if (bench.texts == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    qe::UI::CanvasRebuildQueue* queue = qe::UI::CanvasRebuildQueue::get_Instance();
    for (auto _ : state)
    {
        qe::Font::InvokeTextureRebuilt_Internal(bench.font);
        queue->RunRebuilds();
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_Text_RebuiltAfterAFontRebuildEvent);

void BM_Text_RebuiltReusingTheGeneratorsResult(benchmark::State& state)
{
    const BenchTexts& bench = Texts();
    if (bench.texts == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    qe::UI::CanvasRebuildQueue* queue = qe::UI::CanvasRebuildQueue::get_Instance();
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kTexts; ++i)
            bench.texts->Data()[i]->MarkAllDirty();
        queue->RunRebuilds();
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_Text_RebuiltReusingTheGeneratorsResult);
}  // namespace
