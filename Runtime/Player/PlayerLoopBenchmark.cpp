// The cost of the player loop itself: one frame with nothing to do, one frame
// whose update phase calls 10,000 behaviours, and, as the floor, a plain loop
// making the same 10,000 update calls. The empty frame's baseline makes the
// calls a frame with nothing to do still has work in: the time step, the
// fixed steps it asks for, the four behaviour managers' (empty) updates and
// the main thread's call queue, directly in that order; the ratio is what the
// loop's other steps (hooks, absent services, delayed-call passes) add.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/GameObjects/BehaviourManager.h"
#include "Runtime/Core/GameObjects/GameObjectsBenchmarkSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
constexpr int kLoopBehaviourCount = 10000;

// The benchmark's classes and behaviour managers, and a time manager at its
// context index.
class LoopEnvironment
{
public:
    LoopEnvironment()
    {
        m_PreviousTime = GetManagerContext().GetManager(ManagerContext::kTimeManager);
        m_PreviousInterface = GetTimeManagerInterface();
        m_Time = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        GetManagerContext().SetManager(ManagerContext::kTimeManager, m_Time);
    }

    ~LoopEnvironment()
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
        GetManagerContext().SetManager(ManagerContext::kTimeManager, m_PreviousTime);
        delete m_Time;
        SetTimeManagerInterface(m_PreviousInterface);
    }

    void AddBehaviours(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            GameObject* go = gobench::Environment::Create<GameObject>();
            gobench::CountingBehaviour* behaviour = gobench::Environment::Create<gobench::CountingBehaviour>();
            go->AddComponentInternal(behaviour);
            go->SetActive(true);
            behaviours.push_back(behaviour);
            m_Objects.push_back(behaviour);
            m_Objects.push_back(go);
        }
    }

    std::vector<gobench::CountingBehaviour*> behaviours;

private:
    gobench::Environment m_Classes;
    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
    TimeManagerInterface* m_PreviousInterface = nullptr;
    std::vector<Object*> m_Objects;
};

void BM_PlayerLoopEmptyFrame(benchmark::State& state)
{
    LoopEnvironment environment;
    for (auto _ : state)
        PlayerLoop(false, true, nullptr);
}
BENCHMARK(BM_PlayerLoopEmptyFrame);

void BM_EmptyFrameStepsCalledDirectly(benchmark::State& state)
{
    LoopEnvironment environment;
    TimeManager* time = GetTimeManagerPtr();
    for (auto _ : state)
    {
        time->Update();
        while (time->StepFixedTime())
            GetFixedBehaviourManager().Update();
        GetMainThreadCallQueue().RunPending();
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
        GetUpdateManager().Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EmptyFrameStepsCalledDirectly);

void BM_PlayerLoopFrameWith10000Behaviours(benchmark::State& state)
{
    LoopEnvironment environment;
    environment.AddBehaviours(kLoopBehaviourCount);
    for (auto _ : state)
        PlayerLoop(false, true, nullptr);
    state.SetItemsProcessed(state.iterations() * kLoopBehaviourCount);
}
BENCHMARK(BM_PlayerLoopFrameWith10000Behaviours);

void BM_PlainLoopOver10000Behaviours(benchmark::State& state)
{
    LoopEnvironment environment;
    environment.AddBehaviours(kLoopBehaviourCount);
    for (auto _ : state)
    {
        for (gobench::CountingBehaviour* behaviour : environment.behaviours)
            behaviour->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLoopBehaviourCount);
}
BENCHMARK(BM_PlainLoopOver10000Behaviours);
}  // namespace
