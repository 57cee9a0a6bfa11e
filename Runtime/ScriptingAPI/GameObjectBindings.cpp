/*
 * Carries script calls on game objects into the engine: the bodies turn managed arguments into
 * native ones, make the engine call and hand back a wrapper, string, number or nothing. The
 * component searches fill a ComponentSearchQuery and pass it to FindComponentsByType, while the
 * fast path skips the query and writes its answer into a slot of the caller. Calls on an instance
 * resolve self first, so a missing object raises before the engine is touched. Nothing is kept
 * here between calls: the state lives in the game objects, the tag manager and the engine's tagged
 * list.
 */
#include "Runtime/ScriptingAPI/GameObjectBindings.h"

#include <string>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
// The numbers travel as a plain int32_t in query.direction, so they have to agree with what the
// component search reads there.
enum SearchDirection : int32_t
{
    kTowardsChildren = 0,
    kTowardsParents = 1,
};

// Builds the query for the look-ups that give one component. With single set and no result list
// the answer is the component's wrapper itself, not an array, so callers return it without a cast.
ComponentSearchQuery SingleSearch(GameObject& gameObject, ManagedObject* type, bool recursive, bool withInactive,
                                  int32_t direction)
{
    ComponentSearchQuery query = {};
    query.gameObject = &gameObject;
    query.type = type;
    query.resultList = nullptr;
    query.recursive = recursive;
    query.single = true;
    query.includeInactive = withInactive;
    query.direction = direction;
    query.typedArray = true;
    return query;
}
}  // namespace

void GameObjectInternalCreateGameObject(ManagedObject* self, ManagedString* name)
{
    // The local keeps the characters alive while c_str() is in use below.
    const std::string text = StringArgument(name);
    // A null name is told apart from an empty one here, because the conversion to std::string
    // alone would lose the difference and with it the default name.
    GameObject* gameObject = CreateGameObjectForScript(IsNullManagedString(name) ? nullptr : text.c_str());
    // A wrapper that stands for another object already keeps it: the new
    // game object gets a wrapper of its own when one is asked for.
    if (gameObject != nullptr && ManagedObjectGetNative(self) == nullptr)
        BindManagedWrapper(self, gameObject);
}

ManagedObject* GameObjectInternalAddComponentWithType(ManagedObject* self, ManagedObject* type)
{
    return AddComponentForScript(RequireNativeObject<GameObject>(self), type);
}

// includeInactive is true, so the object's own state does not matter, and recursive is false, so
// no other object is visited.
ManagedObject* GameObjectGetComponent(ManagedObject* self, ManagedObject* type)
{
    return FindComponentsByType(SingleSearch(RequireNativeObject<GameObject>(self), type, false, true, kTowardsChildren));
}

void GameObjectGetComponentFastPath(ManagedObject* self, ManagedObject* type, void* slotEnd)
{
    // slotEnd points one past the slot: stepping back one pointer gives the place to write.
    ManagedObject** slot = static_cast<ManagedObject**>(slotEnd) - 1;
    GameObject* gameObject = OptionalNativeObject<GameObject>(self);
    if (gameObject == nullptr)
    {
        *slot = nullptr;
        // The raise must leave this function, since the next statement dereferences gameObject.
        RaiseNullReferenceForMissingObject(self);
    }
    *slot = FindComponentByTypeFast(*gameObject, type);
}

ManagedObject* GameObjectGetComponentInChildren(ManagedObject* self, ManagedObject* type, Bool withInactive)
{
    return FindComponentsByType(
        SingleSearch(RequireNativeObject<GameObject>(self), type, true, BoolArgument(withInactive), kTowardsChildren));
}

ManagedObject* GameObjectGetComponentInParent(ManagedObject* self, ManagedObject* type)
{
    return FindComponentsByType(SingleSearch(RequireNativeObject<GameObject>(self), type, true, false, kTowardsParents));
}

ManagedArray* GameObjectGetComponentsInternal(ManagedObject* self, ManagedObject* type, Bool typedArray, Bool recursive,
                                              Bool withInactive, Bool reverse, ManagedObject* results)
{
    ComponentSearchQuery query = {};
    query.gameObject = &RequireNativeObject<GameObject>(self);
    query.type = type;
    query.resultList = results;
    query.recursive = BoolArgument(recursive);
    // With single off the search gives an array or, when a results list is passed, null. The cast
    // to ManagedArray below depends on that.
    query.single = false;
    query.includeInactive = BoolArgument(withInactive);
    query.direction = BoolArgument(reverse) ? kTowardsParents : kTowardsChildren;
    query.typedArray = BoolArgument(typedArray);
    return static_cast<ManagedArray*>(FindComponentsByType(query));
}

ManagedObject* GameObjectGetTransform(ManagedObject* self)
{
    // The transform is taken by position, not by class: whatever sits at index 0 is returned, and
    // an empty component list gives null.
    GameObject& gameObject = RequireNativeObject<GameObject>(self);
    return gameObject.GetComponentCount() != 0 ? ObjectResult(&gameObject.GetComponentAtIndex(0)) : nullptr;
}

int32_t GameObjectGetLayer(ManagedObject* self)
{
    return static_cast<int32_t>(RequireNativeObject<GameObject>(self).GetLayer());
}

void GameObjectSetLayer(ManagedObject* self, int32_t layer)
{
    // Negative layers read as large unsigned ones and are refused with the rest.
    RequireNativeObject<GameObject>(self).SetLayer(static_cast<uint32_t>(layer));
}

void GameObjectSetActive(ManagedObject* self, Bool active)
{
    RequireNativeObject<GameObject>(self).SetActive(BoolArgument(active));
}

Bool GameObjectGetActiveSelf(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<GameObject>(self).IsSelfActive());
}

Bool GameObjectGetActiveInHierarchy(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<GameObject>(self).IsActive());
}

ManagedString* GameObjectGetTag(ManagedObject* self)
{
    GameObject& gameObject = RequireNativeObject<GameObject>(self);
    TagManager* tags = GetTagManagerPtr();
    const char* name = tags != nullptr ? tags->TagToString(gameObject.GetTag()) : "";
    // The null test comes first because the second one reads through the pointer.
    if (name == nullptr || name[0] == '\0')
        RaiseQuarnException("GameObject has undefined tag!");
    return ManagedStringFromUtf8(name);
}

void GameObjectSetTag(ManagedObject* self, ManagedString* tag)
{
    // The object is resolved before the name, so a missing object is reported ahead of a bad tag.
    // A refused name raises before SetTag runs and leaves the old tag in place.
    GameObject& gameObject = RequireNativeObject<GameObject>(self);
    gameObject.SetTag(static_cast<uint16_t>(TagValueForScript(tag)));
}

ManagedObject* GameObjectFindGameObjectWithTag(ManagedString* tag)
{
    const uint16_t value = static_cast<uint16_t>(TagValueForScript(tag));
    return ObjectResult(FindGameObjectWithTag(value));
}

void GameObjectSendMessage(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t options)
{
    (void)options;
    // The converted name is a temporary that lives to the end of the full statement, thus through
    // every script method the message runs.
    GameObject& gameObject = RequireNativeObject<GameObject>(self);
    SendMessageToGameObject(gameObject, StringArgument(methodName).c_str(), value);
}

ManagedObject* GameObjectFind(ManagedString* name)
{
    Transform* found = FindTransformByPath(StringArgument(name).c_str());
    return found != nullptr ? ObjectResult(found->GetGameObjectPtr()) : nullptr;
}

void FindGameObjectsWithTagID(uint16_t tag, dynamic_array<GameObject*>& found)
{
    GameObjectListNode* head = GameObject::GetActiveTaggedList();
    if (head == nullptr)
        return;
    // Newly linked objects enter at the head: the list's order runs from the
    // back, as the tag look-ups walk it.
    for (GameObjectListNode* node = head->prev; node != head; node = node->prev)
    {
        // Nodes without an owner are passed over. The head only marks the end of the ring, and its
        // own owner is never looked at.
        if (node->owner != nullptr && node->owner->GetTag() == tag)
            found.push_back(node->owner);
    }
}
