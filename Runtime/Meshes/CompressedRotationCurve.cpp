/*
 * Converts a rotation curve to and from three packed vectors that run in step: one time, one
 * quaternion and four or eight slope floats per key. Nothing in the record flags the slope layout;
 * the reader infers it from the slope count. Decompression checks the counts first, decodes into
 * temporaries and writes the destination last.
 */
#include "Runtime/Meshes/CompressedRotationCurve.h"

#include <algorithm>
#include <cstring>

void PackKeyTimes(PackedBitVector& times, const AnimationCurveQuat::KeyframeType* keys, int count)
{
    // Starting at 0 means only negative times shift the curve: keys at -0.5 and 0.5 are stored as
    // 0 and 100 hundredths, while a curve starting at 2 keeps its times.
    float base = 0.0f;
    for (int i = 0; i < count; ++i)
        base = std::min(base, keys[i].time);
    dynamic_array<uint32_t> deltas(kMemTempAlloc);
    deltas.resize_uninitialized(count > 0 ? static_cast<size_t>(count) : 0);
    uint32_t previous = 0;
    for (int i = 0; i < count; ++i)
    {
        // Times that are not numbers count as 0, times beyond what 32 bits of
        // hundredths hold as the largest: never an undefined conversion.
        const float scaled = (keys[i].time - base) * 100.0f;
        // The cast drops the fraction, so 1.234 becomes 123 and reads back as 1.23.
        const uint32_t hundredths =
            scaled >= 0.0f ? (scaled < 4294967296.0f ? static_cast<uint32_t>(scaled) : 0xFFFFFFFFu) : 0u;
        // Times 0, 0.25 and 2 give deltas 0, 25 and 175. Where a time falls, the unsigned
        // difference wraps, and the running sum in UnpackKeyTimes wraps back.
        deltas[i] = hundredths - previous;
        previous = hundredths;
    }
    times.PackInts(deltas.data(), count);
}

bool UnpackKeyTimes(const PackedBitVector& times, AnimationCurveQuat::KeyframeContainer& keys)
{
    if (!times.IsValid())
        return false;
    dynamic_array<uint32_t> deltas(kMemTempAlloc);
    deltas.resize_uninitialized(times.m_NumItems);
    times.UnpackInts(deltas.data());
    keys.resize_initialized(times.m_NumItems, AnimationCurveQuat::KeyframeType(0.0f, Quaternionf()));
    uint32_t sum = 0;
    for (uint32_t i = 0; i < times.m_NumItems; ++i)
    {
        sum += deltas[i];
        // The product is computed in double, which holds any 32-bit sum exactly, and is rounded to
        // float once.
        keys[i].time = static_cast<float>(sum * 0.01);
    }
    return true;
}

void CompressQuaternionCurve(CompressedAnimationCurve& compressed, const QuaternionCurve& source)
{
    const AnimationCurveQuat::KeyframeContainer& keys = source.curve.GetKeys();
    const int count = static_cast<int>(keys.size());
    PackKeyTimes(compressed.m_Times, keys.data(), count);

    dynamic_array<float> values(kMemTempAlloc);
    values.resize_uninitialized(static_cast<size_t>(count) * 4);
    dynamic_array<float> slopes(kMemTempAlloc);
    slopes.resize_uninitialized(static_cast<size_t>(count) * 8);
    bool sameSlopes = true;
    for (int i = 0; i < count; ++i)
    {
        const AnimationCurveQuat::KeyframeType& key = keys[i];
        std::memcpy(&values[i * 4], &key.value, sizeof(float) * 4);
        std::memcpy(&slopes[i * 4], &key.inSlope, sizeof(float) * 4);
        // Out-slopes follow all the in-slopes: with two keys, key 1's out-slope starts at float
        // 12.
        std::memcpy(&slopes[(count + i) * 4], &key.outSlope, sizeof(float) * 4);
        // The comparison is exact, and one differing component in any key makes the whole curve
        // store both sets. A NaN slope does too, since it never equals itself.
        sameSlopes = sameSlopes && key.inSlope.x == key.outSlope.x && key.inSlope.y == key.outSlope.y &&
                     key.inSlope.z == key.outSlope.z && key.inSlope.w == key.outSlope.w;
    }
    compressed.m_Values.PackQuats(values.data(), count);
    // Packing only the first half leaves out the out-slopes, which works because the in-slopes
    // come first.
    const int slopeCount = sameSlopes ? count * 4 : count * 8;
    compressed.m_Slopes.PackFloats(slopes.data(), 1, 4, slopeCount, 6, false);
    compressed.m_PreInfinity = source.curve.GetPreInfinity();
    compressed.m_PostInfinity = source.curve.GetPostInfinity();
    compressed.m_Path = source.path;
}

bool DecompressQuaternionCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& destination)
{
    const uint32_t count = compressed.m_Times.m_NumItems;
    // 64 bits keep the product from wrapping: a count of 0x40000000 would give 0 in 32 bits and
    // pass the size checks.
    const uint64_t fourK = 4ull * count;
    if (!compressed.m_Times.IsValid() || !compressed.m_Slopes.IsValid() || compressed.m_Values.m_NumItems != count ||
        compressed.m_Values.m_Data.size() < fourK ||
        (compressed.m_Slopes.m_NumItems != fourK && compressed.m_Slopes.m_NumItems != 2 * fourK))
        return false;

    AnimationCurveQuat::KeyframeContainer keys(kMemTempAlloc);
    UnpackKeyTimes(compressed.m_Times, keys);
    dynamic_array<float> values(kMemTempAlloc);
    values.resize_uninitialized(fourK);
    compressed.m_Values.UnpackQuats(values.data());
    // Scratch space for all 8k slopes, whatever the record holds.
    dynamic_array<float> slopes(kMemTempAlloc);
    slopes.resize_initialized(2 * fourK, 0.0f);
    compressed.m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, -1);
    // With no keys both layouts have zero slopes, and the loop below does not run.
    const bool separateOut = compressed.m_Slopes.m_NumItems == 2 * fourK;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::memcpy(&keys[i].value, &values[i * 4], sizeof(float) * 4);
        std::memcpy(&keys[i].inSlope, &slopes[i * 4], sizeof(float) * 4);
        std::memcpy(&keys[i].outSlope, &slopes[(separateOut ? count + i : i) * 4], sizeof(float) * 4);
    }
    // The destination is first touched here, after every check has passed.
    destination.curve.Assign(keys.begin(), keys.end());
    destination.curve.SetPreInfinity(compressed.m_PreInfinity);
    destination.curve.SetPostInfinity(compressed.m_PostInfinity);
    destination.path = compressed.m_Path;
    return true;
}
