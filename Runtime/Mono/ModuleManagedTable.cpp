/*
 * Resolves a list of managed class and method names in the engine assembly into an array of
 * untyped pointers in the same order, which is later given back to FreeRecord.
 */
#include "Runtime/Mono/ModuleManagedTable.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedClassLookup.h"

namespace moduletable
{
void** BuildRecord(const ManagedMemberName* entries, size_t count)
{
    // An empty list still gets room for one pointer, so the size is never zero; that slot is left
    // unwritten.
    void** record = static_cast<void**>(QUARN_MALLOC(kMemScriptManager, (count > 0 ? count : 1) * sizeof(void*)));
    for (size_t i = 0; i < count; ++i)
    {
        const ManagedMemberName& entry = entries[i];
        if (entry.methodName != nullptr)
            record[i] = FindManagedMethodLogged(kEngineAssemblyName, entry.nameSpace, entry.className, entry.methodName);
        else if (entry.optional)
            record[i] = FindManagedClass(kEngineAssemblyName, entry.nameSpace, entry.className);
        else
            record[i] = FindManagedClassLogged(kEngineAssemblyName, entry.nameSpace, entry.className);
    }
    return record;
}

void FreeRecord(void** record)
{
    if (record != nullptr)
        QUARN_FREE(kMemScriptManager, record);
}

void JoinManagedClassCallbacks(void (*build)(), void (*clear)())
{
    AddManagedClassesCallbacks(build, clear);
}
}
