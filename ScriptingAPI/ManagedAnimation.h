// The animation event as scripts receive it: QuarnEngine.AnimationEvent,
// filled by the engine's event dispatcher in its field order (time, function
// name, string, object and float parameters, int parameter, message options,
// source, state sender, the animator's state and clip information), and the
// clip information record QuarnEngine.AnimatorClipInfo. A script may also
// make an event of its own: strings start empty, the rest zero.
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ScriptingAttributes.h"

namespace QuarnEngine
{
struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID;
    float m_Weight;

    float get_weight() { return m_Weight; }
};

struct AnimationEvent : ManagedObject
{
    enum : int32_t
    {
        kSourceNone = 0,
        kSourceLegacy = 1,
        kSourceAnimator = 2,
    };

    float m_Time;
    ManagedString* m_FunctionName;
    ManagedString* m_StringParameter;
    Object* m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source;
    ManagedObject* m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;

    void Construct();
    float get_time() { return m_Time; }
    void set_time(float value) { m_Time = value; }
    ManagedString* get_functionName() { return m_FunctionName; }
    void set_functionName(ManagedString* value) { m_FunctionName = value; }
    ManagedString* get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(ManagedString* value) { m_StringParameter = value; }
    Object* get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    void set_objectReferenceParameter(Object* value) { m_ObjectReferenceParameter = value; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(int32_t value) { m_IntParameter = value; }
    int32_t get_messageOptions() { return m_MessageOptions; }
    void set_messageOptions(int32_t value) { m_MessageOptions = value; }
    Bool get_isFiredByLegacy() { return Bool::From(m_Source == kSourceLegacy); }
    Bool get_isFiredByAnimator() { return Bool::From(m_Source == kSourceAnimator); }
    AnimatorStateInfo get_animatorStateInfo() { return m_AnimatorStateInfo; }
    AnimatorClipInfo get_animatorClipInfo() { return m_AnimatorClipInfo; }
};
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AnimatorClipInfo);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AnimationEvent);

namespace quarnapi
{
void AddAnimationClasses(mr::AssemblyBuilder& assembly);
}
