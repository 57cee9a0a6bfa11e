// Test support for game objects, components, behaviours and messages: small
// component classes that write what happens to them into one journal, a
// Transform double with a parent and children, and a fixture that runs each
// test against a class registry, message handler, active lists and behaviour
// managers of its own. Included by tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/BehaviourManager.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

namespace gotest
{
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

inline void Record(const std::string& line)
{
    Journal().push_back(line);
}

// Journal lines that contain the text, in order.
inline std::vector<std::string> JournalWith(const std::string& part)
{
    std::vector<std::string> lines;
    for (const std::string& line : Journal())
    {
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

// What every test component carries: a label for the journal and hooks that
// let a test act from inside a call-out.
struct Probe
{
    virtual ~Probe() {}
    std::string label;
    uint32_t interest = 0;
    std::function<void(int messageIndex, MessageData& data)> onMessage;
    std::function<void()> onUpdate;
    std::function<void()> onDeactivate;
    std::function<void(AwakeFromLoadMode)> onAwake;
};

inline Probe* AsProbe(Object* object)
{
    return dynamic_cast<Probe*>(object);
}

enum : int32_t
{
    kTestComponentClassID = 1100,
    kTestDerivedComponentClassID = 1101,
    kTestQuietComponentClassID = 1102,
    kTestBehaviourClassID = 1103,
};

// Handlers: the journal gets "label:MessageName".
inline void JournalMessage(Object* receiver, int messageIndex, MessageData& data)
{
    Probe* probe = AsProbe(receiver);
    Record(probe->label + ":" + GetMessageHandler().GetMessageName(messageIndex));
    if (probe->onMessage)
        probe->onMessage(messageIndex, data);
}

inline void JournalOwnMessage(Object* receiver, int messageIndex, MessageData& data)
{
    Probe* probe = AsProbe(receiver);
    Record(probe->label + ":own:" + GetMessageHandler().GetMessageName(messageIndex));
    if (probe->onMessage)
        probe->onMessage(messageIndex, data);
}

inline std::string ModeText(int32_t mode)
{
    return "(" + std::to_string(mode) + ")";
}

template<class Base>
class ProbedComponent : public Base, public Probe
{
public:
    ProbedComponent(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Record(label + ":awake" + ModeText(mode));
        Base::AwakeFromLoad(mode);
        if (onAwake)
            onAwake(mode);
    }
    uint32_t GetMessageInterest() const override { return interest; }
    void MessageInterestChanged(uint32_t newInterest) override
    {
        Record(label + ":interest=" + std::to_string(newInterest));
    }
    void WillDestroyGameObject() override { Record(label + ":willDestroy"); }
    void Deactivate(int32_t mode) override
    {
        Record(label + ":deactivate" + ModeText(mode));
        Base::Deactivate(mode);
        if (onDeactivate)
            onDeactivate();
    }
};

class TestComponent : public ProbedComponent<Component>
{
    QUARN_DECLARE_OBJECT_CLASS(TestComponent, Component, kTestComponentClassID)
public:
    TestComponent(MemoryLabel label, ObjectCreationMode mode) : ProbedComponent<Component>(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestComponent>(false); }
};

class TestDerivedComponent : public TestComponent
{
    QUARN_DECLARE_OBJECT_CLASS(TestDerivedComponent, TestComponent, kTestDerivedComponentClassID)
public:
    TestDerivedComponent(MemoryLabel label, ObjectCreationMode mode) : TestComponent(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestDerivedComponent>(false); }
};

// Registers no message handlers.
class TestQuietComponent : public ProbedComponent<Component>
{
    QUARN_DECLARE_OBJECT_CLASS(TestQuietComponent, Component, kTestQuietComponentClassID)
public:
    TestQuietComponent(MemoryLabel label, ObjectCreationMode mode) : ProbedComponent<Component>(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestQuietComponent>(false); }
};

// The Transform as game objects see it: a parent and ordered children.
class TestTransform : public ProbedComponent<Component>
{
    QUARN_DECLARE_OBJECT_CLASS(TestTransform, Component, CLASS_Transform)
public:
    TestTransform(MemoryLabel label, ObjectCreationMode mode) : ProbedComponent<Component>(label, mode) {}
    ~TestTransform() override
    {
        DetachFromParent();
        for (TestTransform* child : children)
            child->parent = nullptr;
    }

    void SetParent(TestTransform* newParent)
    {
        DetachFromParent();
        parent = newParent;
        if (parent != nullptr)
            parent->children.push_back(this);
    }
    void DetachFromParent()
    {
        if (parent == nullptr)
            return;
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent = nullptr;
    }

    static void RegisterClass()
    {
        static ClassRecord record;
        const ClassRecord* base = ClassRegistry::EnsureClassRegistered(CLASS_Component);
        ClassRegistry::RegisterClassType(CLASS_Transform, &record, base, "Transform",
                                         static_cast<int32_t>(sizeof(TestTransform)), &ProduceObject<TestTransform>,
                                         false, false);
    }

    TestTransform* parent = nullptr;
    std::vector<TestTransform*> children;
};

class TestRectTransform : public TestTransform
{
    QUARN_DECLARE_OBJECT_CLASS(TestRectTransform, TestTransform, CLASS_RectTransform)
public:
    TestRectTransform(MemoryLabel label, ObjectCreationMode mode) : TestTransform(label, mode) {}
    static void RegisterClass()
    {
        static ClassRecord record;
        const ClassRecord* base = ClassRegistry::EnsureClassRegistered(CLASS_Transform);
        ClassRegistry::RegisterClassType(CLASS_RectTransform, &record, base, "RectTransform",
                                         static_cast<int32_t>(sizeof(TestRectTransform)),
                                         &ProduceObject<TestRectTransform>, false, true);
    }
};

// A behaviour in all three per-frame managers under one queue index.
template<int32_t ClassID>
class TestBehaviourOf : public ProbedComponent<Behaviour>
{
public:
    TestBehaviourOf(MemoryLabel label, ObjectCreationMode mode)
        : ProbedComponent<Behaviour>(label, mode), updateNode(this), fixedNode(this), lateNode(this)
    {
    }

    int32_t GetClassID() const override { return ClassID; }

    void AddToManager() override
    {
        Record(label + ":add");
        GetBehaviourManager().AddBehaviour(updateNode, queueIndex);
        GetFixedBehaviourManager().AddBehaviour(fixedNode, queueIndex);
        GetLateBehaviourManager().AddBehaviour(lateNode, queueIndex);
    }
    void RemoveFromManager() override
    {
        Record(label + ":remove");
        updateNode.RemoveFromList();
        fixedNode.RemoveFromList();
        lateNode.RemoveFromList();
    }
    void Update() override
    {
        Record(label + ":update");
        if (onUpdate)
            onUpdate();
    }
    void FixedUpdate() override { Record(label + ":fixed"); }
    void LateUpdate() override { Record(label + ":late"); }

    int32_t queueIndex = 0;
    int32_t executionOrder = 0;
    BehaviourListNode updateNode;
    BehaviourListNode fixedNode;
    BehaviourListNode lateNode;
};

class TestBehaviour : public TestBehaviourOf<kTestBehaviourClassID>
{
public:
    typedef Behaviour Super;
    static constexpr int32_t kClassID = kTestBehaviourClassID;
    static const char* GetClassStringStatic() { return "TestBehaviour"; }
    TestBehaviour(MemoryLabel label, ObjectCreationMode mode) : TestBehaviourOf<kTestBehaviourClassID>(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestBehaviour>(false); }
};

// The script component as the message handler sees it: a generic handler
// and a check that answers from the set of messages the "script" defines.
class TestScript : public TestBehaviourOf<CLASS_MonoBehaviour>
{
public:
    typedef Behaviour Super;
    static constexpr int32_t kClassID = CLASS_MonoBehaviour;
    static const char* GetClassStringStatic() { return "MonoBehaviour"; }
    TestScript(MemoryLabel label, ObjectCreationMode mode) : TestBehaviourOf<CLASS_MonoBehaviour>(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestScript>(true); }

    static void GenericHandler(Object* receiver, int messageIndex, MessageData& data)
    {
        Probe* probe = AsProbe(receiver);
        Record(probe->label + ":script:" + GetMessageHandler().GetMessageName(messageIndex));
        if (probe->onMessage)
            probe->onMessage(messageIndex, data);
    }
    static bool CanHandle(Object* receiver, int messageIndex, MessageData&)
    {
        TestScript* script = static_cast<TestScript*>(receiver);
        const std::string name = GetMessageHandler().GetMessageName(messageIndex);
        return std::find(script->methods.begin(), script->methods.end(), name) != script->methods.end();
    }

    std::vector<std::string> methods;
};

// Scripts' execution order comes from the bridge.
class ExecutionOrderBridge : public basetest::FakeScriptingBridge
{
public:
    int32_t GetScriptExecutionOrder(Object* scriptComponent) override
    {
        if (scriptComponent == nullptr || scriptComponent->GetClassID() != CLASS_MonoBehaviour)
            return 0;
        return static_cast<TestScript*>(scriptComponent)->executionOrder;
    }
};

class TestHierarchy : public TransformHierarchyInterface
{
public:
    Component* GetParent(Component& transform) override { return static_cast<TestTransform&>(transform).parent; }
    size_t GetChildCount(Component& transform) override
    {
        return static_cast<TestTransform&>(transform).children.size();
    }
    Component* GetChild(Component& transform, size_t index) override
    {
        return static_cast<TestTransform&>(transform).children[index];
    }
    void MergeTransform(Component& loserComponent, Component& winnerComponent, bool withPositionData) override
    {
        TestTransform& loser = static_cast<TestTransform&>(loserComponent);
        TestTransform& winner = static_cast<TestTransform&>(winnerComponent);
        Record("merge " + loser.label + "->" + winner.label + (withPositionData ? " with position" : ""));
        if (loser.parent != nullptr && winner.parent == nullptr)
            winner.SetParent(loser.parent);
        loser.DetachFromParent();
        const std::vector<TestTransform*> children = loser.children;
        for (TestTransform* child : children)
        {
            if (std::find(winner.children.begin(), winner.children.end(), child) == winner.children.end())
                child->SetParent(&winner);
        }
        loser.children.clear();
    }
};

// A class registry of the game-object classes and the test classes, the
// message handler with the test classes' handlers resolved, the active lists,
// the behaviour managers and the Transform double, all of the test's own.
class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Behaviour::RegisterClass();
        TestTransform::RegisterClass();
        TestRectTransform::RegisterClass();
        TestComponent::RegisterClass();
        TestDerivedComponent::RegisterClass();
        TestQuietComponent::RegisterClass();
        TestBehaviour::RegisterClass();
        TestScript::RegisterClass();
        RegisterMoreClasses();
        ClassRegistry::BuildDerivedRanges();

        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        MessageHandler& handler = GetMessageHandler();
        handler.AddMessageHandler(kTestComponentClassID, kOnLayersChanged, &JournalMessage, 0);
        handler.AddMessageHandler(kTestComponentClassID, kOnDidRemoveComponent, &JournalMessage, 2);
        handler.AddMessageHandler(kTestComponentClassID, kOnDidAddComponent, &JournalMessage, 2);
        handler.AddMessageHandler(kTestComponentClassID, kOnTriggerEnter, &JournalMessage, 56);
        handler.AddMessageHandler(kTestComponentClassID, kOnApplicationPause, &JournalMessage, 0);
        handler.AddMessageHandler(kTestDerivedComponentClassID, kOnTriggerEnter, &JournalOwnMessage, 56);
        handler.AddGenericHandler(CLASS_MonoBehaviour, &TestScript::GenericHandler, &TestScript::CanHandle);
        AddMoreHandlers(handler);
        if (m_ResolveHandlers)
            handler.ResolveAll();

        m_PreviousHierarchy = SetTransformHierarchyInterface(&m_Hierarchy);
        m_PreviousBridge = SetScriptingBridge(&m_Bridge);
        Journal().clear();
    }

    void TearDown() override
    {
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        SetScriptingBridge(m_PreviousBridge);
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        GameObject::CleanupClass();
        Behaviour::CleanupClass();
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        Journal().clear();
    }

    // Hooks for fixtures that need more classes or handlers.
    virtual void RegisterMoreClasses() {}
    virtual void AddMoreHandlers(MessageHandler& handler) {}

    template<class T>
    T* Make(const std::string& label)
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        EXPECT_NE(object, nullptr);
        if (object == nullptr)
            return nullptr;
        m_Created.push_back(object->GetInstanceID());
        if constexpr (std::is_base_of_v<Probe, T>)
            object->label = label;
        else
            object->SetName(label.c_str());
        return object;
    }

    // A game object with a Transform double first, not yet active.
    GameObject* MakeWithTransform(const std::string& name, TestTransform** outTransform = nullptr)
    {
        GameObject* go = Make<GameObject>(name);
        TestTransform* transform = Make<TestTransform>(name + ".T");
        go->AddComponentInternal(transform);
        if (outTransform != nullptr)
            *outTransform = transform;
        return go;
    }

    // Remembers an object made elsewhere (a repair, a receiver) for clean-up.
    void Track(Object* object)
    {
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
    }

    TestHierarchy m_Hierarchy;
    ExecutionOrderBridge m_Bridge;
    bool m_ResolveHandlers = true;

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    ScriptingBridgeInterface* m_PreviousBridge = nullptr;
    std::vector<InstanceID> m_Created;
};
// Reads the sorting layers, in this order, into the tag manager as its
// stored form gives them (no tags, no layer names).
inline void LoadSortingLayers(TagManager& tags, const std::vector<SortingLayerEntry>& layers)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(&sink);
    std::vector<std::string> tagNames, layerNames;
    dynamic_array<SortingLayerEntry> sorting(kMemTempAlloc);
    for (const SortingLayerEntry& entry : layers)
        sorting.push_back(entry);
    transfer.Transfer(tagNames, "tags");
    transfer.Transfer(layerNames, "layers");
    transfer.Transfer(sorting, "m_SortingLayers");
    transfer.Align();
    transfer.GetCachedWriter().CompleteWriting();
    const std::vector<uint8_t> stored(bytes.begin(), bytes.end());
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(stored, tags).failed);
}
}  // namespace gotest
