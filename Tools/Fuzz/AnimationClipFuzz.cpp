// libFuzzer target for stored animation clips: the input is one clip after
// an option byte whose two low bits pick the reader (plain, byte-swapped, or
// tree-guided in either byte order). Whatever was read must leave either no
// muscle clip or one whose indexes and key stream fit its curves, and a kept
// one is sampled and its root motion evaluated; the clip's queries
// (time range, length, humanoid test, events over played intervals) must
// answer, events in bounded numbers; the clip is written,
// read back with the plain reader, and must give the same bytes again.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes a clip with curves, a muscle clip with all three stores, bindings
// and an event for the little-endian readers there, then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/RootMotion.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;
using namespace motari::animation;

namespace
{
TypeTree* g_ClipTree = nullptr;
uint64_t g_EventsFired = 0;

bool CountEvent(AnimationEvent&, Object*, void*, AnimatorStateInfo*, AnimatorClipInfo*)
{
    ++g_EventsFired;
    return true;
}

void Prepare()
{
    RegisterClasses({&AnimationClip::RegisterClass});
    SetAnimationEventDispatcher(&CountEvent);
    g_ClipTree = NewObjectTypeTree<AnimationClip>(CLASS_AnimationClip);
}

template<class T>
T* BlobNew(motari::memory::Allocator& allocator, size_t count = 1)
{
    return static_cast<T*>(allocator.Allocate(sizeof(T) * count, 16));
}

int WriteSeeds(const char* folder)
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>(CLASS_AnimationClip);
    clip->SetName("Seed");
    clip->m_FloatCurves.resize(1);
    clip->m_FloatCurves[0].attribute = "Spine Front-Back";
    clip->m_FloatCurves[0].classID = CLASS_Animator;
    clip->m_FloatCurves[0].curve.AddKey(Keyframe(0.0f, 1.0f));
    clip->m_FloatCurves[0].curve.AddKey(Keyframe(1.0f, 0.0f));
    motari::memory::ChainedAllocator& allocator = clip->GetBlobAllocator();
    ClipMuscleConstant* blob = new (BlobNew<ClipMuscleConstant>(allocator)) ClipMuscleConstant();
    Clip* stores = new (BlobNew<Clip>(allocator)) Clip();
    blob->m_Clip.Set(stores);
    // One frame at 0 with one key of curve 0 (value 1), then an end frame.
    const float values0[9] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1000.0f, 0.0f};
    uint32_t* words = BlobNew<uint32_t>(allocator, 9);
    std::memcpy(words, values0, sizeof(values0));
    words[1] = 1;
    words[2] = 0;
    words[8] = 0;
    stores->m_StreamedClip.data.size = 9;
    stores->m_StreamedClip.data.data.Set(words);
    stores->m_StreamedClip.curveCount = 1;
    float* samples = BlobNew<float>(allocator, 2);
    samples[0] = 0.25f;
    samples[1] = 0.75f;
    stores->m_DenseClip.m_FrameCount = 2;
    stores->m_DenseClip.m_CurveCount = 1;
    stores->m_DenseClip.m_SampleRate = 30.0f;
    stores->m_DenseClip.m_SampleArray.size = 2;
    stores->m_DenseClip.m_SampleArray.data.Set(samples);
    float* constants = BlobNew<float>(allocator, 1);
    constants[0] = 9.0f;
    stores->m_ConstantClip.data.size = 1;
    stores->m_ConstantClip.data.data.Set(constants);
    ValueArrayConstant* values = new (BlobNew<ValueArrayConstant>(allocator)) ValueArrayConstant();
    ValueConstant* table = BlobNew<ValueConstant>(allocator, 3);
    for (uint32_t i = 0; i < 3; ++i)
        new (table + i) ValueConstant{i, AnimatedValueNameHash(i == 0 ? "PositionX" : "Speed"), 10, i};
    values->m_ValueArray.size = 3;
    values->m_ValueArray.data.Set(table);
    stores->m_Binding.Set(values);
    blob->m_IndexArray[42] = 0;
    blob->m_IndexArray[43] = 2;
    ValueDelta* deltas = BlobNew<ValueDelta>(allocator, 3);
    for (int i = 0; i < 3; ++i)
        deltas[i] = ValueDelta{0.0f, 1.0f};
    blob->m_ValueArrayDelta.size = 3;
    blob->m_ValueArrayDelta.data.Set(deltas);
    blob->m_LoopTime = true;
    clip->SetMuscleClip(blob, 2048);
    GenericBinding binding;
    binding.path = 3;
    binding.attribute = 1;
    binding.classID = CLASS_Transform;
    clip->m_ClipBindingConstant.genericBindings.push_back(binding);
    clip->m_Events.resize(1);
    clip->m_Events[0].time = 0.5f;
    clip->m_Events[0].functionName = "Step";
    const std::vector<uint8_t> bytes = WriteObject(*clip);
    int written = WriteReaderSeeds(folder, "clip", bytes);
    clip->m_Compressed = true;
    clip->m_RotationCurves.resize(1);
    clip->m_RotationCurves[0].path = "Arm";
    clip->m_RotationCurves[0].curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    written += WriteReaderSeeds(folder, "compressed-clip", WriteObject(*clip));
    DeleteObject(clip);
    return written;
}
// A kept muscle clip is sampled forward, back and far past its end, and its
// root motion evaluated, as a playing clip would be.
void SampleKeptClip(const ClipMuscleConstant& blob)
{
    const Clip* stores = blob.m_Clip.Get();
    if (stores == nullptr)
        return;
    motari::memory::MotariAllocator allocator(kMemAnimation);
    ClipSamplingState* state = CreateClipSamplingState(*stores, GetClipCurveCount(blob), allocator);
    ClipValueBuffer* values = CreateClipValueBuffer(*stores, allocator);
    if (state == nullptr || values == nullptr)
        Fail("a sampling state could not be made");
    const float times[] = {0.0f, 0.5f, blob.m_StopTime, -1.0f, 1e6f, 0.25f};
    for (float time : times)
        SampleClipAtTime(*stores, time, *state, *values);
    const float steps[][3] = {{0.1f, 0.6f, 1.0f}, {0.9f, 3.2f, 1.0f}, {1.1f, 0.9f, -1.0f}, {-0.5f, -0.25f, 0.0f}};
    for (const auto& step : steps)
    {
        ClipTimeInput input;
        input.previousNormalizedTime = step[0];
        input.normalizedTime = step[1];
        input.speed = step[2];
        RootMotionOutput out;
        ResetRootMotionOutput(out);
        EvaluateGenericRootMotion(blob, input, out, *state);
        SamplePreviousHumanX(blob, input, out, *state);
    }
    DestroyClipValueBuffer(values, allocator);
    DestroyClipSamplingState(state, allocator);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (StartTarget(&Prepare, &WriteSeeds), true);
    (void)started;
    if (size < 1)
        return 0;
    const Reader reader = ReaderFromBits(data[0]);
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>(CLASS_AnimationClip);
    ReadObject(*clip, *g_ClipTree, data + 1, size - 1, reader);
    if (const ClipMuscleConstant* blob = clip->ValidMuscleClip())
    {
        if (ValidateMuscleClip(*blob) != nullptr)
            Fail("a muscle clip whose indexes do not fit its curves was kept");
        SampleKeptClip(*blob);
    }
    clip->AwakeFromLoad(kAwakeFromLoadDefault);
    float start = 0.0f, stop = 0.0f;
    clip->TimeRange(start, stop);
    (void)clip->ClipLength();
    (void)clip->DrivesHumanoid();
    (void)clip->EffectiveSpeed();
    // Events over a played interval, forward and back: each call hands out
    // a bounded number of events whatever the stored length.
    const float intervals[][2] = {{0.0f, 2.5f}, {2.5f, 0.0f}, {-1.0f, 1000.0f}};
    for (const auto& interval : intervals)
    {
        g_EventsFired = 0;
        clip->DispatchEventsBetween(nullptr, nullptr, nullptr, false, interval[0], interval[1]);
        if (g_EventsFired > 65536u * static_cast<uint64_t>(clip->m_Events.size()))
            Fail("an interval fired more events than its loops hold");
    }

    // Packed rotations are re-quantised by every write: only uncompressed
    // clips must write the same bytes twice.
    const bool compressed = clip->m_Compressed;
    const std::vector<uint8_t> written = WriteObject(*clip);
    AnimationClip* again = CreateObjectOfClass<AnimationClip>(CLASS_AnimationClip);
    ReadObject(*again, *g_ClipTree, written.data(), written.size(), kReaderBinary);
    if (!compressed && WriteObject(*again) != written)
        Fail("a written clip reads back differently");
    DeleteObject(again);
    DeleteObject(clip);
    return 0;
}
