// The managed members of QuarnEngine.Behaviour, QuarnEngine.MonoBehaviour
// and QuarnEngine.ScriptableObject (CoreClasses.h) beyond their internal
// calls, and the typed CreateInstance<T>.
//
//   MonoBehaviour::CancelAllInvokes   Internal_CancelInvokeAll
//   MonoBehaviour::IsInvokingAny      Internal_IsInvokingAll
//   MonoBehaviour::Print              LogToDefaultLogger
//   ScriptableObject constructor      ScriptableObjectConstruct
//   ScriptableObject::CreateInstance (type)
//                                     CreateInstanceFromType
//   ScriptableObject::CreateInstance<T>
//                                     CreateInstanceFromType (typeof(T)) cast to
//                                     T: another class raises
//                                     InvalidCastException "Unable to cast object
//                                     of type '<its class>' to type '<T>'."
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/EngineObject.h"

namespace quarnapi
{
// The constructor of QuarnEngine.ScriptableObject, which script objects'
// constructors run first: the engine-object constructor (nothing), then
// Internal_CreateScriptableObject (self). An object the engine made already
// has its native object and is left as it is; one made with new gets it,
// with a warning that CreateInstance should have been used.
void ScriptableObjectConstruct(ManagedObject* self);

// The default script logger at log level (ScriptDebug::LogToDefaultLogger):
// a null message reads "Null", any other is its ToString (an engine object's
// "<name> (<type>)", a string itself, numbers as the base class library
// writes them); the entry goes to the script log without a context object
// unless the default logger's filter drops it.
void LogToDefaultLogger(ManagedObject* message);
}

namespace QuarnEngine
{
template<class T>
T* ScriptableObject::CreateInstance()
{
    return quarnapi::CastEngineObject<T>(CreateInstanceFromType(quarnapi::TypeOf<T>()));
}
}
