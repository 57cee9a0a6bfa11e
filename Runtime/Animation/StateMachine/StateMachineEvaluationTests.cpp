// State machine evaluation: exit times and conditions case by case, then
// scenarios of controllers run frame by frame through the controller
// playable (rows of parameters and deltas against current and next state,
// transition time, normalized times, the messages chosen and the sub-state
// machine messages sent): transitions on triggers and exit times, duration
// 0, ordered interruption, uninterruptible transitions, gotos, selectors,
// two machines sharing a trigger, and a behaviour that unbinds or replaces
// the controller from inside a message.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/StateMachine/StateMachineEvaluation.h"
#include "Runtime/Animation/StateMachine/Testing/ControllerPlayableTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace motari;
using namespace motari::animation;
using namespace controllerplayabletest;
using controllertest::ControllerBuilder;

namespace
{
constexpr int32_t kNoMessage = kStateMessageNone;
constexpr int32_t kEnter = kStateMessageEnterCode;
constexpr int32_t kExit = kStateMessageExitCode;
constexpr int32_t kUpdate = kStateMessageUpdateCode;

enum : uint32_t
{
    kGo = 0x10,
    kKeep = 0x11,
    kA = 0x21,
    kB = 0x22,
    kC = 0x23,
    kD = 0x24,
    kE = 0x25,
    kX = 0x31,
    kY = 0x32,
    kCount = 0x41,
    kWeight = 0x42,
    kMissing = 0x99,
};

// The value layout of the condition cases: a bool, a trigger, an int and a
// float, and the values they hold.
struct ConditionWorld
{
    memory::ChainedAllocator constants{4096};
    ControllerBuilder b{constants};
    ValueArrayConstant* layout = nullptr;
    ValueArray* values = nullptr;

    ConditionWorld()
    {
        layout = b.New<ValueArrayConstant>();
        b.Fill(layout->m_ValueArray, {ValueConstant{kA, 0, kBoolType, 0}, ValueConstant{kGo, 0, kTriggerType, 1},
                                      ValueConstant{kCount, 0, kInt32Type, 0}, ValueConstant{kWeight, 0, kFloatType, 0}});
        values = b.New<ValueArray>();
        b.Fill(values->m_BoolValues, {true, false});
        b.Fill(values->m_IntValues, {3});
        b.Fill(values->m_FloatValues, {3.0f});
    }
};
}  // namespace

TEST(Animation_StateMachineEvaluation, ExitTimesFireWithinEachLoopOrOnceCountedFromTheStart)
{
    ConditionWorld world;
    StateMachineWorkspace workspace = {};
    workspace.valuesConstant = world.layout;
    struct Case
    {
        float exitTime, previous, time;
        bool found;
        float overshoot;
    };
    const Case cases[] = {
        {0.75f, 0.7f, 1.1f, true, 0.35f},   // crossed in the loop the previous time was in
        {0.75f, 0.9f, 1.8f, true, 0.05f},   // crossed in the next loop
        {0.75f, 1.7f, 1.8f, true, 0.05f},
        {0.75f, 0.8f, 0.9f, false, 0.0f},
        {0.75f, 0.5f, 0.75f, true, 0.0f},   // reached exactly
        {0.75f, 0.75f, 0.8f, false, 0.0f},  // left behind at the last evaluation
        {1.5f, 1.4f, 1.6f, true, 0.1f},     // counted from the state's start, once
        {1.5f, 2.4f, 2.6f, false, 0.0f},
        {1.5f, 0.4f, 0.6f, false, 0.0f},
    };
    TransitionConstant transition;
    transition.m_HasExitTime = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.exitTime << " " << c.previous << " -> " << c.time);
        transition.m_ExitTime = c.exitTime;
        TransitionTest test;
        test.values = world.values;
        test.previousTime = c.previous;
        test.time = c.time;
        EvaluateTransition(transition, test, workspace);
        EXPECT_EQ(c.found, test.found);
        EXPECT_NEAR(c.overshoot, test.overshoot, 1e-5f);
    }

    // Without exit time a transition needs a condition; with one, its
    // conditions must pass as well, and a failed one leaves no overshoot.
    TransitionTest test;
    test.values = world.values;
    test.previousTime = 0.7f;
    test.time = 1.1f;
    TransitionConstant plain;
    EvaluateTransition(plain, test, workspace);
    EXPECT_FALSE(test.found);
    ControllerBuilder& b = world.b;
    ConditionConstant* failing = b.Records(transition.m_ConditionConstantArray, 1);
    failing->m_ConditionMode = 2;  // "A is false", and A is true
    failing->m_EventID = kA;
    transition.m_ExitTime = 0.75f;
    EvaluateTransition(transition, test, workspace);
    EXPECT_FALSE(test.found);
    EXPECT_EQ(0.0f, test.overshoot);
    failing->m_ConditionMode = 1;
    EvaluateTransition(transition, test, workspace);
    EXPECT_TRUE(test.found);
    EXPECT_NEAR(0.35f, test.overshoot, 1e-5f);
}

TEST(Animation_StateMachineEvaluation, ConditionsPassByModeAndParameterType)
{
    ConditionWorld world;
    struct Case
    {
        uint32_t parameter, mode;
        float threshold;
        bool passes;
    };
    const Case cases[] = {
        {kA, 1, 0.0f, true},        {kA, 2, 0.0f, false},        {kA, 3, -1.0f, false},  // bool: modes 1 and 2 only
        {kGo, 1, 0.0f, false},      {kGo, 2, 0.0f, true},                                 // an unset trigger
        {kCount, 6, 3.0f, true},    {kCount, 3, 2.5f, true},     {kCount, 4, 2.5f, false},
        {kCount, 7, 3.0f, false},   {kCount, 7, 4.0f, true},     {kCount, 1, 0.0f, false},
        {kWeight, 3, 2.5f, true},   {kWeight, 4, 3.5f, true},    {kWeight, 6, 3.0f, false},  // a float never equals
        {kWeight, 7, 4.0f, false},
        {kMissing, 1, 0.0f, false}, {kMissing, 2, 0.0f, false},  // unknown parameters fail
        {kA, 0, 0.0f, false},       {kCount, 5, 3.0f, false},    {kCount, 8, 3.0f, false},   // unknown modes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.parameter << " mode " << c.mode << " " << c.threshold);
        ConditionConstant condition;
        condition.m_ConditionMode = c.mode;
        condition.m_EventID = c.parameter;
        condition.m_EventThreshold = c.threshold;
        EXPECT_EQ(c.passes, EvaluateCondition(condition, world.layout, world.values));
    }
}

TEST(Animation_StateMachineEvaluation, TheActiveTransitionsOwnPassFollowsItsInterruptionSource)
{
    // (source, where it came from: any-state, current, next) -> pass.
    const int32_t expected[6][3] = {
        {0, -1, -1}, {0, 1, -1}, {0, -1, 1}, {0, 1, 2}, {0, 2, 1}, {0, -1, -1},
    };
    for (uint32_t source = 0; source < 6; ++source)
        for (int32_t kind = 0; kind < 3; ++kind)
            EXPECT_EQ(expected[source][kind], ActiveTransitionPass(source, kind)) << source << " " << kind;
}

// ---------------------------------------------------------------------------
// Scenarios

namespace
{
struct Row
{
    std::function<void(RecordingControllerPlayable&)> before;
    float delta;
    int32_t current;
    int32_t next;  // -1: not in transition
    float transitionTime;
    float currentTime;
    float nextTime;  // read only in transition
    int32_t currentMessage;
    int32_t nextMessage;
    std::vector<std::string> sent;
};

std::function<void(RecordingControllerPlayable&)> Set(uint32_t id)
{
    return [id](RecordingControllerPlayable& playable) { EXPECT_EQ(kParameterDone, playable.SetBool(id, true)); };
}

StateDesc State(uint32_t name, std::vector<TransitionDesc> transitions = {})
{
    StateDesc state;
    state.nameID = name;
    state.transitions = std::move(transitions);
    return state;
}

TransitionDesc To(uint32_t destination, std::vector<ConditionDesc> conditions, float duration = 0.25f)
{
    TransitionDesc transition;
    transition.destination = destination;
    transition.conditions = std::move(conditions);
    transition.duration = duration;
    return transition;
}

ConditionDesc If(uint32_t parameter)
{
    return ConditionDesc{1, parameter, 0.0f};
}
}  // namespace

class Animation_StateMachineScenario : public ControllerPlayableTest
{
protected:
    RecordingControllerPlayable* Start(const ControllerDesc& desc, const std::vector<AnimationClip*>& clips = {})
    {
        m_Controller = MakeController(desc, clips);
        m_Playable = MakePlayable<RecordingControllerPlayable>(m_Controller);
        EXPECT_TRUE(m_Playable->IsValid());
        return m_Playable;
    }

    // One frame as the director prepares it, then the animator's mark of
    // its first evaluation.
    void Step(float delta)
    {
        FrameInfo frame = {};
        frame.previousTime = m_Time;
        m_Time += delta;
        frame.time = m_Time;
        m_Playable->PrepareFrame(frame);
        m_Playable->MarkFirstEvaluationDone();
    }

    void Run(const std::vector<Row>& rows, uint32_t machine = 0)
    {
        for (size_t r = 0; r < rows.size(); ++r)
        {
            SCOPED_TRACE(testing::Message() << "row " << r + 1);
            const Row& row = rows[r];
            if (row.before)
                row.before(*m_Playable);
            Step(row.delta);
            const StateMachineMemory* memory = m_Playable->GetStateMachineMemory(machine);
            const StateMachineOutput* output = m_Playable->GetStateMachineOutput(machine);
            ASSERT_TRUE(memory != nullptr && output != nullptr);
            EXPECT_EQ(row.current, memory->m_CurrentStateIndex);
            EXPECT_EQ(row.next, memory->m_InTransition ? memory->m_NextStateIndex : -1);
            EXPECT_NEAR(row.transitionTime, memory->m_TransitionTime, 1e-5f);
            EXPECT_NEAR(row.currentTime, memory->m_CurrentStatePreviousTime, 1e-5f);
            if (memory->m_InTransition)
                EXPECT_NEAR(row.nextTime, memory->m_NextStatePreviousTime, 1e-5f);
            EXPECT_EQ(row.currentMessage, output->currentStateMessage);
            EXPECT_EQ(row.nextMessage, output->nextStateMessage);
            EXPECT_EQ(row.sent, m_Playable->sent);
            m_Playable->sent.clear();
        }
    }

    bool Parameter(uint32_t id)
    {
        bool value = false;
        EXPECT_EQ(kParameterDone, m_Playable->GetBool(id, value));
        return value;
    }

    // The time flags of clip slot 0 of the current (input 0) or next state.
    uint32_t SlotFlags(int32_t port)
    {
        Playable* state = m_Playable->GetLayerStateMachineMixer(0)->GetInput(port);
        return static_cast<AnimationClipPlayable*>(state->GetInput(0))->GetTimeFlags();
    }

    AnimatorController* m_Controller = nullptr;
    RecordingControllerPlayable* m_Playable = nullptr;
    double m_Time = 0.0;
};

TEST_F(Animation_StateMachineScenario, ATriggerStartsATransitionAndAnExitTimeOfDurationZeroCompletesInItsFrame)
{
    ControllerDesc desc;
    desc.parameters = {{kGo, kTriggerType}};
    MachineDesc machine;
    machine.states = {State(0x100, {To(1, {If(kGo)}, 0.5f)}), State(0x200)};
    TransitionDesc back = To(0, {}, 0.0f);
    back.hasExitTime = true;
    back.exitTime = 0.75f;
    machine.states[1].transitions = {back};
    desc.machines = {machine};
    desc.layers = {LayerDesc{}};
    // A clip without curves: the states keep their cycle of one second.
    Start(desc, {Make<AnimationClip>()});

    Run({
        {nullptr, 0.25f, 0, -1, 0.0f, 0.25f, 0.0f, kEnter, kNoMessage, {}},  // the first moving frame enters
        {Set(kGo), 0.25f, 0, 1, 0.0f, 0.5f, 0.0f, kUpdate, kEnter, {}},
    });
    EXPECT_FALSE(Parameter(kGo));  // consumed by the transition that fired
    EXPECT_EQ(uint32_t{kUpdate}, SlotFlags(0));
    EXPECT_EQ(uint32_t{kEnter}, SlotFlags(1));
    Run({
        // Half a cycle of the state being left per 0.25 s.
        {nullptr, 0.25f, 0, 1, 0.5f, 0.75f, 0.25f, kUpdate, kUpdate, {}},
        {nullptr, 0.25f, 1, -1, 0.0f, 0.5f, 0.0f, kExit, kUpdate, {}},
    });
    // The state left plays out at input 0 until the next evaluation.
    EXPECT_EQ(uint32_t{kExit}, SlotFlags(0));
    EXPECT_TRUE(m_Playable->GetStateMachineMemory(0)->m_CleanAfterTransition);
    Run({
        // The exit time is reached: a transition of duration 0 starts and
        // completes in the same frame.
        {nullptr, 0.25f, 0, -1, 0.0f, 0.0f, 0.0f, kExit, kEnter, {}},
        {nullptr, 0.25f, 0, -1, 0.0f, 0.25f, 0.0f, kUpdate, kNoMessage, {}},
    });
    EXPECT_EQ(1, m_Playable->GetStateMachineMemory(0)->m_ExitStateIndex);
}

namespace
{
// S0 with three transitions (to S1 on A, to S2 on B, to S3 on C; the last
// interruptible from the current then the next state's list, ordered), an
// any-state transition to S4 on D, and S3's own transition to S5 on E.
ControllerDesc OrderedInterruptionController()
{
    ControllerDesc desc;
    desc.parameters = {{kA, kBoolType}, {kB, kBoolType}, {kC, kBoolType}, {kD, kBoolType}, {kE, kBoolType}};
    MachineDesc machine;
    TransitionDesc toS3 = To(3, {If(kC)}, 1.0f);
    toS3.interruption = 3;
    toS3.ordered = true;
    machine.states = {State(0x100, {To(1, {If(kA)}), To(2, {If(kB)}), toS3}), State(0x200), State(0x300),
                      State(0x400, {To(5, {If(kE)})}), State(0x500), State(0x600)};
    machine.anyState = {To(4, {If(kD)})};
    desc.machines = {machine};
    desc.layers = {LayerDesc{}};
    return desc;
}
}  // namespace

TEST_F(Animation_StateMachineScenario, OrderedInterruptionSearchesTheAnyStateAndTheEarlierCurrentStateTransitionsOnly)
{
    Start(OrderedInterruptionController());
    Run({
        {nullptr, 0.1f, 0, -1, 0.0f, 0.1f, 0.0f, kEnter, kNoMessage, {}},
        {Set(kC), 0.1f, 0, 3, 0.0f, 0.2f, 0.0f, kUpdate, kEnter, {}},
        // C still holds, but the running transition's own entry is not
        // searched again; the next state's list is not searched at all.
        {Set(kE), 0.1f, 0, 3, 0.1f, 0.3f, 0.1f, kUpdate, kUpdate, {}},
        // An earlier current-state transition interrupts.
        {Set(kB), 0.1f, 0, 2, 0.0f, 0.4f, 0.0f, kUpdate, kEnter, {}},
    });
    const StateMachineMemory& memory = *m_Playable->GetStateMachineMemory(0);
    EXPECT_TRUE(m_Playable->GetStateMachineOutput(0)->interrupted);
    EXPECT_TRUE(memory.m_InInterruptedTransition);
    EXPECT_EQ(1, memory.m_TransitionIndex);
    EXPECT_EQ(0, memory.m_TransitionSourceStateIndex);
    // The interrupting transition cannot be interrupted (source 0), and the
    // frozen state's time stands still while the blend goes on.
    Run({
        {[](RecordingControllerPlayable& p) { p.SetBool(kA, true); p.SetBool(kD, true); }, 0.1f, 0, 2, 0.4f, 0.4f, 0.1f,
         kNoMessage, kUpdate, {}},
        {nullptr, 0.1f, 0, 2, 0.8f, 0.4f, 0.2f, kNoMessage, kUpdate, {}},
        {nullptr, 0.1f, 2, -1, 0.0f, 0.3f, 0.0f, kExit, kUpdate, {}},
    });
    EXPECT_FALSE(m_Playable->GetStateMachineOutput(0)->interrupted);
}

TEST_F(Animation_StateMachineScenario, OrderedInterruptionStillHearsTheAnyStateList)
{
    Start(OrderedInterruptionController());
    Run({
        {Set(kC), 0.1f, 0, 3, 0.0f, 0.1f, 0.0f, kEnter, kEnter, {}},
        {Set(kD), 0.1f, 0, 4, 0.0f, 0.2f, 0.0f, kUpdate, kEnter, {}},
    });
    EXPECT_EQ(-1, m_Playable->GetStateMachineMemory(0)->m_TransitionSourceStateIndex);
}

TEST_F(Animation_StateMachineScenario, AnUninterruptibleTransitionIgnoresEvenTheAnyStateList)
{
    ControllerDesc desc;
    desc.parameters = {{kA, kBoolType}, {kD, kBoolType}};
    MachineDesc machine;
    machine.states = {State(0x100, {To(1, {If(kA)}, 1.0f)}), State(0x200), State(0x300)};
    machine.anyState = {To(2, {If(kD)})};
    desc.machines = {machine};
    desc.layers = {LayerDesc{}};
    Start(desc);
    Run({
        {Set(kA), 0.1f, 0, 1, 0.0f, 0.1f, 0.0f, kEnter, kEnter, {}},
        {Set(kD), 0.1f, 0, 1, 0.1f, 0.2f, 0.1f, kUpdate, kUpdate, {}},
    });
    EXPECT_FALSE(m_Playable->GetStateMachineOutput(0)->interrupted);
}

TEST_F(Animation_StateMachineScenario, GotosWaitForTheirStateAndBlockTheTransitionListsWhileTheyRun)
{
    ControllerDesc desc;
    desc.parameters = {{kGo, kTriggerType}};
    MachineDesc machine;
    machine.states = {State(0x100, {To(2, {If(kGo)})}), State(0x200), State(0x300)};
    desc.machines = {machine};
    desc.layers = {LayerDesc{}};
    Start(desc);
    const float inf = std::numeric_limits<float>::infinity();

    Run({
        {nullptr, 0.25f, 0, -1, 0.0f, 0.25f, 0.0f, kEnter, kNoMessage, {}},
        // A state no state has: the request waits and nothing changes.
        {[](RecordingControllerPlayable& p) { EXPECT_TRUE(p.GotoState(0, 0xDEAD, 0.0f, 0.25f, 0.0f)); }, 0.25f, 0, -1,
         0.0f, 0.5f, 0.0f, kUpdate, kNoMessage, {}},
    });
    EXPECT_TRUE(m_Playable->GetStateMachineMemory(0)->m_ActiveGotoState);
    Run({
        // A goto by name hash to half way through S1, blending over half a
        // cycle; the trigger that would fire a transition is not looked at.
        {[](RecordingControllerPlayable& p) {
             EXPECT_TRUE(p.GotoState(0, 0x200, 0.5f, 0.5f, 0.0f));
             p.SetTrigger(kGo);
         },
         0.25f, 0, 1, 0.5f, 0.75f, 0.5f, kUpdate, kEnter, {}},
        {nullptr, 0.25f, 1, -1, 0.0f, 0.75f, 0.0f, kExit, kUpdate, {}},
    });
    const StateMachineMemory& memory = *m_Playable->GetStateMachineMemory(0);
    EXPECT_FALSE(memory.m_ActiveGotoState);
    EXPECT_FALSE(memory.m_InDynamicTransition);
    EXPECT_TRUE(Parameter(kGo));

    // The fixed form by full path: half a second into S2, over half a
    // second.
    Run({
        {[](RecordingControllerPlayable& p) { EXPECT_TRUE(p.GotoStateFixedTime(0, 0x302, 0.5f, 0.5f, 0.0f)); }, 0.25f, 1,
         2, 0.5f, 1.0f, 0.5f, kUpdate, kEnter, {}},
    });
    EXPECT_TRUE(memory.m_FixedTransition);
    // From the beginning of the state that is current: nothing requested.
    EXPECT_FALSE(m_Playable->GotoState(-1, 0x200, -inf, 0.0f, 0.0f));
    EXPECT_FALSE(memory.m_ActiveGotoState);
    {
        LogCapture log;
        EXPECT_FALSE(m_Playable->GotoState(-1, 0xDEAD, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ((std::vector<std::string>{"Animator.GotoState: State could not be found", "Invalid Layer Index '-1'"}),
                  log.Messages());
    }
    // Any other state from its beginning.
    EXPECT_TRUE(m_Playable->GotoState(-1, 0x101, -inf, 0.0f, 0.0f));
    EXPECT_EQ(0.0f, m_Playable->GetFrameInput()->gotoStates[0].normalizedTime);
    EXPECT_EQ(0x101u, m_Playable->GetFrameInput()->gotoStates[0].stateID);
}

namespace
{
// S0 leaves on Go (duration 0) for the entry selector of a sub-state
// machine: X leads to S2, otherwise on to its exit selector, where Y leads
// to S3 and nothing else leads anywhere. A third selector leads to itself.
ControllerDesc SelectorController()
{
    ControllerDesc desc;
    desc.parameters = {{kGo, kTriggerType}, {kX, kBoolType}, {kY, kTriggerType}, {kB, kTriggerType}};
    MachineDesc machine;
    machine.states = {State(0x100, {To(Selector(0), {If(kGo)}, 0.0f), To(Selector(2), {If(kB)}, 0.0f)}), State(0x200),
                      State(0x300), State(0x400)};
    machine.selectors = {
        SelectorDesc{0x900, true, {{2, {If(kX)}}, {Selector(1), {}}}},
        SelectorDesc{0x901, false, {{3, {If(kY)}}}},
        SelectorDesc{0x902, true, {{Selector(2), {}}}},
    };
    desc.machines = {machine};
    desc.layers = {LayerDesc{}};
    return desc;
}
}  // namespace

TEST_F(Animation_StateMachineScenario, SelectorsSendTheirMessagesAndLeadToAStateOrToStateZero)
{
    Start(SelectorController());
    const std::string enter = "enter " + std::to_string(0x900) + "/0";
    const std::string exit = "exit " + std::to_string(0x901) + "/0";
    Run({
        {[](RecordingControllerPlayable& p) { p.SetTrigger(kGo); p.SetBool(kX, true); }, 0.25f, 2, -1, 0.0f, 0.0f, 0.0f,
         kExit, kEnter, {enter}},
    });
    EXPECT_EQ(1 | 2, m_Playable->GetStateMachineMemory(0)->m_TransitionType);
    // Back to S0 by a goto, then through both selectors.
    m_Playable->GotoState(0, 0x100, 0.0f, 0.0f, 0.0f);
    Step(0.25f);
    m_Playable->SetBool(kX, false);
    Run({
        {[](RecordingControllerPlayable& p) { p.SetTrigger(kGo); p.SetTrigger(kY); }, 0.25f, 3, -1, 0.0f, 0.0f, 0.0f,
         kExit, kEnter, {enter, exit}},
    });
    EXPECT_EQ(1 | 2 | 4, m_Playable->GetStateMachineMemory(0)->m_TransitionType);
    EXPECT_FALSE(Parameter(kY));  // a selector's trigger is consumed too
    // Nothing passes at the exit selector: state 0.
    m_Playable->GotoState(0, 0x100, 0.0f, 0.0f, 0.0f);
    Step(0.25f);
    Run({{Set(kGo), 0.25f, 0, -1, 0.0f, 0.0f, 0.0f, kExit, kEnter, {enter, exit}}});
    // A selector that leads only to itself ends at state 0 too.
    Step(0.25f);
    m_Playable->SetTrigger(kB);
    Step(0.25f);
    EXPECT_EQ(0, m_Playable->GetStateMachineMemory(0)->m_CurrentStateIndex);
    EXPECT_EQ(4u, m_Playable->sent.size());  // once per step the search allows
}

TEST_F(Animation_StateMachineScenario, TwoMachinesSeeOneTriggerWhichIsResetAfterBothRan)
{
    ControllerDesc desc;
    desc.parameters = {{kGo, kTriggerType}, {kKeep, kTriggerType}, {kB, kBoolType}};
    MachineDesc first;
    first.states = {State(0x100, {To(1, {If(kGo)})}), State(0x200)};
    MachineDesc second;
    // Keep is tested by a transition that does not fire (B is false).
    second.states = {State(0x300, {To(1, {If(kKeep), If(kB)}), To(1, {If(kGo)})}), State(0x400)};
    desc.machines = {first, second};
    desc.layers = {LayerDesc{0, 0, 1.0f}, LayerDesc{1, 0, 1.0f}};
    Start(desc);
    m_Playable->SetTrigger(kGo);
    m_Playable->SetTrigger(kKeep);
    Step(0.1f);
    EXPECT_TRUE(m_Playable->GetStateMachineMemory(0)->m_InTransition);
    EXPECT_TRUE(m_Playable->GetStateMachineMemory(1)->m_InTransition);
    EXPECT_EQ(1, m_Playable->GetStateMachineMemory(1)->m_TransitionIndex);
    EXPECT_FALSE(Parameter(kGo));
    EXPECT_TRUE(Parameter(kKeep));
}

TEST_F(Animation_StateMachineScenario, ABehaviourThatUnbindsOrReplacesTheControllerStopsTheUpdate)
{
    ControllerDesc desc = SelectorController();
    MachineDesc second;
    second.states = {State(0x700, {To(1, {If(kGo)})}), State(0x800)};
    desc.machines.push_back(second);
    desc.layers.push_back(LayerDesc{1, 0, 1.0f});
    Start(desc);

    // Replaced: the rest of the frame leaves the new records alone.
    ControllerDesc otherDesc;
    otherDesc.machines = {Machine({0x100, 0x200})};
    otherDesc.layers = {LayerDesc{}};
    AnimatorController* other = MakeController(otherDesc, {}, "Other");
    m_Playable->onSend = [this, other] { m_Playable->SetController(other); };
    m_Playable->SetTrigger(kGo);
    Step(0.25f);
    ASSERT_TRUE(m_Playable->IsValid());
    EXPECT_EQ(other, m_Playable->GetController());
    EXPECT_EQ(0.0f, m_Playable->GetStateMachineMemory(0)->m_CurrentStatePreviousTime);
    EXPECT_EQ(1, m_Playable->GetLayerCount());

    // Unbound: nothing is left to run.
    m_Playable->SetController(m_Controller);
    m_Playable->onSend = [this] { m_Playable->SetController(nullptr); };
    m_Playable->SetTrigger(kGo);
    Step(0.25f);
    EXPECT_FALSE(m_Playable->IsValid());
    EXPECT_EQ(nullptr, m_Playable->GetInput(0));
    EXPECT_EQ(0, m_Playable->GetLayerCount());
}
