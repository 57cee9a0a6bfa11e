#include "Kits/ManagedRuntime/ManagedCollections.h"

#include "Kits/ManagedRuntime/ManagedException.h"

namespace mr
{
namespace detail
{
int32_t HashBytes(const void* data, size_t size)
{
    // FNV-1a: keys are small, and the result only picks a bucket.
    uint32_t hash = 2166136261u;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return static_cast<int32_t>(hash);
}

int32_t HashReference(const ManagedObject* object)
{
    return object != nullptr ? ObjectGetHashCode(const_cast<ManagedObject*>(object)) : 0;
}

ManagedArray* NewArgumentArray(const ManagedObject* instance, uint32_t argument, int32_t length)
{
    const ManagedClass* klass = instance->klass;
    if (argument >= klass->genericArgumentCount)
        RaiseNamed("System", "InvalidOperationException", "The collection's class has no such type argument.");
    return ArrayNew(klass->genericArguments[argument], length);
}

void RaiseCollectionChanged()
{
    RaiseNamed("System", "InvalidOperationException", "Collection was modified; enumeration operation may not execute.");
}

void RaiseListIndex()
{
    RaiseNamed("System", "ArgumentOutOfRangeException", "Index was out of range. Must be non-negative and less than the size of the collection.");
}
}

void RegisterCoreCollections(AssemblyBuilder& assembly)
{
    using namespace System::Collections::Generic;
    assembly.Add<List<GenericParameter<0>>>();
    assembly.Add<List<ManagedObject*>>();
    assembly.Add<Dictionary<GenericParameter<0>, GenericParameter<1>>>();
    assembly.Add<Dictionary<ManagedObject*, ManagedObject*>>();
}
}
