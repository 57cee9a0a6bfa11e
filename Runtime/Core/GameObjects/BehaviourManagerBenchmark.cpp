// One update pass of each behaviour manager over 10,000 behaviours spread
// over four queue indices (argument: 0 BehaviourManager, 1
// FixedBehaviourManager, 2 LateBehaviourManager, 3 UpdateManager), against
// the baseline of a plain loop making the same virtual call on the same
// objects in the same order.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/GameObjects/GameObjectsBenchmarkSupport.h"

namespace
{
constexpr int kBehaviourCount = 10000;

struct BehaviourScene
{
    explicit BehaviourScene(int32_t managerIndex)
    {
        const int32_t queueIndices[] = {-100, 0, 0, 50};
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            GameObject* go = gobench::Environment::Create<GameObject>();
            gobench::CountingBehaviour* behaviour = gobench::Environment::Create<gobench::CountingBehaviour>();
            behaviour->queueIndex = queueIndices[i % 4];
            behaviour->managerIndex = managerIndex;
            go->AddComponentInternal(behaviour);
            go->SetActive(true);
            behaviours.push_back(behaviour);
            objects.push_back(behaviour);
            objects.push_back(go);
        }
        // The walk's order: ascending queue index, then the order of adding.
        std::vector<Behaviour*> ordered;
        for (int32_t queue : {-100, 0, 50})
            for (int i = 0; i < kBehaviourCount; ++i)
                if (static_cast<gobench::CountingBehaviour*>(behaviours[i])->queueIndex == queue)
                    ordered.push_back(behaviours[i]);
        behaviours.swap(ordered);
    }
    ~BehaviourScene()
    {
        for (Object* object : objects)
            DeleteObject(object);
    }
    std::vector<Behaviour*> behaviours;
    std::vector<Object*> objects;
};

BaseBehaviourManager& ManagerAt(int64_t index)
{
    switch (index)
    {
        case 1: return GetFixedBehaviourManager();
        case 2: return GetLateBehaviourManager();
        case 3: return GetUpdateManager();
        default: return GetBehaviourManager();
    }
}

void BM_BehaviourManagerUpdate10000(benchmark::State& state)
{
    gobench::Environment environment;
    BehaviourScene scene(static_cast<int32_t>(state.range(0)));
    BaseBehaviourManager& manager = ManagerAt(state.range(0));
    for (auto _ : state)
        manager.Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_BehaviourManagerUpdate10000)->ArgName("manager")->DenseRange(0, 3);

// The baseline: the same virtual call on the same behaviours from an array.
void BM_PlainVirtualUpdateLoop10000(benchmark::State& state)
{
    gobench::Environment environment;
    BehaviourScene scene(static_cast<int32_t>(state.range(0)));
    std::vector<Behaviour*>& behaviours = scene.behaviours;
    for (auto _ : state)
    {
        if (state.range(0) == 1)
            for (Behaviour* behaviour : behaviours)
                behaviour->FixedUpdate();
        else if (state.range(0) == 2)
            for (Behaviour* behaviour : behaviours)
                behaviour->LateUpdate();
        else
            for (Behaviour* behaviour : behaviours)
                behaviour->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_PlainVirtualUpdateLoop10000)->ArgName("manager")->DenseRange(0, 3);
}  // namespace
