// The animator as scripts see it: QuarnEngine.Animator's by-name members over
// its internal calls, the records that describe its state (AnimatorStateInfo,
// AnimatorTransitionInfo; AnimatorClipInfo is in ManagedAnimation.h) and the
// clip and controller classes it hands out.
//
//   Animator.SetBool / SetTrigger / ResetTrigger (name ...)
//                                     the String forms of the calls
//   Animator.Play (stateName)         Play (StringToHash (stateName), -1,
//                                     negative infinity)
//   Animator.Play (stateName, layer, normalizedTime)
//   Animator.PlayInFixedTime (stateName, layer, fixedTime)
//                                     the hash forms with StringToHash
//   AnimatorStateInfo.IsName (name)   the name's hash against fullPathHash,
//                                     shortNameHash, then nameHash
//   AnimatorStateInfo.IsTag (tag)     against tagHash
//   AnimatorTransitionInfo.IsName (name)
//                                     against nameHash, then fullPathHash
//   AnimatorTransitionInfo.IsUserName (name)
//                                     against userNameHash
//   AnimatorTransitionInfo.entry, exit
//                                     bits 2 and 4 of the transition type
//
// Names hash through the engine's Animator.StringToHash (CRC-32 of the UTF-8
// bytes; null and "" give 0). Main thread.
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedAnimation.h"

namespace QuarnEngine
{
struct Motion : Object {};
struct AnimationClip : Motion
{
    // Internal call.
    float get_length();
};
struct RuntimeAnimatorController : Object {};

struct AnimatorTransitionInfo
{
    enum : int32_t
    {
        kTransitionEntry = 2,
        kTransitionExit = 4,
    };

    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    float m_NormalizedTime;
    Bool m_AnyState;
    int32_t m_TransitionType;

    Bool IsName(ManagedString* name) const;
    Bool IsUserName(ManagedString* name) const;
    Bool get_entry() const { return Bool::From((m_TransitionType & kTransitionEntry) != 0); }
    Bool get_exit() const { return Bool::From((m_TransitionType & kTransitionExit) != 0); }
};

// The records of a humanoid avatar's description: a human bone maps a bone
// of the model (by name) to a bone of the human skeleton; a skeleton bone
// gives a bone's name and its rest pose. The animation module names both
// classes; nothing in the engine fills them yet (no avatar asset exists).
struct HumanBone
{
    ManagedString* m_BoneName;
    ManagedString* m_HumanName;

    ManagedString* get_boneName() const { return m_BoneName; }
    void set_boneName(ManagedString* value) { m_BoneName = value; }
    ManagedString* get_humanName() const { return m_HumanName; }
    void set_humanName(ManagedString* value) { m_HumanName = value; }
};
struct SkeletonBone
{
    ManagedString* name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Motion);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AnimationClip);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RuntimeAnimatorController);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AnimatorTransitionInfo);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::HumanBone);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SkeletonBone);

namespace quarnapi
{
// Gives Animator (a core class) its members.
void DescribeAnimator(mr::ClassBuilderOf<QuarnEngine::Animator>& builder);
// Adds the classes above and AnimatorStateInfo's members.
void AddAnimatorClasses(mr::AssemblyBuilder& assembly);
}
