/*
 * Forwards calls on behaviours and script objects to native functions, each picked by a managed
 * signature string and called through one of the function types listed at the top. Instance
 * members pass this as the first argument, which the signature string leaves out. A few members
 * have no native call of their own and go through a sibling member or a quarnapi function instead.
 * No state is kept here, and arguments are handed on as received.
 */
#include "ScriptingAPI/ManagedBehaviour.h"

#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ScriptDebug.h"

using namespace QuarnEngine;

namespace
{
// The native functions' shapes, as the engine declares them.
typedef Bool GetBoolCall(ManagedObject* self);
typedef void SetBoolCall(ManagedObject* self, Bool value);
typedef void NameCall(MonoBehaviour* self, ManagedString* methodName);
// Differs from NameCall only in its result. The signature strings don't mention return types, so
// the function type chosen at the call is what fixes them.
typedef Bool IsNameCall(MonoBehaviour* self, ManagedString* methodName);
typedef void InvokeCall(MonoBehaviour* self, ManagedString* methodName, float time);
typedef void InvokeRepeatingCall(MonoBehaviour* self, ManagedString* methodName, float time, float repeatRate);
typedef void SelfCall(MonoBehaviour* self);
typedef void CreateCall(ScriptableObject* self);
typedef ScriptableObject* ByNameCall(ManagedString* className);
typedef ScriptableObject* ByTypeCall(System::Type* type);
}  // namespace

namespace quarnapi
{
// The parameter is a plain ManagedObject and the downcast is unchecked, so self must already be a
// ScriptableObject.
void ScriptableObjectConstruct(ManagedObject* self)
{
    ScriptableObject::Internal_CreateScriptableObject(static_cast<ScriptableObject*>(self));
}

void LogToDefaultLogger(ManagedObject* message)
{
    ScriptDebug::LogToDefaultLogger(message);
}
}  // namespace quarnapi

// --- Behaviour ---

Bool Behaviour::get_enabled()
{
    return quarnapi::InternalCall<"QuarnEngine.Behaviour::get_enabled()", GetBoolCall>()(this);
}

void Behaviour::set_enabled(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.Behaviour::set_enabled(System.Boolean)", SetBoolCall>()(this, value);
}

Bool Behaviour::get_isActiveAndEnabled()
{
    return quarnapi::InternalCall<"QuarnEngine.Behaviour::get_isActiveAndEnabled()", GetBoolCall>()(this);
}

// --- MonoBehaviour ---

void MonoBehaviour::CancelAllInvokes()
{
    Internal_CancelInvokeAll();
}

Bool MonoBehaviour::IsInvokingAny()
{
    return Internal_IsInvokingAll();
}

void MonoBehaviour::Print(ManagedObject* message)
{
    quarnapi::LogToDefaultLogger(message);
}

void MonoBehaviour::Invoke(ManagedString* methodName, float time)
{
    // The string uses managed type names, System.Single for float here, so a changed parameter has
    // to be changed in both the string and the function type.
    quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::Invoke(System.String,System.Single)", InvokeCall>()(this, methodName, time);
}

void MonoBehaviour::InvokeRepeating(ManagedString* methodName, float time, float repeatRate)
{
    quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::InvokeRepeating(System.String,System.Single,System.Single)",
                           InvokeRepeatingCall>()(this, methodName, time, repeatRate);
}

void MonoBehaviour::CancelInvoke(ManagedString* methodName)
{
    quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::CancelInvoke(System.String)", NameCall>()(this, methodName);
}

void MonoBehaviour::Internal_CancelInvokeAll()
{
    quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::Internal_CancelInvokeAll()", SelfCall>()(this);
}

Bool MonoBehaviour::IsInvoking(ManagedString* methodName)
{
    return quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::IsInvoking(System.String)", IsNameCall>()(this, methodName);
}

Bool MonoBehaviour::Internal_IsInvokingAll()
{
    // GetBoolCall takes a ManagedObject, to which this converts implicitly, so the shape used by
    // Behaviour's getters serves here too.
    return quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::Internal_IsInvokingAll()", GetBoolCall>()(this);
}

Bool MonoBehaviour::get_useGUILayout()
{
    return quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::get_useGUILayout()", GetBoolCall>()(this);
}

void MonoBehaviour::set_useGUILayout(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::set_useGUILayout(System.Boolean)", SetBoolCall>()(this, value);
}

// --- ScriptableObject ---

ScriptableObject* ScriptableObject::CreateInstance(System::Type* type)
{
    // The result stays typed as ScriptableObject; the CreateInstance<T> template starts from the
    // same CreateInstanceFromType call and adds the cast.
    return CreateInstanceFromType(type);
}

void ScriptableObject::Internal_CreateScriptableObject(ScriptableObject* self)
{
    // A static member: the object is an explicit parameter, so here it does appear in the
    // signature string.
    quarnapi::InternalCall<"QuarnEngine.ScriptableObject::Internal_CreateScriptableObject(QuarnEngine.ScriptableObject)",
                           CreateCall>()(self);
}

ScriptableObject* ScriptableObject::CreateInstance(ManagedString* className)
{
    return quarnapi::InternalCall<"QuarnEngine.ScriptableObject::CreateInstance(System.String)", ByNameCall>()(className);
}

ScriptableObject* ScriptableObject::CreateInstanceFromType(System::Type* type)
{
    return quarnapi::InternalCall<"QuarnEngine.ScriptableObject::CreateInstanceFromType(System.Type)", ByTypeCall>()(type);
}
