// Test support: built clips (a ClipMuscleConstant with its Clip) laid out in
// a chained allocator the way a reader leaves them, from streamed key
// frames, dense rows, constants, the slot index array and value deltas; and
// a reference evaluator of streamed curves straight from the key frames.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "Runtime/Animation/Clips/ChainedAllocator.h"
#include "Runtime/Animation/Clips/MuscleClip.h"

namespace evaltest
{
using namespace motari::animation;

struct StreamKey
{
    uint32_t curve;
    float a, b, c, d;
};

struct StreamFrame
{
    float time;
    std::vector<StreamKey> keys;
};

inline uint32_t FloatWord(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// The key words of the frames; with endFrame, a last frame at +inf that
// holds one key (curve 0, all zero).
inline std::vector<uint32_t> StreamWords(const std::vector<StreamFrame>& frames, bool endFrame = true)
{
    std::vector<uint32_t> words;
    std::vector<StreamFrame> all = frames;
    if (endFrame)
        all.push_back(StreamFrame{std::numeric_limits<float>::infinity(), {StreamKey{0, 0.0f, 0.0f, 0.0f, 0.0f}}});
    for (const StreamFrame& frame : all)
    {
        words.push_back(FloatWord(frame.time));
        words.push_back(static_cast<uint32_t>(frame.keys.size()));
        for (const StreamKey& key : frame.keys)
        {
            words.push_back(key.curve);
            words.push_back(FloatWord(key.a));
            words.push_back(FloatWord(key.b));
            words.push_back(FloatWord(key.c));
            words.push_back(FloatWord(key.d));
        }
    }
    return words;
}

// The value of streamed curve `curve` at time from the frames themselves:
// the last key of that curve at or before time, 0 before its first key.
inline float ReferenceStreamed(const std::vector<StreamFrame>& frames, uint32_t curve, float time)
{
    const StreamKey* found = nullptr;
    float foundTime = 0.0f;
    for (const StreamFrame& frame : frames)
    {
        if (frame.time > time)
            break;
        for (const StreamKey& key : frame.keys)
        {
            if (key.curve == curve)
            {
                found = &key;
                foundTime = frame.time;
            }
        }
    }
    if (found == nullptr)
        return 0.0f;
    const float u = time - foundTime;
    return ((found->a * u + found->b) * u + found->c) * u + found->d;
}

struct ClipDescription
{
    std::vector<uint32_t> streamWords;
    uint32_t streamedCurves = 0;
    int32_t denseFrames = 0;
    uint32_t denseCurves = 0;
    float denseRate = 30.0f;
    float denseBegin = 0.0f;
    std::vector<float> denseSamples;  // frame by frame
    std::vector<float> constants;
    // (slot, curve index) pairs; every other slot is -1.
    std::vector<std::pair<int32_t, int32_t>> slots;
    std::vector<ValueDelta> deltas;
    float startTime = 0.0f;
    float stopTime = 1.0f;
    bool loopTime = false;
};

template<class T>
T* CopyInto(motari::memory::Allocator& allocator, motari::BlobArray<T>& array, const std::vector<T>& values)
{
    array.size = static_cast<uint32_t>(values.size());
    if (values.empty())
    {
        array.data.Set(nullptr);
        return nullptr;
    }
    T* storage = static_cast<T*>(allocator.Allocate(sizeof(T) * values.size(), 16));
    std::memcpy(static_cast<void*>(storage), values.data(), sizeof(T) * values.size());
    array.data.Set(storage);
    return storage;
}

inline ClipMuscleConstant* BuildClip(motari::memory::ChainedAllocator& allocator, const ClipDescription& d)
{
    ClipMuscleConstant* blob = new (allocator.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
    Clip* clip = new (allocator.Allocate(sizeof(Clip), 16)) Clip();
    blob->m_Clip.Set(clip);
    CopyInto(allocator, clip->m_StreamedClip.data, d.streamWords);
    clip->m_StreamedClip.curveCount = d.streamedCurves;
    clip->m_DenseClip.m_FrameCount = d.denseFrames;
    clip->m_DenseClip.m_CurveCount = d.denseCurves;
    clip->m_DenseClip.m_SampleRate = d.denseRate;
    clip->m_DenseClip.m_BeginTime = d.denseBegin;
    CopyInto(allocator, clip->m_DenseClip.m_SampleArray, d.denseSamples);
    CopyInto(allocator, clip->m_ConstantClip.data, d.constants);
    for (int32_t& index : blob->m_IndexArray)
        index = -1;
    for (const auto& slot : d.slots)
        blob->m_IndexArray[slot.first] = slot.second;
    CopyInto(allocator, blob->m_ValueArrayDelta, d.deltas);
    blob->m_StartTime = d.startTime;
    blob->m_StopTime = d.stopTime;
    blob->m_LoopTime = d.loopTime;
    blob->m_KeepOriginalPositionY = false;
    return blob;
}
}  // namespace evaltest
