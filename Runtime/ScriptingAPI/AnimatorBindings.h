// Native bodies of the animation internal calls that stand on their own:
//
//   "QuarnEngine.Animator::StringToHash"     0 for null; otherwise the
//                                            standard CRC-32 (reflected,
//                                            initial value all ones, final
//                                            complement) of the name's UTF-8
//                                            bytes, as a signed value ("" is 0)
//   "QuarnEngine.AnimationClip::get_length"  the clip's length in seconds
//   "QuarnEngine.AnimatorClipInfo::ClipInstanceToScriptingObject"
//                                            the wrapper of the object with
//                                            that instance ID (live, else
//                                            loaded); null for 0 or none
//
// The animator's state, layer, parameter and play calls need the animator
// component, which the player does not have yet. Main thread.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

int32_t AnimatorStringToHash(ManagedString* name);
float AnimationClipGetLength(ManagedObject* self);
ManagedObject* AnimatorClipInfoClipInstanceToScriptingObject(int32_t instanceID);
