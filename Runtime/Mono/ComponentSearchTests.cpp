/*
 * Checks the component search against real script components and small object trees, through the
 * public functions of ComponentSearch.h. Two managed types are defined for it, an interface and a
 * script that implements it, so that the same component can be asked for in several ways. The
 * fixture builds queries and turns result arrays into lists of names, which lets the table-driven
 * tests compare both contents and order. Further tests cover the refused null type, the reuse and
 * replacement of a list's array, and result sets larger than the search's stack buffer.
 */
#include "Runtime/Mono/ComponentSearch.h"

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/Testing/ScriptTestSupport.h"

using namespace scripttest;

// An interface has no native class ID, so a search for it has to go through the managed classes of
// the components.
QUARN_DEFINE_MANAGED_TYPE(scripttest::ISearchMarker)
{
    builder.Name("", "ISearchMarker").Interface();
}
// Deriving from MonoBehaviour and implementing ISearchMarker makes one component a match for the
// script class, the interface and the engine's own bases.
QUARN_DEFINE_MANAGED_TYPE(scripttest::MarkedScript)
{
    builder.Name("", "MarkedScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic).Implements<ISearchMarker>();
}

namespace
{
typedef System::Collections::Generic::List<QuarnEngine::Component*> ComponentList;

class Mono_ComponentSearch : public ScriptComponentTest
{
protected:
    template<class T>
    static ManagedObject* TypeOf()
    {
        return ManagedClassGetTypeObject(mr::ClassOf<T>());
    }

    // The empty braces clear the remaining fields, so a query starts as a plain search of one
    // object for all matches into a new array of Component. Tests then set just the fields they
    // are about.
    ComponentSearchQuery Query(GameObject* gameObject, ManagedObject* type)
    {
        ComponentSearchQuery query = {};
        query.gameObject = gameObject;
        query.type = type;
        return query;
    }

    // The names of the native objects of a managed array's elements.
    static std::vector<std::string> NamesIn(ManagedObject* result)
    {
        // A null array gives an empty vector, the same as an array of length 0, so tests that must
        // tell them apart check the pointer first. Null elements appear as "null", which makes
        // cleared list slots visible.
        std::vector<std::string> names;
        ManagedArray* array = static_cast<ManagedArray*>(result);
        for (int32_t i = 0; array != nullptr && i < ManagedArrayLength(array); ++i)
        {
            ManagedObject* element = ManagedArrayGetReference(array, i);
            Object* native = element != nullptr ? static_cast<Object*>(ManagedObjectGetNative(element)) : nullptr;
            // This is the native class name, so scripts of different managed classes both read
            // "MonoBehaviour".
            names.push_back(native == nullptr ? "null" : native->GetClassName());
        }
        return names;
    }

    // root (R) with children A and B; A has the child A1; each carries a
    // MarkedScript.
    void MakeTree()
    {
        for (const char* name : {"R", "A", "B", "A1"})
        {
            GameObject* gameObject = MakeGameObject(name, false);
            m_Tree[name] = gameObject;
            m_Marked[name] = AddScript(*gameObject, mr::ClassOf<MarkedScript>());
        }
        // A is attached before B, and the expected depth-first order R, A, A1, B relies on that
        // sibling order.
        TransformOf("A")->SetParent(TransformOf("R"));
        TransformOf("B")->SetParent(TransformOf("R"));
        TransformOf("A1")->SetParent(TransformOf("A"));
        // The root is switched on last. An object is active in the hierarchy only when its
        // ancestors are too, so the tree becomes active as a whole once R is set.
        for (const char* name : {"A1", "B", "A", "R"})
            m_Tree[name]->SetActive(true);
    }
    gotest::TestTransform* TransformOf(const char* name)
    {
        return static_cast<gotest::TestTransform*>(m_Tree[name]->GetTransform());
    }
    // Unlike NamesIn, this expects every element to be a live component, so it suits fresh result
    // arrays but not a list's array with cleared slots.
    std::vector<std::string> Owners(ManagedObject* result)
    {
        std::vector<std::string> owners;
        ManagedArray* array = static_cast<ManagedArray*>(result);
        for (int32_t i = 0; array != nullptr && i < ManagedArrayLength(array); ++i)
        {
            Component* component = static_cast<Component*>(ManagedObjectGetNative(ManagedArrayGetReference(array, i)));
            owners.push_back(component->GetGameObjectPtr()->GetName());
        }
        return owners;
    }

    // Both maps use the object names as keys: one gives the object to start from, the other the
    // script a single search should return.
    std::map<std::string, GameObject*> m_Tree;
    std::map<std::string, MonoBehaviour*> m_Marked;
};

TEST_F(Mono_ComponentSearch, EachKindOfTypeMatchesItsComponents)
{
    GameObject* gameObject = MakeGameObject("G");
    MonoBehaviour* order = AddScript(*gameObject, mr::ClassOf<OrderScript>());
    MonoBehaviour* marked = AddScript(*gameObject, mr::ClassOf<MarkedScript>());
    struct Case
    {
        // first is the native object expected in single mode, null for no match; all holds the
        // native class names expected in all mode, in component order.
        const char* name;
        ManagedObject* type;
        ComponentSearchKind kind;
        Object* first;
        std::vector<std::string> all;
    };
    // The scripts are added as OrderScript, then MarkedScript, after the object's Transform. A
    // search for Component therefore yields three matches with the Transform first, one for
    // MonoBehaviour yields two with the OrderScript first, and one for the interface finds the
    // MarkedScript alone.
    const std::vector<Case> cases = {
        {"interface", TypeOf<ISearchMarker>(), kSearchInterface, marked, {"MonoBehaviour"}},
        {"script class", TypeOf<MarkedScript>(), kSearchScriptClass, marked, {"MonoBehaviour"}},
        {"a script base", TypeOf<OrderScript>(), kSearchScriptClass, order, {"MonoBehaviour"}},
        {"the engine's MonoBehaviour", TypeOf<QuarnEngine::MonoBehaviour>(), kSearchNativeClass, order,
         {"MonoBehaviour", "MonoBehaviour"}},
        {"the engine's Component", TypeOf<QuarnEngine::Component>(), kSearchNativeClass, gameObject->GetTransform(),
         {"Transform", "MonoBehaviour", "MonoBehaviour"}},
        {"Transform", TypeOf<QuarnEngine::Transform>(), kSearchNativeClass, gameObject->GetTransform(), {"Transform"}},
        {"nothing matches", TypeOf<StateScript>(), kSearchScriptClass, nullptr, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Passing null for the ID is allowed when the caller wants the kind alone.
        EXPECT_EQ(c.kind, ClassifySearchType(ManagedTypeObjectGetClass(c.type), nullptr));
        ComponentSearchQuery query = Query(gameObject, c.type);
        query.single = true;
        ManagedObject* one = FindComponentsByType(query);
        EXPECT_EQ(c.first, one != nullptr ? ManagedObjectGetNative(one) : nullptr);
        // Equal pointers are expected here, so both routes must return the very same wrapper and
        // not merely wrappers of the same component.
        if (c.kind == kSearchNativeClass)
            EXPECT_EQ(one, FindComponentByTypeFast(*gameObject, c.type));
        query.single = false;
        ManagedObject* all = FindComponentsByType(query);
        // A search without matches must still give an array, of length 0, and not null.
        ASSERT_NE(nullptr, all);
        EXPECT_EQ(c.all, NamesIn(all));
        EXPECT_EQ(mr::ClassOf<QuarnEngine::Component>(), ManagedClassGetElementClass(ManagedObjectGetClass(all)));
        // With typedArray the element class is the requested type itself, also for the interface
        // and for the case without matches.
        query.typedArray = true;
        EXPECT_EQ(ManagedTypeObjectGetClass(c.type), ManagedClassGetElementClass(ManagedObjectGetClass(FindComponentsByType(query))));
    }
}

TEST_F(Mono_ComponentSearch, ANullTypeRaisesArgumentException)
{
    GameObject* gameObject = MakeGameObject("G");
    ComponentSearchQuery query = Query(gameObject, nullptr);
    // The query has a valid game object, so the null type alone is what raises the exception.
    ManagedObject* raised = monotest::RaisedBy([&] { FindComponentsByType(query); });
    ASSERT_NE(nullptr, raised);
    EXPECT_STREQ("ArgumentException", ManagedClassGetName(ManagedObjectGetClass(raised)));
    EXPECT_EQ("Type cannot be null.", mr::StringToUtf8(mr::ExceptionGetMessage(raised)));
}

TEST_F(Mono_ComponentSearch, TheWalksFollowTheActivityRules)
{
    MakeTree();
    ManagedObject* type = TypeOf<ISearchMarker>();
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        const char* from;
        bool recursive;
        int32_t direction;
        bool includeInactive;
        std::vector<std::string> expected;
    };
    // With A switched off, A1 keeps its own flag but is inactive in the hierarchy. That is why the
    // climb from A1 returns R alone, while the walk down from an inactive R still returns all four
    // objects.
    const std::vector<Case> cases = {
        {"children, depth first", [] {}, "R", true, 0, false, {"R", "A", "A1", "B"}},
        {"children: a child with its own flag clear is skipped with its subtree",
         [&] { m_Tree["A"]->SetActive(false); }, "R", true, 0, false, {"R", "B"}},
        {"children with include inactive", [&] { m_Tree["A"]->SetActive(false); }, "R", true, 0, true, {"R", "A", "A1", "B"}},
        {"children: an inactive root is searched", [&] { m_Tree["R"]->SetActive(false); }, "R", true, 0, false,
         {"R", "A", "A1", "B"}},
        {"not recursive: an inactive game object is searched", [&] { m_Tree["R"]->SetActive(false); }, "A1", false, 0, false,
         {"A1"}},
        {"parents, nearest first", [] {}, "A1", true, 1, false, {"A1", "A", "R"}},
        {"parents: inactive ones are skipped and the climb goes on", [&] { m_Tree["A"]->SetActive(false); }, "A1", true, 1,
         false, {"R"}},
        {"parents with include inactive", [&] { m_Tree["A"]->SetActive(false); }, "A1", true, 1, true, {"A1", "A", "R"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The arrange steps switch objects off in the one shared tree, so each case first restores
        // the full active state.
        for (const char* name : {"A1", "B", "A", "R"})
            m_Tree[name]->SetActive(true);
        c.arrange();
        ComponentSearchQuery query = Query(m_Tree[c.from], type);
        query.recursive = c.recursive;
        query.direction = c.direction;
        query.includeInactive = c.includeInactive;
        EXPECT_EQ(c.expected, Owners(FindComponentsByType(query)));
        // The same walk in single mode must stop at the first entry of the expected order.
        query.single = true;
        ManagedObject* first = FindComponentsByType(query);
        EXPECT_EQ(c.expected.empty() ? nullptr : m_Marked[c.expected[0]],
                  first != nullptr ? ManagedObjectGetNative(first) : nullptr);
    }
}

TEST_F(Mono_ComponentSearch, AListIsFilledInPlaceOrGetsALargerArray)
{
    MakeTree();
    ComponentList* list = mr::New<ComponentList>();
    // Five items in an array of exactly five.
    list->items = reinterpret_cast<ManagedArrayOf<QuarnEngine::Component*>*>(
        ManagedArrayNew(mr::ClassOf<QuarnEngine::Component>(), 5));
    // The old items are Transforms, so a slot that was not cleared would show up as "Transform" in
    // the names compared below.
    for (int32_t i = 0; i < 5; ++i)
        ManagedArraySetReference(list->items, i, ManagedWrapperForObject(m_Tree["B"]->GetTransform()));
    list->size = 5;
    ManagedArray* items = list->items;
    const int32_t version = list->version;

    // The walk from A finds the scripts of A and A1. Two matches fit into the five slots, so the
    // array stays the same object, two slots are filled and three become null.
    ComponentSearchQuery query = Query(m_Tree["A"], TypeOf<ISearchMarker>());
    query.recursive = true;
    query.resultList = list;
    EXPECT_EQ(nullptr, FindComponentsByType(query));
    EXPECT_EQ(2, list->size);
    EXPECT_EQ(version + 1, list->version);
    EXPECT_EQ(items, list->items);
    EXPECT_EQ(std::vector<std::string>({"MonoBehaviour", "MonoBehaviour", "null", "null", "null"}),
              NamesIn(list->items));

    // 7 matches: a new array of exactly 7.
    for (const char* name : {"A", "A1", "B"})
        AddScript(*m_Tree[name], mr::ClassOf<MarkedScript>());
    // The tree began with four scripts and three were added, so the walk from R finds 7, more than
    // the 5 slots of the old array.
    query.gameObject = m_Tree["R"];
    FindComponentsByType(query);
    EXPECT_EQ(7, list->size);
    EXPECT_EQ(7, ManagedArrayLength(list->items));
    EXPECT_NE(items, list->items);

    // No match: an empty list, and an empty array without one.
    query.type = TypeOf<StateScript>();
    FindComponentsByType(query);
    EXPECT_EQ(0, list->size);
    query.resultList = nullptr;
    EXPECT_EQ(0, ManagedArrayLength(static_cast<ManagedArray*>(FindComponentsByType(query))));
}
}  // namespace

namespace
{
// More matches than the search keeps on the stack: all of them, in component
// order, whether into an array or a list.
TEST_F(Mono_ComponentSearch, ManyMatchesOnOneObjectAllComeBackInOrder)
{
    GameObject* holder = MakeGameObject("Many", false);
    std::vector<MonoBehaviour*> scripts;
    // 40 matches exceed the 16 that fit into the search's stack buffer, so the gathered pointers
    // have to survive the move into a larger block.
    for (int i = 0; i < 40; ++i)
        scripts.push_back(AddScript(*holder, mr::ClassOf<MarkedScript>()));
    holder->SetActive(true);
    ManagedArray* array = static_cast<ManagedArray*>(FindComponentsByType(Query(holder, TypeOf<MarkedScript>())));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(ManagedArrayLength(array), 40);
    for (int32_t i = 0; i < 40; ++i)
        EXPECT_EQ(ManagedObjectGetNative(ManagedArrayGetReference(array, i)), scripts[i]) << i;

    ComponentList* list = mr::New<ComponentList>();
    ComponentSearchQuery query = Query(holder, TypeOf<MarkedScript>());
    query.resultList = list;
    FindComponentsByType(query);
    ASSERT_EQ(list->size, 40);
    // The last element is the one to check, as it lies well past the first 16 and shows that the
    // order held to the end.
    EXPECT_EQ(ManagedObjectGetNative(ManagedArrayGetReference(list->items, 39)), scripts[39]);
}
}  // namespace
