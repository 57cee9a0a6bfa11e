/*
 * Builds small transform scenes and clips in memory, binds them, and checks both the resulting
 * records and what the write-backs do to the scene. Most tests go through the fixture's Bind,
 * which turns clips into merged clip bindings and those into a binding set. They then place
 * numbers in the set's evaluation values by hand, in the role of an evaluation job, and call the
 * write functions. Scene values have to be in place before Bind, because defaults and the constant
 * test are read from the scene at that moment.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Bindings/AnimatorBindingSet.h"
#include "Runtime/Animation/Bindings/ClipSetBindings.h"
#include "Runtime/Animation/Bindings/Testing/ClipBindingTestSupport.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Evaluation/AvatarConstant.h"
#include "Runtime/Animation/Evaluation/Testing/TestSkeletonBuilder.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace bindtest
{
QUARN_IMPLEMENT_OBJECT_SERIALIZE(Dial)
}

namespace
{
using namespace motari::animation;
using bindtest::ClipBindingTest;
using bindtest::Dial;
using bindtest::FloatCurve;
using bindtest::PathHash;
using bindtest::TransformChannel;

// Holds at most one set and one group of clip bindings at a time, over a scene of a root with the
// children Child and Mover. Tests that need more nodes add them before binding.
class Animation_AnimatorBindingSet : public ClipBindingTest
{
protected:
    void SetUp() override
    {
        ClipBindingTest::SetUp();
        m_Avatar = CreateDefaultAvatarConstant(m_Allocator);
        m_Root = MakeNode("Animator");
        // Child is made before Mover, so it comes first among the root's children; the path
        // collection test depends on that order.
        m_Child = MakeNode("Child", m_Root);
        // This is the same position as the constant in MoverAndConstantChild, so by default the
        // scene already agrees with the clip.
        m_Child->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
        m_Mover = MakeNode("Mover", m_Root);
    }
    void TearDown() override
    {
        // Tests that never call Bind arrive here with both pointers null, so the first two destroy
        // calls have to accept null. The set goes before the avatar it was built from.
        DestroyAnimatorBindingSet(m_Set, m_Allocator);
        DestroyClipSetBindings(m_Clips, m_Allocator);
        DestroyAvatarConstant(m_Avatar, m_Allocator);
        ClipBindingTest::TearDown();
    }

    // Each call frees the set and clip bindings of the call before, so a reference returned
    // earlier, or one taken into its values, must not be used after binding again. A null avatar
    // selects the fixture's own. No controller is passed, so these sets get no layers from one.
    AnimatorBindingSet& Bind(std::vector<AnimationClip*> clips, bool allowConstantSkip,
                             const AvatarConstant* avatar = nullptr)
    {
        DestroyAnimatorBindingSet(m_Set, m_Allocator);
        DestroyClipSetBindings(m_Clips, m_Allocator);
        m_Clips = BuildClipBindings(clips.data(), static_cast<uint32_t>(clips.size()), m_Allocator);
        m_Set = BuildAnimatorBindingSet(*m_Clips, *m_Root, avatar != nullptr ? *avatar : *m_Avatar, nullptr,
                                        allowConstantSkip, m_Allocator);
        // A fatal assertion needs a function returning void, so this one has to be the non-fatal
        // kind.
        EXPECT_NE(nullptr, m_Set);
        return *m_Set;
    }

    // The mover animated, the child's position constant at (1, 2, 3) and its
    // rotation constant at the identity (as Euler angles).
    AnimationClip* MoverAndConstantChild()
    {
        // The six constants go to the two child channels in list order: 1, 2, 3 to the position
        // and 0, 0, 0 to the Euler angles. The mover takes none, which leaves it as the one
        // animated transform channel, ahead of the constants.
        return MakeClip("Idle",
                        {TransformChannel("Mover", 1), TransformChannel("Child", 1), TransformChannel("Child", 4, 14)},
                        {1, 2, 3, 0, 0, 0});
    }

    motari::memory::MotariAllocator m_Allocator{kMemAnimation};
    AvatarConstant* m_Avatar = nullptr;
    ClipSetBindings* m_Clips = nullptr;
    AnimatorBindingSet* m_Set = nullptr;
    Transform* m_Root = nullptr;
    Transform* m_Child = nullptr;
    Transform* m_Mover = nullptr;
};

TEST_F(Animation_AnimatorBindingSet, PathsAreCollectedDepthFirstWithTheirRunningHashes)
{
    // Hand is created after Mover yet is expected before it, since Child's subtree is finished
    // before the next sibling starts.
    Transform* hand = MakeNode("Hand", m_Child);
    // The search is asked for but there is no skeleton, so the nodes must still come out as -1.
    const std::vector<TransformPathEntry> entries = CollectTransformPaths(*m_Root, nullptr, true);
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(0u, entries[0].path);
    EXPECT_EQ(m_Root, entries[0].transform);
    EXPECT_EQ(PathHash("Child"), entries[1].path);
    EXPECT_EQ(PathHash("Child/Hand"), entries[2].path);
    EXPECT_EQ(hand, entries[2].transform);
    EXPECT_EQ(PathHash("Mover"), entries[3].path);
    EXPECT_EQ(-1, entries[3].node);
}

TEST_F(Animation_AnimatorBindingSet, ConstantChannelsTheSceneAlreadyHoldsAreNotBound)
{
    AnimatorBindingSet& skipped = Bind({MoverAndConstantChild()}, true);
    EXPECT_EQ(1u, skipped.transformCount);
    EXPECT_TRUE(skipped.allConstantsSkipped);
    EXPECT_EQ(m_Mover, skipped.transformBindings[0].transform);

    // Float noise below the tolerance is still the scene's value.
    m_Child->SetLocalPosition(Vector3f(1.000001f, 2.0f, 3.0f));
    // The difference is about 1e-6, a tenth of the 1e-5 tolerance.
    EXPECT_EQ(1u, Bind({MoverAndConstantChild()}, true).transformCount);

    // Moved by 0.01, the child's position is bound (its rotation after it is not).
    m_Child->SetLocalPosition(Vector3f(1.01f, 2.0f, 3.0f));
    AnimatorBindingSet& moved = Bind({MoverAndConstantChild()}, true);
    // The bindings are mover 0, child position 1, child rotation 2. The last one that differs is
    // 1, so one past it gives 2 kept, more than the single animated channel, and
    // allConstantsSkipped turns false.
    ASSERT_EQ(2u, moved.transformCount);
    EXPECT_FALSE(moved.allConstantsSkipped);
    EXPECT_EQ(m_Child, moved.transformBindings[1].transform);
    EXPECT_EQ(1, moved.transformBindings[1].channel);

    // Turned by a few degrees, the rotation is bound too.
    m_Child->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    m_Child->SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 0.05f, 0.0f)));
    AnimatorBindingSet& turned = Bind({MoverAndConstantChild()}, true);
    // The position equals its constant again but is still kept: the cut is made only after the
    // last differing binding, here index 2, so everything before it stays.
    ASSERT_EQ(3u, turned.transformCount);
    EXPECT_EQ(4, turned.transformBindings[2].channel);

    // Without the skip every channel is kept.
    EXPECT_EQ(3u, Bind({MoverAndConstantChild()}, false).transformCount);
}

TEST_F(Animation_AnimatorBindingSet, RootChannelsGetTheirIndexesAndAreWrittenApart)
{
    AnimationClip* clip = MakeClip("Walk", {TransformChannel("", 1), TransformChannel("Mover", 1),
                                            TransformChannel("Mover", 2), TransformChannel("", 3)});
    AnimatorBindingSet& set = Bind({clip}, false);
    EXPECT_EQ(0, set.rootPositionIndex);  // the root's path 0 sorts first
    EXPECT_EQ(-1, set.rootRotationIndex);
    // Indexes count separately per kind of value, so the root's position and scale can both be 0.
    // Mover holds position 1 and quaternion 0.
    EXPECT_EQ(0, set.rootScaleIndex);
    EXPECT_EQ(11, set.dirtyMask);
    // With position and rotation ignored, the scale channel alone makes this true.
    EXPECT_TRUE(HasRootChannels(set, true));

    ValueArray& values = *set.memory.values;
    values.m_PositionValues[0] = motari::math::float3{5, 0, 0, 0};
    values.m_PositionValues[1] = motari::math::float3{0, 6, 0, 0};
    values.m_QuaternionValues[0] = motari::math::float4{0, 0, 0, 2};  // normalised on write
    values.m_ScaleValues[0] = motari::math::float3{2, 2, 2, 0};
    // The excluded root is not written, but its position still uses up slot 0. Otherwise the mover
    // would receive (5, 0, 0) instead of (0, 6, 0).
    WriteTransformValues(set, values, m_Root);
    EXPECT_EQ(Vector3f(0, 0, 0), m_Root->GetLocalPosition());
    EXPECT_EQ(Vector3f(0, 6, 0), m_Mover->GetLocalPosition());
    EXPECT_FLOAT_EQ(1.0f, m_Mover->GetLocalRotation().w);
    WriteRootTransform(set, values, *m_Root, true);
    EXPECT_EQ(Vector3f(0, 0, 0), m_Root->GetLocalPosition());
    EXPECT_EQ(Vector3f(2, 2, 2), m_Root->GetLocalScale());
    WriteRootTransform(set, values, *m_Root, false);
    EXPECT_EQ(Vector3f(5, 0, 0), m_Root->GetLocalPosition());

    // Position only: ignored, nothing of the root is left.
    AnimatorBindingSet& positionOnly = Bind({MakeClip("Slide", {TransformChannel("", 1)})}, false);
    // The Bind above has freed the earlier set, so set and values are dead from here on.
    EXPECT_FALSE(HasRootChannels(positionOnly, true));
    EXPECT_TRUE(HasRootChannels(positionOnly, false));
    EXPECT_EQ(3, positionOnly.dirtyMask);
}

TEST_F(Animation_AnimatorBindingSet, FloatCurvesReadTheSceneAsDefaultsAndWriteBackOnlyChanges)
{
    Transform* gauge = MakeNode("Gauge", m_Root);
    Dial* dial = Make<Dial>();
    gauge->GetGameObject().AddComponentInternal(dial);
    // Set before binding, so that 0.25 is what the set picks up as the default.
    dial->turn = 0.25f;
    AnimationClip* clip = MakeClip("Spin", {FloatCurve("Gauge", bindtest::kDialClassID, "turn"),
                                            FloatCurve("Gauge", bindtest::kDialClassID, "lift"),
                                            FloatCurve("Nowhere", bindtest::kDialClassID, "turn")});
    AnimatorBindingSet& set = Bind({clip}, true);
    // The constant skip covers transform channels only, and a curve whose path is not in the scene
    // keeps its slot, so all three floats remain.
    ASSERT_EQ(3u, set.floatCount);
    // Sorted by path: "Gauge"'s two curves, then the missing path, in hash order.
    int32_t turn = -1, lift = -1, missing = -1;
    // The order within a path depends on hashes, so the indexes are looked up. Float curve i of
    // the set belongs to float binding i of the clip bindings.
    for (uint32_t i = 0; i < 3; ++i)
    {
        const GenericBinding& binding = m_Clips->floatBindings[i];
        if (binding.path == PathHash("Nowhere"))
            missing = static_cast<int32_t>(i);
        else if (binding.attribute == AnimationNameHash("turn"))
            turn = static_cast<int32_t>(i);
        else
            lift = static_cast<int32_t>(i);
    }
    // Guards the array accesses below, which would otherwise index with -1.
    ASSERT_TRUE(turn >= 0 && lift >= 0 && missing >= 0);
    EXPECT_EQ(static_cast<uint32_t>(kBoundCurveUnbound), set.floatCurves[missing].type);
    EXPECT_EQ(dial, set.floatCurves[turn].object);
    EXPECT_EQ(0.25f, set.memory.defaultValues->m_FloatValues[turn]);
    EXPECT_EQ(0.25f, set.memory.values->m_FloatValues[turn]);
    EXPECT_EQ(0, set.memory.valueMask->m_FloatValues[missing]);

    // The scene's own values change nothing and tell nobody.
    WriteFloatValues(set, *set.memory.values);
    EXPECT_EQ(0, dial->drivenAwakes);
    // Two changed values of one object tell it once.
    set.memory.values->m_FloatValues[turn] = 0.5f;
    set.memory.values->m_FloatValues[lift] = 2.0f;
    // A value in an unbound slot has no object to go to, and the write-back must pass over it.
    set.memory.values->m_FloatValues[missing] = 9.0f;
    WriteFloatValues(set, *set.memory.values);
    EXPECT_EQ(0.5f, dial->turn);
    EXPECT_EQ(2.0f, dial->lift);
    EXPECT_EQ(1, dial->drivenAwakes);
    WriteFloatValues(set, *set.memory.values);
    // The dial already holds 0.5 and 2, so a second write of the same values finds no change and
    // the count stays at 1.
    EXPECT_EQ(1, dial->drivenAwakes);
}

// Neighbouring curves belong to different objects here, so a write-back that only compared each
// curve with the one before would tell each dial twice.
TEST_F(Animation_AnimatorBindingSet, InterleavedObjectsAreToldOncePerWriteBack)
{
    Dial* dials[2] = {};
    BoundCurve curves[4];
    for (int32_t d = 0; d < 2; ++d)
    {
        Transform* node = MakeNode(d == 0 ? "First" : "Second", m_Root);
        dials[d] = Make<Dial>();
        node->GetGameObject().AddComponentInternal(dials[d]);
    }
    // First.turn, Second.turn, First.lift, Second.lift.
    for (int32_t i = 0; i < 4; ++i)
    {
        const GenericBinding binding = FloatCurve(i % 2 == 0 ? "First" : "Second", bindtest::kDialClassID,
                                                  i < 2 ? "turn" : "lift");
        Transform& node = *dials[i % 2]->GetGameObject().QueryComponent<Transform>();
        ASSERT_EQ(kBindingFloatValue, GetBindingCache()->BindGenericBinding(binding, &node, curves[i]));
    }
    // The set is assembled by hand to force the curve order that sorting by path would not give.
    // Its curves live on the stack and it has no listeners, so it must not be passed to
    // DestroyAnimatorBindingSet.
    AnimatorBindingSet set{};
    set.floatCount = 4;
    set.floatCurves = curves;
    motari::memory::MotariAllocator allocator(kMemAnimation);
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, 4, allocator);
    ValueArray* values = CreateValueArray(*constant, allocator);
    for (int32_t i = 0; i < 4; ++i)
        values->m_FloatValues[i] = 1.0f + static_cast<float>(i);
    WriteFloatValues(set, *values);
    EXPECT_EQ(1, dials[0]->drivenAwakes);
    EXPECT_EQ(1, dials[1]->drivenAwakes);
    // Slot i holds 1 + i, so First.lift in slot 2 receives 3.
    EXPECT_EQ(3.0f, dials[0]->lift);
    DestroyValueArray(values, allocator);
    DestroyValueArrayConstant(constant, allocator);
}

TEST_F(Animation_AnimatorBindingSet, DestroyedObjectsAreClearedAndLaterWriteBacksSkipThem)
{
    Transform* body = MakeNode("Body", m_Root);
    SpriteRenderer* renderer = Make<SpriteRenderer>();
    body->GetGameObject().AddComponentInternal(renderer);
    AnimationClip* clip = MakeClip("Fade", {FloatCurve("Body", 212, "m_Color.b"), TransformChannel("Child", 1),
                                            TransformChannel("Mover", 1)});
    AnimatorBindingSet& set = Bind({clip}, false);
    ASSERT_EQ(1u, set.floatCount);
    ASSERT_EQ(renderer, set.floatCurves[0].object);
    ASSERT_EQ(2u, set.transformCount);
    // Bindings are sorted by path hash, so this confirms that Child comes before Mover, which the
    // value slots used below rely on.
    ASSERT_EQ(m_Child, set.transformBindings[0].transform);

    DestroyObjectWithChecks(renderer);
    DestroyGameObjectHierarchy(m_Child->GetGameObject());
    // The transform died with its game object, so the fixture's pointer is dropped as well.
    m_Child = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(kBoundCurveUnbound), set.floatCurves[0].type);
    EXPECT_EQ(nullptr, set.floatCurves[0].object);
    EXPECT_EQ(nullptr, set.transformBindings[0].transform);
    // The channel kind outlives the transform, because the write-back needs it to know which value
    // array to step through.
    EXPECT_EQ(1, set.transformBindings[0].channel);

    // The cleared channel still takes its value: the mover gets its own.
    ValueArray& values = *set.memory.values;
    values.m_FloatValues[0] = 0.5f;
    values.m_PositionValues[0] = motari::math::float3{7, 7, 7, 0};
    values.m_PositionValues[1] = motari::math::float3{0, 8, 0, 0};
    WriteFloatValues(set, values);
    WriteTransformValues(set, values, m_Root);
    // Slot 0 with (7, 7, 7) is consumed by the cleared child, so the mover reads slot 1.
    EXPECT_EQ(Vector3f(0, 8, 0), m_Mover->GetLocalPosition());
}

// Avatar nodes: the root (path 0), Hips and Hips/Spine; its human is the
// one node Hips/Spine, which every human bone maps to.
struct HumanRigFixture
{
    evaltest::SkeletonBlock avatar{evaltest::ChainParents(3), {0, PathHash("Hips"), PathHash("Hips/Spine")}};
    evaltest::SkeletonBlock human{evaltest::ChainParents(1), {PathHash("Hips/Spine")}};
    HumanRig rig;

    HumanRigFixture()
    {
        // The rig refers to the skeleton inside this object's human member, so the fixture has to
        // stay alive and in place while Create uses it.
        rig.skeleton.Set(&human.skeleton());
        std::fill(std::begin(rig.boneIndex), std::end(rig.boneIndex), 0);
    }
    // The caller owns the avatar and frees it with the same allocator.
    AvatarConstant* Create(motari::memory::Allocator& allocator)
    {
        return CreateAvatarConstant(&avatar.skeleton(), &avatar.pose(), nullptr, &rig, nullptr, -1, IdentityXform(),
                                    allocator);
    }
};

TEST_F(Animation_AnimatorBindingSet, HumanBonesAreLeftToTheHumanoidAndItsChainsBoundAsSkeletonNodes)
{
    HumanRigFixture humanRig;
    AvatarConstant* avatar = humanRig.Create(m_Allocator);
    ASSERT_TRUE(avatar->IsHuman());
    // The names and nesting must hash to the avatar's node IDs, or the nodes would not be matched
    // to scene transforms.
    Transform* hips = MakeNode("Hips", m_Root);
    Transform* spine = MakeNode("Spine", hips);
    hips->SetLocalPosition(Vector3f(0, 1, 0));
    AnimationClip* clip = MakeClip("Bow", {TransformChannel("Hips", 1), TransformChannel("Hips/Spine", 2)});
    AnimatorBindingSet& set = Bind({clip}, false, avatar);
    ASSERT_EQ(2u, set.transformCount);
    EXPECT_EQ(hips, set.transformBindings[0].transform);
    EXPECT_EQ(nullptr, set.transformBindings[1].transform);  // the bone
    ASSERT_EQ(3u, set.memory.nodeCount);
    EXPECT_EQ(0, set.memory.nodeValueIndexes[1].m_TIndex);
    // The spine has a quaternion channel in the clip, but as a human bone its node gets no value
    // index, so evaluated clip values do not reach it. Hips is only on the chain above the bone
    // and keeps its own position value.
    EXPECT_EQ(-1, set.memory.nodeValueIndexes[2].m_QIndex);

    AvatarTransformBindings* bones = BindAvatarTransforms(*m_Root, *avatar, m_Allocator);
    ASSERT_NE(nullptr, bones);
    ASSERT_EQ(3u, bones->nodeCount);
    EXPECT_EQ(3u, bones->boundFlags);
    // The parent chain of the one bone runs from the spine through the hips to the root, so all
    // three nodes are bound.
    EXPECT_EQ(m_Root, bones->transforms[0]);
    EXPECT_EQ(hips, bones->transforms[1]);
    EXPECT_EQ(spine, bones->transforms[2]);
    EXPECT_EQ(1.0f, bones->defaultPose->xforms.Get()[1].t.y);
    humanRig.avatar.x(2).t = motari::math::float3{0, 0, 4, 0};
    // Starting at node 2 leaves the root and hips alone, so only the spine takes the changed pose.
    WriteSkeletonPose(*bones, humanRig.avatar.pose(), 2);
    EXPECT_EQ(Vector3f(0, 0, 4), spine->GetLocalPosition());
    EXPECT_EQ(Vector3f(0, 1, 0), hips->GetLocalPosition());  // before the first node written
    DestroyGameObjectHierarchy(spine->GetGameObject());
    // These bindings clear destroyed transforms too, separately from the binding set.
    EXPECT_EQ(nullptr, bones->transforms[2]);
    DestroyAvatarTransformBindings(bones, m_Allocator);
    DestroyAnimatorBindingSet(m_Set, m_Allocator);
    // Cleared because TearDown would otherwise free the set a second time. The set is released
    // here, ahead of the local avatar it was built from.
    m_Set = nullptr;
    DestroyAvatarConstant(avatar, m_Allocator);
}
}  // namespace
