/*
 * These functions turn a managed component into its native one, step from it to the game object
 * and pass the work to the shared lookup, tag and message helpers. The target is resolved before
 * any string argument is converted, so a bad target is reported first. The functions differ in how
 * they treat a component that has no game object: one getter hands back the null, the other raises
 * its own message, and the rest raise a null reference.
 */
#include "Runtime/ScriptingAPI/ComponentBindings.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
// The game object of a required component that must be attached.
GameObject& RequireGameObjectOf(ManagedObject* self)
{
    // A null or destroyed target raises here, so the null test below is only about a component
    // that is not attached.
    GameObject* gameObject = RequireNativeObject<Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseNullReferenceForMissingObject(self);
    return *gameObject;
}
}  // namespace

ManagedObject* ComponentGetTransform(ManagedObject* self)
{
    GameObject* gameObject = RequireNativeObject<Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseQuarnException("The component is not attached to any game object!");
    // The component at index 0 is taken as the transform without a class check. An empty component
    // list gives null instead of an out-of-range read.
    return gameObject->GetComponentCount() != 0 ? ObjectResult(&gameObject->GetComponentAtIndex(0)) : nullptr;
}

ManagedObject* ComponentGetGameObject(ManagedObject* self)
{
    return ObjectResult(RequireNativeObject<Component>(self).GetGameObjectPtr());
}

void ComponentGetComponentFastPath(ManagedObject* self, ManagedObject* type, void* slotEnd)
{
    // The caller passes the address just past the result slot, so the slot is one pointer lower:
    // with 8-byte pointers an end of 0x1008 gives 0x1000.
    ManagedObject** slot = static_cast<ManagedObject**>(slotEnd) - 1;
    // The optional lookup does not raise, which leaves time to clear the slot first. A missing
    // component and an unattached one then share one null test.
    Component* component = OptionalNativeObject<Component>(self);
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
    {
        *slot = nullptr;
        RaiseNullReferenceForMissingObject(self);
    }
    *slot = FindComponentByTypeFast(*gameObject, type);
}

ManagedObject* ComponentGetComponent(ManagedObject* self, ManagedString* typeName)
{
    GameObject& gameObject = RequireGameObjectOf(self);
    return GetComponentByName(gameObject, StringArgument(typeName).c_str());
}

void ComponentGetComponentsForListInternal(ManagedObject* self, ManagedObject* searchType, ManagedObject* results)
{
    // Value-initialising the query zeroes whatever field is not set below.
    ComponentSearchQuery query = {};
    query.gameObject = &RequireGameObjectOf(self);
    query.type = searchType;
    query.resultList = results;
    query.recursive = false;
    query.single = false;
    query.includeInactive = true;
    query.direction = 0;
    query.typedArray = false;
    FindComponentsByType(query);
}

Bool ComponentCompareTag(ManagedObject* self, ManagedString* tag)
{
    GameObject& gameObject = RequireGameObjectOf(self);
    return BoolResult(TagValueForScript(tag) == static_cast<int32_t>(gameObject.GetTag()));
}

void ComponentSendMessage(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t options)
{
    (void)options;
    GameObject& gameObject = RequireGameObjectOf(self);
    SendMessageToGameObject(gameObject, StringArgument(methodName).c_str(), value);
}

void ComponentSendMessageUpwards(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t options)
{
    (void)options;
    GameObject& gameObject = RequireGameObjectOf(self);
    SendMessageUpwardsFromGameObject(gameObject, StringArgument(methodName).c_str(), value);
}

void ComponentBroadcastMessage(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t options)
{
    (void)options;
    GameObject& gameObject = RequireGameObjectOf(self);
    BroadcastMessageToGameObject(gameObject, StringArgument(methodName).c_str(), value);
}
