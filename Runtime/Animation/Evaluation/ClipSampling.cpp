#include "Runtime/Animation/Evaluation/ClipSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Animation/Evaluation/EvaluationMath.h"

namespace motari
{
namespace animation
{
namespace
{
constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();
constexpr uint32_t kFrameHeaderWords = 2;
constexpr uint32_t kKeyWords = 5;

float StreamWordFloat(const uint32_t* words, size_t index)
{
    float value;
    std::memcpy(&value, words + index, sizeof(value));
    return value;
}

int32_t StreamWordInt(const uint32_t* words, size_t index)
{
    int32_t value;
    std::memcpy(&value, words + index, sizeof(value));
    return value;
}

// Applies the frames up to time to the cache. A time before the cached one
// replays the stream from its start on a cleared cache, so the values are
// those of a fresh state. Stops at the end of the words whatever they say.
void SeekStreamedClip(const StreamedClip& streamed, ClipSamplingState& state, float time)
{
    if (time == state.cachedTime || std::isnan(time))
        return;
    if (time < state.cachedTime)
    {
        state.cachedTime = kNegativeInfinity;
        state.cursor = 0;
        if (state.cacheCount != 0)
            std::memset(state.cache, 0, sizeof(StreamedCacheEntry) * state.cacheCount);
    }
    const uint32_t* words = streamed.data.begin();
    const size_t wordCount = streamed.data.size;
    size_t word = static_cast<size_t>(state.cursor) / 4;
    while (word + kFrameHeaderWords <= wordCount)
    {
        const float frameTime = StreamWordFloat(words, word);
        if (!(frameTime <= time))
            break;
        const int32_t keyCount = StreamWordInt(words, word + 1);
        if (keyCount < 0 || (wordCount - word - kFrameHeaderWords) / kKeyWords < static_cast<size_t>(keyCount))
            break;
        const uint32_t* key = words + word + kFrameHeaderWords;
        for (int32_t k = 0; k < keyCount; ++k, key += kKeyWords)
        {
            const uint32_t curve = key[0];
            if (curve >= state.cacheCount)
                continue;
            StreamedCacheEntry& entry = state.cache[curve];
            entry.time = frameTime;
            std::memcpy(&entry.a, key + 1, 4 * sizeof(float));
        }
        word += kFrameHeaderWords + kKeyWords * static_cast<size_t>(keyCount);
    }
    state.cursor = static_cast<int32_t>(word * 4);
    state.cachedTime = time;
}

inline float EvaluateStreamedEntry(const StreamedCacheEntry& entry, float time)
{
    const float u = time - entry.time;
    return ((entry.a * u + entry.b) * u + entry.c) * u + entry.d;
}

struct DenseFrames
{
    const float* first;
    const float* second;
    float fraction;
};

// The two rows a time falls between and its fraction; null rows without
// frames.
DenseFrames FindDenseFrames(const DenseClip& dense, float time)
{
    DenseFrames frames{nullptr, nullptr, 0.0f};
    if (dense.m_FrameCount <= 0 || dense.m_CurveCount == 0)
        return frames;
    const float x = (time - dense.m_BeginTime) * dense.m_SampleRate;
    float whole = 0.0f;
    frames.fraction = std::modf(x, &whole);
    // Far outside the frames (or not a number) the row is clamped anyway.
    const int32_t last = dense.m_FrameCount - 1;
    int32_t i;
    if (whole >= static_cast<float>(last))
        i = last;
    else if (whole >= -1.0f)
        i = static_cast<int32_t>(whole);
    else
        i = -2;
    const int32_t frame0 = std::clamp(i, 0, last);
    const int32_t frame1 = i + 1 <= 0 ? 0 : std::min(i + 1, last);
    const float* samples = dense.m_SampleArray.begin();
    frames.first = samples + static_cast<size_t>(frame0) * dense.m_CurveCount;
    frames.second = samples + static_cast<size_t>(frame1) * dense.m_CurveCount;
    return frames;
}

inline float InterpolateDense(const DenseFrames& frames, uint32_t curve)
{
    const float first = frames.first[curve];
    return first + frames.fraction * (frames.second[curve] - first);
}

math::xform ReadSlotTransform(const ClipMuscleConstant& constant, int32_t firstSlot, const float* values,
                              const ValueDelta* deltas, uint32_t deltaCount, bool stop)
{
    float v[7];
    for (int32_t i = 0; i < 7; ++i)
    {
        const int32_t index = constant.m_IndexArray[firstSlot + i];
        v[i] = i == 6 ? 1.0f : 0.0f;
        if (index < 0)
            continue;
        if (values != nullptr)
            v[i] = values[index];
        else if (static_cast<uint32_t>(index) < deltaCount)
            v[i] = stop ? deltas[index].m_Stop : deltas[index].m_Start;
    }
    math::xform x;
    x.t = math::float3{v[0], v[1], v[2], 0.0f};
    x.q = evalmath::NormalizeQuat(math::float4{v[3], v[4], v[5], v[6]});
    return x;
}

math::xform SampleSlotTransform(const ClipMuscleConstant& constant, ClipSamplingState& state, int32_t firstSlot,
                                float time)
{
    float v[7];
    const Clip* clip = constant.m_Clip.Get();
    for (int32_t i = 0; i < 7; ++i)
    {
        const int32_t index = constant.m_IndexArray[firstSlot + i];
        v[i] = index < 0 || clip == nullptr ? (i == 6 ? 1.0f : 0.0f)
                                             : SampleClipCurveAtTime(*clip, time, state, static_cast<uint32_t>(index));
    }
    math::xform x;
    x.t = math::float3{v[0], v[1], v[2], 0.0f};
    x.q = evalmath::NormalizeQuat(math::float4{v[3], v[4], v[5], v[6]});
    return x;
}

math::xform DeltaTransform(const ClipMuscleConstant& constant, int32_t firstSlot, bool stop)
{
    return ReadSlotTransform(constant, firstSlot, nullptr, constant.m_ValueArrayDelta.begin(),
                             constant.m_ValueArrayDelta.size, stop);
}

bool HasSlotCurves(const ClipMuscleConstant& constant, int32_t firstSlot)
{
    for (int32_t i = 0; i < 7; ++i)
    {
        if (constant.m_IndexArray[firstSlot + i] != -1)
            return true;
    }
    return false;
}

// v(slot) for the pose readers: a curve's value, or the slot's default.
template<class Read>
void FillHumanPose(const ClipMuscleConstant& constant, HumanPose& pose, const Read& read)
{
    auto v = [&](int32_t slot) {
        const int32_t index = constant.m_IndexArray[slot];
        return index < 0 ? DefaultSlotValue(slot) : read(static_cast<uint32_t>(index), slot);
    };
    pose.m_RootX.t = math::float3{v(7), v(8), v(9), 0.0f};
    pose.m_RootX.q = evalmath::NormalizeQuat(math::float4{v(10), v(11), v(12), v(13)});
    pose.m_RootX.s = math::float3{1.0f, 1.0f, 1.0f, 0.0f};
    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        const int32_t base = 14 + 7 * g;
        math::xform& x = pose.m_GoalArray[g].m_X;
        x.t = math::float3{v(base), v(base + 1), v(base + 2), 0.0f};
        x.q = evalmath::NormalizeQuat(math::float4{v(base + 3), v(base + 4), v(base + 5), v(base + 6)});
    }
    for (int32_t m = 0; m < kBodyDoFCount; ++m)
        pose.m_DoFArray[m] = v(42 + m);
    for (int32_t i = 0; i < kHandDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = v(94 + i);
        pose.m_RightHandPose.m_DoFArray[i] = v(114 + i);
    }
    for (int32_t k = 0; k < kTDoFCount; ++k)
        pose.m_TDoFArray[k] = math::float3{v(134 + 3 * k), v(135 + 3 * k), v(136 + 3 * k), 0.0f};
}
}  // namespace

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    return clip == nullptr ? 0 : static_cast<uint32_t>(clip->CurveCount());
}

ClipSamplingState* CreateClipSamplingState(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ClipSamplingState), alignof(ClipSamplingState));
    if (memory == nullptr)
        return nullptr;
    ClipSamplingState* state = new (memory) ClipSamplingState();
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    const uint64_t sampled = static_cast<uint64_t>(streamed) + clip.m_DenseClip.m_CurveCount;
    const uint64_t constants = totalCurveCount > sampled ? totalCurveCount - sampled : 0;
    state->constantCount = static_cast<uint32_t>(std::min<uint64_t>(constants, clip.m_ConstantClip.data.size));
    state->cachedTime = kNegativeInfinity;
    state->cursor = 0;
    state->cache = nullptr;
    state->cacheCount = 0;
    if (streamed != 0)
    {
        state->cache = static_cast<StreamedCacheEntry*>(
            allocator.Allocate(sizeof(StreamedCacheEntry) * streamed, alignof(StreamedCacheEntry)));
        if (state->cache == nullptr)
        {
            allocator.Deallocate(state);
            return nullptr;
        }
        std::memset(state->cache, 0, sizeof(StreamedCacheEntry) * streamed);
        state->cacheCount = streamed;
    }
    return state;
}

void DestroyClipSamplingState(ClipSamplingState* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    if (state->cache != nullptr)
        allocator.Deallocate(state->cache);
    allocator.Deallocate(state);
}

ClipValueBuffer* CreateClipValueBuffer(const Clip& clip, memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ClipValueBuffer), alignof(ClipValueBuffer));
    if (memory == nullptr)
        return nullptr;
    ClipValueBuffer* buffer = new (memory) ClipValueBuffer{nullptr, 0};
    const uint32_t count = static_cast<uint32_t>(clip.CurveCount());
    if (count != 0)
    {
        buffer->values = static_cast<float*>(allocator.Allocate(sizeof(float) * count, 16));
        if (buffer->values == nullptr)
        {
            allocator.Deallocate(buffer);
            return nullptr;
        }
        std::memset(buffer->values, 0, sizeof(float) * count);
        buffer->count = count;
    }
    return buffer;
}

void DestroyClipValueBuffer(ClipValueBuffer* buffer, memory::Allocator& allocator)
{
    if (buffer == nullptr)
        return;
    if (buffer->values != nullptr)
        allocator.Deallocate(buffer->values);
    allocator.Deallocate(buffer);
}

void SampleClipAtTime(const Clip& clip, float time, ClipSamplingState& state, ClipValueBuffer& buffer)
{
    float* out = buffer.values;
    uint32_t room = buffer.count;

    const uint32_t streamed = std::min(std::min(clip.m_StreamedClip.curveCount, state.cacheCount), room);
    if (streamed != 0)
    {
        SeekStreamedClip(clip.m_StreamedClip, state, time);
        const StreamedCacheEntry* cache = state.cache;
        uint32_t i = 0;
        for (; i + 4 <= streamed; i += 4)
        {
            out[i] = EvaluateStreamedEntry(cache[i], time);
            out[i + 1] = EvaluateStreamedEntry(cache[i + 1], time);
            out[i + 2] = EvaluateStreamedEntry(cache[i + 2], time);
            out[i + 3] = EvaluateStreamedEntry(cache[i + 3], time);
        }
        for (; i < streamed; ++i)
            out[i] = EvaluateStreamedEntry(cache[i], time);
    }
    // The slots of streamed curves the state has no cache for stay as they
    // were; the dense values always start after all streamed curves.
    const uint32_t skip = std::min(clip.m_StreamedClip.curveCount, room);
    out += skip;
    room -= skip;

    const DenseClip& dense = clip.m_DenseClip;
    const uint32_t denseCount = std::min(dense.m_CurveCount, room);
    if (denseCount != 0)
    {
        const DenseFrames frames = FindDenseFrames(dense, time);
        for (uint32_t j = 0; j < denseCount; ++j)
            out[j] = frames.first != nullptr ? InterpolateDense(frames, j) : 0.0f;
    }
    out += denseCount;
    room -= denseCount;

    const uint32_t constants = std::min(std::min(state.constantCount, clip.m_ConstantClip.data.size), room);
    if (constants != 0)
        std::memcpy(out, clip.m_ConstantClip.data.begin(), sizeof(float) * constants);
}

float SampleClipCurveAtTime(const Clip& clip, float time, ClipSamplingState& state, uint32_t curveIndex)
{
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    if (curveIndex < streamed)
    {
        if (curveIndex >= state.cacheCount)
            return 0.0f;
        SeekStreamedClip(clip.m_StreamedClip, state, time);
        return EvaluateStreamedEntry(state.cache[curveIndex], time);
    }
    const uint32_t denseIndex = curveIndex - streamed;
    if (denseIndex < clip.m_DenseClip.m_CurveCount)
    {
        const DenseFrames frames = FindDenseFrames(clip.m_DenseClip, time);
        return frames.first != nullptr ? InterpolateDense(frames, denseIndex) : 0.0f;
    }
    const uint32_t constantIndex = denseIndex - clip.m_DenseClip.m_CurveCount;
    return constantIndex < clip.m_ConstantClip.data.size ? clip.m_ConstantClip.data[constantIndex] : 0.0f;
}

float ClipTimeFromNormalizedTime(bool loop, float& normalizedOut, float& cycles, bool negative, float normalizedTime,
                                 float startTime, float stopTime, float cycleOffset, float speed)
{
    float whole = 0.0f;
    const float fraction = std::modf(normalizedTime + cycleOffset, &whole);
    cycles = whole;
    float n;
    if (loop)
        n = negative ? fraction + 1.0f : fraction;
    else
        n = std::clamp(normalizedTime, 0.0f, 1.0f);
    if (std::signbit(speed))
        n = 1.0f - n;
    normalizedOut = n;
    return startTime + (stopTime - startTime) * n;
}

const char* CheckStreamedClip(const Clip& clip, float stopTime)
{
    const StreamedClip& streamed = clip.m_StreamedClip;
    const size_t wordCount = streamed.data.size;
    if (wordCount == 0)
        return streamed.curveCount == 0 ? nullptr : "the streamed curves have no key stream";
    if (wordCount > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4))
        return "the key stream is longer than a sampling state can follow";
    // A sampling state keeps a key cache for every streamed curve: each
    // curve stands on stored words (its first key takes five).
    if (streamed.curveCount > wordCount)
        return "the streamed store names more curves than its key stream holds words";
    const uint32_t* words = streamed.data.begin();
    bool ended = false;
    float previousTime = kNegativeInfinity;
    for (size_t word = 0; word < wordCount;)
    {
        if (wordCount - word < kFrameHeaderWords)
            return "a frame of the key stream runs past its end";
        const float frameTime = StreamWordFloat(words, word);
        const int32_t keyCount = StreamWordInt(words, word + 1);
        if (std::isnan(frameTime) || frameTime < previousTime)
            return "the frames of the key stream are not in time order";
        if (keyCount < 0 || (wordCount - word - kFrameHeaderWords) / kKeyWords < static_cast<size_t>(keyCount))
            return "a frame of the key stream runs past its end";
        const uint32_t* key = words + word + kFrameHeaderWords;
        for (int32_t k = 0; k < keyCount; ++k, key += kKeyWords)
        {
            if (key[0] >= streamed.curveCount)
                return "a key of the key stream names no streamed curve";
        }
        if (frameTime > stopTime)
            ended = true;
        previousTime = frameTime;
        word += kFrameHeaderWords + kKeyWords * static_cast<size_t>(keyCount);
    }
    if (!ended)
        return "the key stream ends before the clip's stop time";
    return nullptr;
}

math::xform SampleMotionX(const ClipMuscleConstant& constant, ClipSamplingState& state, float time)
{
    return SampleSlotTransform(constant, state, 0, time);
}

math::xform SampleRootX(const ClipMuscleConstant& constant, ClipSamplingState& state, float time)
{
    return SampleSlotTransform(constant, state, 7, time);
}

math::xform SampleGoalX(const ClipMuscleConstant& constant, ClipSamplingState& state, int32_t goal, float time)
{
    return SampleSlotTransform(constant, state, 14 + 7 * std::clamp(goal, 0, kGoalCount - 1), time);
}

math::xform MotionStartX(const ClipMuscleConstant& constant)
{
    return DeltaTransform(constant, 0, false);
}

math::xform MotionStopX(const ClipMuscleConstant& constant)
{
    return DeltaTransform(constant, 0, true);
}

math::xform RootStartX(const ClipMuscleConstant& constant)
{
    return DeltaTransform(constant, 7, false);
}

math::xform RootStopX(const ClipMuscleConstant& constant)
{
    return DeltaTransform(constant, 7, true);
}

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return HasSlotCurves(constant, 0);
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return HasSlotCurves(constant, 7);
}

void HumanPoseFromClipValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    FillHumanPose(constant, pose, [values](uint32_t index, int32_t slot) {
        return values != nullptr ? values[index] : DefaultSlotValue(slot);
    });
}

void HumanPoseFromDeltaStart(const ClipMuscleConstant& constant, HumanPose& pose)
{
    const BlobArray<ValueDelta>& deltas = constant.m_ValueArrayDelta;
    FillHumanPose(constant, pose, [&deltas](uint32_t index, int32_t slot) {
        return index < deltas.size ? deltas[index].m_Start : DefaultSlotValue(slot);
    });
}
}  // namespace animation
}  // namespace motari
