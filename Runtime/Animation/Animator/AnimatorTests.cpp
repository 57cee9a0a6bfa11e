/*
 * Drives the animator component end to end: its stored fields in the current and an older layout,
 * the runtime data it builds, releases and rebuilds, and the playing of a controller on a small
 * scene. Most scene tests build a hop scene, advance it with Frame or FixedStep, and compare the
 * sprite's position and picture with the time elapsed. A first step of 0 usually comes before a
 * step with a delta, because the first evaluation shows the clip's start. The managed scripts at
 * the top report their calls as text in a shared journal, in call order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Animator/Testing/AnimatorTestSupport.h"
#include "Runtime/Animation/Bindings/AnimatorBindingSet.h"
#include "Runtime/Animation/Clips/Testing/ClipTestSupport.h"
#include "Runtime/Animation/Clips/Testing/StoredBytes.h"
#include "Runtime/Animation/Evaluation/AvatarRecords.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace animatortest
{
const char* const kTestAssemblyName = "AnimatorTests.dll";

namespace
{
// The native side holds the name, and a managed object may have no native one, which gives
// "(none)". The cast to MonoBehaviour is unchecked, so self must belong to a script derived from
// it, as both scripts here do.
std::string OwnerName(ManagedObject* self)
{
    Object* native = static_cast<Object*>(ManagedObjectGetNative(self));
    return native != nullptr ? static_cast<::MonoBehaviour*>(native)->GetName() : "(none)";
}
}  // namespace

void MoveScript::OnAnimatorMove()
{
    Journal().push_back(OwnerName(this) + ".OnAnimatorMove");
}

void EventScript::Step(int32_t value)
{
    Journal().push_back(OwnerName(this) + ".Step=" + std::to_string(value));
}

// Frees the animator's runtime data from inside a script call. The journal entry comes first, so
// the call is on record before anything is released. Needs a live native behaviour, whose game
// object is asked for the animator; without an animator only the entry is made.
void EventScript::Release()
{
    Journal().push_back(OwnerName(this) + ".Release");
    ::MonoBehaviour* behaviour = static_cast<::MonoBehaviour*>(ManagedObjectGetNative(this));
    if (Animator* animator = behaviour->GetGameObject().QueryComponent<Animator>())
        animator->ReleaseRuntimeData();
}

void RegisterTestAssembly()
{
    // Both scripts go into one assembly together with the state machine message classes, so a
    // single call makes them all known under the name above.
    mr::RegisterAssembly(kTestAssemblyName, [](mr::AssemblyBuilder& assembly) {
        assembly.Add<MoveScript>();
        assembly.Add<EventScript>();
        AddStateMachineMessageTestClasses(assembly);
    });
}
}  // namespace animatortest

QUARN_DEFINE_MANAGED_TYPE(animatortest::MoveScript)
{
    builder.Name("AnimatorTests", "MoveScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // The string is the registered method name, kept apart from the C++ one: renaming the member
    // alone does not change it.
    builder.Method("OnAnimatorMove", &animatortest::MoveScript::OnAnimatorMove);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::EventScript)
{
    typedef animatortest::EventScript S;
    builder.Name("AnimatorTests", "EventScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Step", &S::Step).Method("Release", &S::Release);
}

using namespace animatortest;

namespace
{
class Animator_Component : public AnimatorTest
{
};

// The layout of version 2: the physics update as a yes/no field after the
// linear velocity blending (with it, or without it at all).
struct AnimatorVersion2
{
    // Gives the type tree built from this struct the component's own type name, so the data can
    // pass for a stored Animator.
    static const char* GetTypeString() { return "Animator"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version travels in the type tree and tells the reader that this is the older layout;
        // the current component writes 3.
        transfer.SetVersion(2);
        transfer.Transfer(cullingMode, "m_CullingMode");
        transfer.Transfer(updateMode, "m_UpdateMode");
        transfer.Transfer(applyRootMotion, "m_ApplyRootMotion");
        transfer.Transfer(linearVelocityBlending, "m_LinearVelocityBlending");
        // The switch itself is not stored, it changes the shape of the data. Tree and bytes must
        // therefore come from an object with the same setting, or they would disagree.
        if (withAnimatePhysics)
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        // Pads two or three bools to the same 4 bytes, so the next field starts at the same place
        // with or without the physics flag.
        transfer.Align();
        transfer.Transfer(hasTransformHierarchy, "m_HasTransformHierarchy");
        transfer.Align();
    }
    // Culling mode, root motion and transform hierarchy differ here from what Reset gives (0,
    // false, true), so a field that was not read shows up as a failed check. The update mode 2 is
    // unscaled time, which none of the cases expects back.
    int32_t cullingMode = 1;
    int32_t updateMode = 2;
    bool applyRootMotion = true;
    bool linearVelocityBlending = false;
    bool animatePhysics = true;
    bool hasTransformHierarchy = false;
    bool withAnimatePhysics = true;
};

TEST_F(Animator_Component, StoresVersionThreeWithTwoAlignmentsAndTheBoolsFlagged)
{
    Animator* animator = Make<Animator>();
    animator->Reset();
    animator->SetCullingMode(Animator::kCullCompletely);
    animator->SetUpdateMode(Animator::kUpdateUnscaledTime);
    animator->SetApplyRootMotion(true);
    // Only the ID matters here: it comes out as the 32-bit half of the controller reference, with
    // the 64-bit half 0.
    animator->SetControllerID(77);
    animator->SetAllowConstantClipSamplingOptimization(false);

    const TypeTree tree = cliptest::BuildObjectTree(*animator);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(3, root.GetNode()->m_Version);
    struct Field
    {
        const char* name;
        const char* type;
        int32_t size;
        uint32_t flags;
    };
    // The order is that of the stored fields and is part of the check. A size of -1 leaves the
    // size unchecked, as for the references; the flag is expected on the four bools but not on
    // m_Enabled, a UInt8.
    const Field fields[] = {
        {"m_GameObject", "PPtr<GameObject>", -1, 0},
        {"m_Enabled", "UInt8", 1, 0},
        {"m_Avatar", "PPtr<Avatar>", -1, 0},
        {"m_Controller", "PPtr<RuntimeAnimatorController>", -1, 0},
        {"m_CullingMode", "int", 4, 0},
        {"m_UpdateMode", "int", 4, 0},
        {"m_ApplyRootMotion", "bool", 1, 0x800000},
        {"m_LinearVelocityBlending", "bool", 1, 0x800000},
        {"m_HasTransformHierarchy", "bool", 1, 0x800000},
        {"m_AllowConstantClipSamplingOptimization", "bool", 1, 0x800000},
    };
    const std::vector<TypeTreeIterator> children = settingstest::ChildrenOf(root);
    // Stops the test on a different count, since the loop indexes fields by the children's number
    // and would run past its end.
    ASSERT_EQ(std::size(fields), children.size());
    for (size_t i = 0; i < children.size(); ++i)
    {
        SCOPED_TRACE(fields[i].name);
        EXPECT_STREQ(fields[i].name, children[i].Name());
        EXPECT_STREQ(fields[i].type, children[i].Type());
        if (fields[i].size > 0)
            EXPECT_EQ(fields[i].size, children[i].GetNode()->m_ByteSize);
        // The mask keeps one bit, so other flags on a node do not fail the test.
        EXPECT_EQ(fields[i].flags, children[i].GetNode()->m_MetaFlag & 0x800000u);
    }

    // The binary form: the behaviour part, the two references, the ints,
    // then each pair of bools padded to 4.
    animtest::StoredBytes expected;
    expected.I32(0).I64(0).U8(1).Align();
    expected.I32(0).I64(0).I32(77).I64(0);
    // Within each pair the first bool is 1 and the second 0, so swapping the two fields would
    // change the bytes. Two bytes of padding fill each pair to 4.
    expected.I32(2).I32(2).U8(1).U8(0).Align().U8(1).U8(0).Align();
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*animator);
    EXPECT_EQ(expected.bytes, bytes);

    // Every reader takes the same fields back.
    for (animtest::Reader reader : {animtest::kReadBinary, animtest::kReadSwapped, animtest::kReadTypeTree})
    {
        SCOPED_TRACE(animtest::ReaderName(reader));
        Animator* copy = Make<Animator>();
        // Starts the copy from values unlike the stored culling mode, update mode and root motion,
        // so matching values afterwards must have come from the data.
        copy->Reset();
        const std::vector<uint8_t> stored =
            reader == animtest::kReadSwapped ? animtest::SwapWords(std::vector<uint8_t>(bytes)) : bytes;
        if (reader == animtest::kReadSwapped)
        {
            // The swapped form of the same fields, built value by value.
            animtest::StoredBytes big(true);
            // Only multi-byte values change their byte order. A pair of bools stays 1, 0, 0, 0,
            // while reversing it as one 4-byte word would give 0, 0, 0, 1.
            big.I32(0).I64(0).U8(1).Align().I32(0).I64(0).I32(77).I64(0).I32(2).I32(2);
            big.U8(1).U8(0).Align().U8(1).U8(0).Align();
            ASSERT_FALSE(cliptest::ReadObjectAs(reader, *copy, big.bytes).failed);
        }
        else
            ASSERT_FALSE(cliptest::ReadObjectAs(reader, *copy, stored).failed);
        EXPECT_EQ(Animator::kCullCompletely, copy->GetCullingMode());
        EXPECT_EQ(Animator::kUpdateUnscaledTime, copy->GetUpdateMode());
        EXPECT_TRUE(copy->GetApplyRootMotion());
        EXPECT_EQ(77, copy->GetControllerID());
        EXPECT_TRUE(copy->GetHasTransformHierarchy());
        EXPECT_FALSE(copy->GetAllowConstantClipSamplingOptimization());
    }
}

// The upgrade hangs on the version, not on the flag's presence: data of version 2 without the flag
// still loses its stored update mode 2 and ends as normal.
TEST_F(Animator_Component, OlderFilesTakeThePhysicsFlagAsTheUpdateMode)
{
    struct Case
    {
        bool withField;
        bool animatePhysics;
        int32_t expected;
    };
    // Flag true gives the physics update, flag false the normal one, and no flag at all counts as
    // false.
    for (const Case& c : {Case{true, true, Animator::kUpdateAnimatePhysics}, Case{true, false, Animator::kUpdateNormal},
                          Case{false, false, Animator::kUpdateNormal}})
    {
        SCOPED_TRACE(std::to_string(c.withField) + "/" + std::to_string(c.animatePhysics));
        AnimatorVersion2 older;
        older.withAnimatePhysics = c.withField;
        older.animatePhysics = c.animatePhysics;
        TypeTree tree;
        // Tree and bytes are both made from older, after its switches are set, so they describe
        // the same fields.
        serializetest::BuildTypeTree(older, tree);
        Animator* animator = Make<Animator>();
        animator->Reset();
        // This field does not exist in version 2. Setting it false beforehand shows that reading
        // leaves it alone.
        animator->SetAllowConstantClipSamplingOptimization(false);
        ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), *animator));
        // The update mode stored before the flag is replaced by it.
        EXPECT_EQ(c.expected, animator->GetUpdateMode());
        EXPECT_EQ(Animator::kCullUpdateTransforms, animator->GetCullingMode());
        EXPECT_TRUE(animator->GetApplyRootMotion());
        EXPECT_FALSE(animator->GetHasTransformHierarchy());
        EXPECT_FALSE(animator->GetAllowConstantClipSamplingOptimization()) << "absent fields keep their values";
    }
}

// Reset is no full initialization: culling mode, update mode, root motion and transform hierarchy
// return to their defaults, while velocity blending and the clip sampling option survive. Each
// field is first moved off the value it would have if Reset were wrong about it.
TEST_F(Animator_Component, ResetKeepsTheFieldsItDoesNotName)
{
    Animator* animator = Make<Animator>();
    animator->SetCullingMode(Animator::kCullCompletely);
    animator->SetUpdateMode(Animator::kUpdateAnimatePhysics);
    animator->SetApplyRootMotion(true);
    animator->SetHasTransformHierarchy(false);
    animator->SetLinearVelocityBlending(true);
    animator->SetAllowConstantClipSamplingOptimization(false);
    animator->Reset();
    EXPECT_EQ(Animator::kCullAlwaysAnimate, animator->GetCullingMode());
    EXPECT_EQ(Animator::kUpdateNormal, animator->GetUpdateMode());
    EXPECT_FALSE(animator->GetApplyRootMotion());
    EXPECT_TRUE(animator->GetHasTransformHierarchy());
    EXPECT_TRUE(animator->GetLinearVelocityBlending());
    EXPECT_FALSE(animator->GetAllowConstantClipSamplingOptimization());
}

TEST_F(Animator_Component, PlaysItsControllerOnTheSpriteBelowIt)
{
    HopScene scene = MakeHopScene();
    Animator& animator = *scene.animator;
    // The runtime data is there as soon as the scene is built, before any frame has run.
    ASSERT_TRUE(animator.IsRuntimeDataReady());
    ASSERT_NE(nullptr, animator.GetOwnControllerPlayable());
    // The own playable is the one made for the controller, the bound one is what actually plays.
    // Here they are the same; after Play with another playable they part.
    EXPECT_EQ(animator.GetOwnControllerPlayable(), animator.GetBoundPlayable());
    EXPECT_TRUE(animator.IsPlaying());
    EXPECT_TRUE(animator.IsVisible()) << "culling mode 0";
    ASSERT_EQ(1u, animator.GetControllerPlayables().size());
    EXPECT_EQ(1, animator.GetTimeMode());
    EXPECT_EQ(3, animator.GetPlayback()->frame.phaseIndex);

    struct Step
    {
        float delta;
        float x;
        const Sprite* sprite;
    };
    // The hop moves 2 units a second and lasts 0.5 s: after 0.1 s x is 0.2, after 0.2 s 0.4, after
    // 0.5 s 1.0. The last step reaches 0.7 s and x stays at 1.0, as the clip holds its end instead
    // of looping.
    const Step steps[] = {{0.0f, 0.0f, scene.first},  {0.1f, 0.2f, scene.second}, {0.1f, 0.4f, scene.second},
                          {0.3f, 1.0f, scene.second}, {0.2f, 1.0f, scene.second}};
    float time = 0.0f;
    for (const Step& step : steps)
    {
        Frame(step.delta);
        time += step.delta;
        SCOPED_TRACE(time);
        EXPECT_NEAR(step.x, scene.sprite->GetLocalPosition().x, 1e-5f);
        EXPECT_EQ(0.0f, scene.sprite->GetLocalPosition().y);
        EXPECT_EQ(step.sprite->GetInstanceID(), scene.renderer->GetSpriteID());
        // The clip writes the local position only; the world position adds the parent's -2.5, so a
        // local 0.4 gives -2.1.
        EXPECT_NEAR(-2.5f + step.x, scene.sprite->GetPosition().x, 1e-5f);
    }
    // The first evaluation with time moving ended the first-evaluation state.
    EXPECT_FALSE(animator.GetAvatarData().stateMemory->m_FirstEval);
    EXPECT_EQ(Vector3f(-2.5f, 0.5f, 0.0f), scene.hopper->GetPosition()) << "no root motion";
}

// Avatar data and controller bindings are separate stages: the first is built without a
// controller, while readiness also needs the second. Even with no avatar there is an avatar
// constant, just one without a skeleton.
TEST_F(Animator_Component, AnimatorWithoutControllerBuildsItsAvatarDataAndNothingElse)
{
    Transform* node = MakeNode("Empty");
    Animator* animator = AddAnimator(*node, nullptr);
    EXPECT_TRUE(animator->GetAvatarData().built);
    EXPECT_FALSE(animator->IsRuntimeDataReady());
    EXPECT_EQ(nullptr, animator->GetOwnControllerPlayable());
    EXPECT_EQ(nullptr, animator->GetBoundPlayable());
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_EQ(nullptr, animator->GetStateMachineBehaviours());
    ASSERT_NE(nullptr, animator->GetAvatarConstant());
    EXPECT_FALSE(animator->GetAvatarConstant()->HasSkeleton());
    EXPECT_FALSE(animator->IsHumanoid());
}

// userData points to the caller's counter, which must outlive the registration. Other event kinds
// are passed over, so the count rises by releases alone.
void CountRelease(void* userData, Object*, int32_t kind)
{
    if (kind == Animator::kAnimatorEventRuntimeDataReleased)
        ++*static_cast<int*>(userData);
}

TEST_F(Animator_Component, EveryModificationMessageReleasesAndTheNextFrameRebuilds)
{
    HopScene scene = MakeHopScene();
    Animator& animator = *scene.animator;
    int released = 0;
    animator.AddEventCallback(&CountRelease, &released);
    Frame(0.0f);
    // Moves the sprite to 0.2 first, so that the 0 found after a rebuild proves a restart. Each
    // round of the loop ends at 0.2 again and leaves the same start for the next message.
    Frame(0.1f);
    for (const MessageIdentifier* message :
         {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidDeleteMotion, &kOnDidModifyAvatar})
    {
        SCOPED_TRACE(message->messageName);
        const int before = released;
        MessageData none;
        animator.GetGameObject().SendMessageToComponents(*message, none);
        EXPECT_FALSE(animator.IsRuntimeDataReady());
        EXPECT_EQ(before + 1, released) << "the release event first";
        EXPECT_EQ(0u, animator.GetAssetLinks().GetLinkCount());
        EXPECT_TRUE(animator.IsPlaying()) << "an animator in its manager keeps its graph";
        // Rebuilt by the next frame, which plays the controller afresh from
        // its start; the one after moves on.
        Frame(0.1f);
        EXPECT_TRUE(animator.IsRuntimeDataReady());
        EXPECT_EQ(1u, animator.GetAssetLinks().GetLinkCount()) << "linked with the controller again";
        // The rebuilding frame has a delta of 0.1, yet x is 0 and not 0.2: that delta is not
        // played.
        EXPECT_EQ(0.0f, scene.sprite->GetLocalPosition().x);
        EXPECT_EQ(scene.first->GetInstanceID(), scene.renderer->GetSpriteID());
        Frame(0.1f);
        EXPECT_NEAR(0.2f, scene.sprite->GetLocalPosition().x, 1e-5f);
        EXPECT_EQ(scene.second->GetInstanceID(), scene.renderer->GetSpriteID());
    }
    // A renamed clip reaches the animator through the controller's links.
    scene.clip->SetName("Leap");
    EXPECT_FALSE(animator.IsRuntimeDataReady());
    Frame(0.1f);
    EXPECT_TRUE(animator.IsRuntimeDataReady());
    // A destroyed controller leaves it without bindings for good.
    DeleteObject(scene.controller);
    EXPECT_FALSE(animator.IsRuntimeDataReady());
    Frame(0.1f);
    EXPECT_FALSE(animator.IsRuntimeDataReady());
    // The animator is now like one that never had a controller: avatar data, but no bindings.
    EXPECT_TRUE(animator.GetAvatarData().built);
    // Takes the same function and pointer as the registration. It has to happen before the counter
    // goes out of scope, since a later release would write to it.
    animator.RemoveEventCallback(&CountRelease, &released);
}

TEST_F(Animator_Component, BindingAnotherPlayableClearsTheControllerAndDestroysTheOwnPlayable)
{
    HopScene scene = MakeHopScene();
    Animator& animator = *scene.animator;
    Frame(0.0f);
    motari::memory::MotariAllocator allocator(kMemAnimation);
    AnimatorControllerPlayable* other = NewAnimationPlayable<AnimatorControllerPlayable>(allocator);
    other->SetController(scene.controller);
    // A controller and a playable bound from outside exclude each other, so binding one drops the
    // controller ID and the playable made for it.
    animator.Play(other, nullptr);
    EXPECT_EQ(kInstanceIDNone, animator.GetControllerID());
    EXPECT_EQ(nullptr, animator.GetOwnControllerPlayable());
    EXPECT_EQ(other, animator.GetBoundPlayable());
    EXPECT_FALSE(animator.IsRuntimeDataReady()) << "released; rebuilt by the next frame";
    EXPECT_EQ(nullptr, animator.GetStateMachineBehaviours());

    // The graph's playable plays the same clip through bindings the
    // animator builds for it.
    Frame(0.0f);
    Frame(0.2f);
    EXPECT_TRUE(animator.IsRuntimeDataReady());
    EXPECT_NEAR(0.4f, scene.sprite->GetLocalPosition().x, 1e-5f);
    EXPECT_EQ(scene.second->GetInstanceID(), scene.renderer->GetSpriteID());

    // The animator still has the other playable bound, so it goes first. The test made that
    // playable and destroys it itself, with the allocator that made it.
    DestroyObjectWithChecks(&scene.hopper->GetGameObject());
    other->Destroy(allocator);
}

TEST_F(Animator_Component, ReplacingTheControllerRebuildsAndClearingItStops)
{
    HopScene scene = MakeHopScene();
    Animator& animator = *scene.animator;
    Frame(0.0f);
    Frame(0.2f);
    // A controller whose one state holds the sprite where the hop ends.
    ClipDesc still;
    still.name = "Still";
    // A single key makes the curve constant, so the position can be compared exactly with 3
    // further down.
    still.positions.push_back(ClipVectorCurveDesc{"HopSprite", {{0.0f, Vector3f(3.0f, 0.0f, 0.0f)}}});
    AnimatorController* other = MakeController(MakeClip(still), false, "Other");
    animator.SetController(other);
    EXPECT_EQ(other->GetInstanceID(), animator.GetControllerID());
    // Ready at once, without waiting for a frame, unlike after Play with another playable.
    EXPECT_TRUE(animator.IsRuntimeDataReady());
    Frame(0.0f);
    Frame(0.1f);
    EXPECT_EQ(3.0f, scene.sprite->GetLocalPosition().x);
    animator.SetController(nullptr);
    EXPECT_FALSE(animator.IsPlaying());
    EXPECT_EQ(nullptr, animator.GetOwnControllerPlayable());
    EXPECT_EQ(nullptr, animator.GetBoundPlayable());
    // A value no clip here produces: if anything still animated the sprite, the next frame would
    // overwrite the 5.
    scene.sprite->SetLocalPositionNotify(Vector3f(5.0f, 0.0f, 0.0f));
    Frame(0.1f);
    EXPECT_EQ(5.0f, scene.sprite->GetLocalPosition().x);
}

TEST_F(Animator_Component, DeactivationReleasesAndStopsAndActivationPlaysAgain)
{
    HopScene scene = MakeHopScene();
    Animator& animator = *scene.animator;
    Frame(0.0f);
    Frame(0.1f);
    GameObject& hopper = scene.hopper->GetGameObject();
    hopper.SetActive(false);
    EXPECT_FALSE(animator.IsRuntimeDataReady());
    EXPECT_FALSE(animator.IsPlaying());
    Frame(0.1f);
    hopper.SetActive(true);
    EXPECT_TRUE(animator.IsPlaying());
    Frame(0.0f);
    Frame(0.1f);
    EXPECT_TRUE(animator.IsRuntimeDataReady());
    // Resuming the old graph would give 0.4, from 0.1 s before and 0.1 s after; 0.2 shows that
    // only the time since activation counts.
    EXPECT_NEAR(0.2f, scene.sprite->GetLocalPosition().x, 1e-5f) << "a fresh graph starts from the beginning";
}

TEST_F(Animator_Component, TheRootTransformsChangesReachTheAvatarRoot)
{
    HopScene scene = MakeHopScene();
    // A reference into the state memory, kept across both changes below. It shows them without a
    // frame in between, and holds only as long as that memory is not released.
    const motari::math::xform& root = scene.animator->GetAvatarData().stateMemory->m_AvatarX;
    EXPECT_EQ(-2.5f, root.t.x);
    EXPECT_EQ(0.5f, root.t.y);
    scene.hopper->SetPositionNotify(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(1.0f, root.t.x);
    EXPECT_EQ(3.0f, root.t.z);
    scene.hopper->SetLocalScaleNotify(Vector3f(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(2.0f, root.s.y);
}

TEST_F(Animator_Component, PhasesAndTimeModeFollowTheUpdateMode)
{
    struct Case
    {
        int32_t mode;
        int32_t update, evaluate, graphPhase, timeMode;
    };
    // Columns after the mode: update phase, evaluation phase, the graph's phase, time mode. The
    // physics update moves the phases from 3 and 4 to 0 and 1 but keeps time mode 1; unscaled time
    // keeps the phases and changes the time mode to 2.
    for (const Case& c : {Case{Animator::kUpdateNormal, 3, 4, 3, 1}, Case{Animator::kUpdateAnimatePhysics, 0, 1, 0, 1},
                          Case{Animator::kUpdateUnscaledTime, 3, 4, 3, 2}})
    {
        SCOPED_TRACE(c.mode);
        HopScene scene = MakeHopScene([&](Animator& a) { a.SetUpdateMode(c.mode); });
        dynamic_array<PhaseCallbackRequest> requests(kMemTempAlloc);
        scene.animator->GetPhaseCallbacks(requests);
        ASSERT_EQ(2u, requests.size());
        // The order of the requests counts: the update comes first, the evaluation second.
        EXPECT_EQ(c.update, requests[0].phase);
        EXPECT_EQ(c.evaluate, requests[1].phase);
        EXPECT_EQ(c.timeMode, scene.animator->GetTimeMode());
        EXPECT_EQ(c.graphPhase, scene.animator->GetPlayback()->frame.phaseIndex);
        EXPECT_EQ(c.timeMode, scene.animator->GetPlayback()->GetTimeMode());
    }
}

TEST_F(Animator_Component, ThePhysicsUpdateAnimatesInTheFixedSteps)
{
    HopScene scene = MakeHopScene([](Animator& a) { a.SetUpdateMode(Animator::kUpdateAnimatePhysics); });
    Frame(0.1f);
    EXPECT_EQ(0.0f, scene.sprite->GetLocalPosition().x) << "no frame-time phase animates it";
    // The first fixed step shows the start, the second moves 0.1 s on. The 0.1 s of the frame
    // before is not carried over, or x would be 0.4 and not 0.2.
    FixedStep(0.0f);
    FixedStep(0.1f);
    EXPECT_NEAR(0.2f, scene.sprite->GetLocalPosition().x, 1e-5f);
}
}  // namespace
