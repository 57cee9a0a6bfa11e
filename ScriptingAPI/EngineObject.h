// The managed rules of QuarnEngine.Object (the base of every engine object a
// script can hold) and of TrackedHandle (the base of handle classes that wrap
// a native pointer without being engine objects).
//
// An engine object's wrapper keeps the pointer to its native object in its
// first field; the engine clears it when it destroys the native object. A
// wrapper whose pointer is null counts as destroyed: it compares equal to
// null, its truth test is false and its instance ID reads 0, although the
// managed reference itself is not null. Two destroyed wrappers are still two
// objects: == compares them by reference. The truth test and equality never
// cross into native code.
//
// The typed forms (Instantiate<T>, FindFirstObjectOfType<T>,
// FindObjectsOfType<T>, Resources::CastObjectArray<T>) cast their results: a
// null result stays null, an object of another class raises
// InvalidCastException "Unable to cast object of type '<its class>' to type
// '<T>'.".
#pragma once

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CoreClasses.h"

namespace quarnapi
{
// The argument check of Instantiate: ArgumentException with this text for a
// null source.
extern const char* const kInstantiateNullSourceMessage;

// The static fields of QuarnEngine.Object: the offset of the instance ID in
// the native object, -1 until first needed.
struct ObjectStatics
{
    int32_t offsetOfInstanceIDInCPlusPlusObject;
};
ObjectStatics& GetObjectStatics();
// The class's static constructor.
void InitObjectStatics();

// InvalidCastException with the text above, naming the object's class and
// the target class by their full names.
[[noreturn]] void RaiseEngineObjectCast(ManagedObject* object, ManagedClass* target);

// The object as T: null stays null; another class raises as above.
template<class T>
inline T* CastEngineObject(ManagedObject* object)
{
    if (object == nullptr || mr::IsInstance(object, mr::ClassOf<T>()) != nullptr)
        return static_cast<T*>(object);
    RaiseEngineObjectCast(object, mr::ClassOf<T>());
}

// The type object of T (typeof(T)).
template<class T>
inline System::Type* TypeOf()
{
    return static_cast<System::Type*>(mr::ClassGetTypeObject(mr::ClassOf<T>()));
}
}

namespace QuarnEngine
{
template<class T>
T* Object::Instantiate(T* source)
{
    RequireArgument(source, mr::StringFromUtf8(quarnapi::kInstantiateNullSourceMessage));
    return quarnapi::CastEngineObject<T>(Internal_CloneSingle(source));
}

template<class T>
T* Object::FindFirstObjectOfType()
{
    return quarnapi::CastEngineObject<T>(FindFirstObjectOfType(quarnapi::TypeOf<T>()));
}

template<class T>
ManagedArrayOf<T*>* Object::FindObjectsOfType()
{
    return Resources::CastObjectArray<T>(FindObjectsOfType(quarnapi::TypeOf<T>()));
}

template<class T>
ManagedArrayOf<T*>* Resources::CastObjectArray(ManagedArrayOf<Object*>* objects)
{
    if (objects == nullptr)
        return nullptr;
    const int32_t length = mr::ArrayLength(objects);
    ManagedArrayOf<T*>* cast = static_cast<ManagedArrayOf<T*>*>(mr::ArrayNew(mr::ClassOf<T>(), length));
    for (int32_t i = 0; i < length; ++i)
        cast->Data()[i] = quarnapi::CastEngineObject<T>(objects->Data()[i]);
    return cast;
}
}
