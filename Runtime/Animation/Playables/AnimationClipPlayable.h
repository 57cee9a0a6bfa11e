// AnimationClipPlayable: the leaf of an animation tree. It plays one
// AnimationClip: keeps its own time (advanced by PrepareFrame, or written by
// the controller's state evaluation), binds itself to the clip's built
// muscle clip and a sampling state when the tree is allocated, and on
// Evaluate writes the clip's values at its time into the animator's value
// layout (Euler curves converted to quaternions, object references through
// the clip's value table), with generic root motion or the humanoid pose,
// additive and loop-blend corrections. It reports its clip with the times
// played for animation events.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Playables/AnimationPlayable.h"

namespace motari
{
namespace animation
{
struct ClipCurveMaps;
struct ClipMuscleConstant;
struct ClipSamplingState;
struct StateMachineMemory;
}  // namespace animation
}  // namespace motari

// The state message bits of the clip's time flags.
enum : uint32_t
{
    kClipTimeStateEnter = 1,
    kClipTimeStateExit = 2,
    kClipTimeNone = 128,
};

class AnimationClipPlayable : public AnimationPlayable
{
public:
    AnimationClipPlayable();
    ~AnimationClipPlayable() override;

    // The clip, and the duration its length (0 without a clip).
    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }

    // ---- Playable operations ----

    // Advances the time once per frame identifier while playing.
    void PrepareFrame(const FrameInfo& frame) override;
    // Refused with a warning: the clip gives the duration.
    void SetDuration(double duration) override;
    // Previous time := time; time := t. Inputs are not told.
    void SetTime(double time) override;
    double GetTime() const override { return m_Time; }

    // ---- Animation operations ----

    void AllocateMemory(const GraphEvaluationConstant& constant) override;
    void Evaluate(const GraphEvaluationConstant& constant, const EvaluationInput& input,
                  EvaluationOutput& output) override;
    // The clip first, then the inputs.
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectClipEventInfo(dynamic_array<ClipEventInfo>& events, float weight) override;
    // Frees the binding (as OnDestroy).
    void DeallocateMemory() override;
    Object* GetSourceAsset() const override;
    void SetTimeFlags(uint32_t flags) override { m_TimeFlags = flags; }

    // ---- Settings the controller's state evaluation writes ----

    float GetPreviousTime() const { return m_PreviousTime; }
    void SetSpeed(float speed) { m_Speed = speed; }
    float GetSpeed() const { return m_Speed; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    void SetWriteDefaults(bool writeDefaults) { m_WriteDefaults = writeDefaults; }
    bool GetWriteDefaults() const { return m_WriteDefaults; }
    void SetTimeState(int32_t state) { m_TimeState = state; }
    int32_t GetTimeState() const { return m_TimeState; }
    uint32_t GetTimeFlags() const { return m_TimeFlags; }
    void SetStateMachineMemory(const motari::animation::StateMachineMemory* memory) { m_StateMachineMemory = memory; }
    AnimatorStateInfo& GetStateInfo() { return m_StateInfo; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    void SetFootIK(bool footIK) { m_FootIK = footIK; }
    float GetCycleOffset() const { return m_CycleOffset; }
    bool GetMirror() const { return m_Mirror; }
    bool GetFootIK() const { return m_FootIK; }
    const motari::animation::StateMachineMemory* GetStateMachineMemory() const { return m_StateMachineMemory; }

    // The bound muscle clip; null while unbound.
    const motari::animation::ClipMuscleConstant* GetClipConstant() const { return m_ClipConstant; }
    const motari::animation::ClipCurveMaps* GetClipBindings() const { return m_ClipBindings; }

protected:
    AnimationPlayableClass GetAnimationClass() const override { return kAnimationClipPlayableClass; }
    void FreeEvaluationMemory() override;

private:
    const motari::animation::ClipMuscleConstant* m_ClipConstant;
    const motari::animation::ClipCurveMaps* m_ClipBindings;
    motari::animation::ClipSamplingState* m_SamplingState;
    float m_Time;
    float m_PreviousTime;
    float m_Speed;
    float m_CycleOffset;
    bool m_Mirror;
    bool m_WriteDefaults;
    int32_t m_TimeState;
    uint32_t m_TimeFlags;
    const motari::animation::StateMachineMemory* m_StateMachineMemory;
    AnimatorStateInfo m_StateInfo;
    AnimationClip* m_Clip;
    float m_TimeScale;
    bool m_FootIK;
    int32_t m_LastPreparedFrame;
    uint32_t m_CurveCount;         // curves the sampling state covers
    size_t m_IntegerTableBytes;    // the bound clip's integer value table
};

// The quaternion of Euler angles (degrees x, y, z) in rotation order 0-5,
// through the degree-5 polynomial sine and cosine.
void EulerToQuaternion(const float* degrees, int32_t order, float* quaternion);
