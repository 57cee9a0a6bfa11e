// The internal-call registry: managed names ("Namespace.Class::Method" or
// with an argument signature after it) to native functions. A lookup tries
// the exact name, then the name cut before its first "(".
//
// Callers that keep what a lookup found (the scripting API's call slots)
// hand the registry the slot they keep it in: from then on the slot always
// holds what a lookup of its name would find, and a later registration or
// removal of that name (or of the cut name it falls back on) rewrites it.
// So a test double registered for one test and the entry put back after it
// reach every call made meanwhile, and no call made after it.
#pragma once

#include <atomic>
#include <cstddef>

namespace mr
{
// A name registered again keeps its entry and takes the new function; a
// null function removes the entry.
void RegisterInternalCall(const char* name, const void* function);
// Null when neither form is registered.
const void* LookupInternalCall(const char* name);
// The function registered under exactly this name, or null.
const void* LookupInternalCallExact(const char* name);
// LookupInternalCall, raising System.MissingMethodException with the full
// name as message when nothing is registered.
const void* ResolveInternalCall(const char* name);
// Stores what LookupInternalCall(name) finds into the slot now and after
// every registration that changes it (the name stays referenced, it must
// outlive the slot's use: a literal). A slot is kept once however often it
// is handed over.
void KeepInternalCallSlot(const char* name, std::atomic<const void*>* slot);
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

// Registers a function under a name for as long as it lives and puts back
// what was registered under exactly that name before (or nothing): a test
// double of an internal call installed for one test.
class ScopedInternalCall
{
public:
    template<class Fn>
    ScopedInternalCall(const char* name, Fn* function)
        : m_Name(name), m_Previous(LookupInternalCallExact(name))
    {
        RegisterInternalCall(name, reinterpret_cast<const void*>(function));
    }
    ~ScopedInternalCall() { RegisterInternalCall(m_Name, m_Previous); }
    ScopedInternalCall(const ScopedInternalCall&) = delete;
    ScopedInternalCall& operator=(const ScopedInternalCall&) = delete;

private:
    const char* m_Name;
    const void* m_Previous;
};
}
