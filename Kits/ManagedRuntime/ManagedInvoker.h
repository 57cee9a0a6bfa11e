// Typed invokers: one small function per C++ signature that reads the
// runtime's argument pointers, calls the function stored in a method record
// and boxes the result. Included by ManagedClassBuilder.h (where methods are
// registered) and by the typed delegates; nothing else needs it.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"

namespace mr
{
template<class T>
struct ManagedTypeInfo;

namespace detail
{
template<class T>
inline constexpr bool kIsManagedReference =
    std::is_pointer_v<T> && std::is_base_of_v<ManagedObject, std::remove_cv_t<std::remove_pointer_t<T>>>;

// A by-reference parameter written as a pointer to a reference slot (an
// "out string" is ManagedString**).
template<class T>
inline constexpr bool kIsReferenceSlot = std::is_pointer_v<T> && kIsManagedReference<std::remove_pointer_t<T>>;

template<class A>
inline A ArgumentFrom(void* pointer)
{
    if constexpr (std::is_reference_v<A>)
        return *static_cast<std::remove_reference_t<A>*>(pointer);
    else if constexpr (kIsManagedReference<A> || kIsReferenceSlot<A>)
        return static_cast<A>(pointer);
    else
        return *static_cast<A*>(pointer);
}

// The runtime's argument pointer for a C++ argument held in a local.
template<class A>
inline void* ArgumentTo(std::remove_reference_t<A>& value)
{
    if constexpr (kIsManagedReference<std::remove_cv_t<std::remove_reference_t<A>>> && !std::is_reference_v<A>)
        return const_cast<void*>(static_cast<const void*>(value));
    else
        return const_cast<void*>(static_cast<const void*>(&value));
}

template<class R>
inline ManagedObject* BoxResult(R& result)
{
    if constexpr (kIsManagedReference<R>)
        return result;
    else
    {
        static_assert(!std::is_same_v<R, bool>, "managed methods return Bool, not bool");
        return ValueBox(ManagedTypeInfo<std::remove_cv_t<R>>::klass, &result);
    }
}

// The result of an invocation as a C++ value (delegates calling through a
// method record).
template<class R>
inline R ResultFrom(ManagedObject* boxed)
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (kIsManagedReference<R>)
        return static_cast<R>(boxed);
    else
    {
        if (boxed == nullptr)
            return R{};
        R value;
        memcpy(&value, ObjectUnbox(boxed), sizeof(R));
        return value;
    }
}

template<class Fn>
inline Fn LoadFunction(const ManagedMethod* method)
{
    static_assert(sizeof(Fn) <= sizeof(method->function), "function pointer fits the method record");
    Fn function;
    memcpy(static_cast<void*>(&function), method->function, sizeof(Fn));
    return function;
}

template<class Fn>
inline const void* EntryPointOf(Fn function)
{
    // Managed classes have no C++ virtual functions, so the first word of a
    // member-function pointer is the code address.
    const void* address;
    if constexpr (std::is_member_function_pointer_v<Fn>)
        memcpy(&address, &function, sizeof(address));
    else
        address = reinterpret_cast<const void*>(function);
    return address;
}

template<class Fn>
struct InvokerOf;

template<class C, class R, class... A>
struct InvokerOf<R (C::*)(A...)>
{
    typedef R (C::*Function)(A...);
    typedef C Self;
    typedef R Result;
    static constexpr bool kStatic = false;

    template<size_t... I>
    static ManagedObject* Call(const ManagedMethod* method, void* target, void* const* arguments, std::index_sequence<I...>)
    {
        // Called through its code address with the object first, as the
        // member function of a class without C++ virtual functions is
        // (single inheritance: no adjustment of the object pointer).
        static_assert(!std::is_polymorphic_v<C>, "managed classes have no C++ virtual functions");
        typedef R (*Direct)(C*, A...);
        Direct function = reinterpret_cast<Direct>(const_cast<void*>(method->entryPoint));
        C* self = static_cast<C*>(target);
        if constexpr (std::is_void_v<R>)
        {
            function(self, ArgumentFrom<A>(arguments[I])...);
            return nullptr;
        }
        else
        {
            R result = function(self, ArgumentFrom<A>(arguments[I])...);
            return BoxResult<R>(result);
        }
    }
    static ManagedObject* Invoke(const ManagedMethod* method, void* target, void* const* arguments)
    {
        return Call(method, target, arguments, std::index_sequence_for<A...>{});
    }
};

template<class C, class R, class... A>
struct InvokerOf<R (C::*)(A...) const>
{
    typedef R (C::*Function)(A...) const;
    typedef C Self;
    typedef R Result;
    static constexpr bool kStatic = false;

    template<size_t... I>
    static ManagedObject* Call(const ManagedMethod* method, void* target, void* const* arguments, std::index_sequence<I...>)
    {
        static_assert(!std::is_polymorphic_v<C>, "managed classes have no C++ virtual functions");
        typedef R (*Direct)(const C*, A...);
        Direct function = reinterpret_cast<Direct>(const_cast<void*>(method->entryPoint));
        const C* self = static_cast<const C*>(target);
        if constexpr (std::is_void_v<R>)
        {
            function(self, ArgumentFrom<A>(arguments[I])...);
            return nullptr;
        }
        else
        {
            R result = function(self, ArgumentFrom<A>(arguments[I])...);
            return BoxResult<R>(result);
        }
    }
    static ManagedObject* Invoke(const ManagedMethod* method, void* target, void* const* arguments)
    {
        return Call(method, target, arguments, std::index_sequence_for<A...>{});
    }
};

template<class R, class... A>
struct InvokerOf<R (*)(A...)>
{
    typedef R (*Function)(A...);
    typedef R Result;
    static constexpr bool kStatic = true;

    template<size_t... I>
    static ManagedObject* Call(const ManagedMethod* method, void* const* arguments, std::index_sequence<I...>)
    {
        Function function = LoadFunction<Function>(method);
        if constexpr (std::is_void_v<R>)
        {
            function(ArgumentFrom<A>(arguments[I])...);
            return nullptr;
        }
        else
        {
            R result = function(ArgumentFrom<A>(arguments[I])...);
            return BoxResult<R>(result);
        }
    }
    static ManagedObject* Invoke(const ManagedMethod* method, void* target, void* const* arguments)
    {
        return Call(method, arguments, std::index_sequence_for<A...>{});
    }
};

// Entries of function tables: a free function whose first parameter is the
// object (or, for value types, its data).
template<class Fn>
struct SelfInvokerOf;

template<class R, class S, class... A>
struct SelfInvokerOf<R (*)(S*, A...)>
{
    typedef R (*Function)(S*, A...);

    template<size_t... I>
    static ManagedObject* Call(const ManagedMethod* method, void* target, void* const* arguments, std::index_sequence<I...>)
    {
        Function function = LoadFunction<Function>(method);
        if constexpr (std::is_void_v<R>)
        {
            function(static_cast<S*>(target), ArgumentFrom<A>(arguments[I])...);
            return nullptr;
        }
        else
        {
            R result = function(static_cast<S*>(target), ArgumentFrom<A>(arguments[I])...);
            return BoxResult<R>(result);
        }
    }
    static ManagedObject* Invoke(const ManagedMethod* method, void* target, void* const* arguments)
    {
        return Call(method, target, arguments, std::index_sequence_for<A...>{});
    }
};
}
}
