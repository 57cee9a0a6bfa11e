/*
 * Turns a managed type into a search rule, walks one game object, its children or its parents, and
 * hands the matches back as one wrapper, a managed array or a refilled managed list.
 * FindComponentsByType classifies the type, gathers plain Component pointers during the walk and
 * asks for their wrappers once the walk has ended. The walks share SearchGameObject, whose true
 * result ends a single search early. FindComponentByTypeFast compares native class IDs directly
 * and passes other types on to the general search.
 */
#include "Runtime/Mono/ComponentSearch.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedExceptionRaise.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
// A managed List`1: the item array, then the count at byte 24 and the
// version after it.
constexpr size_t kListCountOffset = 24;
// The count and the version sit at fixed offsets, four bytes apart, while FillList asks the
// runtime for the offset of the item array.
constexpr size_t kListVersionOffset = 28;

// classID matters for the native kind alone and is -1 for the other two; klass is set for all
// three.
struct SearchRule
{
    ComponentSearchKind kind;
    int32_t classID;
    ManagedClass* klass;
};

bool Matches(const SearchRule& rule, int32_t classID, Component& component)
{
    switch (rule.kind)
    {
        case kSearchNativeClass:
            return ClassRegistry::IsDerivedFrom(classID, rule.classID);
        case kSearchScriptClass:
        {
            // Scripts of different classes share the native MonoBehaviour ID, so the managed class
            // has to decide. The ID check comes first because the cast below is valid for a
            // MonoBehaviour only.
            if (!ClassRegistry::IsDerivedFrom(classID, CLASS_MonoBehaviour))
                return false;
            ManagedClass* scriptClass = static_cast<MonoBehaviour&>(component).GetManagedClass();
            return scriptClass != nullptr && ManagedClassIsSubclassOf(scriptClass, rule.klass);
        }
        case kSearchInterface:
        {
            // A script brings its own managed class; for an engine component the manager maps the
            // native ID to one. Without a manager, or without a class for the ID, managed stays
            // null and the component does not match.
            ManagedClass* managed = nullptr;
            if (ClassRegistry::IsDerivedFrom(classID, CLASS_MonoBehaviour))
                managed = static_cast<MonoBehaviour&>(component).GetManagedClass();
            else if (ScriptingManager* manager = GetScriptingManagerPtr())
                managed = manager->GetManagedClassForType(classID);
            return managed != nullptr && ManagedClassIsSubclassOf(managed, rule.klass);
        }
    }
    return false;
}

// Whether the search may stop (single mode found one).
bool SearchGameObject(const SearchRule& rule, GameObject& gameObject, bool single, dynamic_array<Component*>& found)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (Matches(rule, gameObject.GetComponentClassIDAtIndex(i), component))
        {
            found.push_back(&component);
            if (single)
                return true;
        }
    }
    return false;
}

// Parents come out before their children and siblings in hierarchy order. A true result travels up
// through the recursion and ends the whole walk.
bool SearchChildren(const SearchRule& rule, GameObject& gameObject, const ComponentSearchQuery& query,
                    dynamic_array<Component*>& found)
{
    if (SearchGameObject(rule, gameObject, query.single, found))
        return true;
    TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
    Component* transform = gameObject.GetTransform();
    if (hierarchy == nullptr || transform == nullptr)
        return false;
    const size_t count = hierarchy->GetChildCount(*transform);
    for (size_t i = 0; i < count; ++i)
    {
        Component* child = hierarchy->GetChild(*transform, i);
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        // This tests the child's own flag, not its state in the hierarchy, so the children of an
        // inactive starting object are still visited. A skipped child takes its subtree with it.
        if (childObject == nullptr || (!childObject->IsSelfActive() && !query.includeInactive))
            continue;
        if (SearchChildren(rule, *childObject, query, found))
            return true;
    }
    return false;
}

void SearchParents(const SearchRule& rule, GameObject& gameObject, const ComponentSearchQuery& query,
                   dynamic_array<Component*>& found)
{
    TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
    for (GameObject* current = &gameObject; current != nullptr;)
    {
        // The starting object must pass the same activity test as its ancestors. A skipped object
        // does not end the climb: with A inactive in the chain R, A, A1, a search from A1 passes
        // over A1 and A and still reaches R.
        if ((query.includeInactive || current->IsActive()) && SearchGameObject(rule, *current, query.single, found))
            return;
        Component* transform = current->GetTransform();
        Component* parent = hierarchy != nullptr && transform != nullptr ? hierarchy->GetParent(*transform) : nullptr;
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
}

// The return value is null on every path; the result is the changed list. If the items field is
// not found or the new array cannot be made, the list stays as it was.
ManagedObject* FillList(ManagedObject* list, const dynamic_array<Component*>& found)
{
    const int32_t count = static_cast<int32_t>(found.size());
    ManagedField* itemsField = ManagedGenericListItemsField(ManagedObjectGetClass(list));
    if (itemsField == nullptr)
        return nullptr;
    char* base = reinterpret_cast<char*>(list);
    ManagedArray** items = reinterpret_cast<ManagedArray**>(base + ManagedFieldGetOffset(itemsField));
    // An array that is long enough is kept: 2 matches reuse an array of 5, while 7 matches replace
    // it with one of exactly 7. Old items need no copying, as the loops below write every slot.
    if (*items == nullptr || ManagedArrayLength(*items) < count)
    {
        // The element class of the list's own array, else of the field.
        ManagedClass* elementClass = *items != nullptr ? ManagedClassGetElementClass(ManagedObjectGetClass(*items))
                                                       : ManagedTypeGetElementClass(ManagedFieldGetType(itemsField));
        ManagedArray* replacement = ManagedArrayNew(elementClass, count);
        if (replacement == nullptr)
            return nullptr;
        ManagedStoreReference(reinterpret_cast<ManagedObject**>(items), replacement);
    }
    for (int32_t i = 0; i < count; ++i)
        ManagedArraySetReference(*items, i, ManagedWrapperForObject(found[i]));
    // Slots past the count are cleared, since old references there would keep their objects
    // reachable for the garbage collector.
    for (int32_t i = count; i < ManagedArrayLength(*items); ++i)
        ManagedArraySetReference(*items, i, nullptr);
    *reinterpret_cast<int32_t*>(base + kListCountOffset) = count;
    // Managed enumerators of a List compare this number, so one already under way notices that the
    // contents changed.
    ++*reinterpret_cast<int32_t*>(base + kListVersionOffset);
    return nullptr;
}
}  // namespace

// A registered native ID takes precedence over the interface test. For the other kinds classID
// receives -1, and without a manager no class counts as native.
ComponentSearchKind ClassifySearchType(ManagedClass* klass, int32_t* classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    const int32_t id = manager != nullptr ? manager->GetTypeIDForManagedClass(klass) : -1;
    if (classID != nullptr)
        *classID = id;
    if (id != -1)
        return kSearchNativeClass;
    return ManagedClassIsInterface(klass) ? kSearchInterface : kSearchScriptClass;
}

ManagedObject* FindComponentsByType(const ComponentSearchQuery& query)
{
    ManagedClass* klass = query.type != nullptr ? ManagedTypeObjectGetClass(query.type) : nullptr;
    if (klass == nullptr)
        RaiseArgumentException("Type cannot be null.");
    SearchRule rule;
    rule.klass = klass;
    rule.kind = ClassifySearchType(klass, &rule.classID);

    // The first matches go into a buffer on the stack, so the common search
    // of one object's few components allocates nothing; more spill into a
    // block of the array's own.
    Component* inlineFound[16];
    dynamic_array<Component*> found(kMemTempAlloc);
    found.assign_external(inlineFound, inlineFound + 16);
    found.clear();
    if (query.gameObject != nullptr)
    {
        // Without recursive, neither activity nor direction is looked at. A null game object skips
        // the walks and ends like a search without matches: null, an emptied list or an empty
        // array.
        if (!query.recursive)
            SearchGameObject(rule, *query.gameObject, query.single, found);
        else if (query.direction == 1)
            SearchParents(rule, *query.gameObject, query, found);
        else
            SearchChildren(rule, *query.gameObject, query, found);
    }

    // This is tested before the list, so a query with both single and a list returns the wrapper
    // and leaves the list alone.
    if (query.single)
        return found.empty() ? nullptr : ManagedWrapperForObject(found[0]);
    if (query.resultList != nullptr)
        return FillList(query.resultList, found);
    ManagedClass* elementClass = query.typedArray ? klass : GetCoreManagedClasses().component;
    ManagedArray* array = ManagedArrayNew(elementClass, static_cast<int32_t>(found.size()));
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < found.size(); ++i)
        ManagedArraySetReference(array, static_cast<int32_t>(i), ManagedWrapperForObject(found[i]));
    return array;
}

ManagedObject* FindComponentByTypeFast(GameObject& gameObject, ManagedObject* type)
{
    ManagedClass* klass = type != nullptr ? ManagedTypeObjectGetClass(type) : nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    const int32_t classID = klass != nullptr && manager != nullptr ? manager->GetTypeIDForManagedClass(klass) : -1;
    // -1 covers script classes, interfaces and a null type, for which the general search raises
    // the exception. The query built here asks for the first match on this one object.
    if (classID == -1)
    {
        ComponentSearchQuery query = {&gameObject, type, nullptr, false, true, true, 0, true};
        return FindComponentsByType(query);
    }
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (ClassRegistry::IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), classID))
            return ManagedWrapperForObject(&gameObject.GetComponentAtIndex(i));
    }
    return nullptr;
}
