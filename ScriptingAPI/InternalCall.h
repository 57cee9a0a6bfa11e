// The managed side of an internal call, in the one form every wrapper of the
// scripting API takes: a slot of its own, its signature name and its typed
// call.
//
//   typedef ManagedString* GetNameCall(QuarnEngine::Object* self);
//   ManagedString* QuarnEngine::Object::get_name()
//   {
//       return quarnapi::InternalCall<"QuarnEngine.Object::get_name()", GetNameCall>()(this);
//   }
//
// The signature name is the class's full name, "::", the method name and the
// full managed type names of the parameters in parentheses, joined by ","
// without blanks ("System.Int32", "QuarnEngine.Vector3&" for a value passed
// by reference, "QuarnEngine.Keyframe[]" for an array); the instance of an
// instance method is not listed, an INTERNAL_CALL_ method lists its target
// first. The wrapper passes its arguments unchanged (the managed object
// itself first for an instance call) and returns the native result unchanged.
//
// The native function is looked up by the signature name in the runtime's
// internal-call registry (the exact name, then the name cut before "("), and
// kept in the slot, which the registry keeps up to date from then on (a
// later registration of the name, a test double and its removal, rewrites
// it). Wrappers may run on several threads; the slot is written under the
// registry's lock and read without one. A failed look-up raises
// System.MissingMethodException whose message is the signature name and
// leaves the slot empty, so the next call looks again.
//
// Value records (vectors, colours, rectangles, rays, bounds) never cross by
// value: a public member around an INTERNAL_get_, INTERNAL_set_ or
// INTERNAL_CALL_ wrapper passes them by address, through the value forms
// below. A getter clears its local first, so a native that writes nothing
// gives the zero value; a setter and a method pass copies, so the native never
// writes into the caller's own value.
//
// Wrappers are also described in their class's registration, marked with
// QuarnEngine.InternalCallMarkerAttribute, so that the managed metadata lists
// every internal call the API makes (QUARN_INTERNAL_CALL_METHOD below).
#pragma once

#include <atomic>
#include <cstring>
#include <type_traits>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "ScriptingAPI/MissingMethodBody.h"

namespace quarnapi
{
// The first resolution of a slot (the registry keeps it from then on);
// raises when nothing is registered.
template<class Fn>
[[gnu::noinline]] Fn* ResolveInternalCallSlot(std::atomic<const void*>& slot, const char* signature)
{
    mr::KeepInternalCallSlot(signature, &slot);
    const void* resolved = slot.load(std::memory_order_acquire);
    if (resolved == nullptr)
        resolved = mr::ResolveInternalCall(signature);
    return reinterpret_cast<Fn*>(const_cast<void*>(resolved));
}

// The native function of the call whose signature name is Signature (for
// instance "QuarnEngine.Gradient::Cleanup()"), of type Fn.
template<MethodName Signature, class Fn>
inline Fn* InternalCall()
{
    static std::atomic<const void*> slot{nullptr};
    const void* function = slot.load(std::memory_order_acquire);
    if (function != nullptr) [[likely]]
        return reinterpret_cast<Fn*>(const_cast<void*>(function));
    return ResolveInternalCallSlot<Fn>(slot, Signature.text);
}
}

namespace quarnapi
{
template<class T>
inline void ClearValue(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "a value record is plain data");
    std::memset(static_cast<void*>(&value), 0, sizeof(T));
}

// Getter: a cleared local, filled through its address by the INTERNAL_get_
// (or INTERNAL_CALL_) wrapper.
template<class T, class Self, class Owner>
inline T GetThroughAddress(Self* self, void (Owner::*getter)(T&))
{
    T value;
    ClearValue(value);
    (self->*getter)(value);
    return value;
}
template<class T>
inline T GetThroughAddress(void (*getter)(T&))
{
    T value;
    ClearValue(value);
    getter(value);
    return value;
}

// Setter: the INTERNAL_set_ wrapper gets the address of a copy.
template<class T, class Self, class Owner>
inline void SetThroughCopy(Self* self, void (Owner::*setter)(T&), const T& value)
{
    T copy = value;
    (self->*setter)(copy);
}
template<class T>
inline void SetThroughCopy(void (*setter)(T&), const T& value)
{
    T copy = value;
    setter(copy);
}

namespace detail
{
template<class... P>
struct LastParameter
{
    typedef std::remove_reference_t<typename decltype((std::type_identity<P>{}, ...))::type> Type;
};
}

// Method: the INTERNAL_CALL_ wrapper (instance first, when it has one) gets
// its arguments as the helper's own copies, value records by address, and a
// cleared result by address as its last parameter.
template<class... P, class... A>
inline typename detail::LastParameter<P...>::Type CallForResult(void (*call)(P...), A... arguments)
{
    static_assert(sizeof...(A) + 1 == sizeof...(P), "every parameter but the result is given");
    typename detail::LastParameter<P...>::Type result;
    ClearValue(result);
    call(arguments..., result);
    return result;
}
// The same without a result: value records by address of copies.
template<class... P, class... A>
inline void CallWithCopies(void (*call)(P...), A... arguments)
{
    static_assert(sizeof...(A) == sizeof...(P), "every parameter is given");
    call(arguments...);
}
}

// Describes a wrapper in a class registration: the method, marked as one that
// stands for an internal call.
#define QUARN_INTERNAL_CALL_METHOD(NAME, FUNCTION, ATTRIBUTES) \
    builder.Method(NAME, FUNCTION, ATTRIBUTES).Attribute<QuarnEngine::InternalCallMarkerAttribute>()
