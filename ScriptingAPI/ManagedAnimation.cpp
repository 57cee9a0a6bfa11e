/*
 * Implements the script-visible animation event and clip info, and describes both to the managed
 * runtime. An event carries its own data plus a source mark telling which component fired it; the
 * getters for source-specific data check that mark, log an error on a mismatch and still return
 * what is stored. Clip info holds a clip only as an instance ID and asks the engine for the object
 * on request. The registration function adds both types and then hands over to the animator
 * classes.
 */
#include "ScriptingAPI/ManagedAnimation.h"

#include "ScriptingAPI/ManagedAnimator.h"

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace
{
// AnimationEvent is marked for sequential layout, in which fields follow their declared order.
const uint32_t kAnimationEventClass = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSequentialLayout;
// Also used for the constructor, since ".ctor" is a public special name just like the property
// accessors.
const uint32_t kAnimationAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
}  // namespace

namespace QuarnEngine
{
// Brings a new event to a neutral state: no source, no sender and default state and clip info.
// Until the source is set, the getters for source-specific data report an error.
void AnimationEvent::Construct()
{
    m_Time = 0.0f;
    // A text object rather than null, because GetHash raises on a null function name; a freshly
    // made event can therefore be hashed.
    m_FunctionName = mr::StringFromUtf8("");
    m_StringParameter = mr::StringFromUtf8("");
    m_ObjectReferenceParameter = nullptr;
    m_FloatParameter = 0.0f;
    m_IntParameter = 0;
    m_MessageOptions = 0;
    m_Source = kSourceNone;
    m_StateSender = nullptr;
    m_AnimatorStateInfo = AnimatorStateInfo();
    m_AnimatorClipInfo = AnimatorClipInfo();
}

namespace
{
// Logs and returns instead of raising, so a script that asks for the wrong kind of data keeps
// running.
void ReportWrongSource(const char* message)
{
    ScriptDebug::ReportError(mr::StringFromUtf8(message));
}
typedef Object* ClipObjectCall(int32_t instanceID);
}  // namespace

// On an event from another source this still returns the sender field, which is null unless
// something has set it.
ManagedObject* AnimationEvent::get_animationState()
{
    if (m_Source != kSourceLegacy)
        ReportWrongSource("AnimationEvent was not fired by the legacy Animation component, you shouldn't use AnimationEvent.animationState");
    return m_StateSender;
}

// Returns a copy of the stored structure, so changes made by the caller do not reach the event.
AnimatorStateInfo AnimationEvent::get_animatorStateInfo()
{
    if (m_Source != kSourceAnimator)
        ReportWrongSource("AnimationEvent was not fired by the Animator component, you shouldn't use AnimationEvent.animatorStateInfo");
    return m_AnimatorStateInfo;
}

AnimatorClipInfo AnimationEvent::get_animatorClipInfo()
{
    if (m_Source != kSourceAnimator)
        ReportWrongSource("AnimationEvent was not fired by the Animator component, you shouldn't use AnimationEvent.animatorClipInfo");
    return m_AnimatorClipInfo;
}

// Only the function name and the time count. Two events that differ just in their parameters get
// the same hash, so equal hashes do not mean equal events.
int32_t AnimationEvent::GetHash()
{
    if (m_FunctionName == nullptr)
        mr::RaiseNullReference();
    const uint32_t nameHash = static_cast<uint32_t>(mr::HashString(m_FunctionName));
    const uint32_t timeHash = static_cast<uint32_t>(mr::HashSingle(m_Time));
    // Computed unsigned because overflow is expected and signed overflow is undefined in C++. With
    // a name hash of 200000000 and a time hash of 0, the product 6600000000 wraps to 2305032704,
    // which becomes -1989934592 as an int32_t.
    return static_cast<int32_t>(33u * nameHash + timeHash);
}

Object* AnimatorClipInfo::get_clip()
{
    // An ID of 0 stands for no clip and gives null without calling the engine. Any other ID,
    // negative ones included, is looked up again on each call, as the result is not kept.
    return m_ClipInstanceID != 0 ? ClipInstanceToScriptingObject(m_ClipInstanceID) : nullptr;
}

// Static, so the entry receives just the ID and no object, unlike an engine call made on an
// instance.
Object* AnimatorClipInfo::ClipInstanceToScriptingObject(int32_t instanceID)
{
    return quarnapi::InternalCall<"QuarnEngine.AnimatorClipInfo::ClipInstanceToScriptingObject(System.Int32)", ClipObjectCall>()(
        instanceID);
}
}  // namespace QuarnEngine

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AnimatorClipInfo)
{
    typedef AnimatorClipInfo C;
    builder.Name("QuarnEngine", "AnimatorClipInfo").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("m_ClipInstanceID", &C::m_ClipInstanceID).Field("m_Weight", &C::m_Weight);
    builder.Method("get_weight", &C::get_weight, kAnimationAccessor);
    builder.Method("get_clip", &C::get_clip, kAnimationAccessor);
    // Registered as private: scripts are meant to reach it through get_clip, which filters out the
    // zero ID first.
    QUARN_INTERNAL_CALL_METHOD("ClipInstanceToScriptingObject", &C::ClipInstanceToScriptingObject, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AnimationEvent)
{
    typedef AnimationEvent E;
    builder.Name("QuarnEngine", "AnimationEvent").Attributes(kAnimationEventClass);
    // With sequential layout the order of the fields matters, so keep these calls in step with the
    // order of the struct's members.
    builder.Field("m_Time", &E::m_Time).Field("m_FunctionName", &E::m_FunctionName);
    builder.Field("m_StringParameter", &E::m_StringParameter);
    builder.Field("m_ObjectReferenceParameter", &E::m_ObjectReferenceParameter);
    builder.Field("m_FloatParameter", &E::m_FloatParameter).Field("m_IntParameter", &E::m_IntParameter);
    builder.Field("m_MessageOptions", &E::m_MessageOptions).Field("m_Source", &E::m_Source);
    builder.Field("m_StateSender", &E::m_StateSender).Field("m_AnimatorStateInfo", &E::m_AnimatorStateInfo);
    builder.Field("m_AnimatorClipInfo", &E::m_AnimatorClipInfo);
    builder.Method(".ctor", &E::Construct, kAnimationAccessor);
    builder.Method("get_time", &E::get_time, kAnimationAccessor).Method("set_time", &E::set_time, kAnimationAccessor);
    builder.Method("get_functionName", &E::get_functionName, kAnimationAccessor);
    builder.Method("set_functionName", &E::set_functionName, kAnimationAccessor);
    builder.Method("get_stringParameter", &E::get_stringParameter, kAnimationAccessor);
    builder.Method("set_stringParameter", &E::set_stringParameter, kAnimationAccessor);
    builder.Method("get_objectReferenceParameter", &E::get_objectReferenceParameter, kAnimationAccessor);
    builder.Method("set_objectReferenceParameter", &E::set_objectReferenceParameter, kAnimationAccessor);
    builder.Method("get_floatParameter", &E::get_floatParameter, kAnimationAccessor);
    builder.Method("set_floatParameter", &E::set_floatParameter, kAnimationAccessor);
    builder.Method("get_intParameter", &E::get_intParameter, kAnimationAccessor);
    builder.Method("set_intParameter", &E::set_intParameter, kAnimationAccessor);
    builder.Method("get_messageOptions", &E::get_messageOptions, kAnimationAccessor);
    builder.Method("set_messageOptions", &E::set_messageOptions, kAnimationAccessor);
    builder.Method("get_data", &E::get_data, kAnimationAccessor).Method("set_data", &E::set_data, kAnimationAccessor);
    builder.Method("get_isFiredByLegacy", &E::get_isFiredByLegacy, kAnimationAccessor);
    builder.Method("get_isFiredByAnimator", &E::get_isFiredByAnimator, kAnimationAccessor);
    builder.Method("get_animationState", &E::get_animationState, kAnimationAccessor);
    // Registered as a plain public method, not with the accessor attributes, because it is not a
    // property getter.
    builder.Method("GetHash", &E::GetHash, kMethodAttrPublic);
    builder.Method("get_animatorStateInfo", &E::get_animatorStateInfo, kAnimationAccessor);
    builder.Method("get_animatorClipInfo", &E::get_animatorClipInfo, kAnimationAccessor);
}

namespace quarnapi
{
// AnimatorClipInfo goes in ahead of AnimationEvent, which holds one as a field. The animator
// classes are added through this call as well, so calling AddAnimatorClasses separately on the
// same assembly would add them twice.
void AddAnimationClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::AnimatorClipInfo>();
    assembly.Add<QuarnEngine::AnimationEvent>();
    AddAnimatorClasses(assembly);
}
}  // namespace quarnapi
