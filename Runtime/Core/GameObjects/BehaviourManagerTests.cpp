#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"

using namespace gotest;

namespace
{
typedef std::vector<std::string> Lines;

class Core_Behaviour : public GameObjectTest
{
protected:
    // An active game object with one behaviour, added to the managers.
    TestBehaviour* MakeActive(const std::string& label, int32_t queueIndex = 0)
    {
        GameObject* go = Make<GameObject>(label + ".go");
        TestBehaviour* behaviour = Make<TestBehaviour>(label);
        behaviour->queueIndex = queueIndex;
        go->AddComponentInternal(behaviour);
        go->SetActive(true);
        return behaviour;
    }

    Lines RunUpdate()
    {
        Journal().clear();
        GetBehaviourManager().Update();
        return JournalWith(":update");
    }
};
}  // namespace

TEST_F(Core_Behaviour, EnablingFollowsTheGameObjectsActiveState)
{
    GameObject* go = Make<GameObject>("Go");
    TestBehaviour* behaviour = Make<TestBehaviour>("b");
    EXPECT_TRUE(behaviour->GetEnabled()) << "a behaviour made at run time starts enabled";
    go->AddComponentInternal(behaviour);
    EXPECT_FALSE(behaviour->IsAddedToManager());

    Journal().clear();
    behaviour->SetEnabled(true);
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_TRUE(Journal().empty()) << "the game object is inactive: the value is stored, nothing is added";

    go->SetActive(true);
    EXPECT_EQ(JournalWith(":add"), (Lines{"b:add"}));
    EXPECT_TRUE(behaviour->IsAddedToManager());

    Journal().clear();
    behaviour->SetEnabled(true);
    EXPECT_TRUE(Journal().empty()) << "setting the current value changes nothing";
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(false);
    EXPECT_EQ(Journal(), (Lines{"b:remove"}));
    behaviour->SetEnabled(true);
    EXPECT_EQ(JournalWith(":add"), (Lines{"b:add"}));

    Journal().clear();
    go->SetActive(false);
    EXPECT_EQ(Journal(), (Lines{"b:deactivate(0)", "b:remove"}));
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_TRUE(behaviour->GetEnabled());

    // Detached: never added.
    TestBehaviour* loose = Make<TestBehaviour>("loose");
    loose->SetEnabled(false);
    loose->SetEnabled(true);
    loose->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_FALSE(loose->IsAddedToManager());
}

TEST_F(Core_Behaviour, QueuesRunInAscendingIndexAndAddedOrder)
{
    MakeActive("b100", 100);
    MakeActive("a0", 0);
    MakeActive("c-1", -1);
    MakeActive("d0", 0);
    MakeActive("e-1", -1);
    EXPECT_EQ(RunUpdate(), (Lines{"c-1:update", "e-1:update", "a0:update", "d0:update", "b100:update"}));
    EXPECT_EQ(RunUpdate(), (Lines{"c-1:update", "e-1:update", "a0:update", "d0:update", "b100:update"}));

    Journal().clear();
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(Journal(), (Lines{"c-1:fixed", "e-1:fixed", "a0:fixed", "d0:fixed", "b100:fixed"}));
    Journal().clear();
    GetLateBehaviourManager().Update();
    EXPECT_EQ(Journal(), (Lines{"c-1:late", "e-1:late", "a0:late", "d0:late", "b100:late"}));
    Journal().clear();
    GetUpdateManager().Update();
    EXPECT_TRUE(Journal().empty()) << "no behaviour enters the UpdateManager";
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 5);
}

TEST_F(Core_Behaviour, BehaviourEnabledDuringAWalkRunsFromTheNextWalk)
{
    TestBehaviour* first = MakeActive("first");
    TestBehaviour* late = MakeActive("late", -5);
    TestBehaviour* laterQueue = MakeActive("laterQueue", 50);
    late->SetEnabled(false);
    laterQueue->SetEnabled(false);
    first->onUpdate = [&] {
        late->SetEnabled(true);
        laterQueue->SetEnabled(true);
    };
    EXPECT_EQ(RunUpdate(), (Lines{"first:update"}));
    first->onUpdate = nullptr;
    EXPECT_EQ(RunUpdate(), (Lines{"late:update", "first:update", "laterQueue:update"}));
}

TEST_F(Core_Behaviour, WalkSurvivesRemovalsAroundTheCurrentBehaviour)
{
    TestBehaviour* a = MakeActive("a");
    TestBehaviour* b = MakeActive("b");
    TestBehaviour* c = MakeActive("c");
    TestBehaviour* d = MakeActive("d");
    MakeActive("e");

    // b disables itself and the later d; c disables the earlier a.
    b->onUpdate = [&] {
        b->SetEnabled(false);
        d->SetEnabled(false);
    };
    c->onUpdate = [&] { a->SetEnabled(false); };
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "b:update", "c:update", "e:update"}));
    b->onUpdate = nullptr;
    c->onUpdate = nullptr;
    EXPECT_EQ(RunUpdate(), (Lines{"c:update", "e:update"}));

    // Re-enabled ones go to the end of their queue.
    a->SetEnabled(true);
    d->SetEnabled(true);
    EXPECT_EQ(RunUpdate(), (Lines{"c:update", "e:update", "a:update", "d:update"}));
}

TEST_F(Core_Behaviour, WalkSurvivesDestructionAndDeactivationDuringTheWalk)
{
    TestBehaviour* a = MakeActive("a");
    TestBehaviour* b = MakeActive("b");
    TestBehaviour* c = MakeActive("c");
    GameObject* cObject = c->GetGameObjectPtr();
    a->onUpdate = [&] {
        // b is destroyed outright; its nodes leave the walk with it.
        b->GetGameObjectPtr()->RemoveComponentAtIndex(0);
        DeleteObject(b);
        cObject->SetActive(false);
    };
    EXPECT_EQ(RunUpdate(), (Lines{"a:update"}));
    a->onUpdate = nullptr;
    cObject->SetActive(true);
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "c:update"}));
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 2);
}

TEST_F(Core_Behaviour, AddingANodeTwiceMovesIt)
{
    TestBehaviour* a = MakeActive("a");
    MakeActive("b");
    GetBehaviourManager().AddBehaviour(a->updateNode, 1);
    EXPECT_EQ(RunUpdate(), (Lines{"b:update", "a:update"}));
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 2);

    // Integrating alone moves pending entries without calling anyone.
    GetBehaviourManager().AddBehaviour(a->updateNode, -1);
    Journal().clear();
    GetBehaviourManager().IntegrateLists();
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "b:update"}));
}

TEST_F(Core_Behaviour, WalkContinuesPastNodesMovedOrRemovedNextToTheCurrentOne)
{
    TestBehaviour* a = MakeActive("a");
    TestBehaviour* b = MakeActive("b");
    TestBehaviour* c = MakeActive("c");
    TestBehaviour* d = MakeActive("d");
    MakeActive("e");

    // a re-adds the next behaviour under its own queue (it moves to the
    // pending list) and disables itself, then removes c and d one after the
    // other: the walk goes on with e.
    a->onUpdate = [&] {
        GetBehaviourManager().AddBehaviour(b->updateNode, 0);
        a->SetEnabled(false);
        c->SetEnabled(false);
        d->SetEnabled(false);
    };
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "e:update"}));
    a->onUpdate = nullptr;
    EXPECT_EQ(RunUpdate(), (Lines{"e:update", "b:update"}));
}

TEST_F(Core_Behaviour, AWalkStartedInsideAnotherLeavesTheOuterWalkIntact)
{
    TestBehaviour* a = MakeActive("a");
    TestBehaviour* b = MakeActive("b");
    MakeActive("c");
    // a runs the late walk from inside the update walk and there disables b,
    // the next behaviour of the outer walk.
    a->onUpdate = [&] {
        GetLateBehaviourManager().Update();
        b->SetEnabled(false);
    };
    Journal().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(Journal(), (Lines{"a:update", "a:late", "b:late", "c:late", "b:remove", "c:update"}));
    a->onUpdate = nullptr;
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "c:update"}));
}

TEST_F(Core_Behaviour, ChangesDuringAWalkOfAnUnchangedListAreFollowed)
{
    TestBehaviour* a = MakeActive("a");
    TestBehaviour* b = MakeActive("b");
    TestBehaviour* c = MakeActive("c");
    TestBehaviour* d = MakeActive("d");
    // Two walks without changes: the second and later ones run over the
    // unchanged list.
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "b:update", "c:update", "d:update"}));
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "b:update", "c:update", "d:update"}));

    // b removes itself and c; d is still called.
    b->onUpdate = [&] {
        b->SetEnabled(false);
        c->SetEnabled(false);
    };
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "b:update", "d:update"}));
    b->onUpdate = nullptr;
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "d:update"}));
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "d:update"}));

    // A behaviour enabled during an unchanged walk waits for the next one;
    // one destroyed during it is not called.
    a->onUpdate = [&] {
        b->SetEnabled(true);
        d->GetGameObjectPtr()->RemoveComponentAtIndex(0);
        DeleteObject(d);
    };
    EXPECT_EQ(RunUpdate(), (Lines{"a:update"}));
    a->onUpdate = nullptr;
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "b:update"}));
    c->SetEnabled(true);
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "b:update", "c:update"}));
}

TEST_F(Core_Behaviour, AWalkOfTheSameManagerStartedInsideAWalkCallsOnlyTheBehavioursAlreadyPassed)
{
    TestBehaviour* a = MakeActive("a");
    TestBehaviour* b = MakeActive("b");
    TestBehaviour* c = MakeActive("c");
    MakeActive("d");
    MakeActive("e", 10);
    // b walks the update manager again from inside its own update: that walk
    // sees a and b (already called) and the later queue, not c and d, which
    // the outer walk has still to call. a, called by the inner walk, disables
    // c, the outer walk's next behaviour.
    bool inner = false;
    b->onUpdate = [&] {
        if (inner)
            return;
        inner = true;
        GetBehaviourManager().Update();
        inner = false;
    };
    a->onUpdate = [&] {
        if (inner)
            c->SetEnabled(false);
    };
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "b:update", "a:update", "b:update", "e:update", "d:update", "e:update"}));
    a->onUpdate = nullptr;
    b->onUpdate = nullptr;
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "b:update", "d:update", "e:update"}));
    // The same again with the list unchanged since the last walk.
    b->onUpdate = [&] {
        if (inner)
            return;
        inner = true;
        GetBehaviourManager().Update();
        inner = false;
    };
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "b:update", "a:update", "b:update", "e:update", "d:update", "e:update"}));

    b->onUpdate = nullptr;

    // Entries that the inner walk integrates join the nodes already called:
    // the inner walk calls them, the outer one goes on with d.
    TestBehaviour* x = MakeActive("x");
    x->SetEnabled(false);
    RunUpdate();
    b->onUpdate = [&] {
        if (inner)
            return;
        inner = true;
        x->SetEnabled(true);
        GetBehaviourManager().Update();
        inner = false;
    };
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "b:update", "a:update", "b:update", "x:update", "e:update", "d:update", "e:update"}));
    b->onUpdate = nullptr;
    EXPECT_EQ(RunUpdate(), (Lines{"a:update", "b:update", "x:update", "d:update", "e:update"}));
}
