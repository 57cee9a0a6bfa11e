// The clip playable over clips from the clip test builder: values per type
// (Euler curves, object references through the clip's value table), write
// defaults, the time mapping, binding and rebinding, its own time and time
// state, the duration it refuses, the event times it reports, root motion's
// gravity weight, and trees of clips that allocate nothing but temporaries
// while they evaluate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Clips/Testing/ClipTestSupport.h"
#include "Runtime/Animation/Controller/StateMachineMemory.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/Evaluation/AvatarConstant.h"
#include "Runtime/Animation/Evaluation/Testing/TestSkeletonBuilder.h"
#include "Runtime/Animation/Playables/Testing/PlayableTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace playabletest;

namespace
{
// Curves of the typed clip: position 0-2, quaternion 3-6, Euler 7-9 (order
// 4), scale 10-12, float 13, object-reference key 14.
const std::vector<float> kTypedCurves = {1, 2, 3, 0, 0, 0.6f, 0.8f, 0, 90, 0, 2, 2, 2, 0.25f, 1.0f};

// Quaternions and floats get one slot more than the typed clip has plain curves for. Quaternion 1
// is fed by the Euler curves, and float 1 stays without a curve, so that the handling of an
// unbound value can be checked.
Layout TypedLayout()
{
    Layout layout;
    layout.positions = 1;
    layout.quaternions = 2;
    layout.scales = 1;
    layout.floats = 2;
    layout.integers = 1;
    return layout;
}

// An entry is the index of a value's first curve, and -1 means that the value has no curve of that
// kind. Quaternion 1 therefore has -1 among the quaternions and 7 among the Eulers: it reads
// curves 7 to 9, which are (0, 90, 0), in order 4. Changing the order of kTypedCurves means
// changing these indices too.
CurveMaps TypedMaps()
{
    CurveMaps maps;
    maps.positions = {0};
    maps.quaternions = {3, -1};
    maps.eulers = {-1, 7};
    maps.orders = {0, 4};
    maps.scales = {10};
    maps.floats = {13, -1};
    maps.integers = {14};
    return maps;
}

// Maps the single float of OneFloatLayout to the given curve; passing -1 leaves it unbound.
CurveMaps OneFloat(int16_t curve)
{
    CurveMaps maps;
    maps.floats = {curve};
    return maps;
}

Layout OneFloatLayout()
{
    Layout layout;
    layout.floats = 1;
    return layout;
}

// Starts from the frame of a default PlaybackState, so the fields that the tests do not set hold
// ordinary values. The step that a node sees is time minus previousTime.
FrameInfo Frame(int32_t id, double previous, double time)
{
    PlaybackState state;
    FrameInfo frame = state.frame;
    frame.frameId = id;
    frame.previousTime = previous;
    frame.time = time;
    return frame;
}
}  // namespace

class Animation_ClipPlayable : public cliptest::ClipTest
{
protected:
    // Replaces the scheduler before the test makes any playable, so nothing registered by an
    // earlier test takes part in this one.
    void SetUp() override
    {
        ClipTest::SetUp();
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
    }
    // The fixture's clips go first, while the old scheduler still exists. A new scheduler is then
    // left behind for the tests that follow.
    void TearDown() override
    {
        ClipTest::TearDown();
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
    }

    // A clip whose object-reference table holds the given instance IDs.
    AnimationClip* TypedClip(const std::vector<InstanceID>& references)
    {
        AnimationClip* clip = MakeClip();
        SetConstantCurves(clip, kTypedCurves);
        for (InstanceID id : references)
        {
            // References are appended in the order given, so key k picks references[k]: with {501,
            // 502}, curve 14's value 1.0 picks 502.
            PPtr<Object> reference;
            reference.SetInstanceID(id);
            clip->m_ClipBindingConstant.pptrCurveMapping.push_back(reference);
        }
        return clip;
    }

    // The caller must have called world.BindClip for the clip beforehand, because AllocateMemory
    // looks the clip up in the world's set. SetClip comes before AllocateMemory for the same
    // reason: the binding is made for the clip held at that moment.
    AnimationClipPlayable* BoundNode(TreeWorld& world, AnimationClip* clip)
    {
        AnimationClipPlayable* node = world.Node<AnimationClipPlayable>();
        node->SetClip(clip);
        node->AllocateMemory(world.constant);
        return node;
    }
};

TEST_F(Animation_ClipPlayable, EulerCurvesTurnIntoQuaternionsInEveryRotationOrder)
{
    // The sine and cosine of 45 degrees. A quaternion holds the half angle, so a 90 degree turn
    // gives this number both on its axis and in w.
    const float h = 0.70710677f;
    float q[4];
    // The order's own case: (0, 90, 0) in order 4.
    const float turn[3] = {0.0f, 90.0f, 0.0f};
    EulerToQuaternion(turn, 4, q);
    EXPECT_NEAR(0.0f, q[0], 1e-3f);
    EXPECT_NEAR(h, q[1], 1e-3f);
    EXPECT_NEAR(0.0f, q[2], 1e-3f);
    EXPECT_NEAR(h, q[3], 1e-3f);
    // A turn about one axis is the same in every order.
    for (int32_t axis = 0; axis < 3; ++axis)
        for (int32_t order = 0; order < 6; ++order)
        {
            float degrees[3] = {0.0f, 0.0f, 0.0f};
            degrees[axis] = 90.0f;
            EulerToQuaternion(degrees, order, q);
            // The turning axis should hold h and the other two 0. An order that multiplied the
            // wrong factors would leave something on a second axis.
            for (int32_t k = 0; k < 3; ++k)
                EXPECT_NEAR(k == axis ? h : 0.0f, q[k], 1e-3f) << "axis " << axis << " order " << order;
            EXPECT_NEAR(h, q[3], 1e-3f) << "axis " << axis << " order " << order;
        }
    // Two axes: still a unit quaternion, within the polynomial's error.
    const float both[3] = {30.0f, 45.0f, 60.0f};
    for (int32_t order = 0; order < 6; ++order)
    {
        EulerToQuaternion(both, order, q);
        // The tolerance is wider than for single components because the squared length adds up the
        // approximation errors of the sines and cosines of three angles.
        EXPECT_NEAR(1.0f, q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 4e-3f) << order;
    }
}

TEST_F(Animation_ClipPlayable, ValuesComeFromTheClipPerTypeAndUnboundValuesFollowWriteDefaults)
{
    struct Case
    {
        const char* name;
        bool writeDefaults;
        bool layerValues;
        float unboundFloat;
        uint8_t unboundWritten;
    };
    // Write defaults: the default, not written. Without: the layer's value
    // (or the default at the root), counted as written.
    const Case cases[] = {
        {"write defaults", true, true, 6.0f, 0},
        {"keep the layer's values", false, true, 42.0f, 1},
        {"keep, at the root", false, false, 6.0f, 1},
    };
    for (const Case& c : cases)
    {
        TreeWorld world(TypedLayout(), 1);
        // The default (6) and the layer's value (42) differ from each other and from the clip's
        // 0.25, so the number found in float 1 tells which source it came from.
        world.defaults->m_FloatValues[1] = 6.0f;
        ValueArray* layer = CreateValueArray(*world.layout, world.allocator);
        layer->m_FloatValues[1] = 42.0f;
        AnimationClip* clip = TypedClip({501, 502});
        world.BindClip(0, clip, TypedMaps());
        AnimationClipPlayable* node = BoundNode(world, clip);
        // Set after binding, which shows that the setting is read while evaluating and needs no
        // new AllocateMemory.
        node->SetWriteDefaults(c.writeDefaults);
        ASSERT_NE(nullptr, node->GetClipConstant()) << c.name;
        EvaluationInput input;
        // A null layerValues stands for a node at the root, where there is no layer to take values
        // from.
        input.layerValues = c.layerValues ? layer : nullptr;
        EXPECT_TRUE(world.Evaluate(node, input)) << c.name;  // foot IK is on by default

        const ValueArray& out = *world.output->values;
        const ValueArrayMask& mask = *world.output->mask;
        // The expected numbers follow the curve indices: position z is curve 2 (3), quaternion w
        // is curve 6 (0.8), scale y is curve 11 (2) and float 0 is curve 13 (0.25).
        EXPECT_EQ(3.0f, out.m_PositionValues[0].z) << c.name;
        EXPECT_EQ(0.8f, out.m_QuaternionValues[0].w) << c.name;
        // Quaternion 1 has no quaternion curves, so these two components can come only from the
        // Euler conversion of (0, 90, 0).
        EXPECT_NEAR(0.70710677f, out.m_QuaternionValues[1].y, 1e-3f) << c.name;
        EXPECT_NEAR(0.70710677f, out.m_QuaternionValues[1].w, 1e-3f) << c.name;
        EXPECT_EQ(2.0f, out.m_ScaleValues[0].y) << c.name;
        EXPECT_EQ(0.25f, out.m_FloatValues[0]) << c.name;
        EXPECT_EQ(502, out.m_IntValues[0]) << c.name;
        for (uint8_t written : {mask.m_PositionValues[0], mask.m_QuaternionValues[0], mask.m_QuaternionValues[1],
                                mask.m_ScaleValues[0], mask.m_FloatValues[0], mask.m_IntValues[0]})
            EXPECT_EQ(1, written) << c.name;
        EXPECT_EQ(c.unboundFloat, out.m_FloatValues[1]) << c.name;
        EXPECT_EQ(c.unboundWritten, mask.m_FloatValues[1]) << c.name;
        // The array came from world.allocator and must go back to it before the world ends with
        // this pass of the loop.
        DestroyValueArray(layer, world.allocator);
    }
}

TEST_F(Animation_ClipPlayable, ASpriteReferenceCurveReadsTheValueTableOnlyInsideIt)
{
    // The sprite renderer's "m_Sprite" is an integer value: the curve's key
    // picks an entry of the clip's reference table.
    struct Case
    {
        float key;
        uint8_t written;
        int32_t sprite;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The table has two entries, so keys from 0 up to but not including 2 are usable. The others
    // would index outside the table or, being NaN, infinite or 1e20, have no int32 value;
    // converting such a float to an integer is undefined in C++, so the range has to be tested on
    // the float itself.
    const Case cases[] = {
        {0.0f, 1, 701}, {1.0f, 1, 702}, {1.9f, 1, 702},  // truncated
        {2.0f, 0, 0},   {-1.0f, 0, 0},  {nan, 0, 0},     {inf, 0, 0}, {1e20f, 0, 0},
    };
    TreeWorld world(TypedLayout(), 1);
    AnimationClip* clip = TypedClip({701, 702});
    world.BindClip(0, clip, TypedMaps());
    AnimationClipPlayable* node = BoundNode(world, clip);
    // Points into the built clip's constant curve data. Changing a key here takes effect at the
    // next evaluation without building or binding the clip again.
    float* keys = const_cast<float*>(clip->ValidMuscleClip()->m_Clip->m_ConstantClip.data.begin());
    for (const Case& c : cases)
    {
        keys[14] = c.key;
        // Cleared for each case; otherwise the sprite of an earlier case could remain in the
        // output and hide whether this key was refused.
        world.output->values->m_IntValues[0] = 0;
        world.Evaluate(node);
        EXPECT_EQ(c.written, world.output->mask->m_IntValues[0]) << c.key;
        EXPECT_EQ(c.sprite, world.output->values->m_IntValues[0]) << c.key;
    }
}

TEST_F(Animation_ClipPlayable, TheClipTimeFollowsTheNodesTimeOverTheClipsLength)
{
    struct Case
    {
        const char* name;
        float stopTime;
        bool loop;
        double time;
        float value;  // the curve is the clip time itself
    };
    // With slope 1 and offset 0 the sampled value equals the clip time. The looping row wraps
    // twice: 5 s in a clip of 2 s is 5 - 2 * 2 = 1. The NaN row guards the wrap itself, since a
    // division by such a length would otherwise carry NaN into the output.
    const Case cases[] = {
        {"inside the clip", 10.0f, false, 4.0, 4.0f},
        {"clamped at the end", 10.0f, false, 12.0, 10.0f},
        {"a clip of length 0 samples its start", 0.0f, false, 4.0, 0.0f},
        {"looping", 2.0f, true, 5.0, 1.0f},
        {"a corrupt length samples the start", std::numeric_limits<float>::quiet_NaN(), true, 4.0, 0.0f},
    };
    for (const Case& c : cases)
    {
        TreeWorld world(OneFloatLayout(), 1);
        AnimationClip* clip = MakeClip();
        SetLinearCurves(clip, {1.0f}, {0.0f}, c.stopTime, c.loop);
        world.BindClip(0, clip, OneFloat(0));
        AnimationClipPlayable* node = BoundNode(world, clip);
        // SetTime after binding is enough: the node's time is mapped to the clip's time at each
        // evaluation.
        node->SetTime(c.time);
        world.Evaluate(node);
        EXPECT_NEAR(c.value, world.output->values->m_FloatValues[0], 1e-4f) << c.name;
    }
}

TEST_F(Animation_ClipPlayable, ANodeBindsTheFirstEntryOfItsClipAndRebindsWhenItsClipIsReplaced)
{
    TreeWorld world(OneFloatLayout(), 3);
    AnimationClip* first = MakeClip();
    AnimationClip* second = MakeClip();
    AnimationClip* unbuilt = MakeClip();
    SetConstantCurves(first, {1.0f});
    // Curve 0 is 0 and curve 1 is 2, so the value shows which map was used. Entry 1 reads curve 1
    // and gives 2; the later entry for the same clip would read curve 0 and give 0.
    SetConstantCurves(second, {0.0f, 2.0f});
    world.BindClip(0, first, OneFloat(0));
    world.BindClip(1, second, OneFloat(1));
    world.BindClip(2, second, OneFloat(0));  // a later entry of the same clip is not taken

    AnimationClipPlayable* node = BoundNode(world, first);
    world.Evaluate(node);
    EXPECT_EQ(1.0f, world.output->values->m_FloatValues[0]);
    EXPECT_EQ(&world.set->clips[0].maps, node->GetClipBindings());

    node->SetClip(second);
    // AllocateMemory is called on a node that is already allocated. It has to notice that the clip
    // differs from the bound one and replace the binding; keeping the old one would go on sampling
    // the first clip with the first clip's map.
    node->AllocateMemory(world.constant);
    EXPECT_EQ(second->ValidMuscleClip(), node->GetClipConstant());
    EXPECT_EQ(&world.set->clips[1].maps, node->GetClipBindings());
    world.Evaluate(node);
    EXPECT_EQ(2.0f, world.output->values->m_FloatValues[0]);

    // A clip without an entry (or without a built clip) leaves the node
    // unbound but allocated; it writes nothing under write defaults.
    node->SetClip(unbuilt);
    node->AllocateMemory(world.constant);
    EXPECT_TRUE(node->IsMemoryAllocated());
    EXPECT_EQ(nullptr, node->GetClipConstant());
    // The mask is set to 1 beforehand so that a 0 afterwards proves that the evaluation cleared
    // it, and did not merely leave it alone.
    FillValueArrayMask(*world.output->mask, 1);
    world.Evaluate(node);
    EXPECT_EQ(0, world.output->mask->m_FloatValues[0]);

    // Without a clip the sampling state goes too.
    node->SetClip(first);
    // Binds a real clip again first, so the step to a null clip has a binding and a sampling state
    // to release.
    node->AllocateMemory(world.constant);
    ASSERT_NE(nullptr, node->GetClipConstant());
    node->SetClip(nullptr);
    node->AllocateMemory(world.constant);
    EXPECT_EQ(nullptr, node->GetClipConstant());
}

TEST_F(Animation_ClipPlayable, TheDurationIsTheClipsLengthAndCannotBeSet)
{
    TreeWorld world(OneFloatLayout(), 0);
    AnimationClip* clip = MakeClip();
    SetConstantCurves(clip, {1.0f}, 1.5f);
    AnimationClipPlayable* node = world.Node<AnimationClipPlayable>();
    // Without a clip the duration reads as 0; it follows the clip as soon as SetClip is called,
    // with no allocation or frame in between.
    EXPECT_EQ(0.0, node->GetDuration());
    node->SetClip(clip);
    EXPECT_EQ(1.5, node->GetDuration());
    // Capturing starts just before the refused call, so the count of one entry covers that call
    // alone.
    LogCapture log;
    node->SetDuration(3.0);
    EXPECT_EQ(1.5, node->GetDuration());
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip",
              log.Entries()[0].message);
    EXPECT_EQ(LogType_Warning, log.Entries()[0].type);
}

TEST_F(Animation_ClipPlayable, PrepareFrameAdvancesOncePerFrameWhilePlayingAndMovesTheTimeState)
{
    struct Step
    {
        const char* name;
        int32_t frameId;
        double previous, time;
        bool paused;
        float expectedTime;
        int32_t timeState;
        uint32_t timeFlags;
    };
    // The rows run in order on one node, each starting from the state left by the row before. The
    // time state goes from 0 to 1 on the first step that is not zero, and to 2 on the next. The
    // repeated frame 2 carries a step of 0.2 that must be ignored, and the last row adds 0.1 * 2
    // to 0.2, giving 0.4.
    const Step steps[] = {
        {"a frame that does not move", 1, 0.0, 0.0, false, 0.0f, 0, kClipTimeNone},
        {"the first frame that moves", 2, 0.0, 0.1, false, 0.1f, 1, kClipTimeStateEnter},
        {"the same frame again", 2, 0.1, 0.3, false, 0.1f, 1, kClipTimeStateEnter},
        {"the next frame", 3, 0.1, 0.2, false, 0.2f, 2, kClipTimeNone},
        {"paused", 4, 0.2, 0.3, true, 0.2f, 2, kClipTimeNone},
        {"playing again, at time scale 2", 5, 0.3, 0.4, false, 0.4f, 2, kClipTimeNone},
    };
    TreeWorld world(OneFloatLayout(), 0);
    AnimationClipPlayable* node = world.Node<AnimationClipPlayable>();
    for (const Step& step : steps)
    {
        // Set before PrepareFrame because that call decides by the play state whether to advance.
        // The time lost while paused is not caught up: the node adds the frame's step and does not
        // copy the frame's absolute time.
        node->SetPlayState(step.paused ? kPlayStatePaused : kPlayStatePlaying);
        if (step.frameId == 5)
            node->SetTimeScale(2.0f);
        node->PrepareFrame(Frame(step.frameId, step.previous, step.time));
        EXPECT_NEAR(step.expectedTime, node->GetTime(), 1e-6) << step.name;
        EXPECT_EQ(step.timeState, node->GetTimeState()) << step.name;
        EXPECT_EQ(step.timeFlags, node->GetTimeFlags()) << step.name;
    }
}

TEST_F(Animation_ClipPlayable, EventTimesPullTheFirstFrameBackAndStopAtTheEndOfTheTransitionOut)
{
    struct Case
    {
        const char* name;
        bool loop;
        float previous, time;
        uint32_t flags;
        bool fixedTransition;
        float transitionDuration;
        float weight;
        bool reported;
        float expectedPrevious, expectedTime;
    };
    // The clip is 1 s long and the transition starts at 0.75, so the last time that may report is
    // 0.75 plus the duration: 1.0 for 0.25 and 0.85 for 0.1. Times past that end are cut back to
    // it, which makes previous and current equal in the fourth row. A weight of 0 silences the
    // clip unless a state message such as enter is set.
    const Case cases[] = {
        // An event exactly at the start fires on the first moving frame.
        {"starting at exactly 0", false, 0.0f, 0.1f, kClipTimeStateEnter, false, 0.0f, 1.0f, true, -0.000001f, 0.1f},
        // Across the loop the time counts on: 0.9 to 1.1.
        {"across the loop", true, 0.9f, 1.1f, kClipTimeNone, false, 0.0f, 1.0f, true, 0.9f, 1.1f},
        // Left at 0.75 over 0.25 of the clip: nothing past 1.0.
        {"leaving by a transition", true, 0.9f, 1.1f, kClipTimeStateExit, false, 0.25f, 1.0f, true, 0.9f, 1.0f},
        {"both times past the transition", true, 0.9f, 1.1f, kClipTimeStateExit, false, 0.1f, 1.0f, true, 0.85f, 0.85f},
        {"a transition of fixed 0.1 seconds", true, 0.8f, 0.95f, kClipTimeStateExit, true, 0.1f, 1.0f, true, 0.8f, 0.85f},
        {"weight 0 without a state message", true, 0.2f, 0.3f, kClipTimeNone, false, 0.0f, 0.0f, false, 0.0f, 0.0f},
        {"weight 0 on entering", true, 0.2f, 0.3f, kClipTimeStateEnter, false, 0.0f, 0.0f, true, 0.2f - 0.000001f, 0.3f},
    };
    for (const Case& c : cases)
    {
        TreeWorld world(OneFloatLayout(), 1);
        AnimationClip* clip = MakeClip();
        SetConstantCurves(clip, {1.0f}, 1.0f, c.loop);
        // One event is needed, since a clip without events reports nothing whatever its times are.
        clip->m_Events.push_back(AnimationEvent());
        world.BindClip(0, clip, OneFloat(0));
        AnimationClipPlayable* node = BoundNode(world, clip);
        StateMachineMemory memory;
        memory.m_TransitionStartTime = 0.75f;
        memory.m_TransitionDuration = c.transitionDuration;
        memory.m_FixedTransition = c.fixedTransition;
        node->SetStateMachineMemory(&memory);
        // With a speed multiplier of 1 and a length of 1 s, the fixed duration of 0.1 s is also
        // 0.1 of the clip.
        node->GetStateInfo().m_SpeedMultiplier = 1.0f;
        // Two calls are needed: SetTime moves the current time into the previous time, so the
        // first call supplies c.previous and the second c.time.
        node->SetTime(c.previous);
        node->SetTime(c.time);
        // State 2 marks a time that has already moved; in state 0 the node would report nothing.
        // The flags are set by hand because PrepareFrame is not run here.
        node->SetTimeState(2);
        node->SetTimeFlags(c.flags);

        dynamic_array<ClipEventInfo> events(kMemTempAlloc);
        node->CollectClipEventInfo(events, c.weight);
        ASSERT_EQ(c.reported ? 1u : 0u, events.size()) << c.name;
        if (!c.reported)
            continue;
        // The pull back at the start is 0.000001, so the tolerance must be smaller than that or a
        // time that was not pulled back would pass as well.
        EXPECT_NEAR(c.expectedPrevious, events[0].previousTime, 1e-7f) << c.name;
        EXPECT_NEAR(c.expectedTime, events[0].time, 1e-6f) << c.name;
        EXPECT_EQ(clip, events[0].clip) << c.name;
        EXPECT_EQ(clip->GetInstanceID(), events[0].clipInstanceID) << c.name;
        EXPECT_EQ(c.weight, events[0].weight) << c.name;
    }
}

TEST_F(Animation_ClipPlayable, NothingIsReportedBeforeTheTimeMovesOrForAClipWithoutEvents)
{
    TreeWorld world(OneFloatLayout(), 1);
    AnimationClip* clip = MakeClip();
    SetConstantCurves(clip, {1.0f});
    world.BindClip(0, clip, OneFloat(0));
    AnimationClipPlayable* node = BoundNode(world, clip);
    node->SetTime(0.5);
    dynamic_array<ClipEventInfo> events(kMemTempAlloc);
    // The time counts as moved here, which leaves the missing events as the one reason for
    // silence. The next step swaps the two conditions.
    node->SetTimeState(2);
    node->CollectClipEventInfo(events, 1.0f);  // no events
    clip->m_Events.push_back(AnimationEvent());
    node->SetTimeState(0);
    node->CollectClipEventInfo(events, 1.0f);  // the time never moved
    EXPECT_EQ(0u, events.size());
    // Through a layer mixer only inputs of positive weight report.
    AnimationLayerMixerPlayable* layers = world.Node<AnimationLayerMixerPlayable>();
    // With an input weight of 0 the product 1.0 * 0 is not above 0, so the layer mixer does not
    // ask the clip at all. At 0.5 the clip gets 1.0 * 0.5 and reports that weight.
    TreeWorld::Input(layers, node, 0.0f);
    node->SetTimeState(2);
    layers->CollectClipEventInfo(events, 1.0f);
    EXPECT_EQ(0u, events.size());
    layers->SetInputWeight(0, 0.5f);
    layers->CollectClipEventInfo(events, 1.0f);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(0.5f, events[0].weight);
}

TEST_F(Animation_ClipPlayable, GravityWeightComesFromItsValueOrTheRootMotionSetup)
{
    struct Case
    {
        const char* name;
        bool gravityCurve;
        float expected;
    };
    const Case cases[] = {{"from its value", true, 0.25f}, {"generic without a root-motion bone", false, 1.0f}};
    for (const Case& c : cases)
    {
        // The last argument asks for root motion, without which the output state has no record to
        // hold the gravity weight.
        TreeWorld world(OneFloatLayout(), 1, true);
        // Index 0 names float value 0, which the clip drives with 0.25. With -1 there is no such
        // value, and the world has no avatar with a root-motion bone, so the weight falls back to
        // 1.
        world.constant.gravityWeightIndex = c.gravityCurve ? 0 : -1;
        AnimationClip* clip = MakeClip();
        SetConstantCurves(clip, {0.25f});
        world.BindClip(0, clip, OneFloat(c.gravityCurve ? 0 : -1));
        AnimationClipPlayable* node = BoundNode(world, clip);
        world.Evaluate(node);
        EXPECT_EQ(c.expected, world.output->rootMotion->gravityWeight) << c.name;
    }
}

TEST_F(Animation_ClipPlayable, AnAdditiveClipWritesItsDifferenceFromTheStart)
{
    TreeWorld world(OneFloatLayout(), 1);
    AnimationClip* clip = MakeClip();
    // One curve, 3 + t, with its start and stop values.
    {
        evaltest::ClipDescription description;
        // One cubic segment from time 0 with the coefficients 0, 0, 1, 3, which is 3 + t.
        evaltest::StreamFrame frame{0.0f, {evaltest::StreamKey{0, 0.0f, 0.0f, 1.0f, 3.0f}}};
        description.streamWords = evaltest::StreamWords({frame});
        description.streamedCurves = 1;
        description.stopTime = 10.0f;
        // The start (3) and stop (13) values of the curve over its 10 s. The additive evaluation
        // subtracts the start: at time 4 the curve gives 7, and 7 - 3 = 4.
        description.deltas = {ValueDelta{3.0f, 13.0f}};
        clip->SetMuscleClip(evaltest::BuildClip(clip->GetBlobAllocator(), description), 4096);
    }
    world.BindClip(0, clip, OneFloat(0));
    AnimationClipPlayable* node = BoundNode(world, clip);
    node->SetTime(4.0);
    EvaluationInput input;
    world.Evaluate(node, input);
    EXPECT_NEAR(7.0f, world.output->values->m_FloatValues[0], 1e-5f);
    input.additive = true;
    world.Evaluate(node, input);
    EXPECT_NEAR(4.0f, world.output->values->m_FloatValues[0], 1e-5f);
}

TEST_F(Animation_ClipPlayable, ATreeOfClipsAllocatesNothingButTemporariesWhileItEvaluates)
{
    TreeWorld world(TypedLayout(), 4);
    AnimationLayerMixerPlayable* layers = world.Node<AnimationLayerMixerPlayable>();
    for (int32_t layer = 0; layer < 2; ++layer)
    {
        AnimationMixerPlayable* mixer = world.Node<AnimationMixerPlayable>();
        // The second layer gets 0.5 and becomes additive below, so the tree exercises both kinds
        // of layer and plain mixing beneath them.
        TreeWorld::Input(layers, mixer, layer == 0 ? 1.0f : 0.5f);
        for (int32_t k = 0; k < 2; ++k)
        {
            AnimationClip* clip = TypedClip({801, 802});
            const uint32_t entry = static_cast<uint32_t>(layer * 2 + k);
            world.BindClip(entry, clip, TypedMaps());
            AnimationClipPlayable* node = world.Node<AnimationClipPlayable>();
            node->SetClip(clip);
            // The two clips of a mixer stand at different times, 0.25 and 0.5. Their curves are
            // constant, so the blended value is the same.
            node->SetTime(0.25 * (k + 1));
            TreeWorld::Input(mixer, node, 0.5f);
        }
    }
    layers->GetLayerInfo(1).additive = true;
    // Runs after the links are made, because the layer mixer makes one output state for each input
    // it has at this point.
    world.AllocateTree(layers);
    // One evaluation before counting keeps allocations that happen on first use, such as
    // function-local statics, out of the measured frames.
    world.Evaluate(layers);

    const uint64_t before = GetThreadAllocationCount();
    const uint64_t temporariesBefore = GetEvaluationTempAllocationCount();
    for (int frame = 0; frame < 3; ++frame)
        world.Evaluate(layers);
    const uint64_t allocations = GetThreadAllocationCount() - before;
    const uint64_t temporaries = GetEvaluationTempAllocationCount() - temporariesBefore;
    EXPECT_GT(temporaries, 0u);
    // Equal counts mean that the thread's allocations during the three frames were the blocks of
    // the evaluation's temporary allocators. The check above it makes sure that the comparison is
    // not 0 with 0.
    EXPECT_EQ(temporaries, allocations);
    // The additive layer adds nothing: its clips do not move from their start.
    EXPECT_NEAR(0.25f, world.output->values->m_FloatValues[0], 1e-6f);
}

TEST_F(Animation_ClipPlayable, ALoopBlendedClipCarriesItsStartToStopChangeOverEveryCycle)
{
    struct Case
    {
        const char* name;
        bool loopBlend;
        double time;
        float value;
    };
    // The curve is 10 t over a 1 s loop, starting at 0 and stopping at 2.
    const Case cases[] = {
        {"first cycle", true, 0.5, 5.0f},
        {"second cycle", true, 1.5, 7.0f},
        {"third cycle", true, 2.25, 6.5f},
        {"without loop blend", false, 2.25, 2.5f},
    };
    for (const Case& c : cases)
    {
        TreeWorld world(OneFloatLayout(), 1);
        AnimationClip* clip = MakeClip();
        evaltest::ClipDescription description;
        evaltest::StreamFrame frame{0.0f, {evaltest::StreamKey{0, 0.0f, 0.0f, 10.0f, 0.0f}}};
        description.streamWords = evaltest::StreamWords({frame});
        description.streamedCurves = 1;
        description.stopTime = 1.0f;
        description.loopTime = true;
        description.deltas = {ValueDelta{0.0f, 2.0f}};
        ClipMuscleConstant* muscle = evaltest::BuildClip(clip->GetBlobAllocator(), description);
        // Set on the built muscle clip before SetMuscleClip hands it to the clip, so the node
        // binds to the final setting.
        muscle->m_LoopBlend = c.loopBlend;
        clip->SetMuscleClip(muscle, 4096);
        world.BindClip(0, clip, OneFloat(0));
        AnimationClipPlayable* node = BoundNode(world, clip);
        node->SetTime(c.time);
        world.Evaluate(node);
        EXPECT_NEAR(c.value, world.output->values->m_FloatValues[0], 1e-4f) << c.name;
    }
}

TEST_F(Animation_ClipPlayable, GenericRootMotionIsTakenOutOfTheRootMotionBone)
{
    // Avatar: root 0 with the root-motion bone 1 below it; the bone's
    // position is value 0, and the clip's root curves follow the same three
    // curves.
    evaltest::SkeletonBlock avatarSkeleton({-1, 0});
    // The chain has the same two bones as the avatar, so chain and avatar indices agree.
    evaltest::SkeletonBlock chain({-1, 0});
    for (uint32_t i = 0; i < 2; ++i)
        avatarSkeleton.pose().xforms.Get()[i] = IdentityXform();
    motari::memory::MotariAllocator allocator(kMemAnimation);
    AvatarConstant* avatar = CreateAvatarConstant(&avatarSkeleton.skeleton(), &avatarSkeleton.pose(),
                                                  &avatarSkeleton.pose(), nullptr, &chain.skeleton(), 1,
                                                  IdentityXform(), allocator);
    ASSERT_EQ(1, avatar->m_RootMotionBoneIndex);
    // Bone 0 has no values. Bone 1 takes its position from value 0 and has -1 for the other two,
    // so there is no rotation or scale to correct.
    const SkeletonTQSMap map[2] = {SkeletonTQSMap(), SkeletonTQSMap{0, -1, -1}};

    Layout layout;
    layout.positions = 1;
    TreeWorld world(layout, 1, true);
    world.constant.avatar = avatar;
    world.constant.skeletonValueMap = map;
    AnimationClip* clip = MakeClip();
    evaltest::ClipDescription description;
    description.constants = {1.0f, 0.9f, 5.0f};
    // The slots point at curves 0 to 2, the same ones that the position map reads. Bone and root
    // motion therefore start from equal numbers, and what is left in the bone can be compared with
    // what was taken out.
    description.slots = {{7, 0}, {8, 1}, {9, 2}};
    clip->SetMuscleClip(evaltest::BuildClip(clip->GetBlobAllocator(), description), 4096);
    CurveMaps maps;
    maps.positions = {0};
    world.BindClip(0, clip, maps);
    AnimationClipPlayable* node = BoundNode(world, clip);
    node->SetTime(0.5);
    world.Evaluate(node);

    const RootMotionOutput& motion = *world.output->rootMotion;
    // The checks below subtract the motion component by component, which is right only while the
    // motion has no rotation.
    ASSERT_NEAR(1.0f, motion.motionX.q.w, 1e-5f);  // no turn
    // Guards against an empty pass: with a motion of zero the bone would equal its raw curves and
    // the subtractions would prove nothing.
    ASSERT_GT(std::fabs(motion.motionX.t.x) + std::fabs(motion.motionX.t.z), 0.5f);
    const motari::math::float3& bone = world.output->values->m_PositionValues[0];
    // Bone and motion together must give the clip's position, 1.0, 0.9 and 5.0. If the motion
    // stayed in the bone as well, it would be applied twice.
    EXPECT_NEAR(1.0f - motion.motionX.t.x, bone.x, 1e-5f);
    EXPECT_NEAR(0.9f - motion.motionX.t.y, bone.y, 1e-5f);
    EXPECT_NEAR(5.0f - motion.motionX.t.z, bone.z, 1e-5f);
    // Generic with a root-motion bone: the gravity weight follows the clip's
    // loop-blend Y setting (off).
    EXPECT_EQ(0.0f, motion.gravityWeight);
    DestroyAvatarConstant(avatar, allocator);
}
