/*
 * Allocates and frees the three records one state machine is evaluated with: the memory that lasts
 * from frame to frame, the output, and the scratch workspace. Each create function returns null
 * when an allocation fails, after giving back what it had already taken. Each destroy function
 * accepts null and must get the allocator that created the record. The leaf capacity is computed
 * separately and passed in when the workspace is created.
 */
#include "Runtime/Animation/StateMachine/StateMachineRecords.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Animation/StateMachine/BlendTree.h"
#include "Runtime/Animation/StateMachine/StateMotion.h"

namespace motari
{
namespace animation
{
namespace
{
void FreeStateMachineRecord(memory::Allocator& allocator, void* p)
{
    // A machine without motion sets never gets a weight array, so there may be nothing to free.
    if (p != nullptr)
        allocator.Deallocate(p);
}
}  // namespace

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& stateMachine, memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(StateMachineMemory), alignof(StateMachineMemory));
    if (storage == nullptr)
        return nullptr;
    std::memset(storage, 0, sizeof(StateMachineMemory));
    StateMachineMemory* memory = new (storage) StateMachineMemory();
    const uint32_t count = stateMachine.m_MotionSetCount;
    if (count > 0)
    {
        void* weights = allocator.Allocate(sizeof(float) * count, alignof(float));
        if (weights == nullptr)
        {
            // The record goes back as well, so a failed creation leaves nothing allocated.
            allocator.Deallocate(memory);
            return nullptr;
        }
        std::memset(weights, 0, sizeof(float) * count);
        memory->m_MotionSetAutoWeightArray.Set(static_cast<float*>(weights));
    }
    memory->m_MotionSetCount = count;
    // Evaluation begins in the default state, with no transition running.
    memory->m_CurrentStateIndex = static_cast<int32_t>(stateMachine.m_DefaultState);
    memory->m_NextStateIndex = 0;
    memory->m_ExitStateIndex = 0;
    memory->m_TransitionIndex = -1;
    // An any-state transition also stores -1 here, so this field alone does not tell whether a
    // transition runs.
    memory->m_TransitionSourceStateIndex = -1;
    memory->m_TransitionType = 1;
    memory->m_CurrentStateSpeedModifier = 0.0f;
    memory->m_NextStateSpeedModifier = 0.0f;
    memory->m_ExitStateSpeedModifier = 0.0f;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The weights go first, because the only pointer to them lies in the record.
    FreeStateMachineRecord(allocator, memory->m_MotionSetAutoWeightArray.Get());
    memory->~StateMachineMemory();
    allocator.Deallocate(memory);
}

StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(StateMachineOutput), alignof(StateMachineOutput));
    if (storage == nullptr)
        return nullptr;
    std::memset(storage, 0, sizeof(StateMachineOutput));
    StateMachineOutput* output = static_cast<StateMachineOutput*>(storage);
    output->ikOnFeet = false;
    output->currentStateMessage = kStateMessageNone;
    output->nextStateMessage = kStateMessageNone;
    output->stateMachinePlayables = nullptr;
    output->interrupted = false;
    return output;
}

// Frees the record alone; the playables it points to are not owned by it.
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    FreeStateMachineRecord(allocator, output);
}

// Takes the node count of the largest single blend tree as the bound, since a tree cannot have
// more leaves than nodes. Trees of 3, 7 and 5 nodes give 7, not 15; a machine without trees gives
// 0.
uint32_t GetStateMachineLeafCapacity(const StateMachineConstant& stateMachine)
{
    uint32_t capacity = 0;
    for (uint32_t s = 0; s < stateMachine.m_StateConstantArray.size; ++s)
    {
        const StateConstant& state = *stateMachine.m_StateConstantArray[s].Get();
        for (uint32_t m = 0; m < state.m_BlendTreeConstantIndexArray.size; ++m)
            if (const BlendTreeConstant* tree = GetStateBlendTree(state, m))
                capacity = std::max(capacity, tree->m_NodeArray.size);
    }
    return capacity;
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& stateMachine, uint32_t leafCapacity,
                                                   const ValueArrayConstant* valuesConstant, bool* triggerResetMask,
                                                   memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(StateMachineWorkspace), alignof(StateMachineWorkspace));
    if (storage == nullptr)
        return nullptr;
    StateMachineWorkspace* workspace = static_cast<StateMachineWorkspace*>(storage);
    std::memset(workspace, 0, sizeof(*workspace));
    workspace->blendTrees = CreateBlendTreeWorkspaces(stateMachine, leafCapacity, allocator);
    if (workspace->blendTrees == nullptr)
    {
        allocator.Deallocate(workspace);
        return nullptr;
    }
    // The value layout and the reset mask are borrowed: destroying the workspace leaves them
    // alone, so the caller must keep them alive for as long as it is used.
    workspace->valuesConstant = valuesConstant;
    workspace->triggerResetMask = triggerResetMask;
    workspace->leafCapacity = leafCapacity;
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // The blend tree workspaces are reached through the record, so they are destroyed before it.
    DestroyBlendTreeWorkspaces(workspace->blendTrees, allocator);
    allocator.Deallocate(workspace);
}
}  // namespace animation
}  // namespace motari
