#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/EventManager.h"

namespace
{
// One listener's view of an invocation; the action runs inside the callback.
struct Listener
{
    EventManager* manager = nullptr;
    EventListNode** list = nullptr;
    std::vector<std::string>* calls = nullptr;
    std::string name;
    void (*action)(Listener& self) = nullptr;
    Listener* other = nullptr;
    int kindSeen = -1;
    Object* senderSeen = nullptr;
};

void RecordEvent(void* userData, Object* sender, int32_t kind)
{
    Listener& self = *static_cast<Listener*>(userData);
    self.calls->push_back(self.name);
    self.kindSeen = kind;
    self.senderSeen = sender;
    if (self.action != nullptr)
        self.action(self);
}

void RemoveSelf(Listener& self)
{
    self.manager->RemoveEvent(*self.list, &RecordEvent, &self);
}

void RemoveOther(Listener& self)
{
    self.manager->RemoveEvent(*self.list, &RecordEvent, self.other);
}

void AddOther(Listener& self)
{
    self.manager->AddEvent(*self.list, &RecordEvent, self.other);
}

class Core_EventManager : public ::testing::Test
{
protected:
    Listener& Make(const char* name)
    {
        m_Listeners.emplace_back(new Listener);
        Listener& listener = *m_Listeners.back();
        listener.manager = &manager;
        listener.list = &list;
        listener.calls = &calls;
        listener.name = name;
        return listener;
    }
    void Add(Listener& listener) { manager.AddEvent(list, &RecordEvent, &listener); }

    void TearDown() override
    {
        manager.ClearEvents(list);
        EXPECT_EQ(manager.GetLiveNodeCount(), 0u) << "every node returns to the pool";
    }

    EventManager manager;
    EventListNode* list = nullptr;
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<Listener>> m_Listeners;
};

Object* const kSender = reinterpret_cast<Object*>(0x1000);
}  // namespace

TEST_F(Core_EventManager, AddHasRemoveAndInvokeNewestFirst)
{
    Listener& a = Make("a");
    Listener& b = Make("b");
    Add(a);
    Add(b);
    EXPECT_TRUE(manager.HasEvent(list, &RecordEvent, &a));
    EXPECT_TRUE(manager.HasEvent(list, &RecordEvent, &b));
    EXPECT_FALSE(manager.HasEvent(list, &RecordEvent, nullptr));
    EXPECT_EQ(manager.GetLiveNodeCount(), 2u);

    manager.InvokeEvent(list, kSender, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"})) << "nodes are linked in front";
    EXPECT_EQ(a.kindSeen, 1);
    EXPECT_EQ(a.senderSeen, kSender);

    // Removing an absent pair does nothing; removing a present one frees its node.
    manager.RemoveEvent(list, &RecordEvent, nullptr);
    EXPECT_EQ(manager.GetLiveNodeCount(), 2u);
    manager.RemoveEvent(list, &RecordEvent, &b);
    EXPECT_FALSE(manager.HasEvent(list, &RecordEvent, &b));
    EXPECT_EQ(manager.GetLiveNodeCount(), 1u);

    // The same pair twice is two listeners; Remove takes the first only.
    Add(a);
    manager.RemoveEvent(list, &RecordEvent, &a);
    EXPECT_TRUE(manager.HasEvent(list, &RecordEvent, &a));
}

TEST_F(Core_EventManager, ListenerRemovingItselfIsCalledOnceAndFreedAfterTheCall)
{
    Listener& a = Make("a");
    Listener& self = Make("self");
    Listener& c = Make("c");
    self.action = &RemoveSelf;
    Add(a);
    Add(self);
    Add(c);

    manager.InvokeEvent(list, kSender, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "self", "a"}));
    EXPECT_FALSE(manager.HasEvent(list, &RecordEvent, &self));
    EXPECT_EQ(manager.GetLiveNodeCount(), 2u) << "the removed node went back to the pool after the walk";

    calls.clear();
    manager.InvokeEvent(list, kSender, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "a"}));
}

TEST_F(Core_EventManager, ListenersRemovedOrAddedDuringInvocationAreNotCalledByIt)
{
    struct Case
    {
        const char* what;
        void (*action)(Listener&);
        std::vector<std::string> firstCalls;
        std::vector<std::string> secondCalls;
    };
    // List order is newest first: first, second, third.
    const Case cases[] = {
        {"remove the next listener", &RemoveOther, {"first", "third"}, {"first", "third"}},
        {"add a listener", &AddOther, {"first", "second", "third"}, {"late", "first", "second", "third"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager.ClearEvents(list);
        calls.clear();
        Listener& third = Make("third");
        Listener& second = Make("second");
        Listener& first = Make("first");
        Listener& late = Make("late");
        first.action = c.action;
        first.other = c.action == &RemoveOther ? &second : &late;
        Add(third);
        Add(second);
        Add(first);

        manager.InvokeEvent(list, kSender, 0);
        EXPECT_EQ(calls, c.firstCalls);
        first.action = nullptr;
        calls.clear();
        manager.InvokeEvent(list, kSender, 0);
        EXPECT_EQ(calls, c.secondCalls);
        EXPECT_EQ(manager.GetLiveNodeCount(), c.secondCalls.size()) << "no node is leaked";
    }
}

TEST_F(Core_EventManager, ClearingTheListDuringInvocationEndsTheWalkSafely)
{
    // What unregistering an object from inside one of its own listeners does.
    Listener& a = Make("a");
    Listener& clearer = Make("clearer");
    clearer.action = [](Listener& self) { self.manager->ClearEvents(*self.list); };
    Add(a);
    Add(clearer);

    manager.InvokeEvent(list, kSender, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"clearer"}));
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(manager.GetLiveNodeCount(), 0u);
}

TEST_F(Core_EventManager, NodesComeFromPagesAndAreReused)
{
    Listener& a = Make("a");
    std::vector<int> userData(300);
    for (int& item : userData)
        manager.AddEvent(list, &RecordEvent, &item);
    const size_t pages = manager.GetPageCount();
    EXPECT_GE(pages, 300u * EventManager::kBlockSize / EventManager::kPageSize);

    for (int round = 0; round < 10; ++round)
    {
        for (int& item : userData)
            manager.RemoveEvent(list, &RecordEvent, &item);
        for (int& item : userData)
            manager.AddEvent(list, &RecordEvent, &item);
    }
    EXPECT_EQ(manager.GetPageCount(), pages) << "released nodes are reused before a new page is taken";
    manager.ClearEvents(list);
    Add(a);
    EXPECT_EQ(manager.GetLiveNodeCount(), 1u);
}
