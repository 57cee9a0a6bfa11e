// The layout that binds a set of clips to one value layout, shared by the
// binding builders (which fill it) and the evaluators (which read it):
//
// - ClipBindingSet: the evaluation's clip table. Per clip, its curve count
//   and the 16-bit maps from each typed value index (position, quaternion,
//   scale, float, integer) to the clip curve that carries it; the value array
//   constant of the merged values; one value mask per controller layer; per
//   controller parameter the value driven by a curve; the gravity-weight
//   value; the root-motion flag.
// - ClipSetBindings: the merged, ordered bindings of every clip (floats,
//   object references, transform channels with the constant values of the
//   channels no clip animates) and the ClipBindingSet built from them. An
//   animator controller keeps one in its allocator; a clip list without a
//   controller gets one too. The builders are in the binding layer above
//   (Runtime/Animation/Bindings/ClipSetBindings.h).
//
// Everything comes from the allocator the caller passes and goes back to it.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/ChainedAllocator.h"
#include "Runtime/Animation/Clips/MuscleClip.h"

class AnimationClip;
struct GenericBinding;

namespace motari
{
namespace animation
{
struct ValueArrayMask;

// Per value index of each type, the clip curve that carries it; -1 when the
// clip has none. Eight pointers, 64 bytes.
struct ClipCurveMaps
{
    int16_t* positions;       // per position value
    int16_t* quaternions;     // per quaternion value, from a quaternion curve
    int16_t* eulers;          // per quaternion value, from an Euler curve
    int16_t* rotationOrders;  // per quaternion value: the Euler curve's order (0-5)
    int16_t* scales;          // per scale value
    int16_t* floats;          // per float value
    int16_t* integers;        // per integer (object reference) value
    // The clip's object-reference table (its instance IDs, one per
    // object-reference key); not owned. Element stride in the set.
    const uint8_t* integerTable;
};
static_assert(sizeof(ClipCurveMaps) == 64, "eight pointers");

// One clip of the set: 80 bytes.
struct ClipBindingEntry
{
    AnimationClip* clip;  // null for a clip that takes no part
    uint32_t curveCount;  // curves to sample: every mapped curve and every index-array slot
    uint32_t reserved;
    ClipCurveMaps maps;   // all null for a clip that takes no part
};
static_assert(sizeof(ClipBindingEntry) == 80, "a clip entry is 80 bytes");

enum : uint32_t
{
    // The byte stride of an object-reference table (instance IDs).
    kClipIntegerTableStride = 4,
};

struct ClipBindingSet
{
    uint32_t maskCount;   // the controller's layer count
    uint32_t clipCount;
    ClipBindingEntry* clips;      // clipCount entries, zeroed at creation
    uint32_t parameterCount;      // the controller's value count
    int32_t* parameterCurveIndexes;  // per parameter the value a curve drives, -1 none
    ValueArrayConstant* values;   // set by the builder
    ValueArrayMask** masks;       // maskCount entries, null until filled
    int32_t gravityWeightIndex;   // the float index of "GravityWeight", -1 none
    int32_t integerStride;        // -1 at creation; the builder sets kClipIntegerTableStride
    bool hasRootMotion;           // some clip has a motion or root curve
};

// The record with clipCount zeroed entries, maskCount null masks and
// parameterCount indexes of -1; no value array constant yet. Null when the
// allocator refused.
ClipBindingSet* CreateBindingSet(uint32_t clipCount, uint32_t maskCount, uint32_t parameterCount,
                                 memory::Allocator& allocator);
// Frees the masks, the seven maps of each entry (the object-reference tables
// belong to their clips), the entries, the parameter indexes, the mask array,
// the value array constant and the record. Null is ignored.
void DestroyBindingSet(ClipBindingSet* set, memory::Allocator& allocator);

// A transform channel of the merged set: the path hash of the transform
// below the animated root and the channel (1 local position, 2 rotation as a
// quaternion, 3 local scale, 4 rotation as Euler angles in degrees).
struct TransformBindingKey
{
    uint32_t path;
    uint32_t channel;
};

struct ClipSetBindings
{
    uint32_t floatCount;
    GenericBinding* floatBindings;
    uint32_t referenceCount;
    GenericBinding* referenceBindings;
    // The leading transform bindings that some clip animates; the rest are
    // constant in every clip, with their values in constantValues.
    uint32_t animatedTransformCount;
    uint32_t transformCount;
    TransformBindingKey* transformBindings;
    // 3 per position, scale or Euler binding and 4 per quaternion binding,
    // for the constant transform bindings in their order.
    uint32_t constantCount;
    float* constantValues;
    ClipBindingSet* clipSet;
};

// The number of curves a transform channel covers: 4 for a quaternion, 3 for
// a position, scale or Euler rotation, 1 for anything else.
inline uint32_t TransformChannelCurveCount(uint32_t channel)
{
    return channel == 2 ? 4u : (channel == 1 || channel == 3 || channel == 4) ? 3u : 1u;
}
}  // namespace animation
}  // namespace motari
