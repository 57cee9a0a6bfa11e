// Compressed rotation curves: key times quantised to hundredths of a second,
// rotations packed into 32 bits each (PackedBitVector::PackQuats), slopes
// packed as 6-bit floats. The animation clip's transfer calls the two
// conversions for each rotation curve when it writes or reads compressed
// curves.
//
// Stored records are untrusted: DecompressQuaternionCurve checks the value
// and slope counts and the data sizes before it decodes, and refuses (false,
// the curve unchanged) what does not fit.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/MeshCompression.h"

// A rotation curve of a clip: the animated transform's path and its keys.
struct QuaternionCurve
{
    SmallString path{kMemAnimation};
    // Keys start under the dynamic-array label, as every curve of a new
    // clip record does.
    AnimationCurveQuat curve{kMemDynamicArray};
};

struct CompressedAnimationCurve
{
    SmallString m_Path{kMemAnimation};
    PackedBitVector m_Times;   // integer form: deltas in hundredths
    PackedBitVector m_Values;  // quaternions, 32 bits each
    PackedBitVector m_Slopes;  // float form: in-slopes, then out-slopes when they differ
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
};

// Key times relative to min(0, first time), in hundredths, stored as deltas.
void PackKeyTimes(PackedBitVector& times, const AnimationCurveQuat::KeyframeType* keys, int count);
// Gives the curve m_NumItems keys with those times (from 0); false when the
// record is not valid.
bool UnpackKeyTimes(const PackedBitVector& times, AnimationCurveQuat::KeyframeContainer& keys);

// Fills an empty record from the curve.
void CompressQuaternionCurve(CompressedAnimationCurve& compressed, const QuaternionCurve& source);
// Sets the destination's keys, wrap modes and path. False (destination
// unchanged) when the counts of times, values and slopes do not agree or a
// vector does not hold its values.
bool DecompressQuaternionCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& destination);
