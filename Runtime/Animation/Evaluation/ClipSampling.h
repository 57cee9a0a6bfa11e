// Sampling a built clip (the Clip of a ClipMuscleConstant) at a time into
// one float per curve, with the per-playable cache that makes forward play
// of streamed curves cost only the keys between two times; the mapping from
// a playable's normalized time to clip time; and the readers of the muscle
// clip curve slots (motion, root, goals, the humanoid pose).
//
// Curve index space: streamed curves first, then dense, then constant.
//
// The streamed key stream is a block of 32-bit words, frame after frame:
// frame time (float), key count n (int32), then n keys of five words each:
// streamed curve index (int32), cubic coefficients a, b, c, d (float). Key k
// of a frame gives its curve the value a u^3 + b u^2 + c u + d, u = time -
// frame time, until the next key of that curve. Frames are in ascending
// time and the stream ends with a frame later than any sampled time (+inf).
// Stored streams are checked once when the clip is read (CheckStreamedClip);
// the sampler also never reads past the end of the words.
//
// Nothing here allocates while sampling: states and buffers come from the
// caller's allocator when the clip is bound.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/MuscleClip.h"

namespace motari
{
namespace animation
{
struct StreamedCacheEntry
{
    float time;  // frame time of the key in force
    float a, b, c, d;
};

struct ClipSamplingState
{
    StreamedCacheEntry* cache;  // one per streamed curve; null without any
    uint32_t cacheCount;
    float cachedTime;  // -inf when fresh
    int32_t cursor;    // byte offset of the first frame not yet applied
    uint32_t constantCount;
};

struct ClipValueBuffer
{
    float* values;
    uint32_t count;
};

// Streamed + dense + constant curves of the blob's clip (0 without a clip).
uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);

// totalCurveCount is GetClipCurveCount or a caller's own count; the constant
// count is what remains after the streamed and dense curves, at most the
// clip's constant values. Null when the allocator refused.
ClipSamplingState* CreateClipSamplingState(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator);
void DestroyClipSamplingState(ClipSamplingState* state, memory::Allocator& allocator);
// Zeroed, one value per curve of the clip. Null when the allocator refused.
ClipValueBuffer* CreateClipValueBuffer(const Clip& clip, memory::Allocator& allocator);
void DestroyClipValueBuffer(ClipValueBuffer* buffer, memory::Allocator& allocator);

// Every curve's value at time (seconds): the streamed curves, the dense
// curves, then state.constantCount constant values. The buffer holds at
// least that many values.
void SampleClipAtTime(const Clip& clip, float time, ClipSamplingState& state, ClipValueBuffer& buffer);
// One curve's value; an index beyond the clip's curves reads 0.
float SampleClipCurveAtTime(const Clip& clip, float time, ClipSamplingState& state, uint32_t curveIndex);

// The clip time of a normalized time. cycles gets the whole cycles of
// normalizedTime + cycleOffset; a looping clip keeps the fraction (plus one
// when negative is set), a clip that does not loop clamps normalizedTime to
// [0, 1]; negative speed reverses; normalizedOut gets the fraction played.
float ClipTimeFromNormalizedTime(bool loop, float& normalizedOut, float& cycles, bool negative, float normalizedTime,
                                 float startTime, float stopTime, float cycleOffset, float speed);

// Null when the streamed stream of the clip can be sampled at any time up to
// stopTime: every frame lies inside the words, every key names a streamed
// curve, and a frame later than stopTime ends it. Else what is wrong.
const char* CheckStreamedClip(const Clip& clip, float stopTime);

// Transforms read from the seven slots of a motion, root or goal transform
// (t.x, t.y, t.z, q.x, q.y, q.z, q.w); a slot without a curve reads 0, q.w
// 1; the rotation is normalised and the scale is 1.
math::xform SampleMotionX(const ClipMuscleConstant& constant, ClipSamplingState& state, float time);
math::xform SampleRootX(const ClipMuscleConstant& constant, ClipSamplingState& state, float time);
// goal 0 left foot, 1 right foot, 2 left hand, 3 right hand.
math::xform SampleGoalX(const ClipMuscleConstant& constant, ClipSamplingState& state, int32_t goal, float time);
// The same from the curves' values at the clip's start or stop time.
math::xform MotionStartX(const ClipMuscleConstant& constant);
math::xform MotionStopX(const ClipMuscleConstant& constant);
math::xform RootStartX(const ClipMuscleConstant& constant);
math::xform RootStopX(const ClipMuscleConstant& constant);

// Some motion slot (0-6) or root slot (7-13) has a curve.
bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);

// The pose's root, goal transforms, muscles, finger muscles and translation
// degrees of freedom from one float per curve (a value buffer or the
// reference pose), or from the curves' start values. Everything else in the
// pose keeps its value.
void HumanPoseFromClipValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
void HumanPoseFromDeltaStart(const ClipMuscleConstant& constant, HumanPose& pose);
}  // namespace animation
}  // namespace motari
