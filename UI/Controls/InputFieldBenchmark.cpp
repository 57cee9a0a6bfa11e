// The input field's text setter over 10,000 digits through the integer
// filter (each character checked against the text built so far, the new
// text stored, the value event raised, the text laid out and its window
// shown), against a plain copy of the same characters into a new managed
// string. The two texts
// alternate, so every set is a real change.
#include <benchmark/benchmark.h>

#include <string>

#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "UI/Controls/InputField.h"
#include "UI/Testing/ControlDoubles.h"
#include "UI/Testing/TextDoubles.h"
#include "UI/Text/Text.h"

namespace
{
namespace qe = QuarnEngine;

const int32_t kCharacters = 10000;
const bool s_FieldBenchDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

struct FieldBench
{
    uitest::ControlScene* scene = nullptr;
    qe::UI::InputField* field = nullptr;
    ManagedString* texts[2] = {nullptr, nullptr};
};

std::u16string Digits(char16_t first)
{
    std::u16string digits(static_cast<size_t>(kCharacters), u'0');
    for (int32_t i = 0; i < kCharacters; ++i)
        digits[static_cast<size_t>(i)] = static_cast<char16_t>(u'0' + (first - u'0' + i) % 10);
    return digits;
}

// The scene and its field, alive for the process.
FieldBench& InputFieldBench()
{
    static FieldBench bench = [] {
        FieldBench made;
        if (!s_FieldBenchDoublesAdded || !uitest::StartUIPlayer().empty())
            return made;
        made.scene = new uitest::ControlScene();
        static uitest::TestFonts fonts;
        made.field = made.scene->Make<qe::UI::InputField>("Field", qe::Vector2(160.0f, 240.0f), qe::Vector2(200.0f, 30.0f));
        qe::GameObject* label = made.scene->world->MakeObject("Label", made.field->get_gameObject());
        label->AddComponent<qe::RectTransform>();
        label->AddComponent<qe::CanvasRenderer>();
        qe::UI::Text* text = label->AddComponent<qe::UI::Text>();
        text->SetFont(fonts.Dynamic(16));
        made.field->SetTextLabel(text);
        made.field->SetContentKind(qe::UI::FieldContentKind::WholeNumber);
        for (int i = 0; i < 2; ++i)
        {
            const std::u16string digits = Digits(static_cast<char16_t>(u'1' + i));
            made.texts[i] = mr::StringFromUtf16(digits.data(), kCharacters);
            mr::GCHandleNewStrong(made.texts[i]);
        }
        return made;
    }();
    return bench;
}

void BM_InputField_SetTextThroughTheIntegerFilter(benchmark::State& state)
{
    FieldBench& bench = InputFieldBench();
    if (bench.field == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    int which = 0;
    for (auto _ : state)
    {
        bench.field->SetText(bench.texts[which]);
        which ^= 1;
        benchmark::DoNotOptimize(bench.field->m_Text);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_InputField_SetTextThroughTheIntegerFilter);

void BM_InputField_PlainStringCopy(benchmark::State& state)
{
    FieldBench& bench = InputFieldBench();
    if (bench.field == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    int which = 0;
    for (auto _ : state)
    {
        ManagedString* source = bench.texts[which];
        ManagedString* copy = mr::StringFromUtf16(source->Chars(), source->Length());
        which ^= 1;
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_InputField_PlainStringCopy);

// The label rebuild of a 10,000-digit one-line field: the whole string laid
// out in the field's own generator, the window chosen and handed to the
// label. The first call after a change lays the string out (two texts
// alternate); a second call with the same text and settings finds the
// generator's last layout and only chooses the window again.
void RebuildLabelLoop(benchmark::State& state, bool sameText)
{
    FieldBench& bench = InputFieldBench();
    if (bench.field == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    int which = 0;
    bench.field->m_Text = bench.texts[0];
    bench.field->RebuildLabel();
    for (auto _ : state)
    {
        if (!sameText)
        {
            which ^= 1;
            bench.field->m_Text = bench.texts[which];
        }
        bench.field->RebuildLabel();
        benchmark::DoNotOptimize(bench.field->m_VisibleEnd);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_InputField_RebuildLabelCachedLayout(benchmark::State& state)
{
    RebuildLabelLoop(state, true);
}
BENCHMARK(BM_InputField_RebuildLabelCachedLayout);

void BM_InputField_RebuildLabelFirstLayout(benchmark::State& state)
{
    RebuildLabelLoop(state, false);
}
BENCHMARK(BM_InputField_RebuildLabelFirstLayout);
}  // namespace
