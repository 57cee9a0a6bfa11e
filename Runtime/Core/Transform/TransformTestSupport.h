// Test support for transforms: a probe component that handles the hierarchy
// messages and writes them into a journal, a record checker, and a fixture
// with a class registry, message handler and active lists of its own.
// Included by tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace transformtest
{
// The static is built on the first call and, the function being inline, shared by every source
// file that includes this header. The fixture empties it at both ends of a test; lines logged
// while a test builds its tree stay until the test clears them.
inline std::vector<std::string>& TransformJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Returns copies in journal order, so the result outlives a later clear. The match is a plain
// substring search: "a:" also finds lines of a probe labelled "ba", and an empty part finds every
// line.
inline std::vector<std::string> TransformJournalWith(const std::string& part)
{
    std::vector<std::string> lines;
    for (const std::string& line : TransformJournal())
    {
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

enum : int32_t
{
    kTransformProbeClassID = 1200,
};

// Handles every hierarchy message; the journal gets "label:Message" or
// "label:Message=0xNN" for the integer-carrying one.
class TransformProbe : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(TransformProbe, Component, kTransformProbeClassID)
public:
    TransformProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TransformProbe>(false); }

    // The line is journaled before onMessage runs, so messages that the callback itself sets off
    // come after it. With label "a" and the value kReparentedMask (0x40 | 0x0B) the line is
    // "a:OnTransformChanged=0x4B".
    static void Handle(Object* receiver, int messageIndex, MessageData& data)
    {
        TransformProbe* probe = static_cast<TransformProbe*>(receiver);
        std::string line = probe->label + ":" + GetMessageHandler().GetMessageName(messageIndex);
        if (data.type == kMessageParameterInt)
        {
            char value[16];
            std::snprintf(value, sizeof(value), "=0x%X", static_cast<unsigned>(data.GetInt()));
            line += value;
        }
        TransformJournal().push_back(line);
        if (probe->onMessage)
            probe->onMessage(messageIndex, data);
    }

    // Runs only the callback: the base class version is not called and mode is not passed on.
    void Deactivate(int32_t mode) override
    {
        if (onDeactivate)
            onDeactivate();
    }

    std::string label;
    std::function<void(int, MessageData&)> onMessage;
    std::function<void()> onDeactivate;
};

// Every invariant of a record, checked against the transforms' own links.
inline void ExpectRecordConsistent(Transform& anyTransform)
{
    Transform& root = anyTransform.GetRoot();
    const TransformAccess access = root.GetHierarchyAndIndex();
    // A fatal assertion returns from this function only, so the calling test goes on after it.
    ASSERT_NE(access.hierarchy, nullptr);
    const TransformHierarchy& h = *access.hierarchy;
    EXPECT_EQ(access.index, 0);

    std::vector<Transform*> order;
    std::vector<Transform*> stack{&root};
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        order.push_back(t);
        // Children are pushed last to first so that the first child is popped next, which gives
        // depth-first pre-order. For a root with children A and B, where A has a child A1, the
        // order is root, A, A1, B.
        for (size_t i = t->GetChildrenCount(); i > 0; --i)
            stack.push_back(&t->GetChild(i - 1));
    }
    ASSERT_EQ(h.GetUsedNodeCount(), order.size());
    int32_t node = 0;
    for (size_t i = 0; i < order.size(); ++i)
    {
        // Fatal, because -1 would index in front of the record's arrays below.
        ASSERT_NE(node, -1) << "chain ends early at " << i;
        Transform* t = order[i];
        EXPECT_EQ(h.transforms[node], t) << i;
        EXPECT_EQ(t->GetHierarchyInternal(), &h) << i;
        EXPECT_EQ(t->GetIndexInternal(), node) << i;
        const int32_t expectedParent = t->GetParent() != nullptr ? t->GetParent()->GetIndexInternal() : -1;
        EXPECT_EQ(h.parentIndex[node], expectedParent) << i;
        // The subtree is counted afresh from the child links, independently of the record;
        // visiting order does not matter here. In the tree above the expected counts are 4, 2, 1
        // and 1.
        size_t subtree = 0;
        std::vector<Transform*> sub{t};
        while (!sub.empty())
        {
            Transform* s = sub.back();
            sub.pop_back();
            ++subtree;
            for (size_t c = 0; c < s->GetChildrenCount(); ++c)
                sub.push_back(&s->GetChild(c));
        }
        EXPECT_EQ(h.deepChildCount[node], subtree) << i;
        if (i > 0)
        {
            EXPECT_EQ(h.prev[node], order[i - 1]->GetIndexInternal()) << i;
        }
        node = h.next[node];
    }
    // Having stepped past the last transform, the walk must be at the chain's end; another value
    // means extra nodes are still linked.
    EXPECT_EQ(node, -1);

    uint32_t freeCount = 0;
    for (int32_t f = h.firstFree; f != -1; f = h.next[f])
        ++freeCount;
    // Each node is either used or free: with a capacity of 8 and 4 used nodes the free chain must
    // hold 4. A node dropped from both chains makes the sum too small.
    EXPECT_EQ(freeCount + h.GetUsedNodeCount(), h.capacity);
}

inline uint32_t CountFreeNodes(const TransformHierarchy& h)
{
    uint32_t count = 0;
    for (int32_t f = h.firstFree; f != -1; f = h.next[f])
        ++count;
    return count;
}

class TransformTest : public ::testing::Test
{
protected:
    // The order matters: the new tables go in before any class registers, derived ranges are built
    // after the last registration, and handlers are added between the message handler's creation
    // and ResolveAll.
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        // Read before RectTransform::InitializeClass and the test body, so TearDown undoes
        // whatever either of them installs.
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        RectTransform::RegisterClass();
        TransformProbe::RegisterClass();
        ClassRegistry::BuildDerivedRanges();

        GameObject::InitializeClass();
        MessageHandler::Create();
        MessageHandler& handler = GetMessageHandler();
        for (MessageIdentifier* message :
             {&kOnTransformChanged, &kOnBeforeTransformParentChanged, &kOnTransformParentChanged,
              &kOnTransformChildrenChanged, &kOnRectTransformDimensionsChange, &kOnRectTransformRemoved})
            handler.AddMessageHandler(kTransformProbeClassID, *message, &TransformProbe::Handle,
                                      message->parameterType);
        RectTransform::InitializeClass();
        handler.ResolveAll();
        TransformJournal().clear();
    }

    void TearDown() override
    {
        // Newest first, so a node's transform goes before its game object. Going through instance
        // IDs lets objects that are already gone be skipped.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        RectTransform::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        ClassRegistry::ExchangeTables(m_PreviousTables);
        // Destroyed only after the previous tables are back in place, so the tables in use are
        // never the ones being freed.
        ClassRegistry::DestroyTables(m_Tables);
        TransformJournal().clear();
    }

    template<class T>
    T* Make()
    {
        // T must be one of the classes SetUp registers, since creation goes by class ID.
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        // Not a fatal assertion, because those need a function returning void; on failure the
        // caller gets null.
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    // A named, active game object with a transform of class T.
    template<class T = Transform>
    T* MakeNode(const char* name, Transform* parent = nullptr, bool active = true)
    {
        // The transform is attached before it is parented, and activation comes last, so the node
        // is already in its place in the tree when it becomes active.
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        T* transform = Make<T>();
        transform->Reset();
        go->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        if (active)
            go->SetActive(true);
        return transform;
    }

    // Makes the game object of the transform handle the hierarchy messages.
    TransformProbe* AddProbe(Transform& transform, const std::string& label)
    {
        TransformProbe* probe = Make<TransformProbe>();
        // Set before attaching, so a message arriving during the attachment already carries the
        // label.
        probe->label = label;
        transform.GetGameObject().AddComponentInternal(probe);
        return probe;
    }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    std::vector<InstanceID> m_Created;
};
}  // namespace transformtest
