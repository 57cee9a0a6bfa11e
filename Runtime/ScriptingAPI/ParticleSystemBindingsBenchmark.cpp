// A particle system from a script's side:
//
//   isPlaying through the wrapper (slot, internal call, unwrap, job sync)
//   against the native body called directly with the same wrapper;
//   emission.rate set to two constants through the module value (the
//   script's curve copied, unwrapped, converted into one-key curves and
//   their fast forms rebuilt) against a direct write of the rate's scalar
//   with its fast forms rebuilt.
#include <benchmark/benchmark.h>

#include <cstdarg>

#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "Runtime/ScriptingAPI/ParticleSystemBindings.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
// Calls per benchmark iteration. The item counts multiply by it, so the reported rate is per call
// and not per batch.
const int kParticleCalls = 1000;

// The static's initializer runs once per process, so all the benchmarks share one runtime. A
// failure is remembered too: later callers get false without another attempt.
bool EnsureParticleBindingsRuntime()
{
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        // A runtime that is already running is reused; only a failed start ends the setup here.
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        // Registered before the assembly is opened, so the native bodies are in place before any
        // of its methods can be called.
        RegisterAllInternalCalls();
        return ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

// Swallows a console message; installed only while the scripting manager loads.
int QuietParticleBindingsConsole(int, const char*, va_list)
{
    return 0;
}

// Hands out the same frame values on each call, so the particle system sees no passing time and
// runs stay comparable.
ParticleFrameClock ParticleBindingsClock()
{
    return ParticleFrameClock{0.02f, 0.02f, 0.0, 0};
}

// The classes, the scripting manager, the particles module and one active
// game object "Sparks" with its transform and a particle system.
class ParticleBindingsWorld
{
public:
    // The order matters: fresh class tables come first, then the registrations that fill them,
    // then the ranges and message handlers built from those, and only then the objects created by
    // class ID. The state replaced on the way is saved for the destructor.
    ParticleBindingsWorld()
    {
        m_Tables = ClassRegistry::CreateTables();
        // The registrations below go into the new tables, leaving the process's earlier ones as
        // they were.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        MonoScript::RegisterClass();
        MonoManager::RegisterClass();
        ParticleSystem::RegisterClass();
        // Needs the complete set of classes, so a class added to this world must be registered
        // above this line.
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        MessageHandler::Create();
        GetMessageHandler().ResolveAll();
        m_PreviousClock = SetParticleFrameClockSource(&ParticleBindingsClock);
        ParticlesModule::Startup();

        m_Manager = static_cast<MonoManager*>(Create(CLASS_MonoManager));
        m_Manager->GetAssemblyNames() = {"QuarnEngine.dll"};
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        // The hook is swapped for the duration of the load only and put back right after it, so
        // messages from the rest of the setup and from the benchmarks still appear.
        ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&QuietParticleBindingsConsole);
        m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
        SetConsolePrintHook(previous);

        m_Node = static_cast<GameObject*>(Create(CLASS_GameObject));
        m_Node->Reset();
        m_Node->SetName("Sparks");
        Transform* transform = static_cast<Transform*>(Create(CLASS_Transform));
        transform->Reset();
        m_Node->AddComponentInternal(transform);
        m_System = static_cast<ParticleSystem*>(Create(CLASS_ParticleSystem));
        m_System->Reset();
        // Must be off before the object is activated below, or activation could start playback.
        // The isPlaying benchmarks therefore query a system that was never told to play.
        m_System->GetMainSettings().playOnAwake = false;
        m_Node->AddComponentInternal(m_System);
        // Activated last, when both the transform and the particle system are attached.
        m_Node->SetActive(true);
    }

    // Takes things down roughly in reverse. The game object goes first, while the manager, the
    // particles module and the class tables it may need still exist.
    ~ParticleBindingsWorld()
    {
        DestroyObjectWithChecks(m_Node);
        // The slot is cleared before the manager is deleted, so the context does not keep a
        // dangling pointer.
        GetManagerContext().SetManager(ManagerContext::kMonoManager, nullptr);
        DeleteObject(m_Manager);
        ParticlesModule::Shutdown();
        SetParticleFrameClockSource(m_PreviousClock);
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        // The earlier tables become current again before this world's are destroyed, so the
        // registry does not refer to freed ones.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    static Object* Create(int32_t classID)
    {
        return ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    }

    // May be null, which the callers check before timing anything.
    QuarnEngine::ParticleSystem* Script() { return static_cast<QuarnEngine::ParticleSystem*>(ManagedWrapperForObject(m_System)); }
    ParticleSystem& Native() { return *m_System; }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    ParticleFrameClockSource m_PreviousClock = nullptr;
    MonoManager* m_Manager = nullptr;
    GameObject* m_Node = nullptr;
    ParticleSystem* m_System = nullptr;
};

// Timed together with the direct variant below: the difference between the two is the cost of the
// script-side call, since both end in the same native query.
void BM_ParticleSystem_IsPlayingThroughWrapper(benchmark::State& state)
{
    if (!EnsureParticleBindingsRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    // Built outside the timed loop, so setup and teardown do not count.
    ParticleBindingsWorld world;
    QuarnEngine::ParticleSystem* system = world.Script();
    if (system == nullptr)
    {
        state.SkipWithError("no wrapper");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kParticleCalls; ++i)
        {
            Bool playing = system->get_isPlaying();
            // Keeps the compiler from dropping the call because its result is otherwise unused.
            benchmark::DoNotOptimize(playing);
        }
    }
    state.SetItemsProcessed(state.iterations() * kParticleCalls);
}
BENCHMARK(BM_ParticleSystem_IsPlayingThroughWrapper);

void BM_ParticleSystem_IsPlayingDirectNative(benchmark::State& state)
{
    if (!EnsureParticleBindingsRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    ParticleBindingsWorld world;
    // Uses the same managed object as the wrapper variant, so the native body still has to unwrap
    // it and sync the jobs.
    ManagedObject* system = world.Script();
    if (system == nullptr)
    {
        state.SkipWithError("no wrapper");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kParticleCalls; ++i)
        {
            Bool playing = ParticleSystemGetIsPlaying(system);
            benchmark::DoNotOptimize(playing);
        }
    }
    state.SetItemsProcessed(state.iterations() * kParticleCalls);
}
BENCHMARK(BM_ParticleSystem_IsPlayingDirectNative);

void BM_ParticleSystem_SetRateConstantsThroughModule(benchmark::State& state)
{
    if (!EnsureParticleBindingsRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    ParticleBindingsWorld world;
    QuarnEngine::ParticleSystem* system = world.Script();
    if (system == nullptr)
    {
        state.SkipWithError("no wrapper");
        return;
    }
    QuarnEngine::ParticleSystem::MinMaxCurve rate{};
    // Mode 3 selects the two-constants case of ScriptCurveToNative, which divides both constants
    // by the larger one.
    rate.m_Mode = 3;
    rate.set_constantMin(24.0f);
    float high = 40.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kParticleCalls; ++i)
        {
            rate.set_constantMax(high);
            // The module value is fetched anew on each pass, as a script writing emission.rate
            // would do, so that cost is part of the measurement.
            system->get_emission().set_rate(rate);
            // Alternates 40 and 41, so each call stores a different rate from the one before. With
            // the minimum at 24 the scalar follows the maximum, and the lower key moves between
            // 0.6 and about 0.585.
            high = high == 40.0f ? 41.0f : 40.0f;
        }
    }
    benchmark::DoNotOptimize(world.Native().GetEmissionModule().rate.scalar);
    state.SetItemsProcessed(state.iterations() * kParticleCalls);
}
BENCHMARK(BM_ParticleSystem_SetRateConstantsThroughModule);

// The baseline for the module variant: it leaves out the unwrapping, the job sync, the curve
// conversion and the invalidation, and keeps the system's existing curves.
void BM_ParticleSystem_RateScalarWriteDirect(benchmark::State& state)
{
    if (!EnsureParticleBindingsRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    ParticleBindingsWorld world;
    // The reference stays valid for the whole run because the world outlives the loop.
    MinMaxCurve& rate = world.Native().GetEmissionModule().rate;
    float high = 40.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kParticleCalls; ++i)
        {
            rate.scalar = high;
            // Rebuilt after each write, as the binding does, so both variants pay for it and the
            // difference shows the rest of the path.
            rate.BuildPolynomials();
            high = high == 40.0f ? 41.0f : 40.0f;
        }
    }
    benchmark::DoNotOptimize(rate.scalar);
    state.SetItemsProcessed(state.iterations() * kParticleCalls);
}
BENCHMARK(BM_ParticleSystem_RateScalarWriteDirect);
}  // namespace
