// The check of a read controller blob, and the release of a constant built
// record by record.
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/ValueArray.h"

namespace motari
{
namespace animation
{
namespace
{
// State numbers cover two ranges. Below kSelectorStateEncoding a number indexes the states; from
// there up, the rest after subtracting that base indexes the selector states. With 3 states and 2
// selector states, 0 to 2 and base to base + 1 are accepted.
bool IsStateDestination(uint32_t destination, const StateMachineConstant& stateMachine)
{
    if (destination < kSelectorStateEncoding)
        return destination < stateMachine.m_StateConstantArray.size;
    // The branch above has dealt with smaller numbers, so this unsigned subtraction cannot wrap.
    return destination - kSelectorStateEncoding < stateMachine.m_SelectorStateConstantArray.size;
}

// Like the other checks here, this returns null when nothing is wrong and otherwise a string
// literal for the first problem found, which the caller does not free.
const char* CheckConditionList(const BlobArray<OffsetPtr<ConditionConstant>>& conditions)
{
    for (uint32_t i = 0; i < conditions.size; ++i)
    {
        if (conditions[i].IsNull())
            return "a transition has a missing condition";
    }
    return nullptr;
}

// The destination is tested against the state machine that holds the transition, since state
// numbers have meaning only within one machine.
const char* CheckTransitionRecord(const TransitionConstant* transition, const StateMachineConstant& stateMachine)
{
    if (transition == nullptr)
        return "a transition is missing";
    if (!IsStateDestination(transition->m_DestinationState, stateMachine))
        return "a transition leads to no state";
    return CheckConditionList(transition->m_ConditionConstantArray);
}

// Walks the nodes in array order, testing child links and the clip index first and then the
// per-child arrays that the node's blend type uses. The child tests are what later allows a walk
// from parent to child to index the node array directly.
const char* CheckBlendTreeRecord(const BlendTreeConstant* tree, uint32_t clipCount)
{
    if (tree == nullptr)
        return "a blend tree is missing";
    const uint32_t nodeCount = tree->m_NodeArray.size;
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        const BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
        if (node == nullptr)
            return "a blend tree node is missing";
        const uint32_t childCount = node->m_ChildIndices.size;
        for (uint32_t c = 0; c < childCount; ++c)
        {
            // Children follow their parent, so walks over a tree end.
            const uint32_t child = node->m_ChildIndices[c];
            // With 5 nodes, node 2 may name 3 or 4. It may not name itself or 1, which could form
            // a loop, nor 5, which is past the end.
            if (child <= n || child >= nodeCount)
                return "a blend tree node names a child that is not below it";
        }
        // 0xFFFFFFFF marks a node without a clip. Any other ID must be below clipCount, and this
        // holds for nodes with children as well as for leaves.
        if (node->m_ClipID != 0xFFFFFFFFu && node->m_ClipID >= clipCount)
            return "a blend tree leaf names a clip outside the clip list";
        // Without children the array sizes below have nothing to cover, and a neighbour list left
        // in such a node would be refused, since no number is less than a childCount of 0.
        if (childCount == 0)
            continue;
        if (const Blend1dDataConstant* data = node->m_Blend1dData.Get())
        {
            // The size counts only when the blend type uses this block, so a short block left in a
            // node of another type is accepted. Longer arrays pass too. The 2D and direct blocks
            // follow the same rule.
            if (node->m_BlendType == 0 && data->m_ChildThresholdArray.size < childCount)
                return "a 1D blend node has fewer thresholds than children";
        }
        if (const Blend2dDataConstant* data = node->m_Blend2dData.Get())
        {
            if (node->m_BlendType >= 1 && node->m_BlendType <= 3)
            {
                if (data->m_ChildPositionArray.size < childCount)
                    return "a 2D blend node has fewer positions than children";
                for (uint32_t l = 0; l < data->m_ChildNeighborListArray.size; ++l)
                {
                    const MotionNeighborList& list = data->m_ChildNeighborListArray[l];
                    for (uint32_t k = 0; k < list.m_NeighborArray.size; ++k)
                    {
                        // Neighbours are positions among this node's children, not node numbers:
                        // with 3 children, 0 to 2 are valid wherever those children sit in the
                        // node array.
                        if (list.m_NeighborArray[k] >= childCount)
                            return "a 2D blend node names a neighbour that is not a child";
                    }
                }
            }
        }
        if (const BlendDirectDataConstant* data = node->m_BlendDirectData.Get())
        {
            if (node->m_BlendType == 4 && data->m_ChildBlendEventIDArray.size < childCount)
                return "a direct blend node has fewer parameters than children";
        }
    }
    return nullptr;
}

// Checks the state's transitions, then the tree indices, then the trees themselves. The indices
// are compared only with the number of trees, so they need not wait for the tree contents.
const char* CheckStateRecord(const StateConstant* state, const StateMachineConstant& stateMachine, uint32_t clipCount)
{
    if (state == nullptr)
        return "a state is missing";
    for (uint32_t t = 0; t < state->m_TransitionConstantArray.size; ++t)
    {
        if (const char* problem = CheckTransitionRecord(state->m_TransitionConstantArray[t].Get(), stateMachine))
            return problem;
    }
    const uint32_t treeCount = state->m_BlendTreeConstantArray.size;
    for (uint32_t i = 0; i < state->m_BlendTreeConstantIndexArray.size; ++i)
    {
        const int32_t index = state->m_BlendTreeConstantIndexArray[i];
        // With 2 trees, 0 and 1 pass, -1 passes as "no tree", and 2 or -2 is refused.
        if (index != -1 && (index < 0 || static_cast<uint32_t>(index) >= treeCount))
            return "a state names a blend tree it does not hold";
    }
    for (uint32_t i = 0; i < treeCount; ++i)
    {
        if (const char* problem = CheckBlendTreeRecord(state->m_BlendTreeConstantArray[i].Get(), clipCount))
            return problem;
    }
    return nullptr;
}

const char* CheckStateMachineRecord(const StateMachineConstant* stateMachine, uint32_t clipCount)
{
    if (stateMachine == nullptr)
        return "a state machine is missing";
    // The default may be a selector state as well as a plain one. The null test has to come first
    // because the destination test reads the sizes of both arrays.
    if (!IsStateDestination(stateMachine->m_DefaultState, *stateMachine))
        return "a state machine's default state does not exist";
    for (uint32_t s = 0; s < stateMachine->m_StateConstantArray.size; ++s)
    {
        if (const char* problem = CheckStateRecord(stateMachine->m_StateConstantArray[s].Get(), *stateMachine, clipCount))
            return problem;
    }
    for (uint32_t t = 0; t < stateMachine->m_AnyStateTransitionConstantArray.size; ++t)
    {
        if (const char* problem = CheckTransitionRecord(stateMachine->m_AnyStateTransitionConstantArray[t].Get(),
                                                  *stateMachine))
            return problem;
    }
    // Selector transitions are a different record type from state transitions, so their null,
    // destination and condition tests are written out here instead of going through
    // CheckTransitionRecord.
    for (uint32_t s = 0; s < stateMachine->m_SelectorStateConstantArray.size; ++s)
    {
        const SelectorStateConstant* selector = stateMachine->m_SelectorStateConstantArray[s].Get();
        if (selector == nullptr)
            return "a selector state is missing";
        for (uint32_t t = 0; t < selector->m_TransitionConstantArray.size; ++t)
        {
            const SelectorTransitionConstant* transition = selector->m_TransitionConstantArray[t].Get();
            if (transition == nullptr)
                return "a selector transition is missing";
            if (!IsStateDestination(transition->m_Destination, *stateMachine))
                return "a selector transition leads to no state";
            if (const char* problem = CheckConditionList(transition->m_ConditionConstantArray))
                return problem;
        }
    }
    return nullptr;
}

// Matches each value's type to the default array that holds such values and tests the index
// against its size. Bools and triggers share the bool array.
const char* CheckValueLayout(const ValueArrayConstant& values, const ValueArray& defaults)
{
    for (uint32_t i = 0; i < values.m_ValueArray.size; ++i)
    {
        const ValueConstant& value = values.m_ValueArray[i];
        uint32_t count = 0;
        switch (value.m_Type)
        {
            case kBoolType:
            case kTriggerType: count = defaults.m_BoolValues.size; break;
            case kInt32Type: count = defaults.m_IntValues.size; break;
            case kFloatType: count = defaults.m_FloatValues.size; break;
            case kPositionType: count = defaults.m_PositionValues.size; break;
            case kQuaternionType: count = defaults.m_QuaternionValues.size; break;
            case kScaleType: count = defaults.m_ScaleValues.size; break;
            default: continue;
        }
        // With 3 default floats, a float value may have index 0 to 2; an empty default array
        // admits no index.
        if (value.m_Index >= count)
            return "a value's index lies outside the default values";
    }
    return nullptr;
}
}  // namespace

// The order matters: the state machines are checked before the layers, because the layer loop
// follows their pointers without testing them again. clipCount must be the length of the clip list
// that the blend tree leaves index.
const char* ValidateControllerConstant(const ControllerConstant& controller, uint32_t clipCount)
{
    const ValueArrayConstant* values = controller.m_Values.Get();
    const ValueArray* defaults = controller.m_DefaultValues.Get();
    if (values == nullptr || defaults == nullptr)
        return "the value layout or the default values are missing";
    if (const char* problem = CheckValueLayout(*values, *defaults))
        return problem;
    const uint32_t stateMachineCount = controller.m_StateMachineArray.size;
    for (uint32_t i = 0; i < stateMachineCount; ++i)
    {
        if (const char* problem = CheckStateMachineRecord(controller.m_StateMachineArray[i].Get(), clipCount))
            return problem;
    }
    for (uint32_t i = 0; i < controller.m_LayerArray.size; ++i)
    {
        const LayerConstant* layer = controller.m_LayerArray[i].Get();
        if (layer == nullptr)
            return "a layer is missing";
        if (layer->m_StateMachineIndex >= stateMachineCount)
            return "a layer names a state machine that does not exist";
        // This pointer cannot be null: the index was tested just above and the earlier loop
        // refused missing state machines.
        const StateMachineConstant* stateMachine = controller.m_StateMachineArray[layer->m_StateMachineIndex].Get();
        // A stored count of 0 is treated as one motion set, so counts 0 and 1 both accept only
        // index 0, while a count of 3 accepts 0 to 2.
        const uint32_t motionSets = stateMachine->m_MotionSetCount > 0 ? stateMachine->m_MotionSetCount : 1;
        if (layer->m_StateMachineMotionSetIndex >= motionSets)
            return "a layer names a motion set its state machine does not have";
    }
    return nullptr;
}

// Frees a controller whose records were allocated one by one, from the innermost outwards, since
// each record is reached through its owner. It follows only the first layer, state machine, state
// and blend tree, so the controller must hold at most one of each.
void ReleaseSingleStateControllerConstant(ControllerConstant* controller, memory::Allocator& allocator)
{
    if (controller == nullptr)
        return;
    // The state machine and the state are looked up before anything is freed, because the arrays
    // that lead to them are released further down.
    StateMachineConstant* stateMachine =
        controller->m_StateMachineArray.size > 0 ? controller->m_StateMachineArray[0].Get() : nullptr;
    StateConstant* state = stateMachine != nullptr && stateMachine->m_StateConstantArray.size > 0
                               ? stateMachine->m_StateConstantArray[0].Get()
                               : nullptr;
    // The tree is reached through the state's array, so it has to go before the state.
    if (state != nullptr && state->m_BlendTreeConstantArray.size > 0)
        DestroyBlendTreeConstant(state->m_BlendTreeConstantArray[0].Get(), allocator);
    DestroyStateConstant(state, allocator);
    DestroyStateMachineConstant(stateMachine, allocator);
    if (controller->m_LayerArray.size > 0 && !controller->m_LayerArray[0].IsNull())
        allocator.Deallocate(controller->m_LayerArray[0].Get());
    DestroyValueArray(controller->m_DefaultValues.Get(), allocator);
    DestroyValueArrayConstant(controller->m_Values.Get(), allocator);
    // The array storage goes after the records it points to, and before the controller that holds
    // the pointers to it.
    if (!controller->m_LayerArray.data.IsNull())
        allocator.Deallocate(controller->m_LayerArray.data.Get());
    if (!controller->m_StateMachineArray.data.IsNull())
        allocator.Deallocate(controller->m_StateMachineArray.data.Get());
    allocator.Deallocate(controller);
}
}  // namespace animation
}  // namespace motari
