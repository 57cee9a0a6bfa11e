// Test support of the notification glue: the managed runtime started once
// per program as the player starts it (the base class library, then the
// engine's API assembly, listed first as the scripting manager lists it so
// that raises make QuarnEngine.QuarnException), and small makers of managed
// values.
#pragma once

#include <cstdint>
#include <string>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/BaseLib/CollectionMembers.h"
#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace notificationtest
{
// A list that offers its members only as explicit implementations of the
// generic interfaces, over an ArrayList.
struct ExplicitList : ManagedObject
{
    System::Collections::ArrayList* items;
};
// A dictionary enumerator whose key and value are explicit implementations,
// over a Hashtable's enumerator.
struct ExplicitDictionaryEnumerator : ManagedObject
{
    System::Collections::HashtableEnumerator* inner;
};
// A dictionary whose enumerator is an ExplicitDictionaryEnumerator.
struct ExplicitDictionary : ManagedObject
{
    System::Collections::Hashtable* table;
};
// The tests' assembly of those classes (PlistConversionsTests.cpp).
extern const char* const kNotificationTestAssemblyName;  // "NotificationTests.dll"
void RegisterNotificationTestAssembly();

// Starts the runtime once, with the test assembly when its registration is
// given; false when it cannot start.
inline bool EnsureNotificationRuntime(const char* folder, void (*registerTestAssembly)() = nullptr, const char* testAssemblyName = nullptr)
{
    static const bool ready = [folder, registerTestAssembly, testAssemblyName] {
        const char* argv[] = {"PlatformNotificationsTests"};
        baselib::RegisterBaseLibrary();
        quarnapi::RegisterQuarnEngineAssembly();
        if (registerTestAssembly != nullptr)
            registerTestAssembly();
        if (!ManagedRuntimeStart(folder, folder, 1, argv))
            return false;
        ManagedImage* engine = ManagedDomainAssemblyOpen(quarnapi::kQuarnEngineAssemblyFileName);
        if (engine == nullptr)
            return false;
        SetManagedAssemblyImages(&engine, 1);
        return testAssemblyName == nullptr || ManagedDomainAssemblyOpen(testAssemblyName) != nullptr;
    }();
    return ready;
}

inline ManagedClass* CoreClass(const char* nameSpace, const char* name)
{
    return ManagedImageFindClass(ManagedCoreLibraryImage(), nameSpace, name);
}

template<class T>
inline ManagedObject* BoxedValue(const char* name, T value)
{
    return ManagedValueBox(CoreClass("System", name), &value);
}

inline ManagedObject* Text(const char* text)
{
    return mr::StringFromUtf8(text);
}

inline System::Collections::Hashtable* NewTable()
{
    return System::Collections::Hashtable::New();
}

inline System::Collections::ArrayList* NewList()
{
    return static_cast<System::Collections::ArrayList*>(ManagedObjectNew(CoreClass("System.Collections", "ArrayList")));
}

inline ManagedObject* Lookup(System::Collections::Hashtable* table, const char* key)
{
    return table->get_Item(Text(key));
}

inline ManagedObject* BoxedDateTime(int64_t ticks, System::DateTimeKind kind)
{
    const System::DateTime value = baselib::MakeDateTime(ticks, kind);
    return ManagedValueBox(CoreClass("System", "DateTime"), &value);
}

// The value of a boxed primitive.
template<class T>
inline T Unboxed(ManagedObject* boxed)
{
    return *static_cast<T*>(ManagedObjectUnbox(boxed));
}

inline std::string ClassName(const ManagedObject* object)
{
    return object != nullptr ? std::string(ManagedClassGetName(object->klass)) : "(null)";
}

using mrtest::ClassNameOf;
using mrtest::MessageOf;
using mrtest::RaisedBy;
}  // namespace notificationtest

QUARN_DECLARE_MANAGED_TYPE(notificationtest::ExplicitList);
QUARN_DECLARE_MANAGED_TYPE(notificationtest::ExplicitDictionaryEnumerator);
QUARN_DECLARE_MANAGED_TYPE(notificationtest::ExplicitDictionary);
