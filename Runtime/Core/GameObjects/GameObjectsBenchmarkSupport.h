// Benchmark support: a class registry, message handler, active lists and
// behaviour managers of the benchmark's own, with one component class that
// handles a message, one that handles none, and a behaviour that counts its
// updates. Included by benchmarks only.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/BehaviourManager.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"

namespace gobench
{
enum : int32_t
{
    kReceiverClassID = 1200,
    kBystanderClassID = 1201,
    kCountingBehaviourClassID = 1202,
};

class Receiver : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(Receiver, Component, kReceiverClassID)
public:
    Receiver(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Receiver>(false); }
    static void OnLayersChanged(Object* receiver, int, MessageData&) { ++static_cast<Receiver*>(receiver)->received; }
    int64_t received = 0;
};

class Bystander : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(Bystander, Component, kBystanderClassID)
public:
    Bystander(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Bystander>(false); }
};

class CountingBehaviour : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(CountingBehaviour, Behaviour, kCountingBehaviourClassID)
public:
    CountingBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}
    static void RegisterClass() { RegisterObjectClass<CountingBehaviour>(false); }
    void AddToManager() override
    {
        BaseBehaviourManager* managers[] = {&GetBehaviourManager(), &GetFixedBehaviourManager(), &GetLateBehaviourManager(), &GetUpdateManager()};
        managers[managerIndex]->AddBehaviour(m_Node, queueIndex);
    }
    void RemoveFromManager() override { m_Node.RemoveFromList(); }
    void Update() override { ++updates; }
    void FixedUpdate() override { ++updates; }
    void LateUpdate() override { ++updates; }
    int32_t queueIndex = 0;
    // 0 BehaviourManager, 1 FixedBehaviourManager, 2 LateBehaviourManager, 3 UpdateManager.
    int32_t managerIndex = 0;
    int64_t updates = 0;

private:
    BehaviourListNode m_Node;
};

class Environment
{
public:
    Environment()
    {
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Behaviour::RegisterClass();
        Receiver::RegisterClass();
        Bystander::RegisterClass();
        CountingBehaviour::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        GetMessageHandler().AddMessageHandler(kReceiverClassID, kOnLayersChanged, &Receiver::OnLayersChanged, 0);
        GetMessageHandler().ResolveAll();
    }

    ~Environment()
    {
        GameObject::CleanupClass();
        Behaviour::CleanupClass();
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    template<class T>
    static T* Create()
    {
        return static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    }

private:
    ClassRegistryTables* m_Tables;
    ClassRegistryTables* m_PreviousTables;
};
}  // namespace gobench
