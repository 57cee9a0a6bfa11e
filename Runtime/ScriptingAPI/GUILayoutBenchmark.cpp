// One frame of automatic GUI layout for 200 controls in 20 rows: the layout
// event records them, the tree is measured and placed, and a repaint reads
// the 200 rectangles back; against placing the same 200 rectangles from
// precomputed sizes and margins and reading them back. The bytes the
// managed heap grew by during the read-back are reported ("replayBytes",
// 0 expected).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ManagedGUILayout.h"

namespace qe = QuarnEngine;

namespace
{
const int kLayoutRows = 20;
const int kLayoutColumns = 10;
const int kLayoutMargin = 2;

// Widths run from 20 in column 0 to 56 in column 9, 380 for a whole row. Heights depend on the row
// alone and cycle through 10, 11 and 12.
float ControlWidth(int column) { return static_cast<float>(20 + 4 * column); }
float ControlHeight(int row) { return static_cast<float>(10 + row % 3); }

// Borrows the test fixture's managed runtime outside the test runner. TestBody is pure virtual in
// the test base class, so it needs an empty body before a world can be created. The benchmark
// calls Start and Stop itself.
class GUILayoutWorld : public apitest::ScriptingAPITest
{
public:
    void TestBody() override {}
    bool Start()
    {
        SetUp();
        // A fatal assertion inside SetUp only returns from SetUp, so the failure has to be asked
        // for here, before any display state is created.
        if (HasFatalFailure())
            return false;
        CreateGUIDisplayStates();
        PushGUIDisplay(0);
        qe::Event::Internal_MakeMasterEventCurrent(0);
        // Layout calls raise an ArgumentException outside a component call, so this stays open
        // until Stop.
        GetGUIDisplayState(0)->BeginComponentCall(&m_Component);
        return true;
    }
    // Undoes Start in reverse order. Call it only after Start has returned true, since the display
    // state must exist.
    void Stop()
    {
        GetGUIDisplayState(0)->EndComponentCall();
        PopGUIDisplay();
        DestroyGUIDisplayStates();
        TearDown();
    }

private:
    // Handed to the display state by address, so it has to live until EndComponentCall.
    BehaviourGUIState m_Component;
};

// Writes straight into the native record behind the current event, so Start must have made an
// event current first.
void SetEventType(int32_t type)
{
    static_cast<InputEventRecord*>(qe::Event::get_current()->m_Ptr)->type = type;
}

void BM_GUILayout_LayoutAndReplay200Controls(benchmark::State& run)
{
    GUILayoutWorld world;
    if (!world.Start())
    {
        run.SkipWithError("no managed runtime");
        return;
    }
    // One style per control size, in a managed array the collector sees.
    ManagedArrayOf<qe::GUIStyle*>* styles = static_cast<ManagedArrayOf<qe::GUIStyle*>*>(
        mr::ArrayNew(mr::ClassOf<qe::GUIStyle>(), kLayoutRows * kLayoutColumns));
    for (int row = 0; row < kLayoutRows; ++row)
    {
        for (int column = 0; column < kLayoutColumns; ++column)
        {
            qe::GUIStyle* style = mr::New<qe::GUIStyle>();
            style->Construct();
            style->set_fixedWidth(ControlWidth(column));
            style->set_fixedHeight(ControlHeight(row));
            qe::RectOffset* margin = style->get_margin();
            margin->set_left(kLayoutMargin);
            margin->set_right(kLayoutMargin);
            margin->set_top(kLayoutMargin);
            margin->set_bottom(kLayoutMargin);
            // Row by row: row 3, column 4 is element 34. The recording below uses the same index
            // for style and rectangle.
            styles->Data()[row * kLayoutColumns + column] = style;
        }
    }
    qe::GUIContent* content = qe::GUIContent::get_none();
    ManagedClass* groupClass = mr::ClassOf<qe::GUILayoutCellGroup>();
    // Native storage, so writing the rectangles does not add to the managed byte count.
    std::vector<qe::Rect> rects(kLayoutRows * kLayoutColumns);
    // Runs twice in an iteration, first to record and then to read back. Both runs must make the
    // same calls in the same order, because entries are matched by position and a surplus call
    // raises.
    auto ownerGUI = [&]() {
        for (int row = 0; row < kLayoutRows; ++row)
        {
            qe::GUILayoutCellGroup* group = qe::GUILayoutUtility::BeginGroup(qe::GUIStyle::get_none(), nullptr, groupClass);
            group->isVertical = Bool::From(false);
            for (int column = 0; column < kLayoutColumns; ++column)
            {
                const int index = row * kLayoutColumns + column;
                // On the layout event this is only a placeholder; the repaint pass overwrites it
                // with the placed rectangle.
                rects[index] = qe::GUILayoutUtility::ReserveRect(content, styles->Data()[index], nullptr);
            }
            qe::GUILayoutUtility::EndGroup();
        }
    };
    size_t replayBytes = 0;
    for (auto _ : run)
    {
        SetEventType(InputEventRecord::kLayout);
        qe::GUILayoutUtility::BeginLayout(1);
        ownerGUI();
        qe::GUILayoutUtility::RunLayout();
        SetEventType(InputEventRecord::kRepaint);
        // Taken after RunLayout, so what recording and measuring allocate is left out and only the
        // read-back counts.
        const size_t before = mr::GCTotalAllocatedBytes();
        // The same id as on the layout event, so this pass finds the tree recorded there.
        qe::GUILayoutUtility::BeginLayout(1);
        ownerGUI();
        // Keeps the worst iteration, so a single allocating read-back shows up in the counter.
        replayBytes = std::max(replayBytes, mr::GCTotalAllocatedBytes() - before);
        benchmark::DoNotOptimize(rects.data());
    }
    run.counters["replayBytes"] = static_cast<double>(replayBytes);
    run.SetItemsProcessed(run.iterations() * kLayoutRows * kLayoutColumns);
    world.Stop();
}
BENCHMARK(BM_GUILayout_LayoutAndReplay200Controls);

void BM_GUILayout_PlacePrecomputedRectangles(benchmark::State& run)
{
    struct Control
    {
        float width, height;
        int margin;
    };
    std::vector<Control> controls;
    for (int row = 0; row < kLayoutRows; ++row)
        for (int column = 0; column < kLayoutColumns; ++column)
            controls.push_back(Control{ControlWidth(column), ControlHeight(row), kLayoutMargin});
    std::vector<qe::Rect> placed(controls.size());
    std::vector<qe::Rect> rects(controls.size());
    for (auto _ : run)
    {
        // The same rows: widths and overlapping margins along, the tallest
        // control's height across, rows one under the other.
        float y = 0.0f;
        for (int row = 0; row < kLayoutRows; ++row)
        {
            float x = 0.0f;
            float height = 0.0f;
            int lastMargin = 0;
            for (int column = 0; column < kLayoutColumns; ++column)
            {
                const int index = row * kLayoutColumns + column;
                const Control& c = controls[index];
                // Neighbouring margins share the larger of the two, and the first control gets
                // none before it. With margins of 2 the first three controls start at 0, 22 and
                // 48.
                x += static_cast<float>(column == 0 ? 0 : std::max(lastMargin, c.margin));
                // The margin is added down the column but not to y itself, so the controls of the
                // first row sit at 2.
                placed[index] = qe::Rect(x, y + static_cast<float>(c.margin), c.width, c.height);
                x += c.width;
                lastMargin = c.margin;
                height = std::max(height, c.height);
            }
            // One margin between rows, as they overlap too: after a first row 10 high, y is 12 and
            // the next controls sit at 14.
            y += height + static_cast<float>(kLayoutMargin);
        }
        // The read-back, in the same order.
        for (size_t i = 0; i < placed.size(); ++i)
            rects[i] = placed[i];
        benchmark::DoNotOptimize(rects.data());
    }
    // Counts 200 controls an iteration like the layout benchmark, so the two item rates can be
    // compared directly.
    run.SetItemsProcessed(run.iterations() * kLayoutRows * kLayoutColumns);
}
BENCHMARK(BM_GUILayout_PlacePrecomputedRectangles);
}  // namespace
