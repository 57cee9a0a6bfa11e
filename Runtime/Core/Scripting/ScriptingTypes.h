// Opaque names for managed-runtime values as native code passes them around.
// The managed runtime defines the records; engine code only stores and hands
// back pointers and handles, so a forward declaration is all it needs.
#pragma once

#include <cstdint>

struct ManagedObject;
struct ManagedClass;
struct ManagedDomain;
// A managed System.String (a managed object of the string layout).
struct ManagedString;

typedef ManagedObject* ScriptingObjectPtr;
typedef ManagedClass* ScriptingClassPtr;
typedef ManagedDomain* ScriptingDomainPtr;
typedef ManagedString* ScriptingStringPtr;

// A 32-bit GC handle of the managed runtime; 0 is no handle.
typedef uint32_t ScriptingGCHandle;
enum : ScriptingGCHandle { kScriptingGCHandleNone = 0 };
