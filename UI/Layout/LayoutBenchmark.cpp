// A layout rebuilt every frame: a horizontal group of 10 vertical groups of
// 20 layout elements each, marked and laid out through the rebuild queue
// (four passes: the size queries of every child, the groups' placement),
// against writing the same final values (anchors, anchored position, size
// delta) into the same 210 rect transforms directly.
#include <benchmark/benchmark.h>

#include <vector>

#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Layout/LayoutElement.h"
#include "UI/Layout/LayoutGroups.h"
#include "UI/Layout/LayoutRebuild.h"
#include "UI/Testing/GraphicDoubles.h"

namespace
{
namespace qe = QuarnEngine;

const int32_t kColumns = 10;
const int32_t kElementsPerColumn = 20;
// The comma expression runs the registration during static initialisation, so the test classes are
// added before the first benchmark starts the player. LayoutBenchWorld reads the flag before it
// builds anything.
const bool s_LayoutBenchDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

// A snapshot of one laid-out rect: the four values that the direct-write benchmark puts back.
struct PlacedRect
{
    qe::RectTransform* rect;
    qe::Vector2 anchorMin, anchorMax, anchoredPosition, sizeDelta;
};

struct LayoutBench
{
    // The horizontal group's rect, which is where the rebuild benchmark marks the layout.
    qe::RectTransform* root = nullptr;
    // The 10 columns and their 200 elements, 210 entries in all. The root is left out, since no
    // group places it.
    std::vector<PlacedRect> placed;
};

qe::RectTransform* LayoutBenchRect(uitest::UIWorld& world, qe::GameObject* parent, qe::Vector2 size)
{
    qe::GameObject* object = world.MakeObject("LayoutBench", parent);
    qe::RectTransform* rect = object->AddComponent<qe::RectTransform>();
    rect->set_sizeDelta(size);
    return rect;
}

// Builds the scene on the first call and hands the same one to both benchmarks. A failed start is
// remembered as null too, so later calls do not try again and each caller has to test the result.
LayoutBench* LayoutBenchWorld()
{
    static LayoutBench* bench = []() -> LayoutBench* {
        if (!s_LayoutBenchDoublesAdded || !uitest::StartUIPlayer().empty())
            return nullptr;
        // Allocated and not deleted here, so the rect pointers kept in the bench outlive this
        // function.
        static uitest::UIWorld* world = new uitest::UIWorld();
        qe::Canvas* canvas = uitest::MakeGraphicCanvas(*world, "LayoutBenchCanvas");
        auto* made = new LayoutBench();
        made->root = LayoutBenchRect(*world, canvas->get_gameObject(), qe::Vector2(1000, 800));
        made->root->get_gameObject()->AddComponent<qe::UI::HorizontalLayoutGroup>()->SetSpacing(4);
        std::vector<qe::RectTransform*> all;
        for (int32_t c = 0; c < kColumns; ++c)
        {
            qe::RectTransform* column = LayoutBenchRect(*world, made->root->get_gameObject(), qe::Vector2(90, 800));
            column->get_gameObject()->AddComponent<qe::UI::VerticalLayoutGroup>()->SetSpacing(2);
            all.push_back(column);
            for (int32_t e = 0; e < kElementsPerColumn; ++e)
            {
                qe::RectTransform* element = LayoutBenchRect(*world, column->get_gameObject(), qe::Vector2(10, 10));
                auto* sizes = element->get_gameObject()->AddComponent<qe::UI::LayoutElement>();
                // Minimum widths run from 20 to 39 within a column and preferred heights from 30
                // to 39 across the columns, so the groups have to combine unequal sizes.
                sizes->SetMinWidth(20.0f + static_cast<float>(e));
                sizes->SetPreferredWidth(60.0f);
                sizes->SetMinHeight(10.0f);
                sizes->SetPreferredHeight(30.0f + static_cast<float>(c));
                all.push_back(element);
            }
        }
        // The frame has to come before the snapshot, which should hold the values the groups wrote
        // and not the sizes given at creation.
        world->Frames(1);
        for (qe::RectTransform* rect : all)
            made->placed.push_back(PlacedRect{rect, rect->get_anchorMin(), rect->get_anchorMax(),
                                              rect->get_anchoredPosition(), rect->get_sizeDelta()});
        return made;
    }();
    return bench;
}

void BM_Layout_NestedGroupsRebuiltEachFrame(benchmark::State& state)
{
    LayoutBench* bench = LayoutBenchWorld();
    if (bench == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    qe::UI::CanvasRebuildQueue* queue = qe::UI::CanvasRebuildQueue::get_Instance();
    for (auto _ : state)
    {
        // Marked in every iteration, because no property changes here that would mark the layout
        // by itself.
        qe::UI::LayoutRebuildEntry::MarkLayoutForRebuild(bench->root);
        queue->RunRebuilds();
    }
    // Items are rects, 210 per iteration in both benchmarks, which makes their item rates
    // comparable.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bench->placed.size()));
}
BENCHMARK(BM_Layout_NestedGroupsRebuiltEachFrame);

void BM_Layout_SameFinalValuesWrittenDirectly(benchmark::State& state)
{
    LayoutBench* bench = LayoutBenchWorld();
    if (bench == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    for (auto _ : state)
    {
        for (const PlacedRect& p : bench->placed)
        {
            // Four writes per rect, or 840 setter calls per iteration. From the second iteration
            // on they repeat the values written before.
            p.rect->set_anchorMin(p.anchorMin);
            p.rect->set_anchorMax(p.anchorMax);
            p.rect->set_anchoredPosition(p.anchoredPosition);
            p.rect->set_sizeDelta(p.sizeDelta);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bench->placed.size()));
}
BENCHMARK(BM_Layout_SameFinalValuesWrittenDirectly);
}  // namespace
