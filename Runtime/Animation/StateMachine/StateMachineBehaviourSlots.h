// The script method slots of state machine behaviours: the seven messages a
// StateMachineBehaviour script may handle, entered in the scripting bridge's
// per-class method cache (slots 22 to 28) with the checkers of their
// signature forms. The controller playable calls a behaviour's handler from
// these slots (AnimatorControllerPlayable.h).
//
//   slot  message               form
//   22    OnStateEnter          state
//   23    OnStateExit           state
//   24    OnStateUpdate         state
//   25    OnStateMove           state
//   26    OnStateIK             state
//   27    OnStateMachineEnter   state machine
//   28    OnStateMachineExit    state machine
//
// State form: (Animator, AnimatorStateInfo, Int32 layer index), or the same
// followed by AnimatorControllerPlayable. State machine form: (Animator,
// Int32 path hash), or the same followed by AnimatorControllerPlayable. The
// method is looked up by name in the script class and its bases below
// StateMachineBehaviour (whose empty handlers do not count); one with three
// or four (state form), two or three (state machine form) parameters of
// other classes counts as absent, and so does one of any other parameter
// count (it could not take the arguments a message passes).
#pragma once

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

struct ManagedClass;
struct ManagedMethod;

// Enters the seven slots; the removal empties them again.
void RegisterStateMachineBehaviourSlots();
void UnregisterStateMachineBehaviourSlots();
// The player's start-up: the slots are entered with the engine's modules
// (before any script class is cached) and emptied at shut-down.
void RegisterStateMachineBehaviourModule();

// The checkers (method found by name, script class): the method to use, or
// null.
ManagedMethod* CheckStateMessageMethod(ManagedMethod* method, ManagedClass* klass, InstanceID context);
ManagedMethod* CheckStateMachineMessageMethod(ManagedMethod* method, ManagedClass* klass, InstanceID context);
