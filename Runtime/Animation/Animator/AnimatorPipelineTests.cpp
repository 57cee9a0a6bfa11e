#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/Animator/Testing/AnimatorTestSupport.h"
#include "Runtime/Animation/Clips/AnimationEvent.h"
#include "Runtime/Animation/Evaluation/AvatarRecords.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace animatortest;

namespace
{
class Animator_Pipeline : public AnimatorTest
{
protected:
    static AnimationEvent Event(float time, const char* function, int32_t value = 0)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName.assign(function);
        event.intParameter = value;
        return event;
    }

    // The hop with events on the way, and the scripts that hear them.
    HopScene MakeEventfulHop(std::vector<AnimationEvent> events, std::function<void(Animator&)> setup)
    {
        HopScene scene;
        scene.hopper = MakeNode("Hopper");
        scene.sprite = MakeNode("HopSprite", scene.hopper);
        scene.first = MakeSprite("Quadrants");
        scene.second = MakeSprite("QuadrantsRed");
        scene.renderer = AddSpriteRenderer(*scene.sprite, scene.first);
        ClipDesc desc = HopClipDesc(scene.first->GetInstanceID(), scene.second->GetInstanceID());
        desc.events = events;
        scene.clip = MakeClip(desc);
        scene.controller = MakeController(scene.clip);
        AddScript<EventScript>(scene.hopper->GetGameObject());
        scene.animator = AddAnimator(*scene.hopper, scene.controller, setup);
        return scene;
    }

    // A clip that moves the animated root by its motion curves: 2 units
    // along x a second, looping.
    AnimatorController* MakeWalkController()
    {
        ClipDesc desc;
        desc.name = "Walk";
        desc.stopTime = 1.0f;
        desc.loop = true;
        desc.floats.push_back(RootMotionCurve("MotionT.x", {{0.0f, 0.0f}, {1.0f, 2.0f}}));
        desc.floats.push_back(RootMotionCurve("MotionQ.w", {{0.0f, 1.0f}}));
        return MakeController(MakeClip(desc), true, "Walker");
    }
};

TEST_F(Animator_Pipeline, CullingModesDecideWhichPassesRun)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        bool visible;
        bool events;   // the update pass ran (the event at 0.05 s fired)
        bool written;  // the evaluate pass ran
    };
    const Case cases[] = {
        {"always animate, unseen", Animator::kCullAlwaysAnimate, false, true, true},
        {"update transforms, unseen", Animator::kCullUpdateTransforms, false, true, false},
        {"update transforms, seen", Animator::kCullUpdateTransforms, true, true, true},
        // Never evaluated, its first evaluation never ends: it updates.
        {"cull completely, never seen", Animator::kCullCompletely, false, true, false},
        {"cull completely, seen", Animator::kCullCompletely, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Journal().clear();
        HopScene scene = MakeEventfulHop({Event(0.05f, "Step", 7)}, [&](Animator& a) { a.SetCullingMode(c.mode); });
        // (Unseen: no visibility event ever reaches it.)
        if (c.visible)
            scene.animator->SetVisible(true);
        Frame(0.0f);
        Frame(0.1f);
        EXPECT_EQ(c.events, Journal() == std::vector<std::string>{"Hopper.Step=7"});
        EXPECT_EQ(c.written, scene.sprite->GetLocalPosition().x > 0.1f) << scene.sprite->GetLocalPosition().x;
        EXPECT_EQ(c.written, scene.renderer->GetSpriteID() == scene.second->GetInstanceID());
        DestroyObjectWithChecks(&scene.hopper->GetGameObject());
    }

    // Once evaluated with time moving, a completely culled animator that is
    // not seen takes part in neither pass.
    Journal().clear();
    HopScene scene = MakeEventfulHop({Event(0.25f, "Step", 9)}, [](Animator& a) { a.SetCullingMode(Animator::kCullCompletely); });
    scene.animator->SetVisible(true);
    Frame(0.0f);
    Frame(0.1f);
    EXPECT_FALSE(scene.animator->GetAvatarData().stateMemory->m_FirstEval);
    scene.animator->SetVisible(false);
    scene.sprite->SetLocalPositionNotify(Vector3f(5.0f, 0.0f, 0.0f));
    Frame(0.2f);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(5.0f, scene.sprite->GetLocalPosition().x);
}

TEST_F(Animator_Pipeline, ADisabledAnimatorIsSkippedUnlessTheBatchIsForced)
{
    HopScene scene = MakeHopScene();
    Animator& animator = *scene.animator;
    Frame(0.0f);
    AnimationPlayable* own = animator.GetBoundPlayable();
    animator.SetEnabled(false);
    EXPECT_FALSE(animator.IsPlaying()) << "out of its manager: the graph stops";
    scene.sprite->SetLocalPositionNotify(Vector3f(5.0f, 0.0f, 0.0f));
    dynamic_array<PhaseEntry> records(kMemTempAlloc);
    records.push_back(PhaseEntry{nullptr, &animator, 0, own, 0, 0});
    Animator::ProcessBatch(records, true, true, false);
    EXPECT_EQ(5.0f, scene.sprite->GetLocalPosition().x);
    // Forced, the state machines step on the main thread and the pose is
    // written.
    Animator::ProcessBatch(records, true, true, true);
    EXPECT_EQ(0.0f, scene.sprite->GetLocalPosition().x);
    EXPECT_EQ(scene.first->GetInstanceID(), scene.renderer->GetSpriteID());
}

TEST_F(Animator_Pipeline, AnEmptyBatchDoesNothingAndAllocatesNothing)
{
    dynamic_array<PhaseEntry> records(kMemTempAlloc);
    const uint64_t before = GetThreadAllocationCount();
    Animator::ProcessBatch(records, true, true, true);
    EXPECT_EQ(before, GetThreadAllocationCount());
}

TEST_F(Animator_Pipeline, RootMotionMovesTheTransformUnlessAScriptOrABodyTakesIt)
{
    enum Mover
    {
        kTransform,
        kScript,
        kBody,
    };
    for (Mover mover : {kTransform, kScript, kBody})
    {
        SCOPED_TRACE(mover);
        Journal().clear();
        Transform* node = MakeNode("Mover", nullptr, Vector3f(1.0f, 0.0f, 0.0f));
        Rigidbody2D* body = nullptr;
        if (mover == kScript)
            AddScript<MoveScript>(node->GetGameObject());
        if (mover == kBody)
        {
            body = Make<Rigidbody2D>();
            body->Reset();
            body->SetGravityScale(0.0f);
            node->GetGameObject().AddComponentInternal(body);
        }
        Animator* animator =
            AddAnimator(*node, MakeWalkController(), [](Animator& a) { a.SetApplyRootMotion(true); });
        Frame(0.0f);
        Frame(0.1f);
        // The frame's motion, in world space: 0.2 along x at 2 a second.
        EXPECT_NEAR(0.2f, animator->GetDeltaPosition().x, 1e-5f);
        EXPECT_NEAR(2.0f, animator->GetVelocity().x, 1e-4f);
        EXPECT_EQ(0.0f, animator->GetDeltaPosition().y);
        const float x = node->GetPosition().x;
        switch (mover)
        {
            case kTransform: EXPECT_NEAR(1.2f, x, 1e-5f); break;
            case kScript:
                EXPECT_EQ(1.0f, x) << "the script's handler stands in for the built-in move";
                EXPECT_EQ(std::vector<std::string>({"Mover.OnAnimatorMove", "Mover.OnAnimatorMove"}), Journal());
                break;
            case kBody:
                // The body takes the motion as its velocity over the 2D
                // step (0.02 s); the transform waits for the step.
                EXPECT_EQ(1.0f, x);
                EXPECT_NEAR(10.0f, body->GetVelocity().x, 1e-3f);
                break;
        }
        // The avatar's root follows the transform whoever moved it.
        EXPECT_EQ(x, animator->GetAvatarData().stateMemory->m_AvatarX.t.x);
        DestroyObjectWithChecks(&node->GetGameObject());
    }
}

TEST_F(Animator_Pipeline, WithoutMotionTheBuiltInMoveLeavesTheTransformAlone)
{
    // A hop has no motion curves: root motion on, the velocities are zero.
    HopScene scene = MakeHopScene([](Animator& a) { a.SetApplyRootMotion(true); });
    Frame(0.0f);
    Frame(0.1f);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), scene.animator->GetVelocity());
    // Moved without telling the animator: the root the animator holds is
    // stale, and still the transform stays where it was put.
    scene.hopper->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Frame(0.1f);
    EXPECT_EQ(5.0f, scene.hopper->GetPosition().x);
    EXPECT_NEAR(0.4f, scene.sprite->GetLocalPosition().x, 1e-5f);
}

TEST_F(Animator_Pipeline, AMoveHandlerAlsoSuppressesTheRootsOwnBindings)
{
    // A clip that animates the animator's own transform, root motion off.
    ClipDesc desc;
    desc.name = "Slide";
    desc.stopTime = 1.0f;
    desc.positions.push_back(ClipVectorCurveDesc{"", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {1.0f, Vector3f(0.0f, 4.0f, 0.0f)}}});
    for (bool handler : {false, true})
    {
        SCOPED_TRACE(handler);
        Transform* node = MakeNode("Slider");
        if (handler)
            AddScript<MoveScript>(node->GetGameObject());
        Animator* animator = AddAnimator(*node, MakeController(MakeClip(desc)));
        Frame(0.0f);
        Frame(0.25f);
        EXPECT_NEAR(handler ? 0.0f : 1.0f, node->GetLocalPosition().y, 1e-5f);
        EXPECT_FALSE(animator->GetApplyRootMotion());
        DestroyObjectWithChecks(&node->GetGameObject());
    }
}

TEST_F(Animator_Pipeline, EventsComeBeforeTheMoveMessageAndAReleaseStopsTheFrame)
{
    HopScene scene = MakeEventfulHop({Event(0.05f, "Step", 1), Event(0.25f, "Step", 2), Event(0.45f, "Release")},
                                     [](Animator&) {});
    AddScript<MoveScript>(scene.hopper->GetGameObject());
    Frame(0.0f);
    EXPECT_EQ(std::vector<std::string>({"Hopper.OnAnimatorMove"}), Journal());
    Journal().clear();
    Frame(0.1f);
    Frame(0.2f);
    EXPECT_EQ(std::vector<std::string>(
                  {"Hopper.Step=1", "Hopper.OnAnimatorMove", "Hopper.Step=2", "Hopper.OnAnimatorMove"}),
              Journal());
    Journal().clear();
    // The event's script makes the animator drop its runtime data: the
    // rest of that pass leaves the animator alone.
    Frame(0.2f);
    EXPECT_EQ(std::vector<std::string>({"Hopper.Release"}), Journal());
    EXPECT_EQ(0u, scene.animator->GetCallbackGuards());
}

TEST_F(Animator_Pipeline, TheEngineResetDropsEveryAnimatorsBindingsUntilItsNextFrame)
{
    HopScene one = MakeHopScene();
    Frame(0.0f);
    ASSERT_TRUE(one.animator->IsRuntimeDataReady());
    Animator::ResetAllControllerBindings();
    EXPECT_FALSE(one.animator->IsRuntimeDataReady());
    EXPECT_EQ(nullptr, one.animator->GetEvaluationConstant().valueConstant);
    Frame(0.1f);
    EXPECT_TRUE(one.animator->IsRuntimeDataReady());
}
// Animators of one controller whose graphs are prepared on the director's
// jobs; between frames the controller's constant is replaced, first by one
// of the same shape, then by one naming a clip the controller lacks. Each
// graph is rebuilt from the new constant on the main thread before the jobs
// start: it plays on from the new constant, and the refusal of the invalid
// one is logged once per animator, on the main thread.
TEST_F(Animator_Pipeline, AReplacedControllerConstantRebuildsTheGraphsBeforeTheirPreparationJobs)
{
    Sprite* first = MakeSprite("Quadrants");
    Sprite* second = MakeSprite("QuadrantsRed");
    AnimationClip* clip = MakeClip(HopClipDesc(first->GetInstanceID(), second->GetInstanceID()));
    AnimatorController* controller = MakeController(clip, true);
    std::vector<Animator*> animators;
    std::vector<Transform*> sprites;
    for (int i = 0; i < 12; ++i)
    {
        Transform* hopper = MakeNode("Hopper", nullptr, Vector3f(static_cast<float>(i), 0.0f, 0.0f));
        Transform* sprite = MakeNode("HopSprite", hopper);
        AddSpriteRenderer(*sprite, first);
        animators.push_back(AddAnimator(*hopper, controller));
        sprites.push_back(sprite);
    }
    Frame(0.0f);
    Frame(0.1f);
    for (Animator* animator : animators)
    {
        ASSERT_NE(nullptr, animator->GetOwnControllerPlayable());
        ASSERT_TRUE(animator->GetOwnControllerPlayable()->HasNoScriptCallbacks());
    }
    auto replaceConstant = [&](AnimatorController* source) {
        const motari::animation::ControllerConstant* constant = source->GetControllerConstant();
        controller->SetControllerConstant(const_cast<motari::animation::ControllerConstant*>(constant), 0);
        return constant;
    };

    const motari::animation::ControllerConstant* same = replaceConstant(MakeController(clip, true, "Same"));
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.1f);
    for (size_t i = 0; i < animators.size(); ++i)
    {
        EXPECT_EQ(same, animators[i]->GetOwnControllerPlayable()->GetConstant()) << i;
        // The rebuilt state started again at the first of the three frames.
        EXPECT_NEAR(0.6f, sprites[i]->GetLocalPosition().x, 1e-4f) << i;
    }

    ControllerDesc wider;
    wider.name = "Wider";
    ControllerLayerDesc layer;
    layer.states = {ControllerStateDesc{"Play", 1, 1.0f, true, {}}};
    wider.layers = {layer};
    wider.clips = {clip, clip};
    LogCapture log;
    replaceConstant(MakeController(wider));
    Frame(0.1f);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    int refusals = 0;
    for (const LogCapture::Entry& entry : entries)
    {
        if (entry.message.find("you have used is not valid") == std::string::npos)
            continue;
        ++refusals;
        EXPECT_TRUE(entry.isMainThread) << entry.message;
    }
    EXPECT_EQ(static_cast<int>(animators.size()), refusals);
    for (Animator* animator : animators)
        EXPECT_FALSE(animator->GetOwnControllerPlayable()->IsValid());
}

// Pairs of nested animators: the outer one moves its child "Middle" along x,
// the inner one, on "Middle", moves its child "Leaf" along y. Moving
// "Middle" marks its whole subtree changed, "Leaf" too, while the inner
// animator writes "Leaf": both pose writes touch the same change bytes, so
// a nested pair is written by one job, outer first. Every pose lands.
TEST_F(Animator_Pipeline, NestedAnimatorsWriteTheirPosesTogetherAndBothLand)
{
    auto line = [&](const char* name, const char* path, Vector3f to) {
        ClipDesc desc;
        desc.name = name;
        desc.sampleRate = 20.0f;
        desc.stopTime = 1.0f;
        desc.positions.push_back(ClipVectorCurveDesc{path, {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {1.0f, to}}});
        return MakeController(MakeClip(desc), false, name);
    };
    AnimatorController* outerController = line("Across", "Middle", Vector3f(2.0f, 0.0f, 0.0f));
    AnimatorController* innerController = line("Up", "Leaf", Vector3f(0.0f, 4.0f, 0.0f));
    struct Pair
    {
        Transform* middle;
        Transform* leaf;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < 16; ++i)
    {
        Transform* outer = MakeNode("Outer", nullptr, Vector3f(static_cast<float>(i), 0.0f, 0.0f));
        Transform* middle = MakeNode("Middle", outer);
        Transform* leaf = MakeNode("Leaf", middle);
        AddAnimator(*outer, outerController);
        AddAnimator(*middle, innerController);
        pairs.push_back(Pair{middle, leaf});
    }
    Frame(0.0f);
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.1f);
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        EXPECT_NEAR(1.0f, pairs[i].middle->GetLocalPosition().x, 1e-4f) << i;
        EXPECT_NEAR(2.0f, pairs[i].leaf->GetLocalPosition().y, 1e-4f) << i;
        EXPECT_NEAR(static_cast<float>(i) + 1.0f, pairs[i].leaf->GetPosition().x, 1e-4f) << i;
    }
}

}  // namespace
