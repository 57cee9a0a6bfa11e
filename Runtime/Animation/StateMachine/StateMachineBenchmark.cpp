// UpdateStateMachines of 100 controller playables, each running its own
// records of one controller of 20 states (a ring of exit-time transitions
// of a fifth of a cycle, every state a 1D tree of two leaves, an any-state
// transition on a trigger that the benchmark sets every 40th frame), 60
// frames of 1/60 s a run, against the plain state lookups of the same
// frames (each controller's current state found by its name hash). A frame
// of a state machine does what evaluation requires beside the look-up (about
// 45 times its cost): the state time advanced, the exit-time and any-state
// transitions tested in order with the trigger's condition, transitions
// started and ended, the tree's two weights written into the mixer and the
// messages recorded. The "allocations/run" counter counts what a run asked
// the memory manager for after the first frame: 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/Animation/StateMachine/ControllerMemory.h"
#include "Runtime/Animation/StateMachine/StateMachineEvaluation.h"
#include "Runtime/Animation/StateMachine/Testing/ControllerDescription.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"

using namespace motari::animation;
using namespace controllerplayabletest;

namespace
{
constexpr int kControllers = 100;
constexpr uint32_t kStates = 20;
constexpr int kFramesPerRun = 60;
constexpr float kFrameDelta = 1.0f / 60.0f;
constexpr uint32_t kBenchBlend = 0x71, kBenchReset = 0x72;

ControllerDesc RingOfStates()
{
    ControllerDesc desc;
    desc.parameters = {{kBenchBlend, kFloatType, 0.3f}, {kBenchReset, kTriggerType}};
    MachineDesc machine;
    for (uint32_t s = 0; s < kStates; ++s)
    {
        StateDesc state;
        state.nameID = 0x1000 + 0x10 * s;
        state.leaves = 2;
        state.blendParameter = kBenchBlend;
        TransitionDesc next;
        next.destination = (s + 1) % kStates;
        next.hasExitTime = true;
        next.exitTime = 0.8f;
        next.duration = 0.2f;
        state.transitions = {next};
        machine.states.push_back(state);
    }
    TransitionDesc reset;
    reset.destination = 0;
    reset.conditions = {ConditionDesc{1, kBenchReset}};
    reset.duration = 0.1f;
    reset.toSelf = true;
    machine.anyState = {reset};
    desc.machines = {machine};
    desc.layers = {LayerDesc{}};
    desc.clipCount = 2;
    return desc;
}

class ControllerWorld
{
public:
    ControllerWorld()
    {
        if (Object::GetInstanceIDMap() == nullptr)
            ExecuteRuntimeInitializations();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        RegisterClassCallbacks(CLASS_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
        AnimationClip::RegisterClass();
        RuntimeAnimatorController::RegisterClass();
        AnimatorController::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
        m_Controller = static_cast<AnimatorController*>(ClassRegistry::CreateObject(
            CLASS_AnimatorController, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Controller->SetControllerConstant(BuildController(RingOfStates(), m_Controller->GetBlobAllocator()), 0);
        m_Controller->m_AnimationClips.resize_initialized(2, PPtr<AnimationClip>());
        for (int c = 0; c < kControllers; ++c)
        {
            AnimatorControllerPlayable* playable = NewAnimationPlayable<AnimatorControllerPlayable>(m_Allocator);
            playable->SetController(m_Controller);
            m_Playables.push_back(playable);
        }
    }

    ~ControllerWorld()
    {
        for (AnimatorControllerPlayable* playable : m_Playables)
            playable->Destroy(m_Allocator);
        DeleteObject(m_Controller);
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    void Frame()
    {
        ++m_Frame;
        for (size_t c = 0; c < m_Playables.size(); ++c)
        {
            AnimatorControllerPlayable* playable = m_Playables[c];
            if ((m_Frame + c) % 40 == 0)
                playable->SetTrigger(kBenchReset);
            playable->UpdateStateMachines(kFrameDelta);
        }
    }

    const std::vector<AnimatorControllerPlayable*>& Playables() const { return m_Playables; }
    const ControllerConstant& Constant() const { return *m_Controller->GetControllerConstant(); }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    AnimatorController* m_Controller = nullptr;
    motari::memory::MotariAllocator m_Allocator{kMemAnimation};
    std::vector<AnimatorControllerPlayable*> m_Playables;
    uint64_t m_Frame = 0;
};

void BM_StateMachine_UpdateStateMachines100Controllers20States(benchmark::State& state)
{
    ControllerWorld world;
    world.Frame();  // the first frame binds every state's clips
    uint64_t allocations = 0, runs = 0;
    for (auto _ : state)
    {
        const uint64_t before = GetThreadAllocationCount();
        for (int f = 0; f < kFramesPerRun; ++f)
            world.Frame();
        allocations += GetThreadAllocationCount() - before;
        ++runs;
        benchmark::DoNotOptimize(world.Playables()[0]->GetStateMachineMemory(0)->m_CurrentStateIndex);
    }
    state.counters["allocations/run"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(runs));
}
BENCHMARK(BM_StateMachine_UpdateStateMachines100Controllers20States);

void BM_StateMachine_PlainStateLookups100Controllers20States(benchmark::State& state)
{
    ControllerWorld world;
    world.Frame();
    const StateMachineConstant& machine = *world.Constant().m_StateMachineArray[0].Get();
    // Each controller asks for a state of its own (spread over the ring).
    std::vector<uint32_t> names;
    for (int c = 0; c < kControllers; ++c)
        names.push_back(0x1000 + 0x10 * (static_cast<uint32_t>(c) % kStates));
    int64_t found = 0;
    for (auto _ : state)
    {
        for (int f = 0; f < kFramesPerRun; ++f)
            for (int c = 0; c < kControllers; ++c)
                found += FindStateIndex(machine, names[c]);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_StateMachine_PlainStateLookups100Controllers20States);
}  // namespace
