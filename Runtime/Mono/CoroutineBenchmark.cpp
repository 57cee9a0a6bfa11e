// Coroutine resumption: 1,000 coroutines of one script component, each
// yielding null every step, resumed by one frame's dynamic delayed-call pass
// (one MoveNext through SetupCoroutine.InvokeMoveNext, one get_Current and
// one new delayed call per coroutine and frame), against the baseline of a
// plain loop over 1,000 of the same iterators making the same MoveNext and
// Current calls on each (what the coroutines' bookkeeping adds).
#include <benchmark/benchmark.h>

#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
// SetupCoroutine's InvokeMoveNext, whose body the scripting API gives.
struct BenchSetupCoroutine : ManagedObject
{
    // The answer goes out through an untyped pointer, so the caller must pass the address of a
    // bool. It is written on every call, false as well as true.
    static void InvokeMoveNext(ManagedObject* enumerator, void* result)
    {
        *static_cast<bool*>(result) = mr::IteratorMoveNext(enumerator).IsTrue();
    }
};
// Yields null forever.
struct ForeverIterator : mr::Iterator
{
    // Goes up by one on each MoveNext. The plain-loop benchmark compares it with its number of
    // passes to show that no step was skipped or doubled.
    int64_t steps;
    // Never answers false, so a coroutine running this iterator stays in its owner's list until it
    // is stopped. The null Current makes the scheduler queue the next step for the next frame's
    // dynamic pass, which is the path being measured.
    static Bool Step(mr::Iterator* self)
    {
        ++static_cast<ForeverIterator*>(self)->steps;
        self->current = nullptr;
        return Bool::From(true);
    }
};
const mr::IteratorVTable kForeverTable = {{}, &ForeverIterator::Step};
struct Looper : QuarnEngine::MonoBehaviour
{
    System::Collections::IEnumerator* Loop()
    {
        return reinterpret_cast<System::Collections::IEnumerator*>(ManagedObjectNew(mr::ClassOf<ForeverIterator>()));
    }
};
}  // namespace
QUARN_DECLARE_MANAGED_TYPE(BenchSetupCoroutine);
QUARN_DECLARE_MANAGED_TYPE(ForeverIterator);
QUARN_DECLARE_MANAGED_TYPE(Looper);
QUARN_DEFINE_MANAGED_TYPE(BenchSetupCoroutine)
{
    builder.Name("QuarnEngine", "SetupCoroutine").Attributes(kTypeAttrPublic);
    builder.Method("InvokeMoveNext", &BenchSetupCoroutine::InvokeMoveNext);
}
QUARN_DEFINE_MANAGED_TYPE(ForeverIterator)
{
    builder.Name("", "<Loop>c__Iterator0").Base<mr::Iterator>().VTable(&kForeverTable);
    builder.Field("steps", &ForeverIterator::steps);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}
QUARN_DEFINE_MANAGED_TYPE(Looper)
{
    builder.Name("", "Looper").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Loop", &Looper::Loop);
}

namespace
{
constexpr int kCoroutineCount = 1000;

// Both benchmarks call this, but the lambda initialises a function static and so runs once per
// process. A failed start is remembered too: each later call answers false without trying again.
bool EnsureLooperRuntime()
{
    static const bool ready = [] {
        // The engine's initializations run only when nothing in the process has created the
        // instance ID map yet.
        if (Object::GetInstanceIDMap() == nullptr)
            ExecuteRuntimeInitializations();
        if (!ManagedRuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        // The assembly is registered before ImageLoad asks for it by the same name below. It also
        // carries the SetupCoroutine class, which this program has to supply itself.
        mr::RegisterAssembly("CoroutineBenchmarks.dll", [](mr::AssemblyBuilder& assembly) {
            assembly.Add<BenchSetupCoroutine>();
            assembly.Add<ForeverIterator>();
            assembly.Add<Looper>();
        });
        quarnapi::RegisterQuarnEngineAssembly();
        return ManagedDomainAssemblyOpen("QuarnEngine") != nullptr && mr::ImageLoad("CoroutineBenchmarks.dll") != nullptr;
    }();
    return ready;
}

// Swallows everything printed while the script manager awakes, to keep it out of the benchmark's
// output.
int QuietCoroutineConsole(int, const char*, va_list)
{
    return 0;
}

// The fixed, frame and current times all read one field, so a single addition in Frame moves the
// three clocks together and they cannot drift apart.
class BenchFrameTime : public TimeManagerInterface
{
public:
    double GetFixedTime() const override { return time; }
    double GetFrameTime() const override { return time; }
    double GetCurTime() const override { return time; }
    int32_t GetFrameCount() const override { return frame; }
    double time = 0.0;
    int32_t frame = 0;
};

class CoroutineWorld
{
public:
    // The new class tables are swapped in before the first RegisterClass, so the registrations
    // land in this world's tables and the previous ones stay as they were. The clock and the
    // delayed-call manager are installed before the behaviour exists, and the assembly names are
    // set before AwakeFromLoad.
    CoroutineWorld()
    {
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Behaviour::RegisterClass();
        MonoBehaviour::RegisterClass();
        MonoManager::RegisterClass();
        DelayedCallManager::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        MonoBehaviour::InitializeClass();
        GetMessageHandler().ResolveAll();

        m_PreviousTime = SetTimeManagerInterface(&time);
        delayed = static_cast<DelayedCallManager*>(Create(CLASS_DelayedCallManager));
        m_PreviousDelayed = SetDelayedCallManager(delayed);
        m_Manager = static_cast<MonoManager*>(Create(CLASS_MonoManager));
        m_Manager->GetAssemblyNames() = {"CoroutineBenchmarks.dll", "QuarnEngine.dll"};
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        // The quiet hook covers AwakeFromLoad alone. The earlier hook comes back directly
        // afterwards, so messages from the benchmark itself still appear.
        ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&QuietCoroutineConsole);
        m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
        SetConsolePrintHook(previous);

        gameObject = static_cast<GameObject*>(Create(CLASS_GameObject));
        behaviour = static_cast<MonoBehaviour*>(Create(CLASS_MonoBehaviour));
        behaviour->Reset();
        behaviour->SetScriptClass(mr::ClassOf<Looper>());
        gameObject->AddComponentInternal(behaviour);
        gameObject->SetActive(true);
    }

    // Undoes the constructor from the dependent objects to the things they use: the component, its
    // game object, the script manager, then the delayed-call manager. That last one is uninstalled
    // before it is deleted, so the global never points at a freed object. The previous class
    // tables return before this world's are destroyed.
    ~CoroutineWorld()
    {
        DeleteObject(behaviour);
        DeleteObject(gameObject);
        DeleteObject(m_Manager);
        SetDelayedCallManager(m_PreviousDelayed);
        DeleteObject(delayed);
        SetTimeManagerInterface(m_PreviousTime);
        MonoBehaviour::CleanupClass();
        GameObject::CleanupClass();
        Behaviour::CleanupClass();
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    static Object* Create(int32_t classID)
    {
        return ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    }

    // The frame number and time advance before the pass, so a step queued in one frame is due in
    // the next. No fixed step, Update or end-of-frame pass runs here, which leaves the resumptions
    // as the only work timed.
    void Frame()
    {
        ++time.frame;
        time.time += 0.02;
        delayed->Update(kDelayedCallDynamicFrame);
    }

    BenchFrameTime time;
    DelayedCallManager* delayed = nullptr;
    GameObject* gameObject = nullptr;
    MonoBehaviour* behaviour = nullptr;

private:
    ClassRegistryTables* m_Tables;
    ClassRegistryTables* m_PreviousTables;
    TimeManagerInterface* m_PreviousTime = nullptr;
    DelayedCallManager* m_PreviousDelayed = nullptr;
    MonoManager* m_Manager;
};

void BM_CoroutinesYieldingNull1000(benchmark::State& state)
{
    if (!EnsureLooperRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    CoroutineWorld world;
    // Each start runs the first step at once, outside the timed loop. Afterwards every coroutine
    // has yielded null and has one call waiting, so the first timed frame does the same work as
    // all later ones.
    for (int i = 0; i < kCoroutineCount; ++i)
        StartCoroutineByName(*world.behaviour, "Loop", nullptr);
    if (CountCoroutines(*world.behaviour) != kCoroutineCount)
    {
        state.SkipWithError("the coroutines did not start");
        return;
    }
    for (auto _ : state)
        world.Frame();
    // A resumed coroutine uses up its pending call and queues one new one, so 1,000 calls must
    // remain however many frames ran. Another number means that a coroutine ended or was queued
    // twice.
    if (world.delayed->GetCallCount() != static_cast<size_t>(kCoroutineCount))
        state.SkipWithError("not every coroutine was resumed once per frame");
    // Counts one item per coroutine and frame: 500 iterations give 500,000 items. The baseline
    // counts the same way, which makes the two rates comparable.
    state.SetItemsProcessed(state.iterations() * kCoroutineCount);
    world.behaviour->StopAllCoroutines();
}
BENCHMARK(BM_CoroutinesYieldingNull1000)->Unit(benchmark::kMicrosecond);

void BM_IteratorsSteppedInAPlainLoop1000(benchmark::State& state)
{
    if (!EnsureLooperRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    ManagedClass* klass = mr::ClassOf<ForeverIterator>();
    ManagedArray* array = mr::ArrayNew(klass, kCoroutineCount);
    // The iterators are referenced only from this array, so the handle keeps them alive. Pinning
    // also keeps the raw element pointer taken below valid while the loop allocates.
    const uint32_t handle = mr::GCHandleNewPinned(array);
    ManagedObject** iterators = static_cast<ManagedObject**>(array->Data());
    for (int i = 0; i < kCoroutineCount; ++i)
        iterators[i] = ManagedObjectNew(klass);
    for (auto _ : state)
    {
        for (int i = 0; i < kCoroutineCount; ++i)
        {
            // Makes the same two calls that a coroutine step makes. DoNotOptimize keeps the
            // compiler from dropping the read of Current, whose value nobody uses.
            if (mr::IteratorMoveNext(iterators[i]).IsTrue())
                benchmark::DoNotOptimize(mr::IteratorCurrent(iterators[i]));
        }
    }
    // Only the first iterator is checked; the inner loop treats all of them alike. After 500
    // passes its count must be 500.
    if (static_cast<ForeverIterator*>(iterators[0])->steps != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("not every iterator was stepped once per pass");
    state.SetItemsProcessed(state.iterations() * kCoroutineCount);
    mr::GCHandleFree(handle);
}
BENCHMARK(BM_IteratorsSteppedInAPlainLoop1000)->Unit(benchmark::kMicrosecond);
}  // namespace
