// The typed generic forms of QuarnEngine.GameObject and
// QuarnEngine.Component, over their internal calls (CoreClasses.h). T is
// the component class or interface asked for; typeof(T) is the type object
// each call passes.
//
//   GetComponent<T>                 the fast path: the call writes its answer
//                                   into the caller's result slot (the first
//                                   word of a two-word record whose second word
//                                   is the address passed), so no cast and no
//                                   array are needed
//   AddComponent<T>                 the added component when it is a T, else null
//   FindComponentInChildren<T>, FindComponentInParent<T>
//                                   the single searches, cast to T
//   GetComponents<T>, FindComponentsInChildren<T>, FindComponentsInParent<T>
//                                   GetComponentsInternal with (typedArray,
//                                   recursive, includeInactive, reverse):
//                                     GetComponents            (true, false, true, false)
//                                     GetComponents(list)      (false, false, true, false)
//                                     FindComponentsInChildren (true, true, inactive, false)
//                                     FindComponentsInParent   (true, true, inactive, true)
//                                   the list forms fill the caller's list (its
//                                   count set, its version raised) and return
//                                   nothing; the others give a new array of T.
//                                   Without includeInactive it is false.
//
// The component's forms that need its game object raise
// NullReferenceException when it has none.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/EngineObject.h"

namespace quarnapi
{
// The caller's record of a fast-path call: the result slot, then the word
// whose address the internal call receives.
struct ComponentResultRecord
{
    ManagedObject* result;
    void* oneFurther;

    void* End() { return reinterpret_cast<char*>(this) + sizeof(ManagedObject*); }
};

// The constructors of Component and Behaviour (Behaviour's runs
// Component's): QuarnEngine.Object's class initialised and its constructor
// run. GameObject's constructors begin the same way.
void ComponentConstruct(ManagedObject* self);
void BehaviourConstruct(ManagedObject* self);

// The result of a typed search (its element class is T's) as an array of T.
template<class T>
inline ManagedArrayOf<T*>* AsArrayOf(ManagedArrayOf<QuarnEngine::Component*>* found)
{
    return reinterpret_cast<ManagedArrayOf<T*>*>(found);
}
}

namespace QuarnEngine
{
// --- GameObject ---

template<class T>
T* GameObject::GetComponent()
{
    quarnapi::ComponentResultRecord record{nullptr, nullptr};
    GetComponentFastPath(quarnapi::TypeOf<T>(), record.End());
    return static_cast<T*>(record.result);
}

template<class T>
T* GameObject::AddComponent()
{
    Component* added = AddComponent(quarnapi::TypeOf<T>());
    return quarnapi::CastEngineObject<T>(mr::IsInstance(added, mr::ClassOf<T>()));
}

template<class T>
T* GameObject::FindComponentInChildren()
{
    return FindComponentInChildren<T>(Bool::From(false));
}

template<class T>
T* GameObject::FindComponentInChildren(Bool includeInactive)
{
    return quarnapi::CastEngineObject<T>(GetComponentInChildren(quarnapi::TypeOf<T>(), includeInactive));
}

template<class T>
ManagedArrayOf<T*>* GameObject::GetComponents()
{
    return quarnapi::AsArrayOf<T>(GetComponentsInternal(quarnapi::TypeOf<T>(), Bool::From(true), Bool::From(false),
                                                        Bool::From(true), Bool::From(false), nullptr));
}

template<class T>
void GameObject::GetComponents(System::Collections::Generic::List<T*>* results)
{
    GetComponentsInternal(quarnapi::TypeOf<T>(), Bool::From(false), Bool::From(false), Bool::From(true), Bool::From(false),
                          results);
}

template<class T>
ManagedArrayOf<T*>* GameObject::FindComponentsInChildren()
{
    return FindComponentsInChildren<T>(Bool::From(false));
}

template<class T>
ManagedArrayOf<T*>* GameObject::FindComponentsInChildren(Bool includeInactive)
{
    return quarnapi::AsArrayOf<T>(
        GetComponentsInternal(quarnapi::TypeOf<T>(), Bool::From(true), Bool::From(true), includeInactive, Bool::From(false), nullptr));
}

template<class T>
void GameObject::FindComponentsInChildren(System::Collections::Generic::List<T*>* results)
{
    FindComponentsInChildren<T>(Bool::From(false), results);
}

template<class T>
void GameObject::FindComponentsInChildren(Bool includeInactive, System::Collections::Generic::List<T*>* results)
{
    GetComponentsInternal(quarnapi::TypeOf<T>(), Bool::From(true), Bool::From(true), includeInactive, Bool::From(false), results);
}

template<class T>
ManagedArrayOf<T*>* GameObject::FindComponentsInParent()
{
    return FindComponentsInParent<T>(Bool::From(false));
}

template<class T>
ManagedArrayOf<T*>* GameObject::FindComponentsInParent(Bool includeInactive)
{
    return quarnapi::AsArrayOf<T>(
        GetComponentsInternal(quarnapi::TypeOf<T>(), Bool::From(true), Bool::From(true), includeInactive, Bool::From(true), nullptr));
}

template<class T>
void GameObject::FindComponentsInParent(Bool includeInactive, System::Collections::Generic::List<T*>* results)
{
    GetComponentsInternal(quarnapi::TypeOf<T>(), Bool::From(true), Bool::From(true), includeInactive, Bool::From(true), results);
}

// --- Component ---

template<class T>
T* Component::GetComponent()
{
    quarnapi::ComponentResultRecord record{nullptr, nullptr};
    GetComponentFastPath(quarnapi::TypeOf<T>(), record.End());
    return static_cast<T*>(record.result);
}

template<class T>
T* Component::FindComponentInChildren()
{
    return FindComponentInChildren<T>(Bool::From(false));
}

template<class T>
T* Component::FindComponentInChildren(Bool includeInactive)
{
    return quarnapi::CastEngineObject<T>(GetComponentInChildren(quarnapi::TypeOf<T>(), includeInactive));
}

template<class T>
T* Component::FindComponentInParent()
{
    return quarnapi::CastEngineObject<T>(GetComponentInParent(quarnapi::TypeOf<T>()));
}

template<class T>
void Component::GetComponents(System::Collections::Generic::List<T*>* results)
{
    GetComponentsForListInternal(quarnapi::TypeOf<T>(), results);
}

template<class T>
ManagedArrayOf<T*>* Component::GetComponents()
{
    return mr::CheckNull(get_gameObject())->template GetComponents<T>();
}

template<class T>
ManagedArrayOf<T*>* Component::FindComponentsInChildren()
{
    return FindComponentsInChildren<T>(Bool::From(false));
}

template<class T>
ManagedArrayOf<T*>* Component::FindComponentsInChildren(Bool includeInactive)
{
    return mr::CheckNull(get_gameObject())->template FindComponentsInChildren<T>(includeInactive);
}

template<class T>
void Component::FindComponentsInChildren(Bool includeInactive, System::Collections::Generic::List<T*>* results)
{
    mr::CheckNull(get_gameObject())->template FindComponentsInChildren<T>(includeInactive, results);
}

template<class T>
ManagedArrayOf<T*>* Component::FindComponentsInParent()
{
    return FindComponentsInParent<T>(Bool::From(false));
}

template<class T>
ManagedArrayOf<T*>* Component::FindComponentsInParent(Bool includeInactive)
{
    return mr::CheckNull(get_gameObject())->template FindComponentsInParent<T>(includeInactive);
}

template<class T>
void Component::FindComponentsInParent(Bool includeInactive, System::Collections::Generic::List<T*>* results)
{
    mr::CheckNull(get_gameObject())->template FindComponentsInParent<T>(includeInactive, results);
}
}
