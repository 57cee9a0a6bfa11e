/*
 * Builds a small hero controller on clips made by the clip writer and checks the blob record by
 * record, then the names, the clip list and a binary write and read. A second test breaks one
 * reference per case and expects a refusal that leaves the controller without blob or clips. The
 * fixture registers the controller classes and takes the clip bindings builder out for the length
 * of each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Clips/Testing/ClipTestSupport.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Tools/DataBuilder/Animation/ClipWriter.h"
#include "Tools/DataBuilder/Animation/ControllerWriter.h"

using namespace cliptest;
using namespace motari::animation;

namespace
{
class DataBuilder_ControllerWriter : public ClipTest
{
protected:
    void SetUp() override
    {
        ClipTest::SetUp();
        // Both classes are registered before the derived ranges are built, so that the ranges take
        // them in.
        RuntimeAnimatorController::RegisterClass();
        AnimatorController::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        // The setter returns the builder it replaces. That one is kept for TearDown, since the
        // setting would otherwise carry over into later tests.
        m_PreviousBuilder = SetControllerClipBindingsBuilder(nullptr);
    }
    void TearDown() override
    {
        SetControllerClipBindingsBuilder(m_PreviousBuilder);
        ClipTest::TearDown();
    }

    // The length must be positive, since the clip writer refuses an empty time range. EXPECT is
    // used because the fatal ASSERT macros need a function that returns void.
    AnimationClip* Clip(const char* name, float length)
    {
        ClipDesc desc;
        desc.name = name;
        desc.stopTime = length;
        desc.positions.push_back(ClipVectorCurveDesc{"", {{0.0f, Vector3f()}, {length, Vector3f(1.0f, 0.0f, 0.0f)}}});
        AnimationClip* clip = MakeClip();
        EXPECT_TRUE(WriteAnimationClip(desc, *clip));
        return clip;
    }

    // Two states on one layer: "Idle" (looping) to "Jump" on a trigger.
    ControllerDesc Hero(AnimationClip* idle, AnimationClip* jump)
    {
        ControllerDesc desc;
        desc.name = "Hero";
        // The order matters to the checks: the trigger takes bool slot 0, which puts Grounded in
        // slot 1, and Speed is the only float. The trigger's default stays 0, so false.
        desc.parameters = {{"Jump", kTriggerType}, {"Grounded", kBoolType, 1.0f}, {"Speed", kFloatType, 0.5f}};
        ControllerLayerDesc layer;
        ControllerStateDesc idleState{"Idle", 0, 1.0f, true, {}};
        // The first "Jump" is the destination state, the second the trigger that the condition
        // tests.
        idleState.transitions.push_back(ControllerTransitionDesc{"Jump", {{1, "Jump"}}, 0.1f});
        // The layer keeps its default name "Base Layer" and names no default state, so the machine
        // starts in state 0, Idle.
        layer.states = {idleState, ControllerStateDesc{"Jump", 1, 2.0f, false, {}}};
        desc.layers = {layer};
        desc.clips = {idle, jump};
        return desc;
    }

    ControllerClipBindingsBuilder m_PreviousBuilder = nullptr;
};

// Uses the engine's hash and not the writer's own, so each comparison also proves that the two
// agree.
uint32_t Hash(const char* name)
{
    return AnimatedValueNameHash(name);
}

TEST_F(DataBuilder_ControllerWriter, LayersStatesAndParametersBecomeAValidBlobWithTheirNames)
{
    AnimationClip* idle = Clip("Idle", 1.0f);
    AnimationClip* jump = Clip("JumpClip", 0.5f);
    AnimatorController* controller = Make<AnimatorController>();
    std::string error;
    ASSERT_TRUE(WriteAnimatorController(Hero(idle, jump), *controller, &error)) << error;
    EXPECT_STREQ("Hero", controller->GetName());
    const ControllerConstant* blob = controller->GetControllerConstant();
    ASSERT_NE(nullptr, blob);
    // 2 is the number of clips in the list.
    EXPECT_EQ(nullptr, ValidateControllerConstant(*blob, 2));
    EXPECT_GT(controller->GetControllerSize(), 0u);

    ASSERT_EQ(1u, blob->m_LayerArray.size);
    EXPECT_EQ(1.0f, blob->m_LayerArray[0]->m_DefaultWeight);
    const StateMachineConstant& machine = *blob->m_StateMachineArray[0].Get();
    EXPECT_EQ(0u, machine.m_DefaultState);
    ASSERT_EQ(2u, machine.m_StateConstantArray.size);
    const StateConstant& idleState = *machine.m_StateConstantArray[0].Get();
    const StateConstant& jumpState = *machine.m_StateConstantArray[1].Get();
    EXPECT_EQ(Hash("Idle"), idleState.m_NameID);
    EXPECT_EQ(Hash("Base Layer.Idle"), idleState.m_FullPathID);
    EXPECT_TRUE(idleState.m_Loop);
    EXPECT_EQ(2.0f, jumpState.m_Speed);
    // Jump's one tree has one node, and that leaf plays clip 1.
    const BlendTreeNodeConstant& leaf = *jumpState.m_BlendTreeConstantArray[0]->m_NodeArray[0].Get();
    EXPECT_EQ(1u, leaf.m_ClipID);
    EXPECT_EQ(1.0f, leaf.m_Duration) << "the whole clip";
    ASSERT_EQ(1u, idleState.m_TransitionConstantArray.size);
    const TransitionConstant& toJump = *idleState.m_TransitionConstantArray[0].Get();
    EXPECT_EQ(1u, toJump.m_DestinationState);
    ASSERT_EQ(1u, toJump.m_ConditionConstantArray.size);
    EXPECT_EQ(Hash("Jump"), toJump.m_ConditionConstantArray[0]->m_EventID);

    // Parameters by type: the bools first among the bool values.
    const ValueArrayConstant& values = *blob->m_Values.Get();
    ASSERT_EQ(3u, values.m_ValueArray.size);
    // The search gives the place in the parameter list, the next line the slot among the bools;
    // both are 1 here because the trigger before it is stored as a bool too.
    EXPECT_EQ(FindValueIndex(&values, Hash("Grounded")), 1);
    EXPECT_EQ(1u, values.m_ValueArray[1].m_Index);
    EXPECT_TRUE(blob->m_DefaultValues->m_BoolValues[1]);
    // Speed is the third parameter but the first float, hence slot 0.
    EXPECT_EQ(0.5f, blob->m_DefaultValues->m_FloatValues[0]);

    EXPECT_EQ("Base Layer.Jump", controller->NameFromID(Hash("Base Layer.Jump")));
    EXPECT_EQ("Speed", controller->NameFromID(Hash("Speed")));
    ASSERT_EQ(2u, controller->GetClipList().size());
    // Compares pointers: the list must refer to the very clip that was passed in.
    EXPECT_EQ(jump, controller->GetClipList()[1].Dereference());

    // Written through the engine's write transfer, the blob reads back
    // whole (a read checks every index again).
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*controller);
    AnimatorController* copy = Make<AnimatorController>();
    ASSERT_FALSE(ReadObjectAs(animtest::kReadBinary, *copy, bytes).failed);
    ASSERT_NE(nullptr, copy->GetControllerConstant());
    // Writing the copy again must give the same bytes, which covers the fields not checked one by
    // one above.
    EXPECT_EQ(bytes, serializetest::WriteObjectBytes(*copy));
}

TEST_F(DataBuilder_ControllerWriter, ReferencesItCannotResolveAreRefusedBeforeAnythingIsBuilt)
{
    AnimationClip* idle = Clip("Idle", 1.0f);
    AnimationClip* jump = Clip("JumpClip", 0.5f);
    struct Case
    {
        const char* what;
        std::function<void(ControllerDesc&)> spoil;
        const char* reason;
    };
    // The clip index case uses 2, the smallest index outside a list of two clips. The names Run,
    // Fall and Fly occur nowhere in the hero.
    const Case cases[] = {
        {"empty layer", [](ControllerDesc& d) { d.layers[0].states.clear(); }, "has no states"},
        {"default state", [](ControllerDesc& d) { d.layers[0].defaultState = "Run"; }, "no state 'Run'"},
        {"clip index", [](ControllerDesc& d) { d.layers[0].states[1].clip = 2; }, "outside the clip list"},
        {"destination", [](ControllerDesc& d) { d.layers[0].states[0].transitions[0].destination = "Fall"; },
         "no state 'Fall'"},
        {"parameter", [](ControllerDesc& d) { d.layers[0].states[0].transitions[0].conditions[0].parameter = "Fly"; },
         "no parameter 'Fly'"},
    };
    for (const Case& c : cases)
    {
        // Described afresh for each case, so that only one reference is broken at a time; the two
        // clips can be shared.
        ControllerDesc desc = Hero(idle, jump);
        c.spoil(desc);
        AnimatorController* controller = Make<AnimatorController>();
        std::string error;
        EXPECT_FALSE(WriteAnimatorController(desc, *controller, &error)) << c.what;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.what << ": " << error;
        // Blob and clip list are both still empty, which shows that the refusal came before either
        // was handed over.
        EXPECT_EQ(nullptr, controller->GetControllerConstant()) << c.what;
        EXPECT_TRUE(controller->GetClipList().empty()) << c.what;
    }
}
}  // namespace
