/*
 * Exercises GameObject through test components that write what happens to them into a shared
 * journal, so a test can compare whole sequences of wake-ups, messages and removals as plain
 * strings. A typical test builds its objects, clears the journal to drop the noise of building,
 * performs one step and compares the journal and the captured log. The hierarchy tests start from
 * a prepared parent and child; the consistency tests write faulty component lists directly and let
 * the repair run. Objects that a repair creates are unknown to the fixture, so tests hand them
 * over with Track.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace gotest;

namespace
{
class Core_GameObject : public GameObjectTest
{
};

// The braced lists stand in parentheses inside the assertion macros because the preprocessor does
// not group by braces and would split Lines{"a", "b"} into two macro arguments at the comma.
typedef std::vector<std::string> Lines;

// Walks a ring whose head is a sentinel and is skipped: the walk starts behind the head and ends
// on meeting it again. In an empty ring head->next is the head itself, so the answer is false. The
// head must not be null.
bool InList(const GameObjectListNode* head, const GameObject* go)
{
    for (const GameObjectListNode* node = head->next; node != head; node = node->next)
    {
        if (node->owner == go)
            return true;
    }
    return false;
}

// Names come out from front to back. Activation links at the front, so the game object activated
// last is the first name.
std::vector<std::string> ListNames(const GameObjectListNode* head)
{
    std::vector<std::string> names;
    for (const GameObjectListNode* node = head->next; node != head; node = node->next)
        names.push_back(node->owner->GetName());
    return names;
}

std::vector<int32_t> ClassIDs(const GameObject& go)
{
    std::vector<int32_t> ids;
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        ids.push_back(go.GetComponentClassIDAtIndex(i));
    return ids;
}
}  // namespace

// A parent P with a child C; P carries a component and a script, C a component.
class Core_GameObjectHierarchy : public GameObjectTest
{
protected:
    // The child gets its own active flag here while the parent stays inactive; a test that needs a
    // live hierarchy activates the parent itself. Clearing the journal comes last and drops the
    // wake-ups caused by adding components, so a test sees its own events alone.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        parent = MakeWithTransform("P", &parentTransform);
        child = MakeWithTransform("C", &childTransform);
        childTransform->SetParent(parentTransform);
        parentComponent = Make<TestComponent>("pc");
        parentScript = Make<TestScript>("ps");
        childComponent = Make<TestComponent>("cc");
        parent->AddComponentInternal(parentComponent);
        parent->AddComponentInternal(parentScript);
        child->AddComponentInternal(childComponent);
        child->SetActive(true);
        Journal().clear();
    }

    GameObject* parent = nullptr;
    GameObject* child = nullptr;
    TestTransform* parentTransform = nullptr;
    TestTransform* childTransform = nullptr;
    TestComponent* parentComponent = nullptr;
    TestScript* parentScript = nullptr;
    TestComponent* childComponent = nullptr;
};

// Two flags are kept apart: IsSelfActive is the object's own wish, IsActive also needs an active
// parent. The child starts with true and false, and activating P turns the second one on without a
// call on the child.
TEST_F(Core_GameObjectHierarchy, ChildOfInactiveParentStaysInactiveUntilTheParentActivates)
{
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActive()) << "an inactive parent keeps its children inactive";

    parent->SetActive(true);
    EXPECT_TRUE(parent->IsActive());
    EXPECT_TRUE(child->IsActive());
    // One wake-up pass in the order of kinds (transforms, other components,
    // scripts), the child's components queued before the parent's own.
    EXPECT_EQ(JournalWith(":awake"), (Lines{"C.T:awake(8)", "P.T:awake(8)", "cc:awake(8)", "pc:awake(8)", "ps:awake(8)"}));
    EXPECT_EQ(JournalWith(":add"), (Lines{"ps:add"}));
    EXPECT_TRUE(parentScript->IsAddedToManager());

    Journal().clear();
    parent->SetActive(true);
    EXPECT_TRUE(Journal().empty()) << "activating an active game object does nothing";
}

// Deactivation finishes the child with its components before it turns to the parent's, unlike the
// wake-up, which sorts by kind across both objects. The mode given to DeactivateWithMode reaches
// both objects unchanged and shows up as 2 in their entries.
TEST_F(Core_GameObjectHierarchy, DeactivationTellsDescendantsFirstWithTheMode)
{
    parent->SetActive(true);
    Journal().clear();

    parent->DeactivateWithMode(kWillDestroyGameObjectDeactivate);
    EXPECT_EQ(Journal(), (Lines{"C.T:deactivate(2)", "cc:deactivate(2)", "P.T:deactivate(2)", "pc:deactivate(2)",
                                "ps:deactivate(2)", "ps:remove"}));
    EXPECT_FALSE(parent->IsActive());
    EXPECT_FALSE(child->IsActive());
    EXPECT_TRUE(child->IsSelfActive()) << "only the parent's own flag changes";
    EXPECT_FALSE(parent->IsSelfActive());

    Journal().clear();
    parent->SetActive(false);
    child->SetActive(false);
    EXPECT_TRUE(Journal().empty()) << "nothing was active any more";
}

// ReactivateAfterParentChange works out the active state anew under the new parent. Q was never
// activated, so the child goes to sleep under it with mode 0. Its own flag stays on through the
// move, which is why going back under the active P wakes it with mode 8.
TEST_F(Core_GameObjectHierarchy, ReparentingReactivatesAfterTheParentChange)
{
    parent->SetActive(true);
    GameObject* inactiveRoot = MakeWithTransform("Q");
    Journal().clear();

    childTransform->SetParent(static_cast<TestTransform*>(inactiveRoot->GetTransform()));
    child->ReactivateAfterParentChange();
    EXPECT_EQ(Journal(), (Lines{"C.T:deactivate(0)", "cc:deactivate(0)"}));
    EXPECT_FALSE(child->IsActive());

    Journal().clear();
    childTransform->SetParent(parentTransform);
    child->ReactivateAfterParentChange();
    EXPECT_EQ(Journal(), (Lines{"C.T:awake(8)", "cc:awake(8)"}));
}

// The callback of cc runs inside the child's deactivation, which parent->SetActive(false) started,
// and asks for the child to be activated again. Letting that through would wake components in the
// middle of their own shutdown. After the refusal the running step finishes and clears the flag,
// so IsActivating ends up false.
TEST_F(Core_GameObjectHierarchy, ReentrantActivationIsRefused)
{
    parent->SetActive(true);
    childComponent->onDeactivate = [this] { child->SetActive(true); };
    LogCapture log;
    parent->SetActive(false);
    EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1);
    EXPECT_FALSE(child->IsActive());
    EXPECT_FALSE(child->IsActivating()) << "the refused call leaves the flag to the running step";
}

// A lower execution order wakes earlier. With 5, -1 and 5 the script early comes first although it
// was added second; the two scripts at 5 keep the order of their creation, late before lateToo.
TEST_F(Core_GameObject, ScriptsWakeInExecutionOrderThenCreationOrder)
{
    GameObject* go = Make<GameObject>("Go");
    TestScript* late = Make<TestScript>("late");
    TestScript* early = Make<TestScript>("early");
    TestScript* lateToo = Make<TestScript>("lateToo");
    late->executionOrder = 5;
    early->executionOrder = -1;
    lateToo->executionOrder = 5;
    go->AddComponentInternal(late);
    go->AddComponentInternal(early);
    go->AddComponentInternal(lateToo);
    Journal().clear();
    go->SetActive(true);
    EXPECT_EQ(JournalWith(":awake"), (Lines{"early:awake(8)", "late:awake(8)", "lateToo:awake(8)"}));
}

// A component is woken as it is added, with mode 0 on an inactive game object and mode 8 on an
// active one. The one added first therefore wakes twice, with 0 on being added and with 8 on
// activation, while the other needs a single call.
TEST_F(Core_GameObject, ComponentsAddedToActiveAndInactiveObjectsWakeWithTheirMode)
{
    GameObject* go = Make<GameObject>("Go");
    go->AddComponentInternal(Make<TestComponent>("asleep"));
    go->SetActive(true);
    go->AddComponentInternal(Make<TestComponent>("awake"));
    EXPECT_EQ(JournalWith(":awake"), (Lines{"asleep:awake(0)", "asleep:awake(8)", "awake:awake(8)"}));
}

// A persistent object records the wish to be active but does not act on it: its own flag turns on,
// yet IsActive stays false, no component wakes and the untagged ring does not link it.
TEST_F(Core_GameObject, PersistentGameObjectIsNeverActive)
{
    GameObject* go = Make<GameObject>("Asset");
    go->AddComponentInternal(Make<TestComponent>("c"));
    go->SetIsPersistent(true);
    Journal().clear();
    go->SetActive(true);
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActive());
    EXPECT_TRUE(JournalWith(":awake").empty());
    EXPECT_FALSE(InList(GameObject::GetActiveUntaggedList(), go));
}

// The test takes the last valid layer, then the first one beyond it, a larger one and 0xFFFFFFFF,
// which is what -1 becomes in an unsigned parameter. The three refused calls log one message
// apiece, keep layer 31 and notify no component.
TEST_F(Core_GameObject, LayerOutOfRangeIsRefused)
{
    GameObject* go = Make<GameObject>("Go");
    go->AddComponentInternal(Make<TestComponent>("c"));
    go->SetLayer(31);
    EXPECT_EQ(go->GetLayer(), 31u);
    EXPECT_EQ(JournalWith("OnLayersChanged"), (Lines{"c:OnLayersChanged"}));

    Journal().clear();
    LogCapture log;
    for (uint32_t layer : {32u, 1000u, 0xFFFFFFFFu})
        go->SetLayer(layer);
    EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 3);
    EXPECT_EQ(go->GetLayer(), 31u);
    EXPECT_TRUE(Journal().empty()) << "a refused layer sends nothing";
}

// An active game object sits in one of two rings, chosen by its tag. SetTag(5) on an active object
// moves it across at once and tells its components through OnLayersChanged, the same message that
// a layer change sends.
TEST_F(Core_GameObject, ActiveListsFollowActivationAndTag)
{
    GameObject* first = Make<GameObject>("first");
    GameObject* second = Make<GameObject>("second");
    GameObjectListNode* tagged = GameObject::GetActiveTaggedList();
    GameObjectListNode* untagged = GameObject::GetActiveUntaggedList();
    ASSERT_NE(tagged, nullptr);
    ASSERT_NE(untagged, nullptr);

    first->SetActive(true);
    second->SetActive(true);
    EXPECT_EQ(ListNames(untagged), (Lines{"second", "first"})) << "linked at the front";
    EXPECT_TRUE(ListNames(tagged).empty());

    first->AddComponentInternal(Make<TestComponent>("c"));
    Journal().clear();
    first->SetTag(5);
    EXPECT_EQ(first->GetTag(), 5);
    EXPECT_EQ(ListNames(tagged), (Lines{"first"}));
    EXPECT_EQ(ListNames(untagged), (Lines{"second"}));
    EXPECT_EQ(Journal(), (Lines{"c:OnLayersChanged"}));

    // Deactivating an object unlinks it from the ring its tag put it in. second gets tag 3 while
    // active and is then deactivated, so the later SetTag(0) must change the number alone; linking
    // it would make an inactive object show up in the untagged ring.
    first->SetActive(false);
    EXPECT_TRUE(ListNames(tagged).empty());
    second->SetTag(3);
    second->SetActive(false);
    second->SetTag(0);
    EXPECT_TRUE(ListNames(untagged).empty()) << "an inactive game object is in no list";
}

// The game object's interest is the bitwise or of what its components want, and a change is told
// to the components on it, the new one included. With the watcher the value goes from 0 to 8, with
// the renderer from 8 to 24 (0x18).
TEST_F(Core_GameObject, MessageInterestIsTheUnionAndChangesAreAnnounced)
{
    GameObject* go = Make<GameObject>("Go");
    TestComponent* quiet = Make<TestComponent>("quiet");
    go->AddComponentInternal(quiet);
    EXPECT_TRUE(JournalWith("interest").empty()) << "no interest, no change, nobody told";

    TestComponent* transformWatcher = Make<TestComponent>("watcher");
    transformWatcher->interest = kInterestTransformChanged;
    go->AddComponentInternal(transformWatcher);
    EXPECT_EQ(go->GetMessageInterest(), kInterestTransformChanged);
    EXPECT_EQ(JournalWith("interest"), (Lines{"quiet:interest=8", "watcher:interest=8"}));

    Journal().clear();
    TestComponent* renderer = Make<TestComponent>("renderer");
    renderer->interest = kInterestWillRenderObject | kInterestTransformChanged;
    go->AddComponentInternal(renderer);
    EXPECT_EQ(go->GetMessageInterest(), 0x18u);
    EXPECT_EQ(JournalWith("interest"), (Lines{"quiet:interest=24", "watcher:interest=24", "renderer:interest=24"}));

    // Index 1 is the watcher. The renderer wants the same bit, so the union stays at 24 and no
    // announcement goes out.
    Journal().clear();
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(go->GetMessageInterest(), 0x18u);
    EXPECT_TRUE(JournalWith("interest").empty()) << "the union did not change";

    go->WillDestroy();
    Journal().clear();
    go->UpdateMessageInterest();
    EXPECT_EQ(go->GetMessageInterest(), 0u) << "a game object being destroyed wants nothing";
    EXPECT_TRUE(JournalWith("interest").empty());
}

// OnDidRemoveComponent goes out after the component has left the list, so b itself gets no message
// while a and c do. The gap closes up: c moves from index 2 to 1.
TEST_F(Core_GameObject, RemovingAComponentTellsTheRest)
{
    GameObject* go = Make<GameObject>("Go");
    TestComponent* a = Make<TestComponent>("a");
    TestComponent* b = Make<TestComponent>("b");
    TestComponent* c = Make<TestComponent>("c");
    go->AddComponentInternal(a);
    go->AddComponentInternal(b);
    go->AddComponentInternal(c);
    Object* announced = nullptr;
    c->onMessage = [&](int index, MessageData& data) {
        if (index == kOnDidRemoveComponent.messageID)
        {
            EXPECT_EQ(data.type, CLASS_Component);
            announced = data.GetObject();
        }
    };
    Journal().clear();

    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(Journal(), (Lines{"a:OnDidRemoveComponent", "c:OnDidRemoveComponent"}));
    EXPECT_EQ(announced, b);
    EXPECT_EQ(b->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(go->GetComponentIndex(b), -1);
    EXPECT_EQ(go->GetComponentIndex(c), 1);

    LogCapture log;
    go->RemoveComponentAtIndex(2);
    EXPECT_EQ(log.Count("Component index 2 is out of range; the game object has 2 components."), 1);
    EXPECT_EQ(go->GetComponentCount(), 2u);
}

// The send walks the live list by index. From a, b, c the first receiver removes b and adds d,
// giving a, c, d. Index 1 is now c, which removes itself and leaves a, d. The walk goes on to
// index 2, the end, so d is skipped in this send and gets the message in the next one.
TEST_F(Core_GameObject, ReceiversMayAddAndDestroyComponentsDuringASend)
{
    GameObject* go = Make<GameObject>("Go");
    TestComponent* a = Make<TestComponent>("a");
    TestComponent* b = Make<TestComponent>("b");
    TestComponent* c = Make<TestComponent>("c");
    go->AddComponentInternal(a);
    go->AddComponentInternal(b);
    go->AddComponentInternal(c);

    bool acted = false;
    // Removing a component sends OnDidRemoveComponent, which comes back into this callback while
    // the outer call is still running, so other message IDs are filtered out. acted keeps the
    // second send from repeating the change, when b no longer exists.
    a->onMessage = [&](int index, MessageData&) {
        if (index != kOnLayersChanged.messageID || acted)
            return;
        acted = true;
        go->RemoveComponentAtIndex(static_cast<size_t>(go->GetComponentIndex(b)));
        DeleteObject(b);
        go->AddComponentInternal(Make<TestComponent>("d"));
    };
    // The last receiver removes itself.
    c->onMessage = [&](int index, MessageData&) {
        if (index == kOnLayersChanged.messageID)
            go->RemoveComponentAtIndex(static_cast<size_t>(go->GetComponentIndex(c)));
    };
    Journal().clear();

    MessageData data;
    go->SendMessageToComponents(kOnLayersChanged, data);
    EXPECT_EQ(JournalWith("OnLayersChanged"), (Lines{"a:OnLayersChanged", "c:OnLayersChanged"}))
        << "the destroyed component is never reached; the one added after c moved into c's slot";
    EXPECT_EQ(go->GetComponentCount(), 2u);

    Journal().clear();
    go->SendMessageToComponents(kOnLayersChanged, data);
    EXPECT_EQ(JournalWith("OnLayersChanged"), (Lines{"a:OnLayersChanged", "d:OnLayersChanged"}));
}

// The list grows behind the running receiver: a is at index 0 and adds x at 1 and y at 2. The walk
// reaches both in the same send; a length taken once before the loop would stop it after a.
TEST_F(Core_GameObject, ReceiverAddingComponentsAtTheEndReachesThemInTheSameSend)
{
    GameObject* go = Make<GameObject>("Go");
    TestComponent* a = Make<TestComponent>("a");
    go->AddComponentInternal(a);
    int added = 0;
    a->onMessage = [&](int index, MessageData&) {
        if (index == kOnLayersChanged.messageID && added++ == 0)
        {
            go->AddComponentInternal(Make<TestComponent>("x"));
            go->AddComponentInternal(Make<TestComponent>("y"));
        }
    };
    Journal().clear();
    MessageData data;
    go->SendMessageToComponents(kOnLayersChanged, data);
    EXPECT_EQ(JournalWith("OnLayersChanged"), (Lines{"a:OnLayersChanged", "x:OnLayersChanged", "y:OnLayersChanged"}));
}

TEST_F(Core_GameObject, BeingDestroyedForbidsActivation)
{
    GameObject* go = Make<GameObject>("Go");
    go->AddComponentInternal(Make<TestComponent>("a"));
    go->AddComponentInternal(Make<TestComponent>("b"));
    Journal().clear();
    go->WillDestroy();
    EXPECT_EQ(Journal(), (Lines{"a:willDestroy", "b:willDestroy"}));
    EXPECT_TRUE(go->IsDestroying());

    LogCapture log;
    go->SetActive(true);
    EXPECT_EQ(log.Count("GameObjects can not be made active when they are being destroyed."), 1);
    EXPECT_FALSE(go->IsActive());
    EXPECT_FALSE(go->IsSelfActive());
}

// A game object about to be destroyed leaves the active lists even when its
// cached state no longer says active (a deactivation would pass it by).
TEST_F(Core_GameObject, BeingDestroyedLeavesTheActiveListsWhateverTheCacheSays)
{
    GameObject* kept = Make<GameObject>("kept");
    GameObject* doomed = Make<GameObject>("doomed");
    kept->SetActive(true);
    doomed->SetActive(true);
    GameObjectListNode* untagged = GameObject::GetActiveUntaggedList();
    ASSERT_EQ(ListNames(untagged), (Lines{"doomed", "kept"}));
    // WillDestroy by itself takes doomed out of the ring. The DeactivateWithMode call that follows
    // meets an object already unlinked and must not disturb the links of kept.
    doomed->WillDestroy();
    EXPECT_EQ(ListNames(untagged), (Lines{"kept"}));
    doomed->DeactivateWithMode(0);
    EXPECT_EQ(ListNames(untagged), (Lines{"kept"}));
}

// List order is derived, base, rect. The exact query for the base class passes over derived and
// returns base; the query by class accepts subclasses and stops at derived, the first match. A
// RectTransform likewise counts as a Transform for the second kind of query but not for the first.
TEST_F(Core_GameObject, QueriesFindTheFirstMatchInListOrder)
{
    GameObject* go = Make<GameObject>("Go");
    TestComponent* base = Make<TestComponent>("base");
    TestDerivedComponent* derived = Make<TestDerivedComponent>("derived");
    TestRectTransform* rect = Make<TestRectTransform>("rect");
    go->AddComponentInternal(derived);
    go->AddComponentInternal(base);
    go->AddComponentInternal(rect);

    EXPECT_EQ(go->GetComponentExactClass(kTestComponentClassID), base);
    EXPECT_EQ(go->QueryComponentByClass(kTestComponentClassID), derived);
    EXPECT_EQ(go->QueryComponent<TestDerivedComponent>(), derived);
    EXPECT_EQ(go->GetComponentExactClass(CLASS_Transform), nullptr);
    EXPECT_EQ(go->GetTransform(), rect) << "a RectTransform is the Transform";
    EXPECT_EQ(go->QueryComponentByClass(CLASS_Transform), rect);
    EXPECT_EQ(go->CountComponentsOfClass(kTestComponentClassID), 2);
    EXPECT_EQ(go->CountComponentsOfClass(CLASS_Component), 3);
    EXPECT_EQ(go->CountComponentsOfClass(kTestBehaviourClassID), 0);
    EXPECT_EQ(go->GetComponentIndex(rect), 2);
    EXPECT_EQ(go->GetComponentIndex(nullptr), -1);

    const int32_t either[] = {kTestQuietComponentClassID, CLASS_Transform};
    EXPECT_EQ(go->GetComponentOfAnyClass(either, 2), rect);
    EXPECT_EQ(go->GetComponentOfAnyClass(either, 1), nullptr);
    EXPECT_EQ(go->GetComponentOfAnyClass(nullptr, 0), nullptr);
}

// Name and hide flags belong to the game object: an attached component reads and writes its
// owner's name and follows its flags. Before attachment SetName on the component has no effect.
// CopyState takes over name, layer, tag and own active flag but leaves the components behind.
TEST_F(Core_GameObject, NamesAndHideFlagsAreShared)
{
    GameObject* go = Make<GameObject>("Hero");
    TestComponent* component = Make<TestComponent>("c");
    EXPECT_STREQ(component->GetName(), "TestComponent") << "a detached component answers its class name";
    component->SetName("ignored");

    go->SetHideFlags(5);
    go->AddComponentInternal(component);
    EXPECT_EQ(component->GetHideFlags(), 5u);
    EXPECT_STREQ(component->GetName(), "Hero");
    component->SetName("Villain");
    EXPECT_STREQ(go->GetName(), "Villain");
    go->SetHideFlags(2);
    EXPECT_EQ(component->GetHideFlags(), 2u);

    GameObject* copy = Make<GameObject>("copy");
    go->SetLayer(7);
    go->SetTag(3);
    go->SetActive(true);
    copy->CopyState(*go);
    EXPECT_STREQ(copy->GetName(), "Villain");
    EXPECT_EQ(copy->GetLayer(), 7u);
    EXPECT_EQ(copy->GetTag(), 3);
    EXPECT_TRUE(copy->IsSelfActive());
    EXPECT_EQ(copy->GetComponentCount(), 0u);

    copy->Reset();
    EXPECT_EQ(copy->GetLayer(), 0u);
    EXPECT_EQ(copy->GetTag(), 0);
}

// The raw way enters the component in the list and sets its back link, nothing more: hide flags 4
// are not handed on, the interest stays 0 and nobody is woken or told. The game object needs
// AwakeFromLoad afterwards to bring its interest up to date.
TEST_F(Core_GameObject, AddComponentRawOnlyLinks)
{
    GameObject* go = Make<GameObject>("Go");
    go->SetHideFlags(4);
    TestComponent* component = Make<TestComponent>("c");
    component->interest = kInterestAnimatorIK;
    Journal().clear();
    go->AddComponentRaw(component);
    EXPECT_EQ(component->GetGameObjectPtr(), go);
    EXPECT_EQ(component->GetHideFlags(), 0u);
    EXPECT_EQ(go->GetMessageInterest(), 0u);
    EXPECT_TRUE(Journal().empty());

    // Waking the game object catches up on the interest.
    go->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_EQ(go->GetMessageInterest(), kInterestAnimatorIK);
}

// Caches of which components a message reaches are keyed on the component
// lists' version: every change of a list or of a component's link moves it,
// and nothing else does.
TEST_F(Core_GameObject, ComponentListsVersionMovesWithEveryChangeOfAList)
{
    GameObject* go = Make<GameObject>("Go");
    TestComponent* a = Make<TestComponent>("a");
    TestComponent* b = Make<TestComponent>("b");
    // The cases run in table order on the same objects and build on one another. The list goes
    // from a to a, b and then, after the move to the front, to b, a. Index 0 is then b, whose
    // removal clears its link, so the first SetGameObjectInternal(go) is a real change and the
    // second is not. Merely asking for the writable container counts as a change, since the caller
    // may edit the list through it unseen.
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool moves;
    } cases[] = {
        {"AddComponentInternal", [&] { go->AddComponentInternal(a); }, true},
        {"AddComponentRaw", [&] { go->AddComponentRaw(b); }, true},
        {"MoveComponentToFront", [&] { go->MoveComponentToFront(b); }, true},
        {"MoveComponentToFront of the first", [&] { go->MoveComponentToFront(b); }, false},
        {"RemoveComponentAtIndex", [&] { go->RemoveComponentAtIndex(0); }, true},
        {"GetComponentContainerInternal", [&] { go->GetComponentContainerInternal(); }, true},
        {"SetGameObjectInternal", [&] { b->SetGameObjectInternal(go); }, true},
        {"SetGameObjectInternal to the same", [&] { b->SetGameObjectInternal(go); }, false},
        {"reads, layer, name", [&] {
             go->GetComponentContainer();
             go->QueryComponentByClass(kTestComponentClassID);
             go->SetLayer(3);
             go->SetName("Renamed");
         }, false},
        {"a new game object", [&] { Make<GameObject>("Other"); }, false},
    };
    for (const Case& c : cases)
    {
        const uint64_t before = GameObject::GetComponentListsVersion();
        c.change();
        EXPECT_EQ(GameObject::GetComponentListsVersion() != before, c.moves) << c.what;
    }
    b->SetGameObjectInternal(nullptr);

    // Repairs change lists too.
    go->GetComponentContainerInternal().push_back(ComponentPair{kTestComponentClassID, a});
    // Read after the push, because GetComponentContainerInternal itself moves the version and
    // would hide whether the repair did.
    const uint64_t beforeRepair = GameObject::GetComponentListsVersion();
    LogCapture log;
    go->CheckConsistency();
    EXPECT_NE(GameObject::GetComponentListsVersion(), beforeRepair);
    // The repair gave the game object the transform it lacked: it goes with
    // the test's objects.
    ASSERT_NE(go->GetTransform(), nullptr);
    Track(go->GetTransform());
}

// ---------------------------------------------------------------------------
// Repairs after loading

class Core_GameObjectConsistency : public GameObjectTest
{
protected:
    // Writes an entry straight into the list, past the checks and notifications of
    // AddComponentInternal. The class ID may disagree with the component, and the component may be
    // null. A back link is set only if there is none yet, so the same component can be pushed
    // again and one owned elsewhere keeps its owner.
    void Push(GameObject* go, int32_t classID, Component* component)
    {
        go->GetComponentContainerInternal().push_back(ComponentPair{classID, component});
        if (component != nullptr && component->GetGameObjectPtr() == nullptr)
            component->SetGameObjectInternal(go);
    }
};

TEST_F(Core_GameObjectConsistency, DuplicateEntriesAreRemovedWithOneMessage)
{
    GameObject* go = MakeWithTransform("Go");
    TestComponent* component = Make<TestComponent>("c");
    Push(go, kTestComponentClassID, component);
    Push(go, kTestComponentClassID, component);
    Push(go, kTestComponentClassID, component);
    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(log.Messages(), (Lines{"Object GameObject (named 'Go') has multiple entries of the same TestComponent "
                                     "component. Removing it!",
                                     "Object GameObject (named 'Go') has multiple entries of the same TestComponent "
                                     "component. Removing it!"}));
    EXPECT_EQ(ClassIDs(*go), (std::vector<int32_t>{CLASS_Transform, kTestComponentClassID}));
}

// A null component stands for an entry whose object did not load, which leaves the class ID filed
// with it as the source for the name in the message.
TEST_F(Core_GameObjectConsistency, EntriesThatCouldNotBeLoadedAreDropped)
{
    GameObject* lost = MakeWithTransform("Lost");
    Push(lost, kTestQuietComponentClassID, nullptr);
    GameObject* silent = MakeWithTransform("Silent");
    Push(silent, 17, nullptr);

    LogCapture log;
    lost->CheckConsistency();
    silent->CheckConsistency();
    EXPECT_EQ(log.Messages(),
              (Lines{"Component TestQuietComponent could not be loaded when loading game object. Cleaning up!"}))
        << "entries of class 17 go without a message";
    EXPECT_EQ(ClassIDs(*lost), (std::vector<int32_t>{CLASS_Transform}));
    EXPECT_EQ(ClassIDs(*silent), (std::vector<int32_t>{CLASS_Transform}));
}

// Three faults sit in one list. orphan has no owner and gets go, with a message. stolen belongs to
// other, so go drops its entry instead of taking it over. misfiled is linked properly but filed
// under a wrong class ID, which is corrected without a message.
TEST_F(Core_GameObjectConsistency, BackLinksAndClassIDsAreRepaired)
{
    GameObject* go = MakeWithTransform("Go");
    GameObject* other = Make<GameObject>("Other");
    TestComponent* orphan = Make<TestComponent>("orphan");
    TestComponent* stolen = Make<TestComponent>("stolen");
    TestDerivedComponent* misfiled = Make<TestDerivedComponent>("misfiled");
    other->AddComponentInternal(stolen);
    // Pushed by hand because Push would set the missing back link and so remove the fault under
    // test.
    go->GetComponentContainerInternal().push_back(ComponentPair{kTestComponentClassID, orphan});
    go->GetComponentContainerInternal().push_back(ComponentPair{kTestComponentClassID, stolen});
    Push(go, kTestQuietComponentClassID, misfiled);

    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(log.Messages(), (Lines{"Component (TestComponent) has a broken GameObject reference. Fixing!",
                                     "Failed to load component (TestComponent)! Removing it!"}));
    EXPECT_EQ(orphan->GetGameObjectPtr(), go);
    EXPECT_EQ(stolen->GetGameObjectPtr(), other) << "the owner keeps it";
    EXPECT_EQ(stolen->GetHideFlags(), 61u);
    EXPECT_EQ(ClassIDs(*go),
              (std::vector<int32_t>{CLASS_Transform, kTestComponentClassID, kTestDerivedComponentClassID}))
        << "stored class IDs are refreshed from the objects";
}

// The new Transform goes to index 0 and c, now at 1, is told of the addition. The wake-up entries
// start with a bare colon because a Transform made by the repair has no test name.
// EnsureSingleTransform returns how many Transforms it found, so 1 means there was nothing to
// merge.
TEST_F(Core_GameObjectConsistency, MissingTransformIsAddedAtTheFront)
{
    GameObject* go = Make<GameObject>("Go");
    TestComponent* component = Make<TestComponent>("c");
    go->AddComponentInternal(component);
    Journal().clear();

    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(log.Messages(), (Lines{"Transform component could not be found on game object. Adding one!"}));
    ASSERT_EQ(go->GetComponentCount(), 2u);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(0), CLASS_Transform);
    Track(go->GetTransform());
    EXPECT_EQ(go->GetTransform()->GetGameObjectPtr(), go);
    EXPECT_EQ(JournalWith("OnDidAddComponent"), (Lines{"c:OnDidAddComponent"}));
    EXPECT_EQ(JournalWith(":awake"), (Lines{":awake(0)", ":awake(4)"}));
    EXPECT_EQ(go->EnsureSingleTransform(false, false), 1);
}

// The children must move to the kept Transform before the surplus one is deleted, or x and y would
// point to a parent that is gone. The surplus is looked up by an ID taken beforehand, since its
// pointer may not be used after the check.
TEST_F(Core_GameObjectConsistency, SurplusTransformOfTheSameClassIsMergedAndDeleted)
{
    TestTransform* kept = nullptr;
    GameObject* go = MakeWithTransform("Go", &kept);
    TestComponent* component = Make<TestComponent>("c");
    go->AddComponentInternal(component);
    TestTransform* surplus = Make<TestTransform>("surplus");
    Push(go, CLASS_Transform, surplus);
    TestTransform* x = nullptr;
    TestTransform* y = nullptr;
    MakeWithTransform("X", &x);
    MakeWithTransform("Y", &y);
    x->SetParent(surplus);
    y->SetParent(surplus);
    const InstanceID surplusID = surplus->GetInstanceID();
    Journal().clear();

    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(log.Messages(), (Lines{"GameObject has multiple Transform components! Merged into single one."}));
    EXPECT_EQ(Journal(), (Lines{"merge surplus->Go.T"}));
    EXPECT_EQ(Object::IDToPointer(surplusID), nullptr) << "the surplus Transform is deleted";
    EXPECT_EQ(kept->children, (std::vector<TestTransform*>{x, y}));
    EXPECT_EQ(x->parent, kept);
    EXPECT_EQ(ClassIDs(*go), (std::vector<int32_t>{CLASS_Transform, kTestComponentClassID}));
}

// A game object whose list lost its Transform gets a new one from its own
// check; the loaded Transform, which still names the game object, then comes
// back through the component's check. It is kept, with its children, and the
// new one is merged into it and deleted: no child is left under a Transform
// that goes with the game object.
TEST_F(Core_GameObjectConsistency, TransformReenteredBesideARepairedOneIsKeptAndTheRepairMerged)
{
    GameObject* go = Make<GameObject>("Go");
    TestComponent* component = Make<TestComponent>("c");
    go->AddComponentInternal(component);
    TestTransform* loaded = Make<TestTransform>("loaded");
    loaded->SetGameObjectInternal(go);
    TestTransform* x = nullptr;
    MakeWithTransform("X", &x);
    x->SetParent(loaded);

    LogCapture log;
    go->CheckConsistency();
    const InstanceID repairedID = go->GetTransform()->GetInstanceID();
    Track(go->GetTransform());
    // loaded names go as its owner while go's list lacks it. Re-entering it gives two Transforms
    // for a moment, and the merge must choose the one that holds the child x.
    loaded->CheckConsistency();
    ASSERT_EQ(log.Messages().size(), 3u);
    EXPECT_EQ(log.Messages()[0], "Transform component could not be found on game object. Adding one!");
    EXPECT_EQ(log.Messages()[2], "GameObject has multiple Transform components! Merged into single one.");
    EXPECT_EQ(Object::IDToPointer(repairedID), nullptr) << "the repair's Transform is deleted";
    EXPECT_EQ(go->GetTransform(), loaded);
    EXPECT_EQ(ClassIDs(*go), (std::vector<int32_t>{CLASS_Transform, kTestComponentClassID}));
    EXPECT_EQ(loaded->children, (std::vector<TestTransform*>{x}));
    EXPECT_EQ(x->parent, loaded);
}

// The check logs and leaves both entries of a persistent object. Passing true as the second
// argument of EnsureSingleTransform lifts that bar; it returns 2, the number found before the
// merge, and one component remains.
TEST_F(Core_GameObjectConsistency, PrefabWithTwoTransformsIsLeftAlone)
{
    GameObject* go = MakeWithTransform("Prefab");
    Push(go, CLASS_Transform, Make<TestTransform>("second"));
    go->SetIsPersistent(true);
    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(log.Messages(),
              (Lines{"Prefab has multiple Transform components! Removing them automatically would not be safe."}));
    EXPECT_EQ(go->GetComponentCount(), 2u);
    EXPECT_EQ(go->EnsureSingleTransform(false, true), 2) << "allowed for persistent objects on request";
    EXPECT_EQ(go->GetComponentCount(), 1u);
}

// Without preferLater the RectTransform survives whether it comes first or second; with it the
// later entry does, the plain Transform in the third case. The arrow points from the Transform
// that goes to the one that stays. The kept one also ends up ahead of c, which was added before
// both.
TEST_F(Core_GameObjectConsistency, TransformAndRectTransformMergeWithPositionData)
{
    struct Case
    {
        bool rectFirst;
        bool preferLater;
        const char* merge;
        int32_t keptClass;
    };
    const Case cases[] = {
        {false, false, "merge T->R with position", CLASS_RectTransform},
        {true, false, "merge T->R with position", CLASS_RectTransform},
        {true, true, "merge R->T with position", CLASS_Transform},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.merge);
        GameObject* go = Make<GameObject>("Go");
        TestTransform* plain = Make<TestTransform>("T");
        TestRectTransform* rect = Make<TestRectTransform>("R");
        go->AddComponentInternal(Make<TestComponent>("c"));
        Push(go, c.rectFirst ? CLASS_RectTransform : CLASS_Transform, c.rectFirst ? static_cast<Component*>(rect) : plain);
        Push(go, c.rectFirst ? CLASS_Transform : CLASS_RectTransform, c.rectFirst ? static_cast<Component*>(plain) : rect);
        Journal().clear();
        EXPECT_EQ(go->EnsureSingleTransform(c.preferLater, false), 2);
        EXPECT_EQ(Journal(), (Lines{c.merge}));
        EXPECT_EQ(ClassIDs(*go), (std::vector<int32_t>{c.keptClass, kTestComponentClassID}));
    }
}

// Here the component names its owner but the owner's list does not hold it. The check appends it
// behind the Transform, at index 1. A second check finds nothing to mend, so the message count
// stays at 1.
TEST_F(Core_GameObjectConsistency, ComponentMissingFromItsGameObjectIsReentered)
{
    GameObject* go = MakeWithTransform("Go");
    TestComponent* component = Make<TestComponent>("c");
    component->SetGameObjectInternal(go);
    LogCapture log;
    component->CheckConsistency();
    EXPECT_EQ(log.Messages(), (Lines{"CheckConsistency: GameObject does not reference component TestComponent. Fixing."}));
    EXPECT_EQ(go->GetComponentIndex(component), 1);
    component->CheckConsistency();
    EXPECT_EQ(log.Messages().size(), 1u);
}

