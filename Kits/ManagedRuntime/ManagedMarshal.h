// Marshalling of classes and records with sequential layout, for the
// runtime's native-call path (internal calls never use it: they pass records
// by address). Every value type, and every reference class registered with
// kTypeAttrSequentialLayout, has three operations made from its field list
// once, on first use: to native form, from native form and clean-up of the
// native form.
//
// The native form holds the instance fields in declaration order (a
// reference class's inherited fields first) at their natural alignment:
// numbers, characters, pointers and enums as they are, booleans as 32-bit
// integers (non-zero reads back as true), nested records through their own
// operations, strings as UTF-8 copies (null stays null; clean-up frees
// them, and does nothing else). A field of any other reference type (an
// object, an array, a delegate) cannot be marshalled: both conversions raise
// System.Runtime.InteropServices.MarshalDirectiveException naming the first
// such field and the record,
//   "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported."
// and write nothing.
//
// "managed" is the value's own bytes for a value type and the object for a
// reference class. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace mr
{
bool ClassHasSequentialLayout(const ManagedClass* klass);

// Bytes and alignment of the native form; a class without sequential layout
// gives 0. A class that cannot be marshalled still has a size: the
// conversions are what refuse it.
size_t MarshalNativeSize(ManagedClass* klass);
size_t MarshalNativeAlignment(ManagedClass* klass);

// A class without sequential layout raises ArgumentException.
void MarshalToNative(ManagedClass* klass, const void* managed, void* native);
void MarshalFromNative(ManagedClass* klass, const void* native, void* managed);
void MarshalCleanup(ManagedClass* klass, void* native);
}
