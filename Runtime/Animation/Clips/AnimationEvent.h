// AnimationEvent: a named call stored in a clip at a clip time. Stored form:
// time (float), functionName and data (strings, aligned to 4),
// objectReferenceParameter (SInt32 file ID, SInt64 path ID), floatParameter,
// intParameter, messageOptions (4 bytes each). The three source pointers
// are set by the dispatcher for the duration of one call and never stored.
//
// The dispatcher that calls the script methods sits above the clips (it
// needs the scripting bridge): it installs itself with
// SetAnimationEventDispatcher. Without one, events fire nowhere.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Object;

// What the animator tells the handlers of an event about the state and the
// clip that fired it; scripts receive copies in the event object.
struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;
};

struct AnimatorClipInfo
{
    InstanceID m_ClipInstanceID;
    float m_Weight;
};

struct AnimationEvent
{
    float time = 0.0f;
    SmallString functionName{kMemAnimation};
    SmallString data{kMemAnimation};
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    void* sourceState = nullptr;
    AnimatorStateInfo* sourceStateInfo = nullptr;
    AnimatorClipInfo* sourceClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Calls the event's method on the script components of the animator's game
// object; false when that game object is inactive.
typedef bool (*AnimationEventDispatcher)(AnimationEvent& event, Object* animator, void* legacyState,
                                         AnimatorStateInfo* stateInfo, AnimatorClipInfo* clipInfo);
// Returns the previous dispatcher; null uninstalls.
AnimationEventDispatcher SetAnimationEventDispatcher(AnimationEventDispatcher dispatcher);
AnimationEventDispatcher GetAnimationEventDispatcher();
