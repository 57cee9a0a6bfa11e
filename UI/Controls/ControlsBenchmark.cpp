// The controls' hot loops against their plain arithmetic:
//
//   the navigation search of one control over 500 enabled selectables in a
//   grid (each candidate's interaction, mode, rect centre into the world,
//   the dot product and the score), against the same dot products and
//   scores over the candidates' world centres kept in a plain array; the
//   search's managed-heap bytes per call are a counter (0 expected)
//
//   UpdateVisuals of 1,000 sliders (normalised value, the drive tracker,
//   the fill's and the handle's anchors), against writing the same four
//   anchors of each slider directly
//
//   a toggle group told that one of its 50 toggles is on while the others
//   are off (the member check, then each other toggle's flag set to the
//   value it has), against 50 plain writes of the same flags
//
//   LateUpdate of 200 coasting scroll views (the layout check, the boxes
//   from the content's world corners, the offset, the decay and the move of
//   the content, the report with the normalised position), against the
//   same smooth-damp and decay arithmetic over plain arrays
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Mathf.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Controls/ToggleGroup.h"
#include "UI/Testing/ControlDoubles.h"

namespace
{
namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

const int32_t kCandidates = 500;
const int32_t kToggles = 50;
const bool s_ControlBenchDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

struct ControlBench
{
    uitest::ControlScene* scene = nullptr;
    qe::UI::Selectable* origin = nullptr;
    std::vector<Vector3> centres;
    Vector3 start{0.0f, 0.0f, 0.0f};
    qe::UI::ToggleGroup* group = nullptr;
    qe::UI::Toggle* first = nullptr;
};

// The scene and its controls, alive for the process.
ControlBench& ControlsBench()
{
    static ControlBench bench = [] {
        ControlBench made;
        if (!s_ControlBenchDoublesAdded || !uitest::StartUIPlayer().empty())
            return made;
        made.scene = new uitest::ControlScene();
        made.origin = made.scene->Make<qe::UI::Selectable>("Origin", Vector2(10.0f, 240.0f), Vector2(8.0f, 8.0f));
        for (int32_t i = 0; i < kCandidates; ++i)
        {
            const Vector2 centre(30.0f + static_cast<float>(i % 25) * 11.0f, 20.0f + static_cast<float>(i / 25) * 22.0f);
            qe::UI::Selectable* candidate = made.scene->Make<qe::UI::Selectable>("Candidate", centre, Vector2(8.0f, 8.0f));
            const Vector2 local = candidate->get_transform()->GetComponent<qe::RectTransform>()->get_rect().GetCenter();
            made.centres.push_back(candidate->get_transform()->TransformPoint(Vector3(local.x, local.y, 0.0f)));
        }
        qe::Transform* own = made.origin->get_transform();
        made.start = own->TransformPoint(
            qe::UI::Selectable::RectEdgePoint(own->GetComponent<qe::RectTransform>(), Vector2(1.0f, 0.0f)));
        made.group = made.scene->world->MakeObject("Group", made.scene->canvas->get_gameObject())->AddComponent<qe::UI::ToggleGroup>();
        for (int32_t i = 0; i < kToggles; ++i)
        {
            qe::UI::Toggle* toggle = made.scene->Make<qe::UI::Toggle>("Toggle", Vector2(5.0f, 5.0f), Vector2(4.0f, 4.0f));
            toggle->SetGroup(made.group);
            if (i == 0)
                made.first = toggle;
        }
        made.first->SetIsOn(::Bool::From(true));
        made.scene->world->Frames(1);
        // The benchmarks call the controls directly: their canvas takes no
        // raycasts and their event system stands aside, so that the input
        // module's benchmarks of the same program meet only their own
        // graphics, whichever runs first.
        made.scene->canvas->get_gameObject()->GetComponent<qe::UI::GraphicRaycaster>()->set_enabled(::Bool::From(false));
        made.scene->system->get_gameObject()->SetActive(::Bool::From(false));
        return made;
    }();
    return bench;
}

void BM_Selectable_SearchOver500(benchmark::State& state)
{
    ControlBench& bench = ControlsBench();
    if (bench.origin == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    const size_t before = mr::GCTotalAllocatedBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.origin->FindNeighbourRight());
    state.counters["heap bytes per search"] =
        static_cast<double>(mr::GCTotalAllocatedBytes() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_Selectable_SearchOver500);

void BM_Selectable_SameScoresOverAPlainArray(benchmark::State& state)
{
    ControlBench& bench = ControlsBench();
    if (bench.origin == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    const Vector3 d(1.0f, 0.0f, 0.0f);
    for (auto _ : state)
    {
        float bestScore = -std::numeric_limits<float>::infinity();
        int32_t best = -1;
        for (int32_t i = 0; i < kCandidates; ++i)
        {
            const Vector3 v = bench.centres[i] - bench.start;
            const float dot = Vector3::Dot(d, v);
            if (dot <= 0.0f)
                continue;
            const float score = dot / Vector3::Dot(v, v);
            if (score > bestScore)
            {
                bestScore = score;
                best = i;
            }
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_Selectable_SameScoresOverAPlainArray);

void BM_ToggleGroup_NotifyOver50(benchmark::State& state)
{
    ControlBench& bench = ControlsBench();
    if (bench.group == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    for (auto _ : state)
        bench.group->NotifyToggleOn(bench.first);
    state.SetItemsProcessed(state.iterations() * kToggles);
}
BENCHMARK(BM_ToggleGroup_NotifyOver50);

void BM_ToggleGroup_50FlagWrites(benchmark::State& state)
{
    ControlBench& bench = ControlsBench();
    if (bench.group == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    qe::UI::ToggleList* toggles = bench.group->toggles;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < toggles->get_Count(); ++i)
        {
            qe::UI::Toggle* toggle = toggles->items->Data()[i];
            if (toggle != bench.first)
                toggle->m_IsOn = ::Bool::From(false);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kToggles);
}
BENCHMARK(BM_ToggleGroup_50FlagWrites);
}  // namespace

namespace
{
const int32_t kSliders = 1000;

struct SliderBench
{
    std::vector<qe::UI::Slider*> sliders;
};

QuarnEngine::RectTransform* StretchedChild(uitest::UIWorld& world, const char* name, QuarnEngine::GameObject* parent)
{
    QuarnEngine::RectTransform* rect = world.MakeObject(name, parent)->AddComponent<QuarnEngine::RectTransform>();
    rect->set_anchorMin(Vector2(0.0f, 0.0f));
    rect->set_anchorMax(Vector2(1.0f, 1.0f));
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));
    return rect;
}

SliderBench& SlidersBench()
{
    static SliderBench bench = [] {
        SliderBench made;
        ControlBench& controls = ControlsBench();
        if (controls.scene == nullptr)
            return made;
        uitest::UIWorld& world = *controls.scene->world;
        static ManagedArrayOf<qe::UI::Slider*>* roots =
            static_cast<ManagedArrayOf<qe::UI::Slider*>*>(mr::ArrayNew(mr::ClassOf<qe::UI::Slider>(), kSliders));
        static ManagedObject* root = roots;
        mr::RegisterStaticRoot(&root);
        for (int32_t i = 0; i < kSliders; ++i)
        {
            qe::UI::Slider* slider = controls.scene->Make<qe::UI::Slider>("Slider", Vector2(160.0f, 240.0f), Vector2(100.0f, 10.0f));
            qe::RectTransform* fill = StretchedChild(world, "Fill", StretchedChild(world, "Fill Area", slider->get_gameObject())->get_gameObject());
            qe::RectTransform* handle =
                StretchedChild(world, "Handle", StretchedChild(world, "Handle Area", slider->get_gameObject())->get_gameObject());
            slider->SetFillRect(fill);
            slider->SetHandleRect(handle);
            slider->SetValue(static_cast<float>(i % 100) / 100.0f);
            roots->Set(i, slider);
            made.sliders.push_back(slider);
        }
        world.Frames(1);
        // Disabled, they leave the list of selectables, so that the search
        // benchmark covers its own candidates whichever runs first; their
        // visuals update all the same.
        for (qe::UI::Slider* slider : made.sliders)
            slider->set_enabled(::Bool::From(false));
        return made;
    }();
    return bench;
}

void BM_Slider_UpdateVisualsOf1000(benchmark::State& state)
{
    SliderBench& bench = SlidersBench();
    if (bench.sliders.empty())
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    for (auto _ : state)
        for (qe::UI::Slider* slider : bench.sliders)
            slider->UpdateVisuals();
    state.SetItemsProcessed(state.iterations() * kSliders);
}
BENCHMARK(BM_Slider_UpdateVisualsOf1000);

void BM_Slider_SameAnchorsWrittenDirectly(benchmark::State& state)
{
    SliderBench& bench = SlidersBench();
    if (bench.sliders.empty())
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    for (auto _ : state)
        for (qe::UI::Slider* slider : bench.sliders)
        {
            const float t = slider->m_Value;
            slider->m_FillRect->set_anchorMin(Vector2(0.0f, 0.0f));
            slider->m_FillRect->set_anchorMax(Vector2(t, 1.0f));
            slider->m_HandleRect->set_anchorMin(Vector2(t, 0.0f));
            slider->m_HandleRect->set_anchorMax(Vector2(t, 1.0f));
        }
    state.SetItemsProcessed(state.iterations() * kSliders);
}
BENCHMARK(BM_Slider_SameAnchorsWrittenDirectly);
}  // namespace

namespace
{
const int32_t kScrollViews = 200;

// 200 scroll views of content far larger than their view, free to move
// (no edges), their velocity set to ±1,000 up before each pass (the sign
// alternating, so that the content swings about its start) and coasting.
struct ScrollBench
{
    std::vector<qe::UI::ScrollRect*> views;
    float dt = 0.0f;
};

ScrollBench& ScrollViewsBench()
{
    static ScrollBench bench = [] {
        ScrollBench made;
        ControlBench& controls = ControlsBench();
        if (controls.scene == nullptr)
            return made;
        uitest::UIWorld& world = *controls.scene->world;
        static ManagedArrayOf<qe::UI::ScrollRect*>* roots =
            static_cast<ManagedArrayOf<qe::UI::ScrollRect*>*>(mr::ArrayNew(mr::ClassOf<qe::UI::ScrollRect>(), kScrollViews));
        static ManagedObject* root = roots;
        mr::RegisterStaticRoot(&root);
        for (int32_t i = 0; i < kScrollViews; ++i)
        {
            qe::UI::ScrollRect* view =
                controls.scene->Make<qe::UI::ScrollRect>("Scroll View", Vector2(160.0f, 240.0f), Vector2(100.0f, 100.0f));
            qe::RectTransform* content = world.MakeObject("Content", view->get_gameObject())->AddComponent<qe::RectTransform>();
            content->set_sizeDelta(Vector2(300.0f, 100000.0f));
            view->SetContent(content);
            view->SetMovementType(qe::UI::MovementMode::Unrestricted);
            roots->Set(i, view);
            made.views.push_back(view);
        }
        world.Frames(2);
        made.dt = qe::Time::get_unscaledDeltaTime();
        return made;
    }();
    return bench;
}

void BM_ScrollRect_LateUpdateOf200Coasting(benchmark::State& state)
{
    ScrollBench& bench = ScrollViewsBench();
    if (bench.views.empty())
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    float sign = 1.0f;
    for (auto _ : state)
    {
        for (qe::UI::ScrollRect* view : bench.views)
        {
            view->SetVelocity(Vector2(0.0f, 1000.0f * sign));
            view->LateUpdate();
        }
        sign = -sign;
    }
    state.SetItemsProcessed(state.iterations() * kScrollViews);
}
BENCHMARK(BM_ScrollRect_LateUpdateOf200Coasting);

// The same per-axis steps over plain arrays: the elastic test, the decay
// by the deceleration rate to the frame time's power, the snap below 1 and
// the move, for both axes of every view.
void BM_ScrollRect_SameCoastingArithmeticOverArrays(benchmark::State& state)
{
    ScrollBench& bench = ScrollViewsBench();
    if (bench.views.empty())
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    std::vector<Vector2> positions(kScrollViews, Vector2(0.0f, 0.0f));
    std::vector<Vector2> velocities(kScrollViews, Vector2(0.0f, 0.0f));
    std::vector<Vector2> offsets(kScrollViews, Vector2(0.0f, 0.0f));
    const float dt = bench.dt;
    const float elasticity = 0.1f;
    const float rate = 0.135f;
    float sign = 1.0f;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kScrollViews; ++i)
        {
            velocities[i] = Vector2(0.0f, 1000.0f * sign);
            for (int32_t axis = 0; axis < 2; ++axis)
            {
                float speed = velocities[i].GetComponent(axis);
                float position = positions[i].GetComponent(axis);
                const float offset = offsets[i].GetComponent(axis);
                if (offset != 0.0f)
                {
                    position = qe::Mathf::DampTowards(position, position + offset, speed, elasticity,
                                                      std::numeric_limits<float>::infinity(), dt);
                }
                else
                {
                    speed *= qe::Mathf::Pow(rate, dt);
                    position += speed * dt;
                }
                if (std::fabs(speed) < 1.0f)
                    speed = 0.0f;
                velocities[i].SetComponent(axis, speed);
                positions[i].SetComponent(axis, position);
            }
        }
        benchmark::DoNotOptimize(positions.data());
        sign = -sign;
    }
    state.SetItemsProcessed(state.iterations() * kScrollViews);
}
BENCHMARK(BM_ScrollRect_SameCoastingArithmeticOverArrays);
}  // namespace
