/*
 * Gives iterators their enumerator and dispose behaviour. A step arrives through the IEnumerator
 * table at MoveNextEntry, which checks state and hands over to the MoveNext in the object's own
 * function table; the derived step leaves its value in current, where CurrentEntry picks it up.
 * Disposing sets state to -1, which stops later steps.
 */
#include "Kits/ManagedRuntime/ManagedIterator.h"

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"

namespace mr
{
namespace
{
Bool MoveNextEntry(ManagedObject* self)
{
    Iterator* iterator = static_cast<Iterator*>(self);
    // A negative state ends the iteration here, so a finished or disposed iterator answers false
    // and the derived step is not entered again.
    if (iterator->state < 0)
        return Bool::From(false);
    const IteratorVTable* table = VTableOf<IteratorVTable>(iterator);
    if (table == nullptr || table->MoveNext == nullptr)
        RaiseNamed("System", "NotImplementedException", "The iterator has no MoveNext.");
    return table->MoveNext(iterator);
}

ManagedObject* CurrentEntry(ManagedObject* self)
{
    return static_cast<Iterator*>(self)->current;
}

void ResetEntry(ManagedObject*)
{
    RaiseNamed("System", "NotSupportedException", "Specified method is not supported.");
}

void DisposeEntry(ManagedObject* self)
{
    Iterator* iterator = static_cast<Iterator*>(self);
    iterator->state = -1;
    iterator->current = nullptr;
}

const System::Collections::IEnumeratorVTable kEnumeratorTable = {&MoveNextEntry, &CurrentEntry, &ResetEntry};
const System::IDisposableVTable kDisposableTable = {&DisposeEntry};
// The null MoveNext leaves the step to the derived class; without one, MoveNextEntry raises.
const IteratorVTable kIteratorTable = {{}, nullptr};
}

Bool IteratorMoveNext(ManagedObject* iterator)
{
    // Goes through the interface table, so an object of another class that implements IEnumerator
    // works too.
    return InterfaceTableOf<System::Collections::IEnumeratorVTable>(iterator, ClassOf<System::Collections::IEnumerator>())->MoveNext(iterator);
}

ManagedObject* IteratorCurrent(ManagedObject* iterator)
{
    return InterfaceTableOf<System::Collections::IEnumeratorVTable>(iterator, ClassOf<System::Collections::IEnumerator>())->get_Current(iterator);
}
}

QUARN_DEFINE_MANAGED_TYPE(mr::Iterator)
{
    builder.Name("System.Runtime.CompilerServices", "Iterator").Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.VTable(&mr::kIteratorTable);
    builder.Field("$PC", &mr::Iterator::state);
    builder.Field("$current", &mr::Iterator::current);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
    builder.Implements<System::Collections::IEnumerator>(&mr::kEnumeratorTable);
    builder.Implements<System::IDisposable>(&mr::kDisposableTable);
}
