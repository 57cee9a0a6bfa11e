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
    // Null for instance ID 0 without an internal call; otherwise the clip's
    // wrapper through ClipInstanceToScriptingObject (null when gone).
    Object* get_clip();
    static Object* ClipInstanceToScriptingObject(int32_t instanceID);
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
    ManagedString* get_data() { return m_StringParameter; }
    void set_data(ManagedString* value) { m_StringParameter = value; }
    Bool get_isFiredByLegacy() { return Bool::From(m_Source == kSourceLegacy); }
    Bool get_isFiredByAnimator() { return Bool::From(m_Source == kSourceAnimator); }
    // The three below log an error when the event came from the other kind
    // of source, and return the stored value all the same.
    ManagedObject* get_animationState();
    AnimatorStateInfo get_animatorStateInfo();
    AnimatorClipInfo get_animatorClipInfo();
    // 33 * hash (functionName) + hash (time), wrapping; a null function name
    // raises NullReferenceException.
    int32_t GetHash();
};
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AnimatorClipInfo);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AnimationEvent);

namespace quarnapi
{
void AddAnimationClasses(mr::AssemblyBuilder& assembly);
}
