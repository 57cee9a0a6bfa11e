// The run-time record of one state machine of an animator controller: which
// states play, the transition in progress and the times reached in the last
// evaluation. The state machine evaluation moves it; the clip playables of
// the controller's graph read the transition fields to clamp the event times
// of a state that is being left.
//
// Its one array is a self-relative reference (OffsetPtr), as in the other
// live controller records, so the record is made and freed only by
// CreateStateMachineMemory and DestroyStateMachineMemory
// (Runtime/Animation/StateMachine/StateMachineRecords.h) and never copied.
// The member defaults are those of a record no evaluation has touched.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/MuscleClip.h"

namespace motari
{
namespace animation
{
struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;  // one per motion set
    int32_t m_CurrentStateIndex = 0;
    int32_t m_NextStateIndex = 0;
    int32_t m_ExitStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    int32_t m_TransitionType = 0;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 1.0f;
    float m_NextStateSpeedModifier = 1.0f;
    float m_ExitStateSpeedModifier = 1.0f;
    float m_TransitionStartTime = 0.0f;  // normalized time of the state being left
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;  // seconds when m_FixedTransition, else normalized
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;
};
}  // namespace animation
}  // namespace motari
