// The core library's object tables, for its registration (CoreLibrary.cpp)
// and the member build; nothing outside Kits/ManagedRuntime includes this.
#pragma once

#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"

namespace mr
{
extern const ObjectVTable kObjectTable;
extern const ObjectVTable kValueTypeTable;
extern const ObjectVTable kEnumTable;
extern const ObjectVTable kStringTable;
// Equals and GetHashCode of a primitive value class.
template<class T>
const ObjectVTable* PrimitiveObjectTable();

// Reflection calls a value type's methods with the value's data; function
// table entries (the object table's, interface tables') take the object.
// Makes the record box the data before its invoker runs.
void InvokeWithBoxedTarget(ManagedMethod* method);
}
