// Test support for 2D physics: a fixture with a class registry, message
// handler and manager context of its own, the module's manager, the world
// (gravity (0, -9.81)), a settings object at manager index 16 and a stepped
// clock; helpers that build game objects with rigid bodies; and a collider
// class double that counts the transform changes it is sent. Included by
// tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"

namespace physics2dtest
{
enum : int32_t
{
    kTestColliderClassID = 1300,
    kSilentColliderClassID = 1301,
};

// A collider class without a shape that counts "OnTransformChanged".
class CountingCollider : public Collider2D
{
    QUARN_DECLARE_OBJECT_CLASS(CountingCollider, Collider2D, kTestColliderClassID)
public:
    CountingCollider(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<CountingCollider>(false); }
    void CreateShapes(const Rigidbody2D*) override {}

    static void Handle(Object* receiver, int, MessageData&) { ++static_cast<CountingCollider*>(receiver)->changes; }

    int changes = 0;
};

// Appends a value's bytes (golden-byte expectations).
template<class T>
void Append(std::vector<uint8_t>& bytes, T value)
{
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// A collider class that handles no transform change (the collider layer's
// own handlers are left out unless a test asks for them).
class SilentCollider : public Collider2D
{
    QUARN_DECLARE_OBJECT_CLASS(SilentCollider, Collider2D, kSilentColliderClassID)
public:
    SilentCollider(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<SilentCollider>(false); }
    void CreateShapes(const Rigidbody2D*) override {}
};

inline Physics2DTime& TestClock()
{
    static Physics2DTime clock{0.02f, 0.0, 0.0, 50.0f};
    return clock;
}

inline Physics2DTime ReadTestClock()
{
    return TestClock();
}

class Physics2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        m_PreviousContext = GetManagerContext();
        GetManagerContext() = ManagerContext();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        Physics2DSettings::RegisterClass();
        Rigidbody2D::RegisterClass();
        Collider2D::RegisterClass();
        BoxCollider2D::RegisterClass();
        CircleCollider2D::RegisterClass();
        PolygonCollider2D::RegisterClass();
        CountingCollider::RegisterClass();
        SilentCollider::RegisterClass();
        RegisterMoreClasses();
        ClassRegistry::BuildDerivedRanges();

        GameObject::InitializeClass();
        MessageHandler::Create();
        Rigidbody2D::InitializeClass();
        if (WithColliderHandlers())
            Collider2D::InitializeClass();
        GetMessageHandler().AddMessageHandler(kTestColliderClassID, kOnTransformChanged, &CountingCollider::Handle,
                                              kMessageParameterInt);
        AddMoreHandlers();
        GetMessageHandler().ResolveAll();

        TestClock() = Physics2DTime{0.02f, 0.0, 0.0, 50.0f};
        m_PreviousClock = SetPhysics2DTimeSource(&ReadTestClock);
        m_PreviousInterface = GetIPhysics2D();
        InitializePhysics2DModule();
        Physics2DSettings::InitializeClass();
        settings = Make<Physics2DSettings>();
        settings->Reset();
        GetManagerContext().SetManager(ManagerContext::kPhysics2DSettings, settings);
        manager = GetPhysics2DManager();
        world = GetPhysics2DWorld();
    }

    void TearDown() override
    {
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        GetManagerContext() = ManagerContext();
        Collider2D::CleanupClass();
        Physics2DSettings::CleanupClass();
        CleanupPhysics2DModule();
        SetIPhysics2D(m_PreviousInterface);
        SetPhysics2DTimeSource(m_PreviousClock);
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        GetManagerContext() = m_PreviousContext;
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // Whether the collider layer's message handlers are registered (the
    // manager's tests count messages with handlers of their own).
    virtual bool WithColliderHandlers() const { return false; }
    // Classes and message handlers of a suite's own, registered before the
    // class ranges and the message table are resolved.
    virtual void RegisterMoreClasses() {}
    virtual void AddMoreHandlers() {}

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

    // A named, active game object with a transform.
    Transform* MakeNode(const char* name, Transform* parent = nullptr, bool active = true)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        if (active)
            go->SetActive(true);
        return transform;
    }

    // A rigid body on the transform's game object, set up as one loaded
    // from a file: its fields (through the callback), then its awake.
    template<class Setup>
    Rigidbody2D* AddBody(Transform& transform, Setup setup)
    {
        Rigidbody2D* body = Make<Rigidbody2D>();
        body->Reset();
        setup(*body);
        transform.GetGameObject().AddComponentInternal(body);
        body->AwakeFromLoad(kAwakeFromLoadFromFile);
        return body;
    }
    Rigidbody2D* AddBody(Transform& transform)
    {
        return AddBody(transform, [](Rigidbody2D&) {});
    }

    CountingCollider* AddCountingCollider(Transform& transform)
    {
        CountingCollider* collider = Make<CountingCollider>();
        transform.GetGameObject().AddComponentInternal(collider);
        return collider;
    }

    // A chain of nodes, each the child of the one before, each with a body.
    std::vector<Rigidbody2D*> MakeChain(int depth, float x = 0.0f)
    {
        std::vector<Rigidbody2D*> bodies;
        Transform* parent = nullptr;
        for (int i = 0; i < depth; ++i)
        {
            Transform* node = MakeNode(("chain" + std::to_string(i)).c_str(), parent);
            if (parent == nullptr)
                node->SetPosition(Vector3f(x, 0.0f, 0.0f));
            bodies.push_back(AddBody(*node));
            parent = node;
        }
        return bodies;
    }

    // One fixed step at the clock's step, the clock advanced as the loop
    // advances it.
    void Step()
    {
        TestClock().fixedTime += TestClock().fixedDeltaTime;
        TestClock().currentTime = TestClock().fixedTime;
        manager->Simulate();
    }

    Physics2DSettings* settings = nullptr;
    Physics2DManager* manager = nullptr;
    b2World* world = nullptr;

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    ManagerContext m_PreviousContext;
    Physics2DTimeSource m_PreviousClock = nullptr;
    IPhysics2D* m_PreviousInterface = nullptr;
    std::vector<InstanceID> m_Created;
};
}  // namespace physics2dtest
