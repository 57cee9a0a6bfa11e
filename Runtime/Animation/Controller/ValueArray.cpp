/*
 * Creates, copies, masks and blends sets of animated values, stored as one array for each kind of
 * value and described by a constant that maps an ID to a type and an index. A pose is usually
 * built in order: AccumulateValueArray sums weighted sources, FinishValueArrayBlend tops up
 * missing weight from defaults and normalizes rotations, and BlendValueArrayLayer puts the result
 * onto the layers below. Masks carry the state between these steps, marking which values take part
 * and which were already written. The creators return null when memory runs out, and what they
 * make goes back through the matching destroy function with the same allocator.
 */
#include "Runtime/Animation/Controller/ValueArray.h"

#include <cmath>
#include <cstring>
#include <new>

using namespace motari;
using namespace motari::animation;

namespace
{
using math::float3;
using math::float4;

// Gives an array its own block of count default elements. The old pointer is overwritten without
// being freed, so the array must own nothing on entry. The elements are constructed at their final
// address, which matters for elements that hold self-relative pointers.
template<class E>
bool AllocateValueStorage(BlobArray<E>& array, uint32_t count, size_t alignment, memory::Allocator& allocator)
{
    // Emptying the array first means a failed allocation still leaves it in a state
    // FreeValueStorage accepts, which the creators rely on when they undo a half-made record.
    array.size = 0;
    array.data.Set(nullptr);
    // Zero elements counts as success with a null pointer, so a record without values of some type
    // costs no allocation for it.
    if (count == 0)
        return true;
    void* memory = allocator.Allocate(static_cast<size_t>(count) * sizeof(E), alignment);
    if (memory == nullptr)
        return false;
    std::memset(memory, 0, static_cast<size_t>(count) * sizeof(E));
    E* elements = static_cast<E*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) E();
    array.size = count;
    array.data.Set(elements);
    return true;
}

// Returns the block and empties the array, so a second call does nothing. No element destructors
// run, and anything the elements point to has to be released before this, while the pointers can
// still be read.
template<class E>
void FreeValueStorage(BlobArray<E>& array, memory::Allocator& allocator)
{
    if (!array.data.IsNull())
        allocator.Deallocate(array.data.Get());
    array.size = 0;
    array.data.Set(nullptr);
}

// Allocates one record with its member defaults, or returns null. The arrays inside have to start
// out empty, because a creator that fails midway destroys the record with some arrays never
// allocated.
template<class T>
T* NewValueRecord(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), 16);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, sizeof(T));
    return new (memory) T();
}

// Lengths of the typed arrays that a constant calls for. Triggers have no count of their own as
// they are stored among the bools.
struct ValueTypeCounts
{
    uint32_t bools = 0, ints = 0, floats = 0, positions = 0, quaternions = 0, scales = 0;
};

// Tallies entries by type to size the typed arrays. The small test controller has a bool, a
// trigger and a float, which gives bools = 2 and floats = 1. An entry of an unlisted type gets no
// storage.
ValueTypeCounts CountValueTypes(const ValueArrayConstant& constant)
{
    ValueTypeCounts counts;
    for (uint32_t i = 0; i < constant.m_ValueArray.size; ++i)
    {
        switch (constant.m_ValueArray[i].m_Type)
        {
            case kBoolType:
            case kTriggerType: ++counts.bools; break;
            case kInt32Type: ++counts.ints; break;
            case kFloatType: ++counts.floats; break;
            case kPositionType: ++counts.positions; break;
            case kQuaternionType: ++counts.quaternions; break;
            case kScaleType: ++counts.scales; break;
            default: break;
        }
    }
    return counts;
}

float4 AddLanes(const float4& a, const float4& b)
{
    return float4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
float4 SubtractLanes(const float4& a, const float4& b)
{
    return float4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
float4 ScaleLanes(const float4& a, float s)
{
    return float4{a.x * s, a.y * s, a.z * s, a.w * s};
}
float DotLanes(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// q and -q are the same rotation, but summing them lane by lane cancels out. Flipping q into the
// half-space of the reference prevents that: (0,0,0,-1) against (0,0,0,1) has dot product -1 and
// becomes (0,0,0,1). A zero reference gives 0 and leaves q as it is.
float4 AlignQuaternion(const float4& q, const float4& reference)
{
    return DotLanes(q, reference) >= 0.0f ? q : ScaleLanes(q, -1.0f);
}
// Needs a quaternion of non-zero length, since the length is the divisor.
float4 NormalizeQuaternion(const float4& q)
{
    return ScaleLanes(q, 1.0f / std::sqrt(DotLanes(q, q)));
}
// Equals the inverse only for a unit quaternion, which is what the difference code below takes its
// inputs to be.
float4 ConjugateQuaternion(const float4& q)
{
    return float4{-q.x, -q.y, -q.z, q.w};
}
// Hamilton product: b applied first.
float4 MultiplyQuaternions(const float4& a, const float4& b)
{
    return float4{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                  a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// float3 carries a fourth lane, and the conversions keep it, so vector arithmetic runs on all four
// lanes and a round trip loses nothing.
float4 AsLanes(const float3& v)
{
    return float4{v.x, v.y, v.z, v.w};
}
float3 AsVector3(const float4& v)
{
    return float3{v.x, v.y, v.z, v.w};
}

// Visits each typed array pair of two value arrays with a function of
// (destination element, source element) for the first min counts.
template<class E, class F>
void ForCommonValues(const BlobArray<E>& source, BlobArray<E>& destination, F f)
{
    const uint32_t count = source.size < destination.size ? source.size : destination.size;
    for (uint32_t i = 0; i < count; ++i)
        f(destination[i], source[i]);
}

// An index beyond the end of the mask reads as not set. A short or empty mask therefore excludes
// the remaining values instead of reading out of bounds.
bool IsMaskSet(const BlobArray<uint8_t>& mask, uint32_t i)
{
    return i < mask.size && mask[i] != 0;
}

// Copies one value between two constants' entries of the same type.
void CopyValueEntry(const ValueConstant& from, const ValueArray& source, const ValueConstant& to, ValueArray& destination)
{
    // m_Index is the position within the typed array, not within the constant. The two sides may
    // differ, as the same value can sit at different places in two layouts.
    const uint32_t s = from.m_Index;
    const uint32_t d = to.m_Index;
    // Only the source type is looked at, so callers compare both types first. An index outside
    // either typed array skips the copy and leaves the destination value unchanged.
    switch (from.m_Type)
    {
        case kBoolType:
        case kTriggerType:
            if (s < source.m_BoolValues.size && d < destination.m_BoolValues.size)
                destination.m_BoolValues[d] = source.m_BoolValues[s];
            break;
        case kInt32Type:
            if (s < source.m_IntValues.size && d < destination.m_IntValues.size)
                destination.m_IntValues[d] = source.m_IntValues[s];
            break;
        case kFloatType:
            if (s < source.m_FloatValues.size && d < destination.m_FloatValues.size)
                destination.m_FloatValues[d] = source.m_FloatValues[s];
            break;
        case kPositionType:
            if (s < source.m_PositionValues.size && d < destination.m_PositionValues.size)
                destination.m_PositionValues[d] = source.m_PositionValues[s];
            break;
        case kQuaternionType:
            if (s < source.m_QuaternionValues.size && d < destination.m_QuaternionValues.size)
                destination.m_QuaternionValues[d] = source.m_QuaternionValues[s];
            break;
        case kScaleType:
            if (s < source.m_ScaleValues.size && d < destination.m_ScaleValues.size)
                destination.m_ScaleValues[d] = source.m_ScaleValues[s];
            break;
        default: break;
    }
}

// Applies f to the five mask arrays that blending uses. The bool mask is not visited, so filling
// or inverting a mask leaves its bool part as it was.
template<class F>
void ForEachValueMaskArray(ValueArrayMask& mask, F f)
{
    f(mask.m_PositionValues);
    f(mask.m_QuaternionValues);
    f(mask.m_ScaleValues);
    f(mask.m_FloatValues);
    f(mask.m_IntValues);
}
}  // namespace

namespace motari
{
namespace animation
{
// Linear search that returns the first entry with this ID, or -1 when there is none or the
// constant is null. The result indexes the constant; the value itself is found through that
// entry's m_Type and m_Index. In the small test controller kSpeedID gives 2, while its float is at
// index 0.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (uint32_t i = 0; i < constant->m_ValueArray.size; ++i)
    {
        if (constant->m_ValueArray[i].m_ID == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Describes count values of a single type. All IDs are 0, so entries are told apart by position,
// and each m_Index equals that position because only one typed array is in use.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewValueRecord<ValueArrayConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    if (!AllocateValueStorage(constant->m_ValueArray, count, 4, allocator))
    {
        // The array is still empty after a failed allocation, so only the record needs to be
        // returned.
        allocator.Deallocate(constant);
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
        constant->m_ValueArray[i] = ValueConstant{0, 0, type, i};
    return constant;
}

// Copies the first count entries, or all of them if count is larger than the source. Each m_Index
// is copied unchanged, so the shortened constant still addresses the same slots in a value array
// laid out for the source.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                           memory::Allocator& allocator)
{
    if (count > source.m_ValueArray.size)
        count = source.m_ValueArray.size;
    ValueArrayConstant* constant = NewValueRecord<ValueArrayConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    if (!AllocateValueStorage(constant->m_ValueArray, count, 4, allocator))
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
        constant->m_ValueArray[i] = source.m_ValueArray[i];
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The array header lives inside the record, so its storage has to go before the record does.
    FreeValueStorage(constant->m_ValueArray, allocator);
    allocator.Deallocate(constant);
}

// Makes the typed arrays that the constant describes, filled with neutral values. Sizes come from
// counting types, so an m_Index is within range only if it is below the number of entries sharing
// its typed array.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    const ValueTypeCounts counts = CountValueTypes(constant);
    ValueArray* values = NewValueRecord<ValueArray>(allocator);
    if (values == nullptr)
        return nullptr;
    // The chain stops at the first failure. Arrays it did not reach are still empty from
    // NewValueRecord, so the ordinary destroy function can clean up at any stage. The vector and
    // quaternion arrays get 16-byte alignment for their four-lane elements.
    const bool made = AllocateValueStorage(values->m_BoolValues, counts.bools, 1, allocator) &&
                      AllocateValueStorage(values->m_IntValues, counts.ints, 4, allocator) &&
                      AllocateValueStorage(values->m_FloatValues, counts.floats, 4, allocator) &&
                      AllocateValueStorage(values->m_PositionValues, counts.positions, 16, allocator) &&
                      AllocateValueStorage(values->m_QuaternionValues, counts.quaternions, 16, allocator) &&
                      AllocateValueStorage(values->m_ScaleValues, counts.scales, 16, allocator);
    if (!made)
    {
        DestroyValueArray(values, allocator);
        return nullptr;
    }
    // Zero is not a neutral rotation and cannot be normalized, so rotations start at identity.
    // Scales start at one for a similar reason: zero would collapse whatever they are applied to.
    // The other types stay at zero.
    for (uint32_t i = 0; i < counts.quaternions; ++i)
        values->m_QuaternionValues[i] = float4{0.0f, 0.0f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < counts.scales; ++i)
        values->m_ScaleValues[i] = float3{1.0f, 1.0f, 1.0f, 1.0f};
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    FreeValueStorage(values->m_BoolValues, allocator);
    FreeValueStorage(values->m_IntValues, allocator);
    FreeValueStorage(values->m_FloatValues, allocator);
    FreeValueStorage(values->m_PositionValues, allocator);
    FreeValueStorage(values->m_QuaternionValues, allocator);
    FreeValueStorage(values->m_ScaleValues, allocator);
    allocator.Deallocate(values);
}

// Copies by position within each typed array, without looking at IDs, so it suits two arrays of
// the same layout. When lengths differ only the common front part is copied and the rest of the
// destination keeps its values.
void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    auto copy = [](auto& d, const auto& s) { d = s; };
    ForCommonValues(source.m_BoolValues, destination.m_BoolValues, copy);
    ForCommonValues(source.m_IntValues, destination.m_IntValues, copy);
    ForCommonValues(source.m_FloatValues, destination.m_FloatValues, copy);
    ForCommonValues(source.m_PositionValues, destination.m_PositionValues, copy);
    ForCommonValues(source.m_QuaternionValues, destination.m_QuaternionValues, copy);
    ForCommonValues(source.m_ScaleValues, destination.m_ScaleValues, copy);
}

// Copies between two layouts. The map has one element for each destination entry, holding the
// index of its source entry, so one source value can feed several destinations. A negative or
// out-of-range element leaves that destination value untouched.
void CopyValueArrayByIndexMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                              const ValueArrayConstant& destinationConstant, ValueArray& destination,
                              const int32_t* map)
{
    for (uint32_t i = 0; i < destinationConstant.m_ValueArray.size; ++i)
    {
        const int32_t s = map[i];
        if (s < 0 || static_cast<uint32_t>(s) >= sourceConstant.m_ValueArray.size)
            continue;
        const ValueConstant& from = sourceConstant.m_ValueArray[static_cast<uint32_t>(s)];
        const ValueConstant& to = destinationConstant.m_ValueArray[i];
        // The types must match exactly. A bool and a trigger are not copied to each other even
        // though both are stored in m_BoolValues.
        if (from.m_Type == to.m_Type)
            CopyValueEntry(from, source, to, destination);
    }
}

// Counterpart of CopyValueArrayByIndexMap with the map read the other way: one element for each
// source entry, holding the destination index. If two source entries name the same destination,
// the later one wins.
void CopyValueArrayByReverseMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                const int32_t* map)
{
    for (uint32_t i = 0; i < sourceConstant.m_ValueArray.size; ++i)
    {
        const int32_t d = map[i];
        if (d < 0 || static_cast<uint32_t>(d) >= destinationConstant.m_ValueArray.size)
            continue;
        const ValueConstant& from = sourceConstant.m_ValueArray[i];
        const ValueConstant& to = destinationConstant.m_ValueArray[static_cast<uint32_t>(d)];
        if (from.m_Type == to.m_Type)
            CopyValueEntry(from, source, to, destination);
    }
}

// Copies the values whose mask byte is set and leaves the others alone. Masks from
// CreateValueArrayMask have no bool storage, so with those the bools are never copied.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    auto copy = [](const auto& s, auto& d, const BlobArray<uint8_t>& m) {
        const uint32_t count = s.size < d.size ? s.size : d.size;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (IsMaskSet(m, i))
                d[i] = s[i];
        }
    };
    copy(source.m_PositionValues, destination.m_PositionValues, mask.m_PositionValues);
    copy(source.m_QuaternionValues, destination.m_QuaternionValues, mask.m_QuaternionValues);
    copy(source.m_ScaleValues, destination.m_ScaleValues, mask.m_ScaleValues);
    copy(source.m_FloatValues, destination.m_FloatValues, mask.m_FloatValues);
    copy(source.m_IntValues, destination.m_IntValues, mask.m_IntValues);
    copy(source.m_BoolValues, destination.m_BoolValues, mask.m_BoolValues);
}

// Makes one byte for each value, all zero, so a new mask selects nothing. Bools get no mask bytes,
// as the blending functions do not handle them.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    const ValueTypeCounts counts = CountValueTypes(constant);
    ValueArrayMask* mask = NewValueRecord<ValueArrayMask>(allocator);
    if (mask == nullptr)
        return nullptr;
    const bool made = AllocateValueStorage(mask->m_IntValues, counts.ints, 1, allocator) &&
                      AllocateValueStorage(mask->m_FloatValues, counts.floats, 1, allocator) &&
                      AllocateValueStorage(mask->m_PositionValues, counts.positions, 1, allocator) &&
                      AllocateValueStorage(mask->m_QuaternionValues, counts.quaternions, 1, allocator) &&
                      AllocateValueStorage(mask->m_ScaleValues, counts.scales, 1, allocator);
    if (!made)
    {
        DestroyValueArrayMask(mask, allocator);
        return nullptr;
    }
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    // Freed separately because ForEachValueMaskArray passes over the bool mask; when it is empty
    // this does nothing.
    FreeValueStorage(mask->m_BoolValues, allocator);
    ForEachValueMaskArray(*mask, [&](BlobArray<uint8_t>& array) { FreeValueStorage(array, allocator); });
    allocator.Deallocate(mask);
}

// Stores the byte as given. Readers only test for non-zero, so any non-zero value selects
// everything.
void FillValueArrayMask(ValueArrayMask& mask, uint8_t value)
{
    ForEachValueMaskArray(mask, [&](BlobArray<uint8_t>& array) {
        for (uint32_t i = 0; i < array.size; ++i)
            array[i] = value;
    });
}

void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForCommonValues(source.m_PositionValues, destination.m_PositionValues, [](uint8_t& d, uint8_t s) { d = s; });
    ForCommonValues(source.m_QuaternionValues, destination.m_QuaternionValues, [](uint8_t& d, uint8_t s) { d = s; });
    ForCommonValues(source.m_ScaleValues, destination.m_ScaleValues, [](uint8_t& d, uint8_t s) { d = s; });
    ForCommonValues(source.m_FloatValues, destination.m_FloatValues, [](uint8_t& d, uint8_t s) { d = s; });
    ForCommonValues(source.m_IntValues, destination.m_IntValues, [](uint8_t& d, uint8_t s) { d = s; });
}

// Keeps a value selected only if both masks select it, and reduces the result to 0 or 1.
// Destination bytes past the end of the source are not cleared; they keep their earlier setting.
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    auto both = [](uint8_t& d, uint8_t s) { d = (d != 0 && s != 0) ? 1 : 0; };
    ForCommonValues(source.m_PositionValues, destination.m_PositionValues, both);
    ForCommonValues(source.m_QuaternionValues, destination.m_QuaternionValues, both);
    ForCommonValues(source.m_ScaleValues, destination.m_ScaleValues, both);
    ForCommonValues(source.m_FloatValues, destination.m_FloatValues, both);
    ForCommonValues(source.m_IntValues, destination.m_IntValues, both);
}

// Any non-zero byte becomes 0 and zero becomes 1, so inverting twice gives a mask of plain 0 and 1
// rather than the original bytes.
void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForEachValueMaskArray(mask, [](BlobArray<uint8_t>& array) {
        for (uint32_t i = 0; i < array.size; ++i)
            array[i] = array[i] != 0 ? 0 : 1;
    });
}

// Makes one float for each blendable value, starting at zero, to hold the weight collected by
// AccumulateValueArray. Weights are kept per value because sources may animate different subsets.
ValueArrayWeights* CreateValueArrayWeights(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    const ValueTypeCounts counts = CountValueTypes(constant);
    ValueArrayWeights* weights = NewValueRecord<ValueArrayWeights>(allocator);
    if (weights == nullptr)
        return nullptr;
    const bool made = AllocateValueStorage(weights->m_IntValues, counts.ints, 4, allocator) &&
                      AllocateValueStorage(weights->m_FloatValues, counts.floats, 4, allocator) &&
                      AllocateValueStorage(weights->m_PositionValues, counts.positions, 4, allocator) &&
                      AllocateValueStorage(weights->m_QuaternionValues, counts.quaternions, 4, allocator) &&
                      AllocateValueStorage(weights->m_ScaleValues, counts.scales, 4, allocator);
    if (!made)
    {
        DestroyValueArrayWeights(weights, allocator);
        return nullptr;
    }
    return weights;
}

void DestroyValueArrayWeights(ValueArrayWeights* weights, memory::Allocator& allocator)
{
    if (weights == nullptr)
        return;
    FreeValueStorage(weights->m_IntValues, allocator);
    FreeValueStorage(weights->m_FloatValues, allocator);
    FreeValueStorage(weights->m_PositionValues, allocator);
    FreeValueStorage(weights->m_QuaternionValues, allocator);
    FreeValueStorage(weights->m_ScaleValues, allocator);
    allocator.Deallocate(weights);
}

void FillValueArrayWeights(ValueArrayWeights& weights, float value)
{
    for (BlobArray<float>* array : {&weights.m_IntValues, &weights.m_FloatValues, &weights.m_PositionValues,
                                    &weights.m_QuaternionValues, &weights.m_ScaleValues})
    {
        for (uint32_t i = 0; i < array->size; ++i)
            (*array)[i] = value;
    }
}

void AccumulateValueArray(ValueArray& out, ValueArrayWeights& weights, ValueArrayMask& written,
                          const ValueArray& source, const ValueArrayMask& mask, float w)
{
    auto accumulateVectors = [&](BlobArray<float3>& o, BlobArray<float>& weight, BlobArray<uint8_t>& done,
                                 const BlobArray<float3>& s, const BlobArray<uint8_t>& m) {
        for (uint32_t i = 0; i < o.size && i < s.size; ++i)
        {
            if (!IsMaskSet(m, i))
                continue;
            // The first source to reach a value resets its sum and weight. The caller therefore
            // only has to clear the written mask before a new blend; leftovers in out and weights
            // do no harm.
            if (!IsMaskSet(done, i))
            {
                weight[i] = 0.0f;
                o[i] = float3{};
                done[i] = 1;
            }
            weight[i] += w;
            o[i] = AsVector3(AddLanes(AsLanes(o[i]), ScaleLanes(AsLanes(s[i]), w)));
        }
    };
    accumulateVectors(out.m_PositionValues, weights.m_PositionValues, written.m_PositionValues,
                      source.m_PositionValues, mask.m_PositionValues);
    accumulateVectors(out.m_ScaleValues, weights.m_ScaleValues, written.m_ScaleValues, source.m_ScaleValues,
                      mask.m_ScaleValues);
    for (uint32_t i = 0; i < out.m_QuaternionValues.size && i < source.m_QuaternionValues.size; ++i)
    {
        if (!IsMaskSet(mask.m_QuaternionValues, i))
            continue;
        if (!IsMaskSet(written.m_QuaternionValues, i))
        {
            weights.m_QuaternionValues[i] = 0.0f;
            // The sum starts at zero rather than identity, so the first rotation is taken with its
            // own sign and later ones are aligned to the sum so far.
            out.m_QuaternionValues[i] = float4{0.0f, 0.0f, 0.0f, 0.0f};
            written.m_QuaternionValues[i] = 1;
        }
        weights.m_QuaternionValues[i] += w;
        const float4 aligned = AlignQuaternion(source.m_QuaternionValues[i], out.m_QuaternionValues[i]);
        // The weighted sum is not of unit length; normalization waits until all sources and the
        // default are in.
        out.m_QuaternionValues[i] = AddLanes(out.m_QuaternionValues[i], ScaleLanes(aligned, w));
    }
    for (uint32_t i = 0; i < out.m_FloatValues.size && i < source.m_FloatValues.size; ++i)
    {
        if (!IsMaskSet(mask.m_FloatValues, i))
            continue;
        if (!IsMaskSet(written.m_FloatValues, i))
        {
            weights.m_FloatValues[i] = 0.0f;
            out.m_FloatValues[i] = 0.0f;
            written.m_FloatValues[i] = 1;
        }
        weights.m_FloatValues[i] += w;
        out.m_FloatValues[i] += w * source.m_FloatValues[i];
    }
    for (uint32_t i = 0; i < out.m_IntValues.size && i < source.m_IntValues.size; ++i)
    {
        if (!IsMaskSet(mask.m_IntValues, i))
            continue;
        if (!IsMaskSet(written.m_IntValues, i))
        {
            // Integers are not averaged: the source with the largest weight wins. Starting at -1
            // lets even a source of weight 0 supply a value.
            weights.m_IntValues[i] = -1.0f;
            out.m_IntValues[i] = 0;
            written.m_IntValues[i] = 1;
        }
        // The strict comparison keeps the earlier source on a tie. With weights 0.3, 0.6 and 0.6,
        // the second source's value stays.
        if (w > weights.m_IntValues[i])
        {
            weights.m_IntValues[i] = w;
            out.m_IntValues[i] = source.m_IntValues[i];
        }
    }
}

// Completes the sums of AccumulateValueArray. The mask should select values that were accumulated,
// because for others the weight and value are whatever was left there. Integers need no work here,
// as they already hold the winner's value.
void FinishValueArrayBlend(ValueArray& out, const ValueArrayMask& mask, const ValueArrayWeights& weights,
                           const ValueArray* defaults)
{
    // Values whose weights add up to less than 1 take the remainder from the defaults. A float sum
    // of 3 at weight 0.75 with default 2 becomes 3 + 0.25 * 2 = 3.5. Without defaults the sum
    // stays partial, and a total above 1 is not scaled back.
    if (defaults != nullptr)
    {
        auto fillVectors = [](BlobArray<float3>& o, const BlobArray<float>& weight, const BlobArray<uint8_t>& m,
                              const BlobArray<float3>& d) {
            for (uint32_t i = 0; i < o.size && i < d.size; ++i)
            {
                if (IsMaskSet(m, i) && weight[i] < 1.0f)
                    o[i] = AsVector3(AddLanes(AsLanes(o[i]), ScaleLanes(AsLanes(d[i]), 1.0f - weight[i])));
            }
        };
        fillVectors(out.m_PositionValues, weights.m_PositionValues, mask.m_PositionValues,
                    defaults->m_PositionValues);
        fillVectors(out.m_ScaleValues, weights.m_ScaleValues, mask.m_ScaleValues, defaults->m_ScaleValues);
        for (uint32_t i = 0; i < out.m_QuaternionValues.size && i < defaults->m_QuaternionValues.size; ++i)
        {
            const float weight = weights.m_QuaternionValues[i];
            if (IsMaskSet(mask.m_QuaternionValues, i) && weight < 1.0f)
            {
                const float4 aligned = AlignQuaternion(defaults->m_QuaternionValues[i], out.m_QuaternionValues[i]);
                out.m_QuaternionValues[i] = AddLanes(out.m_QuaternionValues[i], ScaleLanes(aligned, 1.0f - weight));
            }
        }
        for (uint32_t i = 0; i < out.m_FloatValues.size && i < defaults->m_FloatValues.size; ++i)
        {
            const float weight = weights.m_FloatValues[i];
            if (IsMaskSet(mask.m_FloatValues, i) && weight < 1.0f)
                out.m_FloatValues[i] += (1.0f - weight) * defaults->m_FloatValues[i];
        }
    }
    // Runs with or without defaults, since a weighted sum of rotations generally has a length
    // other than 1. Without defaults, a single rotation at weight 0.5 comes back as the full
    // rotation, whereas a float would stay at half its value.
    for (uint32_t i = 0; i < out.m_QuaternionValues.size; ++i)
    {
        if (IsMaskSet(mask.m_QuaternionValues, i))
            out.m_QuaternionValues[i] = NormalizeQuaternion(out.m_QuaternionValues[i]);
    }
}

// Puts one layer's values onto the result of the layers before it; calling order is layer order.
// notWritten marks values that no layer has reached yet and must be set before the first layer.
// Values outside layerMask keep both their value and their flag, so a later layer can still start
// from the defaults.
void BlendValueArrayLayer(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask,
                          bool additive, ValueArray& out, ValueArrayMask& notWritten, float w)
{
    auto blendVectors = [&](const BlobArray<float3>& d, const BlobArray<float3>& l, const BlobArray<uint8_t>& m,
                            BlobArray<float3>& o, BlobArray<uint8_t>& fresh) {
        for (uint32_t i = 0; i < o.size && i < l.size && i < d.size; ++i)
        {
            if (!IsMaskSet(m, i))
                continue;
            // A value no layer has written yet starts from its default, so old contents of out are
            // not blended in.
            const float4 base = AsLanes(IsMaskSet(fresh, i) ? d[i] : o[i]);
            const float4 value = AsLanes(l[i]);
            // An additive layer holds differences, so it is scaled and added, for scales as well
            // as positions. An override layer moves from the base toward its value, and from
            // weight 1 up it replaces the base exactly, without rounding.
            if (additive)
                o[i] = AsVector3(AddLanes(base, ScaleLanes(value, w)));
            else if (w < 1.0f)
                o[i] = AsVector3(AddLanes(base, ScaleLanes(SubtractLanes(value, base), w)));
            else
                o[i] = l[i];
            // Clearing the flag makes the next layer build on this result instead of on the
            // default.
            if (i < fresh.size)
                fresh[i] = 0;
        }
    };
    blendVectors(defaults.m_PositionValues, layer.m_PositionValues, layerMask.m_PositionValues,
                 out.m_PositionValues, notWritten.m_PositionValues);
    blendVectors(defaults.m_ScaleValues, layer.m_ScaleValues, layerMask.m_ScaleValues, out.m_ScaleValues,
                 notWritten.m_ScaleValues);
    for (uint32_t i = 0;
         i < out.m_QuaternionValues.size && i < layer.m_QuaternionValues.size && i < defaults.m_QuaternionValues.size;
         ++i)
    {
        if (!IsMaskSet(layerMask.m_QuaternionValues, i))
            continue;
        const float4 base =
            IsMaskSet(notWritten.m_QuaternionValues, i) ? defaults.m_QuaternionValues[i] : out.m_QuaternionValues[i];
        const float4 value = layer.m_QuaternionValues[i];
        // Additive rotation scales only x, y and z and normalizes, which weakens the rotation
        // toward identity without trigonometry. It is not linear in the angle: a 90 degree turn at
        // weight 0.5 becomes about 53 degrees, not 45. The difference goes on the right of base,
        // matching the order in SubtractValueArrayReference. An override takes the shorter way
        // round by aligning the value with the base first.
        if (additive)
            out.m_QuaternionValues[i] =
                MultiplyQuaternions(base, NormalizeQuaternion(float4{w * value.x, w * value.y, w * value.z, value.w}));
        else if (w < 1.0f)
            out.m_QuaternionValues[i] = NormalizeQuaternion(AddLanes(base, ScaleLanes(SubtractLanes(AlignQuaternion(value, base), base), w)));
        else
            out.m_QuaternionValues[i] = value;
        if (i < notWritten.m_QuaternionValues.size)
            notWritten.m_QuaternionValues[i] = 0;
    }
    for (uint32_t i = 0; i < out.m_FloatValues.size && i < layer.m_FloatValues.size && i < defaults.m_FloatValues.size;
         ++i)
    {
        if (!IsMaskSet(layerMask.m_FloatValues, i))
            continue;
        const float base = IsMaskSet(notWritten.m_FloatValues, i) ? defaults.m_FloatValues[i] : out.m_FloatValues[i];
        const float value = layer.m_FloatValues[i];
        // With base 2, layer value 4 and weight 0.25, an additive layer gives 2 + 1 = 3 and an
        // override layer gives 1 + 1.5 = 2.5.
        if (additive)
            out.m_FloatValues[i] = base + w * value;
        else if (w < 1.0f)
            out.m_FloatValues[i] = w * value + (1.0f - w) * base;
        else
            out.m_FloatValues[i] = value;
        if (i < notWritten.m_FloatValues.size)
            notWritten.m_FloatValues[i] = 0;
    }
    for (uint32_t i = 0; i < out.m_IntValues.size && i < layer.m_IntValues.size && i < defaults.m_IntValues.size; ++i)
    {
        if (!IsMaskSet(layerMask.m_IntValues, i))
            continue;
        const int32_t base = IsMaskSet(notWritten.m_IntValues, i) ? defaults.m_IntValues[i] : out.m_IntValues[i];
        // Integers switch instead of mixing, and the additive flag has no effect on them. At
        // exactly 0.5 the base is kept. The value then counts as written even when it is the
        // default that was stored.
        out.m_IntValues[i] = w > 0.5f ? layer.m_IntValues[i] : base;
        if (i < notWritten.m_IntValues.size)
            notWritten.m_IntValues[i] = 0;
    }
}

// Turns absolute values into differences from a reference pose, in place, which is the form an
// additive layer expects. Integers are left as they are.
void SubtractValueArrayReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    auto subtractVectors = [](const BlobArray<float3>& r, BlobArray<float3>& v, const BlobArray<uint8_t>& m) {
        for (uint32_t i = 0; i < v.size && i < r.size; ++i)
        {
            if (IsMaskSet(m, i))
                v[i] = AsVector3(SubtractLanes(AsLanes(v[i]), AsLanes(r[i])));
        }
    };
    subtractVectors(reference.m_PositionValues, values.m_PositionValues, mask.m_PositionValues);
    subtractVectors(reference.m_ScaleValues, values.m_ScaleValues, mask.m_ScaleValues);
    for (uint32_t i = 0; i < values.m_QuaternionValues.size && i < reference.m_QuaternionValues.size; ++i)
    {
        // Solves value = reference * difference for the difference, so multiplying the reference
        // by it on the right gives the value back. The conjugate stands in for the inverse, so the
        // reference has to be a unit quaternion.
        if (IsMaskSet(mask.m_QuaternionValues, i))
            values.m_QuaternionValues[i] =
                NormalizeQuaternion(MultiplyQuaternions(ConjugateQuaternion(reference.m_QuaternionValues[i]), values.m_QuaternionValues[i]));
    }
    for (uint32_t i = 0; i < values.m_FloatValues.size && i < reference.m_FloatValues.size; ++i)
    {
        if (IsMaskSet(mask.m_FloatValues, i))
            values.m_FloatValues[i] -= reference.m_FloatValues[i];
    }
}

// Adds w times the change from b to a onto out. With a = 5, b = 3, w = 0.5 and out = 10, a float
// becomes 11. Integers are not changed, and out must already hold valid values because there is no
// fallback to defaults.
void AddValueArrayDifference(const ValueArray& a, const ValueArray& b, ValueArray& out, const ValueArrayMask& mask,
                             float w)
{
    auto addVectors = [w](const BlobArray<float3>& x, const BlobArray<float3>& y, BlobArray<float3>& o,
                          const BlobArray<uint8_t>& m) {
        for (uint32_t i = 0; i < o.size && i < x.size && i < y.size; ++i)
        {
            if (IsMaskSet(m, i))
                o[i] = AsVector3(AddLanes(AsLanes(o[i]), ScaleLanes(SubtractLanes(AsLanes(x[i]), AsLanes(y[i])), w)));
        }
    };
    addVectors(a.m_PositionValues, b.m_PositionValues, out.m_PositionValues, mask.m_PositionValues);
    addVectors(a.m_ScaleValues, b.m_ScaleValues, out.m_ScaleValues, mask.m_ScaleValues);
    for (uint32_t i = 0;
         i < out.m_QuaternionValues.size && i < a.m_QuaternionValues.size && i < b.m_QuaternionValues.size; ++i)
    {
        if (!IsMaskSet(mask.m_QuaternionValues, i))
            continue;
        // The rotation from b to a, expressed so that b * d = a. It is then weakened by w in the
        // same way as an additive layer rotation and applied on the right of out.
        const float4 d = MultiplyQuaternions(ConjugateQuaternion(b.m_QuaternionValues[i]), a.m_QuaternionValues[i]);
        out.m_QuaternionValues[i] =
            NormalizeQuaternion(MultiplyQuaternions(out.m_QuaternionValues[i], NormalizeQuaternion(float4{w * d.x, w * d.y, w * d.z, d.w})));
    }
    for (uint32_t i = 0; i < out.m_FloatValues.size && i < a.m_FloatValues.size && i < b.m_FloatValues.size; ++i)
    {
        if (IsMaskSet(mask.m_FloatValues, i))
            out.m_FloatValues[i] += w * (a.m_FloatValues[i] - b.m_FloatValues[i]);
    }
}

// Releases the state and its own arrays. Two of those arrays hold pointers to transitions and
// blend trees; the records they point to are not released here.
void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    FreeValueStorage(state->m_TransitionConstantArray, allocator);
    FreeValueStorage(state->m_BlendTreeConstantIndexArray, allocator);
    FreeValueStorage(state->m_BlendTreeConstantArray, allocator);
    allocator.Deallocate(state);
}

// Like DestroyStateConstant, this releases the pointer arrays and the record, but not the states,
// transitions and selectors they refer to.
void DestroyStateMachineConstant(StateMachineConstant* stateMachine, memory::Allocator& allocator)
{
    if (stateMachine == nullptr)
        return;
    FreeValueStorage(stateMachine->m_StateConstantArray, allocator);
    FreeValueStorage(stateMachine->m_AnyStateTransitionConstantArray, allocator);
    FreeValueStorage(stateMachine->m_SelectorStateConstantArray, allocator);
    allocator.Deallocate(stateMachine);
}

// Releases the whole tree: each node, its children list, its three kinds of blend data and their
// arrays. It works from the innermost storage outward because every pointer lives in the block
// that is freed after it. Each piece must be an allocation of its own from this allocator.
void DestroyBlendTreeConstant(BlendTreeConstant* blendTree, memory::Allocator& allocator)
{
    if (blendTree == nullptr)
        return;
    for (uint32_t i = 0; i < blendTree->m_NodeArray.size; ++i)
    {
        BlendTreeNodeConstant* node = blendTree->m_NodeArray[i].Get();
        if (node == nullptr)
            continue;
        FreeValueStorage(node->m_ChildIndices, allocator);
        if (Blend1dDataConstant* data = node->m_Blend1dData.Get())
        {
            FreeValueStorage(data->m_ChildThresholdArray, allocator);
            allocator.Deallocate(data);
        }
        if (Blend2dDataConstant* data = node->m_Blend2dData.Get())
        {
            // The neighbor arrays hang off elements of the list, so they have to go before the
            // list's own storage.
            for (uint32_t n = 0; n < data->m_ChildNeighborListArray.size; ++n)
                FreeValueStorage(data->m_ChildNeighborListArray[n].m_NeighborArray, allocator);
            FreeValueStorage(data->m_ChildPositionArray, allocator);
            FreeValueStorage(data->m_ChildMagnitudeArray, allocator);
            FreeValueStorage(data->m_ChildPairVectorArray, allocator);
            FreeValueStorage(data->m_ChildPairAvgMagInvArray, allocator);
            FreeValueStorage(data->m_ChildNeighborListArray, allocator);
            allocator.Deallocate(data);
        }
        if (BlendDirectDataConstant* data = node->m_BlendDirectData.Get())
        {
            FreeValueStorage(data->m_ChildBlendEventIDArray, allocator);
            allocator.Deallocate(data);
        }
        allocator.Deallocate(node);
    }
    // The node pointers are stored in this array, so it can only be freed once the loop has
    // released all nodes.
    FreeValueStorage(blendTree->m_NodeArray, allocator);
    allocator.Deallocate(blendTree);
}
}  // namespace animation
}  // namespace motari
