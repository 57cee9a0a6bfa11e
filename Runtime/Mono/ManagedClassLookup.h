// Managed classes and methods named by text (assembly file name, namespace,
// class name, method name) turned into handles; nested classes written
// "Outer/Inner". The logged forms report what cannot be found; the others
// answer null silently, for optional classes. Also the two callback lists
// through which engine modules learn that the managed classes are being
// (re)looked up, and the record of core-library classes the bridge compares
// with (CommonManagedClasses). Main thread; no lock of their own.
#pragma once

#include "Runtime/Core/Callbacks/GlobalCallbackList.h"

struct ManagedClass;
struct ManagedImage;
struct ManagedMethod;

// The class search of the scripting manager: the named assembly when it is
// loaded and has the class, else the core library first, then each loaded
// assembly in list order (ManagedClassFromName). A name with '/' resolves each
// later component as a class nested in the one before (exact, byte-wise
// names); an empty component matches nothing.
ManagedClass* FindManagedClass(const char* assemblyName, const char* nameSpace, const char* className);
// Logs "Unable to find type [%s]%s.%s" (assembly, namespace, class name) as
// an error when nothing is found.
ManagedClass* FindManagedClassLogged(const char* assemblyName, const char* nameSpace, const char* className);
// The class by FindManagedClass, then its first method of that name with any
// parameter count, in the class and then its bases.
ManagedMethod* FindManagedMethod(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
// Logs "Unable to find method %s in [%s]%s.%s" (method, assembly, namespace,
// class name) as an error when nothing is found, the class included.
ManagedMethod* FindManagedMethodLogged(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);

// Splits a nested class name in place: each Next returns the text up to the
// next '/', which it replaces by a terminator; null after the last component.
class NestedNameCursor
{
public:
    explicit NestedNameCursor(char* name) : m_Next(name) {}
    const char* Next();

private:
    char* m_Next;
};

// The setup list runs, in registration order, each time the bridge sets up
// its classes (SetupCommonManagedClasses); the cleanup list runs when the
// managed classes are dropped (DropManagedClasses: the scripting manager's
// assemblies go). At most 64 entries each: a full list refuses with its own
// message.
typedef GlobalCallbackList<> ManagedClassesCallbackList;
void AddManagedClassesCallbacks(ManagedClassesCallbackList::Callback setup, ManagedClassesCallbackList::Callback cleanup);
ManagedClassesCallbackList& GetManagedClassesSetupCallbacks();
ManagedClassesCallbackList& GetManagedClassesCleanupCallbacks();
void DropManagedClasses();

// Core-library classes and methods the bridge compares with; any entry may be
// null when the core library lacks it.
struct CommonManagedClasses
{
    // The image of the assembly that defines QuarnEngine.Object (the core
    // class table's Object entry).
    ManagedImage* engineImage;
    ManagedClass* systemEnum;
    ManagedClass* iEnumerator;
    ManagedClass* systemObject;
    ManagedClass* intPtr;
    ManagedClass* uInt16;
    ManagedClass* uInt32;
    ManagedClass* int16;
    ManagedClass* int64;
    ManagedClass* boolean;
    ManagedClass* multicastDelegate;
    ManagedClass* hashtable;
    ManagedClass* arrayList;
    ManagedClass* dateTime;
    ManagedClass* iDictionary;
    ManagedClass* iList;
    ManagedClass* byteClass;
    ManagedClass* charClass;
    ManagedClass* int32;
    ManagedClass* string;
    ManagedClass* single;
    // The one-dimensional array class of System.Single.
    ManagedClass* floatArray;
    ManagedClass* doubleClass;
    ManagedMethod* iEnumeratorMoveNext;
    ManagedMethod* iEnumeratorGetCurrent;
    ManagedMethod* iDisposableDispose;
};

// Runs the setup list (which rebuilds the core class table once it has been
// requested), stores the engine image from the core class table (building it
// on this first request), then looks every class and method up in
// "mscorlib.dll" with the logged forms (a missing one is logged and left
// null) and stores the float array class.
void SetupCommonManagedClasses(CommonManagedClasses& classes);
