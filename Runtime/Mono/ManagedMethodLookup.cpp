/*
 * Finds managed methods by name alone, passing -1 so that any parameter count matches, on top of
 * the runtime facade. The searches differ in where they stop: at the root, or before a given
 * class.
 */
#include "Runtime/Mono/ManagedMethodLookup.h"

#include "Runtime/Mono/ManagedRuntimeFacade.h"

ManagedMethod* ManagedClassFindMethodAnyCount(const ManagedClass* klass, const char* name)
{
    if (klass == nullptr)
        return nullptr;
    return ManagedClassFindMethod(klass, name, -1);
}

ManagedMethod* FindManagedMethodByName(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName)
{
    return ManagedClassFindMethodAnyCount(ManagedClassFromName(assemblyName, nameSpace, className), methodName);
}

ManagedMethod* FindManagedMethodInHierarchy(const char* name, const ManagedClass* klass, const ManagedClass* stopClass)
{
    for (const ManagedClass* c = klass; c != nullptr && c != stopClass; c = ManagedClassGetParent(c))
    {
        // This flag keeps the search in c; without it a hit could come from beyond stopClass.
        if (ManagedMethod* method = ManagedClassFindMethodFiltered(c, name, -1, kManagedMethodThisClassOnly))
            return method;
    }
    return nullptr;
}

ManagedMethod* FindManagedMethodFilteredInHierarchy(const ManagedClass* klass, const char* name, int flags)
{
    // The filtered search itself goes on into the bases unless flag 8.
    if (klass == nullptr)
        return nullptr;
    return ManagedClassFindMethodFiltered(klass, name, -1, flags);
}

ManagedClass* FirstNonGenericAncestor(ManagedClass* klass, const ManagedClass* stopClass)
{
    // A generic class without a parent ends the walk, so a non-null start never gives null.
    while (klass != nullptr && klass != stopClass && ManagedClassIsGenericDefinition(klass) && ManagedClassGetParent(klass) != nullptr)
        klass = ManagedClassGetParent(klass);
    return klass;
}
