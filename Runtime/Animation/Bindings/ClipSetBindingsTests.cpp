/*
 * These tests build small clips in memory, merge them and read the resulting entries, values,
 * curve maps and layer masks directly. Most tests go through the fixture's Build, which takes one
 * layer and optional parameter values; the layer mask test calls the controller form itself. Both
 * store the result in the fixture's one bindings pointer, so a new build must free the previous
 * one first. Expected curve numbers follow from the order in which a clip lists its bindings: a
 * position, scale or Euler channel takes three curves, a quaternion four, a float or reference
 * one.
 */
#include <cstring>

#include "Runtime/Animation/Bindings/ClipSetBindings.h"
#include "Runtime/Animation/Bindings/Testing/ClipBindingTestSupport.h"
#include "Runtime/Animation/Controller/Testing/ControllerTestBuilder.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
using namespace motari::animation;
using bindtest::ClipBindingTest;
using bindtest::FloatCurve;
using bindtest::PathHash;
using bindtest::TransformChannel;

// Owns at most one merge result at a time. Tests read it through references and never free it
// themselves.
class Animation_ClipSetBindings : public ClipBindingTest
{
protected:
    // Runs while the allocator member is still alive, which the destroy call needs. A test that
    // built nothing passes null here, which is ignored. The base teardown comes last, after the
    // bindings that point at clips are gone.
    void TearDown() override
    {
        DestroyClipSetBindings(m_Bindings, m_Allocator);
        m_Bindings = nullptr;
        ClipBindingTest::TearDown();
    }

    // The returned reference lasts only until the next Build or the teardown, because each call
    // destroys the earlier result. A test that builds in a loop must therefore finish its checks
    // on one result before it makes the next.
    const ClipSetBindings& Build(std::vector<AnimationClip*> clips, const ValueArrayConstant* parameters = nullptr)
    {
        DestroyClipSetBindings(m_Bindings, m_Allocator);
        m_Bindings = BuildClipSetBindings(clips.data(), static_cast<uint32_t>(clips.size()), 1, parameters, m_Allocator);
        EXPECT_NE(nullptr, m_Bindings);
        return *m_Bindings;
    }

    // Bindings must be destroyed with the allocator that built them, so both calls in this fixture
    // use this one.
    motari::memory::MotariAllocator m_Allocator{kMemAnimation};
    // Controller records the tests lay out; freed all at once.
    motari::memory::ChainedAllocator m_Records{4096};
    // The current merge result, or null. A test that builds without the helper must store its
    // result here too, or teardown will not free it.
    ClipSetBindings* m_Bindings = nullptr;
};

TEST_F(Animation_ClipSetBindings, AQuaternionAndAnEulerRotationOfOnePathShareOneRotationEntry)
{
    // The position takes curves 0 to 2 and the quaternion 3 to 6, which gives the map values 0 and
    // 3 and the curve count 7 below.
    AnimationClip* quaternion = MakeClip("Turn", {TransformChannel("Arm", 1), TransformChannel("Arm", 2)});
    // The 5 added into the last argument is expected back as the rotation order in this clip's
    // maps.
    AnimationClip* euler = MakeClip("Twist", {TransformChannel("Arm", 4, 10 + 5)});
    const ClipSetBindings& bindings = Build({quaternion, euler});

    ASSERT_EQ(2u, bindings.transformCount);
    EXPECT_EQ(2u, bindings.animatedTransformCount);
    // Positions sort before rotations.
    EXPECT_EQ(1u, bindings.transformBindings[0].channel);
    EXPECT_EQ(PathHash("Arm"), bindings.transformBindings[1].path);
    const ClipBindingSet& set = *bindings.clipSet;
    const ClipCurveMaps& first = set.clips[0].maps;
    // A map holds the first curve of a channel in this clip, and -1 where the clip lacks it. The
    // shared rotation entry has index 0 in both the quaternion and the Euler map, and each clip
    // fills only the map of the form it holds.
    EXPECT_EQ(0, first.positions[0]);
    EXPECT_EQ(3, first.quaternions[0]);
    EXPECT_EQ(-1, first.eulers[0]);
    const ClipCurveMaps& second = set.clips[1].maps;
    EXPECT_EQ(-1, second.positions[0]);
    EXPECT_EQ(-1, second.quaternions[0]);
    EXPECT_EQ(0, second.eulers[0]);
    EXPECT_EQ(5, second.rotationOrders[0]);
    EXPECT_EQ(7u, set.clips[0].curveCount);
    EXPECT_EQ(3u, set.clips[1].curveCount);
    ASSERT_EQ(2u, set.values->m_ValueArray.size);
    EXPECT_EQ(static_cast<uint32_t>(kQuaternionType), set.values->m_ValueArray[1].m_Type);
    // The index counts within one type: the rotation is value 1 of the array but the first
    // quaternion, so its index is 0.
    EXPECT_EQ(0u, set.values->m_ValueArray[1].m_Index);
}

TEST_F(Animation_ClipSetBindings, ATransformIsConstantOnlyWhenEveryClipHoldsTheSameBytes)
{
    // Each case gives two clips the same position channel and varies only the constants. The
    // negative zero case matters because 0.0f == -0.0f is true for floats, so a merge that
    // compared values instead of bytes would call that channel constant.
    struct Case
    {
        const char* name;
        std::vector<float> first;   // constants of the first clip (empty: animated)
        std::vector<float> second;  // of the second
        bool constant;
    };
    const Case cases[] = {
        {"the same constant in both", {1, 2, 3}, {1, 2, 3}, true},
        {"one component differs", {1, 2, 3}, {1, 2, 4}, false},
        {"animated in one clip", {}, {1, 2, 3}, false},
        {"animated in the other", {1, 2, 3}, {}, false},
        {"negative zero is another byte", {0, 2, 3}, {-0.0f, 2, 3}, false},
    };
    for (const Case& c : cases)
    {
        AnimationClip* a = MakeClip("A", {TransformChannel("Leg", 1)}, c.first);
        AnimationClip* b = MakeClip("B", {TransformChannel("Leg", 1)}, c.second);
        const ClipSetBindings& bindings = Build({a, b});
        ASSERT_EQ(1u, bindings.transformCount) << c.name;
        EXPECT_EQ(c.constant ? 0u : 1u, bindings.animatedTransformCount) << c.name;
        EXPECT_EQ(c.constant ? 3u : 0u, bindings.constantCount) << c.name;
        if (c.constant)
        {
            EXPECT_EQ(0, std::memcmp(c.first.data(), bindings.constantValues, 3 * sizeof(float))) << c.name;
        }
    }
}

TEST_F(Animation_ClipSetBindings, ConstantsSortBehindAnimatedChannelsInChannelThenPathOrder)
{
    // "Hand" scale and "Arm" position constant; "Leg" position animated,
    // a float and a reference curve beside them.
    std::vector<GenericBinding> curves = {TransformChannel("Hand", 3), TransformChannel("Arm", 1),
                                          TransformChannel("Leg", 1), FloatCurve("Body", 212, "m_Color.a")};
    GenericBinding reference = FloatCurve("Body", 212, "m_Sprite");
    reference.isPPtrCurve = 1;
    curves.push_back(reference);
    // Constants are the last curves of a clip: animated ones first.
    AnimationClip* clip = MakeClip("Mixed", {TransformChannel("Leg", 1), curves[3], curves[4], curves[0], curves[1]},
                                   {2, 2, 2, 7, 8, 9});
    const ClipSetBindings& bindings = Build({clip});

    ASSERT_EQ(3u, bindings.transformCount);
    EXPECT_EQ(1u, bindings.animatedTransformCount);
    EXPECT_EQ(PathHash("Leg"), bindings.transformBindings[0].path);
    EXPECT_EQ(PathHash("Arm"), bindings.transformBindings[1].path);  // positions before scales
    EXPECT_EQ(PathHash("Hand"), bindings.transformBindings[2].path);
    // The values follow the sorted entries and not the clip's curve order, so Arm's 7, 8, 9 come
    // before Hand's 2, 2, 2.
    const float expected[] = {7, 8, 9, 2, 2, 2};
    ASSERT_EQ(6u, bindings.constantCount);
    EXPECT_EQ(0, std::memcmp(expected, bindings.constantValues, sizeof(expected)));
    ASSERT_EQ(1u, bindings.floatCount);
    ASSERT_EQ(1u, bindings.referenceCount);

    // Values: floats, references, then transforms by channel kind.
    const ValueArrayConstant& values = *bindings.clipSet->values;
    ASSERT_EQ(5u, values.m_ValueArray.size);
    // The object reference appears as an integer value, and its curve is found through the integer
    // map below. Indexes restart at 0 for each type, so Leg and Arm are positions 0 and 1 while
    // Hand is scale 0.
    const uint32_t types[] = {kFloatType, kInt32Type, kPositionType, kPositionType, kScaleType};
    const uint32_t indexes[] = {0, 0, 0, 1, 0};
    const uint32_t ids[] = {AnimationNameHash("m_Color.a"), AnimationNameHash("m_Sprite"), PathHash("Leg"),
                            PathHash("Arm"), PathHash("Hand")};
    for (uint32_t v = 0; v < 5; ++v)
    {
        EXPECT_EQ(types[v], values.m_ValueArray[v].m_Type) << v;
        EXPECT_EQ(indexes[v], values.m_ValueArray[v].m_Index) << v;
        EXPECT_EQ(ids[v], values.m_ValueArray[v].m_ID) << v;
    }
    const ClipCurveMaps& maps = bindings.clipSet->clips[0].maps;
    EXPECT_EQ(0, maps.positions[0]);   // Leg
    EXPECT_EQ(3, maps.floats[0]);
    EXPECT_EQ(4, maps.integers[0]);
    EXPECT_EQ(8, maps.positions[1]);   // Arm
    EXPECT_EQ(5, maps.scales[0]);      // Hand
    // The last animated curve ends at 5; the constants are not sampled.
    EXPECT_EQ(5u, bindings.clipSet->clips[0].curveCount);
    EXPECT_EQ(static_cast<int32_t>(kClipIntegerTableStride), bindings.clipSet->integerStride);
}

TEST_F(Animation_ClipSetBindings, AConstantOutsideTheClipsConstantDataCountsAsAnimated)
{
    // Three position curves past the dense ones but only two constants.
    AnimationClip* clip = MakeClip("Short", {TransformChannel("Arm", 1)}, {1, 2, 3});
    motari::animation::Clip& data = *const_cast<motari::animation::Clip*>(clip->ValidMuscleClip()->m_Clip.Get());
    // Cutting the count from 3 to 2 leaves the channel's third component without a constant. A
    // channel must be covered in full to count as constant, so the entry stays animated and no
    // values are stored.
    data.m_ConstantClip.data.size = 2;
    const ClipSetBindings& bindings = Build({clip});
    EXPECT_EQ(1u, bindings.animatedTransformCount);
    EXPECT_EQ(0u, bindings.constantCount);
}

TEST_F(Animation_ClipSetBindings, TheSampleCountCoversTheIndexArraysLargestCurve)
{
    std::vector<GenericBinding> twelve;
    for (const char* path : {"A", "B", "C", "D"})
        twelve.push_back(TransformChannel(path, 1));
    AnimationClip* clip = MakeClip("Motion", twelve, {}, {{0, 40}, {3, 7}});
    AnimationClip* plain = MakeClip("Plain", twelve);
    const ClipSetBindings& bindings = Build({clip, plain});
    // The four positions alone need 12 curves, as the plain clip shows, but the index array names
    // curve 40, so sampling must reach 41 curves.
    EXPECT_EQ(41u, bindings.clipSet->clips[0].curveCount);
    EXPECT_EQ(12u, bindings.clipSet->clips[1].curveCount);
    // The flag belongs to the whole set, not to one clip. The test with the "Run" clip, which is
    // given no index entries, expects false.
    EXPECT_TRUE(bindings.clipSet->hasRootMotion);
}

TEST_F(Animation_ClipSetBindings, MuscleCurvesAreUnmappedWhileParameterAndGravityCurvesAreFloats)
{
    const std::vector<GenericBinding> curves = {FloatCurve("", 95, "Spine Front-Back", 8),
                                                FloatCurve("", 95, "Speed"), FloatCurve("", 95, "GravityWeight")};
    AnimationClip* clip = MakeClip("Run", curves);
    controllertest::ControllerBuilder builder(m_Records);
    ValueArrayConstant* parameters = builder.New<ValueArrayConstant>();
    builder.Fill(parameters->m_ValueArray, {ValueConstant{AnimationNameHash("Jump"), 0, kTriggerType, 0},
                                            ValueConstant{AnimationNameHash("Speed"), 0, kFloatType, 0}});
    const ClipSetBindings& bindings = Build({clip}, parameters);

    ASSERT_EQ(2u, bindings.floatCount);
    const ClipBindingSet& set = *bindings.clipSet;
    ASSERT_EQ(2u, set.parameterCount);
    // No curve is named "Jump", so its parameter has no float entry. Parameters keep their own
    // order here, with "Speed" second.
    EXPECT_EQ(-1, set.parameterCurveIndexes[0]);
    const int32_t speed = set.parameterCurveIndexes[1];
    // The index points into the float entries, not at a clip curve. Entry order is not assumed:
    // the test checks that the index is not negative, then looks the name up through it.
    ASSERT_GE(speed, 0);
    EXPECT_EQ(AnimationNameHash("Speed"), bindings.floatBindings[speed].attribute);
    ASSERT_GE(set.gravityWeightIndex, 0);
    EXPECT_EQ(AnimationNameHash("GravityWeight"), bindings.floatBindings[set.gravityWeightIndex].attribute);
    EXPECT_FALSE(set.hasRootMotion);
    // The muscle curve is sampled (curve 0) but mapped nowhere.
    EXPECT_EQ(3u, set.clips[0].curveCount);
    for (uint32_t f = 0; f < 2; ++f)
        EXPECT_NE(0, set.clips[0].maps.floats[f]);
}

TEST_F(Animation_ClipSetBindings, NullClipsAndClipsWithoutAMuscleClipTakeNoPart)
{
    AnimationClip* empty = Make<AnimationClip>();
    AnimationClip* clip = MakeClip("Wave", {TransformChannel("Arm", 1)});
    const ClipSetBindings& bindings = Build({nullptr, empty, clip});
    const ClipBindingSet& set = *bindings.clipSet;
    // Left out clips keep their slot, so a clip's position in the input list is still its position
    // in the set. The one usable clip stays at index 2.
    ASSERT_EQ(3u, set.clipCount);
    for (uint32_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ(nullptr, set.clips[c].clip) << c;
        EXPECT_EQ(nullptr, set.clips[c].maps.positions) << c;
        EXPECT_EQ(0u, set.clips[c].curveCount) << c;
    }
    EXPECT_EQ(clip, set.clips[2].clip);
    EXPECT_EQ(1u, bindings.transformCount);
}

TEST_F(Animation_ClipSetBindings, AClipWhoseCurvesOverflowTheMapsIsLeftOutWithAWarning)
{
    std::vector<GenericBinding> many;
    // Each position takes three curves, so 11,000 bones need 33,000, just over the limit of
    // 32,767.
    for (int32_t i = 0; i < 11000; ++i)
        many.push_back(TransformChannel(("Bone" + std::to_string(i)).c_str(), 1));
    AnimationClip* huge = MakeClip("Huge", many);
    AnimationClip* small = MakeClip("Small", {TransformChannel("Arm", 1)});
    // The capture has to exist before the build, since the warning is logged during it.
    LogCapture log;
    const ClipSetBindings& bindings = Build({huge, small});
    EXPECT_EQ(1, log.Count("Animation clip 'Huge' has more curves than its bindings can index"));
    EXPECT_EQ(nullptr, bindings.clipSet->clips[0].clip);
    // Only Arm from the small clip remains; none of the 11,000 channels of the huge clip leaves an
    // entry behind.
    EXPECT_EQ(1u, bindings.transformCount);
}

TEST_F(Animation_ClipSetBindings, LayerMasksFollowTheLayersSkeletonMasks)
{
    // One entry of each kind, so every mask array below is read at index 0.
    AnimationClip* clip = MakeClip("Walk", {TransformChannel("Arm", 1), TransformChannel("Leg", 2),
                                            TransformChannel("", 3), FloatCurve("Body", 212, "m_Color.a")});
    controllertest::ControllerBuilder builder(m_Records);
    ControllerConstant* controller = builder.New<ControllerConstant>();
    builder.Records(controller->m_LayerArray, 3);
    controller->m_Values.Set(builder.New<ValueArrayConstant>());
    // Layer 0: no skeleton mask. Layer 1: Arm at weight 1, Leg at 0. Layer 2:
    // an empty skeleton mask.
    SkeletonMask* masked = builder.New<SkeletonMask>();
    builder.Fill(masked->m_Data, {SkeletonMaskElement{PathHash("Arm"), 1.0f}, SkeletonMaskElement{PathHash("Leg"), 0.0f}});
    controller->m_LayerArray[1]->m_SkeletonMask.Set(masked);
    controller->m_LayerArray[2]->m_SkeletonMask.Set(builder.New<SkeletonMask>());
    AnimationClipList clips;
    clips.push_back(PPtr<AnimationClip>(clip));
    clips.push_back(PPtr<AnimationClip>());
    // This test does not go through Build, so it keeps the same rule by hand: free the old result,
    // then store the new one where teardown finds it.
    DestroyClipSetBindings(m_Bindings, m_Allocator);
    m_Bindings = BuildControllerClipBindings(*controller, clips, m_Allocator);
    ASSERT_NE(nullptr, m_Bindings);
    const ClipBindingSet& set = *m_Bindings->clipSet;
    ASSERT_EQ(3u, set.maskCount);
    EXPECT_EQ(nullptr, set.clips[1].clip);
    // A layer without a skeleton mask and a layer whose mask has no elements behave alike: every
    // value is let through.
    for (uint32_t layer : {0u, 2u})
    {
        const ValueArrayMask& all = *set.masks[layer];
        EXPECT_EQ(1, all.m_FloatValues[0]);
        EXPECT_EQ(1, all.m_PositionValues[0]);
        EXPECT_EQ(1, all.m_QuaternionValues[0]);
        EXPECT_EQ(1, all.m_ScaleValues[0]);
    }
    const ValueArrayMask& arm = *set.masks[1];
    EXPECT_EQ(1, arm.m_FloatValues[0]);       // floats always
    EXPECT_EQ(1, arm.m_PositionValues[0]);    // Arm
    EXPECT_EQ(0, arm.m_QuaternionValues[0]);  // Leg at weight 0
    EXPECT_EQ(1, arm.m_ScaleValues[0]);       // the root (id 0) with some positive weight
}
}  // namespace
