/*
 * Carries the non-generic operations of game objects and components from managed signatures to the
 * engine's native functions. Convenience overloads fill in missing arguments and call a fuller
 * overload, which ends in one internal call picked by a signature string and a function shape.
 * Most component searches and the tag accessors first fetch the game object and repeat the request
 * there, while messages, tag comparison, the transform and the list search go straight from the
 * component. Construction runs the base Object constructor before the native side is asked to
 * create the game object. No state is kept here.
 */
#include "ScriptingAPI/ManagedGameObject.h"

#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
// The native functions' shapes, as the engine declares them.
typedef void CreateCall(GameObject* self, ManagedString* name);
// Self is typed as the base ManagedObject in the shapes that both classes can share, such as
// FastPathCall, TransformCall and MessageCall. A shape's argument order and widths must match the
// native function, because the call goes through a plain pointer.
typedef Component* TypeCall(ManagedObject* self, System::Type* type);
typedef void FastPathCall(ManagedObject* self, System::Type* type, void* oneFurtherThanResultValue);
typedef Component* InChildrenCall(GameObject* self, System::Type* type, Bool includeInactive);
typedef ManagedArrayOf<Component*>* ComponentsCall(GameObject* self, System::Type* type, Bool typedArray, Bool recursive,
                                                    Bool includeInactive, Bool reverse, ManagedObject* results);
typedef Transform* TransformCall(ManagedObject* self);
typedef int32_t GetIntCall(GameObject* self);
typedef void SetIntCall(GameObject* self, int32_t value);
typedef Bool GetBoolCall(GameObject* self);
typedef void SetBoolCall(GameObject* self, Bool value);
typedef ManagedString* GetTextCall(GameObject* self);
typedef void SetTextCall(GameObject* self, ManagedString* text);
// There is no self argument, since both users of this shape, Find and FindGameObjectWithTag,
// search without a starting object.
typedef GameObject* FindCall(ManagedString* text);
typedef void MessageCall(ManagedObject* self, ManagedString* methodName, ManagedObject* value, SendMessageOptions options);
typedef GameObject* GameObjectCall(Component* self);
typedef Component* ByNameCall(Component* self, ManagedString* type);
typedef void ForListCall(Component* self, System::Type* searchType, ManagedObject* results);
typedef Bool CompareTagCall(Component* self, ManagedString* tag);

// A search's result taken as a Component array: null passes, any other
// array raises InvalidCastException.
ManagedArrayOf<Component*>* AsComponentArray(ManagedArrayOf<Component*>* found)
{
    // Null is tested first so that a null from IsInstance can mean just one thing here: an array
    // of the wrong class. A search without a result is therefore passed on rather than raised as a
    // bad cast.
    if (found != nullptr && mr::IsInstance(found, mr::ArrayClassOf(mr::ClassOf<Component>())) == nullptr)
        mr::RaiseInvalidCast();
    return found;
}

Bool Flag(bool value)
{
    return Bool::From(value);
}
}  // namespace

namespace quarnapi
{
// Shared start of the construction chain: GameObject::Construct and BehaviourConstruct both come
// through here. It adds nothing of a component's own and just runs the base class's part on self.
void ComponentConstruct(ManagedObject* self)
{
    ManagedClass* objectClass = mr::ClassOf<Object>();
    // The class is initialised before its constructor pointer is read and run, so the constructor
    // finds its class ready.
    mr::ClassEnsureInitialized(objectClass);
    // A class without a constructor leaves the pointer null, and then there is nothing to run.
    if (ManagedObjectFunction base = objectClass->constructor)
        base(self);
}

void BehaviourConstruct(ManagedObject* self)
{
    ComponentConstruct(self);
}
}  // namespace quarnapi

// --- GameObject ---

void GameObject::Construct()
{
    // The null name goes on unchanged to the internal call, so what an unnamed object is called is
    // decided natively.
    Construct(nullptr);
}

void GameObject::Construct(ManagedString* name)
{
    // The managed base part comes first, so the native creation on the next line receives an
    // object whose base constructor has already run.
    quarnapi::ComponentConstruct(this);
    Internal_CreateGameObject(this, name);
}

// The object is fully created before the type array is looked at. A null array thus raises after
// the native game object exists, while an empty array gives the same result as the name-only form.
void GameObject::Construct(ManagedString* name, ManagedArrayOf<System::Type*>* componentTypes)
{
    Construct(name);
    mr::CheckNull(componentTypes);
    // Types are added in array order, one internal call per entry, so a type listed twice is
    // requested twice. The entries are passed on without a check here, and the returned components
    // are dropped.
    for (int32_t i = 0; i < componentTypes->length; ++i)
        Internal_AddComponentWithType(componentTypes->Get(i));
}

// The flags read typed array, recursive, include inactive, reverse. The first is false in these
// three Type-based searches, unlike the array-returning generic forms, so the result is checked as
// a Component array instead of being reinterpreted. The null list asks for a returned array.
ManagedArrayOf<Component*>* GameObject::GetComponents(System::Type* type)
{
    return AsComponentArray(GetComponentsInternal(type, Flag(false), Flag(false), Flag(true), Flag(false), nullptr));
}

ManagedArrayOf<Component*>* GameObject::GetComponentsInChildren(System::Type* type, Bool includeInactive)
{
    return AsComponentArray(GetComponentsInternal(type, Flag(false), Flag(true), includeInactive, Flag(false), nullptr));
}

// Differs from the children search just in the last flag: with includeInactive true, the call gets
// (false, true, true, true), where the children search would get (false, true, true, false).
ManagedArrayOf<Component*>* GameObject::GetComponentsInParent(System::Type* type, Bool includeInactive)
{
    return AsComponentArray(GetComponentsInternal(type, Flag(false), Flag(true), includeInactive, Flag(true), nullptr));
}

void GameObject::SendMessage(ManagedString* methodName, ManagedObject* value)
{
    SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
}

void GameObject::SendMessage(ManagedString* methodName, SendMessageOptions options)
{
    SendMessage(methodName, nullptr, options);
}

Component* GameObject::AddComponent(System::Type* componentType)
{
    return Internal_AddComponentWithType(componentType);
}

// The string spells the class, method and managed parameter types, and the second template
// argument gives the C++ shape. Self appears in the shape but not in the string, so a changed
// parameter has to be changed in both places.
void GameObject::Internal_CreateGameObject(GameObject* self, ManagedString* name)
{
    quarnapi::InternalCall<"QuarnEngine.GameObject::Internal_CreateGameObject(QuarnEngine.GameObject,System.String)", CreateCall>()(
        self, name);
}

Component* GameObject::Internal_AddComponentWithType(System::Type* componentType)
{
    return quarnapi::InternalCall<"QuarnEngine.GameObject::Internal_AddComponentWithType(System.Type)", TypeCall>()(this,
                                                                                                                   componentType);
}

Component* GameObject::GetComponent(System::Type* type)
{
    return quarnapi::InternalCall<"QuarnEngine.GameObject::GetComponent(System.Type)", TypeCall>()(this, type);
}

// The answer does not come back as a return value. The pointer must be the address one word past
// the caller's result slot: with 8-byte pointers and a slot at 0x1000, pass 0x1008 and the result
// is written at 0x1000. Callers preset the slot to null, as the generic GetComponent does with its
// ComponentResultRecord.
void GameObject::GetComponentFastPath(System::Type* type, void* oneFurtherThanResultValue)
{
    quarnapi::InternalCall<"QuarnEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)", FastPathCall>()(
        this, type, oneFurtherThanResultValue);
}

Component* GameObject::GetComponentInChildren(System::Type* type, Bool includeInactive)
{
    return quarnapi::InternalCall<"QuarnEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)", InChildrenCall>()(
        this, type, includeInactive);
}

Component* GameObject::GetComponentInParent(System::Type* type)
{
    return quarnapi::InternalCall<"QuarnEngine.GameObject::GetComponentInParent(System.Type)", TypeCall>()(this, type);
}

// The single gateway for the game object's multi-result searches, both the Type-based ones above
// and the generic ones in the header. With a list given, the callers ignore the returned array and
// read the list. The four Bool arguments are easily swapped without a compile error, so keep their
// order in step with ComponentsCall.
ManagedArrayOf<Component*>* GameObject::GetComponentsInternal(System::Type* type, Bool useSearchTypeAsArrayReturnType, Bool recursive,
                                                              Bool includeInactive, Bool reverse, ManagedObject* resultList)
{
    return quarnapi::InternalCall<"QuarnEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
                                  "System.Boolean,System.Boolean,System.Object)",
                                  ComponentsCall>()(this, type, useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse,
                                                    resultList);
}

Transform* GameObject::get_transform()
{
    return quarnapi::InternalCall<"QuarnEngine.GameObject::get_transform()", TransformCall>()(this);
}

int32_t GameObject::get_layer()
{
    return quarnapi::InternalCall<"QuarnEngine.GameObject::get_layer()", GetIntCall>()(this);
}

void GameObject::set_layer(int32_t layer)
{
    quarnapi::InternalCall<"QuarnEngine.GameObject::set_layer(System.Int32)", SetIntCall>()(this, layer);
}

void GameObject::SetActive(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.GameObject::SetActive(System.Boolean)", SetBoolCall>()(this, value);
}

Bool GameObject::get_activeSelf()
{
    return quarnapi::InternalCall<"QuarnEngine.GameObject::get_activeSelf()", GetBoolCall>()(this);
}

// Shares its shape with get_activeSelf, so the signature string alone tells the two queries apart.
Bool GameObject::get_activeInHierarchy()
{
    return quarnapi::InternalCall<"QuarnEngine.GameObject::get_activeInHierarchy()", GetBoolCall>()(this);
}

ManagedString* GameObject::get_tag()
{
    return quarnapi::InternalCall<"QuarnEngine.GameObject::get_tag()", GetTextCall>()(this);
}

void GameObject::set_tag(ManagedString* tag)
{
    quarnapi::InternalCall<"QuarnEngine.GameObject::set_tag(System.String)", SetTextCall>()(this, tag);
}

GameObject* GameObject::FindGameObjectWithTag(ManagedString* tag)
{
    return quarnapi::InternalCall<"QuarnEngine.GameObject::FindGameObjectWithTag(System.String)", FindCall>()(tag);
}

// The shorter SendMessage overloads end here, having filled in a null value or RequireReceiver.
void GameObject::SendMessage(ManagedString* methodName, ManagedObject* value, SendMessageOptions options)
{
    quarnapi::InternalCall<"QuarnEngine.GameObject::SendMessage(System.String,System.Object,QuarnEngine.SendMessageOptions)",
                           MessageCall>()(this, methodName, value, options);
}

GameObject* GameObject::Find(ManagedString* name)
{
    return quarnapi::InternalCall<"QuarnEngine.GameObject::Find(System.String)", FindCall>()(name);
}

// --- Component ---

Component* Component::GetComponent(System::Type* type)
{
    // CheckNull hands back the game object or raises, so the search never runs on null. The
    // generic GetComponent<T> takes the component's own fast path instead and skips this step.
    return mr::CheckNull(get_gameObject())->GetComponent(type);
}

Component* Component::GetComponentInChildren(System::Type* type)
{
    // Inactive objects are left out unless the caller asks for them; the same default holds for
    // the one-argument children and parent array searches below.
    return GetComponentInChildren(type, Flag(false));
}

ManagedArrayOf<Component*>* Component::GetComponentsInChildren(System::Type* type)
{
    return GetComponentsInChildren(type, Flag(false));
}

ManagedArrayOf<Component*>* Component::GetComponentsInChildren(System::Type* type, Bool includeInactive)
{
    return mr::CheckNull(get_gameObject())->GetComponentsInChildren(type, includeInactive);
}

ManagedArrayOf<Component*>* Component::GetComponentsInParent(System::Type* type)
{
    return GetComponentsInParent(type, Flag(false));
}

ManagedArrayOf<Component*>* Component::GetComponentsInParent(System::Type* type, Bool includeInactive)
{
    return mr::CheckNull(get_gameObject())->GetComponentsInParent(type, includeInactive);
}

ManagedArrayOf<Component*>* Component::GetComponents(System::Type* type)
{
    return mr::CheckNull(get_gameObject())->GetComponents(type);
}

// Goes directly from the component, without fetching the game object, so the null check of the
// array-returning overload does not apply here.
void Component::GetComponents(System::Type* type, ManagedObject* results)
{
    GetComponentsForListInternal(type, results);
}

ManagedString* Component::get_tag()
{
    return mr::CheckNull(get_gameObject())->get_tag();
}

void Component::set_tag(ManagedString* tag)
{
    mr::CheckNull(get_gameObject())->set_tag(tag);
}

void Component::SendMessage(ManagedString* methodName, ManagedObject* value)
{
    SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
}
void Component::SendMessage(ManagedString* methodName)
{
    // The three-argument form is named in full, with a null value and the default option, so the
    // shorter overloads do not depend on one another. The upward and broadcast families follow the
    // same pattern.
    SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
}
void Component::SendMessage(ManagedString* methodName, SendMessageOptions options)
{
    SendMessage(methodName, nullptr, options);
}
void Component::SendMessageUpwards(ManagedString* methodName, ManagedObject* value)
{
    SendMessageUpwards(methodName, value, SendMessageOptions::RequireReceiver);
}
void Component::SendMessageUpwards(ManagedString* methodName)
{
    SendMessageUpwards(methodName, nullptr, SendMessageOptions::RequireReceiver);
}
void Component::SendMessageUpwards(ManagedString* methodName, SendMessageOptions options)
{
    SendMessageUpwards(methodName, nullptr, options);
}
void Component::BroadcastMessage(ManagedString* methodName, ManagedObject* value)
{
    BroadcastMessage(methodName, value, SendMessageOptions::RequireReceiver);
}
void Component::BroadcastMessage(ManagedString* methodName)
{
    BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
}
void Component::BroadcastMessage(ManagedString* methodName, SendMessageOptions options)
{
    BroadcastMessage(methodName, nullptr, options);
}

Component* Component::GetComponentInChildren(System::Type* type, Bool includeInactive)
{
    return mr::CheckNull(get_gameObject())->GetComponentInChildren(type, includeInactive);
}

// Takes no includeInactive flag, because the internal call behind it has none.
Component* Component::GetComponentInParent(System::Type* type)
{
    return mr::CheckNull(get_gameObject())->GetComponentInParent(type);
}

Transform* Component::get_transform()
{
    return quarnapi::InternalCall<"QuarnEngine.Component::get_transform()", TransformCall>()(this);
}

// The result is returned unchecked. Methods here that go on to use the game object wrap this call
// in CheckNull, and a new forwarding method needs the same.
GameObject* Component::get_gameObject()
{
    return quarnapi::InternalCall<"QuarnEngine.Component::get_gameObject()", GameObjectCall>()(this);
}

// Follows the same result-slot contract as the game object's version, but is a separate internal
// call with the component as self.
void Component::GetComponentFastPath(System::Type* type, void* oneFurtherThanResultValue)
{
    quarnapi::InternalCall<"QuarnEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)", FastPathCall>()(
        this, type, oneFurtherThanResultValue);
}

// Looks the component up by its type's name, in one internal call from the component. A bare
// nullptr argument would be ambiguous between this overload and the System::Type one.
Component* Component::GetComponent(ManagedString* type)
{
    return quarnapi::InternalCall<"QuarnEngine.Component::GetComponent(System.String)", ByNameCall>()(this, type);
}

// Results arrive solely through resultList. It is passed as a plain object, so the compiler does
// not check its element type against searchType.
void Component::GetComponentsForListInternal(System::Type* searchType, ManagedObject* resultList)
{
    quarnapi::InternalCall<"QuarnEngine.Component::GetComponentsForListInternal(System.Type,System.Object)", ForListCall>()(
        this, searchType, resultList);
}

// Compares inside one native call, whereas get_tag goes through the game object and brings a
// string back.
Bool Component::CompareTag(ManagedString* tag)
{
    return quarnapi::InternalCall<"QuarnEngine.Component::CompareTag(System.String)", CompareTagCall>()(this, tag);
}

void Component::SendMessage(ManagedString* methodName, ManagedObject* value, SendMessageOptions options)
{
    quarnapi::InternalCall<"QuarnEngine.Component::SendMessage(System.String,System.Object,QuarnEngine.SendMessageOptions)",
                           MessageCall>()(this, methodName, value, options);
}

// The three message calls of a component share MessageCall, so a wrong string here would still
// compile and send the message along another route.
void Component::SendMessageUpwards(ManagedString* methodName, ManagedObject* value, SendMessageOptions options)
{
    quarnapi::InternalCall<"QuarnEngine.Component::SendMessageUpwards(System.String,System.Object,QuarnEngine.SendMessageOptions)",
                           MessageCall>()(this, methodName, value, options);
}

void Component::BroadcastMessage(ManagedString* methodName, ManagedObject* value, SendMessageOptions options)
{
    quarnapi::InternalCall<"QuarnEngine.Component::BroadcastMessage(System.String,System.Object,QuarnEngine.SendMessageOptions)",
                           MessageCall>()(this, methodName, value, options);
}
