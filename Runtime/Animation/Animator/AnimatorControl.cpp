// What scripts do to an animator: hash names, set bool and trigger
// parameters, play states, read state and clip information, layer counts and
// weights. Each operation goes to the controller playables found in the
// bound tree (collected on first use) and answers a neutral result without
// one; the controller playable does the work. Failed parameter setters
// change nothing and say nothing: their result codes are the caller's to
// drop. Main thread.
#include "Runtime/Animation/Animator/Animator.h"

#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/Core/Process/CRC32.h"

int32_t Animator::StringToHash(const char* bytes, size_t count)
{
    if (bytes == nullptr || count == 0)
        return 0;
    return static_cast<int32_t>(CRC32End(CRC32Update(CRC32Begin(), bytes, count)));
}

const dynamic_array<AnimationPlayable*>& Animator::ControllerPlayables()
{
    if (m_ControllerPlayables.empty() && m_BoundPlayable != nullptr)
        m_BoundPlayable->CollectControllerPlayables(m_ControllerPlayables);
    return m_ControllerPlayables;
}

AnimatorControllerPlayable* Animator::FirstControllerPlayable()
{
    const dynamic_array<AnimationPlayable*>& playables = ControllerPlayables();
    return playables.empty() ? nullptr : static_cast<AnimatorControllerPlayable*>(playables[0]);
}

int32_t Animator::SetBoolByHash(int32_t id, bool value)
{
    if (m_BoundPlayable == nullptr)
        return kParameterNoBoundPlayable;
    int32_t result = kParameterNoControllerPlayable;
    for (AnimationPlayable* playable : ControllerPlayables())
        result |= static_cast<AnimatorControllerPlayable*>(playable)->SetBool(static_cast<uint32_t>(id), value);
    return result;
}

int32_t Animator::SetTriggerByHash(int32_t id)
{
    AnimatorControllerPlayable* playable = m_BoundPlayable != nullptr ? FirstControllerPlayable() : nullptr;
    return playable != nullptr ? playable->SetTrigger(static_cast<uint32_t>(id)) : kParameterNoBoundPlayable;
}

int32_t Animator::ResetTriggerByHash(int32_t id)
{
    AnimatorControllerPlayable* playable = m_BoundPlayable != nullptr ? FirstControllerPlayable() : nullptr;
    return playable != nullptr ? playable->ResetTrigger(static_cast<uint32_t>(id)) : kParameterNoBoundPlayable;
}

int32_t Animator::GetLayerCount()
{
    AnimatorControllerPlayable* playable = m_BoundPlayable != nullptr ? FirstControllerPlayable() : nullptr;
    return playable != nullptr ? playable->GetLayerCount() : 0;
}

float Animator::GetLayerWeight(int32_t layer)
{
    AnimatorControllerPlayable* playable = m_BoundPlayable != nullptr ? FirstControllerPlayable() : nullptr;
    return playable != nullptr ? playable->GetLayerWeight(layer) : -1.0f;
}

bool Animator::GetAnimatorStateInfo(int32_t layer, bool next, AnimatorStateInfo& info)
{
    AnimatorControllerPlayable* playable = m_BoundPlayable != nullptr ? FirstControllerPlayable() : nullptr;
    return playable != nullptr && playable->GetAnimatorStateInfo(layer, next ? kAnimatorNextState : kAnimatorCurrentState, info);
}

void Animator::GetAnimatorClipInfo(int32_t layer, bool next, dynamic_array<AnimatorClipInfo>& clips)
{
    AnimatorControllerPlayable* playable = m_BoundPlayable != nullptr ? FirstControllerPlayable() : nullptr;
    if (playable != nullptr)
        playable->GetAnimatorClipInfo(layer, !next, clips);
}

void Animator::PlayState(int32_t stateHash, int32_t layer, float normalizedTime)
{
    // Only an animator playing a controller of its own takes jumps; a graph
    // bound to it plays its own way.
    if (m_Controller.GetInstanceID() == kInstanceIDNone || m_OwnControllerPlayable == nullptr)
        return;
    for (AnimationPlayable* playable : ControllerPlayables())
        static_cast<AnimatorControllerPlayable*>(playable)->GotoState(layer, static_cast<uint32_t>(stateHash),
                                                                      normalizedTime, 0.0f, 0.0f);
}

void Animator::PlayStateFixed(int32_t stateHash, int32_t layer, float fixedTime)
{
    if (m_Controller.GetInstanceID() == kInstanceIDNone || m_OwnControllerPlayable == nullptr)
        return;
    for (AnimationPlayable* playable : ControllerPlayables())
        static_cast<AnimatorControllerPlayable*>(playable)->GotoStateFixedTime(layer, static_cast<uint32_t>(stateHash),
                                                                               fixedTime, 0.0f, 0.0f);
}
