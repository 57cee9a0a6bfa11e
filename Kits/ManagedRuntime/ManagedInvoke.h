// Calls into managed methods through their records, and the virtual and
// interface dispatch of compiled managed code. A managed exception never
// leaves an invocation: it lands in the exception out-slot.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"

namespace mr
{
enum
{
    // Arguments are objects (boxed values, references or null) converted to
    // the parameter types; without it they are passed as they are.
    kInvokeConvertArguments = 1,
    kInvokeMaxArguments = 10,
};

// Calls the method on the target (null for a static method; for a method
// declared on a value type, a pointer to the value's data). Plain mode:
// arguments[i] is a pointer to the value of a value parameter, the reference
// itself for a reference parameter, a pointer to the storage of a
// by-reference parameter; fewer arguments than parameters raise
// TargetParameterCountException, surplus ones are not read. Converting mode: arguments[i] is an object and
// argumentCount must equal the parameter count; by-reference arguments are
// written back as objects. The out-slot is cleared first and receives an
// escaping exception (then the result is null). Returns the result boxed for
// a value, null for void. An abstract or interface method is dispatched on
// the target's class.
ManagedObject* RuntimeInvoke(ManagedMethod* method, void* target, void** arguments, int argumentCount,
                             ManagedObject** exceptionOut, int flags = 0);
__attribute__((always_inline)) inline ManagedObject* RuntimeInvokeNoArgs(ManagedMethod* method, void* target, ManagedObject** exceptionOut)
{
    return RuntimeInvoke(method, target, nullptr, 0, exceptionOut, 0);
}
// The same, letting the exception propagate (compiled code calling by reflection).
ManagedObject* RuntimeInvokeRaising(ManagedMethod* method, void* target, void** arguments, int argumentCount, int flags = 0);

// The target to pass for an object: its value data for a method declared on
// a value type, the object itself otherwise.
inline void* ObjectInvokeTarget(ManagedMethod* method, ManagedObject* object)
{
    if (object != nullptr && method != nullptr && (method->klass->flags & kClassValueType) != 0)
        return reinterpret_cast<char*>(object) + kManagedBoxedValueOffset;
    return object;
}

// The override of a virtual, non-final method for the object's class (for
// an interface method, the class's implementation); any other method, or a
// null object, gives the method unchanged.
ManagedMethod* ClassGetVirtualMethod(const ManagedClass* klass, ManagedMethod* method);
inline ManagedMethod* ObjectGetVirtualMethod(ManagedObject* object, ManagedMethod* method)
{
    // A method of the object's own class is its own override (an interface
    // method's class is never an object's). That is the usual call, a method
    // looked up on the object's class, so it is the straight path.
    if (object == nullptr || method == nullptr || __builtin_expect(object->klass == method->klass, 1))
        return method;
    return ClassGetVirtualMethod(object->klass, method);
}

// The function table a class gives for an interface (searched through its
// bases); null when it does not implement it.
const void* ClassGetInterfaceTable(const ManagedClass* klass, const ManagedClass* interfaceClass);

// Dispatch of compiled code: VTableOf<AnimalVTable>(animal)->Speak(animal).
template<class VT>
inline const VT* VTableOf(const ManagedObject* object)
{
    return static_cast<const VT*>(object->klass->vtable);
}
// Interface calls: a null object raises NullReferenceException, a class that
// does not implement the interface raises InvalidCastException.
const void* InterfaceTableChecked(const ManagedObject* object, const ManagedClass* interfaceClass);
template<class VT>
inline const VT* InterfaceTableOf(const ManagedObject* object, const ManagedClass* interfaceClass)
{
    return static_cast<const VT*>(InterfaceTableChecked(object, interfaceClass));
}

namespace detail
{
// Every call the inline path leaves aside (statics, value types, abstract and
// interface methods, conversion, calls refused before the method runs).
ManagedObject* RuntimeInvokeChecked(ManagedMethod* method, void* target, void** arguments, int argumentCount, ManagedObject** out,
                                    int flags);
// Called from a catch-all handler: stores a managed exception in the
// out-slot and returns null; any other exception goes on.
ManagedObject* StoreRaisedException(ManagedObject** out);
}

// The common call made inline: a plain instance method with code, of a
// reference class, on an object of that class or a subclass, with an
// argument for every parameter. It passes every check the full path makes,
// so it goes straight to the method's invoker.
//
// An exception to clang's function-type check: a method without parameters
// or result is called at its code address with the object as a plain
// pointer, whatever pointer type its function takes the object as (a
// member function's class, the struct of an instance method written as a
// free function or of a function-table entry: the same pointer ABI). Going
// through the method's invoker instead, which knows the type, costs a second
// indirect call on every call (twice the time of a virtual method's call by
// reflection, BM_ManagedInvoke_VirtualThroughInvocation).
#if defined(__clang__)
#define QUARN_CALLS_ENTRY_AS_PLAIN_POINTER __attribute__((no_sanitize("function")))
#else
#define QUARN_CALLS_ENTRY_AS_PLAIN_POINTER
#endif
__attribute__((always_inline)) QUARN_CALLS_ENTRY_AS_PLAIN_POINTER inline ManagedObject* RuntimeInvoke(ManagedMethod* method, void* target, void** arguments,
                                                                    int argumentCount, ManagedObject** exceptionOut, int flags)
{
    if (__builtin_expect(flags == 0 && exceptionOut != nullptr && method != nullptr && target != nullptr &&
        (method->attributes & kMethodAttrStatic) == 0 && method->entryPoint != nullptr &&
        method->genericState != kMethodGenericDefinition &&
        (method->parameterCount == 0 || (arguments != nullptr && argumentCount >= method->parameterCount)), 1))
    {
        const ManagedClass* declaring = method->klass;
        // A value type's method is given the value's data, which has no
        // class to read: only a reference class's target is an object.
        const ManagedClass* klass = (declaring->flags & (kClassValueType | kClassGenericDefinition)) == 0
                                        ? static_cast<ManagedObject*>(target)->klass
                                        : nullptr;
        // The target's own class needs no look at the depth table.
        if (__builtin_expect(klass != nullptr &&
                             (klass == declaring || (declaring->depth <= klass->depth && klass->supertypes[declaring->depth] == declaring)), 1))
        {
            *exceptionOut = nullptr;
            try
            {
                // Nothing to pass and nothing to box: the method's code is
                // called with the object alone, as its invoker would.
                if (__builtin_expect(method->parameterCount == 0 && method->returnType->kind == kManagedTypeVoid, 1))
                {
                    reinterpret_cast<void (*)(void*)>(const_cast<void*>(method->entryPoint))(target);
                    return nullptr;
                }
                return method->invoker(method, target, arguments);
            }
            catch (...)
            {
                return detail::StoreRaisedException(exceptionOut);
            }
        }
    }
    return detail::RuntimeInvokeChecked(method, target, arguments, argumentCount, exceptionOut, flags);
}
}
