#include "Runtime/Mono/ManagedClassLookup.h"

#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedMethodLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"

namespace
{
// Zeroed before any code runs: the program starts with both lists empty.
ManagedClassesCallbackList s_SetupCallbacks;
ManagedClassesCallbackList s_CleanupCallbacks;

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

ManagedClass* FindNestedClass(const char* assemblyName, const char* nameSpace, const char* className)
{
    const size_t length = strlen(className);
    char* buffer = static_cast<char*>(QUARN_MALLOC(kMemTempAlloc, length + 1));
    memcpy(buffer, className, length + 1);
    NestedNameCursor cursor(buffer);
    const char* component = cursor.Next();
    ManagedClass* klass = ManagedClassFromName(assemblyName, nameSpace, component);
    dynamic_array<ManagedClass*> nested(kMemTempAlloc);
    while (klass != nullptr && (component = cursor.Next()) != nullptr)
    {
        nested.clear();
        ManagedClassGetNestedClasses(klass, nested);
        ManagedClass* match = nullptr;
        for (ManagedClass* candidate : nested)
        {
            if (strcmp(ManagedClassGetName(candidate), component) == 0)
            {
                match = candidate;
                break;
            }
        }
        klass = match;
    }
    QUARN_FREE(kMemTempAlloc, buffer);
    return klass;
}
}

const char* NestedNameCursor::Next()
{
    if (m_Next == nullptr)
        return nullptr;
    char* component = m_Next;
    char* slash = strchr(component, '/');
    if (slash != nullptr)
    {
        *slash = '\0';
        m_Next = slash + 1;
    }
    else
        m_Next = nullptr;
    return component;
}

ManagedClass* FindManagedClass(const char* assemblyName, const char* nameSpace, const char* className)
{
    if (className == nullptr)
        return nullptr;
    if (strchr(className, '/') == nullptr)
        return ManagedClassFromName(assemblyName, nameSpace, className);
    return FindNestedClass(assemblyName, nameSpace, className);
}

ManagedClass* FindManagedClassLogged(const char* assemblyName, const char* nameSpace, const char* className)
{
    ManagedClass* klass = FindManagedClass(assemblyName, nameSpace, className);
    if (klass == nullptr)
    {
        const std::string message = FormatString("Unable to find type [%s]%s.%s", OrEmpty(assemblyName), OrEmpty(nameSpace), OrEmpty(className));
        DebugLog(message.c_str(), 0, "", 120, kLogModeError);
    }
    return klass;
}

ManagedMethod* FindManagedMethod(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName)
{
    return ManagedClassFindMethodAnyCount(FindManagedClass(assemblyName, nameSpace, className), methodName);
}

ManagedMethod* FindManagedMethodLogged(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName)
{
    ManagedMethod* method = FindManagedMethod(assemblyName, nameSpace, className, methodName);
    if (method == nullptr)
    {
        const std::string message = FormatString("Unable to find method %s in [%s]%s.%s", OrEmpty(methodName), OrEmpty(assemblyName),
                                                 OrEmpty(nameSpace), OrEmpty(className));
        DebugLog(message.c_str(), 0, "", 137, kLogModeError);
    }
    return method;
}

void AddManagedClassesCallbacks(ManagedClassesCallbackList::Callback setup, ManagedClassesCallbackList::Callback cleanup)
{
    s_SetupCallbacks.Register(setup);
    s_CleanupCallbacks.Register(cleanup);
}

ManagedClassesCallbackList& GetManagedClassesSetupCallbacks()
{
    return s_SetupCallbacks;
}

ManagedClassesCallbackList& GetManagedClassesCleanupCallbacks()
{
    return s_CleanupCallbacks;
}

void DropManagedClasses()
{
    s_CleanupCallbacks.Invoke();
}

void SetupCommonManagedClasses(CommonManagedClasses& classes)
{
    s_SetupCallbacks.Invoke();

    ManagedClass* engineObject = GetCoreManagedClasses().object;
    classes.engineImage = engineObject != nullptr ? ManagedClassGetImage(engineObject) : nullptr;

    const char* const core = "mscorlib.dll";
    classes.systemEnum = FindManagedClassLogged(core, "System", "Enum");
    classes.iEnumerator = FindManagedClassLogged(core, "System.Collections", "IEnumerator");
    classes.systemObject = FindManagedClassLogged(core, "System", "Object");
    classes.intPtr = FindManagedClassLogged(core, "System", "IntPtr");
    classes.uInt16 = FindManagedClassLogged(core, "System", "UInt16");
    classes.uInt32 = FindManagedClassLogged(core, "System", "UInt32");
    classes.int16 = FindManagedClassLogged(core, "System", "Int16");
    classes.int64 = FindManagedClassLogged(core, "System", "Int64");
    classes.boolean = FindManagedClassLogged(core, "System", "Boolean");
    classes.multicastDelegate = FindManagedClassLogged(core, "System", "MulticastDelegate");
    classes.hashtable = FindManagedClassLogged(core, "System.Collections", "Hashtable");
    classes.arrayList = FindManagedClassLogged(core, "System.Collections", "ArrayList");
    classes.dateTime = FindManagedClassLogged(core, "System", "DateTime");
    classes.iDictionary = FindManagedClassLogged(core, "System.Collections", "IDictionary");
    classes.iList = FindManagedClassLogged(core, "System.Collections", "IList");
    classes.byteClass = FindManagedClassLogged(core, "System", "Byte");
    classes.charClass = FindManagedClassLogged(core, "System", "Char");
    classes.int32 = FindManagedClassLogged(core, "System", "Int32");
    classes.string = FindManagedClassLogged(core, "System", "String");
    classes.single = FindManagedClassLogged(core, "System", "Single");
    classes.doubleClass = FindManagedClassLogged(core, "System", "Double");
    classes.iEnumeratorMoveNext = FindManagedMethodLogged(core, "System.Collections", "IEnumerator", "MoveNext");
    classes.iEnumeratorGetCurrent = FindManagedMethodLogged(core, "System.Collections", "IEnumerator", "get_Current");
    classes.iDisposableDispose = FindManagedMethodLogged(core, "System", "IDisposable", "Dispose");
    classes.floatArray = classes.single != nullptr ? ManagedArrayClassOf(classes.single, 1) : nullptr;
}
