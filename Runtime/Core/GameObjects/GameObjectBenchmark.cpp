// Sending one message to a game object with 10,000 components: the cost per
// component is one support-bit test, plus one indirect call for each
// component that handles the message (every second one here, or none).
// The baseline walks the same components in a plain loop: each one's handler
// looked up by its class ID in a flat table and called where there is one.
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

typedef void (*PlainHandler)(Object*, int, MessageData&);

void PlainLoopOverComponents(benchmark::State& state, bool withReceivers)
{
    gobench::Environment environment;
    std::vector<Component*> components;
    for (int i = 0; i < kComponentCount; ++i)
    {
        components.push_back(withReceivers && i % 2 == 0
                                 ? static_cast<Component*>(gobench::Environment::Create<gobench::Receiver>())
                                 : static_cast<Component*>(gobench::Environment::Create<gobench::Bystander>()));
    }
    std::vector<PlainHandler> handlers(gobench::kCountingBehaviourClassID + 1, nullptr);
    handlers[gobench::kReceiverClassID] = &gobench::Receiver::OnLayersChanged;

    MessageData data;
    for (auto _ : state)
    {
        for (Component* component : components)
        {
            if (PlainHandler handler = handlers[component->GetCachedClassID()])
                handler(component, kOnLayersChanged.messageID, data);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponentCount);

    for (Component* component : components)
        DeleteObject(component);
}

void BM_PlainLoopOver10000Components_HalfReceive(benchmark::State& state)
{
    PlainLoopOverComponents(state, true);
}
BENCHMARK(BM_PlainLoopOver10000Components_HalfReceive);

void BM_PlainLoopOver10000Components_NoneReceive(benchmark::State& state)
{
    PlainLoopOverComponents(state, false);
}
BENCHMARK(BM_PlainLoopOver10000Components_NoneReceive);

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
