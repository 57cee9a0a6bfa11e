// One update pass of the BehaviourManager over 10,000 behaviours spread over
// four queue indices: the walk moves every node from a local list back to
// the active list and makes one virtual call per behaviour.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/GameObjects/GameObjectsBenchmarkSupport.h"

namespace
{
constexpr int kBehaviourCount = 10000;

void BM_BehaviourManagerUpdate10000(benchmark::State& state)
{
    gobench::Environment environment;
    std::vector<Object*> objects;
    const int32_t queueIndices[] = {-100, 0, 0, 50};
    for (int i = 0; i < kBehaviourCount; ++i)
    {
        GameObject* go = gobench::Environment::Create<GameObject>();
        gobench::CountingBehaviour* behaviour = gobench::Environment::Create<gobench::CountingBehaviour>();
        behaviour->queueIndex = queueIndices[i % 4];
        go->AddComponentInternal(behaviour);
        go->SetActive(true);
        objects.push_back(behaviour);
        objects.push_back(go);
    }

    BehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
        manager.Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);

    for (Object* object : objects)
        DeleteObject(object);
}
BENCHMARK(BM_BehaviourManagerUpdate10000);
}  // namespace
