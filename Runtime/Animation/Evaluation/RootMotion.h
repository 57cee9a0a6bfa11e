// Root motion of a clip between two playable times and the record that
// carries it through the playable tree (RootMotionOutput), with the
// operations the mixers blend it by.
//
// The motion source of a clip is its motion curves (slots 0-6) when it has
// any, else its root curves (slots 7-13) projected onto the ground, else
// none. Transforms have unit scale; A o B applies B in A's frame. No
// allocation; every operation writes in place.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/MuscleClip.h"

namespace motari
{
namespace animation
{
struct ClipSamplingState;
struct HumanPoseMask;

// What the clip playable hands in for one evaluation.
struct ClipTimeInput
{
    float normalizedTime = 0.0f;
    float previousNormalizedTime = 0.0f;
    int32_t targetIndex = 0;
    float targetNormalizedTime = 0.0f;
    float speed = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
};

struct alignas(16) RootMotionOutput
{
    float deltaTime;
    math::float4 velocity;         // per second, in the previous motion frame
    math::float4 angularVelocity;  // rotation vector (radians) per second
    math::xform previousMotionX;
    math::xform motionX;
    math::xform motionStartX;
    math::xform motionStopX;
    math::xform previousRootX;
    math::xform leftFootX;
    math::xform rightFootX;
    math::xform targetX;
    float gravityWeight;
    float horizontalMotionWeight;
    float leftFootLinearSpeed;
    float leftFootAngularSpeed;
    float rightFootLinearSpeed;
    float rightFootAngularSpeed;
};
static_assert(sizeof(RootMotionOutput) == 464, "root motion records are 464 bytes");

// ---- Root motion of a clip ----

// Velocities and motionX cleared; for a clip with motion or root curves the
// motion between the previous and the current time (across loop
// boundaries), motionX, motionStartX, motionStopX, deltaTime and the
// velocities.
void EvaluateGenericRootMotion(const ClipMuscleConstant& constant, const ClipTimeInput& input, RootMotionOutput& out,
                               ClipSamplingState& state);
// At the previous clip time: previousMotionX, previousRootX and the feet
// (goals 0 and 1).
void SamplePreviousHumanX(const ClipMuscleConstant& constant, const ClipTimeInput& input, RootMotionOutput& out,
                          ClipSamplingState& state);

// From previous P to current C with start S and stop E of the cycle:
// P^-1 o C without a boundary, P^-1 o E o S^-1 o C across one, and across
// n >= 2 P^-1 o E o (S^-1 o E)^(n-1) o S^-1 o C.
math::xform MotionDeltaAcrossCycles(const math::xform& current, const math::xform& previous, const math::xform& start,
                                    const math::xform& stop, uint32_t cycles);
// D composed with itself n times; identity for n <= 0.
math::xform CycleTransformPower(const math::xform& d, int32_t n);

math::float4 DeltaPosition(const RootMotionOutput& out);
math::float4 DeltaRotation(const RootMotionOutput& out);
math::xform DeltaTransform(const RootMotionOutput& out);
void SetVelocityFromTranslation(RootMotionOutput& out, const math::float4& d);
void ComputeRootVelocities(RootMotionOutput& out, const math::xform& delta);

// The orientation offset of a root-curve clip: a turn about Y by the
// wrapped offset angle (degrees).
math::float4 OrientationOffsetRotation(float offsetDegrees);
// The rotation's turn about Y alone.
math::float4 ProjectRotationOnGround(const math::float4& q);
// The degree-5 polynomial sine and cosine of root motion.
float RootMotionSin(float angle);
float RootMotionCos(float angle);

// ---- Blending ----
// R: root motion wanted; H: humanoid; mask: the body mask (bit 0 body root,
// 53 left foot goal, 54 right foot goal), null for none.

void ResetRootMotionOutput(RootMotionOutput& out);
void ClearRootMotionOutput(RootMotionOutput& out);
void CopyRootMotionOutput(RootMotionOutput& dst, const RootMotionOutput& src, bool rootMotion, bool humanoid,
                          const HumanPoseMask* mask);
void AccumulateRootMotionOutput(RootMotionOutput& dst, const RootMotionOutput& src, bool rootMotion, bool humanoid,
                                const HumanPoseMask* mask, float weight);
void NormalizeRootMotionOutput(RootMotionOutput& dst, bool rootMotion, bool humanoid, const HumanPoseMask* mask,
                               float totalWeight);
void BlendRootMotionOutput(RootMotionOutput& dst, const RootMotionOutput& src, bool rootMotion, bool humanoid,
                           const HumanPoseMask* mask, float weight);
}  // namespace animation
}  // namespace motari
