// Native bodies of the internal calls of QuarnEngine.Behaviour, of the
// delayed calls and layout flag of QuarnEngine.MonoBehaviour, and of
// QuarnEngine.ScriptableObject (targets required: a null or destroyed one
// raises NullReferenceException with an empty message, BindingSupport.h):
//
//   Behaviour: get_enabled, set_enabled (into or out of the update managers),
//   get_isActiveAndEnabled (enabled on a game object active in the hierarchy)
//
//   MonoBehaviour:
//     Invoke (name, time)                 the method of that name, without
//                                         arguments, once after time seconds; a
//                                         time of 0 waits for the next pass of
//                                         delayed calls
//     InvokeRepeating (name, time, rate)  then every rate seconds; a rate of
//                                         exactly 0 calls once, a negative one or
//                                         one up to 0.00001 raises QuarnException
//                                         "Invoke repeat rate has to be larger
//                                         than 0.00001F)" and schedules nothing
//     CancelInvoke (name), Internal_CancelInvokeAll ()
//                                         this behaviour's pending invokes of that
//                                         name (compared byte by byte), or all of
//                                         them; its other delayed calls stay
//     IsInvoking (name), Internal_IsInvokingAll ()
//     get_useGUILayout, set_useGUILayout
//
//   ScriptableObject:
//     Internal_CreateScriptableObject (self)
//                                         nothing when self has its native object;
//                                         else warns "%s%s%s must be instantiated
//                                         using the ScriptableObject.CreateInstance
//                                         method instead of new %s." and makes and
//                                         wakes the native script object for self
//     CreateInstance (className)          the script of that name; its errors are
//                                         logged and give null
//     CreateInstanceFromType (type)       null for a null type
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"

Bool BehaviourGetEnabled(ManagedObject* self);
void BehaviourSetEnabled(ManagedObject* self, Bool enabled);
Bool BehaviourGetIsActiveAndEnabled(ManagedObject* self);

void MonoBehaviourInvoke(ManagedObject* self, ManagedString* methodName, float time);
void MonoBehaviourInvokeRepeating(ManagedObject* self, ManagedString* methodName, float time, float repeatRate);
void MonoBehaviourCancelInvoke(ManagedObject* self, ManagedString* methodName);
void MonoBehaviourInternalCancelInvokeAll(ManagedObject* self);
Bool MonoBehaviourIsInvoking(ManagedObject* self, ManagedString* methodName);
Bool MonoBehaviourInternalIsInvokingAll(ManagedObject* self);
Bool MonoBehaviourGetUseGUILayout(ManagedObject* self);
void MonoBehaviourSetUseGUILayout(ManagedObject* self, Bool use);

void ScriptableObjectInternalCreateScriptableObject(ManagedObject* self);
ManagedObject* ScriptableObjectCreateInstance(ManagedString* className);
ManagedObject* ScriptableObjectCreateInstanceFromType(ManagedObject* type);
