// Sending one message to a game object with 10,000 components: the cost per
// component is one support-bit test, plus one indirect call for each
// component that handles the message (every second one here, or none).
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/GameObjects/GameObjectsBenchmarkSupport.h"

namespace
{
constexpr int kComponentCount = 10000;

void SendMessageToComponents(benchmark::State& state, bool withReceivers)
{
    gobench::Environment environment;
    GameObject* go = gobench::Environment::Create<GameObject>();
    std::vector<Component*> components;
    for (int i = 0; i < kComponentCount; ++i)
    {
        Component* component = withReceivers && i % 2 == 0
                                    ? static_cast<Component*>(gobench::Environment::Create<gobench::Receiver>())
                                    : static_cast<Component*>(gobench::Environment::Create<gobench::Bystander>());
        go->AddComponentRaw(component);
        components.push_back(component);
    }

    MessageData data;
    for (auto _ : state)
        go->SendMessageToComponents(kOnLayersChanged, data);
    state.SetItemsProcessed(state.iterations() * kComponentCount);

    for (Component* component : components)
        DeleteObject(component);
    DeleteObject(go);
}

void BM_SendMessageTo10000Components_HalfReceive(benchmark::State& state)
{
    SendMessageToComponents(state, true);
}
BENCHMARK(BM_SendMessageTo10000Components_HalfReceive);

void BM_SendMessageTo10000Components_NoneReceive(benchmark::State& state)
{
    SendMessageToComponents(state, false);
}
BENCHMARK(BM_SendMessageTo10000Components_NoneReceive);
}  // namespace
