// Native bodies of the coroutine internal calls of QuarnEngine.MonoBehaviour
// (targets required: a null or destroyed one raises NullReferenceException
// with an empty message, BindingSupport.h). The scheduler itself is the
// scripting bridge's (Runtime/Mono/Coroutine.h).
//
// The script-component check: the target's native object must be a script
// component (class 114 or derived); otherwise ArgumentException "Coroutines
// can only be started from a MonoBehaviour" (starting) or "Coroutines can
// only be stopped on a MonoBehaviour" (stopping).
//
//   StartCoroutine_Auto (routine)     null routine: NullReferenceException
//                                     "(null)"; check; starts on the
//                                     enumerator: a Coroutine, or null when it
//                                     finished in its first step or could not
//                                     start (an inactive game object logs
//                                     "Coroutine couldn't be started because
//                                     the the game object '%s' is inactive!")
//   StartCoroutine (name, value)      null name: NullReferenceException
//                                     "(null)"; check; starts the method of
//                                     that name with the optional argument
//   StopCoroutine (name)              no check (a target of another class
//                                     changes nothing); null is ""; cancels the
//                                     pending steps of every coroutine started
//                                     from that method, stops the first
//   StopCoroutineViaEnumerator_Auto (routine)
//                                     null: NullReferenceException "(null)";
//                                     check; the same by enumerator
//   StopCoroutine_Auto (coroutine)    null or released handle:
//                                     NullReferenceException "(null)"; check;
//                                     that coroutine
//   StopAllCoroutines ()              every coroutine of the component
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"

ManagedObject* MonoBehaviourStartCoroutineAuto(ManagedObject* self, ManagedObject* routine);
ManagedObject* MonoBehaviourStartCoroutine(ManagedObject* self, ManagedString* methodName, ManagedObject* value);
void MonoBehaviourStopCoroutine(ManagedObject* self, ManagedString* methodName);
void MonoBehaviourStopCoroutineViaEnumeratorAuto(ManagedObject* self, ManagedObject* routine);
void MonoBehaviourStopCoroutineAuto(ManagedObject* self, ManagedObject* routine);
void MonoBehaviourStopAllCoroutines(ManagedObject* self);
