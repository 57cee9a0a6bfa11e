/*
 * Allocates one-dimensional arrays and makes the checked store of a reference element; both report
 * a failure by raising a managed exception, so callers of ArrayNew need no null test.
 */
#include "Kits/ManagedRuntime/ManagedArray.h"

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"

namespace mr
{
ManagedArray* ArrayNew(ManagedClass* elementClass, int32_t length)
{
    if (elementClass == nullptr)
        RaiseArgumentNull("elementClass");
    if (length < 0)
        RaiseOverflow();
    ManagedClass* arrayClass = ArrayClassOf(elementClass, 1);
    if (arrayClass == nullptr)
        RaiseNamedFormat("System", "ArgumentException", "Arrays of %s cannot be made.", elementClass->name);
    // Computed in 64 bits so the product cannot wrap. With 8-byte elements after a 32-byte offset,
    // 268435451 elements give 2147483640 bytes and pass; one more gives 2147483648 and raises.
    const uint64_t size = kManagedArrayDataOffset + static_cast<uint64_t>(length) * static_cast<uint64_t>(arrayClass->arrayElementSize);
    if (size > 0x7FFFFFFFull)
        RaiseOutOfMemory();
    ManagedObject* object = TryAllocateInstance(arrayClass, static_cast<size_t>(size));
    if (object == nullptr)
        RaiseOutOfMemory();
    ManagedArray* array = static_cast<ManagedArray*>(object);
    array->length = length;
    return array;
}

void ArrayStoreReferenceChecked(ManagedArray* array, int32_t index, ManagedObject* value)
{
    ArrayCheckIndex(array, index);
    ManagedClass* elementClass = array->klass->elementClass;
    // Tested before the value, so even null is refused for an array of value elements.
    if (ClassIsValueType(elementClass))
        RaiseArrayTypeMismatch(); // value elements are no reference slots
    if (value != nullptr && !ClassIsAssignableFrom(elementClass, value->klass))
        RaiseArrayTypeMismatch();
    ArraySetReference(array, index, value);
}
}
