// Update dispatch of script components: one pass of the Update manager over
// 10,000 script components (one per active game object) whose script class
// defines Update, each call going through the component's script cache and a
// managed invocation. The counter "allocations/frame" is the number of
// memory-manager allocations the pass asks for; it must stay 0. The baseline
// calls the same Update of the same 10,000 script instances in a plain loop
// (what the manager's lists, the script cache and the invocation add).
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/BehaviourManager.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
// The script under test: its C++ layout is the managed instance itself, so the benchmarks can cast
// an instance to Spinner and read spins to prove that Update really ran.
struct Spinner : QuarnEngine::MonoBehaviour
{
    int64_t spins;
    // Kept out of line so that the plain loop pays for a real call per instance instead of having
    // the increment folded into the loop.
    __attribute__((noinline)) void Update() { ++spins; }
};
}  // namespace
QUARN_DECLARE_MANAGED_TYPE(Spinner);
QUARN_DEFINE_MANAGED_TYPE(Spinner)
{
    builder.Name("", "Spinner").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("spins", &Spinner::spins);
    // The method is found by this name; without the entry the components would have no Update to
    // call and would not enter the Update manager.
    builder.Method("Update", &Spinner::Update);
}

namespace
{
constexpr int kScriptCount = 10000;

bool EnsureSpinnerRuntime()
{
    // A function-local static runs the start-up once per process. Both benchmarks share the
    // result, and a failed start is remembered rather than tried again.
    static const bool ready = [] {
        // An existing instance ID map means the process is already initialized, so the
        // initializations are not run a second time.
        if (Object::GetInstanceIDMap() == nullptr)
            ExecuteRuntimeInitializations();
        if (!ManagedRuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        // Registration only makes the assembly known under its name; it has to come before the
        // ImageLoad below, which asks for that name.
        mr::RegisterAssembly("ScriptBenchmarks.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<Spinner>(); });
        quarnapi::RegisterQuarnEngineAssembly();
        // The script's base classes first.
        return ManagedDomainAssemblyOpen("QuarnEngine") != nullptr && mr::ImageLoad("ScriptBenchmarks.dll") != nullptr;
    }();
    return ready;
}

int QuietBenchmarkConsole(int, const char*, va_list)
{
    return 0;
}

// The classes, managers and scripting manager of one run.
class ScriptWorld
{
public:
    ScriptWorld()
    {
        // The run gets its own class tables. The previous ones are kept so that the destructor can
        // put them back.
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Behaviour::RegisterClass();
        MonoBehaviour::RegisterClass();
        MonoScript::RegisterClass();
        MonoManager::RegisterClass();
        DelayedCallManager::RegisterClass();
        // Runs after the last RegisterClass, so that the derived ranges take in every class
        // registered above.
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        // The handler must exist before MonoBehaviour::InitializeClass, which silently skips
        // adding its generic handler when there is none. ResolveAll follows once that handler is
        // in place.
        MessageHandler::Create();
        MonoBehaviour::InitializeClass();
        GetMessageHandler().ResolveAll();

        m_Manager = static_cast<MonoManager*>(Create(CLASS_MonoManager));
        m_Manager->GetAssemblyNames() = {"ScriptBenchmarks.dll", "QuarnEngine.dll"};
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        ConsolePrintHook previous = GetConsolePrintHook();
        // The manager's wake-up output is swallowed, and the earlier hook is restored right after
        // it so that later messages print as usual.
        SetConsolePrintHook(&QuietBenchmarkConsole);
        m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
        SetConsolePrintHook(previous);
    }

    ~ScriptWorld()
    {
        // AddSpinner stores the game object before its component, so walking backwards deletes
        // each component before the game object that holds it. The scripting manager goes only
        // after all of them.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DeleteObject(*it);
        DeleteObject(m_Manager);
        MonoBehaviour::CleanupClass();
        GameObject::CleanupClass();
        Behaviour::CleanupClass();
        // The previous tables become current again before this run's tables are destroyed, so the
        // registry never refers to freed tables.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    static Object* Create(int32_t classID)
    {
        return ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    }

    MonoBehaviour* AddSpinner()
    {
        GameObject* gameObject = static_cast<GameObject*>(Create(CLASS_GameObject));
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Create(CLASS_MonoBehaviour));
        behaviour->Reset();
        // The script class is set before the component is attached and the game object activated,
        // so the instance and its methods are known when activation brings the component into the
        // managers.
        behaviour->SetScriptClass(mr::ClassOf<Spinner>());
        gameObject->AddComponentInternal(behaviour);
        gameObject->SetActive(true);
        m_Objects.push_back(gameObject);
        m_Objects.push_back(behaviour);
        return behaviour;
    }

private:
    ClassRegistryTables* m_Tables;
    ClassRegistryTables* m_PreviousTables;
    MonoManager* m_Manager;
    std::vector<Object*> m_Objects;
};

void BM_MonoBehaviourUpdate10000(benchmark::State& state)
{
    if (!EnsureSpinnerRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    ScriptWorld world;
    MonoBehaviour* first = nullptr;
    for (int i = 0; i < kScriptCount; ++i)
    {
        MonoBehaviour* behaviour = world.AddSpinner();
        if (first == nullptr)
            first = behaviour;
    }
    BehaviourManager& manager = GetBehaviourManager();
    // Checked before timing: a component without an instance makes every call a no-op, and the
    // pass would then measure nothing useful.
    if (manager.GetBehaviourCount() != kScriptCount || first->GetInstance() == nullptr)
    {
        state.SkipWithError("the script components did not enter the Update manager");
        return;
    }
    // The first pass runs the (empty) start step and settles the lists.
    manager.Update();

    // Read after set-up and the first pass, so the difference covers the timed passes only, and
    // only allocations of this thread.
    const uint64_t before = GetThreadAllocationCount();
    for (auto _ : state)
        manager.Update();
    const uint64_t allocations = GetThreadAllocationCount() - before;

    const int64_t spins = static_cast<Spinner*>(first->GetInstance())->spins;
    // The extra one is the untimed first pass: 500 iterations must leave spins at 501. A lower
    // count means skipped calls, a higher one repeated calls.
    if (spins != static_cast<int64_t>(state.iterations()) + 1)
        state.SkipWithError("Update was not called once per pass");
    state.counters["allocations/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1));
    // One item is one component update, so the rate can be compared directly with the plain
    // loop's.
    state.SetItemsProcessed(state.iterations() * kScriptCount);
}
BENCHMARK(BM_MonoBehaviourUpdate10000)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopOver10000ScriptInstances(benchmark::State& state)
{
    if (!EnsureSpinnerRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    // The same world is built as for the manager benchmark, so the instances are created in the
    // same way; the manager's Update is never called here.
    ScriptWorld world;
    std::vector<Spinner*> instances;
    for (int i = 0; i < kScriptCount; ++i)
        instances.push_back(static_cast<Spinner*>(world.AddSpinner()->GetInstance()));
    if (instances.front() == nullptr)
    {
        state.SkipWithError("the script components have no instances");
        return;
    }
    for (auto _ : state)
    {
        for (Spinner* spinner : instances)
            spinner->Update();
        // Makes the compiler treat memory as observed after each pass, so the increments of spins
        // have to be written out.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScriptCount);
}
BENCHMARK(BM_PlainLoopOver10000ScriptInstances)->Unit(benchmark::kMicrosecond);
}  // namespace
