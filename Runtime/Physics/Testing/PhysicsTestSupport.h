// Test support for 3D physics components: a fixture with a class registry,
// message handler and manager context of its own, the physics module
// started on the kit with its manager, helpers that build game objects with
// colliders and bodies, and a component that records the physics messages
// its game object receives. Included by tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"

namespace physicstest
{
// The same number keys the recorder's class registration and its message handlers, so messages
// sent to a recorder reach Handle.
enum : int32_t
{
    kRecorderClassID = 1320,
};

// One delivered message. Handle fills the message and receiver names plus a single payload picked
// by the parameter type, so the other payload fields keep their defaults.
struct RecordedMessage
{
    std::string message;
    std::string receiver;
    // Trigger messages: the other collider.
    Object* object = nullptr;
    // Collision messages: a copy of the record as the receiver saw it.
    CollisionRecord collision;
    // Joint breaks: the force.
    float value = 0.0f;
};

// The function is inline, so its static list is shared by every source file that includes the
// header. The fixture clears it at the end of SetUp and again in TearDown, which keeps one test's
// messages out of the next.
inline std::vector<RecordedMessage>& RecordedMessages()
{
    static std::vector<RecordedMessage> messages;
    return messages;
}

// Records the collision and trigger messages of its game object. Its
// interest (what a script would declare) is set per test.
class MessageRecorder : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(MessageRecorder, Component, kRecorderClassID)
public:
    MessageRecorder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<MessageRecorder>(false); }
    uint32_t GetMessageInterest() const override { return interest; }

    // One function serves all seven messages and tells them apart by the parameter type they were
    // registered with in AddHandlers. Anything that is neither a collision nor a float is read as
    // an object, which fits the trigger messages registered with CLASS_Collider.
    static void Handle(Object* receiver, int messageIndex, MessageData& data)
    {
        RecordedMessage record;
        record.message = GetMessageHandler().GetMessageName(messageIndex);
        // The cast holds because AddHandlers registers this function for the recorder's class ID
        // alone. A recorder without a game object is logged with an empty receiver name.
        GameObject* gameObject = static_cast<MessageRecorder*>(receiver)->GetGameObjectPtr();
        record.receiver = gameObject != nullptr ? gameObject->GetName() : "";
        if (data.type == kMessageParameterCollision)
            record.collision = *static_cast<const CollisionRecord*>(data.GetPointer());
        else if (data.type == kMessageParameterFloat)
            record.value = data.GetFloat();
        else
            record.object = data.GetObject();
        RecordedMessages().push_back(record);
    }

    // Has to run after MessageHandler::Create and before ResolveAll, as SetUp does. The parameter
    // type given for each message decides which branch of Handle reads its data.
    static void AddHandlers()
    {
        MessageHandler& handler = GetMessageHandler();
        for (MessageIdentifier* message : {&kOnCollisionEnter, &kOnCollisionStay, &kOnCollisionExit})
            handler.AddMessageHandler(kRecorderClassID, *message, &Handle, kMessageParameterCollision);
        for (MessageIdentifier* message : {&kOnTriggerEnter, &kOnTriggerStay, &kOnTriggerExit})
            handler.AddMessageHandler(kRecorderClassID, *message, &Handle, CLASS_Collider);
        handler.AddMessageHandler(kRecorderClassID, kOnJointBreak, &Handle, kMessageParameterFloat);
    }

    // Covers collision enter and exit by default. A test that wants stay or trigger messages
    // passes other bits to AddRecorder.
    uint32_t interest = kInterestCollisionEnterExit;
};

// Replaces the global class tables, manager context and transform hierarchy interface for the
// length of one test and puts the earlier ones back afterwards. Objects made through Make are
// deleted by TearDown, so tests need not delete them.
class PhysicsComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        // A queue that already exists is shared and left running; only one created here is
        // destroyed in TearDown.
        m_OwnQueue = !IsJobQueueCreated();
        if (m_OwnQueue)
            CreateJobQueue();
        // The previous globals are saved before anything below overwrites them, since TearDown
        // restores from these members.
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        m_PreviousContext = GetManagerContext();
        GetManagerContext() = ManagerContext();
        // Base classes are registered before the classes derived from them, and the derived ranges
        // are built once after the last registration so that they cover the whole set.
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        PhysicsManager::RegisterClass();
        Rigidbody::RegisterClass();
        Collider::RegisterClass();
        BoxCollider::RegisterClass();
        SphereCollider::RegisterClass();
        Quarn::Joint::RegisterClass();
        Quarn::HingeJoint::RegisterClass();
        MessageRecorder::RegisterClass();
        ClassRegistry::BuildDerivedRanges();

        // The message handler must exist before the classes add their handlers to it, and
        // resolving comes last because it works on the handlers added so far.
        GameObject::InitializeClass();
        MessageHandler::Create();
        Rigidbody::InitializeClass();
        Collider::InitializeClass();
        MessageRecorder::AddHandlers();
        GetMessageHandler().ResolveAll();

        // The manager is created after the module has started and is placed in the context before
        // it awakes, so code that looks it up during the awake finds it.
        InitializePhysicsModule();
        manager = Make<PhysicsManager>();
        GetManagerContext().SetManager(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
        RecordedMessages().clear();
    }

    void TearDown() override
    {
        // Deletes newest first, so a component made after its game object goes before it, and the
        // manager, made first in SetUp, goes last. IDs that no longer resolve belong to objects
        // already deleted, by the test or with their owner, and are passed over.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        // The context is emptied before the module shuts down because the manager it pointed to
        // has just been deleted.
        GetManagerContext() = ManagerContext();
        CleanupPhysicsModule();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        GetManagerContext() = m_PreviousContext;
        // The test's tables are swapped out before they are destroyed, so the registry is never
        // left pointing at freed tables.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        if (m_OwnQueue)
            DestroyJobQueue();
        RecordedMessages().clear();
    }

    // Creates the object through the registry, so T must have been registered in SetUp. The
    // instance ID is kept rather than the pointer, which lets TearDown notice objects deleted
    // earlier. A failed creation marks the test as failed and still returns null.
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    // A named game object with a transform at the position.
    Transform* MakeNode(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                        Transform* parent = nullptr, bool active = true)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        // The parent is set before the position, so the position given is local to that parent.
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        transform->SetLocalPosition(position);
        if (active)
            go->SetActive(true);
        return transform;
    }

    // A component set up as one loaded from a file: its fields (through
    // the callback), then its awake.
    template<class T, class Setup>
    T* Add(Transform& transform, Setup setup)
    {
        T* component = Make<T>();
        // Reset comes before the callback, or it would overwrite the values the callback sets. The
        // component joins its game object before the awake, which may need the object and its
        // transform.
        component->Reset();
        setup(*component);
        transform.GetGameObject().AddComponentInternal(component);
        component->AwakeFromLoad(kAwakeFromLoadFromFile);
        return component;
    }
    template<class T>
    T* Add(Transform& transform)
    {
        return Add<T>(transform, [](T&) {});
    }

    MessageRecorder* AddRecorder(Transform& transform, uint32_t interest)
    {
        MessageRecorder* recorder = Make<MessageRecorder>();
        // The interest is set before the game object gathers the interests of its components;
        // changing it later needs another UpdateMessageInterest call.
        recorder->interest = interest;
        transform.GetGameObject().AddComponentInternal(recorder);
        transform.GetGameObject().UpdateMessageInterest();
        return recorder;
    }

    // Each step advances 0.02 seconds, so Step(50) simulates one second.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            PhysicsFixedStep(0.02f);
    }

    // Gives one string per message in order of delivery: the message name, a space and the
    // receiver's name. Tests can compare whole sequences with it.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const RecordedMessage& m : RecordedMessages())
            out.push_back(m.message + " " + m.receiver);
        return out;
    }

    PhysicsManager* manager = nullptr;

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    ManagerContext m_PreviousContext;
    // Kept in order of creation, which the reverse walk in TearDown depends on.
    std::vector<InstanceID> m_Created;
    bool m_OwnQueue = false;
};
}  // namespace physicstest
