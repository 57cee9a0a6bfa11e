// Iterators: the objects coroutine methods return. An iterator is a state
// machine deriving from mr::Iterator whose function table gives MoveNext;
// the base implements System.Collections.IEnumerator (MoveNext dispatches to
// the derived step, get_Current reads the current value, Reset raises
// NotSupportedException) and System.IDisposable (finishes the iterator).
//
//   struct Blink : mr::Iterator { int32_t remaining; static Bool Step(mr::Iterator* self); };
//   const mr::IteratorVTable kBlinkTable = {{}, &Blink::Step};
//   builder.Name("Game", "<Blink>c__Iterator0").Base<mr::Iterator>().VTable(&kBlinkTable);
//   builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
#pragma once

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

namespace mr
{
struct Iterator : ManagedObject
{
    // The step to resume at; -1 once finished or disposed.
    int32_t state;
    ManagedObject* current;
};

struct IteratorVTable : ObjectVTable
{
    Bool (*MoveNext)(Iterator* self);
};

// Steps an iterator through its IEnumerator implementation (raises as it does).
Bool IteratorMoveNext(ManagedObject* iterator);
ManagedObject* IteratorCurrent(ManagedObject* iterator);
}

QUARN_DECLARE_MANAGED_TYPE(mr::Iterator);
