// A delivery up the hierarchy: a PointerDown from the leaf of a 20-deep chain
// of objects whose top holds the one receiver (the walk asks every object's
// components on the way), against calling the receiver's operation through
// its interface directly.
#include <benchmark/benchmark.h>

#include "UI/Testing/UIHarness.h"
#include "UI/Testing/EventDoublesDefinitions.h"

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace
{
using QuarnEngine::UI::EventExecution;
using QuarnEngine::UI::PointerEventRecord;
using QuarnEngine::UI::UIEventKind;

const bool s_EventBenchDoublesAdded = (uitest::AddUITestClasses(&uitest::AddEventDoubleClasses), true);

struct EventChain
{
    QuarnEngine::GameObject* leaf = nullptr;
    uitest::ReceiverScript* receiver = nullptr;
    PointerEventRecord* record = nullptr;
};

// Alive for the process with the objects it holds (the world is never
// destroyed); the record is a registered root.
EventChain& BenchChain()
{
    static EventChain chain = [] {
        EventChain made;
        if (!s_EventBenchDoublesAdded || !uitest::StartUIPlayer().empty())
            return made;
        static uitest::UIWorld* world = new uitest::UIWorld();
        QuarnEngine::GameObject* top = world->MakeObject("top");
        made.receiver = top->AddComponent<uitest::ReceiverScript>();
        made.receiver->quiet = ::Bool::From(true);
        made.leaf = top;
        for (int i = 1; i < 20; ++i)
            made.leaf = world->MakeObject("link", made.leaf);
        made.record = PointerEventRecord::New(nullptr);
        static ManagedObject* recordRoot = made.record;
        mr::RegisterStaticRoot(&recordRoot);
        return made;
    }();
    return chain;
}

void BM_EventExecution_UpATwentyDeepChain(benchmark::State& state)
{
    EventChain& chain = BenchChain();
    if (chain.leaf == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(EventExecution::ExecuteUpHierarchy(chain.leaf, chain.record, UIEventKind::PointerDown));
}
BENCHMARK(BM_EventExecution_UpATwentyDeepChain);

void BM_EventExecution_DirectInterfaceCall(benchmark::State& state)
{
    EventChain& chain = BenchChain();
    if (chain.leaf == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    ManagedObject* receiver = chain.receiver;
    for (auto _ : state)
    {
        const auto* table = mr::InterfaceTableOf<QuarnEngine::UI::PointerDownReceiverVTable>(
            receiver, mr::ClassOf<QuarnEngine::UI::PointerDownReceiver>());
        table->HandlePointerDown(receiver, chain.record);
    }
    benchmark::DoNotOptimize(chain.receiver->received);
}
BENCHMARK(BM_EventExecution_DirectInterfaceCall);
}  // namespace
