// The animation event dispatcher: calls an event's method on the script
// components of the animator's game object. Installed by the animation module
// (SetAnimationEventDispatcher); the clip calls it for every event that
// fires in a played interval.
//
// Every script component of the game object, in component order and whether
// enabled or not, whose script class (or a base) has an instance method of
// the event's name is called with no argument or with one taken from the
// event by the method's parameter class: float, int, string (the event's
// data), QuarnEngine.AnimationEvent (a new event object), an engine object
// class (the resolved object when it is of that class, null when the
// reference is empty) or an enumeration (the int parameter). Any other
// signature, or an object of another class, logs
//   "Failed to call AnimationEvent %s of class %s.\nThe function must have
//    either 0 or 1 parameters and the parameter can only be: string, float,
//    int, enum, Object and AnimationEvent."
// with the component as context, and the next component goes on. Only
// methods that script classes declare are found: the name, which comes from
// asset data, reaches nothing else. During a call immediate destruction is
// refused; a returned enumerator becomes a coroutine of the component; an
// exception is logged by the invocation.
//
// Main thread.
#pragma once

#include "Runtime/Animation/Clips/AnimationEvent.h"

// False when the animator's game object is not active in the hierarchy (or
// the animator is no component), true otherwise, called or not.
bool DispatchAnimationEvent(AnimationEvent& event, Object* animator, void* legacyState, AnimatorStateInfo* stateInfo,
                            AnimatorClipInfo* clipInfo);
