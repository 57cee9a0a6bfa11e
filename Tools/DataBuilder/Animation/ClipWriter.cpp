/*
 * Turns a clip description into an animation clip that holds the same motion in two forms: the
 * keyed curves, and a muscle clip sampled at a fixed rate. The curves are first checked and
 * wrapped as groups that can be sampled at a given time, then split into those that change from
 * frame to frame and those that stay constant. Samples, start and stop values and bindings are all
 * written in one shared order, changing groups first, and they match up only through that order.
 * Object curves join the float samples by storing indices into a common object table. Two small
 * helpers build descriptions for sprite and root-motion curves.
 */
#include "Tools/DataBuilder/Animation/ClipWriter.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/AnimationEvent.h"
#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Core/Process/CRC32.h"

using namespace motari::animation;

namespace
{
// Class numbers stored in a binding's classID; position and scale curves are bound to the
// transform class.
constexpr uint16_t kTransformClass = 4;
constexpr uint16_t kAnimatorClass = 95;
constexpr uint16_t kSpriteRendererClass = 212;
constexpr uint8_t kSpriteBindingKind = 23;
// The custom type of the animator's muscle-slot curves.
constexpr uint8_t kMuscleCurveKind = 8;
// Position and scale bindings carry these small numbers as their attribute, where other curves
// carry a hash.
constexpr uint32_t kPositionChannel = 1;
constexpr uint32_t kScaleChannel = 3;

// The place in this list is the slot number used in m_IndexArray, so the order must not change:
// "MotionT.x" is slot 0, "RootT.x" slot 7 and "RootQ.w" slot 13.
const char* const kRootMotionCurveNames[14] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                               "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                               "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};

// CRC32 over the characters up to, and without, the terminating null.
uint32_t NameHash(const char* text)
{
    return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text)));
}

// The match is exact, including case; -1 means the name is not in the list.
int32_t RootMotionSlot(const std::string& name)
{
    for (int32_t slot = 0; slot < 14; ++slot)
        if (name == kRootMotionCurveNames[slot])
            return slot;
    return -1;
}

template<class Key>
bool KeysInOrder(const std::vector<Key>& keys)
{
    // Equal times pass, which allows a jump between two keys. An empty list passes as well, so
    // callers test for that separately.
    for (size_t i = 0; i < keys.size(); ++i)
    {
        if (!std::isfinite(keys[i].time) || (i > 0 && keys[i].time < keys[i - 1].time))
            return false;
    }
    return true;
}

// Holds the first value before the first key and the last value after the last one. The list must
// not be empty. With keys (0, 0) and (2, 10), time 0.5 gives 0 + 10 * 0.25 = 2.5.
float LinearAt(const std::vector<ClipFloatKey>& keys, float time)
{
    if (time <= keys.front().time)
        return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i)
    {
        // The strict comparison makes the later of two keys with the same time win at that time:
        // with (0, 0), (1, 3), (1, 7), (2, 9), time 1 gives 7. If the pair opens the list, the
        // test above returns the first key's value instead.
        if (time < keys[i].time)
        {
            const ClipFloatKey& a = keys[i - 1];
            const ClipFloatKey& b = keys[i];
            const float span = b.time - a.time;
            return span > 0.0f ? a.value + (b.value - a.value) * ((time - a.time) / span) : b.value;
        }
    }
    return keys.back().value;
}

// The same interpolation as LinearAt for one component: 0 is x, 1 is y and anything else is z.
float VectorAt(const std::vector<ClipVectorKey>& keys, float time, int component)
{
    auto pick = [component](const Vector3f& v) { return component == 0 ? v.x : component == 1 ? v.y : v.z; };
    if (time <= keys.front().time)
        return pick(keys.front().value);
    for (size_t i = 1; i < keys.size(); ++i)
    {
        if (time < keys[i].time)
        {
            const float a = pick(keys[i - 1].value);
            const float b = pick(keys[i].value);
            const float span = keys[i].time - keys[i - 1].time;
            return span > 0.0f ? a + (b - a) * ((time - keys[i - 1].time) / span) : b;
        }
    }
    return pick(keys.back().value);
}

// The index of the last object key at or before the time (0 before the
// first).
float ObjectIndexAt(const std::vector<ClipObjectKey>& keys, float time)
{
    // The scan keeps the last match, so keys at 0, 0.5 and 1 give 1 for time 0.7, and of two keys
    // at the same time the later one counts. The index is returned as a float because it is stored
    // among the float samples.
    int32_t index = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].time <= time)
            index = static_cast<int32_t>(i);
    return static_cast<float>(index);
}

// One binding of the clip and its curves.
struct CurveGroup
{
    GenericBinding binding;
    // 3 for a position or scale, 1 for a float or object curve.
    uint32_t curveCount;
    // Reads the keys through a pointer into the clip description, which must therefore outlive the
    // group.
    std::function<float(uint32_t, float)> sample;  // (curve of the group, time)
    int32_t slot;  // the muscle slot of a root-motion curve, else -1
    // Decided for the group as a whole: when only x moves, y and z are sampled for every frame
    // too.
    bool animated;
};

// Zero-filled memory for count elements, or null both for a count of 0 and for a failed
// allocation, so callers must look at the count to tell them apart.
template<class T>
T* NewArray(motari::memory::Allocator& allocator, size_t count, size_t& used)
{
    if (count == 0)
        return nullptr;
    // Adds 16 bytes to each array on top of its elements; ten floats count as 56.
    used += sizeof(T) * count + 16;
    void* memory = allocator.Allocate(sizeof(T) * count, 16);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, sizeof(T) * count);
    return static_cast<T*>(memory);
}

// Gives key i the slopes of the straight lines to its neighbours. For float keys (0, 0), (2, 1),
// (3, 4), the middle key gets an in slope of 0.5 and an out slope of 3. The outer sides of the
// first and last key, and a pair of keys at the same time, get a default Value instead of a
// division by zero.
template<class Key, class Value>
KeyframeTpl<Value> LinearKeyframe(const std::vector<Key>& keys, size_t i, Value Key::*value)
{
    KeyframeTpl<Value> key(keys[i].time, keys[i].*value);
    auto slope = [&](size_t a, size_t b) {
        const float span = keys[b].time - keys[a].time;
        return span > 0.0f ? (keys[b].*value - keys[a].*value) * (1.0f / span) : Value();
    };
    key.inSlope = i > 0 ? slope(i - 1, i) : Value();
    key.outSlope = i + 1 < keys.size() ? slope(i, i + 1) : Value();
    return key;
}
}  // namespace

// Because the custom type is not 0, the writer takes attributeHash as given and does not hash
// "m_Sprite".
ClipObjectCurveDesc SpriteCurve(const std::string& path, const std::vector<ClipObjectKey>& keys)
{
    ClipObjectCurveDesc curve;
    curve.path = path;
    curve.classID = kSpriteRendererClass;
    curve.attribute = "m_Sprite";
    // The sprite binding names its one attribute by hash 0.
    curve.customType = kSpriteBindingKind;
    curve.attributeHash = 0;
    curve.keys = keys;
    return curve;
}

// The name must be one of kRootMotionCurveNames, or WriteAnimationClip rejects the curve.
// "RootT.y", for example, ends up in slot 8.
ClipFloatCurveDesc RootMotionCurve(const char* name, const std::vector<ClipFloatKey>& keys)
{
    ClipFloatCurveDesc curve;
    curve.classID = kAnimatorClass;
    curve.attribute = name;
    curve.customType = kMuscleCurveKind;
    curve.attributeHash = NameHash(name);
    curve.keys = keys;
    return curve;
}

// An empty path is given 0 without hashing.
uint32_t ClipPathHash(const std::string& path)
{
    return path.empty() ? 0u : NameHash(path.c_str());
}

// Returns false and, when error is not null, stores the reason there. The description is checked
// in full before the clip is first touched. Curves, bindings and events are appended to the clip's
// lists, so whatever those lists already hold stays in front.
bool WriteAnimationClip(const ClipDesc& desc, AnimationClip& clip, std::string* error)
{
    auto fail = [error](const std::string& reason) {
        if (error != nullptr)
            *error = reason;
        return false;
    };
    // Written as !(x > 0) so that a NaN is rejected too. A stop time equal to the start time also
    // fails.
    if (!(desc.sampleRate > 0.0f) || !std::isfinite(desc.sampleRate) || !std::isfinite(desc.startTime) ||
        !std::isfinite(desc.stopTime) || !(desc.stopTime > desc.startTime))
        return fail("the clip's sample rate and time range must be positive and finite");

    // 1. The groups, with what they sample.
    std::vector<CurveGroup> groups;
    auto addVectors = [&](const std::vector<ClipVectorCurveDesc>& curves, uint32_t channel) {
        for (const ClipVectorCurveDesc& curve : curves)
        {
            if (curve.keys.empty() || !KeysInOrder(curve.keys))
                return fail("the curve of '" + curve.path + "' has no keys or keys out of order");
            CurveGroup group{};
            group.binding.path = ClipPathHash(curve.path);
            group.binding.attribute = channel;
            group.binding.classID = kTransformClass;
            group.curveCount = 3;
            // Points at the keys inside desc rather than copying them; desc is const and lives
            // through the whole call.
            const std::vector<ClipVectorKey>* keys = &curve.keys;
            group.sample = [keys](uint32_t c, float t) { return VectorAt(*keys, t, static_cast<int>(c)); };
            group.slot = -1;
            groups.push_back(group);
        }
        return true;
    };
    // Positions come before scales, and the first failure stops here with its reason kept.
    if (!addVectors(desc.positions, kPositionChannel) || !addVectors(desc.scales, kScaleChannel))
        return false;
    for (const ClipFloatCurveDesc& curve : desc.floats)
    {
        if (curve.keys.empty() || !KeysInOrder(curve.keys))
            return fail("the curve '" + curve.attribute + "' has no keys or keys out of order");
        CurveGroup group{};
        group.binding.path = ClipPathHash(curve.path);
        // A curve with a custom type brings its own hash; otherwise the attribute's name is
        // hashed.
        group.binding.attribute = curve.customType != 0 ? curve.attributeHash : NameHash(curve.attribute.c_str());
        group.binding.classID = static_cast<uint16_t>(curve.classID);
        group.binding.customType = curve.customType;
        group.curveCount = 1;
        const std::vector<ClipFloatKey>* keys = &curve.keys;
        group.sample = [keys](uint32_t, float t) { return LinearAt(*keys, t); };
        group.slot = -1;
        // Only this pair of class and custom type is held to the list of root-motion names; other
        // float curves may have any attribute.
        if (curve.classID == kAnimatorClass && curve.customType == kMuscleCurveKind)
        {
            group.slot = RootMotionSlot(curve.attribute);
            if (group.slot < 0)
                return fail("'" + curve.attribute + "' is no root-motion curve");
        }
        groups.push_back(group);
    }
    std::vector<InstanceID> objectTable;
    for (const ClipObjectCurveDesc& curve : desc.objects)
    {
        if (curve.keys.empty() || !KeysInOrder(curve.keys))
            return fail("the object curve '" + curve.attribute + "' has no keys or keys out of order");
        CurveGroup group{};
        group.binding.path = ClipPathHash(curve.path);
        group.binding.attribute = curve.customType != 0 ? curve.attributeHash : NameHash(curve.attribute.c_str());
        group.binding.classID = static_cast<uint16_t>(curve.classID);
        group.binding.customType = curve.customType;
        group.binding.isPPtrCurve = 1;
        group.curveCount = 1;
        // The objects of all curves share one table, and base is where this curve's objects begin.
        // After a first curve with 2 keys, base is 2, so the second key of the next curve is
        // sampled as 3.
        const float base = static_cast<float>(objectTable.size());
        for (const ClipObjectKey& key : curve.keys)
            objectTable.push_back(key.object);
        const std::vector<ClipObjectKey>* keys = &curve.keys;
        group.sample = [keys, base](uint32_t, float t) { return base + ObjectIndexAt(*keys, t); };
        group.slot = -1;
        groups.push_back(group);
    }

    // 2. Frames, and which groups change over them.
    const float span = desc.stopTime - desc.startTime;
    // One frame more than the number of intervals, so that both ends are covered: 0.5 s at 30 per
    // second gives 15 intervals and 16 frames. The small deduction keeps a product that rounding
    // pushed just above 15 from adding a frame. When the rate does not divide the span, the last
    // frame lies past the stop time: 0.51 s gives 17 frames, the last at 16/30 s.
    const int32_t frames = static_cast<int32_t>(std::ceil(span * desc.sampleRate - 1e-4f)) + 1;
    auto frameTime = [&](int32_t i) { return desc.startTime + static_cast<float>(i) / desc.sampleRate; };
    uint32_t denseCurves = 0, constantCurves = 0;
    for (CurveGroup& group : groups)
    {
        // A group counts as animated once one curve differs, by exact comparison, from its value
        // at frame 0. Only frame times are looked at, and the loops end at the first difference.
        group.animated = false;
        for (uint32_t c = 0; c < group.curveCount && !group.animated; ++c)
        {
            const float first = group.sample(c, frameTime(0));
            for (int32_t i = 1; i < frames && !group.animated; ++i)
                group.animated = group.sample(c, frameTime(i)) != first;
        }
        (group.animated ? denseCurves : constantCurves) += group.curveCount;
    }
    // Animated groups first, then constant ones, each in description order. A curve's number then
    // tells its store: below denseCurves it is in the samples, from there on in the constants. For
    // a constant vector A, an animated float B and an animated vector C the order is B, C, A, with
    // curve numbers 0, 1 to 3 and 4 to 6. The pointers stay valid only while groups does not grow.
    std::vector<const CurveGroup*> ordered;
    for (const CurveGroup& group : groups)
        if (group.animated)
            ordered.push_back(&group);
    for (const CurveGroup& group : groups)
        if (!group.animated)
            ordered.push_back(&group);

    // 3. The muscle clip in the clip's blob allocator.
    motari::memory::ChainedAllocator& allocator = clip.GetBlobAllocator();
    size_t used = 0;
    void* blobMemory = allocator.Allocate(sizeof(ClipMuscleConstant), 16);
    void* storesMemory = allocator.Allocate(sizeof(Clip), 16);
    // The 32 is 16 extra bytes for each of the two blocks, as NewArray adds for its arrays.
    used += sizeof(ClipMuscleConstant) + sizeof(Clip) + 32;
    const uint32_t curveCount = denseCurves + constantCurves;
    float* samples = NewArray<float>(allocator, static_cast<size_t>(frames) * denseCurves, used);
    float* constants = NewArray<float>(allocator, constantCurves, used);
    ValueDelta* deltas = NewArray<ValueDelta>(allocator, curveCount, used);
    // An array with a count of 0 is null by design, so each null test is tied to its count.
    if (blobMemory == nullptr || storesMemory == nullptr || (denseCurves > 0 && samples == nullptr) ||
        (constantCurves > 0 && constants == nullptr) || (curveCount > 0 && deltas == nullptr))
        return fail("the clip's blob could not be allocated");
    // Constructed in the allocator's memory only after every allocation has been checked.
    ClipMuscleConstant* blob = new (blobMemory) ClipMuscleConstant();
    Clip* stores = new (storesMemory) Clip();
    uint32_t denseAt = 0, constantAt = 0, curve = 0;
    for (const CurveGroup* group : ordered)
    {
        // The slot records the curve's number in the shared order, which is why it is set before
        // the inner loop advances curve.
        if (group->slot >= 0)
            blob->m_IndexArray[group->slot] = static_cast<int32_t>(curve);
        for (uint32_t c = 0; c < group->curveCount; ++c, ++curve)
        {
            // Taken at the exact start and stop times, not at the last frame, which may lie past
            // the stop.
            deltas[curve] = ValueDelta{group->sample(c, desc.startTime), group->sample(c, desc.stopTime)};
            if (group->animated)
            {
                // Samples are stored frame by frame, with all animated curves of a frame side by
                // side: with 4 dense curves, curve 1 of frame 2 is at 2 * 4 + 1 = 9.
                for (int32_t i = 0; i < frames; ++i)
                    samples[static_cast<size_t>(i) * denseCurves + denseAt] = group->sample(c, frameTime(i));
                ++denseAt;
            }
            else
                constants[constantAt++] = group->sample(c, frameTime(0));
        }
    }
    // With no animated curve the dense part is left empty: no frames, no samples and a null array.
    stores->m_DenseClip.m_FrameCount = denseCurves > 0 ? frames : 0;
    stores->m_DenseClip.m_CurveCount = denseCurves;
    stores->m_DenseClip.m_SampleRate = desc.sampleRate;
    stores->m_DenseClip.m_BeginTime = desc.startTime;
    stores->m_DenseClip.m_SampleArray.size = denseCurves > 0 ? static_cast<uint32_t>(frames) * denseCurves : 0;
    stores->m_DenseClip.m_SampleArray.data.Set(samples);
    stores->m_ConstantClip.data.size = constantCurves;
    stores->m_ConstantClip.data.data.Set(constants);
    blob->m_Clip.Set(stores);
    blob->m_ValueArrayDelta.size = curveCount;
    blob->m_ValueArrayDelta.data.Set(deltas);
    blob->m_StartTime = desc.startTime;
    blob->m_StopTime = desc.stopTime;
    blob->m_LoopTime = desc.loop;

    // 4. The clip: its settings, stored curves, bindings and events.
    clip.SetName(desc.name.c_str());
    clip.m_SampleRate = desc.sampleRate;
    // The stored curves keep the original keys and follow the description's order, not the
    // animated-first order of the blob.
    for (const ClipVectorCurveDesc& source : desc.positions)
    {
        Vector3Curve& stored = clip.m_PositionCurves.emplace_back();
        stored.path.assign(source.path.c_str());
        for (size_t i = 0; i < source.keys.size(); ++i)
            stored.curve.AddKey(LinearKeyframe(source.keys, i, &ClipVectorKey::value));
    }
    for (const ClipVectorCurveDesc& source : desc.scales)
    {
        Vector3Curve& stored = clip.m_ScaleCurves.emplace_back();
        stored.path.assign(source.path.c_str());
        for (size_t i = 0; i < source.keys.size(); ++i)
            stored.curve.AddKey(LinearKeyframe(source.keys, i, &ClipVectorKey::value));
    }
    for (const ClipFloatCurveDesc& source : desc.floats)
    {
        FloatCurve& stored = clip.m_FloatCurves.emplace_back();
        stored.path.assign(source.path.c_str());
        stored.attribute.assign(source.attribute.c_str());
        stored.classID = source.classID;
        for (size_t i = 0; i < source.keys.size(); ++i)
            stored.curve.AddKey(LinearKeyframe(source.keys, i, &ClipFloatKey::value));
    }
    for (const ClipObjectCurveDesc& source : desc.objects)
    {
        PPtrCurve& stored = clip.m_PPtrCurves.emplace_back();
        stored.path.assign(source.path.c_str());
        stored.attribute.assign(source.attribute.c_str());
        stored.classID = source.classID;
        for (const ClipObjectKey& key : source.keys)
        {
            PPtrKeyframe keyframe;
            keyframe.time = key.time;
            keyframe.value.SetInstanceID(key.object);
            stored.curve.push_back(keyframe);
        }
    }
    // Must follow the same order as the deltas and samples. There is one binding per group, so a
    // position or scale binding stands for three curves in a row.
    for (const CurveGroup* group : ordered)
        clip.m_ClipBindingConstant.genericBindings.push_back(group->binding);
    // Same order as objectTable, because the sampled object values are indices into this list.
    for (InstanceID object : objectTable)
    {
        PPtr<Object> reference;
        reference.SetInstanceID(object);
        clip.m_ClipBindingConstant.pptrCurveMapping.push_back(reference);
    }
    for (const AnimationEvent& event : desc.events)
        clip.m_Events.push_back(event);
    // Handed over last, when the blob is filled in, together with the byte count gathered during
    // allocation.
    clip.SetMuscleClip(blob, static_cast<uint32_t>(used));
    return true;
}
