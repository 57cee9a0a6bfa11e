// The controller's per-animator records made from code-built constants:
// their starting values, the sizes they take from the constant (layers,
// bool and trigger parameters, motion sets, blend-tree leaves), their
// self-relative references, and creation and destruction under a counting
// label with nothing left over, also when an allocation is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <type_traits>
#include <vector>

#include "Runtime/Animation/Controller/Testing/ControllerTestBuilder.h"
#include "Runtime/Animation/StateMachine/BlendTree.h"
#include "Runtime/Animation/StateMachine/ControllerMemory.h"
#include "Runtime/Animation/StateMachine/Testing/StateMachineTestSupport.h"

using namespace motari;
using namespace motari::animation;
using controllertest::ControllerBuilder;

// Checked while compiling, so making either record copyable again stops the build before any test
// runs.
static_assert(!std::is_copy_constructible_v<ControllerMemory>, "live records are not copied");
static_assert(!std::is_copy_constructible_v<StateMachineMemory>, "live records are not copied");

namespace
{
// Parameter IDs for the constants built here. The expectations look values up by index and don't
// read these back.
enum : uint32_t
{
    kJumpTrigger = 0x71,
    kGroundedBool = 0x72,
    kSpeedFloat = 0x73,
};

// Two layers (default weights 1 and 0.25) and two state machines: the
// first with one motion set, a state with a three-node blend tree and a
// state without, default state 1; the second with three motion sets and
// states without trees. A trigger, a bool and a float parameter.
ControllerConstant* BuildTwoMachineController(memory::Allocator& allocator)
{
    ControllerBuilder b(allocator);
    ControllerConstant* controller = b.New<ControllerConstant>();
    b.Records(controller->m_LayerArray, 2);
    controller->m_LayerArray[0]->m_DefaultWeight = 1.0f;
    controller->m_LayerArray[1]->m_DefaultWeight = 0.25f;
    controller->m_LayerArray[1]->m_StateMachineIndex = 1;

    b.Records(controller->m_StateMachineArray, 2);
    StateMachineConstant* first = controller->m_StateMachineArray[0].Get();
    first->m_MotionSetCount = 1;
    // State 1 and not 0, so that a current state left at zero can't pass for one taken from the
    // constant.
    first->m_DefaultState = 1;
    b.Records(first->m_StateConstantArray, 2);
    StateConstant* blended = first->m_StateConstantArray[0].Get();
    // One entry per motion set, each an index into the state's blend trees. The 0 picks the single
    // tree made next, and the -1 given to the other state means no tree.
    b.Fill(blended->m_BlendTreeConstantIndexArray, {0});
    BlendTreeConstant* tree = b.Records(blended->m_BlendTreeConstantArray, 1);
    b.Records(tree->m_NodeArray, 3);
    b.Fill(first->m_StateConstantArray[1]->m_BlendTreeConstantIndexArray, {-1});

    StateMachineConstant* second = controller->m_StateMachineArray[1].Get();
    second->m_MotionSetCount = 3;
    b.Records(second->m_StateConstantArray, 1);
    // Three entries to match the three motion sets, all without a tree, so this machine needs no
    // leaves.
    b.Fill(second->m_StateConstantArray[0]->m_BlendTreeConstantIndexArray, {-1, -1, -1});

    ValueArrayConstant* values = b.New<ValueArrayConstant>();
    // The last number of each entry is the slot within the values of its kind: the trigger has
    // bool slot 0, the bool has bool slot 1 and the float has float slot 0.
    b.Fill(values->m_ValueArray, {ValueConstant{kJumpTrigger, 0, kTriggerType, 0},
                                  ValueConstant{kGroundedBool, 0, kBoolType, 1},
                                  ValueConstant{kSpeedFloat, 0, kFloatType, 0}});
    controller->m_Values.Set(values);
    ValueArray* defaults = b.New<ValueArray>();
    // In slot order, the trigger starts false and the bool starts true. The differing values would
    // show up a swapped or missed copy.
    b.Fill(defaults->m_BoolValues, {false, true});
    b.Fill(defaults->m_FloatValues, {2.5f});
    controller->m_DefaultValues.Set(defaults);
    return controller;
}

// Allocates from malloc under no label; refuses the limit-th request on.
class RefusingRecordsAllocator : public memory::Allocator
{
public:
    explicit RefusingRecordsAllocator(int limit) : memory::Allocator(kMemTempAlloc), m_Limit(limit) {}
    void* Allocate(size_t size, size_t alignment) override
    {
        // The counter runs on across every call made with this allocator. With a limit of 2 the
        // first two requests succeed, and the third and all later ones return null.
        if (m_Made++ >= m_Limit)
            return nullptr;
        ++live;
        // aligned_alloc wants a size that is a multiple of the alignment, so sizes are rounded up
        // to 16: a request for 20 bytes takes 32.
        return std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) / 16 * 16);
    }
    void Deallocate(void* p) override
    {
        // Null returns before the count changes, so freeing an absent part can't hide a leaked
        // block.
        if (p == nullptr)
            return;
        --live;
        std::free(p);
    }
    int live = 0;

private:
    int m_Limit;
    int m_Made = 0;
};
}  // namespace

TEST(Animation_ControllerMemory, StartsFromTheConstantsDefaultsWithSelfRelativeReferences)
{
    memory::ChainedAllocator blob(4096);
    ControllerConstant* constant = BuildTwoMachineController(blob);
    memory::MotariAllocator allocator(kMemAnimation);
    ControllerMemory* memory = CreateControllerMemory(*constant, allocator);
    ASSERT_NE(nullptr, memory);

    EXPECT_EQ(2u, memory->m_StateMachineCount);
    EXPECT_EQ(2u, memory->m_LayerCount);
    EXPECT_FLOAT_EQ(1.0f, memory->m_LayerWeights.Get()[0]);
    EXPECT_FLOAT_EQ(0.25f, memory->m_LayerWeights.Get()[1]);
    EXPECT_EQ(0u, memory->m_FirstEval);
    EXPECT_FALSE(memory->m_InPlayback);
    const ValueArray& values = *memory->m_Values.Get();
    ASSERT_EQ(2u, values.m_BoolValues.size);
    EXPECT_FALSE(values.m_BoolValues[0]);
    EXPECT_TRUE(values.m_BoolValues[1]);
    ASSERT_EQ(1u, values.m_FloatValues.size);
    EXPECT_FLOAT_EQ(2.5f, values.m_FloatValues[0]);
    // The values must be the animator's own copy, as the defaults belong to the constant that
    // other animators share.
    EXPECT_NE(&values, constant->m_DefaultValues.Get());

    // Every reference is a distance from its own field to a separate block.
    const intptr_t field = reinterpret_cast<intptr_t>(&memory->m_StateMachineMemory);
    // Adds the stored offset to the field's own address and expects the same pointer that Get
    // returns.
    EXPECT_EQ(field + memory->m_StateMachineMemory.GetOffset(),
              reinterpret_cast<intptr_t>(memory->m_StateMachineMemory.Get()));
    EXPECT_NE(0, memory->m_LayerWeights.GetOffset());

    const StateMachineMemory& first = GetStateMachineMemory(*memory, 0);
    const StateMachineMemory& second = GetStateMachineMemory(*memory, 1);
    // The current state comes from m_DefaultState, which is 1 for the first machine.
    EXPECT_EQ(1, first.m_CurrentStateIndex);
    EXPECT_EQ(0, first.m_NextStateIndex);
    EXPECT_EQ(0, first.m_ExitStateIndex);
    // Starts at -1 because 0 would be a valid transition index.
    EXPECT_EQ(-1, first.m_TransitionIndex);
    EXPECT_EQ(-1, first.m_TransitionSourceStateIndex);
    EXPECT_EQ(1, first.m_TransitionType);
    EXPECT_FALSE(first.m_InTransition);
    EXPECT_FALSE(first.m_ActiveGotoState);
    EXPECT_EQ(1u, first.m_MotionSetCount);
    // Asserted, not merely expected, because the loop below reads that many weights.
    ASSERT_EQ(3u, second.m_MotionSetCount);
    for (uint32_t m = 0; m < 3; ++m)
        EXPECT_EQ(0.0f, second.m_MotionSetAutoWeightArray.Get()[m]);

    ControllerFrameInput* input = CreateControllerFrameInput(*constant, allocator);
    ASSERT_NE(nullptr, input);
    // Speed is the one field of the input that starts at a value other than zero besides the layer
    // count and table, so a new animator runs at normal rate.
    EXPECT_FLOAT_EQ(1.0f, input->speed);
    ASSERT_EQ(2u, input->layerCount);
    for (uint32_t l = 0; l < 2; ++l)
    {
        EXPECT_EQ(0u, input->gotoStates[l].stateID);
        EXPECT_EQ(0.0f, input->gotoStates[l].overshoot);
        EXPECT_FALSE(input->gotoStates[l].fixedDuration);
    }
    DestroyControllerFrameInput(input, allocator);
    DestroyControllerMemory(memory, allocator);
}

TEST(Animation_ControllerMemory, TheWorkspaceIsSizedByParametersMotionSetsAndBlendTrees)
{
    // The workspace keeps a pointer to the constant's parameter list, so the blob holding the
    // constant has to outlive it.
    memory::ChainedAllocator blob(4096);
    ControllerConstant* constant = BuildTwoMachineController(blob);
    memory::MotariAllocator allocator(kMemAnimation);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, allocator);
    ASSERT_NE(nullptr, workspace);

    // A trigger and a bool: two flags; the float has none.
    ASSERT_NE(nullptr, workspace->triggerConsumed);
    EXPECT_EQ(2u, workspace->triggerConsumedCount);
    EXPECT_FALSE(workspace->triggerConsumed[0] || workspace->triggerConsumed[1]);
    // Motion sets 1 and 3 share one array of 3 weights.
    ASSERT_NE(nullptr, workspace->motionSetWeights);
    EXPECT_EQ(3u, workspace->motionSetWeightCount);
    ASSERT_EQ(2u, workspace->stateMachineCount);

    const StateMachineWorkspace& first = *workspace->stateMachineWorkspaces[0];
    const StateMachineWorkspace& second = *workspace->stateMachineWorkspaces[1];
    // The leaf capacity follows the blend trees: one tree of three nodes gives 3, and a machine
    // whose states have no tree gives 0.
    EXPECT_EQ(3u, first.leafCapacity);
    EXPECT_EQ(0u, second.leafCapacity);
    EXPECT_EQ(constant->m_Values.Get(), first.valuesConstant);
    // The machines hold the controller's own flag array, not a copy, so a trigger consumed by one
    // is seen by all.
    EXPECT_EQ(workspace->triggerConsumed, first.triggerResetMask);
    ASSERT_EQ(1u, first.blendTrees->count);
    EXPECT_EQ(3u, first.blendTrees->outputs[0].leafCapacity);
    EXPECT_EQ(3u, first.blendTrees->workspaces[0].nodeCapacity);
    // Index 2 is the last leaf of a capacity of 3, so this also checks that the starting values
    // reach the end of the array.
    const BlendTreeLeaf& fresh = first.blendTrees->outputs[0].leaves[2];
    EXPECT_EQ(0.0f, fresh.weight);
    EXPECT_EQ(0u, fresh.clipID);
    // Starts at 1 where its neighbours start at 0, so zeroed storage alone would not satisfy this.
    EXPECT_EQ(1.0f, fresh.reciprocalDuration);
    // There is one blend tree slot per motion set even when no state has a tree, and each such
    // slot has room for no leaves.
    EXPECT_EQ(3u, second.blendTrees->count);
    EXPECT_EQ(0u, second.blendTrees->outputs[2].leafCapacity);
    // Checked on the second machine to show that it too points at the flag in the controller
    // workspace, which is what limits the warning to one per controller.
    EXPECT_EQ(&workspace->invalidBlendNodeWarned, second.blendTrees->invalidNodeWarned);

    for (uint32_t s = 0; s < 2; ++s)
    {
        const StateMachineOutput& output = *workspace->stateMachineOutputs[s];
        EXPECT_FALSE(output.ikOnFeet);
        EXPECT_EQ(kStateMessageNone, output.currentStateMessage);
        EXPECT_EQ(kStateMessageNone, output.nextStateMessage);
        EXPECT_FALSE(output.interrupted);
        EXPECT_EQ(nullptr, output.stateMachinePlayables);
    }
    DestroyControllerWorkspace(workspace, allocator);
}

TEST(Animation_ControllerMemory, AConstantWithoutLayersMachinesOrBoolsGivesNullParts)
{
    memory::ChainedAllocator blob(4096);
    ControllerBuilder b(blob);
    // No default values are set either, so CreateControllerMemory makes the value array and skips
    // the copy.
    ControllerConstant* empty = b.New<ControllerConstant>();
    ValueArrayConstant* values = b.New<ValueArrayConstant>();
    // A float alone has no slot among the bool values, so the count of trigger flags is 0 and
    // their array is null.
    b.Fill(values->m_ValueArray, {ValueConstant{kSpeedFloat, 0, kFloatType, 0}});
    empty->m_Values.Set(values);

    memory::MotariAllocator allocator(kMemAnimation);
    ControllerFrameInput* input = CreateControllerFrameInput(*empty, allocator);
    ControllerMemory* memory = CreateControllerMemory(*empty, allocator);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*empty, allocator);
    ASSERT_TRUE(input != nullptr && memory != nullptr && workspace != nullptr);
    // The records themselves exist while their empty tables are null, since a request for zero
    // bytes gives null without counting as a refusal.
    EXPECT_EQ(nullptr, input->gotoStates);
    EXPECT_TRUE(memory->m_StateMachineMemory.IsNull());
    EXPECT_TRUE(memory->m_LayerWeights.IsNull());
    EXPECT_EQ(1u, memory->m_Values->m_FloatValues.size);
    EXPECT_EQ(nullptr, workspace->triggerConsumed);
    EXPECT_EQ(nullptr, workspace->motionSetWeights);
    EXPECT_EQ(nullptr, workspace->stateMachineWorkspaces);
    // Destroying must also cope with records whose tables are null.
    DestroyControllerFrameInput(input, allocator);
    DestroyControllerMemory(memory, allocator);
    DestroyControllerWorkspace(workspace, allocator);

    // Null records are ignored.
    DestroyControllerFrameInput(nullptr, allocator);
    DestroyControllerMemory(nullptr, allocator);
    DestroyControllerWorkspace(nullptr, allocator);
}

TEST(Animation_ControllerMemory, CreationAndDestructionUnderACountingLabelLeaveNothing)
{
    memory::ChainedAllocator blob(4096);
    ControllerConstant* constant = BuildTwoMachineController(blob);
    statemachinetest::StateMachineCountingLabel label;
    {
        memory::MotariAllocator allocator(label.Get());
        ControllerFrameInput* input = CreateControllerFrameInput(*constant, allocator);
        ControllerMemory* memory = CreateControllerMemory(*constant, allocator);
        ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, allocator);
        ASSERT_TRUE(input != nullptr && memory != nullptr && workspace != nullptr);
        // Shows that the label really counts these allocations; otherwise the zero expected at the
        // end would prove nothing.
        EXPECT_GT(label.counting.LiveBlocks(), 20u);
        DestroyControllerFrameInput(input, allocator);
        DestroyControllerMemory(memory, allocator);
        DestroyControllerWorkspace(workspace, allocator);
    }
    // Read after the inner scope closes, so the allocator itself is gone as well.
    EXPECT_EQ(0u, label.counting.LiveBlocks());

    // A refusal at any point gives null and keeps nothing.
    for (int limit = 0; limit < 60; ++limit)
    {
        // One allocator serves all three creators, so a rising limit moves the first refusal from
        // the input through the memory into the workspace. With a limit of 3 the input gets its
        // two blocks and the memory its record; the state machine table is refused, the memory is
        // given back, and the workspace fails at its first request.
        RefusingRecordsAllocator refusing(limit);
        ControllerFrameInput* input = CreateControllerFrameInput(*constant, refusing);
        ControllerMemory* memory = CreateControllerMemory(*constant, refusing);
        ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, refusing);
        // The results are passed on without a test, because each Destroy function ignores null and
        // any record that was completed still has to be freed.
        DestroyControllerFrameInput(input, refusing);
        DestroyControllerMemory(memory, refusing);
        DestroyControllerWorkspace(workspace, refusing);
        // The limit is printed on failure, which tells at which request a block was left behind.
        EXPECT_EQ(0, refusing.live) << limit;
    }
}
