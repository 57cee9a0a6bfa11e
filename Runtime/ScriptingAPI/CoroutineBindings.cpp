/*
 * These functions check the target and arguments of each coroutine call and hand it to the
 * scheduler; no coroutine state is kept here. Starting, and stopping by enumerator or handle,
 * raise when the target is not a script component, while stopping by name and stopping all return
 * quietly. Where a routine, name or handle is tested for null, that comes before the target, so
 * its error wins when both are bad.
 */
#include "Runtime/ScriptingAPI/CoroutineBindings.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
const char kStartRefused[] = "Coroutines can only be started from a MonoBehaviour";
const char kStopRefused[] = "Coroutines can only be stopped on a MonoBehaviour";

bool IsScriptComponent(const Object& object)
{
    // An object without an instance ID does not count as a script component, whatever its class.
    return object.GetInstanceID() != kInstanceIDNone && ClassRegistry::IsDerivedFrom(object.GetClassID(), CLASS_MonoBehaviour);
}

MonoBehaviour& RequireScriptComponent(ManagedObject* self, const char* refusal)
{
    Object& object = RequireNativeObject(self);
    if (!IsScriptComponent(object))
        RaiseArgumentException("%s", refusal);
    // The downcast is valid only because the class test above has passed.
    return static_cast<MonoBehaviour&>(object);
}
}  // namespace

ManagedObject* MonoBehaviourStartCoroutineAuto(ManagedObject* self, ManagedObject* routine)
{
    ThrowIfNullPointer(routine);
    return StartCoroutineAuto(RequireScriptComponent(self, kStartRefused), routine);
}

ManagedObject* MonoBehaviourStartCoroutine(ManagedObject* self, ManagedString* methodName, ManagedObject* value)
{
    if (IsNullManagedString(methodName))
        RaiseNullReferenceException("(null)");
    MonoBehaviour& behaviour = RequireScriptComponent(self, kStartRefused);
    return StartCoroutineManaged(behaviour, StringArgument(methodName).c_str(), value);
}

void MonoBehaviourStopCoroutine(ManagedObject* self, ManagedString* methodName)
{
    Object& object = RequireNativeObject(self);
    if (!IsScriptComponent(object))
        return;
    StopCoroutineByName(static_cast<MonoBehaviour&>(object), StringArgument(methodName).c_str());
}

void MonoBehaviourStopCoroutineViaEnumeratorAuto(ManagedObject* self, ManagedObject* routine)
{
    ThrowIfNullPointer(routine);
    StopCoroutineByEnumerator(RequireScriptComponent(self, kStopRefused), routine);
}

void MonoBehaviourStopCoroutineAuto(ManagedObject* self, ManagedObject* routine)
{
    // The null test must come before the native pointer is read. A null handle and one whose
    // pointer was cleared both end as a null record, so one check covers them.
    Coroutine* record = routine != nullptr ? static_cast<Coroutine*>(ManagedObjectGetNative(routine)) : nullptr;
    ThrowIfNullPointer(record);
    StopCoroutineRecord(RequireScriptComponent(self, kStopRefused), record);
}

void MonoBehaviourStopAllCoroutines(ManagedObject* self)
{
    Object& object = RequireNativeObject(self);
    if (IsScriptComponent(object))
        StopAllCoroutinesOf(static_cast<MonoBehaviour&>(object));
}
