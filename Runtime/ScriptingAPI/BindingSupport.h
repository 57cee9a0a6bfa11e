// How the native bodies of internal calls take their arguments and give their
// results. Every binding file of this folder uses these forms, so that one
// rule holds for the whole scripting API:
//
//   engine object, required   RequireNativeObject<T>: the native object in the
//                             wrapper's first field; a null reference or a
//                             destroyed object (null pointer) raises
//                             NullReferenceException with an empty message,
//                             before anything changes
//   engine object, optional   OptionalNativeObject<T>: null for both
//   handle object             RequireNativeHandle: the record pointer in the
//                             first field; none raises NullReferenceException
//                             "GetRef" (or the class's own message)
//   string                    StringArgument: UTF-8; null gives "" (a body
//                             that must tell null apart tests
//                             IsNullManagedString first)
//   System.Type, required     RequireTypeClass: the class the type object
//                             describes; null raises NullReferenceException
//                             "(null)"
//   bool                      BoolArgument: any non-zero byte is true;
//                             BoolResult gives 0 or 1
//   value types               by pointer, in and out
//   engine object result      ObjectResult: null for null; the wrapper already
//                             bound to the object (the same managed object on
//                             every call); else a new one of the class
//                             registered for the object's class; a script
//                             component without a bound wrapper gives null
//
// Refusals are raised with the helpers of Runtime/Mono/ManagedExceptionRaise.h
// (messages printf-formatted into 5,120 bytes); refusals inside the engine are
// logged and the call returns normally.
#pragma once

#include <string>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Mono/ManagedExceptionRaise.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"

class Object;

template<class T = Object>
inline T& RequireNativeObject(ManagedObject* wrapper)
{
    void* native = ManagedObjectGetNative(wrapper);
    if (native == nullptr)
        RaiseNullReferenceForMissingObject(wrapper);
    return *static_cast<T*>(static_cast<Object*>(native));
}

template<class T = Object>
inline T* OptionalNativeObject(ManagedObject* wrapper)
{
    return static_cast<T*>(static_cast<Object*>(ManagedObjectGetNative(wrapper)));
}

inline void* RequireNativeHandle(ManagedObject* object, const char* message = "GetRef")
{
    void* record = ManagedObjectGetNative(object);
    if (record == nullptr)
        RaiseNullReferenceException("%s", message);
    return record;
}

inline std::string StringArgument(const ManagedString* text)
{
    return ManagedStringArgToUtf8(text);
}

inline ManagedClass* RequireTypeClass(ManagedObject* typeObject)
{
    return ManagedTypeObjectGetClass(ThrowIfNullPointer(typeObject));
}

inline bool BoolArgument(Bool value)
{
    return value.IsTrue();
}

inline Bool BoolResult(bool value)
{
    return Bool::From(value);
}

inline ManagedObject* ObjectResult(Object* object)
{
    return ManagedWrapperForObject(object);
}
