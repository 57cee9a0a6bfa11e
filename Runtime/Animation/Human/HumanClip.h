// Humanoid clip evaluation: turns a clip's sampled values into a HumanPose
// whose body root is relative to the motion, and fills the humanoid fields
// of the RootMotionOutput (motion transform and delta, velocities, the
// previous body root and feet, the match-target transform, the feet's
// speeds), applying the clip's root-transform options, loop-pose blending
// and mirroring. SamplePreviousHumanX must have run for the same evaluation.
#pragma once

#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Animation/Evaluation/RootMotion.h"

namespace motari
{
namespace animation
{
struct ClipSamplingState;

// values: one float per curve, sampled at the current time. The sampling
// state may be moved to other times (the target and the start and stop
// values).
void EvaluateHumanClip(const ClipMuscleConstant& constant, const ClipTimeInput& input, const float* values,
                       RootMotionOutput& out, HumanPose& pose, ClipSamplingState& state);
// The body's transform at the clip's stop: start o delta^-1 on translation
// and rotation, a lane of the delta whose scale is below 1e-9 taking the
// start's scale.
math::xform HumanStopTransform(const math::xform& start, const math::xform& delta);
}  // namespace animation
}  // namespace motari
