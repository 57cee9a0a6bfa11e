#include "ScriptingAPI/ManagedAnimation.h"

#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
const uint32_t kAnimationEventClass = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSequentialLayout;
const uint32_t kAnimationAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
}  // namespace

namespace QuarnEngine
{
void AnimationEvent::Construct()
{
    m_Time = 0.0f;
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
}  // namespace QuarnEngine

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AnimatorClipInfo)
{
    typedef AnimatorClipInfo C;
    builder.Name("QuarnEngine", "AnimatorClipInfo").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("m_ClipInstanceID", &C::m_ClipInstanceID).Field("m_Weight", &C::m_Weight);
    builder.Method("get_weight", &C::get_weight, kAnimationAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AnimationEvent)
{
    typedef AnimationEvent E;
    builder.Name("QuarnEngine", "AnimationEvent").Attributes(kAnimationEventClass);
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
    builder.Method("get_isFiredByLegacy", &E::get_isFiredByLegacy, kAnimationAccessor);
    builder.Method("get_isFiredByAnimator", &E::get_isFiredByAnimator, kAnimationAccessor);
    builder.Method("get_animatorStateInfo", &E::get_animatorStateInfo, kAnimationAccessor);
    builder.Method("get_animatorClipInfo", &E::get_animatorClipInfo, kAnimationAccessor);
}

namespace quarnapi
{
void AddAnimationClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::AnimatorClipInfo>();
    assembly.Add<QuarnEngine::AnimationEvent>();
}
}  // namespace quarnapi
