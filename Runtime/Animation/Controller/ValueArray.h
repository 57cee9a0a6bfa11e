// Value arrays: the typed values (bools and triggers, ints, floats,
// positions, quaternions, scales) that controller parameters, a
// controller's default values, clip outputs and blended results travel in,
// described by a ValueArrayConstant of value IDs, types and indexes into the
// typed arrays. Creation, lookup, copies, masks and weights, and the blend
// kernels of the mixers and layers. The kernels allocate nothing and run on
// job threads; only values whose mask byte is set are touched.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/ChainedAllocator.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"

namespace motari
{
namespace animation
{
// m_Type of a ValueConstant.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kInt32Type = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
};

// One byte (0 or 1) per value; masks made from a constant have no bool part.
struct ValueArrayMask
{
    BlobArray<uint8_t> m_BoolValues;
    BlobArray<uint8_t> m_IntValues;
    BlobArray<uint8_t> m_FloatValues;
    BlobArray<uint8_t> m_PositionValues;
    BlobArray<uint8_t> m_QuaternionValues;
    BlobArray<uint8_t> m_ScaleValues;
};

// One float per value (no bool part): the summed weight of each value
// during an accumulation, for ints the greatest weight seen.
struct ValueArrayWeights
{
    BlobArray<float> m_IntValues;
    BlobArray<float> m_FloatValues;
    BlobArray<float> m_PositionValues;
    BlobArray<float> m_QuaternionValues;
    BlobArray<float> m_ScaleValues;
};

// The first entry with the ID; -1 for none, also for a null or empty
// constant.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                           memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

// Bools false (triggers are bools), ints and floats 0, positions (0, 0, 0,
// 0), quaternions (0, 0, 0, 1), scales (1, 1, 1, 1).
ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
// The first min(source, destination) values of each type.
void CopyValueArray(const ValueArray& source, ValueArray& destination);
// For each destination entry i with map[i] not -1 and the same type in both
// constants, the value of source entry map[i].
void CopyValueArrayByIndexMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                              const ValueArrayConstant& destinationConstant, ValueArray& destination,
                              const int32_t* map);
// For each source entry i with map[i] not -1 and the same type, into
// destination entry map[i].
void CopyValueArrayByReverseMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                const int32_t* map);
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void FillValueArrayMask(ValueArrayMask& mask, uint8_t value);
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueArrayMask(ValueArrayMask& mask);

ValueArrayWeights* CreateValueArrayWeights(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayWeights(ValueArrayWeights* weights, memory::Allocator& allocator);
void FillValueArrayWeights(ValueArrayWeights& weights, float value);

// One mixer input of weight w. out, weights and written persist across the
// inputs of one evaluation; a value not yet written starts at zero weight
// and value. Quaternions are sign-aligned to the running sum; an int takes
// the value of the heaviest input (the earlier one on a tie); bools are not
// blended.
void AccumulateValueArray(ValueArray& out, ValueArrayWeights& weights, ValueArrayMask& written,
                          const ValueArray& source, const ValueArrayMask& mask, float w);
// With defaults: values whose summed weight is below 1 get (1 - weight)
// times the default added (the default quaternion aligned). Every masked
// quaternion is then normalised.
void FinishValueArrayBlend(ValueArray& out, const ValueArrayMask& mask, const ValueArrayWeights& weights,
                           const ValueArray* defaults);
// One layer of weight w over the values below it; a value no layer has
// written yet (its notWritten byte set) blends over its default, and its
// byte is cleared.
void BlendValueArrayLayer(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask,
                          bool additive, ValueArray& out, ValueArrayMask& notWritten, float w);
// values -= reference (quaternions: normalize(conj(reference) * value)).
void SubtractValueArrayReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
// out += w * (a - b) (quaternions: the weighted rotation from b to a).
void AddValueArrayDifference(const ValueArray& a, const ValueArray& b, ValueArray& out, const ValueArrayMask& mask,
                             float w);

// Release of records built record by record (null is ignored).
void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator);
void DestroyStateMachineConstant(StateMachineConstant* stateMachine, memory::Allocator& allocator);
void DestroyBlendTreeConstant(BlendTreeConstant* blendTree, memory::Allocator& allocator);
}  // namespace animation
}  // namespace motari
