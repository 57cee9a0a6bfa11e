/*
 * Connects the script-side Animator class to the engine and describes it, with its companion
 * records and asset classes, to the managed runtime. A call by name takes one of two routes: the
 * parameter setters pass the string straight to an internal call, while the play calls first turn
 * it into a 32-bit hash with StringToHash and then use the hash overloads. The state and
 * transition records hold hashes, so their name tests hash the argument and compare integers.
 * AddAnimatorClasses registers the companion types and adds the state record's members, and
 * DescribeAnimator fills in Animator through a builder it is handed.
 */
#include "ScriptingAPI/ManagedAnimator.h"

#include <limits>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ScriptingAttributes.h"

namespace QuarnEngine
{
namespace
{
// Native signatures of the internal calls. An instance member passes its object as the first
// argument, which the parameter list in the call's key leaves out; the remaining types have to
// agree with that list.
typedef void AnimatorSetBoolCall(Animator* self, ManagedString* name, Bool value);
typedef void AnimatorNameCall(Animator* self, ManagedString* name);
typedef int32_t AnimatorIntCall(Animator* self);
typedef float AnimatorLayerFloatCall(Animator* self, int32_t layerIndex);
typedef AnimatorStateInfo AnimatorStateCall(Animator* self, int32_t layerIndex);
typedef ManagedArrayOf<AnimatorClipInfo>* AnimatorClipsCall(Animator* self, int32_t layerIndex);
// No self here: StringToHash is static, so the string is the first argument.
typedef int32_t AnimatorHashCall(ManagedString* name);
// Shared by Play and PlayInFixedTime. The float is a normalized time for one and a fixed time for
// the other, so the key decides how it is read.
typedef void AnimatorPlayCall(Animator* self, int32_t stateNameHash, int32_t layer, float time);
typedef RuntimeAnimatorController* AnimatorControllerCall(Animator* self);
typedef float ClipLengthCall(AnimationClip* self);
}  // namespace

// --- Internal calls ---

void Animator::SetBoolString(ManagedString* name, Bool value)
{
    // The template argument is the full managed signature and selects the engine function; the
    // typedef gives its C++ shape. A change to the parameters has to be made in the key, the
    // typedef and the argument list together.
    quarnapi::InternalCall<"QuarnEngine.Animator::SetBoolString(System.String,System.Boolean)", AnimatorSetBoolCall>()(this, name, value);
}

void Animator::SetTriggerString(ManagedString* name)
{
    quarnapi::InternalCall<"QuarnEngine.Animator::SetTriggerString(System.String)", AnimatorNameCall>()(this, name);
}

void Animator::ResetTriggerString(ManagedString* name)
{
    quarnapi::InternalCall<"QuarnEngine.Animator::ResetTriggerString(System.String)", AnimatorNameCall>()(this, name);
}

int32_t Animator::get_layerCount()
{
    return quarnapi::InternalCall<"QuarnEngine.Animator::get_layerCount()", AnimatorIntCall>()(this);
}

float Animator::GetLayerWeight(int32_t layerIndex)
{
    return quarnapi::InternalCall<"QuarnEngine.Animator::GetLayerWeight(System.Int32)", AnimatorLayerFloatCall>()(this, layerIndex);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    // The record is returned by value, so it holds what was reported at the time of the call; ask
    // again to see a later state.
    return quarnapi::InternalCall<"QuarnEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)", AnimatorStateCall>()(this,
                                                                                                                          layerIndex);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int32_t layerIndex)
{
    return quarnapi::InternalCall<"QuarnEngine.Animator::GetNextAnimatorStateInfo(System.Int32)", AnimatorStateCall>()(this, layerIndex);
}

ManagedArrayOf<AnimatorClipInfo>* Animator::GetCurrentAnimatorClipInfo(int32_t layerIndex)
{
    // The result is a managed array, so one layer can report several clips, each element pairing a
    // clip's instance ID with its weight.
    return quarnapi::InternalCall<"QuarnEngine.Animator::GetCurrentAnimatorClipInfo(System.Int32)", AnimatorClipsCall>()(this,
                                                                                                                         layerIndex);
}

ManagedArrayOf<AnimatorClipInfo>* Animator::GetNextAnimatorClipInfo(int32_t layerIndex)
{
    return quarnapi::InternalCall<"QuarnEngine.Animator::GetNextAnimatorClipInfo(System.Int32)", AnimatorClipsCall>()(this, layerIndex);
}

int32_t Animator::StringToHash(ManagedString* name)
{
    // The result is the key for the hash overloads of Play and PlayInFixedTime and for the name
    // tests of the records below.
    return quarnapi::InternalCall<"QuarnEngine.Animator::StringToHash(System.String)", AnimatorHashCall>()(name);
}

void Animator::PlayInFixedTime(int32_t stateNameHash, int32_t layer, float fixedTime)
{
    quarnapi::InternalCall<"QuarnEngine.Animator::PlayInFixedTime(System.Int32,System.Int32,System.Single)", AnimatorPlayCall>()(
        this, stateNameHash, layer, fixedTime);
}

void Animator::Play(int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    quarnapi::InternalCall<"QuarnEngine.Animator::Play(System.Int32,System.Int32,System.Single)", AnimatorPlayCall>()(
        this, stateNameHash, layer, normalizedTime);
}

RuntimeAnimatorController* Animator::get_runtimeAnimatorController()
{
    return quarnapi::InternalCall<"QuarnEngine.Animator::get_runtimeAnimatorController()", AnimatorControllerCall>()(this);
}

float AnimationClip::get_length()
{
    return quarnapi::InternalCall<"QuarnEngine.AnimationClip::get_length()", ClipLengthCall>()(this);
}

// --- The by-name members ---

void Animator::SetBool(ManagedString* name, Bool value)
{
    // Scripts come through this wrapper because DescribeAnimator registers SetBoolString as
    // private; the trigger members below are arranged the same way.
    SetBoolString(name, value);
}

void Animator::SetTrigger(ManagedString* name)
{
    SetTriggerString(name);
}

void Animator::ResetTrigger(ManagedString* name)
{
    ResetTriggerString(name);
}

void Animator::Play(ManagedString* stateName)
{
    // The int32_t from StringToHash selects the hash overload. Layer -1 and negative infinity lie
    // outside the range of real layers and times, so they can stand for values the caller did not
    // give.
    Play(StringToHash(stateName), -1, -std::numeric_limits<float>::infinity());
}

void Animator::Play(ManagedString* stateName, int32_t layer, float normalizedTime)
{
    // Differs from the hash overload in the first parameter alone. As StringToHash yields an
    // int32_t and not a string, this calls the internal call's overload and does not recurse.
    Play(StringToHash(stateName), layer, normalizedTime);
}

void Animator::PlayInFixedTime(ManagedString* stateName, int32_t layer, float fixedTime)
{
    PlayInFixedTime(StringToHash(stateName), layer, fixedTime);
}

// --- The records ---

Bool AnimatorStateInfo::IsName(ManagedString* name) const
{
    // Hashed once and compared with three fields, so a full path, a short name or the m_Path form
    // can match. Different names with the same 32-bit hash cannot be told apart, and a null or
    // empty name, which hashes to 0, matches a record where one of the three fields is 0.
    const int32_t hash = Animator::StringToHash(name);
    return Bool::From(hash == m_FullPath || hash == m_Name || hash == m_Path);
}

Bool AnimatorStateInfo::IsTag(ManagedString* tag) const
{
    // A null or empty tag hashes to 0 and so matches a state whose m_Tag is 0.
    return Bool::From(Animator::StringToHash(tag) == m_Tag);
}

Bool AnimatorTransitionInfo::IsName(ManagedString* name) const
{
    // The second comparison, with its own StringToHash call, runs when the first one fails.
    return Bool::From(Animator::StringToHash(name) == m_Name || Animator::StringToHash(name) == m_FullPath);
}

Bool AnimatorTransitionInfo::IsUserName(ManagedString* name) const
{
    // Tests m_UserName alone; a name that satisfies IsName does not match here unless its hash is
    // also stored in that field.
    return Bool::From(Animator::StringToHash(name) == m_UserName);
}
}  // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
// The special-name flag is how the CLI marks property accessors, so the get_ and set_ members use
// this value and ordinary methods do not.
const uint32_t kAnimatorAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kAnimatorRecord = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;

// Value-record members as free functions over the record's data.
int32_t StateFullPathHash(AnimatorStateInfo* self) { return self->m_FullPath; }
// The script names and the fields cross over: nameHash reads m_Path, while m_Name is what scripts
// see as shortNameHash.
int32_t StateNameHash(AnimatorStateInfo* self) { return self->m_Path; }
int32_t StateShortNameHash(AnimatorStateInfo* self) { return self->m_Name; }
float StateNormalizedTime(AnimatorStateInfo* self) { return self->m_NormalizedTime; }
float StateLength(AnimatorStateInfo* self) { return self->m_Length; }
float StateSpeed(AnimatorStateInfo* self) { return self->m_Speed; }
float StateSpeedMultiplier(AnimatorStateInfo* self) { return self->m_SpeedMultiplier; }
int32_t StateTagHash(AnimatorStateInfo* self) { return self->m_Tag; }
// Goes through the record's own get_loop rather than a field, so the rule for looping stays in one
// place.
Bool StateLoop(AnimatorStateInfo* self) { return self->get_loop(); }
Bool StateIsName(AnimatorStateInfo* self, ManagedString* name) { return self->IsName(name); }
Bool StateIsTag(AnimatorStateInfo* self, ManagedString* tag) { return self->IsTag(tag); }

int32_t TransitionFullPathHash(AnimatorTransitionInfo* self) { return self->m_FullPath; }
// Unlike the state record, nameHash here does read m_Name.
int32_t TransitionNameHash(AnimatorTransitionInfo* self) { return self->m_Name; }
int32_t TransitionUserNameHash(AnimatorTransitionInfo* self) { return self->m_UserName; }
float TransitionNormalizedTime(AnimatorTransitionInfo* self) { return self->m_NormalizedTime; }
Bool TransitionAnyState(AnimatorTransitionInfo* self) { return self->m_AnyState; }
// Entry and exit are separate bits of m_TransitionType: 2 gives entry, 4 gives exit, 6 gives both
// and 1 gives neither.
Bool TransitionEntry(AnimatorTransitionInfo* self) { return self->get_entry(); }
Bool TransitionExit(AnimatorTransitionInfo* self) { return self->get_exit(); }
Bool TransitionIsName(AnimatorTransitionInfo* self, ManagedString* name) { return self->IsName(name); }
Bool TransitionIsUserName(AnimatorTransitionInfo* self, ManagedString* name) { return self->IsUserName(name); }
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Motion)
{
    builder.Name("QuarnEngine", "Motion").Base<Object>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AnimationClip)
{
    builder.Name("QuarnEngine", "AnimationClip").Base<Motion>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    QUARN_INTERNAL_CALL_METHOD("get_length", &AnimationClip::get_length, kAnimatorAccessor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RuntimeAnimatorController)
{
    builder.Name("QuarnEngine", "RuntimeAnimatorController").Base<Object>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AnimatorTransitionInfo)
{
    typedef AnimatorTransitionInfo T;
    builder.Name("QuarnEngine", "AnimatorTransitionInfo").Attributes(kAnimatorRecord);
    // The strings are the managed field names and the member pointers tie them to the C++ layout;
    // both follow the order of the struct.
    builder.Field("m_FullPath", &T::m_FullPath).Field("m_UserName", &T::m_UserName).Field("m_Name", &T::m_Name);
    builder.Field("m_NormalizedTime", &T::m_NormalizedTime).Field("m_AnyState", &T::m_AnyState);
    builder.Field("m_TransitionType", &T::m_TransitionType);
    // InstanceMethod takes free functions whose first parameter is the record, which is why the
    // small forwarding functions above exist.
    builder.InstanceMethod("IsName", &TransitionIsName).InstanceMethod("IsUserName", &TransitionIsUserName);
    builder.InstanceMethod("get_fullPathHash", &TransitionFullPathHash, kAnimatorAccessor);
    builder.InstanceMethod("get_nameHash", &TransitionNameHash, kAnimatorAccessor);
    builder.InstanceMethod("get_userNameHash", &TransitionUserNameHash, kAnimatorAccessor);
    builder.InstanceMethod("get_normalizedTime", &TransitionNormalizedTime, kAnimatorAccessor);
    builder.InstanceMethod("get_anyState", &TransitionAnyState, kAnimatorAccessor);
    builder.InstanceMethod("get_entry", &TransitionEntry, kAnimatorAccessor);
    builder.InstanceMethod("get_exit", &TransitionExit, kAnimatorAccessor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::HumanBone)
{
    typedef HumanBone B;
    builder.Name("QuarnEngine", "HumanBone").Attributes(kAnimatorRecord);
    builder.Field("m_BoneName", &B::m_BoneName).Field("m_HumanName", &B::m_HumanName);
    // These accessors are member functions, so they go in through Method without a forwarding
    // function.
    builder.Method("get_boneName", &B::get_boneName, kAnimatorAccessor).Method("set_boneName", &B::set_boneName, kAnimatorAccessor);
    builder.Method("get_humanName", &B::get_humanName, kAnimatorAccessor).Method("set_humanName", &B::set_humanName, kAnimatorAccessor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SkeletonBone)
{
    typedef SkeletonBone B;
    // SkeletonBone has no accessors; scripts use its fields directly, so these need the public
    // attribute that the fields of the other records here are not given.
    const uint32_t kPublicField = kFieldAttrPublic;
    builder.Name("QuarnEngine", "SkeletonBone").Attributes(kAnimatorRecord);
    builder.Field("name", &B::name, kPublicField).Field("position", &B::position, kPublicField);
    builder.Field("rotation", &B::rotation, kPublicField).Field("scale", &B::scale, kPublicField);
}

namespace quarnapi
{
void DescribeAnimator(mr::ClassBuilderOf<Animator>& builder)
{
    typedef Animator A;
    builder.Method("SetBool", &A::SetBool).Method("SetTrigger", &A::SetTrigger).Method("ResetTrigger", &A::ResetTrigger);
    // Play is overloaded, so a bare &A::Play would be ambiguous; the cast picks the overload by
    // its parameter list.
    builder.Method("Play", static_cast<void (A::*)(ManagedString*)>(&A::Play));
    builder.Method("Play", static_cast<void (A::*)(ManagedString*, int32_t, float)>(&A::Play));
    builder.Method("PlayInFixedTime", static_cast<void (A::*)(ManagedString*, int32_t, float)>(&A::PlayInFixedTime));
    // Private to scripts: the public SetBool, SetTrigger and ResetTrigger are the way in.
    QUARN_INTERNAL_CALL_METHOD("SetBoolString", &A::SetBoolString, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("SetTriggerString", &A::SetTriggerString, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("ResetTriggerString", &A::ResetTriggerString, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_layerCount", &A::get_layerCount, kAnimatorAccessor);
    QUARN_INTERNAL_CALL_METHOD("GetLayerWeight", &A::GetLayerWeight, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("GetCurrentAnimatorStateInfo", &A::GetCurrentAnimatorStateInfo, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("GetNextAnimatorStateInfo", &A::GetNextAnimatorStateInfo, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("GetCurrentAnimatorClipInfo", &A::GetCurrentAnimatorClipInfo, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("GetNextAnimatorClipInfo", &A::GetNextAnimatorClipInfo, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("StringToHash", &A::StringToHash, kMethodAttrPublic);
    // The managed name is shared with the string overload above. That one is an ordinary method
    // with a C++ body, while this hash form is bound as an internal call.
    QUARN_INTERNAL_CALL_METHOD("PlayInFixedTime", static_cast<void (A::*)(int32_t, int32_t, float)>(&A::PlayInFixedTime),
                               kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("Play", static_cast<void (A::*)(int32_t, int32_t, float)>(&A::Play), kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("get_runtimeAnimatorController", &A::get_runtimeAnimatorController, kAnimatorAccessor);
}

void AddAnimatorClasses(mr::AssemblyBuilder& assembly)
{
    // Base classes go in ahead of the classes derived from them: Motion comes before
    // AnimationClip.
    assembly.Add<Motion>();
    assembly.Add<AnimationClip>();
    assembly.Add<RuntimeAnimatorController>();
    assembly.Add<AnimatorTransitionInfo>();
    assembly.Add<HumanBone>();
    assembly.Add<SkeletonBone>();
    // Extend, not Add: AnimatorStateInfo is described as a core class, and this gives it further
    // members.
    auto state = assembly.Extend<AnimatorStateInfo>();
    state.InstanceMethod("IsName", &StateIsName).InstanceMethod("IsTag", &StateIsTag);
    state.InstanceMethod("get_fullPathHash", &StateFullPathHash, kAnimatorAccessor);
    // Bound to StateNameHash, which reads m_Path; swapping it with the short name function on the
    // next line would still build, as both have the same signature.
    state.InstanceMethod("get_nameHash", &StateNameHash, kAnimatorAccessor);
    state.InstanceMethod("get_shortNameHash", &StateShortNameHash, kAnimatorAccessor);
    state.InstanceMethod("get_normalizedTime", &StateNormalizedTime, kAnimatorAccessor);
    state.InstanceMethod("get_length", &StateLength, kAnimatorAccessor);
    state.InstanceMethod("get_speed", &StateSpeed, kAnimatorAccessor);
    state.InstanceMethod("get_speedMultiplier", &StateSpeedMultiplier, kAnimatorAccessor);
    state.InstanceMethod("get_tagHash", &StateTagHash, kAnimatorAccessor);
    state.InstanceMethod("get_loop", &StateLoop, kAnimatorAccessor);
}
}
