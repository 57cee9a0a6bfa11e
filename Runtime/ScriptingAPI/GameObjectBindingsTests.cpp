// QuarnEngine.GameObject and QuarnEngine.Component from a script's side,
// through the wrappers: creation, the component searches and their typed
// forms, adding components, tags, layers, active state, finding by name and
// tag, and messages by name, on hierarchies built in code.
#include "Runtime/ScriptingAPI/GameObjectBindings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptingAttributes.h"

namespace qe = QuarnEngine;
using apitest::Journal;
using apitest::MarkedScript;
using apitest::RaisedBy;
using apitest::ReceiverScript;

// --- The journaled test classes ---

namespace
{
// Goes through the script's own wrapper, so it needs a live object: a caller that destroys the
// object has to ask for the name first.
std::string OwnerName(ManagedObject* script)
{
    return mr::StringToUtf8(static_cast<qe::Object*>(script)->get_name());
}

// Adds one line to the shared journal, such as "On.Ping" for Ping on the object On. The tests
// compare whole journals, so both the receivers and their order count.
void Note(ManagedObject* script, const std::string& what)
{
    Journal().push_back(OwnerName(script) + "." + what);
}
}  // namespace

void apitest::ReceiverScript::Ping()
{
    Note(this, "Ping");
}

// Notes its argument in readable form: a string gives its text ("On.Take=gem"), another object the
// name of its class, and null the word "null".
void apitest::ReceiverScript::Take(ManagedObject* value)
{
    std::string text = "null";
    // Compares the class exactly and before the cast, because the cast itself checks nothing.
    if (value != nullptr && value->klass == mr::ClassOf<ManagedString>())
        text = mr::StringToUtf8(static_cast<ManagedString*>(value));
    else if (value != nullptr)
        text = value->klass->name;
    Note(this, "Take=" + text);
}

void apitest::ReceiverScript::Tick()
{
    Note(this, "Tick");
}

void apitest::ReceiverScript::Tock()
{
    Note(this, "Tock");
}

// Each receiver notes the call, but only one on an object named "On" destroys its game object. The
// others let the message go on.
void apitest::ReceiverScript::Vanish()
{
    // Noted before the destruction, as the name is read from the object that is about to go.
    Note(this, "Vanish");
    if (OwnerName(this) == "On")
        qe::Object::DestroyImmediate(get_gameObject(), Bool::From(false));
}

// Moves the object to the top level in the middle of being disabled, but only while the
// ReparentOnDisable flag is set.
void apitest::ReceiverScript::OnDisable()
{
    if (ReparentOnDisable())
        get_transform()->SetParent(nullptr);
}

// Hands over to the ScriptableObject constructor, since this class has nothing of its own to set
// up.
void apitest::NewableSettings::Construct(ManagedObject* self)
{
    quarnapi::ScriptableObjectConstruct(self);
}

// Counts the calls, so a test can tell one Awake from none or from two.
void apitest::NewableSettings::Awake()
{
    ++awakened;
}

QUARN_DEFINE_MANAGED_TYPE(apitest::IMarker)
{
    builder.Name("ApiTests", "IMarker").Interface();
}
QUARN_DEFINE_MANAGED_TYPE(apitest::ReceiverScript)
{
    // The strings are the names that messages look for. A method left out here would not be found
    // by SendMessage, even though the C++ class has it.
    typedef apitest::ReceiverScript R;
    builder.Name("ApiTests", "ReceiverScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Ping", &R::Ping).Method("Take", &R::Take).Method("Tick", &R::Tick).Method("Tock", &R::Tock);
    builder.Method("Vanish", &R::Vanish);
    builder.Method("OnDisable", &R::OnDisable);
}
QUARN_DEFINE_MANAGED_TYPE(apitest::MarkedScript)
{
    // Derived from ReceiverScript and marked with IMarker, so the same component can be found by
    // its own class, by its base class and by an interface.
    builder.Name("ApiTests", "MarkedScript").Base<apitest::ReceiverScript>().Attributes(kTypeAttrPublic).Implements<apitest::IMarker>();
}
QUARN_DEFINE_MANAGED_TYPE(apitest::SingleScript)
{
    builder.Name("ApiTests", "SingleScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // The attribute sits on this class alone. SingleScriptBelow carries none and shows that the
    // rule also reaches derived classes.
    builder.ClassAttribute<qe::SingleInstanceOnlyAttribute>();
}
QUARN_DEFINE_MANAGED_TYPE(apitest::SingleScriptBelow)
{
    builder.Name("ApiTests", "SingleScriptBelow").Base<apitest::SingleScript>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(apitest::NewableSettings)
{
    builder.Name("ApiTests", "NewableSettings").Base<QuarnEngine::ScriptableObject>().Attributes(kTypeAttrPublic);
    builder.Field("awakened", &apitest::NewableSettings::awakened);
    builder.Constructor(&apitest::NewableSettings::Construct);
    builder.Method("Awake", &apitest::NewableSettings::Awake);
}
QUARN_DEFINE_MANAGED_TYPE(apitest::LookalikeTransform)
{
    // Shares only the short name with the engine's Transform: the namespace is ApiTests and the
    // base is Component, so it is no QuarnEngine.Transform.
    builder.Name("ApiTests", "Transform").Base<QuarnEngine::Component>().Attributes(kTypeAttrPublic);
}

// Adds the test classes to an assembly under construction. A class missing here is unknown to the
// managed side, and that includes the two list types which the tests create with mr::New.
void apitest::AddGameObjectTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<IMarker>();
    assembly.Add<ReceiverScript>();
    assembly.Add<MarkedScript>();
    assembly.Add<SingleScript>();
    assembly.Add<SingleScriptBelow>();
    assembly.Add<NewableSettings>();
    assembly.Add<LookalikeTransform>();
    assembly.Add<ComponentList>();
    assembly.Add<MarkedList>();
}

namespace
{
// Adds a tag manager and an empty journal to the common scripting fixture, plus helpers that turn
// search results into owner names so that expectations read as plain lists.
class ScriptingAPI_GameObject : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because Make and the manager context are used right after
        // it.
        apitest::ScriptingAPITest::SetUp();
        m_Tags = Make<TagManager>();
        m_Tags->Reset();
        GetManagerContext().SetManager(ManagerContext::kTagManager, m_Tags);
        // The journal is shared by all tests, so entries of an earlier one would otherwise show up
        // here.
        Journal().clear();
    }

    void TearDown() override
    {
        // The context lets go of the tag manager before the base tears down, so it is not left
        // pointing at an object of a finished test.
        GetManagerContext().SetManager(ManagerContext::kTagManager, nullptr);
        apitest::ScriptingAPITest::TearDown();
    }

    template<class T>
    static System::Type* TypeOf()
    {
        return quarnapi::TypeOf<T>();
    }
    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }
    static qe::GameObject* Managed(GameObject* gameObject) { return static_cast<qe::GameObject*>(WrapperOf(gameObject)); }
    static qe::Component* Managed(Component* component) { return static_cast<qe::Component*>(WrapperOf(component)); }

    // Adds a script through the engine's own path and reports any refusal as a test failure. After
    // a refusal the result is null.
    static MonoBehaviour* AddScriptOf(GameObject& gameObject, ManagedClass* klass)
    {
        std::string error;
        Component* added = AddComponent(gameObject, CLASS_MonoBehaviour, klass, &error);
        EXPECT_TRUE(error.empty()) << error;
        return static_cast<MonoBehaviour*>(added);
    }

    // The names of the game objects that own the components, in order.
    static std::vector<std::string> Owners(ManagedArray* components)
    {
        std::vector<std::string> owners;
        // A null array gives an empty list of names, so a failed search shows up as a mismatch
        // instead of a crash.
        for (int32_t i = 0; components != nullptr && i < mr::ArrayLength(components); ++i)
        {
            Component* native = static_cast<Component*>(ManagedObjectGetNative(ManagedArrayGetReference(components, i)));
            // "?" stands for an entry whose native object is gone or belongs to no game object.
            owners.push_back(native != nullptr && native->GetGameObjectPtr() != nullptr ? native->GetGameObjectPtr()->GetName() : "?");
        }
        return owners;
    }
    // Unlike the array form this one checks nothing: the list and its entries must be present, and
    // each component must be attached to a game object.
    template<class T>
    static std::vector<std::string> Owners(System::Collections::Generic::List<T*>* list)
    {
        std::vector<std::string> owners;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            owners.push_back(static_cast<Component*>(ManagedObjectGetNative(list->get_Item(i)))->GetGameObject().GetName());
        return owners;
    }
    static std::string OwnerOf(ManagedObject* component)
    {
        // A search without a match reads as "null", which the comparison can print beside the
        // expected owner.
        if (component == nullptr)
            return "null";
        return static_cast<Component*>(ManagedObjectGetNative(component))->GetGameObject().GetName();
    }

    // Root (active) with children Off (own flag cleared) and On; Off has
    // OffKid, On has OnKid and OnOff (own flag cleared). Every one carries a
    // MarkedScript.
    void MakeTree()
    {
        // Off is made before On, and this order of children is the order which the depth-first
        // expectations in the tests rely on.
        Transform* root = MakeNode("Root");
        Transform* off = MakeNode("Off", root, false);
        MakeNode("OffKid", off);
        Transform* on = MakeNode("On", root);
        MakeNode("OnKid", on);
        MakeNode("OnOff", on, false);
        // Reaches the grandchildren by index: child 0 of Off is OffKid, children 0 and 1 of On are
        // OnKid and OnOff.
        for (Transform* node : {root, off, &off->GetChild(0), on, &on->GetChild(0), &on->GetChild(1)})
            AddScriptOf(node->GetGameObject(), mr::ClassOf<MarkedScript>());
        m_Root = &root->GetGameObject();
    }
    // Looks up a node by its path below the root, as in "Off/OffKid", and needs MakeTree to have
    // run. A path that leads nowhere gives m_Root, which the destruction test uses to show that On
    // is gone.
    GameObject* Node(const char* name)
    {
        Transform* found = static_cast<Transform*>(m_Root->GetTransform())->FindRelative(name);
        return found != nullptr ? &found->GetGameObject() : m_Root;
    }

    TagManager* m_Tags = nullptr;
    GameObject* m_Root = nullptr;
};
}  // namespace

TEST_F(ScriptingAPI_GameObject, CreatingBindsTheWrapperGivesATransformAndKeepsAnExistingBinding)
{
    // The wrapper starts without a native object; the internal call makes one and binds it.
    qe::GameObject* hero = mr::New<qe::GameObject>();
    qe::GameObject::Internal_CreateGameObject(hero, Text("Hero"));
    GameObject* native = static_cast<GameObject*>(hero->GetNativePointer());
    ASSERT_NE(nullptr, native);
    EXPECT_STREQ("Hero", native->GetName());
    EXPECT_EQ(hero, WrapperOf(native));
    // The transform is there from the start, as the only component and at index 0.
    ASSERT_EQ(1u, native->GetComponentCount());
    EXPECT_EQ(CLASS_Transform, native->GetComponentClassIDAtIndex(0));
    EXPECT_EQ(WrapperOf(&native->GetComponentAtIndex(0)), hero->get_transform());
    EXPECT_TRUE(hero->get_activeSelf().IsTrue());

    qe::GameObject* unnamed = mr::New<qe::GameObject>();
    qe::GameObject::Internal_CreateGameObject(unnamed, nullptr);
    ASSERT_NE(nullptr, unnamed->GetNativePointer());
    EXPECT_EQ("New Game Object", mr::StringToUtf8(unnamed->get_name()));

    // A wrapper that is bound already stays with its object; the new game
    // object is made all the same and gets a wrapper of its own.
    qe::GameObject::Internal_CreateGameObject(hero, Text("Second"));
    EXPECT_EQ(native, hero->GetNativePointer());
    // Found by name, since hero still leads to the first object and the call returns nothing.
    qe::GameObject* second = qe::GameObject::Find(Text("Second"));
    ASSERT_NE(nullptr, second);
    EXPECT_NE(hero, second);

    // These three objects came from the internal call and not from the fixture's own helpers, so
    // the test destroys them itself.
    for (qe::GameObject* made : {hero, unnamed, second})
        DestroyObjectWithChecks(static_cast<::Object*>(made->GetNativePointer()));
}

TEST_F(ScriptingAPI_GameObject, SearchesFollowTheActiveRulesOfTheirDirection)
{
    MakeTree();
    qe::GameObject* root = Managed(m_Root);
    qe::GameObject* on = Managed(Node("On"));
    qe::GameObject* off = Managed(Node("Off"));
    qe::GameObject* offKid = Managed(Node("Off/OffKid"));
    // Fetches the first script on each node, so that some cases can begin from a component and not
    // from a game object.
    qe::Component* onScript = Managed(Node("On")->QueryComponent<MonoBehaviour>());
    qe::Component* offKidScript = Managed(Node("Off/OffKid")->QueryComponent<MonoBehaviour>());

    struct Case
    {
        const char* name;
        std::function<ManagedObject*()> search;
        const char* owner;
    };
    // OffKid has its own flag set but is inactive through its parent Off. The parent searches
    // therefore pass over both OffKid and Off and end at Root, while a search on the object itself
    // ignores the state.
    const std::vector<Case> cases = {
        // The object itself is searched whatever its state.
        {"GetComponent on an inactive object", [&] { return off->GetComponent(TypeOf<MarkedScript>()); }, "Off"},
        {"fast path on an inactive object", [&] { return off->GetComponent<MarkedScript>(); }, "Off"},
        {"fast path by interface", [&] { return offKid->GetComponent<apitest::IMarker>(); }, "OffKid"},
        {"in children of an inactive root, the root itself", [&] { return off->FindComponentInChildren<MarkedScript>(); }, "Off"},
        {"in parents skips objects inactive in the hierarchy", [&] { return offKid->GetComponentInParent(TypeOf<MarkedScript>()); },
         "Root"},
        {"the component's forms go through its game object",
         [&] { return offKidScript->FindComponentInParent<MarkedScript>(); }, "Root"},
        {"the component's children search", [&] { return onScript->FindComponentInChildren<apitest::IMarker>(Bool::From(true)); },
         "On"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The search runs only here, under its trace, so a failure names the case it belongs to.
        EXPECT_EQ(c.owner, OwnerOf(c.search()));
    }

    // A child is entered only when its own flag is set, unless inactive
    // objects are asked for: from Root, Off's subtree is skipped.
    DestroyObjectWithChecks(m_Root->QueryComponent<MonoBehaviour>());
    // With Root's script gone the first child in order is Off. Its flag is cleared, so the search
    // moves on to On.
    EXPECT_EQ("On", OwnerOf(root->FindComponentInChildren<MarkedScript>()));
    // Asking for inactive objects lets the search enter Off, which comes before On.
    EXPECT_EQ("Off", OwnerOf(root->FindComponentInChildren<MarkedScript>(Bool::From(true))));
}

TEST_F(ScriptingAPI_GameObject, EachTypedFormPassesItsSearchFlags)
{
    MakeTree();
    qe::GameObject* root = Managed(m_Root);
    qe::GameObject* on = Managed(Node("On"));
    qe::GameObject* offKid = Managed(Node("Off/OffKid"));
    qe::Component* onTransform = on->get_transform();
    typedef ManagedArrayOf<MarkedScript*>* Found;
    struct Case
    {
        const char* name;
        std::function<Found()> search;
        std::vector<std::string> owners;
    };
    // OnKid appears without OnOff because only OnOff has its own flag cleared. From Root the whole
    // branch of Off is missing, OffKid included, since a child that is not entered hides
    // everything below it. Parent searches list the nearest object first.
    const std::vector<Case> cases = {
        {"GetComponents", [&] { return on->GetComponents<MarkedScript>(); }, {"On"}},
        {"FindComponentsInChildren", [&] { return on->FindComponentsInChildren<MarkedScript>(); }, {"On", "OnKid"}},
        {"FindComponentsInChildren with inactive", [&] { return on->FindComponentsInChildren<MarkedScript>(Bool::From(true)); },
         {"On", "OnKid", "OnOff"}},
        {"FindComponentsInChildren from the root", [&] { return root->FindComponentsInChildren<MarkedScript>(); },
         {"Root", "On", "OnKid"}},
        {"FindComponentsInChildren from the root with inactive",
         [&] { return root->FindComponentsInChildren<MarkedScript>(Bool::From(true)); },
         {"Root", "Off", "OffKid", "On", "OnKid", "OnOff"}},
        {"FindComponentsInParent", [&] { return offKid->FindComponentsInParent<MarkedScript>(); }, {"Root"}},
        {"FindComponentsInParent with inactive", [&] { return offKid->FindComponentsInParent<MarkedScript>(Bool::From(true)); },
         {"OffKid", "Off", "Root"}},
        {"the component's GetComponents", [&] { return onTransform->GetComponents<MarkedScript>(); }, {"On"}},
        {"the component's FindComponentsInChildren", [&] { return onTransform->FindComponentsInChildren<MarkedScript>(); },
         {"On", "OnKid"}},
        {"the component's FindComponentsInParent with inactive",
         [&] { return Managed(Node("Off/OffKid")->GetTransform())->FindComponentsInParent<MarkedScript>(Bool::From(true)); },
         {"OffKid", "Off", "Root"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Found found = c.search();
        ASSERT_NE(nullptr, found);
        // Typed: the array's element class is the searched class.
        EXPECT_EQ(mr::ClassOf<MarkedScript>(), found->klass->elementClass);
        EXPECT_EQ(c.owners, Owners(found));
    }

    // The untyped form (the list forms pass typedArray false): Component[].
    ManagedArrayOf<qe::Component*>* untyped = on->GetComponentsInternal(TypeOf<MarkedScript>(), Bool::From(false), Bool::From(false),
                                                                        Bool::From(true), Bool::From(false), nullptr);
    // The same search with typedArray off gives an array of the base class Component, although its
    // entry is a MarkedScript.
    EXPECT_EQ(mr::ClassOf<qe::Component>(), untyped->klass->elementClass);

    // The list forms fill the caller's list with the same answers.
    apitest::MarkedList* list = mr::New<apitest::MarkedList>();
    // One list serves all four calls and holds 6, 1, 2 and then 1 entries, so each call has to
    // replace what the one before left.
    root->FindComponentsInChildren<MarkedScript>(Bool::From(true), list);
    EXPECT_EQ((std::vector<std::string>{"Root", "Off", "OffKid", "On", "OnKid", "OnOff"}), Owners(list));
    // False asks for the active rule explicitly: OffKid and Off drop out and Root remains.
    offKid->FindComponentsInParent<MarkedScript>(Bool::From(false), list);
    EXPECT_EQ(std::vector<std::string>{"Root"}, Owners(list));
    on->FindComponentsInChildren<MarkedScript>(list);
    EXPECT_EQ((std::vector<std::string>{"On", "OnKid"}), Owners(list));
    on->GetComponents<MarkedScript>(list);
    EXPECT_EQ(std::vector<std::string>{"On"}, Owners(list));
}

TEST_F(ScriptingAPI_GameObject, ListFormsReplaceShortStorageAndClearTheRest)
{
    GameObject* hero = MakeGameObject("Hero");
    // Together with the transform these two scripts make the three matches that the counts below
    // expect.
    AddScriptOf(*hero, mr::ClassOf<MarkedScript>());
    AddScriptOf(*hero, mr::ClassOf<ReceiverScript>());
    qe::Component* transform = Managed(hero->GetTransform());

    apitest::ComponentList* list = mr::New<apitest::ComponentList>();
    // Five entries guarantee storage for at least five, more than the three matches need.
    for (int i = 0; i < 5; ++i)
        list->Add(transform);
    ManagedArrayOf<qe::Component*>* storage = list->items;
    // Kept to show that a fill counts as one change of the list, however many entries it replaces.
    const int32_t version = list->version;
    transform->GetComponents<qe::Component>(list);
    // Long enough: kept, the matches first, the rest cleared.
    EXPECT_EQ(storage, list->items);
    EXPECT_EQ(3, list->get_Count());
    EXPECT_EQ(version + 1, list->version);
    // Runs to the length of the storage and not to the list's count, so old entries beyond the
    // three matches must be null too.
    for (int32_t i = 3; i < mr::ArrayLength(storage); ++i)
        EXPECT_EQ(nullptr, storage->Data()[i]) << i;

    apitest::ComponentList* small = mr::New<apitest::ComponentList>();
    ManagedArrayOf<qe::Component*>* smallStorage =
        static_cast<ManagedArrayOf<qe::Component*>*>(mr::ArrayNew(mr::ClassOf<qe::Component>(), 2));
    // Puts a two-entry array straight into the list. Three matches do not fit, so the fill has to
    // bring new storage.
    small->items = smallStorage;
    Managed(hero)->GetComponents<qe::Component>(small);
    EXPECT_NE(smallStorage, small->items);
    EXPECT_EQ(3, small->get_Count());
    EXPECT_EQ(WrapperOf(hero->GetTransform()), small->get_Item(0));
}

TEST_F(ScriptingAPI_GameObject, TheFastPathWritesItsSlotAndRefusesMissingObjects)
{
    GameObject* hero = MakeGameObject("Hero");
    MonoBehaviour* marked = AddScriptOf(*hero, mr::ClassOf<MarkedScript>());
    qe::GameObject* managedHero = Managed(hero);
    qe::Component* transform = managedHero->get_transform();

    EXPECT_EQ(transform, managedHero->GetComponent<qe::Transform>());
    EXPECT_EQ(transform, transform->GetComponent<qe::Component>());
    // The component is a MarkedScript and is found by its base class and, on the next line, by its
    // interface.
    EXPECT_EQ(WrapperOf(marked), transform->GetComponent<ReceiverScript>());
    EXPECT_EQ(WrapperOf(marked), managedHero->GetComponent<apitest::IMarker>());
    EXPECT_EQ(nullptr, managedHero->GetComponent<qe::Camera>());

    // The call itself writes the slot before the address it is given.
    quarnapi::ComponentResultRecord record{transform, nullptr};
    managedHero->GetComponentFastPath(TypeOf<qe::Camera>(), record.End());
    EXPECT_EQ(nullptr, record.result);
    // The slot holds null from the call before, so the transform seen next can only come from this
    // one.
    managedHero->GetComponentFastPath(TypeOf<qe::Transform>(), record.End());
    EXPECT_EQ(transform, record.result);

    // A destroyed game object, and a component attached to none, write null
    // there before raising an empty NullReferenceException.
    Transform* loose = Make<Transform>();
    qe::Component* looseTransform = Managed(loose);
    GameObject* doomed = MakeGameObject("Doomed");
    // The wrapper is taken while the object still exists. After the destruction it remains as a
    // managed object without a native one.
    qe::GameObject* destroyed = Managed(doomed);
    DestroyObjectWithChecks(doomed);
    const std::vector<std::function<void()>> refused = {
        [&] { destroyed->GetComponentFastPath(TypeOf<qe::Transform>(), record.End()); },
        [&] { looseTransform->GetComponentFastPath(TypeOf<qe::Transform>(), record.End()); },
        [&] { destroyed->GetComponent<qe::Transform>(); },
        [&] { looseTransform->GetComponent<qe::Transform>(); },
    };
    for (size_t i = 0; i < refused.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Refilled before every call, so a null afterwards proves that this call wrote it.
        record.result = transform;
        ManagedObject* raised = RaisedBy(refused[i]);
        EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(raised));
        EXPECT_EQ("", apitest::MessageOf(raised));
        // Only the first two calls use this record. The typed forms are not given it, so for them
        // just the exception is checked.
        if (i < 2)
            EXPECT_EQ(nullptr, record.result);
    }
}

TEST_F(ScriptingAPI_GameObject, AddComponentGivesTheComponentOnlyAsTheTypeAskedFor)
{
    GameObject* hero = MakeGameObject("Hero");
    qe::GameObject* managedHero = Managed(hero);
    ReceiverScript* added = managedHero->AddComponent<ReceiverScript>();
    ASSERT_NE(nullptr, added);
    // One transform plus the new script, which goes to the end of the list at index 1.
    EXPECT_EQ(2u, hero->GetComponentCount());
    EXPECT_EQ(WrapperOf(&hero->GetComponentAtIndex(1)), added);

    // A game object without a transform gets one for ApiTests.Transform (the
    // engine class of that name), which is not the class asked for.
    GameObject* bare = Make<GameObject>();
    bare->SetName("Bare");
    EXPECT_EQ(nullptr, Managed(bare)->AddComponent<apitest::LookalikeTransform>());
    // The component was added even though the typed call gave null: the result is withheld only
    // because it is not of the class asked for.
    ASSERT_EQ(1u, bare->GetComponentCount());
    EXPECT_EQ(CLASS_Transform, bare->GetComponentClassIDAtIndex(0));

    // Refusals are logged and give null.
    LogCapture log;
    EXPECT_EQ(nullptr, managedHero->AddComponent(nullptr));
    EXPECT_EQ(nullptr, managedHero->AddComponent<qe::MonoBehaviour>());
    // One message for each refusal: the null type, and MonoBehaviour itself, which is not accepted
    // as a script to add.
    ASSERT_EQ(2u, log.Size());
    EXPECT_EQ("AddComponent asking for invalid type", log.Messages()[0]);
    DestroyObjectWithChecks(bare);
}

TEST_F(ScriptingAPI_GameObject, TagsAreReadAndSetByTheTagManagersNames)
{
    GameObject* hero = MakeGameObject("Hero");
    GameObject* sleeper = MakeGameObject("Sleeper", nullptr, false);
    qe::GameObject* managedHero = Managed(hero);
    qe::Component* transform = managedHero->get_transform();
    EXPECT_EQ("Untagged", mr::StringToUtf8(managedHero->get_tag()));

    managedHero->set_tag(Text("Player"));
    // The sleeper carries the same tag but is inactive, so the look-up below must answer with the
    // hero.
    Managed(sleeper)->set_tag(Text("Player"));
    // The manager's value for "Player" is 6, stored on the object as a number.
    EXPECT_EQ(6, hero->GetTag());
    EXPECT_EQ("Player", mr::StringToUtf8(managedHero->get_tag()));
    EXPECT_TRUE(transform->CompareTag(Text("Player")).IsTrue());
    // "Finish" is a defined tag that the hero does not carry, so the answer is false. An undefined
    // name raises instead, as the cases below show.
    EXPECT_FALSE(transform->CompareTag(Text("Finish")).IsTrue());
    EXPECT_EQ(managedHero, qe::GameObject::FindGameObjectWithTag(Text("Player")));
    // A defined tag that no active object carries gives null and does not raise.
    EXPECT_EQ(nullptr, qe::GameObject::FindGameObjectWithTag(Text("Respawn")));

    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* exception;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"CompareTag null", [&] { transform->CompareTag(nullptr); }, "NullReferenceException", "Tag: tag name is null."},
        {"CompareTag undefined", [&] { transform->CompareTag(Text("Nope")); }, "QuarnException", "Tag: Nope is not defined."},
        {"set_tag null", [&] { managedHero->set_tag(nullptr); }, "NullReferenceException", "Tag: tag name is null."},
        {"set_tag undefined", [&] { managedHero->set_tag(Text("Nope")); }, "QuarnException", "Tag: Nope is not defined."},
        {"FindGameObjectWithTag null", [&] { qe::GameObject::FindGameObjectWithTag(nullptr); }, "NullReferenceException",
         "Tag: tag name is null."},
        {"FindGameObjectWithTag undefined", [&] { qe::GameObject::FindGameObjectWithTag(Text("")); }, "QuarnException",
         "Tag:  is not defined."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ManagedObject* raised = RaisedBy(c.call);
        EXPECT_EQ(c.exception, apitest::ClassNameOf(raised));
        EXPECT_EQ(c.message, apitest::MessageOf(raised));
    }
    // The refused set_tag calls above must not have changed the stored value.
    EXPECT_EQ(6, hero->GetTag());

    // A tag value the manager has no name for.
    hero->SetTag(4);
    ManagedObject* undefined = RaisedBy([&] { managedHero->get_tag(); });
    EXPECT_EQ("QuarnException", apitest::ClassNameOf(undefined));
    EXPECT_EQ("GameObject has undefined tag!", apitest::MessageOf(undefined));
}

TEST_F(ScriptingAPI_GameObject, TheTagHelperListsTheActiveObjectsOfATagInListOrder)
{
    GameObject* first = MakeGameObject("First");
    GameObject* sleeper = MakeGameObject("Sleeper", nullptr, false);
    GameObject* second = MakeGameObject("Second");
    MakeGameObject("Other")->SetTag(6);
    // Tagged in the order of creation. The sleeper gets the same tag, yet as an inactive object it
    // is not in the list that the helper walks.
    for (GameObject* camera : {first, sleeper, second})
        camera->SetTag(5);
    dynamic_array<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTagID(5, found);
    // First and Second remain: Sleeper is inactive and Other has tag 6. The oldest comes first,
    // because new nodes enter at the head and the walk starts at the far end.
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(first, found[0]);
    EXPECT_EQ(second, found[1]);
    // The single look-up agrees with the first entry of the helper's list.
    EXPECT_EQ(first, FindGameObjectWithTag(5));
}

TEST_F(ScriptingAPI_GameObject, LayersOutsideTheRangeAreRefused)
{
    GameObject* hero = MakeGameObject("Hero");
    qe::GameObject* managedHero = Managed(hero);
    managedHero->set_layer(3);
    EXPECT_EQ(3, managedHero->get_layer());
    EXPECT_EQ(3u, hero->GetLayer());
    LogCapture log;
    // 32 is the first value above the range. -1 becomes 4294967295 when read as unsigned, so the
    // same upper bound refuses it.
    for (int32_t layer : {32, -1})
    {
        SCOPED_TRACE(layer);
        managedHero->set_layer(layer);
        EXPECT_EQ(3, managedHero->get_layer());
    }
    // Two refusals, two equal messages; the valid set_layer(3) came before the capture.
    EXPECT_EQ(std::vector<std::string>(2, "A game object can only be in one layer. The layer needs to be in the range [0...31]"),
              log.Messages());
    EXPECT_EQ(3u, hero->GetLayer());
}

TEST_F(ScriptingAPI_GameObject, ActiveStateFollowsTheOwnFlagAndTheParents)
{
    Transform* root = MakeNode("Root");
    GameObject* child = MakeGameObject("Child", root);
    qe::GameObject* managedRoot = Managed(&root->GetGameObject());
    qe::GameObject* managedChild = Managed(child);
    EXPECT_TRUE(managedChild->get_activeInHierarchy().IsTrue());
    managedRoot->SetActive(Bool::From(false));
    EXPECT_FALSE(managedRoot->get_activeSelf().IsTrue());
    // Switching the parent off leaves the child's own flag alone and changes only its state in the
    // hierarchy.
    EXPECT_TRUE(managedChild->get_activeSelf().IsTrue());
    EXPECT_FALSE(managedChild->get_activeInHierarchy().IsTrue());
    // A managed Bool can hold a byte other than 0 and 1. The value 2 has to count as true.
    managedRoot->SetActive(Bool{2});
    EXPECT_TRUE(managedChild->get_activeInHierarchy().IsTrue());

    // An object being destroyed is not made active again.
    GameObject* doomed = MakeGameObject("Doomed", nullptr, false);
    // Puts the object in the state of being destroyed while it still exists, so the call below
    // reaches it and is refused with a message, not with an exception.
    doomed->WillDestroy();
    LogCapture log;
    Managed(doomed)->SetActive(Bool::From(true));
    EXPECT_FALSE(doomed->IsSelfActive());
    EXPECT_EQ(std::vector<std::string>{"GameObjects can not be made active when they are being destroyed."}, log.Messages());
}

TEST_F(ScriptingAPI_GameObject, FindNamesActiveObjectsByPath)
{
    MakeTree();
    // Trace of the paths: "Root/On/OnKid" is active all the way. A leading slash ties the path to
    // the top level, so "/Root" is found and "/On" is not. Off and OnOff are inactive and give
    // null, and so does a null name, without raising.
    EXPECT_EQ(Managed(Node("On/OnKid")), qe::GameObject::Find(Text("Root/On/OnKid")));
    EXPECT_EQ(Managed(m_Root), qe::GameObject::Find(Text("/Root")));
    EXPECT_EQ(nullptr, qe::GameObject::Find(Text("/On")));
    EXPECT_EQ(nullptr, qe::GameObject::Find(Text("Root/Off")));
    EXPECT_EQ(nullptr, qe::GameObject::Find(Text("OnOff")));
    EXPECT_EQ(nullptr, qe::GameObject::Find(nullptr));
}

TEST_F(ScriptingAPI_GameObject, MessagesReachTheScriptsOfTheirRangeAndMissingReceiversAreSilent)
{
    MakeTree();
    qe::Component* onKidTransform = Managed(Node("On/OnKid")->GetTransform());
    LogCapture log;
    // SendMessage stays on the object itself: On notes the call, its child OnKid does not.
    Managed(Node("On"))->SendMessage(Text("Take"), Text("gem"), qe::SendMessageOptions::RequireReceiver);
    EXPECT_EQ(std::vector<std::string>{"On.Take=gem"}, Journal());
    Journal().clear();
    onKidTransform->SendMessageUpwards(Text("Ping"), nullptr, qe::SendMessageOptions::RequireReceiver);
    // Upwards begins with the object itself and then climbs, nearest parent first.
    EXPECT_EQ((std::vector<std::string>{"OnKid.Ping", "On.Ping", "Root.Ping"}), Journal());
    Journal().clear();
    Managed(m_Root->GetTransform())->BroadcastMessage(Text("Ping"), nullptr, qe::SendMessageOptions::DontRequireReceiver);
    // Objects inactive in the hierarchy hear nothing.
    EXPECT_EQ((std::vector<std::string>{"Root.Ping", "On.Ping", "OnKid.Ping"}), Journal());
    Journal().clear();
    onKidTransform->SendMessage(Text("Take"), mr::StringFromUtf8("x"), qe::SendMessageOptions::DontRequireReceiver);
    EXPECT_EQ(std::vector<std::string>{"OnKid.Take=x"}, Journal());
    Journal().clear();
    // No script has a method of this name. Even with RequireReceiver nothing may reach the log,
    // which the last check confirms for the whole test.
    Managed(Node("On"))->SendMessage(Text("Nobody"), nullptr, qe::SendMessageOptions::RequireReceiver);
    onKidTransform->SendMessage(Text("Nobody"), nullptr, qe::SendMessageOptions::RequireReceiver);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(0u, log.Size()) << (log.Size() != 0 ? log.Messages()[0] : "");
}

TEST_F(ScriptingAPI_GameObject, TheComponentCallsAndAComponentWithoutGameObject)
{
    GameObject* hero = MakeGameObject("Hero");
    MonoBehaviour* receiver = AddScriptOf(*hero, mr::ClassOf<ReceiverScript>());
    qe::Component* transform = Managed(hero->GetTransform());
    EXPECT_EQ(Managed(hero), transform->get_gameObject());
    EXPECT_EQ(transform, Managed(receiver)->get_transform());
    // The search by name takes the bare class name, for an engine class as well as for a script.
    EXPECT_EQ(transform, transform->GetComponent(Text("Transform")));
    EXPECT_EQ(WrapperOf(receiver), transform->GetComponent(Text("ReceiverScript")));
    EXPECT_EQ(nullptr, transform->GetComponent(Text("Camera")));

    // A transform made on its own belongs to no game object. Asking for the game object gives
    // null, while asking for the transform raises a QuarnException with a message of its own.
    qe::Component* loose = Managed(Make<Transform>());
    EXPECT_EQ(nullptr, loose->get_gameObject());
    ManagedObject* noTransform = RaisedBy([&] { loose->get_transform(); });
    EXPECT_EQ("QuarnException", apitest::ClassNameOf(noTransform));
    EXPECT_EQ("The component is not attached to any game object!", apitest::MessageOf(noTransform));

    apitest::ComponentList* list = mr::New<apitest::ComponentList>();
    // These calls raise an empty NullReferenceException for the detached component. Each one is
    // kept as a function beside its name, for the trace.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"GetComponent by name", [&] { loose->GetComponent(Text("Transform")); }},
        {"GetComponentsForListInternal", [&] { loose->GetComponents<qe::Component>(list); }},
        {"CompareTag", [&] { loose->CompareTag(Text("Player")); }},
        {"SendMessage", [&] { loose->SendMessage(Text("Ping"), nullptr, qe::SendMessageOptions::RequireReceiver); }},
        {"SendMessageUpwards", [&] { loose->SendMessageUpwards(Text("Ping"), nullptr, qe::SendMessageOptions::RequireReceiver); }},
        {"BroadcastMessage", [&] { loose->BroadcastMessage(Text("Ping"), nullptr, qe::SendMessageOptions::RequireReceiver); }},
    };
    for (const auto& [name, call] : refused)
    {
        SCOPED_TRACE(name);
        ManagedObject* raised = RaisedBy(call);
        EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(raised));
        EXPECT_EQ("", apitest::MessageOf(raised));
    }
    // The refused call for the list must have left it empty.
    EXPECT_EQ(0, list->get_Count());
    // The managed forms that go through the game object meet a null one.
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(RaisedBy([&] { loose->GetComponents<qe::Component>(); })));
    EXPECT_EQ("NullReferenceException",
              apitest::ClassNameOf(RaisedBy([&] { loose->GetComponentInParent(TypeOf<qe::Component>()); })));
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(RaisedBy([&] { loose->FindComponentsInChildren<qe::Component>(); })));
}

TEST_F(ScriptingAPI_GameObject, TheScriptSidesConstructorsMakeTheObjectBeforeAddingItsComponents)
{
    qe::GameObject* unnamed = mr::New<qe::GameObject>();
    // Creating the wrapper does not run the script-side constructor, so the test calls it
    // separately.
    unnamed->Construct();
    EXPECT_EQ("New Game Object", mr::StringToUtf8(unnamed->get_name()));
    EXPECT_NE(nullptr, unnamed->get_transform());
    // On a game object this getter returns the object itself.
    EXPECT_EQ(unnamed, unnamed->get_gameObject());

    qe::GameObject* rigged = mr::New<qe::GameObject>();
    ManagedArrayOf<System::Type*>* types =
        static_cast<ManagedArrayOf<System::Type*>*>(mr::ArrayNew(mr::ClassOf<System::Type>(), 2));
    types->Set(0, TypeOf<MarkedScript>());
    types->Set(1, TypeOf<ReceiverScript>());
    rigged->Construct(Text("Rigged"), types);
    GameObject* native = static_cast<GameObject*>(rigged->GetNativePointer());
    ASSERT_NE(nullptr, native);
    // The transform and the two scripts make three. The scripts follow in the order of the array,
    // at indexes 1 and 2.
    ASSERT_EQ(3u, native->GetComponentCount());
    EXPECT_EQ(mr::ClassOf<MarkedScript>(), WrapperOf(&native->GetComponentAtIndex(1))->klass);
    EXPECT_EQ(mr::ClassOf<ReceiverScript>(), WrapperOf(&native->GetComponentAtIndex(2))->klass);

    qe::GameObject* halfMade = mr::New<qe::GameObject>();
    // A null type array raises, but only after the game object has been made and bound: the next
    // line still finds it by name.
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(RaisedBy([&] { halfMade->Construct(Text("HalfMade"), nullptr); })));
    EXPECT_EQ(halfMade, qe::GameObject::Find(Text("HalfMade")));
}

TEST_F(ScriptingAPI_GameObject, TheUntypedSearchesGiveComponentArraysAndComponentsForwardThem)
{
    MakeTree();
    qe::GameObject* root = Managed(m_Root);
    ManagedArrayOf<qe::Component*>* none = root->GetComponents(TypeOf<qe::Camera>());
    // No match gives an empty array, not null, so script code can read its length at once.
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0, none->length);
    EXPECT_EQ(mr::ArrayClassOf(mr::ClassOf<qe::Component>()), none->klass);

    // The two answers used below: active drops Off with OffKid under it, and OnOff, while all
    // lists every node depth first.
    const std::vector<std::string> active = {"Root", "On", "OnKid"};
    const std::vector<std::string> all = {"Root", "Off", "OffKid", "On", "OnKid", "OnOff"};
    qe::Component* rootTransform = root->get_transform();
    EXPECT_EQ(active, Owners(root->GetComponentsInChildren(TypeOf<MarkedScript>(), Bool::From(false))));
    EXPECT_EQ(all, Owners(root->GetComponentsInChildren(TypeOf<MarkedScript>(), Bool::From(true))));
    // Without a flag the component's form follows the active rule, the same as passing false.
    EXPECT_EQ(active, Owners(rootTransform->GetComponentsInChildren(TypeOf<MarkedScript>())));
    EXPECT_EQ(all, Owners(rootTransform->GetComponentsInChildren(TypeOf<MarkedScript>(), Bool::From(true))));
    EXPECT_EQ(std::vector<std::string>{"Root"}, Owners(rootTransform->GetComponents(TypeOf<MarkedScript>())));

    qe::Component* onKid = Managed(Node("On/OnKid")->GetTransform());
    // Starts at the object itself and climbs. All three are active in the hierarchy, so nothing is
    // left out.
    EXPECT_EQ((std::vector<std::string>{"OnKid", "On", "Root"}), Owners(onKid->GetComponentsInParent(TypeOf<MarkedScript>())));
    EXPECT_EQ("OnKid", OwnerOf(onKid->GetComponent(TypeOf<MarkedScript>())));
    EXPECT_EQ("On", OwnerOf(Managed(Node("On")->GetTransform())->GetComponentInChildren(TypeOf<MarkedScript>())));

    apitest::ComponentList* list = mr::New<apitest::ComponentList>();
    onKid->GetComponents(TypeOf<MarkedScript>(), list);
    EXPECT_EQ(std::vector<std::string>{"OnKid"}, Owners(list));

    // Setting a tag through a component sets it on its game object, and the getter reads it back
    // the same way.
    onKid->set_tag(Text("Player"));
    EXPECT_EQ("Player", mr::StringToUtf8(onKid->get_tag()));
    qe::Component* loose = Managed(Make<Transform>());
    // Without a game object there is no tag to read or list to search, so the forwarded calls
    // raise.
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(RaisedBy([&] { loose->get_tag(); })));
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(RaisedBy([&] { loose->GetComponents(TypeOf<qe::Component>()); })));
}

TEST_F(ScriptingAPI_GameObject, TheShortMessageFormsPassRequireReceiverAndANullValue)
{
    MakeTree();
    LogCapture log;
    qe::GameObject* on = Managed(Node("On"));
    qe::Component* onKid = Managed(Node("On/OnKid")->GetTransform());
    // Without a value the receivers are called as with a null one: methods
    // without a parameter hear them.
    on->SendMessage(Text("Take"), Text("gem"));
    on->SendMessage(Text("Ping"), qe::SendMessageOptions::DontRequireReceiver);
    onKid->SendMessage(Text("Take"), Text("a"));
    onKid->SendMessage(Text("Ping"));
    onKid->SendMessage(Text("Tick"), qe::SendMessageOptions::DontRequireReceiver);
    // Take and Ping differ in having a parameter, and both arrive through the short forms, with or
    // without a value.
    EXPECT_EQ((std::vector<std::string>{"On.Take=gem", "On.Ping", "OnKid.Take=a", "OnKid.Ping", "OnKid.Tick"}), Journal());
    Journal().clear();
    onKid->SendMessageUpwards(Text("Take"), Text("up"));
    onKid->SendMessageUpwards(Text("Ping"));
    // Each message finishes its climb before the next is sent, so the Take entries all come before
    // the Ping entries.
    EXPECT_EQ((std::vector<std::string>{"OnKid.Take=up", "On.Take=up", "Root.Take=up", "OnKid.Ping", "On.Ping", "Root.Ping"}), Journal());
    Journal().clear();
    qe::Component* onTransform = Managed(Node("On")->GetTransform());
    // Sent from On, the broadcast covers On and OnKid. OnOff is inactive and Root lies above, so
    // neither notes anything.
    onTransform->BroadcastMessage(Text("Take"), Text("down"));
    onTransform->BroadcastMessage(Text("Ping"), qe::SendMessageOptions::DontRequireReceiver);
    // Nobody has no receiver; neither the default options nor an explicit RequireReceiver may
    // produce a log line.
    onTransform->BroadcastMessage(Text("Nobody"));
    onTransform->SendMessageUpwards(Text("Nobody"), qe::SendMessageOptions::RequireReceiver);
    EXPECT_EQ((std::vector<std::string>{"On.Take=down", "OnKid.Take=down", "On.Ping", "OnKid.Ping"}), Journal());
    EXPECT_EQ(0u, log.Size()) << (log.Size() != 0 ? log.Messages()[0] : "");
}

TEST_F(ScriptingAPI_GameObject, TheAttributeHelpersSingleInstanceClassRefusesASecondScriptOfIt)
{
    GameObject* hero = MakeGameObject("Hero");
    AddScriptOf(*hero, mr::ClassOf<apitest::SingleScript>());
    // A script of another class may still join: the rule concerns only SingleScript and the
    // classes below it.
    AddScriptOf(*hero, mr::ClassOf<ReceiverScript>());
    std::string error;
    EXPECT_EQ(nullptr, AddComponent(*hero, CLASS_MonoBehaviour, mr::ClassOf<apitest::SingleScriptBelow>(), &error));
    // The message names the class that was refused and the class that is already there, which are
    // not the same here.
    EXPECT_EQ("Can't add 'SingleScriptBelow' to Hero because a 'SingleScript' is already added to the game object!", error);
    // The transform and the first two scripts; the refused one left nothing behind.
    EXPECT_EQ(3u, hero->GetComponentCount());
}

TEST_F(ScriptingAPI_GameObject, MessagesStopWhenAReceiverDestroysItsGameObject)
{
    MakeTree();
    // On has a second receiver after its first, which destroys On (and OnKid).
    AddScriptOf(*Node("On"), mr::ClassOf<ReceiverScript>());
    qe::Component* onKid = Managed(Node("On/OnKid")->GetTransform());
    // OnKid only notes the call. On's first script notes it and destroys On, so neither On's
    // second script nor Root is reached, although both have the method.
    onKid->SendMessageUpwards(Text("Vanish"));
    EXPECT_EQ((std::vector<std::string>{"OnKid.Vanish", "On.Vanish"}), Journal());
    // Node falls back to the root when a path finds nothing, so this equality means that On no
    // longer exists.
    EXPECT_EQ(m_Root, Node("On"));

    // A new tree is needed, as the first has lost On. From here m_Root is the new root.
    MakeTree();
    AddScriptOf(*Node("On"), mr::ClassOf<ReceiverScript>());
    Journal().clear();
    Managed(m_Root->GetTransform())->BroadcastMessage(Text("Vanish"));
    // Going down, Root comes first and On destroys itself at its first script. Its second script
    // and OnKid, which went with it, add no entries.
    EXPECT_EQ((std::vector<std::string>{"Root.Vanish", "On.Vanish"}), Journal());
    EXPECT_EQ(m_Root, Node("On"));
}
