// The native-call form of a callable type: a delegate whose part calls a
// native function pointer (a callback handed over by native code), with the
// arguments in the form native code takes them:
//
//   System.String     const char*, a UTF-8 copy (null stays null), freed
//                     once the call returns, also when the callee raises
//   System.Single[]   float*, the address of element 0 (null stays null)
//   System.Boolean    int32_t, 0 or 1 (a native boolean result: non-zero is
//                     true)
//   anything else     unchanged
//
//   struct PCMReaderCallback : mr::DelegateOf<void, ManagedArrayOf<float>*> {};
//   PCMReaderCallback* d = mr::DelegateForFunctionPointer<PCMReaderCallback>(reinterpret_cast<void*>(&FillSamples));
//   d->Invoke(buffer);   // FillSamples(float* samples)
//
// Such a part combines, removes and invokes like any other.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedDelegate.h"

namespace mr
{
namespace detail
{
// UTF-8 copies made for one call, freed when it ends.
class NativeCallStrings
{
public:
    NativeCallStrings() = default;
    NativeCallStrings(const NativeCallStrings&) = delete;
    NativeCallStrings& operator=(const NativeCallStrings&) = delete;
    ~NativeCallStrings();

    // Null for a null string.
    const char* Copy(const ManagedString* string);

private:
    enum { kInline = 8 };
    char* m_Inline[kInline] = {};
    char** m_More = nullptr;
    int m_Count = 0;
    int m_Capacity = kInline;
};

template<class T>
struct NativeForm
{
    typedef T Type;
    static T Convert(T value, NativeCallStrings&) { return value; }
};
template<>
struct NativeForm<ManagedString*>
{
    typedef const char* Type;
    static const char* Convert(ManagedString* value, NativeCallStrings& strings) { return strings.Copy(value); }
};
template<>
struct NativeForm<ManagedArrayOf<float>*>
{
    typedef float* Type;
    static float* Convert(ManagedArrayOf<float>* value, NativeCallStrings&) { return value != nullptr ? value->Data() : nullptr; }
};
template<>
struct NativeForm<Bool>
{
    typedef int32_t Type;
    static int32_t Convert(Bool value, NativeCallStrings&) { return value.IsTrue() ? 1 : 0; }
};

template<class R>
struct NativeResult
{
    typedef R Type;
    template<class V>
    static R From(V value) { return value; }
};
template<>
struct NativeResult<Bool>
{
    typedef int32_t Type;
    static Bool From(int32_t value) { return Bool::From(value != 0); }
};

template<class R, class... A>
R CallNativePart(System::Delegate* part, A... arguments)
{
    typedef typename NativeResult<R>::Type (*Native)(typename NativeForm<A>::Type...);
    NativeCallStrings strings;
    Native native = reinterpret_cast<Native>(part->methodPointer);
    if constexpr (std::is_void_v<R>)
        native(NativeForm<A>::Convert(arguments, strings)...);
    else
        return NativeResult<R>::From(native(NativeForm<A>::Convert(arguments, strings)...));
}

template<class R, class... A>
inline void* NativeTrampolineOf(DelegateOf<R, A...>*)
{
    return reinterpret_cast<void*>(&CallNativePart<R, A...>);
}
}

// A delegate of class D over a native function that takes D's arguments in
// their native form; a null function raises ArgumentNullException.
System::Delegate* DelegateNewNativePart(ManagedClass* delegateClass, void* function, void* trampoline);
template<class D>
inline D* DelegateForFunctionPointer(void* function)
{
    return static_cast<D*>(DelegateNewNativePart(ManagedTypeInfo<D>::klass, function, detail::NativeTrampolineOf(static_cast<D*>(nullptr))));
}
}
