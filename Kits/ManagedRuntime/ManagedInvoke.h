// Calls into managed methods through their records, and the virtual and
// interface dispatch of compiled managed code. A managed exception never
// leaves an invocation: it lands in the exception out-slot.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedClass.h"

struct ManagedMethod;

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
inline ManagedObject* RuntimeInvokeNoArgs(ManagedMethod* method, void* target, ManagedObject** exceptionOut)
{
    return RuntimeInvoke(method, target, nullptr, 0, exceptionOut, 0);
}
// The same, letting the exception propagate (compiled code calling by reflection).
ManagedObject* RuntimeInvokeRaising(ManagedMethod* method, void* target, void** arguments, int argumentCount, int flags = 0);

// The target to pass for an object: its value data for a method declared on
// a value type, the object itself otherwise.
void* ObjectInvokeTarget(ManagedMethod* method, ManagedObject* object);

// The override of a virtual, non-final method for the object's class (for
// an interface method, the class's implementation); any other method, or a
// null object, gives the method unchanged.
ManagedMethod* ObjectGetVirtualMethod(ManagedObject* object, ManagedMethod* method);
ManagedMethod* ClassGetVirtualMethod(const ManagedClass* klass, ManagedMethod* method);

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
}
