/*
 * Writes clips from small descriptions and checks both what ends up in the finished clip and what
 * the engine's sampler reads back out of it. One test follows changing and constant curves into
 * their stores, bindings and object table; one covers the root-motion slots and a binary write and
 * read; one spoils a description in a single place per case and expects a refusal that leaves the
 * clip empty. The first and last share the same hop, so a change to it moves both the expected
 * numbers and the elements the spoiling functions reach into.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Clips/Testing/ClipTestSupport.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Tools/DataBuilder/Animation/ClipWriter.h"

using namespace cliptest;
using namespace motari::animation;

namespace
{
class DataBuilder_ClipWriter : public ClipTest
{
protected:
    // The clip's curves sampled at the time, in curve order.
    static std::vector<float> Sample(const AnimationClip& clip, float time)
    {
        // Dereferenced without a check, so a test must have written the clip successfully before
        // sampling it.
        const ClipMuscleConstant& blob = *clip.ValidMuscleClip();
        motari::memory::MotariAllocator allocator(kMemAnimation);
        // State and buffer are made anew for each call, so no sample depends on the time asked for
        // before. The values are copied into a vector before the buffer is destroyed.
        ClipSamplingState* state = CreateClipSamplingState(*blob.m_Clip.Get(), GetClipCurveCount(blob), allocator);
        ClipValueBuffer* buffer = CreateClipValueBuffer(*blob.m_Clip.Get(), allocator);
        SampleClipAtTime(*blob.m_Clip.Get(), time, *state, *buffer);
        std::vector<float> values(buffer->values, buffer->values + buffer->count);
        DestroyClipValueBuffer(buffer, allocator);
        DestroyClipSamplingState(state, allocator);
        return values;
    }

    // A hop: x from 0 to 1 over half a second below the root, a sprite
    // switched at 0.05 s, a scale that never changes.
    static ClipDesc Hop(InstanceID first, InstanceID second)
    {
        // At 20 frames a second, half a second has 0.5 * 20 = 10 steps, hence 11 frames with both
        // ends. Frames lie 0.05 s apart, so the sprite switch falls on frame 1.
        ClipDesc desc;
        desc.name = "Hop";
        desc.sampleRate = 20.0f;
        desc.stopTime = 0.5f;
        // The scale is listed before the position here, yet its values come last in the clip,
        // because curves that never change go behind the dense ones.
        desc.scales.push_back(ClipVectorCurveDesc{"HopSprite", {{0.0f, Vector3f(1.0f, 1.0f, 1.0f)}}});
        desc.positions.push_back(
            ClipVectorCurveDesc{"HopSprite", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {0.5f, Vector3f(1.0f, 0.0f, 0.0f)}}});
        desc.objects.push_back(SpriteCurve("HopSprite", {{0.0f, first}, {0.05f, second}}));
        return desc;
    }
};

TEST_F(DataBuilder_ClipWriter, KeysBecomeDenseFramesAndConstantsWithTheirBindingsAndObjectTable)
{
    AnimationClip* clip = MakeClip();
    std::string error;
    ASSERT_TRUE(WriteAnimationClip(Hop(101, 202), *clip, &error)) << error;
    EXPECT_STREQ("Hop", clip->GetName());
    const ClipMuscleConstant* blob = clip->ValidMuscleClip();
    ASSERT_NE(nullptr, blob);
    EXPECT_EQ(nullptr, ValidateMuscleClip(*blob));
    EXPECT_FLOAT_EQ(0.5f, clip->ClipLength());
    EXPECT_FALSE(clip->LoopsTime());
    const Clip& stores = *blob->m_Clip.Get();
    // The position's three curves and the sprite's change; the scale does not.
    EXPECT_EQ(11, stores.m_DenseClip.m_FrameCount);
    // Three position components and one sprite index make 4 dense curves; the three scale
    // components are the constants, and 4 + 3 = 7 curves have a start and stop value.
    EXPECT_EQ(4u, stores.m_DenseClip.m_CurveCount);
    ASSERT_EQ(3u, stores.m_ConstantClip.data.size);
    EXPECT_EQ(7u, blob->m_ValueArrayDelta.size);
    EXPECT_FLOAT_EQ(1.0f, blob->m_ValueArrayDelta[0].m_Stop);

    // Bindings in curve order: the dense position and sprite, then the scale.
    const dynamic_array<GenericBinding>& bindings = clip->m_ClipBindingConstant.genericBindings;
    ASSERT_EQ(3u, bindings.size());
    const uint32_t path = AnimatedValueNameHash("HopSprite");
    EXPECT_EQ(path, bindings[0].path);
    EXPECT_EQ(1u, bindings[0].attribute);
    EXPECT_EQ(4, bindings[0].classID);
    EXPECT_EQ(212, bindings[1].classID);
    EXPECT_EQ(23, bindings[1].customType);
    EXPECT_EQ(1, bindings[1].isPPtrCurve);
    // The sprite's binding holds 0 as its attribute, not a hash of "m_Sprite"; the name itself
    // survives only in the stored curve checked at the end.
    EXPECT_EQ(0u, bindings[1].attribute);
    EXPECT_EQ(3u, bindings[2].attribute);
    // One entry per object key, so a sampled index of 1 leads to the second key's object, 202.
    ASSERT_EQ(2u, clip->m_ClipBindingConstant.pptrCurveMapping.size());
    EXPECT_EQ(202, clip->m_ClipBindingConstant.pptrCurveMapping[1].GetInstanceID());

    // Sampled: x moves linearly; the sprite's table index is 0 before the
    // switch (the dense rows in between are fractions the sampler
    // truncates) and 1 from it on; the scale holds.
    struct Case
    {
        float time, x, sprite;
    };
    // At 0.2 s x is 0.2 / 0.5 = 0.4. The case at 0.9 s lies past the stop time and expects the end
    // values to hold.
    for (const Case& c : {Case{0.0f, 0.0f, 0.0f}, Case{0.2f, 0.4f, 1.0f}, Case{0.05f, 0.1f, 1.0f},
                          Case{0.5f, 1.0f, 1.0f}, Case{0.9f, 1.0f, 1.0f}})
    {
        const std::vector<float> values = Sample(*clip, c.time);
        ASSERT_EQ(7u, values.size());
        EXPECT_NEAR(c.x, values[0], 1e-5f) << c.time;
        EXPECT_EQ(0.0f, values[1]) << c.time;
        // Values 0 to 2 are the position, 3 is the sprite's table index and 4 to 6 are the scale.
        EXPECT_EQ(c.sprite, values[3]) << c.time;
        EXPECT_EQ(1.0f, values[4]) << c.time;
    }
    // 0.03 s lies between frame 0 (index 0) and frame 1 (index 1), so the raw value must stay
    // below 1 for truncation to give the first sprite.
    EXPECT_LT(Sample(*clip, 0.03f)[3], 1.0f);

    // The stored curves, with linear slopes.
    ASSERT_EQ(1u, clip->m_PositionCurves.size());
    EXPECT_STREQ("HopSprite", clip->m_PositionCurves[0].path.c_str());
    ASSERT_EQ(2, clip->m_PositionCurves[0].curve.GetKeyCount());
    // The slope from key 0 to key 1 is (1 - 0) / (0.5 - 0) = 2 units a second.
    EXPECT_FLOAT_EQ(2.0f, clip->m_PositionCurves[0].curve.GetKey(0).outSlope.x);
    ASSERT_EQ(1u, clip->m_PPtrCurves.size());
    EXPECT_STREQ("m_Sprite", clip->m_PPtrCurves[0].attribute.c_str());
    EXPECT_EQ(101, clip->m_PPtrCurves[0].curve[0].value.GetInstanceID());
}

TEST_F(DataBuilder_ClipWriter, RootMotionCurvesFillTheirSlotsAndTheClipSurvivesTheTransfers)
{
    ClipDesc desc;
    desc.name = "Walk";
    desc.stopTime = 1.0f;
    desc.loop = true;
    desc.floats.push_back(RootMotionCurve("MotionT.x", {{0.0f, 0.0f}, {1.0f, 2.0f}}));
    // A single key never changes, so this curve becomes a constant and moves behind the alpha
    // curve that is added after it.
    desc.floats.push_back(RootMotionCurve("MotionQ.w", {{0.0f, 1.0f}}));
    ClipFloatCurveDesc alpha;
    alpha.path = "Body";
    alpha.classID = 212;
    alpha.attribute = "m_Color.a";
    alpha.keys = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    desc.floats.push_back(alpha);
    AnimationClip* clip = MakeClip();
    ASSERT_TRUE(WriteAnimationClip(desc, *clip));
    const ClipMuscleConstant& blob = *clip->ValidMuscleClip();
    EXPECT_TRUE(blob.m_LoopTime);
    // Each slot holds a position in curve order: MotionT.x is dense curve 0, alpha is dense curve
    // 1 and MotionQ.w follows as 2. A slot without a curve holds -1, as MotionT.y's does.
    EXPECT_EQ(0, blob.m_IndexArray[0]);
    EXPECT_EQ(2, blob.m_IndexArray[6]);  // the constant curve after both dense ones
    EXPECT_EQ(-1, blob.m_IndexArray[1]);
    EXPECT_TRUE(HasMotionCurves(blob));
    EXPECT_FALSE(clip->DrivesHumanoid());
    const dynamic_array<GenericBinding>& bindings = clip->m_ClipBindingConstant.genericBindings;
    ASSERT_EQ(3u, bindings.size());
    EXPECT_EQ(95, bindings[0].classID);
    EXPECT_EQ(8, bindings[0].customType);
    EXPECT_EQ(AnimatedValueNameHash("MotionT.x"), bindings[0].attribute);
    // Alpha was described third but is bound second, since bindings follow curve order and not
    // description order.
    EXPECT_EQ(AnimatedValueNameHash("m_Color.a"), bindings[1].attribute);

    // Written through the engine's write transfer and read back.
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*clip);
    AnimationClip* copy = MakeClip();
    ASSERT_FALSE(ReadObjectAs(animtest::kReadBinary, *copy, bytes).failed);
    ASSERT_NE(nullptr, copy->ValidMuscleClip());
    // Compared exactly, without a tolerance: the copy must hold the same stores, so the sampler
    // must give the same floats.
    EXPECT_EQ(Sample(*clip, 0.25f), Sample(*copy, 0.25f));
    EXPECT_EQ(3u, copy->m_ClipBindingConstant.genericBindings.size());
}

TEST_F(DataBuilder_ClipWriter, DescriptionsItCannotWriteAreRefusedWithTheirReason)
{
    struct Case
    {
        // The reason is only a fragment looked for in the message, so the rest of the wording may
        // change without breaking the case.
        const char* what;
        std::function<void(ClipDesc&)> spoil;
        const char* reason;
    };
    // These functions index straight into the hop, which therefore needs at least one position
    // curve and two sprite keys. Setting the second key to -1 puts it before the first one at 0.
    const Case cases[] = {
        {"no rate", [](ClipDesc& d) { d.sampleRate = 0.0f; }, "sample rate"},
        {"empty range", [](ClipDesc& d) { d.stopTime = d.startTime; }, "time range"},
        {"no keys", [](ClipDesc& d) { d.positions[0].keys.clear(); }, "no keys"},
        {"keys out of order", [](ClipDesc& d) { d.objects[0].keys[1].time = -1.0f; }, "out of order"},
        {"unknown root curve", [](ClipDesc& d) { d.floats.push_back(RootMotionCurve("MotionT.q", {{0.0f, 0.0f}})); },
         "no root-motion curve"},
    };
    for (const Case& c : cases)
    {
        ClipDesc desc = Hop(1, 2);
        c.spoil(desc);
        // A new clip for each case, so that whatever the checks below find in it can only come
        // from this refused call.
        AnimationClip* clip = MakeClip();
        std::string error;
        EXPECT_FALSE(WriteAnimationClip(desc, *clip, &error)) << c.what;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.what << ": " << error;
        EXPECT_EQ(nullptr, clip->ValidMuscleClip()) << c.what;
        EXPECT_TRUE(clip->m_ClipBindingConstant.genericBindings.empty()) << c.what;
    }
}
}  // namespace
