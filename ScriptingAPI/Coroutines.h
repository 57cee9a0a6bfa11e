// The managed side of coroutines: MonoBehaviour's start and stop members
// over their internal calls, the SetupCoroutine helpers through which the
// engine steps iterators and calls script methods by name, and the custom
// yield instructions (CustomWaitInstruction, RealtimeWait).
//
//   MonoBehaviour::StartCoroutine (IEnumerator)  StartCoroutine_Auto
//   MonoBehaviour::StartCoroutine (string)       StartCoroutine (name, null)
//   MonoBehaviour::StopCoroutine (IEnumerator)   StopCoroutineViaEnumerator_Auto
//   MonoBehaviour::StopCoroutine (Coroutine)     StopCoroutine_Auto
//
//   SetupCoroutine::InvokeMoveNext (enumerator, resultAddress)
//       a zero address raises ArgumentException (parameter
//       "returnValueAddress"); a null enumerator NullReferenceException; else
//       MoveNext through IEnumerator, its result stored as one byte
//   SetupCoroutine::InvokeMember (behaviour, name, variable)
//       a null behaviour raises NullReferenceException; the instance method
//       of that name (public or not, the class and its bases) taking no
//       argument when variable is null, else one, called with the argument
//       converted to its parameter; none raises MissingMethodException
//
//   CustomWaitInstruction   abstract; an IEnumerator whose MoveNext answers
//                            KeepWaiting and whose Current is null, so a
//                            coroutine yielding it resumes once KeepWaiting
//                            turns false
//   RealtimeWait (time)      keeps waiting while realtimeSinceStartup <
//                            endTime, endTime being realtimeSinceStartup +
//                            time at construction
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct CustomWaitInstruction : ManagedObject
{
    Bool get_KeepWaiting();
    Bool MoveNext();
    ManagedObject* get_Current() { return nullptr; }
    void Reset() {}
};
struct CustomWaitInstructionVTable : mr::ObjectVTable
{
    Bool (*get_KeepWaiting)(ManagedObject* self);
};

struct RealtimeWait : CustomWaitInstruction
{
    float endTime;

    void Construct(float time);
    Bool IsWaiting();
};
}

namespace quarnapi
{
void SetupCoroutineInvokeMoveNext(System::Collections::IEnumerator* enumerator, void* resultAddress);
ManagedObject* SetupCoroutineInvokeMember(ManagedObject* behaviour, ManagedString* name, ManagedObject* variable);

// Gives MonoBehaviour its coroutine members and adds the yield instruction
// classes (after AddCoreClasses).
void AddCoroutineClasses(mr::AssemblyBuilder& assembly);
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::CustomWaitInstruction);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RealtimeWait);
