/*
 * Each body turns a managed call into one engine call: it resolves the wrapper to its native
 * object, converts the arguments, calls the engine and converts the result back. Nothing is kept
 * here; enabled state and pending invokes live in the engine. Instance calls resolve their target
 * before the engine acts, so a missing one raises with nothing changed. The script object calls at
 * the end differ, because their native object may not exist yet.
 */
#include "Runtime/ScriptingAPI/BehaviourBindings.h"

#include <string>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

// --- Behaviour ---

Bool BehaviourGetEnabled(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<Behaviour>(self).GetEnabled());
}

void BehaviourSetEnabled(ManagedObject* self, Bool enabled)
{
    RequireNativeObject<Behaviour>(self).SetEnabled(BoolArgument(enabled));
}

Bool BehaviourGetIsActiveAndEnabled(ManagedObject* self)
{
    // Manager membership answers this, not the enabled flag, so an enabled behaviour on an
    // inactive game object gives false.
    return BoolResult(RequireNativeObject<Behaviour>(self).IsAddedToManager());
}

// --- MonoBehaviour ---

void MonoBehaviourInvoke(ManagedObject* self, ManagedString* methodName, float time)
{
    // The repeat rate of 0 is what makes this a single call.
    InvokeDelayed(RequireNativeObject<MonoBehaviour>(self), methodName, time, 0.0f);
}

void MonoBehaviourInvokeRepeating(ManagedObject* self, ManagedString* methodName, float time, float repeatRate)
{
    InvokeDelayed(RequireNativeObject<MonoBehaviour>(self), methodName, time, repeatRate);
}

void MonoBehaviourCancelInvoke(ManagedObject* self, ManagedString* methodName)
{
    // Resolved in its own statement because C++ leaves the evaluation order of arguments open;
    // this way a missing target raises before the name is converted.
    MonoBehaviour& behaviour = RequireNativeObject<MonoBehaviour>(self);
    CancelInvokeByName(behaviour, StringArgument(methodName).c_str());
}

void MonoBehaviourInternalCancelInvokeAll(ManagedObject* self)
{
    CancelInvokeAll(RequireNativeObject<MonoBehaviour>(self));
}

Bool MonoBehaviourIsInvoking(ManagedObject* self, ManagedString* methodName)
{
    MonoBehaviour& behaviour = RequireNativeObject<MonoBehaviour>(self);
    return BoolResult(IsInvokingByName(behaviour, StringArgument(methodName).c_str()));
}

Bool MonoBehaviourInternalIsInvokingAll(ManagedObject* self)
{
    return BoolResult(IsInvokingAny(RequireNativeObject<MonoBehaviour>(self)));
}

Bool MonoBehaviourGetUseGUILayout(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<MonoBehaviour>(self).GetUseGUILayout());
}

void MonoBehaviourSetUseGUILayout(ManagedObject* self, Bool use)
{
    RequireNativeObject<MonoBehaviour>(self).SetUseGUILayout(BoolArgument(use));
}

// --- ScriptableObject ---

void ScriptableObjectInternalCreateScriptableObject(ManagedObject* self)
{
    // Passed on unresolved: an object made with new has no native object yet, and
    // RequireNativeObject would raise for it.
    CreateScriptableObjectForManagedNew(self);
}

ManagedObject* ScriptableObjectCreateInstance(ManagedString* className)
{
    return CreateScriptableObjectByName(StringArgument(className).c_str());
}

ManagedObject* ScriptableObjectCreateInstanceFromType(ManagedObject* type)
{
    return CreateScriptableObjectFromType(type, true);
}
