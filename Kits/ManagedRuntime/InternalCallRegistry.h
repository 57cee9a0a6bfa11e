// The internal-call registry: managed names ("Namespace.Class::Method" or
// with an argument signature after it) to native functions. A lookup tries
// the exact name, then the name cut before its first "(".
#pragma once

#include <cstddef>

namespace mr
{
// A name registered again keeps its entry and takes the new function.
void RegisterInternalCall(const char* name, const void* function);
// Null when neither form is registered.
const void* LookupInternalCall(const char* name);
// LookupInternalCall, raising System.MissingMethodException with the full
// name as message when nothing is registered.
const void* ResolveInternalCall(const char* name);
size_t InternalCallCount();

// Typed forms: the native body and its wrapper share one declared signature.
template<class Fn>
inline void RegisterInternalCallTyped(const char* name, Fn* function)
{
    RegisterInternalCall(name, reinterpret_cast<const void*>(function));
}
template<class Fn>
inline Fn* ResolveInternalCallTyped(const char* name)
{
    return reinterpret_cast<Fn*>(const_cast<void*>(ResolveInternalCall(name)));
}
}
