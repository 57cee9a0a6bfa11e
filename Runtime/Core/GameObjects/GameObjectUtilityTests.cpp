#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/ComponentRules.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/BatchDelete.h"

using namespace gotest;

namespace
{
// A component of any engine class ID that writes its destruction into the
// journal, so tests can see the order in which a hierarchy goes away.
template<int32_t ID>
class RuleComponent : public ProbedComponent<Component>
{
public:
    // The parameter label is the memory label for the allocation and hides the text member of the
    // same name; the destructor below uses the member, which tests may set after creation.
    RuleComponent(MemoryLabel label, ObjectCreationMode mode) : ProbedComponent<Component>(label, mode) {}
    ~RuleComponent() override { Record(label + ":dtor"); }
    int32_t GetClassID() const override { return ID; }
};

// One instantiation per class ID gives each registered class its own plain function pointer. The
// storage is requested with the exact size and alignment of the type, and the object is then
// constructed in place with the label it was allocated under.
template<int32_t ID>
Object* ProduceRule(MemoryLabel label, ObjectCreationMode mode)
{
    return new (QUARN_MALLOC_ALIGNED(label, sizeof(RuleComponent<ID>), alignof(RuleComponent<ID>)))
        RuleComponent<ID>(label, mode);
}

// Indexed directly by class ID, hence the extra element so that kMaxClassID itself is a valid
// index. The array is static because the registry is handed the addresses of its elements.
ClassRecord s_RuleRecords[kMaxClassID + 1];

// The base is looked up at the moment of the call, so a base class has to be registered before the
// classes derived from it. A null factory registers the class as abstract.
void RegisterRule(int32_t id, int32_t base, const char* name, ObjectFactory factory)
{
    // The class ID only changes what GetClassID returns and adds no data, so the size of
    // RuleComponent<0> serves for every ID.
    ClassRegistry::RegisterClassType(id, &s_RuleRecords[id], ClassRegistry::FindClass(base), name,
                                     static_cast<int32_t>(sizeof(RuleComponent<0>)), factory, factory == nullptr, false);
}

// Keeps the container's order, so comparing two results detects a reordering as well as an added
// or removed component.
std::vector<int32_t> ComponentClassIDs(const GameObject& go)
{
    std::vector<int32_t> ids;
    for (const ComponentPair& pair : go.GetComponentContainer())
        ids.push_back(pair.classID);
    return ids;
}

class Core_GameObjectUtility : public GameObjectTest
{
protected:
    // Order matters: Collider2D, Joint2D, Joint and AudioBehaviour come before the classes that
    // name them as base. These four have no factory, which makes them the abstract classes the
    // refusal tests ask for.
    void RegisterMoreClasses() override
    {
        RegisterRule(CLASS_Camera, CLASS_Component, "Camera", &ProduceRule<CLASS_Camera>);
        RegisterRule(CLASS_Rigidbody2D, CLASS_Component, "Rigidbody2D", &ProduceRule<CLASS_Rigidbody2D>);
        RegisterRule(CLASS_Collider2D, CLASS_Component, "Collider2D", nullptr);
        RegisterRule(CLASS_BoxCollider2D, CLASS_Collider2D, "BoxCollider2D", &ProduceRule<CLASS_BoxCollider2D>);
        RegisterRule(CLASS_Joint2D, CLASS_Component, "Joint2D", nullptr);
        RegisterRule(CLASS_HingeJoint2D, CLASS_Joint2D, "HingeJoint2D", &ProduceRule<CLASS_HingeJoint2D>);
        RegisterRule(CLASS_Rigidbody, CLASS_Component, "Rigidbody", &ProduceRule<CLASS_Rigidbody>);
        RegisterRule(CLASS_Joint, CLASS_Component, "Joint", nullptr);
        RegisterRule(CLASS_HingeJoint, CLASS_Joint, "HingeJoint", &ProduceRule<CLASS_HingeJoint>);
        RegisterRule(CLASS_AudioBehaviour, CLASS_Component, "AudioBehaviour", nullptr);
        RegisterRule(CLASS_AudioSource, CLASS_AudioBehaviour, "AudioSource", &ProduceRule<CLASS_AudioSource>);
        RegisterRule(CLASS_AudioListener, CLASS_AudioBehaviour, "AudioListener", &ProduceRule<CLASS_AudioListener>);
        RegisterRule(169, CLASS_Component, "AudioChorusFilter", &ProduceRule<169>);
    }

    void SetUp() override
    {
        GameObjectTest::SetUp();
        ResetComponentRules();
    }
    void TearDown() override
    {
        // The large hierarchy test leaves a listener whose user data points to a vector local to
        // that test. The vector is gone by now, so the listener is cleared before the base
        // teardown destroys anything else.
        SetBatchDeleteListener(nullptr, nullptr);
        GameObjectTest::TearDown();
        ResetComponentRules();
    }

    // A single add may also create required components, so the whole container is tracked and not
    // just the result. Track therefore receives null after a refusal, and the same component again
    // on later calls.
    Component* Add(GameObject& go, int32_t classID, std::string* error = nullptr)
    {
        Component* component = AddComponent(go, classID, nullptr, error);
        Track(component);
        for (const ComponentPair& pair : go.GetComponentContainer())
            Track(pair.component);
        return component;
    }
};

TEST_F(Core_GameObjectUtility, RulesHoldForDerivedClassesAndStoreTheOtherClassUnchanged)
{
    // HingeJoint2D needs two classes, Transform first and Rigidbody2D second. The order of the IDs
    // is part of the expectation, since components are added in dependency order.
    const ComponentClassSet hingeNeeds = GetRequiredComponents(CLASS_HingeJoint2D);
    ASSERT_EQ(hingeNeeds.count, 2u);
    EXPECT_EQ(hingeNeeds.ids[0], CLASS_Transform);
    EXPECT_EQ(hingeNeeds.ids[1], CLASS_Rigidbody2D);
    EXPECT_TRUE(GetRequiredComponents(CLASS_HingeJoint).Contains(CLASS_Rigidbody));
    EXPECT_TRUE(GetConflictingComponents(CLASS_BoxCollider2D).Contains(CLASS_Rigidbody));
    EXPECT_TRUE(AllowsMultipleComponents(CLASS_AudioSource));
    EXPECT_FALSE(AllowsMultipleComponents(CLASS_Camera));
    // A class that is not a component has an empty set of requirements and is not an error here.
    EXPECT_EQ(GetRequiredComponents(CLASS_GameObject).count, 0u);
}

// First looks at the plan alone, then carries it out. The object already has its Transform, so of
// the joint's two requirements only the Rigidbody2D is planned, followed by the joint: two
// entries, requirement first.
TEST_F(Core_GameObjectUtility, AddingAJointAddsTheBodyItNeedsFirst)
{
    GameObject* go = MakeWithTransform("P");
    go->AddComponentInternal(Make<TestQuietComponent>("quiet"));
    TestComponent* listener = Make<TestComponent>("listener");
    go->AddComponentInternal(listener);
    dynamic_array<ComponentToAdd> result(kMemTempAlloc), pending(kMemTempAlloc);
    ASSERT_TRUE(CollectComponentsToAdd(*go, CLASS_HingeJoint2D, nullptr, result, pending, nullptr));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].classID, CLASS_Rigidbody2D);
    EXPECT_EQ(result[1].classID, CLASS_HingeJoint2D);

    // Drops the lines written while the object was being set up, so the two OnDidAddComponent
    // lines counted below belong to the body and the joint alone.
    Journal().clear();
    Component* joint = Add(*go, CLASS_HingeJoint2D);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetClassID(), CLASS_HingeJoint2D);
    EXPECT_EQ(ComponentClassIDs(*go), (std::vector<int32_t>{CLASS_Transform, kTestQuietComponentClassID, kTestComponentClassID,
                                                  CLASS_Rigidbody2D, CLASS_HingeJoint2D}));
    // The others hear of each new component.
    EXPECT_EQ(JournalWith("listener:OnDidAddComponent").size(), 2u);

    // A second joint may be added; the body is not added again.
    ASSERT_NE(Add(*go, CLASS_HingeJoint2D), nullptr);
    EXPECT_EQ(go->CountComponentsOfClass(CLASS_Rigidbody2D), 1);
}

// Every case gets a fresh object named P with one Transform, is brought into the refusing state by
// prepare, and then has to yield the exact text and an unchanged component list.
TEST_F(Core_GameObjectUtility, EveryRefusalNamesItsReasonAndAddsNothing)
{
    struct Case
    {
        const char* what;
        // Runs after the object has its Transform and before the component list is recorded, so
        // components it adds count as part of the state that must survive the refusal.
        std::function<void(GameObject&)> prepare;
        int32_t classID;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"not a component", [](GameObject&) {}, CLASS_GameObject,
         "Can't add component because 'GameObject' is not derived from Component."},
        {"conflicting existing", [this](GameObject& go) { Add(go, CLASS_BoxCollider2D); }, CLASS_Rigidbody,
         "Can't add component 'Rigidbody' to P because it conflicts with the existing 'BoxCollider2D' derived component!"},
        {"one per object", [this](GameObject& go) { Add(go, CLASS_Camera); }, CLASS_Camera,
         "Can't add component 'Camera' to P because such a component is already added to the game object!"},
        {"abstract", [](GameObject&) {}, CLASS_Joint2D,
         "Cannot add component of type 'Joint2D' because it is abstract. Add component of type that is derived from "
         "'Joint2D' instead."},
        {"abstract requirement", [](GameObject&) {}, 169,
         "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game "
         "object 'P' first."},
        {"generated prefab",
         [](GameObject& go) {
             // This case puts both the persistent state and the hide flags in place before the
             // add; the refusal text for generated prefabs is expected for the two together.
             go.SetIsPersistent(true);
             go.SetHideFlags(8);
         },
         CLASS_Camera,
         "Can't add component 'Camera' to P because the game object is a generated prefab and can only be modified "
         "through an AssetPostprocessor."},
        {"being destroyed", [](GameObject& go) { go.WillDestroy(); }, CLASS_Camera,
         "Can't add component to object that is being destroyed."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* go = MakeWithTransform("P");
        c.prepare(*go);
        // Taken after prepare: in the conflict case, for example, it holds Transform and
        // BoxCollider2D, and exactly these two must be there after Rigidbody is refused.
        const std::vector<int32_t> before = ComponentClassIDs(*go);
        std::string error;
        EXPECT_EQ(Add(*go, c.classID, &error), nullptr);
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(ComponentClassIDs(*go), before);
        // Undoes what the generated prefab case set, so that no object is still persistent when
        // the fixture cleans up.
        go->SetIsPersistent(false);
    }
}

TEST_F(Core_GameObjectUtility, SeveralOfAMultipleClassAreAllowedAndNamesResolve)
{
    GameObject* go = MakeWithTransform("P");
    EXPECT_NE(Add(*go, CLASS_AudioSource), nullptr);
    EXPECT_NE(Add(*go, CLASS_AudioSource), nullptr);

    std::string error;
    // The overload taking a name does not go through Add, so the camera is tracked by hand.
    Component* camera = AddComponent(*go, "QuarnEngine.Camera", &error);
    Track(camera);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetClassID(), CLASS_Camera);
    // Two different failures of the name lookup: "Nope" resolves to no class at all, while
    // "GameObject" resolves to a class that is then refused because it is not a component.
    EXPECT_EQ(AddComponent(*go, "Nope", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'Nope' doesn't exist!");
    EXPECT_EQ(AddComponent(*go, "GameObject", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'GameObject' is not derived from Component.");
}

TEST_F(Core_GameObjectUtility, RemovalIsRefusedWhileAnotherComponentDependsOnIt)
{
    GameObject* go = MakeWithTransform("P");
    Component* joint = Add(*go, CLASS_HingeJoint);
    ASSERT_NE(joint, nullptr);
    // The test never asked for the Rigidbody; adding the HingeJoint created it as a requirement,
    // and that same dependency is what blocks its removal.
    Component* body = go->QueryComponentByClass(CLASS_Rigidbody);
    ASSERT_NE(body, nullptr);

    std::string error;
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint depends on it");
    {
        LogCapture log;
        // Goes through the same check as CanRemoveComponent, but the text ends up in the log
        // because this function has no string to fill. The body must still resolve by its ID
        // afterwards.
        DestroyObjectWithChecks(body);
        EXPECT_TRUE(log.Contains("Can't remove Rigidbody because HingeJoint depends on it"));
    }
    EXPECT_EQ(Object::IDToPointer(body->GetInstanceID()), body);

    // With a second body present the first may go.
    RuleComponent<CLASS_Rigidbody>* second = static_cast<RuleComponent<CLASS_Rigidbody>*>(
        ClassRegistry::CreateObject(CLASS_Rigidbody, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    Track(second);
    // Attached directly and not through AddComponent, so the test gets its second Rigidbody
    // without depending on whether the rules would grant one.
    go->AddComponentInternal(second);
    EXPECT_TRUE(CanRemoveComponent(*body, &error));
    // Read before the destruction, since body may not be dereferenced after it.
    const InstanceID bodyID = body->GetInstanceID();
    DestroyObjectWithChecks(body);
    EXPECT_EQ(Object::IDToPointer(bodyID), nullptr);
    // Before the removal the order is Transform 0, first Rigidbody 1, HingeJoint 2, second
    // Rigidbody 3. Taking out index 1 moves the later ones down without reordering them, so the
    // second body ends at 2.
    EXPECT_EQ(go->GetComponentIndex(second), 2);
}

// Goes through the refusals one after another on objects that stay alive. All of them write to one
// log capture, so each check looks for its own full text.
TEST_F(Core_GameObjectUtility, DestroyingRefusesTransformsBlockedCallOutsAndActivation)
{
    TestTransform* transform = nullptr;
    GameObject* go = MakeWithTransform("P", &transform);
    Component* camera = Add(*go, CLASS_Camera);
    LogCapture log;

    DestroyObjectWithChecks(transform);
    EXPECT_TRUE(log.Contains("Can't destroy Transform component of 'P'. If you want to destroy the game object, please "
                             "call 'Destroy' on the game object instead. Destroying the transform component is not "
                             "allowed."));

    GameObject* ui = Make<GameObject>("UI");
    TestRectTransform* rect = Make<TestRectTransform>("UI.T");
    ui->AddComponentInternal(rect);
    // Passing true for force does not lift the protection of a transform, and the text names the
    // actual class, RectTransform, instead of Transform.
    DestroyObjectWithChecks(rect, true);
    EXPECT_TRUE(log.Contains("Can't destroy RectTransform component of 'UI'. If you want to destroy the game object, "
                             "please call 'Destroy' on the game object instead. Destroying the RectTransform component "
                             "is not allowed."));

    // The block takes no object, so it covers whatever is destroyed until it is lifted; it is
    // switched off again before the checks. The component and the game object are refused with
    // different texts.
    SetImmediateDestroyBlocked(true);
    DestroyObjectWithChecks(camera);
    DestroyObjectWithChecks(go);
    SetImmediateDestroyBlocked(false);
    EXPECT_TRUE(log.Contains("Destroying components immediately is not permitted during physics trigger/contact, "
                             "animation event callbacks or OnValidate. You must use Destroy instead."));
    EXPECT_TRUE(log.Contains("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                             "animation event callbacks or OnValidate. You must use Destroy instead."));
    EXPECT_NE(Object::IDToPointer(camera->GetInstanceID()), nullptr);

    // Marks the object as being destroyed without destroying it, which puts the next call in the
    // position of a callback that destroys a component of an object already on its way out.
    go->WillDestroy();
    DestroyObjectWithChecks(camera);
    EXPECT_EQ(log.Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable "
                        "or OnDestroy."),
              1);
    EXPECT_EQ(Object::IDToPointer(transform->GetInstanceID()), transform);
}

TEST_F(Core_GameObjectUtility, HierarchyGoesAwayChildrenFirst)
{
    TestTransform* rootT = nullptr;
    TestTransform* childT = nullptr;
    TestTransform* grandT = nullptr;
    GameObject* root = MakeWithTransform("A", &rootT);
    GameObject* child = MakeWithTransform("B", &childT);
    GameObject* grand = MakeWithTransform("C", &grandT);
    childT->SetParent(rootT);
    grandT->SetParent(childT);
    // The cast holds because the factory registered for Camera builds exactly this type. It is
    // needed to reach the label, which can only be set afterwards since AddComponent creates the
    // object itself.
    RuleComponent<CLASS_Camera>* rootCam = static_cast<RuleComponent<CLASS_Camera>*>(Add(*root, CLASS_Camera));
    RuleComponent<CLASS_Camera>* childCam = static_cast<RuleComponent<CLASS_Camera>*>(Add(*child, CLASS_Camera));
    rootCam->label = "rootCam";
    childCam->label = "childCam";
    grand->SetActive(true);
    child->SetActive(true);
    root->SetActive(true);

    EXPECT_EQ(GetHierarchyPath(grand), "A/B/C");
    // A component has the path of its game object, so the camera on B gives "A/B" and adds no part
    // of its own.
    EXPECT_EQ(GetHierarchyPath(childCam), "A/B");
    EXPECT_EQ(FormatHierarchyPath(grand), "Scene hierarchy path \"A/B/C\"");
    EXPECT_EQ(GetObjectDescription(root), "A (QuarnEngine.GameObject)");
    EXPECT_EQ(GetObjectDescription(nullptr), "null");

    // Collected while the objects still exist. The list mixes game objects, a camera and a
    // Transform from all three levels, so a survivor at any depth is noticed.
    const InstanceID ids[] = {root->GetInstanceID(), child->GetInstanceID(), grand->GetInstanceID(),
                              rootCam->GetInstanceID(), grandT->GetInstanceID()};
    Journal().clear();
    DestroyObjectWithChecks(root);
    for (InstanceID id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // Everything left the active hierarchy before anything was destroyed.
    const std::vector<std::string> lines = Journal();
    // Gives the position of a journal line, or lines.size() when it is absent. That is larger than
    // any real position, so an absent line on the left side of a comparison makes it fail. The
    // three comparisons form a chain from the child's deactivation to the root camera's
    // destructor.
    auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    EXPECT_LT(at("childCam:deactivate(2)"), at("childCam:willDestroy"));
    EXPECT_LT(at("childCam:willDestroy"), at("childCam:dtor"));
    EXPECT_LT(at("childCam:dtor"), at("rootCam:dtor"));
}

TEST_F(Core_GameObjectUtility, DestroyingFromInsideMessagesAndDeactivation)
{
    TestTransform* aT = nullptr;
    TestTransform* bT = nullptr;
    GameObject* a = MakeWithTransform("A", &aT);
    GameObject* b = MakeWithTransform("B", &bT);
    TestComponent* sender = Make<TestComponent>("sender");
    TestComponent* victim = Make<TestComponent>("victim");
    a->AddComponentInternal(sender);
    a->AddComponentInternal(victim);
    TestComponent* inB = Make<TestComponent>("inB");
    b->AddComponentInternal(inB);
    a->SetActive(true);
    b->SetActive(true);
    // Both IDs are saved now because victim and b are destroyed inside the callback below.
    const InstanceID victimID = victim->GetInstanceID();
    const InstanceID bID = b->GetInstanceID();

    // The first receiver destroys the next receiver and another hierarchy.
    // Removal notices reach the sender too; it acts on the first message only.
    bool acted = false;
    sender->onMessage = [&](int, MessageData&) {
        if (acted)
            return;
        // Set before the destructions, not after them: removing the victim sends notices that
        // reach this same callback again while the first call is still running.
        acted = true;
        DestroyObjectWithChecks(victim);
        DestroyObjectWithChecks(b);
    };
    Journal().clear();
    MessageData data;
    // The message is being delivered to A's components when the victim is removed, so the delivery
    // has to cope with a container that shrinks under it. The victim must not receive the message,
    // and only Transform and sender remain.
    a->SendMessageToComponents(kOnTriggerEnter, data);
    EXPECT_EQ(Object::IDToPointer(victimID), nullptr);
    EXPECT_EQ(Object::IDToPointer(bID), nullptr);
    EXPECT_EQ(JournalWith("victim:OnTriggerEnter").size(), 0u);
    EXPECT_EQ(a->GetComponentCount(), 2u);

    // A component that tries to destroy its own game object while it is
    // being deactivated for destruction is refused; the hierarchy still goes.
    TestComponent* selfish = Make<TestComponent>("selfish");
    a->AddComponentInternal(selfish);
    // Runs while the outer call below is deactivating A, so this is a nested request for the same
    // object. It has to be refused exactly once and must not stop the outer destruction.
    selfish->onDeactivate = [&] { DestroyObjectWithChecks(a); };
    const InstanceID aID = a->GetInstanceID();
    LogCapture log;
    DestroyObjectWithChecks(a);
    EXPECT_EQ(log.Count("Cannot destroy GameObject while it is being activated or deactivated."), 1);
    EXPECT_EQ(Object::IDToPointer(aID), nullptr);
}

namespace
{
// What the hierarchy listener of the next test does with the root it is told.
std::function<void(GameObject&)> s_OnHierarchyDestroy;
// Holds names and not pointers, since a root that was told is gone by the time the list is
// compared.
std::vector<std::string> s_ToldRoots;

// A listener is a plain function pointer and cannot carry captures, so the behaviour of the
// current test is reached through the static function object. The name is recorded first because
// the action may destroy the root and also looks at how many roots were told so far.
void TellHierarchyDestroy(GameObject& root)
{
    s_ToldRoots.push_back(root.GetName());
    if (s_OnHierarchyDestroy)
        s_OnHierarchyDestroy(root);
}
}  // namespace

// Runs the same four-object tree through three listeners: one that moves B out, one that does
// nothing and one that destroys the root itself. Destruction of the remaining objects must happen
// once in each case.
TEST_F(Core_GameObjectUtility, AHierarchyListenerHandsChildrenOutBeforeTheRestIsTakenApart)
{
    enum Action
    {
        kHandOutB,
        kKeepAll,
        kDestroyTheRoot,
    };
    for (Action action : {kHandOutB, kKeepAll, kDestroyTheRoot})
    {
        SCOPED_TRACE("action " + std::to_string(action));
        // A holds B (which holds C) and D.
        TestTransform* aT = nullptr;
        TestTransform* bT = nullptr;
        TestTransform* cT = nullptr;
        TestTransform* dT = nullptr;
        GameObject* a = MakeWithTransform("A", &aT);
        GameObject* b = MakeWithTransform("B", &bT);
        GameObject* c = MakeWithTransform("C", &cT);
        GameObject* d = MakeWithTransform("D", &dT);
        bT->SetParent(aT);
        cT->SetParent(bT);
        dT->SetParent(aT);
        TestComponent* inB = Make<TestComponent>("inB");
        TestComponent* inD = Make<TestComponent>("inD");
        b->AddComponentInternal(inB);
        d->AddComponentInternal(inD);
        for (GameObject* go : {c, b, d, a})
            go->SetActive(true);
        const InstanceID aID = a->GetInstanceID();
        const InstanceID bID = b->GetInstanceID();
        const InstanceID cID = c->GetInstanceID();
        const InstanceID dID = d->GetInstanceID();

        s_ToldRoots.clear();
        // Captures locals of this pass of the loop by reference, so it may only be called until
        // the pass ends. The condition on the size of s_ToldRoots lets only the first notice
        // destroy the root; the nested call reports A a second time, finds size 2 and does not
        // recurse further.
        s_OnHierarchyDestroy = [&](GameObject& root) {
            // Nothing of the hierarchy is being deactivated yet.
            EXPECT_FALSE(root.IsActivating());
            EXPECT_TRUE(root.IsActive());
            if (action == kHandOutB)
                bT->SetParent(nullptr);
            else if (action == kDestroyTheRoot && s_ToldRoots.size() == 1)
                DestroyGameObjectHierarchy(root);
        };
        ASSERT_TRUE(AddHierarchyDestroyListener(&TellHierarchyDestroy));
        Journal().clear();
        LogCapture log;
        DestroyObjectWithChecks(a);
        // Removed before the checks, so the later destruction of B in the first case neither adds
        // to s_ToldRoots nor runs the action again.
        RemoveHierarchyDestroyListener(&TellHierarchyDestroy);
        s_OnHierarchyDestroy = nullptr;

        EXPECT_TRUE(log.Messages().empty()) << "no refusal, no second destruction";
        // The nested destruction tells the listener once more.
        EXPECT_EQ(s_ToldRoots, action == kDestroyTheRoot ? (std::vector<std::string>{"A", "A"})
                                                         : (std::vector<std::string>{"A"}));
        EXPECT_EQ(Object::IDToPointer(aID), nullptr);
        EXPECT_EQ(Object::IDToPointer(dID), nullptr);
        // Exactly one line even when the listener destroyed the root: the outer call must notice
        // that the hierarchy is gone and not take it apart again.
        EXPECT_EQ(JournalWith("inD:willDestroy").size(), 1u);
        if (action == kHandOutB)
        {
            // B and its child stayed whole and active: never deactivated.
            ASSERT_EQ(Object::IDToPointer(bID), b);
            ASSERT_EQ(Object::IDToPointer(cID), c);
            EXPECT_EQ(bT->parent, nullptr);
            EXPECT_EQ(cT->parent, bT);
            EXPECT_TRUE(b->IsActive());
            EXPECT_TRUE(JournalWith("inB:").empty());
            // B was only handed out, so it is destroyed here on its own. The two checks that
            // follow then hold for all three actions.
            DestroyObjectWithChecks(b);
        }
        EXPECT_EQ(Object::IDToPointer(bID), nullptr);
        EXPECT_EQ(Object::IDToPointer(cID), nullptr);
    }

    // A removed listener hears nothing.
    s_ToldRoots.clear();
    // The function object is empty at this point, but TellHierarchyDestroy would still record the
    // name if it were called, so an empty list shows that the listener was really removed.
    GameObject* e = MakeWithTransform("E");
    e->SetActive(true);
    DestroyObjectWithChecks(e);
    EXPECT_TRUE(s_ToldRoots.empty());
    EXPECT_FALSE(AddHierarchyDestroyListener(nullptr));
}

// The user data is the vector given to SetBatchDeleteListener; it must outlive the time the
// listener is set.
void CountBatch(int32_t size, void* userData)
{
    static_cast<std::vector<int32_t>*>(userData)->push_back(size);
}

TEST_F(Core_GameObjectUtility, LargeHierarchyIsHandedToTheDeleteThreadInBatches)
{
    TestTransform* rootT = nullptr;
    GameObject* root = MakeWithTransform("root", &rootT);
    // 1 root + 299 children, each a game object and a Transform: 600 objects.
    std::vector<InstanceID> ids{root->GetInstanceID()};
    for (int i = 0; i < 299; ++i)
    {
        TestTransform* t = nullptr;
        GameObject* child = MakeWithTransform("c" + std::to_string(i), &t);
        t->SetParent(rootT);
        ids.push_back(child->GetInstanceID());
        ids.push_back(t->GetInstanceID());
    }
    std::vector<int32_t> batches;
    // Set before the thread starts and before anything is destroyed, so that no batch goes
    // uncounted.
    SetBatchDeleteListener(&CountBatch, &batches);
    StartBatchDeleteThread();
    ASSERT_TRUE(IsBatchDeleteThreadRunning());
    DestroyObjectWithChecks(root);
    // Checked while the thread is still running: an ID has to stop resolving by the time the
    // destroying call returns, whatever is still left for the thread to do.
    for (InstanceID id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // The batch sizes are compared only after the stop. The 600 objects fill two batches of 256,
    // which makes 512, and the remaining 88 form a last, partial batch.
    StopBatchDeleteThread();
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    EXPECT_EQ(batches, (std::vector<int32_t>{256, 256, 88}));
}

TEST_F(Core_GameObjectUtility, QueriesFollowTheHierarchyAndTags)
{
    TestTransform* rootT = nullptr;
    TestTransform* childT = nullptr;
    GameObject* root = MakeWithTransform("A", &rootT);
    GameObject* child = MakeWithTransform("B", &childT);
    childT->SetParent(rootT);
    Component* rootCam = Add(*root, CLASS_Camera);
    Component* childCam = Add(*child, CLASS_Camera);
    child->SetTag(7);
    child->SetActive(true);
    root->SetActive(true);

    dynamic_array<Component*> found(kMemTempAlloc);
    GetComponentsInChildren(*root, false, CLASS_Camera, found);
    ASSERT_EQ(found.size(), 2u);
    // The root's own component comes before those of its children, so callers can rely on the
    // order and not just on the number.
    EXPECT_EQ(found[0], rootCam);
    EXPECT_EQ(found[1], childCam);
    EXPECT_EQ(FindGameObjectWithTag(7), child);
    EXPECT_EQ(FindGameObjectWithTag(9), nullptr);
    // A camera is not a transform, so the result comes from the game object it sits on.
    EXPECT_EQ(GetTransformOf(childCam), childT);

    child->SetActive(false);
    // Cleared before each further query, so that the size reflects one call alone.
    found.clear();
    GetComponentsInChildren(*root, false, CLASS_Camera, found);
    EXPECT_EQ(found.size(), 1u);
    found.clear();
    // The child is still inactive here; including inactive objects brings its camera back and the
    // count goes from 1 to 2.
    GetComponentsInChildren(*root, true, CLASS_Camera, found);
    EXPECT_EQ(found.size(), 2u);
}
}  // namespace

namespace
{
TEST_F(Core_GameObjectUtility, CreatedGameObjectsCarryTheirComponents)
{
    LogCapture log;
    // The unknown name stands last in the list and is logged, while the two before it are still
    // added in the order given. The creating function does not track anything, so the object and
    // its components are tracked afterwards.
    GameObject* player = CreateGameObject("Player", "Transform", "QuarnEngine.Camera", "Missing", nullptr);
    ASSERT_NE(player, nullptr);
    Track(player);
    for (const ComponentPair& pair : player->GetComponentContainer())
        Track(pair.component);
    EXPECT_TRUE(player->IsActive());
    EXPECT_EQ(ComponentClassIDs(*player), (std::vector<int32_t>{CLASS_Transform, CLASS_Camera}));
    EXPECT_EQ(GetObjectDescription(player), "Player (QuarnEngine.GameObject)");
    EXPECT_TRUE(log.Contains("Can't add component because class 'Missing' doesn't exist!"));

    GameObject* hidden = CreateGameObjectWithHideFlags("Hidden", false, 1, "Transform", nullptr);
    ASSERT_NE(hidden, nullptr);
    Track(hidden);
    EXPECT_FALSE(hidden->IsSelfActive());
    EXPECT_EQ(hidden->GetHideFlags(), 1u);
    EXPECT_EQ(hidden->GetComponentCount(), 0u);

    GameObject* unnamed = CreateGameObjectForScript(nullptr);
    ASSERT_NE(unnamed, nullptr);
    Track(unnamed);
    for (const ComponentPair& pair : unnamed->GetComponentContainer())
        Track(pair.component);
    EXPECT_STREQ(unnamed->GetName(), "New Game Object");
    EXPECT_EQ(ComponentClassIDs(*unnamed), (std::vector<int32_t>{CLASS_Transform}));
}
}  // namespace

namespace
{
// Managed classes as the rules see them through the bridge.
struct FakeClass
{
    const char* name;
    const char* nameSpace;
    FakeClass* base;
    // 0 lets the class through. In the cases below -3 leads to the refusal about the file name and
    // -1 to the one about unfinished compilation.
    int32_t checkCode;
    bool hasScript;
    // The class that allows only one instance per object, or null. It is looked up through the
    // base classes, so a derived class does not need to repeat it.
    FakeClass* single;
    std::vector<FakeClass*> required;
};

ScriptingClassPtr AsClass(FakeClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}

FakeClass* AsFake(ScriptingClassPtr klass)
{
    return reinterpret_cast<FakeClass*>(klass);
}

class ScriptRulesBridge : public ExecutionOrderBridge
{
public:
    // Reading through the map's index operator gives a null class for a component that was never
    // bound.
    ScriptingClassPtr GetScriptComponentClass(Object* component) override { return classes[component]; }
    // A script asset here is its class's record (see GetScriptAssetForClass).
    void BindScriptComponent(Object* component, Object* script, ScriptingClassPtr klass) override
    {
        classes[component] = script != nullptr ? reinterpret_cast<ScriptingClassPtr>(script) : klass;
    }
    // The walk starts at the class itself, so a class counts as a subclass of itself, and it ends
    // with false once there is no further base.
    bool ManagedClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        for (FakeClass* c = AsFake(klass); c != nullptr; c = c->base)
        {
            if (c == AsFake(base))
                return true;
        }
        return false;
    }
    const char* ManagedClassGetName(ScriptingClassPtr klass) override { return AsFake(klass)->name; }
    const char* ManagedClassGetNamespace(ScriptingClassPtr klass) override { return AsFake(klass)->nameSpace; }
    Object* GetScriptAssetForClass(ScriptingClassPtr klass) override
    {
        // Any non-null object stands for the script asset; the class is the key.
        return AsFake(klass)->hasScript ? reinterpret_cast<Object*>(klass) : nullptr;
    }
    int32_t GetScriptClassCheckCode(Object* script) override { return reinterpret_cast<FakeClass*>(script)->checkCode; }
    const char* GetScriptAssetName(Object* script) override { return reinterpret_cast<FakeClass*>(script)->name; }
    // Returns the class that carries the restriction and not the one asked about: BigBoss has none
    // of its own, so the walk reaches its base and gives Boss.
    ScriptingClassPtr GetDisallowMultipleClass(ScriptingClassPtr klass) override
    {
        for (FakeClass* c = AsFake(klass); c != nullptr; c = c->base)
        {
            if (c->single != nullptr)
                return AsClass(c->single);
        }
        return nullptr;
    }
    // Writes at most max entries but returns the full number of requirements, so a caller with too
    // small a buffer can tell that some did not fit.
    size_t GetRequiredComponentTypes(ScriptingClassPtr klass, ScriptingClassPtr* out, size_t max) override
    {
        const std::vector<FakeClass*>& required = AsFake(klass)->required;
        for (size_t i = 0; i < required.size() && i < max; ++i)
            out[i] = AsClass(required[i]);
        return required.size();
    }

    std::map<Object*, ScriptingClassPtr> classes;
};

TEST_F(Core_GameObjectUtility, ScriptComponentsFollowTheirScriptsRules)
{
    ScriptRulesBridge bridge;
    SetScriptingBridge(&bridge);

    FakeClass box{"BoxCollider2D", "QuarnEngine", nullptr, 0, false, nullptr, {}};
    // The namespace is in lower case here and in mixed case for box, yet both have to be
    // recognized as engine classes.
    FakeClass body{"Rigidbody", "quarnengine", nullptr, 0, false, nullptr, {}};
    // The box is planned first, so the Rigidbody that follows clashes with a component that is
    // only planned. The expected text therefore does not call the collider existing, and nothing
    // may have been added.
    FakeClass mover{"Mover", "", nullptr, 0, true, nullptr, {&box, &body}};
    FakeClass broken{"Broken", "", nullptr, -3, true, nullptr, {}};
    FakeClass pending{"Pending", "", nullptr, -1, true, nullptr, {}};
    FakeClass boss{"Boss", "", nullptr, 0, true, nullptr, {}};
    // Assigned afterwards because the record points to itself. It applies to BigBoss as well,
    // through the base class.
    boss.single = &boss;
    FakeClass bigBoss{"BigBoss", "", &boss, 0, true, nullptr, {}};
    FakeClass needsBody{"NeedsBody", "", nullptr, 0, true, nullptr, {&body}};

    struct Case
    {
        FakeClass* klass;
        FakeClass* existing;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {&mover, nullptr, "Can't add component 'Rigidbody' to P because it conflicts with the 'Collider2D' derived component!"},
        {&broken, nullptr,
         "Can't add script behaviour Broken. The scripts file name does not match the name of the class defined in the script!"},
        {&pending, nullptr,
         "Script Pending has not finished compilation yet. Please wait until compilation of the script has finished and "
         "try again."},
        {&boss, &boss, "Can't add 'Boss' to P because a 'Boss' is already added to the game object!"},
        {&boss, &bigBoss,
         "Can't add 'Boss' to P because a 'BigBoss' is already added to the game object!\nA GameObject can only contain "
         "one 'Boss' component."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.klass->name);
        GameObject* go = MakeWithTransform("P");
        if (c.existing != nullptr)
            ASSERT_NE(AddComponent(*go, CLASS_MonoBehaviour, AsClass(c.existing), nullptr), nullptr);
        for (const ComponentPair& pair : go->GetComponentContainer())
            Track(pair.component);
        // Includes the script component put there for the Boss cases, which must still be present
        // after the refusal.
        const std::vector<int32_t> before = ComponentClassIDs(*go);
        std::string error;
        EXPECT_EQ(AddComponent(*go, CLASS_MonoBehaviour, AsClass(c.klass), &error), nullptr);
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(ComponentClassIDs(*go), before);
    }

    // A required engine type is added before the script that needs it.
    GameObject* go = MakeWithTransform("Q");
    Component* script = AddComponent(*go, CLASS_MonoBehaviour, AsClass(&needsBody), nullptr);
    for (const ComponentPair& pair : go->GetComponentContainer())
        Track(pair.component);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(ComponentClassIDs(*go), (std::vector<int32_t>{CLASS_Transform, CLASS_Rigidbody, CLASS_MonoBehaviour}));
    // The component's class is found through the binding the bridge recorded when the script
    // component was added.
    EXPECT_TRUE(IsComponentOfManagedType(*script, AsClass(&needsBody)));

    // The bridge above is local to the test, so the fixture's own is put back before it goes out
    // of scope; the teardown that follows must not call into a destroyed object.
    SetScriptingBridge(&m_Bridge);
}
}  // namespace
