// A delivery up the hierarchy: a PointerDown from the leaf of a 20-deep chain
// of objects whose top holds the one receiver (the walk asks every object's
// components on the way), against the same walk written as a plain loop: the
// same transform, activity, component, class and interface calls on every
// object, into one list kept for the run, without the delivery's pooled lists,
// its chain list, its handler table and its record check. Calling the
// receiver's operation through its interface directly shows what one call
// costs; its baseline is the same call through the receiver's function
// resolved once before the loop (what the interface-table look-up adds).
#include <benchmark/benchmark.h>

#include "UI/Testing/UIHarness.h"
#include "UI/Testing/EventDoublesDefinitions.h"

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/EventSystem/EventExecution.h"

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

void BM_EventExecution_SameWalkInAPlainLoop(benchmark::State& state)
{
    EventChain& chain = BenchChain();
    if (chain.leaf == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    typedef System::Collections::Generic::List<QuarnEngine::Component*> ComponentList;
    static ManagedObject* listRoot = nullptr;
    if (listRoot == nullptr)
    {
        listRoot = QuarnEngine::UI::ListRecycler<QuarnEngine::Component*>::Take();
        mr::RegisterStaticRoot(&listRoot);
    }
    ComponentList* components = static_cast<ComponentList*>(listRoot);
    ManagedClass* receiverClass = QuarnEngine::UI::ReceiverClassOf(UIEventKind::PointerDown);
    ManagedClass* behaviourClass = mr::ClassOf<QuarnEngine::Behaviour>();
    ManagedClass* interfaceClass = mr::ClassOf<QuarnEngine::UI::PointerDownReceiver>();
    for (auto _ : state)
    {
        QuarnEngine::GameObject* handled = nullptr;
        for (QuarnEngine::Transform* t = chain.leaf->get_transform();
             handled == nullptr && QuarnEngine::Object::op_Implicit(t).IsTrue(); t = t->GetParent())
        {
            QuarnEngine::GameObject* object = t->get_gameObject();
            if (!QuarnEngine::Object::op_Implicit(object).IsTrue() || !object->get_activeInHierarchy().IsTrue())
                continue;
            components->Clear();
            object->GetComponents<QuarnEngine::Component>(components);
            for (int32_t i = 0; i < components->get_Count(); ++i)
            {
                QuarnEngine::Component* component = components->items->Data()[i];
                if (component == nullptr || !mr::ClassIsSubclassOf(component->klass, receiverClass))
                    continue;
                if (mr::ClassDerivesFrom(component->klass, behaviourClass) &&
                    !static_cast<QuarnEngine::Behaviour*>(component)->get_isActiveAndEnabled().IsTrue())
                    continue;
                ManagedObject* receiver = component;
                const auto* table =
                    mr::InterfaceTableOf<QuarnEngine::UI::PointerDownReceiverVTable>(receiver, interfaceClass);
                table->HandlePointerDown(receiver, chain.record);
                handled = object;
            }
        }
        benchmark::DoNotOptimize(handled);
    }
}
BENCHMARK(BM_EventExecution_SameWalkInAPlainLoop);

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
void BM_EventExecution_ResolvedReceiverCall(benchmark::State& state)
{
    EventChain& chain = BenchChain();
    if (chain.leaf == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    ManagedObject* receiver = chain.receiver;
    const auto handle = mr::InterfaceTableOf<QuarnEngine::UI::PointerDownReceiverVTable>(
                            receiver, mr::ClassOf<QuarnEngine::UI::PointerDownReceiver>())
                            ->HandlePointerDown;
    for (auto _ : state)
    {
        auto call = handle;
        benchmark::DoNotOptimize(call);
        call(receiver, chain.record);
    }
    benchmark::DoNotOptimize(chain.receiver->received);
}
BENCHMARK(BM_EventExecution_ResolvedReceiverCall);
}  // namespace
