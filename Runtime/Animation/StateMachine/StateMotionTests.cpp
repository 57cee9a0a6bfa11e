// Motion sets over real clips and a graph of real mixer, clip and pose
// playables wired as a controller wires them: state time, duration and
// speed from the parameters, leaf weights and clip settings in the clip
// playables, synced-layer timing, the pose input of a state that plays no
// clip, clip binding with replacements, message bits, and the rewiring of
// interrupted and finished transitions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Runtime/Animation/Clips/Testing/ClipTestSupport.h"
#include "Runtime/Animation/Controller/ClipBindingSet.h"
#include "Runtime/Animation/Controller/Testing/ControllerTestBuilder.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Playables/Testing/PlayableTestSupport.h"
#include "Runtime/Animation/StateMachine/BlendTree.h"
#include "Runtime/Animation/StateMachine/StateMotion.h"
#include "Runtime/Animation/StateMachine/Testing/StateMachineTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"

using namespace motari;
using namespace motari::animation;
using controllertest::ControllerBuilder;
using statemachinetest::StateMachineGraph;

namespace
{
// None of these may be 0, since parameter ID 0 is read as no parameter.
enum : uint32_t
{
    kMotionBlend = 0x61,
    kMotionRate = 0x62,
    kMotionCycle = 0x63,
    kMotionMirror = 0x64,
    kMotionOther = 0x65,
};

// Per motion set the state-machine mixer's state playable (0 current).
Playable* StateOf(StateMachineGraph& graph, uint32_t motionSet, int32_t port)
{
    return graph.mixers[motionSet]->GetInput(port);
}
}  // namespace

// Clips of 2, 4 and 1 seconds; parameters: three floats (blend, rate,
// cycle, a fourth unused) and a bool (mirror).
class Animation_StateMotion : public cliptest::ClipTest
{
protected:
    void SetUp() override
    {
        ClipTest::SetUp();
        // A new scheduler for each test, so nothing an earlier test left in it reaches this one.
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
        // The lengths differ, so a clip in the wrong slot changes the expected times.
        const float lengths[] = {2.0f, 4.0f, 1.0f};
        for (int c = 0; c < 3; ++c)
        {
            clipObjects[c] = MakeClip();
            playabletest::SetConstantCurves(clipObjects[c], {0.0f}, lengths[c]);
            clips[c].clip = clipObjects[c];
        }
        values = b.New<ValueArrayConstant>();
        // The last number of an entry is its place in the array of its own type, which is why the
        // blend float and the mirror bool both have 0.
        b.Fill(values->m_ValueArray,
               {ValueConstant{kMotionBlend, 0, kFloatType, 0}, ValueConstant{kMotionRate, 0, kFloatType, 1},
                ValueConstant{kMotionCycle, 0, kFloatType, 2}, ValueConstant{kMotionMirror, 0, kBoolType, 0},
                ValueConstant{kMotionOther, 0, kFloatType, 3}});
        parameters = b.New<ValueArray>();
        // The rate starts at 1 and the others at 0. The fourth float stays 0, which the direct
        // tree relies on.
        b.Fill(parameters->m_FloatValues, {0.0f, 1.0f, 0.0f, 0.0f});
        b.Fill(parameters->m_BoolValues, {false});
        machine = b.New<StateMachineConstant>();
        // The input points at the fixture's own arrays, so a test changes clips, parameters or
        // timing there and the next evaluation sees it.
        input.clips = clips;
        input.clipCount = 3;
        input.values = parameters;
        input.motionSetTimingWeights = timing;
        // The request is all zero, stateID included, but the memory starts with m_ActiveGotoState
        // false, so time advances in the ordinary way.
        input.gotoState = &gotoState;
        // With 1 the running message is the enter code, until a test sets another value.
        input.firstEvaluation = 1;
    }

    void TearDown() override
    {
        // These three calls ignore null, so the teardown also works when Build stopped early or
        // never ran.
        DestroyStateMachineWorkspace(workspace, allocator);
        DestroyStateMachineMemory(memory, allocator);
        DestroyStateMachineOutput(output, allocator);
        // The output, which points into the graph, is gone by now.
        graph.reset();
        ClipTest::TearDown();
        // Leaves a fresh scheduler, rather than none, for whatever runs next.
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
    }

    // A leaf-only or 1D tree: leaves (clip, factor) under a root blended by
    // kMotionBlend at thresholds 0, 1, ...; a single leaf stands alone.
    BlendTreeConstant* Tree(const std::vector<std::pair<uint32_t, float>>& leaves, uint32_t type = kBlendTree1D)
    {
        BlendTreeConstant* tree = b.New<BlendTreeConstant>();
        // A lone leaf is node 0 itself: no blend parameter is read and its weight is 1.
        if (leaves.size() == 1)
        {
            b.Records(tree->m_NodeArray, 1);
            controllertest::SetLeaf(*tree->m_NodeArray[0].Get(), b, leaves[0].first, leaves[0].second);
            return tree;
        }
        // Node 0 is the root and leaf i is node i + 1, so two leaves make three nodes.
        const uint32_t count = static_cast<uint32_t>(leaves.size());
        b.Records(tree->m_NodeArray, count + 1);
        BlendTreeNodeConstant* root = tree->m_NodeArray[0].Get();
        root->m_BlendType = type;
        root->m_BlendEventID = kMotionBlend;
        uint32_t* children = b.Storage(root->m_ChildIndices, count);
        // The data of all three blend kinds is filled whatever the type, so one builder serves 1D
        // and direct trees.
        root->m_Blend1dData.Set(b.New<Blend1dDataConstant>());
        float* thresholds = b.Storage(root->m_Blend1dData->m_ChildThresholdArray, count);
        root->m_Blend2dData.Set(b.New<Blend2dDataConstant>());
        root->m_BlendDirectData.Set(b.New<BlendDirectDataConstant>());
        uint32_t* direct = b.Storage(root->m_BlendDirectData->m_ChildBlendEventIDArray, count);
        for (uint32_t i = 0; i < count; ++i)
        {
            children[i] = i + 1;
            thresholds[i] = static_cast<float>(i);
            // Every child of a direct tree reads kMotionOther, which is 0 in this fixture, so such
            // a tree weighs none of its leaves.
            direct[i] = kMotionOther;
            controllertest::SetLeaf(*tree->m_NodeArray[i + 1].Get(), b, leaves[i].first, leaves[i].second);
        }
        return tree;
    }

    // The state machine's state s gets the trees, one per motion set (null:
    // no tree in that set).
    StateConstant* State(const std::vector<BlendTreeConstant*>& trees)
    {
        // Speed, foot IK and write defaults stay as a new StateConstant has them; the tests count
        // on a speed of 1 and on both flags being set.
        StateConstant* state = b.New<StateConstant>();
        state->m_NameID = 0x701;
        state->m_PathID = 0x702;
        state->m_FullPathID = 0x703;
        state->m_TagID = 0x704;
        state->m_Loop = true;
        int32_t* indexes = b.Storage(state->m_BlendTreeConstantIndexArray, static_cast<uint32_t>(trees.size()));
        // The tree array gets room only for trees that exist. Given two trees and a null, the
        // indexes become 0, 1, -1 and the array holds two.
        uint32_t used = 0;
        for (BlendTreeConstant* tree : trees)
            used += tree != nullptr ? 1 : 0;
        OffsetPtr<BlendTreeConstant>* slots = b.Storage(state->m_BlendTreeConstantArray, used);
        uint32_t next = 0;
        for (size_t m = 0; m < trees.size(); ++m)
        {
            indexes[m] = trees[m] != nullptr ? static_cast<int32_t>(next) : -1;
            if (trees[m] != nullptr)
                slots[next++].Set(trees[m]);
        }
        return state;
    }

    // The machine of the given states, its records and its graph.
    void Build(const std::vector<StateConstant*>& states, uint32_t motionSets)
    {
        // The constant has to be complete before the capacity and the records are derived from it.
        machine->m_MotionSetCount = motionSets;
        OffsetPtr<StateConstant>* slots = b.Storage(machine->m_StateConstantArray, static_cast<uint32_t>(states.size()));
        for (size_t s = 0; s < states.size(); ++s)
            slots[s].Set(states[s]);
        // The capacity is a node count and not a leaf count: a tree of two leaves gives 3, so a
        // state playable has clip slots 0 to 2 and the pose at input 3.
        const uint32_t capacity = GetStateMachineLeafCapacity(*machine);
        memory = CreateStateMachineMemory(*machine, allocator);
        output = CreateStateMachineOutput(allocator);
        workspace = CreateStateMachineWorkspace(*machine, capacity, values, nullptr, allocator);
        // A failed assertion leaves only Build, before the graph is made; the calling test is not
        // stopped by it.
        ASSERT_TRUE(memory != nullptr && output != nullptr && workspace != nullptr);
        graph.reset(new StateMachineGraph(motionSets, capacity));
        // The output borrows the playables; the graph keeps them and has to outlive their use.
        output->stateMachinePlayables = &graph->playables;
    }

    // Binds the current state's clips and advances it.
    int32_t Advance(const StateConstant& state, bool current = true)
    {
        // Starting from none lets the evaluation fill the message in, so the value returned is the
        // enter or update code.
        int32_t message = kStateMessageNone;
        // Binding comes first, since a slot without a clip gets no time or settings. It finds the
        // state through the index in memory while the evaluation uses the argument, so both have
        // to mean the same state.
        BindStateClips(*machine, input, *output, *memory, current);
        EvaluateStateMotion(values, state, input, *memory, message, graph->playables, *workspace->blendTrees, current,
                            false);
        return message;
    }

    // Null when input k is no clip playable, as for the pose at the last input.
    AnimationClipPlayable* Slot(uint32_t motionSet, uint32_t k, bool current = true)
    {
        return dynamic_cast<AnimationClipPlayable*>(StateOf(*graph, motionSet, current ? 0 : 1)->GetInput(k));
    }

    motari::memory::MotariAllocator allocator{kMemAnimation};
    // Declared before b, which is built on it: members are constructed in the order of
    // declaration.
    motari::memory::ChainedAllocator constants{4096};
    ControllerBuilder b{constants};
    AnimationClip* clipObjects[3] = {};
    ClipBindingEntry clips[3] = {};
    ValueArrayConstant* values = nullptr;
    ValueArray* parameters = nullptr;
    StateMachineConstant* machine = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineOutput* output = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    std::unique_ptr<StateMachineGraph> graph;
    GotoStateInfo gotoState = {};
    // Motion set 0 alone gives the timing at first, so the other sets leave the duration as it is.
    float timing[3] = {1.0f, 0.0f, 0.0f};
    StateMachineInput input;
};

TEST_F(Animation_StateMotion, StateTimeDurationAndClipSettingsFollowTheParameters)
{
    // Leaves: clip 0 (2 s) at factor 1 and clip 1 (4 s) at factor 0.5.
    StateConstant* state = State({Tree({{0, 1.0f}, {1, 0.5f}})});
    Build({state}, 1);
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        // The fields up to firstEvaluation go in; w0 to message must come out. The duration is in
        // seconds, t in cycles.
        float blend;
        // When false, the state names no speed parameter: rate is not read and the multiplier is
        // 1.
        bool speedParameter;
        float rate, stateSpeed, playbackSpeed, delta, previous;
        int32_t firstEvaluation;
        float w0, w1, duration, t;
        int32_t message;
    };
    for (const Row& row : {
             // tree duration 0.75 x 2 + 0.25 x 2 = 2 s; advance 0.5 / 2
             Row{0.25f, false, 0.0f, 1.0f, 1.0f, 0.5f, 0.0f, 1, 0.75f, 0.25f, 2.0f, 0.25f, 25},
             // a speed parameter of 0 stops time
             Row{0.25f, true, 0.0f, 1.0f, 1.0f, 0.5f, 0.4f, 2, 0.75f, 0.25f, inf, 0.4f, 28},
             // speed 3 x |-2| x 0.5 = 3 over a tree of 2 s
             Row{1.0f, true, 3.0f, -2.0f, 0.5f, 0.1f, 0.5f, 2, 0.0f, 1.0f, 2.0f / 3.0f, 0.65f, 28},
         })
    {
        SCOPED_TRACE(row.blend);
        state->m_SpeedParamID = row.speedParameter ? uint32_t{kMotionRate} : 0u;
        state->m_Speed = row.stateSpeed;
        parameters->m_FloatValues[0] = row.blend;
        parameters->m_FloatValues[1] = row.rate;
        input.speed = row.playbackSpeed;
        input.deltaTime = row.delta;
        input.firstEvaluation = row.firstEvaluation;
        // Set by hand, so a row starts from its own time and not from the result of the row
        // before.
        memory->m_CurrentStatePreviousTime = row.previous;
        // The evaluation replaces a clip's flags only while they are none. Without this reset the
        // 25 of the first row would still stand in the second, which expects 28.
        for (AnimationClipPlayable* slot : graph->sets[0].slotsA)
            slot->SetTimeFlags(kStateMessageNone);

        EXPECT_EQ(row.message, Advance(*state));
        Playable* current = StateOf(*graph, 0, 0);
        EXPECT_NEAR(row.w0, current->GetInputWeight(0), 1e-6f);
        EXPECT_NEAR(row.w1, current->GetInputWeight(1), 1e-6f);
        // The third slot exists because the tree has three nodes, but with two leaves it stays
        // weightless.
        EXPECT_EQ(0.0f, current->GetInputWeight(2));
        EXPECT_EQ(0.0f, current->GetInputWeight(3));  // the pose: the state writes defaults
        // Infinity minus infinity is not a number, so a tolerance check cannot compare the stopped
        // state's duration.
        if (std::isinf(row.duration))
        {
            EXPECT_TRUE(std::isinf(memory->m_CurrentStateDuration));
        }
        else
        {
            EXPECT_NEAR(row.duration, memory->m_CurrentStateDuration, 1e-6f);
        }
        EXPECT_NEAR(row.t, memory->m_CurrentStatePreviousTime, 1e-6f);
        // The modifier is the parameter alone, without the state's own speed or the playback
        // speed.
        EXPECT_FLOAT_EQ(row.speedParameter ? row.rate : 1.0f, memory->m_CurrentStateSpeedModifier);

        const float lengths[] = {2.0f, 4.0f};
        const float weights[] = {row.w0, row.w1};
        for (uint32_t k = 0; k < 2; ++k)
        {
            AnimationClipPlayable* clip = Slot(0, k);
            EXPECT_EQ(clipObjects[k], clip->GetClip());
            // One normalized time serves both clips, scaled by their lengths: t = 0.25 puts clip 0
            // at 0.5 seconds and clip 1 at 1 second.
            EXPECT_NEAR(row.t * lengths[k], clip->GetTime(), 1e-5f) << k;
            // Speed is written from the leaves the tree evaluation lists, so it is checked for
            // weighted slots only. The factor 0.5 of leaf 1 doubles it: a state speed of -2 gives
            // clip 1 a speed of -4, sign kept.
            if (weights[k] > 0.0f)
            {
                EXPECT_NEAR(row.stateSpeed * (k == 0 ? 1.0f : 2.0f), clip->GetSpeed(), 1e-6f) << k;
            }
            // A weightless clip stays at none, so the state's message reaches only the clips that
            // play.
            EXPECT_EQ(weights[k] > 0.0f ? static_cast<uint32_t>(row.message) : uint32_t{kStateMessageNone},
                      clip->GetTimeFlags())
                << k;
            // Unlike the message, these settings are expected on weightless slots too.
            EXPECT_EQ(row.firstEvaluation, clip->GetTimeState());
            EXPECT_EQ(memory, clip->GetStateMachineMemory());
            EXPECT_TRUE(clip->GetFootIK());
            EXPECT_TRUE(clip->GetWriteDefaults());
            AnimatorStateInfo& info = clip->GetStateInfo();
            EXPECT_NEAR(row.t, info.m_NormalizedTime, 1e-6f);
            EXPECT_EQ(0x701, info.m_Name);
            EXPECT_EQ(0x703, info.m_FullPath);
            EXPECT_EQ(0x704, info.m_Tag);
            EXPECT_EQ(1, info.m_Loop);
            EXPECT_FLOAT_EQ(row.stateSpeed, info.m_Speed);
        }
    }
    // The previous time of the last row reached the clips too.
    EXPECT_NEAR(0.5f * 4.0f, Slot(0, 1)->GetPreviousTime(), 1e-5f);
}

TEST_F(Animation_StateMotion, SyncedMotionSetsOverrideTheTimingByTheirWeights)
{
    // Motion set 0: clip 0 (2 s); set 1: clip 1 (4 s); set 2: no tree.
    StateConstant* state = State({Tree({{0, 1.0f}}), Tree({{1, 1.0f}}), nullptr});
    // The graph has three sets although the third has no tree: that set must neither count nor
    // stop the others.
    Build({state}, 3);
    struct Row
    {
        float timing1, timing2;
        float duration;
    };
    // In the first row set 0 keeps 1 - 0.5 = 0.5 of its 2 seconds and set 1 adds half of 4,
    // together 3. In the last row set 1 takes the whole timing and set 0 gives nothing; the weight
    // 1 of set 2 is passed over for want of a tree.
    for (const Row& row : {Row{0.5f, 0.0f, 2.0f * 0.5f * 1.0f + 4.0f * 0.5f}, Row{0.0f, 0.0f, 2.0f},
                           Row{1.0f, 1.0f, 4.0f}})
    {
        timing[1] = row.timing1;
        timing[2] = row.timing2;
        // The duration does not depend on the delta, so no time needs to pass here.
        input.deltaTime = 0.0f;
        Advance(*state);
        EXPECT_NEAR(row.duration, memory->m_CurrentStateDuration, 1e-6f) << row.timing1;
        // Every motion set with a tree weighs its own leaf.
        EXPECT_EQ(1.0f, StateOf(*graph, 0, 0)->GetInputWeight(0));
        // The timing weight acts on the duration alone: at a timing of 0 this leaf still weighs 1.
        EXPECT_EQ(1.0f, StateOf(*graph, 1, 0)->GetInputWeight(0));
    }
}

TEST_F(Animation_StateMotion, AStateThatPlaysNoClipWeighsOnlyItsPoseInput)
{
    // Motion set 0 has a direct tree whose parameters are 0; set 1 no tree.
    StateConstant* state = State({Tree({{0, 1.0f}, {1, 1.0f}}, kBlendTreeDirect), nullptr});
    // Both ways of playing nothing are covered: a tree that weighs no leaf, and no tree at all.
    Build({state}, 2);
    for (bool writeDefaults : {true, false})
    {
        // The evaluation reads the flag from the constant each time, so the graph need not be
        // built again.
        state->m_WriteDefaultValues = writeDefaults;
        // The evaluation raises the capture flag but does not lower it, so each round has to start
        // from false.
        graph->sets[0].poseA->SetCapture(false);
        graph->sets[1].poseA->SetCapture(false);
        input.deltaTime = 0.1f;
        Advance(*state);
        for (uint32_t m = 0; m < 2; ++m)
        {
            Playable* current = StateOf(*graph, m, 0);
            // The pose is found from the input count, because there are more clip slots than
            // leaves.
            const int32_t last = current->GetInputCount() - 1;
            for (int32_t k = 0; k < last; ++k)
                EXPECT_EQ(0.0f, current->GetInputWeight(k));
            // With defaults off the pose takes the full weight and passes on the values it found;
            // with defaults on every input of the state is 0.
            EXPECT_EQ(writeDefaults ? 0.0f : 1.0f, current->GetInputWeight(last)) << m;
        }
        EXPECT_EQ(!writeDefaults, graph->sets[0].poseA->GetCapture());
        EXPECT_EQ(!writeDefaults, graph->sets[1].poseA->GetCapture());
        // No clip weighted: a time of one second per cycle.
        EXPECT_FLOAT_EQ(1.0f, memory->m_CurrentStateDuration);
    }
}

TEST_F(Animation_StateMotion, MirrorFlagsCancelAndMirroredStatesShiftTheCycleOffset)
{
    // The leaf is mirrored and offset itself, so the rows show how state and leaf combine.
    BlendTreeConstant* tree = Tree({{0, 1.0f}});
    tree->m_NodeArray[0]->m_Mirror = true;
    tree->m_NodeArray[0]->m_CycleOffset = 0.1f;
    StateConstant* state = State({tree});
    state->m_CycleOffset = 0.3f;
    Build({state}, 1);
    struct Row
    {
        bool stateMirror;
        bool mirrorParameter;  // read kMotionMirror (false) instead
        bool cycleParameter;   // read kMotionCycle (1.7, clamped to 1)
        bool mirror;
        float cycleOffset;
    };
    // Set for all rows, but read only in the row whose state names kMotionCycle.
    parameters->m_FloatValues[2] = 1.7f;
    // In the first row the two mirrors cancel, yet the state's half cycle stays: 0.9. In the third
    // the parameter's false replaces the state's true, so the half cycle goes. In the last the
    // clamped 1 replaces the 0.3, and the sum 1.1 is not wrapped.
    for (const Row& row : {Row{true, false, false, false, 0.5f + 0.3f + 0.1f}, Row{false, false, false, true, 0.4f},
                           Row{true, true, false, true, 0.4f}, Row{false, false, true, true, 1.0f + 0.1f}})
    {
        state->m_Mirror = row.stateMirror;
        state->m_MirrorParamID = row.mirrorParameter ? uint32_t{kMotionMirror} : 0u;
        state->m_CycleOffsetParamID = row.cycleParameter ? uint32_t{kMotionCycle} : 0u;
        Advance(*state);
        EXPECT_EQ(row.mirror, Slot(0, 0)->GetMirror());
        EXPECT_NEAR(row.cycleOffset, Slot(0, 0)->GetCycleOffset(), 1e-6f);
    }
}

TEST_F(Animation_StateMotion, ClipsBindInLeafOrderThroughLiveReplacementsOnly)
{
    // Three leaves make four nodes and so four clip slots, which leaves slot 3 without a leaf.
    StateConstant* state = State({Tree({{0, 1.0f}, {1, 1.0f}, {2, 1.0f}})});
    Build({state}, 1);
    AnimationClip* replacement = MakeClip();
    AnimationClip* gone = MakeClip();
    // The ID has to be read before the object is deleted; the second entry below then names an
    // object that no longer exists.
    const InstanceID goneID = gone->GetInstanceID();
    DeleteObject(gone);
    ClipOverrideEntry overrides[] = {{clipObjects[0]->GetInstanceID(), PPtr<AnimationClip>(replacement)},
                                     {clipObjects[2]->GetInstanceID(), PPtr<AnimationClip>::FromInstanceID(goneID)}};
    input.clipOverrides = overrides;
    input.clipOverrideCount = 2;

    // Slot 1 holds a clip its missing entry leaves alone; slot 3 (past the
    // last leaf) is emptied.
    Slot(0, 1)->SetClip(clipObjects[2]);
    Slot(0, 3)->SetClip(clipObjects[1]);
    // The leaf of this entry still uses up slot 1, so clip 2 has to land in slot 2 all the same.
    clips[1].clip = nullptr;
    // Called without an evaluation, since binding needs neither weights nor times.
    BindStateClips(*machine, input, *output, *memory, true);
    EXPECT_EQ(replacement, Slot(0, 0)->GetClip());
    EXPECT_EQ(clipObjects[2], Slot(0, 1)->GetClip());
    // The replacement for this clip was deleted, so the original is bound.
    EXPECT_EQ(clipObjects[2], Slot(0, 2)->GetClip());
    EXPECT_EQ(nullptr, Slot(0, 3)->GetClip());
    // The next state's slots are untouched.
    EXPECT_EQ(nullptr, Slot(0, 0, false)->GetClip());
}

TEST_F(Animation_StateMotion, MessagesAndActiveInputsFollowTheWeights)
{
    StateConstant* state = State({Tree({{0, 1.0f}, {1, 1.0f}})});
    Build({state}, 1);
    // A blend of 0 lies on the first threshold: leaf 0 weighs 1 and leaf 1 nothing.
    parameters->m_FloatValues[0] = 0.0f;
    Advance(*state);
    EXPECT_TRUE(HasActiveInputs(*output, *memory, 0, true));
    EXPECT_FALSE(HasActiveInputs(*output, *memory, 0, false));
    // The graph has one motion set, so an index of 1 is out of range and counts as inactive.
    EXPECT_FALSE(HasActiveInputs(*output, *memory, 1, true));

    // The exit code has to replace the enter code that Advance left in slot 0; an evaluation would
    // have kept it.
    SetStateMessage(kStateMessageExitCode, *memory, *output, true);
    EXPECT_EQ(uint32_t{kStateMessageExitCode}, Slot(0, 0)->GetTimeFlags());
    EXPECT_EQ(uint32_t{kStateMessageNone}, Slot(0, 1)->GetTimeFlags());

    // An interrupted transition keeps the current state active.
    StateOf(*graph, 0, 0)->SetInputWeight(0, 0.0f);
    // Slot 0 was the only weighted input, so nothing keeps the state active now.
    EXPECT_FALSE(HasActiveInputs(*output, *memory, 0, true));
    memory->m_InInterruptedTransition = true;
    EXPECT_TRUE(HasActiveInputs(*output, *memory, 0, true));
}

TEST_F(Animation_StateMotion, InterruptionsFreezeThePoseAndFinishedTransitionsSwapTheInputsBack)
{
    StateConstant* state = State({Tree({{0, 1.0f}, {1, 1.0f}}), Tree({{2, 1.0f}})});
    Build({state}, 2);
    // Interrupted: in every motion set the pose goes to 0 and captures, the
    // old current state waits at 2.
    FreezeInterruptedTransition(*output, *memory);
    EXPECT_TRUE(memory->m_InInterruptedTransition);
    for (const statemachinetest::MotionSetGraph& set : graph->sets)
    {
        EXPECT_EQ(set.pose, set.mixer->GetInput(0));
        EXPECT_EQ(set.stateB, set.mixer->GetInput(1));
        EXPECT_EQ(set.stateA, set.mixer->GetInput(2));
        EXPECT_TRUE(set.pose->GetCapture());
        // Lowered so that the second interruption can be seen to raise it again.
        set.pose->SetCapture(false);
    }
    // A second interruption only captures again.
    FreezeInterruptedTransition(*output, *memory);
    for (const statemachinetest::MotionSetGraph& set : graph->sets)
    {
        // A repeated swap would have brought the old state back to input 0.
        EXPECT_EQ(set.pose, set.mixer->GetInput(0));
        EXPECT_TRUE(set.pose->GetCapture());
        // Non-zero weights give the clean-up something to clear.
        set.mixer->SetInputWeight(1, 0.6f);
        set.mixer->SetInputWeight(2, 0.3f);
    }

    // The interrupted transition finished: next at 0, the old current
    // state at 1, the pose back at 2.
    memory->m_CleanAfterTransition = true;
    // The order turns from pose, next, old to next, old, pose.
    CleanAfterTransition(*output, *memory);
    EXPECT_FALSE(memory->m_InInterruptedTransition);
    EXPECT_FALSE(memory->m_CleanAfterTransition);
    for (const statemachinetest::MotionSetGraph& set : graph->sets)
    {
        EXPECT_EQ(set.stateB, set.mixer->GetInput(0));
        EXPECT_EQ(set.stateA, set.mixer->GetInput(1));
        EXPECT_EQ(set.pose, set.mixer->GetInput(2));
        EXPECT_EQ(0.0f, set.mixer->GetInputWeight(1));
        EXPECT_EQ(0.0f, set.mixer->GetInputWeight(2));
        // Put the first layout back.
        Playable::Disconnect(set.mixer, 0);
        Playable::Disconnect(set.mixer, 1);
        // Both ports are free by now, so each state can take the one the other held. The pose is
        // already back at 2.
        Playable::Connect(set.stateA, set.mixer, 0, 0);
        Playable::Connect(set.stateB, set.mixer, 0, 1);
    }

    // A transition that finished uninterrupted: the new current state moves
    // to 0, the old one to 1 with its slots emptied.
    input.deltaTime = 0.1f;
    // Gives the current state clips and weights, so there is something to empty. The first
    // clean-up lowered the interrupted flag, so the next one makes the plain swap.
    Advance(*state);
    const statemachinetest::MotionSetGraph& set = graph->sets[0];
    EXPECT_EQ(clipObjects[0], set.slotsA[0]->GetClip());
    set.mixer->SetInputWeight(0, 0.2f);
    set.mixer->SetInputWeight(1, 0.8f);
    CleanAfterTransition(*output, *memory);
    EXPECT_EQ(set.stateB, set.mixer->GetInput(0));
    EXPECT_EQ(set.stateA, set.mixer->GetInput(1));
    EXPECT_EQ(set.pose, set.mixer->GetInput(2));
    EXPECT_EQ(0.0f, set.mixer->GetInputWeight(1));
    for (AnimationClipPlayable* slot : set.slotsA)
        EXPECT_EQ(nullptr, slot->GetClip());
    // Emptying covers the clip slots only, so the pose at the last input is left out of the check.
    for (int32_t k = 0; k < set.stateA->GetInputCount() - 1; ++k)
        EXPECT_EQ(0.0f, set.stateA->GetInputWeight(k));
}

TEST_F(Animation_StateMotion, AdvancingAStateAllocatesNothing)
{
    StateConstant* state = State({Tree({{0, 1.0f}, {1, 0.5f}, {2, 1.0f}})});
    Build({state}, 1);
    input.deltaTime = 0.016f;
    // Binding and the first evaluation happen before the count is taken; the loop repeats only the
    // evaluation and the messages.
    Advance(*state);
    const uint64_t before = GetThreadAllocationCount();
    for (int i = 0; i < 200; ++i)
    {
        // Moves the blend from 0 to 1.99 across the thresholds 0, 1 and 2, so all three leaves
        // gain and lose weight while allocations are counted.
        parameters->m_FloatValues[0] = 0.01f * static_cast<float>(i);
        int32_t message = kStateMessageNone;
        EvaluateStateMotion(values, *state, input, *memory, message, graph->playables, *workspace->blendTrees, true,
                            false);
        SetStateMessage(kStateMessageUpdateCode, *memory, *output, true);
    }
    EXPECT_EQ(before, GetThreadAllocationCount());
}
