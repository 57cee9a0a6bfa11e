// The animation module's one table of managed classes, looked up in the
// engine's API assembly "QuarnEngine.dll" on first use and dropped with the
// bridge's managed classes (ModuleManagedTable.h gives the rules). Every
// animation layer that names a managed class reads it here: the event
// dispatch (AnimationEvent), the animation playables' and the state
// machine behaviours' class tests (the director's playable classes,
// AnimatorStateInfo), the scripting API's animator calls (AnimatorClipInfo).
//
// A missing required class logs "Unable to find type [%s]%s.%s" when the
// table is built; an optional one stays null without a word.
//
//   namespace "QuarnEngine"                         required
//     AnimationEvent                                yes
//     AnimationState, Animator, AnimatorClipInfo    no
//     AnimatorStateInfo, AnimatorTransitionInfo     yes
//   namespace "QuarnEngine.Experimental.Director"
//     AnimationClipPlayable, AnimationLayerMixerPlayable,
//     AnimationMixerPlayable, AnimationPlayable,
//     AnimatorControllerPlayable                    no
//     CustomAnimationPlayable                       yes
//   namespace "QuarnEngine"
//     HumanBone, SkeletonBone                       yes
#pragma once

#include "Runtime/Mono/ModuleManagedTable.h"

struct AnimationScriptClasses
{
    static constexpr ManagedMemberName kEntries[] = {
        {"QuarnEngine", "AnimationEvent", nullptr},
        {"QuarnEngine", "AnimationState", nullptr, true},
        {"QuarnEngine", "Animator", nullptr, true},
        {"QuarnEngine", "AnimatorClipInfo", nullptr, true},
        {"QuarnEngine", "AnimatorStateInfo", nullptr},
        {"QuarnEngine", "AnimatorTransitionInfo", nullptr},
        {"QuarnEngine.Experimental.Director", "AnimationClipPlayable", nullptr, true},
        {"QuarnEngine.Experimental.Director", "AnimationLayerMixerPlayable", nullptr, true},
        {"QuarnEngine.Experimental.Director", "AnimationMixerPlayable", nullptr, true},
        {"QuarnEngine.Experimental.Director", "AnimationPlayable", nullptr, true},
        {"QuarnEngine.Experimental.Director", "AnimatorControllerPlayable", nullptr, true},
        {"QuarnEngine.Experimental.Director", "CustomAnimationPlayable", nullptr},
        {"QuarnEngine", "HumanBone", nullptr},
        {"QuarnEngine", "SkeletonBone", nullptr},
    };
    enum : size_t
    {
        kAnimationEvent = 0,
        kAnimationState,
        kAnimator,
        kAnimatorClipInfo,
        kAnimatorStateInfo,
        kAnimatorTransitionInfo,
        kAnimationClipPlayable,
        kAnimationLayerMixerPlayable,
        kAnimationMixerPlayable,
        kAnimationPlayable,
        kAnimatorControllerPlayable,
        kCustomAnimationPlayable,
        kHumanBone,
        kSkeletonBone,
    };
};
typedef ModuleManagedTable<AnimationScriptClasses> AnimationScriptClassTable;

static_assert(AnimationScriptClassTable::kCount == AnimationScriptClasses::kSkeletonBone + 1, "one index per entry");
