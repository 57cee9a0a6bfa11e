// The virtual methods every managed object has: Equals, GetHashCode and
// ToString, the function table of System.Object. Every class's function
// table extends ObjectVTable (ClassBuilderOf::VTable checks it), so these are
// slots 0 to 2 of every table; a class overrides one by filling its entry.
//
// Entries always receive the object: for a value type, its boxed form (the
// runtime boxes a value when reflection calls one of these on unboxed data).
//
// The runtime gives identity, equality and hashing: reference equality and a
// stable per-object hash for System.Object, field-by-field bytes for
// System.ValueType, ordinal equality and a fixed hash of the UTF-16 units for
// System.String, and the value equality and hashes of the primitive types.
// Text beyond the class name (numbers, enums) is the base class library's,
// which fills the ToString entries of the core library when it is installed
// (AddCoreLibraryExtension).
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedClass.h"

namespace mr
{
struct ObjectVTable
{
    Bool (*Equals)(ManagedObject* self, ManagedObject* other);
    int32_t (*GetHashCode)(ManagedObject* self);
    ManagedString* (*ToString)(ManagedObject* self);
};

enum
{
    kObjectVTableEqualsSlot = 0,
    kObjectVTableGetHashCodeSlot = 1,
    kObjectVTableToStringSlot = 2,
    kObjectVTableSlotCount = 3,
};

// Virtual calls of compiled code; a null object raises NullReferenceException.
inline const ObjectVTable* ObjectTableOf(const ManagedObject* object) { return static_cast<const ObjectVTable*>(object->klass->vtable); }
bool ObjectEquals(ManagedObject* self, ManagedObject* other);
int32_t ObjectGetHashCode(ManagedObject* self);
ManagedString* ObjectToString(ManagedObject* self);
// The static Object.Equals(a, b): the same reference, or both set and a.Equals(b).
bool ObjectEqualsStatic(ManagedObject* a, ManagedObject* b);

// The identity hash (RuntimeHelpers.GetHashCode): made on first request from
// a process-wide sequence and kept in the object's monitor word, so it stays
// the object's for its lifetime and a program that asks in the same order
// gets the same hashes on every run. Null gives 0.
int32_t ObjectIdentityHash(ManagedObject* object);

// The hashes of values, as their classes' GetHashCode answers them.
// Floating point: 0.0 and -0.0 hash alike, and so does every NaN.
int32_t HashSingle(float value);
int32_t HashDouble(double value);
int32_t HashInt64(int64_t value);
// The words of a pointer-sized integer, low xor high.
int32_t HashPointer(const void* value);
// A fixed function of the UTF-16 units: the same text hashes alike in every
// run and on every machine. Null gives 0.
int32_t HashString(const ManagedString* string);
int32_t HashUtf16(const char16_t* units, int32_t length);
// Floating-point equality of the Equals methods: == , and two NaN are equal.
bool SingleEquals(float a, float b);
bool DoubleEquals(double a, double b);
}
