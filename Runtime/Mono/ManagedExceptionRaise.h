// Raising managed exceptions from native code. Each raise formats its
// printf-style message into a 5120-byte buffer (a longer message is cut at
// 5119 characters), makes the exception (its parameterless constructor runs,
// then the message is stored) and throws it: the native frames up to the
// managed caller unwind, running their destructors, so native bodies hold
// locks and temporaries through RAII only. None of them returns.
//
// RaiseNullReferenceException and RaiseQuarnException (format, ...) are
// engine-wide entry points declared in Runtime/Core/Scripting/ScriptingBridge.h
// so that every layer can raise them; the installed bridge
// (MonoScriptingBridge.h) raises them through the argument-list forms here.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>

#include "Runtime/Core/Scripting/ScriptingBridge.h"

struct ManagedObject;

// The exception of that namespace and name from the core library; a name the
// core library lacks raises System.Exception with a message naming it.
[[noreturn]] void RaiseNamedManagedException(const char* nameSpace, const char* name, const char* format, va_list arguments);
[[noreturn]] void RaiseNullReferenceExceptionV(const char* format, va_list arguments);
[[noreturn]] void RaiseArgumentException(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseInvalidCastException(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseSecurityException(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
// QuarnEngine.QuarnException from the engine's API assembly (index 0 of the
// assembly list); when that image is missing or lacks the class, the core
// class table's QuarnException entry (when the table is built); failing
// both, System.Exception.
[[noreturn]] void RaiseQuarnExceptionV(const char* format, va_list arguments);
// System.ArgumentNullException naming the parameter (its message stays null).
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
// NullReferenceException with an empty message: an internal call whose
// managed object has no live native object. The object is not looked at.
[[noreturn]] void RaiseNullReferenceForMissingObject(const ManagedObject* object);

[[noreturn]] void RaiseNullPointerReference();

// The pointer; null raises NullReferenceException with the message "(null)".
template<class T>
inline T* ThrowIfNullPointer(T* pointer)
{
    if (pointer == nullptr)
        RaiseNullPointerReference();
    return pointer;
}
// The same for an integer handle: 0 counts as null.
template<class T>
    requires std::is_integral_v<T>
inline T ThrowIfNullHandle(T handle)
{
    if (handle == 0)
        RaiseNullPointerReference();
    return handle;
}
