// Method lookups by name that the scripting bridge uses for message and
// call-back methods. Each answers null when nothing is found and logs nothing.
#pragma once

struct ManagedClass;
struct ManagedMethod;

// The first method of that name with any parameter count, in the class and
// then its bases; a null class gives null.
ManagedMethod* ManagedClassFindMethodAnyCount(const ManagedClass* klass, const char* name);
// The class by namespace and name through the scripting manager's class
// search (the assembly name is not used), then its method of that name with
// any parameter count.
ManagedMethod* FindManagedMethodByName(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
// The first method of that name (any parameter count, no filter) declared in
// the class or one of its bases, each class searched on its own from the
// class upwards, stopping before the stop class or at the root.
ManagedMethod* FindManagedMethodInHierarchy(const char* name, const ManagedClass* klass, const ManagedClass* stopClass);
// ManagedClassFindMethodFiltered on the class; when nothing is found and
// flag 8 is not set, the same on its base, and so on.
ManagedMethod* FindManagedMethodFilteredInHierarchy(const ManagedClass* klass, const char* name, int flags);
// Walks from the class to its base while the class is an open generic class
// and not the stop class; the class where the walk stopped.
ManagedClass* FirstNonGenericAncestor(ManagedClass* klass, const ManagedClass* stopClass);
