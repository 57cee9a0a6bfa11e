// The rebuild queue's cost: 1,000 elements (script components on objects,
// half of them one level below a root) queued for layout and graphics and run
// through RunRebuilds (queuing, dropping the dead, the ancestor sort, five
// stage walks, the done calls, clearing), against calling the same five
// stages and two done calls of the same elements through their interface in
// a plain loop. And the list recycler: a list taken, filled with 16 ints and
// given back, against a new list filled the same way.
#include <benchmark/benchmark.h>

#define QUARN_UI_HARNESS_IN_BENCHMARKS
#include "UI/Testing/UIHarnessDefinitions.h"
#include "UI/Testing/RebuildDoublesDefinitions.h"

#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Graphics/RecyclingPool.h"

namespace
{
using QuarnEngine::UI::CanvasRebuildQueue;
using QuarnEngine::UI::RebuildStage;

const int32_t kElements = 1000;
// Done during static initialisation, ahead of the first StartUIPlayer call; the comma makes the
// value true whatever AddUITestClasses returns.
const bool s_BenchDoublesAdded = (uitest::AddUITestClasses(&uitest::AddRebuildDoubleClasses), true);

// The elements, alive for the process with the objects they sit on (the
// world is never destroyed).
ManagedArrayOf<uitest::RecordingElement*>* BenchElements()
{
    // The lambda runs once and its result is kept, null included: if the harness fails to start,
    // later calls return null at once and both queue benchmarks skip.
    static ManagedArrayOf<uitest::RecordingElement*>* elements = [] {
        ManagedArrayOf<uitest::RecordingElement*>* made = nullptr;
        if (!s_BenchDoublesAdded || !uitest::StartUIPlayer().empty())
            return made;
        static uitest::UIWorld* world = new uitest::UIWorld();
        QuarnEngine::GameObject* root = world->MakeObject("root");
        made = static_cast<ManagedArrayOf<uitest::RecordingElement*>*>(
            mr::ArrayNew(mr::ClassOf<uitest::RecordingElement>(), kElements));
        for (int32_t i = 0; i < kElements; ++i)
        {
            // Even indices go under the root and odd ones have no parent, so the 500 with one
            // ancestor and the 500 with none alternate in queue order and the sort has real work
            // to do.
            uitest::RecordingElement* element = uitest::MakeRecordingElement(*world, i, i % 2 == 0 ? root : nullptr);
            element->quiet = ::Bool::From(true);
            made->Set(i, element);
        }
        // The collector is given the address of a pointer, so it has to be a static that outlives
        // this lambda; through it the array and its elements stay reachable.
        static ManagedObject* root_ = made;
        mr::RegisterStaticRoot(&root_);
        return made;
    }();
    return elements;
}

// An iteration makes 10,000 calls through the elements' tables: 2,000 IsElementDestroyed, 1,000
// GetElementTransform, 5,000 stage calls and 2,000 done calls. The 2,000 queuing calls are timed
// as well.
void BM_RebuildQueue_RunRebuildsOfAThousand(benchmark::State& state)
{
    ManagedArrayOf<uitest::RecordingElement*>* elements = BenchElements();
    if (elements == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    CanvasRebuildQueue* queue = CanvasRebuildQueue::get_Instance();
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kElements; ++i)
        {
            QuarnEngine::UI::IRebuildableElement* element = elements->Data()[i]->AsElement();
            CanvasRebuildQueue::QueueLayoutRebuild(element);
            CanvasRebuildQueue::QueueGraphicRebuild(element);
        }
        // Called directly, without a player frame. It leaves both queues empty, so the next
        // iteration's queuing adds the elements again and isn't turned down as duplicates.
        queue->RunRebuilds();
    }
    benchmark::DoNotOptimize(elements->Data()[0]->stageCount);
}
BENCHMARK(BM_RebuildQueue_RunRebuildsOfAThousand);

// Makes just the 7,000 stage and done calls, in the same stage order, with no liveness test and no
// Guarded around them. The difference from the benchmark above is what the queue itself costs.
void BM_RebuildQueue_StagesInAPlainLoop(benchmark::State& state)
{
    ManagedArrayOf<uitest::RecordingElement*>* elements = BenchElements();
    if (elements == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    const RebuildStage layout[] = {RebuildStage::LayoutPrepare, RebuildStage::LayoutSolve, RebuildStage::LayoutFinalize};
    const RebuildStage graphic[] = {RebuildStage::RenderPrepare, RebuildStage::RenderLate};
    for (auto _ : state)
    {
        for (RebuildStage stage : layout)
            for (int32_t i = 0; i < kElements; ++i)
            {
                QuarnEngine::UI::IRebuildableElement* element = elements->Data()[i]->AsElement();
                QuarnEngine::UI::RebuildableTableOf(element)->RunRebuildStage(element, stage);
            }
        for (int32_t i = 0; i < kElements; ++i)
        {
            QuarnEngine::UI::IRebuildableElement* element = elements->Data()[i]->AsElement();
            QuarnEngine::UI::RebuildableTableOf(element)->OnLayoutRebuildDone(element);
        }
        for (RebuildStage stage : graphic)
            for (int32_t i = 0; i < kElements; ++i)
            {
                QuarnEngine::UI::IRebuildableElement* element = elements->Data()[i]->AsElement();
                QuarnEngine::UI::RebuildableTableOf(element)->RunRebuildStage(element, stage);
            }
        for (int32_t i = 0; i < kElements; ++i)
        {
            QuarnEngine::UI::IRebuildableElement* element = elements->Data()[i]->AsElement();
            QuarnEngine::UI::RebuildableTableOf(element)->OnGraphicRebuildDone(element);
        }
    }
    benchmark::DoNotOptimize(elements->Data()[0]->stageCount);
}
BENCHMARK(BM_RebuildQueue_StagesInAPlainLoop);

// Shared by both list benchmarks, so that they differ only in where the list comes from and goes
// to.
void FillSixteen(System::Collections::Generic::List<int32_t>* list)
{
    for (int32_t i = 0; i < 16; ++i)
        list->Add(i);
}

void BM_ListRecycler_TakeFillGive(benchmark::State& state)
{
    if (!uitest::StartUIPlayer().empty())
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    typedef QuarnEngine::UI::ListRecycler<int32_t> IntLists;
    for (auto _ : state)
    {
        System::Collections::Generic::List<int32_t>* list = IntLists::Take();
        FillSixteen(list);
        // The item pointer is handed over so that the compiler can't treat the filling as dead
        // work; Give comes after it, since the list is the recycler's again from then on.
        benchmark::DoNotOptimize(list->items);
        IntLists::Give(list);
    }
}
BENCHMARK(BM_ListRecycler_TakeFillGive);

void BM_ListRecycler_NewListFilled(benchmark::State& state)
{
    if (!uitest::StartUIPlayer().empty())
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    for (auto _ : state)
    {
        // Made anew each time and just let go, so the cost of allocation and of the collector's
        // later work falls to this side.
        auto* list = mr::New<System::Collections::Generic::List<int32_t>>();
        FillSixteen(list);
        benchmark::DoNotOptimize(list->items);
    }
}
BENCHMARK(BM_ListRecycler_NewListFilled);
}  // namespace
