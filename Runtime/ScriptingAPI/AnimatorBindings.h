// Native bodies of the animation internal calls:
//
//   "QuarnEngine.Animator::StringToHash"     0 for null; otherwise the
//                                            standard CRC-32 (reflected,
//                                            initial value all ones, final
//                                            complement) of the name's UTF-8
//                                            bytes, as a signed value ("" is 0)
//   "QuarnEngine.Animator::SetBoolString", "SetTriggerString",
//   "ResetTriggerString"                     the name hashed, then the
//                                            animator's setter; a failed set
//                                            (no controller, no such
//                                            parameter, one a curve drives)
//                                            is dropped without a word
//   "QuarnEngine.Animator::get_layerCount", "GetLayerWeight"
//                                            0 and -1 without a controller
//   "QuarnEngine.Animator::GetCurrentAnimatorStateInfo",
//   "GetNextAnimatorStateInfo"               the record; all zero without one
//   "QuarnEngine.Animator::GetCurrentAnimatorClipInfo",
//   "GetNextAnimatorClipInfo"                a new AnimatorClipInfo[] (empty
//                                            without a controller); a clip
//                                            that no longer exists gives
//                                            instance ID 0 and keeps its weight
//   "QuarnEngine.Animator::Play", "PlayInFixedTime"
//                                            the state jump, only on an
//                                            animator playing a controller of
//                                            its own
//   "QuarnEngine.Animator::get_runtimeAnimatorController"
//                                            the controller's wrapper, or null
//   "QuarnEngine.AnimationClip::get_length"  the clip's length in seconds
//   "QuarnEngine.AnimatorClipInfo::ClipInstanceToScriptingObject"
//                                            the wrapper of the object with
//                                            that instance ID (live, else
//                                            loaded); null for 0 or none
//
// The curve's two calls ("QuarnEngine.AnimationCurve::Init", "Cleanup") are
// the bridge's, beside the other records scripts hold
// (Runtime/Mono/ScriptingHandleCalls.h): its script-field reader makes
// curves through them.
//
// The animator's calls take the animator's wrapper first: a null one, or one
// whose animator is gone, raises NullReferenceException. The state records
// are nine 32-bit words in the managed record's order (name, path and full
// path hashes, normalized time, length, speed, speed multiplier, tag hash,
// loop as 0 or 1); clip infos are arrays of the animation module's
// AnimatorClipInfo class (AnimationScriptClasses.h). Main thread.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Animation/Clips/AnimationEvent.h"

int32_t AnimatorStringToHash(ManagedString* name);
void AnimatorSetBoolString(ManagedObject* self, ManagedString* name, Bool value);
void AnimatorSetTriggerString(ManagedObject* self, ManagedString* name);
void AnimatorResetTriggerString(ManagedObject* self, ManagedString* name);
int32_t AnimatorGetLayerCount(ManagedObject* self);
float AnimatorGetLayerWeight(ManagedObject* self, int32_t layerIndex);
AnimatorStateInfo AnimatorGetCurrentAnimatorStateInfo(ManagedObject* self, int32_t layerIndex);
AnimatorStateInfo AnimatorGetNextAnimatorStateInfo(ManagedObject* self, int32_t layerIndex);
ManagedArray* AnimatorGetCurrentAnimatorClipInfo(ManagedObject* self, int32_t layerIndex);
ManagedArray* AnimatorGetNextAnimatorClipInfo(ManagedObject* self, int32_t layerIndex);
void AnimatorPlayInFixedTime(ManagedObject* self, int32_t stateNameHash, int32_t layer, float fixedTime);
void AnimatorPlay(ManagedObject* self, int32_t stateNameHash, int32_t layer, float normalizedTime);
ManagedObject* AnimatorGetRuntimeAnimatorController(ManagedObject* self);
float AnimationClipGetLength(ManagedObject* self);
ManagedObject* AnimatorClipInfoClipInstanceToScriptingObject(int32_t instanceID);
