/*
 * Builds and frees the three per-animator records from one shared ControllerConstant. The creators
 * take the outer record first, then the tables whose sizes the constant gives, then what the
 * tables point to. A single failed flag runs through each creator, so once a request is refused
 * the later block requests are skipped. A half-built controller memory or workspace is then handed
 * to its own Destroy function, which relies on unreached parts still being zero. A record must go
 * back through the allocator that made it.
 */
#include "Runtime/Animation/StateMachine/ControllerMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/StateMachine/BlendTree.h"

namespace motari
{
namespace animation
{
namespace
{
// Two cases return null, and only failed tells them apart: a size of 0 is a valid empty table and
// leaves failed alone, while a refusal sets it. With failed already set the allocator isn't asked
// again, so a caller can issue several requests in a row and test once.
void* ZeroedControllerBlock(size_t size, size_t alignment, memory::Allocator& allocator, bool& failed)
{
    if (size == 0 || failed)
        return nullptr;
    void* memory = allocator.Allocate(size, alignment);
    if (memory == nullptr)
    {
        failed = true;
        return nullptr;
    }
    std::memset(memory, 0, size);
    return memory;
}

void FreeControllerBlock(void* p, memory::Allocator& allocator)
{
    if (p != nullptr)
        allocator.Deallocate(p);
}

// Triggers are counted with bools because both kinds take their slots in the bool values. A
// trigger, a bool and a float give 2.
uint32_t CountBoolParameters(const ControllerConstant& constant)
{
    const ValueArrayConstant* values = constant.m_Values.Get();
    if (values == nullptr)
        return 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < values->m_ValueArray.size; ++i)
    {
        const uint32_t type = values->m_ValueArray[i].m_Type;
        if (type == kBoolType || type == kTriggerType)
            ++count;
    }
    return count;
}
}  // namespace

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    bool failed = false;
    void* storage = ZeroedControllerBlock(sizeof(ControllerMemory), 8, allocator, failed);
    if (storage == nullptr)
        return nullptr;
    // Constructed in place because the record has member initialisers and OffsetPtr members;
    // DestroyControllerMemory runs the matching destructor by hand.
    ControllerMemory* memory = new (storage) ControllerMemory();
    const uint32_t stateMachineCount = constant.m_StateMachineArray.size;
    const uint32_t layerCount = constant.m_LayerArray.size;
    memory->m_StateMachineCount = stateMachineCount;
    memory->m_LayerCount = layerCount;

    // Set stores a distance measured from the field itself, so it is called on the record at its
    // final address, which must not move afterwards.
    memory->m_StateMachineMemory.Set(static_cast<OffsetPtr<StateMachineMemory>*>(
        ZeroedControllerBlock(sizeof(OffsetPtr<StateMachineMemory>) * stateMachineCount, 8, allocator, failed)));
    memory->m_LayerWeights.Set(
        static_cast<float*>(ZeroedControllerBlock(sizeof(float) * layerCount, 4, allocator, failed)));
    if (!failed)
    {
        if (const ValueArrayConstant* values = constant.m_Values.Get())
        {
            // A constant without parameters leaves m_Values null and is no failure. Without
            // default values the array keeps what CreateValueArray put in it.
            memory->m_Values.Set(CreateValueArray(*values, allocator));
            failed = memory->m_Values.IsNull();
            if (!failed && constant.m_DefaultValues.Get() != nullptr)
                CopyValueArray(*constant.m_DefaultValues.Get(), *memory->m_Values.Get());
        }
    }
    // After a refusal the weight table may be null, so it is written only while nothing has
    // failed.
    if (!failed)
        for (uint32_t l = 0; l < layerCount; ++l)
            memory->m_LayerWeights.Get()[l] = constant.m_LayerArray[l]->m_DefaultWeight;
    for (uint32_t s = 0; s < stateMachineCount && !failed; ++s)
    {
        StateMachineMemory* machine = CreateStateMachineMemory(*constant.m_StateMachineArray[s].Get(), allocator);
        failed = machine == nullptr;
        // Stored even when null, so that on failure the cleanup finds the machines made so far in
        // the table and nothing in the later slots.
        memory->m_StateMachineMemory.Get()[s].Set(machine);
    }
    if (failed)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The count is set before the table is requested, so the table has to be tested here. The
    // machines go before the table that refers to them.
    if (OffsetPtr<StateMachineMemory>* machines = memory->m_StateMachineMemory.Get())
        for (uint32_t s = 0; s < memory->m_StateMachineCount; ++s)
            DestroyStateMachineMemory(machines[s].Get(), allocator);
    if (ValueArray* values = memory->m_Values.Get())
        DestroyValueArray(values, allocator);
    FreeControllerBlock(memory->m_LayerWeights.Get(), allocator);
    FreeControllerBlock(memory->m_StateMachineMemory.Get(), allocator);
    memory->~ControllerMemory();
    allocator.Deallocate(memory);
}

ControllerFrameInput* CreateControllerFrameInput(const ControllerConstant& constant, memory::Allocator& allocator)
{
    bool failed = false;
    ControllerFrameInput* input = static_cast<ControllerFrameInput*>(
        ZeroedControllerBlock(sizeof(ControllerFrameInput), 8, allocator, failed));
    if (input == nullptr)
        return nullptr;
    input->speed = 1.0f;
    input->layerCount = constant.m_LayerArray.size;
    input->gotoStates = static_cast<GotoStateInfo*>(
        ZeroedControllerBlock(sizeof(GotoStateInfo) * input->layerCount, 4, allocator, failed));
    // The goto table is the only other request, so on failure the input record is the one block to
    // give back.
    if (failed)
    {
        allocator.Deallocate(input);
        return nullptr;
    }
    return input;
}

void DestroyControllerFrameInput(ControllerFrameInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    FreeControllerBlock(input->gotoStates, allocator);
    allocator.Deallocate(input);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator)
{
    bool failed = false;
    ControllerWorkspace* workspace = static_cast<ControllerWorkspace*>(
        ZeroedControllerBlock(sizeof(ControllerWorkspace), 8, allocator, failed));
    if (workspace == nullptr)
        return nullptr;
    const uint32_t stateMachineCount = constant.m_StateMachineArray.size;
    workspace->stateMachineWorkspaces = static_cast<StateMachineWorkspace**>(
        ZeroedControllerBlock(sizeof(StateMachineWorkspace*) * stateMachineCount, 8, allocator, failed));
    workspace->stateMachineOutputs = static_cast<StateMachineOutput**>(
        ZeroedControllerBlock(sizeof(StateMachineOutput*) * stateMachineCount, 8, allocator, failed));
    // The count stays 0 unless both tables were obtained, which lets DestroyControllerWorkspace
    // index them without a null test.
    if (!failed)
        workspace->stateMachineCount = stateMachineCount;

    uint32_t motionSets = 0;
    // Counts of 1 and 3 give one array of 3 weights, not 4, since the machines share it.
    for (uint32_t s = 0; s < stateMachineCount; ++s)
        motionSets = std::max(motionSets, constant.m_StateMachineArray[s]->m_MotionSetCount);
    workspace->motionSetWeights =
        static_cast<float*>(ZeroedControllerBlock(sizeof(float) * motionSets, 4, allocator, failed));
    if (!failed)
        workspace->motionSetWeightCount = motionSets;

    // Made before the machine loop, because each state machine workspace receives this pointer as
    // its reset mask.
    const uint32_t bools = CountBoolParameters(constant);
    workspace->triggerConsumed = static_cast<bool*>(ZeroedControllerBlock(bools, 1, allocator, failed));
    if (!failed)
        workspace->triggerConsumedCount = bools;

    for (uint32_t s = 0; s < workspace->stateMachineCount && !failed; ++s)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[s].Get();
        workspace->stateMachineOutputs[s] = CreateStateMachineOutput(allocator);
        workspace->stateMachineWorkspaces[s] =
            CreateStateMachineWorkspace(machine, GetStateMachineLeafCapacity(machine), constant.m_Values.Get(),
                                        workspace->triggerConsumed, allocator);
        // Both results are already stored in their slots, so if just one of them was made, the
        // cleanup still frees it.
        failed = workspace->stateMachineOutputs[s] == nullptr || workspace->stateMachineWorkspaces[s] == nullptr;
        if (workspace->stateMachineWorkspaces[s] != nullptr)
        {
            // Points into this workspace record, so the record must stay in place and outlive its
            // state machine workspaces.
            workspace->stateMachineWorkspaces[s]->blendTrees->invalidNodeWarned = &workspace->invalidBlendNodeWarned;
            workspace->stateMachineWorkspaces[s]->triggerResetCount = workspace->triggerConsumedCount;
        }
    }
    if (failed)
    {
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (uint32_t s = 0; s < workspace->stateMachineCount; ++s)
    {
        DestroyStateMachineOutput(workspace->stateMachineOutputs[s], allocator);
        DestroyStateMachineWorkspace(workspace->stateMachineWorkspaces[s], allocator);
    }
    FreeControllerBlock(workspace->motionSetWeights, allocator);
    FreeControllerBlock(workspace->triggerConsumed, allocator);
    FreeControllerBlock(workspace->stateMachineWorkspaces, allocator);
    FreeControllerBlock(workspace->stateMachineOutputs, allocator);
    allocator.Deallocate(workspace);
}
}  // namespace animation
}  // namespace motari
