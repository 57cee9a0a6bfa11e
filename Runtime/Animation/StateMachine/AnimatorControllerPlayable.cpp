/*
 * Runs an animator controller as one node of a playable graph. Rebuild turns the controller's
 * constant into three records (frame input, memory, workspace) and a private tree of mixers, clips
 * and poses below port 0. Each frame PrepareFrame calls UpdateStateMachines, which evaluates the
 * state machines, resets consumed triggers and sets the layer weights; Evaluate then blends the
 * tree and copies curve values back into parameters. State changes reach script behaviours through
 * Dispatch, and a behaviour may rebind the controller in mid-update, so much of the code asks
 * IsValid again after calls that can run scripts.
 */
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/ClipBindingSet.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/StateMachine/ControllerMemory.h"
#include "Runtime/Animation/StateMachine/StateMachineEvaluation.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/CloneObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"

using namespace motari::animation;
using motari::BlobArray;

namespace
{
// Put on the nodes the controller makes for its own graph. The controller playable itself takes
// only the first two locks in its constructor, so it can still be destroyed from outside while its
// inner nodes are locked against it.
constexpr uint32_t kControllerNodeLock = kPlayableInputsLocked | kPlayableWeightsLocked | kPlayableDestroyLocked;
// A layer with this index has no state machine on purpose. ValidateGotoState tests it before the
// general range check, so such a layer is refused without a warning, while any other index past
// the end logs one.
constexpr uint32_t kNoStateMachine = 0xFFFFFFFFu;
constexpr uint32_t kBehaviourCloneHideFlags = 61;

// Connects without raising the target's topology flag: the controller
// builds its graph whole and tells its owner in its own way.
void ConnectQuietly(Playable* source, AnimationPlayable* target, float weight)
{
    // The flag is saved and put back rather than cleared, so a change that was already pending on
    // the target is not lost.
    const bool changed = target->HasTopologyChanged();
    if (Playable::Connect(source, target, 0, -1))
        target->SetInputWeight(target->GetInputCount() - 1, weight);
    target->SetTopologyChanged(changed);
}

// Makes a node with the controller's locks set. A failed allocation comes back as null, and
// BuildGraph stops at the first null it meets.
template<class T>
T* NewControllerNode(motari::memory::Allocator& allocator)
{
    T* node = NewAnimationPlayable<T>(allocator);
    if (node != nullptr)
        node->SetLockFlags(kControllerNodeLock);
    return node;
}

// OnDestroy over a tree, leaves first.
void RunOnDestroyLeavesFirst(AnimationPlayable& node)
{
    // This pass only runs the argument-less Destroy of each node, deepest first, so a node's
    // inputs have had their turn before the node itself. DestroyGraph releases the nodes
    // afterwards with DestroyRecursive, when no hook still needs them.
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (AnimationPlayable* input = node.FindAnimationInput(i))
            RunOnDestroyLeavesFirst(*input);
    node.Destroy();
}

// The script method slot of a message bit; -1 for any other value.
int32_t BehaviourSlotOf(int32_t message)
{
    // Only a value with exactly one known bit matches a case. Two bits combined, such as enter and
    // update together, give -1, and Dispatch then logs the message as unknown and calls no
    // handler.
    switch (message)
    {
        case kStateMessageEnter: return kSlotFirstAnimatorSlot + 0;
        case kStateMessageExit: return kSlotFirstAnimatorSlot + 1;
        case kStateMessageUpdate: return kSlotFirstAnimatorSlot + 2;
        case kStateMessageMove: return kSlotFirstAnimatorSlot + 3;
        case kStateMessageIK: return kSlotFirstAnimatorSlot + 4;
        case kStateMessageMachineEnter: return kSlotFirstAnimatorSlot + 5;
        case kStateMessageMachineExit: return kSlotFirstAnimatorSlot + 6;
        default: return -1;
    }
}

// Checked cast: null, or an object of another class, gives null. The class test has to come before
// the static_cast, which checks nothing itself.
MonoBehaviour* AsBehaviour(Object* object)
{
    if (object == nullptr || !ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_MonoBehaviour))
        return nullptr;
    return static_cast<MonoBehaviour*>(object);
}

// Decides who owns a behaviour. Creation clones the ones that are not shared and destruction
// deletes only those, so both must use this same test. If the attribute class is not loaded, every
// behaviour counts as not shared.
bool IsSharedBetweenAnimators(ManagedClass* klass)
{
    const ManagedClass* attribute = GetCoreManagedClasses().sharedBetweenAnimatorsAttribute;
    return klass != nullptr && attribute != nullptr && ManagedClassHasAttribute(klass, attribute);
}

// Orders by state ID first and by layer second: (5, 1), (5, 2), (7, 0). Dispatch does a binary
// search with it, so the controller's behaviour ranges must be sorted in this same order or
// entries will be missed.
bool LessKey(const std::pair<StateKey, StateRange>& entry, const StateKey& key)
{
    if (entry.first.m_StateID != key.m_StateID)
        return entry.first.m_StateID < key.m_StateID;
    return entry.first.m_LayerIndex < key.m_LayerIndex;
}

// One value of the type from a typed array into another; nothing when an
// index lies outside its array.
template<class E>
void CopyEntry(const BlobArray<E>& from, uint32_t fromIndex, BlobArray<E>& to, uint32_t toIndex)
{
    if (fromIndex < from.size && toIndex < to.size)
        to[toIndex] = from[fromIndex];
}

// The type selects the typed array on both sides, so the caller must make sure that source and
// target have the same type. Triggers are stored among the bools, and an unknown type copies
// nothing.
void CopyTypedValue(uint32_t type, const ValueArray& from, uint32_t fromIndex, ValueArray& to, uint32_t toIndex)
{
    switch (type)
    {
        case kFloatType: CopyEntry(from.m_FloatValues, fromIndex, to.m_FloatValues, toIndex); break;
        case kInt32Type: CopyEntry(from.m_IntValues, fromIndex, to.m_IntValues, toIndex); break;
        case kBoolType:
        case kTriggerType: CopyEntry(from.m_BoolValues, fromIndex, to.m_BoolValues, toIndex); break;
        case kPositionType: CopyEntry(from.m_PositionValues, fromIndex, to.m_PositionValues, toIndex); break;
        case kQuaternionType: CopyEntry(from.m_QuaternionValues, fromIndex, to.m_QuaternionValues, toIndex); break;
        case kScaleType: CopyEntry(from.m_ScaleValues, fromIndex, to.m_ScaleValues, toIndex); break;
        default: break;
    }
}

// Null at either step, no controller or no bindings, gives null. Callers then go on without clips
// or curve-driven parameters.
const ClipBindingSet* ClipSetOf(const RuntimeAnimatorController* controller)
{
    const ClipSetBindings* bindings = controller != nullptr ? controller->GetClipBindings() : nullptr;
    return bindings != nullptr ? bindings->clipSet : nullptr;
}
}  // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable()
    : m_Controller(nullptr), m_Constant(nullptr), m_FrameInput(nullptr), m_ControllerMemory(nullptr),
      m_Workspace(nullptr), m_Behaviours(kMemDynamicArray), m_Context{nullptr, this, this}, m_MotionSetTable(nullptr),
      m_MotionSetTableCount(0), m_UpdateDepth(0), m_RebuiltDuringUpdate(false)
{
    // The inputs belong to the controller's own graph, so outside code may not reconnect or
    // reweight them.
    m_LockFlags = kPlayableInputsLocked | kPlayableWeightsLocked;
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // Also runs after Destroy(allocator) has released everything. The first release leaves null
    // pointers and empty lists behind, so the second finds nothing left to free.
    ReleaseEverything();
}

// ---------------------------------------------------------------------------
// Binding and records

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    // Setting the same controller again keeps the parameters and the state machine memory. A
    // controller whose constant was replaced while it stayed bound is picked up by CheckConstant
    // instead.
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    Rebuild();
}

// The three records live and die together. The constant is borrowed from the controller, so it is
// only forgotten here, not freed. Clearing the memory pointer is also what makes IsValid answer
// false.
void AnimatorControllerPlayable::DestroyRecords()
{
    DestroyControllerFrameInput(m_FrameInput, m_Allocator);
    DestroyControllerMemory(m_ControllerMemory, m_Allocator);
    DestroyControllerWorkspace(m_Workspace, m_Allocator);
    m_Constant = nullptr;
    m_FrameInput = nullptr;
    m_ControllerMemory = nullptr;
    m_Workspace = nullptr;
}

// Frees the pointer arrays, not the mixers they point to, which belong to the graph. Resetting
// pointer and count makes a repeated call harmless, which matters because Rebuild, BuildGraph and
// Destroy can each call this in the same sequence.
void AnimatorControllerPlayable::FreeMotionSetTable()
{
    if (m_MotionSetTable != nullptr)
    {
        for (uint32_t s = 0; s < m_MotionSetTableCount; ++s)
            if (m_MotionSetTable[s].mixers != nullptr)
                m_Allocator.Deallocate(m_MotionSetTable[s].mixers);
        m_Allocator.Deallocate(m_MotionSetTable);
    }
    m_MotionSetTable = nullptr;
    m_MotionSetTableCount = 0;
}

// Throws away records and graph and makes them again from the current controller; without a
// controller this is the way to unbind. The state machine memory is made anew, so current states
// and running transitions do not survive. The behaviour list is left alone, since it has its own
// create and destroy calls.
void AnimatorControllerPlayable::Rebuild()
{
    // A behaviour may rebind from inside an update: the update that runs
    // must not go on with the records it holds.
    if (m_UpdateDepth > 0)
        m_RebuiltDuringUpdate = true;
    DestroyRecords();
    FreeMotionSetTable();

    if (m_Controller != nullptr)
    {
        const ControllerConstant* constant = m_Controller->GetControllerConstant();
        // A non-null text means the constant cannot be used, and a missing constant counts as such
        // a problem too. The text only steers the branch below; the warning names the controller,
        // not the reason.
        const char* problem =
            constant == nullptr
                ? "none"
                : ValidateControllerConstant(*constant, static_cast<uint32_t>(m_Controller->GetClipList().size()));
        if (problem != nullptr)
        {
            LogFormat(kLogModeWarning, kInstanceIDNone,
                      "The Animator Controller (%s) you have used is not valid. Animations will not play",
                      m_Controller->GetName());
        }
        else
        {
            m_FrameInput = CreateControllerFrameInput(*constant, m_Allocator);
            m_ControllerMemory = CreateControllerMemory(*constant, m_Allocator);
            m_Workspace = CreateControllerWorkspace(*constant, m_Allocator);
            // The constant is stored only when all three records exist. Code that finds m_Constant
            // set can therefore rely on the records, and if one allocation fails the others are
            // released again.
            if (m_FrameInput != nullptr && m_ControllerMemory != nullptr && m_Workspace != nullptr)
                m_Constant = constant;
            else
                DestroyRecords();
        }
    }
    // Runs after a failure as well: with no constant it takes the old graph down and builds
    // nothing, so no nodes of the former controller stay connected.
    BuildGraph();
}

// Compares pointers to notice that the controller has made a new constant since the last build. An
// unbound or invalid controller is not tried again here; that takes a SetController call with a
// different controller.
void AnimatorControllerPlayable::CheckConstant()
{
    if (IsValid() && m_Controller->GetControllerConstant() != m_Constant)
        Rebuild();
}

void AnimatorControllerPlayable::ReleaseEverything()
{
    // Behaviours go first, while controller, records and graph are still in place, so an OnDestroy
    // handler that reads a parameter of this playable can still get an answer.
    if (!m_Behaviours.empty())
        DestroyStateMachineBehaviours();
    m_Controller = nullptr;
    DestroyRecords();
    FreeMotionSetTable();
    DestroyGraph();
}

// ---------------------------------------------------------------------------
// The graph

void AnimatorControllerPlayable::DestroyGraph()
{
    // Walks from the last port down, so the ports still to be visited keep their numbers whatever
    // a disconnect does to the ones above them.
    for (int32_t port = GetInputCount() - 1; port >= 0; --port)
    {
        Playable* input = GetInput(port);
        if (input == nullptr)
            continue;
        // The link is cut before the tree is destroyed, so this node does not keep an input that
        // points to freed memory. An input that is not an animation playable is only disconnected.
        Playable::Disconnect(this, port);
        if (AnimationPlayable* tree = dynamic_cast<AnimationPlayable*>(input))
        {
            RunOnDestroyLeavesFirst(*tree);
            tree->DestroyRecursive(m_Allocator);
        }
    }
}

// Builds, from the top: this node, the layer mixer at port 0, and one mixer per layer with state A
// at port 0, state B at port 1 and a pose at port 2. Each state mixer holds leafCapacity clip
// nodes and then one pose. With two layers and a leaf capacity of 3, a layer takes 4 + 6 + 2 = 12
// nodes, so the whole graph has 1 + 24 = 25. Other methods depend on these port positions.
void AnimatorControllerPlayable::BuildGraph()
{
    // The table goes before the graph because it holds plain pointers to mixers that the next call
    // destroys.
    FreeMotionSetTable();
    DestroyGraph();
    if (m_Constant == nullptr)
        return;

    AnimationLayerMixerPlayable* layerMixer = NewControllerNode<AnimationLayerMixerPlayable>(m_Allocator);
    if (layerMixer == nullptr)
        return;
    const bool changed = HasTopologyChanged();
    // The first build adds a new port, and a later one uses port 0 again if the disconnect left it
    // in place. Either way the layer mixer ends up at port 0, where GetLayerMixer looks for it.
    // ConnectQuietly does not fit here because it asks for a new port each time.
    Playable::Connect(layerMixer, this, 0, GetInputCount() == 0 ? -1 : 0);
    SetTopologyChanged(changed);

    const uint32_t stateMachines = m_Constant->m_StateMachineArray.size;
    if (stateMachines > 0)
    {
        void* table = m_Allocator.Allocate(sizeof(MotionSetPlayables) * stateMachines, alignof(MotionSetPlayables));
        if (table == nullptr)
            return;
        // Zeroing gives each row a null array and a count of 0, so a row that gets no mixers
        // below, because it has no motion sets or its allocation failed, is still valid to read
        // and to free.
        std::memset(table, 0, sizeof(MotionSetPlayables) * stateMachines);
        m_MotionSetTable = static_cast<MotionSetPlayables*>(table);
        m_MotionSetTableCount = stateMachines;
        for (uint32_t s = 0; s < stateMachines; ++s)
        {
            const uint32_t count = m_Constant->m_StateMachineArray[s]->m_MotionSetCount;
            if (count == 0)
                continue;
            void* mixers = m_Allocator.Allocate(sizeof(Playable*) * count, alignof(Playable*));
            if (mixers == nullptr)
                continue;
            std::memset(mixers, 0, sizeof(Playable*) * count);
            m_MotionSetTable[s].mixers = static_cast<Playable**>(mixers);
            // The count is set only together with the array. A motion set index that passes the
            // check against count therefore also proves that the array exists.
            m_MotionSetTable[s].count = count;
        }
    }

    for (uint32_t l = 0; l < m_Constant->m_LayerArray.size; ++l)
    {
        const LayerConstant& layer = *m_Constant->m_LayerArray[l].Get();
        const uint32_t s = layer.m_StateMachineIndex;
        if (s >= stateMachines)
            continue;
        // The graph is new, so an interruption recorded for the old one must not carry over. The
        // full qualification is needed because the member function of the same name hides the free
        // function inside this class.
        motari::animation::GetStateMachineMemory(*m_ControllerMemory, s).m_InInterruptedTransition = false;

        AnimationMixerPlayable* mixer = NewControllerNode<AnimationMixerPlayable>(m_Allocator);
        AnimationMixerPlayable* stateA = NewControllerNode<AnimationMixerPlayable>(m_Allocator);
        AnimationMixerPlayable* stateB = NewControllerNode<AnimationMixerPlayable>(m_Allocator);
        AnimationPosePlayable* pose = NewControllerNode<AnimationPosePlayable>(m_Allocator);
        if (mixer == nullptr || stateA == nullptr || stateB == nullptr || pose == nullptr)
            return;
        // Parents are connected before their children, and state A starts with the whole weight.
        // Until the state machine sets other weights, the layer shows port 0 only.
        ConnectQuietly(mixer, layerMixer, 1.0f);
        ConnectQuietly(stateA, mixer, 1.0f);
        ConnectQuietly(stateB, mixer, 0.0f);
        ConnectQuietly(pose, mixer, 0.0f);
        // Both state mixers get the same number of clip nodes, taken from the workspace of the
        // layer's state machine, so either side can hold any state that fits that workspace.
        const uint32_t leafCapacity = m_Workspace->stateMachineWorkspaces[s]->leafCapacity;
        for (uint32_t k = 0; k < leafCapacity; ++k)
        {
            AnimationClipPlayable* clipA = NewControllerNode<AnimationClipPlayable>(m_Allocator);
            AnimationClipPlayable* clipB = NewControllerNode<AnimationClipPlayable>(m_Allocator);
            if (clipA == nullptr || clipB == nullptr)
                return;
            // A clip node has no clip yet, so it starts paused and with weight 0 and adds nothing
            // to the blend until it is put to use.
            clipA->SetPlayState(kPlayStatePaused);
            clipB->SetPlayState(kPlayStatePaused);
            ConnectQuietly(clipA, stateA, 0.0f);
            ConnectQuietly(clipB, stateB, 0.0f);
        }
        // The pose must be connected after the clips. GetAnimatorClipInfo takes the last port of a
        // state mixer to be the pose and leaves it out.
        AnimationPosePlayable* poseA = NewControllerNode<AnimationPosePlayable>(m_Allocator);
        AnimationPosePlayable* poseB = NewControllerNode<AnimationPosePlayable>(m_Allocator);
        if (poseA == nullptr || poseB == nullptr)
            return;
        ConnectQuietly(poseA, stateA, 0.0f);
        ConnectQuietly(poseB, stateB, 0.0f);
        mixer->SetTopologyChanged(false);

        // Files the layer's mixer under state machine and motion set. Layers that share a state
        // machine differ in motion set, so each has its own slot. GetLayerStateMachineMixer finds
        // it by the same two indexes, and UpdateStateMachines hands the whole row to the
        // evaluation.
        const uint32_t motionSet = layer.m_StateMachineMotionSetIndex;
        if (m_MotionSetTable != nullptr && motionSet < m_MotionSetTable[s].count)
            m_MotionSetTable[s].mixers[motionSet] = mixer;
    }
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const
{
    // Null while no graph is built, as dynamic_cast passes null through. Callers test for it.
    return dynamic_cast<AnimationLayerMixerPlayable*>(GetInput(0));
}

Playable* AnimatorControllerPlayable::GetLayerStateMachineMixer(int32_t layer) const
{
    // The layer comes from callers and is checked in full, the negative case before the cast to
    // unsigned, where -1 would become a huge index. A slot that BuildGraph did not reach is still
    // null and is returned as such.
    if (m_Constant == nullptr || layer < 0 || static_cast<uint32_t>(layer) >= m_Constant->m_LayerArray.size)
        return nullptr;
    const LayerConstant& constant = *m_Constant->m_LayerArray[layer].Get();
    if (m_MotionSetTable == nullptr || constant.m_StateMachineIndex >= m_MotionSetTableCount)
        return nullptr;
    const MotionSetPlayables& entry = m_MotionSetTable[constant.m_StateMachineIndex];
    return constant.m_StateMachineMotionSetIndex < entry.count ? entry.mixers[constant.m_StateMachineMotionSetIndex]
                                                               : nullptr;
}

StateMachineMemory* AnimatorControllerPlayable::GetStateMachineMemory(uint32_t stateMachine) const
{
    if (m_ControllerMemory == nullptr || stateMachine >= m_ControllerMemory->m_StateMachineCount)
        return nullptr;
    return &motari::animation::GetStateMachineMemory(*m_ControllerMemory, stateMachine);
}

StateMachineOutput* AnimatorControllerPlayable::GetStateMachineOutput(uint32_t stateMachine) const
{
    if (m_Workspace == nullptr || stateMachine >= m_Workspace->stateMachineCount)
        return nullptr;
    return m_Workspace->stateMachineOutputs[stateMachine];
}

StateMachineMemory* AnimatorControllerPlayable::LayerMemory(int32_t layer) const
{
    if (m_Constant == nullptr || layer < 0 || static_cast<uint32_t>(layer) >= m_Constant->m_LayerArray.size)
        return nullptr;
    // Layers that share a state machine get the same memory. If layers 0 and 2 both use state
    // machine 0, a transition started on layer 0 is also reported for layer 2.
    return GetStateMachineMemory(m_Constant->m_LayerArray[layer]->m_StateMachineIndex);
}

// ---------------------------------------------------------------------------
// The frame

bool AnimatorControllerPlayable::IsValid() const
{
    // The second test covers a rebind from inside an update. New records may already exist then,
    // but the playable counts as invalid until the outermost UpdateStateMachines has returned, so
    // parameter calls made in between answer kParameterControllerInvalid.
    return m_ControllerMemory != nullptr && !m_RebuiltDuringUpdate;
}

void AnimatorControllerPlayable::MarkFirstEvaluationDone()
{
    // m_FirstEval counts 0, 1, 2: nothing has moved yet, the first real step is being evaluated,
    // that step is over. PrepareFrame makes the move from 0 to 1, and any other value is left as
    // it is here.
    if (IsValid() && m_ControllerMemory->m_FirstEval == 1)
        m_ControllerMemory->m_FirstEval = 2;
}

// Evaluates each state machine once, however many layers use it, then resets the consumed triggers
// and writes the layer weights. Evaluation can call script behaviours, and these can unbind the
// controller, which frees the records behind the local references. The depth counter lets Rebuild
// notice this case, and the aborted flag keeps the rest of the function away from the freed memory
// and workspace.
void AnimatorControllerPlayable::UpdateStateMachines(float deltaTime)
{
    if (!IsValid() || m_Constant == nullptr)
        return;
    ++m_UpdateDepth;
    ControllerWorkspace& workspace = *m_Workspace;
    ControllerMemory& memory = *m_ControllerMemory;
    const ControllerConstant& constant = *m_Constant;
    // Cleared once per update and not per state machine, so the marks of all machines add up and
    // one trigger can start transitions in several of them.
    if (workspace.triggerConsumed != nullptr)
        std::memset(workspace.triggerConsumed, 0, workspace.triggerConsumedCount);

    const ClipBindingSet* clipSet = ClipSetOf(m_Controller);
    const uint32_t layerCount = constant.m_LayerArray.size;
    const float* layerWeights = memory.m_LayerWeights.Get();
    bool aborted = false;
    for (uint32_t s = 0; s < constant.m_StateMachineArray.size && !aborted; ++s)
    {
        StateMachineInput input;
        input.deltaTime = deltaTime;
        // No controller class of this engine has clip replacements
        // (GetAuxiliaryEvaluationData answers null for all of them).
        input.clipOverrides = nullptr;
        input.clipOverrideCount = 0;
        input.clips = clipSet != nullptr ? clipSet->clips : nullptr;
        input.clipCount = clipSet != nullptr ? clipSet->clipCount : 0;
        input.speed = m_FrameInput->speed;
        input.values = memory.m_Values.Get();
        // One buffer serves all state machines in turn, so the weights of the previous machine
        // have to be wiped first.
        if (workspace.motionSetWeights != nullptr)
            std::memset(workspace.motionSetWeights, 0, sizeof(float) * workspace.motionSetWeightCount);
        for (uint32_t j = 0; j < layerCount; ++j)
        {
            const LayerConstant& layer = *constant.m_LayerArray[j].Get();
            if (layer.m_StateMachineIndex != s)
                continue;
            const uint32_t motionSet = layer.m_StateMachineMotionSetIndex;
            float weight;
            // Motion set 0 belongs to the layer that owns the state machine: it has full timing
            // weight and supplies the goto request and the layer index. A synced layer counts only
            // if it affects timing. With a synced layer of weight 0.4 the weights are {1, 0.4} if
            // it does and {1, 0} if it does not.
            if (motionSet == 0)
            {
                weight = 1.0f;
                input.gotoState = m_FrameInput->gotoStates != nullptr ? &m_FrameInput->gotoStates[j] : nullptr;
                input.layerIndex = static_cast<int32_t>(j);
            }
            else
                weight = layer.m_SyncedLayerAffectsTiming ? layerWeights[j] : 0.0f;
            if (motionSet < workspace.motionSetWeightCount)
                workspace.motionSetWeights[motionSet] = weight;
        }
        input.motionSetTimingWeights = workspace.motionSetWeights;
        input.firstEvaluation = static_cast<int32_t>(memory.m_FirstEval);
        input.sender = m_Context.sender;
        input.allocator = &m_Allocator;

        StateMachineWorkspace& machineWorkspace = *workspace.stateMachineWorkspaces[s];
        machineWorkspace.valuesConstant = constant.m_Values.Get();
        // All machines write into the same mask. The triggers themselves are changed only after
        // the loop, so a later machine still sees a trigger that an earlier one has used.
        machineWorkspace.triggerResetMask = workspace.triggerConsumed;
        StateMachineOutput& output = *workspace.stateMachineOutputs[s];
        output.stateMachinePlayables = m_MotionSetTable != nullptr ? &m_MotionSetTable[s] : nullptr;
        StateMachineMemory& machineMemory = motari::animation::GetStateMachineMemory(memory, s);
        // This call may run behaviours, which can come back into this object through Dispatch and
        // the parameter methods.
        EvaluateStateMachine(*constant.m_StateMachineArray[s].Get(), input, output, machineMemory, machineWorkspace);
        // After a behaviour unbound the controller the records are gone:
        // nothing more is written.
        aborted = IsEvaluationAborted(input);
        // The request to reset the graph has been served by this evaluation. It is withdrawn only
        // if the memory still exists.
        if (!aborted)
            machineMemory.m_ResetPlayableGraph = false;
    }

    if (!aborted)
    {
        // A trigger that made a transition fire is reset once every state
        // machine has seen it.
        ValueArray* values = memory.m_Values.Get();
        // The marks are indexed like the bool array, where trigger values are stored, so mark i
        // clears bool i. Both sizes limit the loop.
        if (values != nullptr && workspace.triggerConsumed != nullptr)
            for (uint32_t i = 0; i < workspace.triggerConsumedCount && i < values->m_BoolValues.size; ++i)
                if (workspace.triggerConsumed[i])
                    values->m_BoolValues[i] = false;

        if (AnimationLayerMixerPlayable* layerMixer = GetLayerMixer())
        {
            for (uint32_t j = 0; j < layerCount && static_cast<int32_t>(j) < layerMixer->GetInputCount(); ++j)
            {
                const LayerConstant& layer = *constant.m_LayerArray[j].Get();
                // The first layer has weight 1 whatever its stored weight says. The others
                // multiply the weight computed by the state machine for their motion set with the
                // layer weight: 0.5 * 0.8 gives 0.4. If the computed weight is missing it counts
                // as 0, and the layer adds nothing.
                float weight = 1.0f;
                if (j > 0)
                {
                    const StateMachineMemory* machine = GetStateMachineMemory(layer.m_StateMachineIndex);
                    const float* autoWeights = machine != nullptr ? machine->m_MotionSetAutoWeightArray.Get() : nullptr;
                    const float autoWeight = autoWeights != nullptr && layer.m_StateMachineMotionSetIndex < machine->m_MotionSetCount
                                                 ? autoWeights[layer.m_StateMachineMotionSetIndex]
                                                 : 0.0f;
                    weight = autoWeight * layerWeights[j];
                }
                layerMixer->SetInputWeight(static_cast<int32_t>(j), weight);
                layerMixer->GetLayerInfo(static_cast<int32_t>(j)).additive = layer.m_LayerBlendingMode == 1;
            }
        }
    }
    // Only the outermost update clears the flag. A nested update that returns must not make the
    // playable look valid to the outer one, whose records are gone.
    if (--m_UpdateDepth == 0)
        m_RebuiltDuringUpdate = false;
}

bool AnimatorControllerPlayable::HasNoScriptCallbacks() const
{
    // Without a controller the answer is false, the careful one: callers then have to expect
    // callbacks.
    return m_Controller != nullptr && m_Controller->IsMultiThreadedStateMachine();
}

void AnimatorControllerPlayable::PrepareFrame(const FrameInfo& frame)
{
    if (GetPlayState() != kPlayStatePlaying)
        return;
    if (!IsValid() || GetInput(0) == nullptr)
        return;
    // May rebuild, and the new constant may be refused, which is why validity is tested again
    // below.
    CheckConstant();
    // The times are subtracted before the result is narrowed to float, so a long running time does
    // not cost the small step its precision.
    const float delta = static_cast<float>(frame.time - frame.previousTime);
    // A step of zero length does not count as the first evaluation. The mark waits for the first
    // frame in which time really moves.
    if (IsValid() && m_ControllerMemory->m_FirstEval == 0 && delta != 0.0f)
        m_ControllerMemory->m_FirstEval = 1;
    UpdateStateMachines(delta);
}

void AnimatorControllerPlayable::SetPlayState(int32_t state)
{
    // Only stored here; it takes effect when PrepareFrame next tests it, and a playable that is
    // not playing leaves its state machines where they are.
    StorePlayState(state);
}

void AnimatorControllerPlayable::Destroy()
{
    // Clearing the controller and rebuilding releases records and graph. Going through Rebuild and
    // not ReleaseEverything also raises the mid-update flag, so an update that is running when a
    // behaviour destroys the playable learns that its records are gone.
    if (m_MemoryAllocated && m_Controller != nullptr)
    {
        m_Controller = nullptr;
        Rebuild();
    }
    AnimationPlayable::Destroy();
}

// ---------------------------------------------------------------------------
// Parameters

int32_t AnimatorControllerPlayable::FindParameter(uint32_t id, bool write, bool boolAccess, uint32_t type,
                                                  uint32_t& index) const
{
    // Shared lookup of all the getters and setters. The tests run in a fixed order: valid
    // controller, known ID, not curve-driven (for writes), matching type, index in range. The
    // first that fails decides the result code, and index is written only on success.
    if (!IsValid())
        return kParameterControllerInvalid;
    const ValueArrayConstant* constant = m_Constant->m_Values.Get();
    const int32_t entry = FindValueIndex(constant, id);
    if (entry < 0)
        return kParameterNotFound;
    // A parameter driven by a curve is overwritten by Evaluate, so a value set from outside would
    // not last, and the write is refused. Reading it is allowed. An entry of -1 means that no
    // curve drives the parameter.
    if (write)
    {
        const ClipBindingSet* clipSet = ClipSetOf(m_Controller);
        if (clipSet != nullptr && clipSet->parameterCurveIndexes != nullptr &&
            static_cast<uint32_t>(entry) < clipSet->parameterCount && clipSet->parameterCurveIndexes[entry] != -1)
            return kParameterCurveDriven;
    }
    const ValueConstant& value = constant->m_ValueArray[entry];
    // Bool access accepts triggers as well, and the type argument has no effect in that case.
    // Floats and integers must match exactly; there is no conversion between them.
    const bool typeMatches = boolAccess ? value.m_Type == kBoolType || value.m_Type == kTriggerType : value.m_Type == type;
    if (!typeMatches)
        return kParameterTypeMismatch;
    const ValueArray& values = *m_ControllerMemory->m_Values.Get();
    // Any type other than float falls through to the integer array. That holds because the callers
    // without bool access pass only the float or the integer type.
    const uint32_t count = boolAccess ? values.m_BoolValues.size
                           : type == kFloatType ? values.m_FloatValues.size
                                                : values.m_IntValues.size;
    if (value.m_Index >= count)
        return kParameterNotFound;
    index = value.m_Index;
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, false, false, kFloatType, index);
    // On failure the caller gets 0 and the result code, so the output is set on every path. The
    // integer and bool getters do the same with 0 and false.
    value = result == kParameterDone ? m_ControllerMemory->m_Values->m_FloatValues[index] : 0.0f;
    return result;
}

int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, true, false, kFloatType, index);
    if (result == kParameterDone)
        m_ControllerMemory->m_Values->m_FloatValues[index] = value;
    return result;
}

int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, false, false, kInt32Type, index);
    value = result == kParameterDone ? m_ControllerMemory->m_Values->m_IntValues[index] : 0;
    return result;
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, true, false, kInt32Type, index);
    if (result == kParameterDone)
        m_ControllerMemory->m_Values->m_IntValues[index] = value;
    return result;
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& value) const
{
    uint32_t index = 0;
    // Also reads triggers. One that has been set reads true until a transition consumes it or it
    // is reset.
    const int32_t result = FindParameter(id, false, true, kBoolType, index);
    value = result == kParameterDone ? m_ControllerMemory->m_Values->m_BoolValues[index] : false;
    return result;
}

int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, true, true, kBoolType, index);
    if (result == kParameterDone)
        m_ControllerMemory->m_Values->m_BoolValues[index] = value;
    return result;
}

int32_t AnimatorControllerPlayable::ResetTrigger(uint32_t id)
{
    // Triggers are stored as bools, so setting and resetting them are plain bool writes with the
    // same checks. What makes a trigger fall back by itself is the reset at the end of
    // UpdateStateMachines.
    return SetBool(id, false);
}

int32_t AnimatorControllerPlayable::SetTrigger(uint32_t id)
{
    return SetBool(id, true);
}

const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::GetBehaviourDescription() const
{
    return m_Controller != nullptr ? &m_Controller->GetBehaviourDescription() : nullptr;
}

// ---------------------------------------------------------------------------
// Layers, states and clips

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsValid() ? static_cast<int32_t>(m_Constant->m_LayerArray.size) : 0;
}

bool AnimatorControllerPlayable::ValidateLayerIndex(int32_t index) const
{
    if (index >= 0 && index < GetLayerCount())
        return true;
    // Warns only when a valid controller was asked for a layer it does not have. Without a valid
    // controller the count is 0 and every index fails, and a warning for each query would flood
    // the log.
    if (IsValid())
        LogFormat(kLogModeWarning, m_Controller->GetInstanceID(), "Invalid Layer Index '%d'", index);
    return false;
}

float AnimatorControllerPlayable::GetLayerWeight(int32_t index) const
{
    // The fallback matches what the blend would use: layer 0 has full weight and other layers have
    // none. An invalid controller gets these answers too.
    if (!ValidateLayerIndex(index))
        return index == 0 ? 1.0f : 0.0f;
    return m_ControllerMemory->m_LayerWeights.Get()[index];
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    // Unlike most layer queries this one logs nothing: a bad layer index simply gives false.
    const StateMachineMemory* memory = IsValid() ? LayerMemory(layer) : nullptr;
    return memory != nullptr && memory->m_InTransition;
}

bool AnimatorControllerPlayable::GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineMemory* memory = LayerMemory(layer);
    if (memory == nullptr)
        return false;
    int32_t state = -1;
    if (which == kAnimatorCurrentState)
        state = memory->m_CurrentStateIndex;
    else if (which == kAnimatorNextState)
        state = memory->m_InTransition ? memory->m_NextStateIndex : -1;
    else if (which == kAnimatorExitState)
        state = memory->m_ExitStateIndex;
    return GetStateInfo(layer, state, info);
}

bool AnimatorControllerPlayable::GetStateInfo(int32_t layer, int32_t stateIndex, AnimatorStateInfo& info) const
{
    const StateMachineMemory* memory = IsValid() ? LayerMemory(layer) : nullptr;
    if (memory == nullptr)
        return false;
    const StateMachineConstant& machine = *m_Constant->m_StateMachineArray[m_Constant->m_LayerArray[layer]->m_StateMachineIndex].Get();
    // Also turns away the -1 that GetAnimatorStateInfo uses for a state that does not exist at the
    // moment.
    if (stateIndex < 0 || static_cast<uint32_t>(stateIndex) >= machine.m_StateConstantArray.size)
        return false;
    const StateConstant& state = *machine.m_StateConstantArray[stateIndex].Get();
    info.m_Name = static_cast<int32_t>(state.m_NameID);
    info.m_Path = static_cast<int32_t>(state.m_PathID);
    info.m_FullPath = static_cast<int32_t>(state.m_FullPathID);
    info.m_Tag = static_cast<int32_t>(state.m_TagID);
    info.m_Loop = state.m_Loop ? 1 : 0;
    info.m_Speed = state.m_Speed;
    // The index picks the set of runtime values, and the current state is compared first. In a
    // transition from a state to itself both indexes are equal, and the values of the current side
    // are reported.
    if (stateIndex == memory->m_CurrentStateIndex)
    {
        info.m_NormalizedTime = memory->m_CurrentStatePreviousTime;
        info.m_Length = memory->m_CurrentStateDuration;
        info.m_SpeedMultiplier = memory->m_CurrentStateSpeedModifier;
    }
    else if (stateIndex == memory->m_NextStateIndex)
    {
        info.m_NormalizedTime = memory->m_NextStatePreviousTime;
        info.m_Length = memory->m_NextStateDuration;
        info.m_SpeedMultiplier = memory->m_NextStateSpeedModifier;
    }
    else
    {
        // A state that is neither current nor next is reported as finished, at normalized time 1,
        // with the duration and speed kept for the exit state.
        info.m_NormalizedTime = 1.0f;
        info.m_Length = memory->m_ExitStateDuration;
        info.m_SpeedMultiplier = memory->m_ExitStateSpeedModifier;
    }
    return true;
}

bool AnimatorControllerPlayable::GetAnimatorClipInfo(int32_t layer, bool current, dynamic_array<AnimatorClipInfo>& clips) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineMemory* memory = LayerMemory(layer);
    // After an interruption there is no clip list for the current side, so only the next state can
    // be asked for.
    if (memory == nullptr || (current && memory->m_InInterruptedTransition))
        return false;
    Playable* mixer = GetLayerStateMachineMixer(layer);
    if (mixer == nullptr)
        return false;
    // Port 0 has weight w and the other side is taken as 1 - w. With w = 0.7, a clip of weight 0.5
    // is reported with 0.7 * 0.5 = 0.35 on port 0 and with 0.3 * 0.5 = 0.15 on port 1.
    const float w = mixer->GetInputWeight(0);
    int32_t port = 1;
    float factor = 1.0f - w;
    if (current)
    {
        const StateMachineOutput* output = GetStateMachineOutput(m_Constant->m_LayerArray[layer]->m_StateMachineIndex);
        // When the output carries the exit message, the state at port 0 has just been left, so the
        // clips of the current state are read from port 1 with the weight of that side.
        const bool left = output != nullptr && (output->currentStateMessage & kStateMessageExit) != 0;
        if (!left)
        {
            port = 0;
            factor = w;
        }
    }
    Playable* state = mixer->GetInput(port);
    if (state == nullptr)
        return false;
    const int32_t inputs = state->GetInputCount();
    // Results are added to what the caller's array already holds; nothing is cleared.
    clips.reserve(clips.size() + static_cast<size_t>(std::max(inputs, 0)));
    // The last input is the pose node and is left out: with 4 inputs the loop visits 0, 1 and 2.
    // Writing k + 1 < inputs also handles an empty mixer without going negative.
    for (int32_t k = 0; k + 1 < inputs; ++k)
    {
        const AnimationPlayable* input = dynamic_cast<const AnimationPlayable*>(state->GetInput(k));
        Object* source = input != nullptr ? input->GetSourceAsset() : nullptr;
        const float weight = state->GetInputWeight(k);
        // Idle clip nodes have weight 0 or no asset, so only clips that take part in the blend are
        // listed.
        if (source == nullptr || !ClassRegistry::IsDerivedFrom(source->GetClassID(), CLASS_AnimationClip) || weight == 0.0f)
            continue;
        clips.push_back(AnimatorClipInfo{source->GetInstanceID(), factor * weight});
    }
    return true;
}

bool AnimatorControllerPlayable::ValidateGotoState(int32_t& layer, uint32_t stateHash) const
{
    if (!IsValid())
        return false;
    const uint32_t stateMachines = m_Constant->m_StateMachineArray.size;
    // Layer -1 asks for a search, and the result is written back through the reference. Hash 0
    // stands for no particular state and goes to layer 0. Otherwise the first layer that owns a
    // state machine containing the state wins; synced layers are passed over because they take no
    // requests. If nothing is found the layer stays -1, and the index check below refuses it.
    if (layer == -1)
    {
        if (stateHash == 0)
            layer = 0;
        else
        {
            for (uint32_t l = 0; l < m_Constant->m_LayerArray.size && layer == -1; ++l)
            {
                const LayerConstant& candidate = *m_Constant->m_LayerArray[l].Get();
                if (candidate.m_StateMachineMotionSetIndex == 0 && candidate.m_StateMachineIndex < stateMachines &&
                    FindStateIndex(*m_Constant->m_StateMachineArray[candidate.m_StateMachineIndex].Get(), stateHash) != -1)
                    layer = static_cast<int32_t>(l);
            }
            if (layer == -1)
                LogFormat(kLogModeWarning, kInstanceIDNone, "Animator.GotoState: State could not be found");
        }
    }
    if (!ValidateLayerIndex(layer))
        return false;
    const LayerConstant& constant = *m_Constant->m_LayerArray[layer].Get();
    if (constant.m_StateMachineIndex == kNoStateMachine)
        return false;
    if (constant.m_StateMachineIndex >= stateMachines)
    {
        LogFormat(kLogModeWarning, kInstanceIDNone, "Animator.GotoState: Cannot find statemachine");
        return false;
    }
    // A synced layer follows the state machine of another layer, so a request must go to the layer
    // with motion set 0. That is also the only one whose request UpdateStateMachines passes on.
    if (constant.m_StateMachineMotionSetIndex != 0)
    {
        LogFormat(kLogModeWarning, kInstanceIDNone, "Calling Animator.GotoState on Synchronize layer");
        return false;
    }
    return true;
}

bool AnimatorControllerPlayable::GotoStateFixedTime(int32_t layer, uint32_t stateHash, float fixedTime,
                                                    float transitionDuration, float transitionTime)
{
    if (!ValidateGotoState(layer, stateHash))
        return false;
    // The validation above has replaced a layer of -1 by a real index and checked its state
    // machine, so memory and request slot can be used directly. The request is only stored; the
    // next UpdateStateMachines hands it to the evaluation.
    LayerMemory(layer)->m_ActiveGotoState = true;
    GotoStateInfo& request = m_FrameInput->gotoStates[layer];
    request.stateID = stateHash;
    request.normalizedTime = 0.0f;
    request.transitionDuration = transitionDuration;
    request.transitionTime = transitionTime;
    // Negative infinity means that the caller gave no time, and counts as 0. The fixed time
    // travels in overshoot while the normalized time stays 0: a fixedTime of 0.5 gives an
    // overshoot of 0.5.
    request.overshoot = fixedTime == -std::numeric_limits<float>::infinity() ? 0.0f : fixedTime;
    request.fixedDuration = true;
    return true;
}

bool AnimatorControllerPlayable::GotoState(int32_t layer, uint32_t stateHash, float normalizedTime,
                                           float transitionDuration, float transitionTime)
{
    if (!ValidateGotoState(layer, stateHash))
        return false;
    // Without a given time, a request for the state that is already current does nothing and
    // returns false, so repeated calls do not restart it. An explicit 0 does restart it. The hash
    // may be that of the name, the path or the full path, and is cast because the info record
    // holds these IDs as signed integers.
    if (normalizedTime == -std::numeric_limits<float>::infinity())
    {
        AnimatorStateInfo current = {};
        if (GetAnimatorStateInfo(layer, kAnimatorCurrentState, current) &&
            (static_cast<int32_t>(stateHash) == current.m_Name || static_cast<int32_t>(stateHash) == current.m_Path ||
             static_cast<int32_t>(stateHash) == current.m_FullPath))
            return false;
        normalizedTime = 0.0f;
    }
    LayerMemory(layer)->m_ActiveGotoState = true;
    GotoStateInfo& request = m_FrameInput->gotoStates[layer];
    request.stateID = stateHash;
    request.normalizedTime = normalizedTime;
    request.transitionDuration = transitionDuration;
    request.transitionTime = transitionTime;
    return true;
}

// ---------------------------------------------------------------------------
// Behaviours

void AnimatorControllerPlayable::CreateStateMachineBehaviours(Object* animator)
{
    // An existing list is kept, so a second call does not clone the behaviours again. A list once
    // made must go through DestroyStateMachineBehaviours before new ones can be created.
    if (IsValid() && m_Behaviours.empty())
    {
        // Kept for later messages: the SendStateMachineMessage form without an animator uses this
        // one, and the sender is handed to each state machine evaluation.
        m_Context.animator = animator;
        m_Context.playable = this;
        m_Context.sender = this;
        const StateMachineBehaviourList& list = m_Controller->GetBehaviourList();
        m_Behaviours.reserve(list.size());
        for (const StateMachineBehaviourReference& reference : list)
        {
            Object* object = reference.object.Dereference();
            MonoBehaviour* behaviour = AsBehaviour(object);
            ManagedClass* klass = behaviour != nullptr ? behaviour->GetManagedClass() : nullptr;
            // Shared behaviours, and references without an object or a script class, keep their
            // original ID. Each reference adds exactly one entry, because the controller's
            // behaviour indices point into this list by position.
            if (object == nullptr || klass == nullptr || IsSharedBetweenAnimators(klass))
            {
                m_Behaviours.push_back(reference.object.GetInstanceID());
                continue;
            }
            Object* clone = CloneObject(*object);
            if (clone != nullptr)
                clone->SetHideFlags(kBehaviourCloneHideFlags);
            // A failed clone still takes its place in the list, with an empty ID, so later entries
            // do not shift. Dispatch skips it when the lookup gives null.
            m_Behaviours.push_back(AsBehaviour(clone) != nullptr ? clone->GetInstanceID() : kInstanceIDNone);
        }
    }
    AnimationPlayable::CreateStateMachineBehaviours(animator);
}

void AnimatorControllerPlayable::DestroyStateMachineBehaviours()
{
    // Only the clones are this playable's; shared behaviours and objects
    // without a script class belong to the controller.
    // A behaviour's OnDestroy may reach this playable again: the list is
    // emptied first.
    dynamic_array<InstanceID> behaviours(kMemTempAlloc);
    behaviours.assign(m_Behaviours.begin(), m_Behaviours.end());
    m_Behaviours.clear_dealloc();
    for (InstanceID id : behaviours)
    {
        // Each ID is looked up only when its turn comes, because the OnDestroy of an earlier
        // behaviour may have destroyed a later one. Such an ID gives null and is skipped.
        MonoBehaviour* behaviour = AsBehaviour(Object::IDToPointer(id));
        ManagedClass* klass = behaviour != nullptr ? behaviour->GetManagedClass() : nullptr;
        if (klass != nullptr && !IsSharedBetweenAnimators(klass))
            DestroyObjectWithChecks(behaviour);
    }
}

bool AnimatorControllerPlayable::SendStateMessage(Object* animator, const AnimatorStateInfo& info, int32_t layerIndex,
                                                  int32_t message)
{
    // A state is found by its full path hash, and its handlers get the state info. The last
    // argument is the path hash of the other form and is not used here.
    return Dispatch(animator, static_cast<uint32_t>(info.m_FullPath), layerIndex, message, true, &info, 0);
}

bool AnimatorControllerPlayable::SendStateMachineMessage(Object* animator, uint32_t pathHash, int32_t layerIndex,
                                                         int32_t message)
{
    // For a state machine the path hash does two jobs: it is the search key for the behaviours and
    // the argument the handlers receive.
    return Dispatch(animator, pathHash, layerIndex, message, false, nullptr, pathHash);
}

bool AnimatorControllerPlayable::SendStateMachineMessage(uint32_t pathHash, int32_t layerIndex, int32_t message)
{
    return SendStateMachineMessage(m_Context.animator, pathHash, layerIndex, message);
}

bool AnimatorControllerPlayable::Dispatch(Object* animator, uint32_t stateID, int32_t layerIndex, int32_t message,
                                          bool stateForm, const AnimatorStateInfo* info, uint32_t pathHash)
{
    const StateMachineBehaviourVectorDescription* description = GetBehaviourDescription();
    if (description == nullptr)
        return false;
    const auto& ranges = description->m_StateMachineBehaviourRanges;
    const StateKey key{stateID, layerIndex};
    const auto found = std::lower_bound(ranges.begin(), ranges.end(), key, &LessKey);
    // lower_bound returns the first entry that is not less than the key, which may be a different
    // state or layer, so both fields are compared again. No match means that no behaviour is
    // attached, which is the normal quiet case.
    if (found == ranges.end() || found->first.m_StateID != stateID || found->first.m_LayerIndex != layerIndex)
        return false;
    const StateRange range = found->second;
    const dynamic_array<uint32_t>& indices = description->m_StateMachineBehaviourIndices;

    ManagedObject* animatorObject = nullptr;
    bool animatorWrapped = false;
    PlayableHandle handle = {nullptr, 0};
    bool handleMade = false;
    AnimatorStateInfo stateInfo = info != nullptr ? *info : AnimatorStateInfo{};
    bool result = false;
    // Added in 64 bits so that the end cannot wrap. A start of 4294967290 with a count of 10 ends
    // at 4294967300; in 32 bits it would become 4 and the loop would not run.
    const uint64_t end = static_cast<uint64_t>(range.m_StartIndex) + range.m_Count;
    for (uint64_t i = range.m_StartIndex; i < end; ++i)
    {
        // The handler called in the previous round may have unbound the controller. The test comes
        // before the index list is read, as that list belongs to the controller.
        if (!IsValid())
            break;
        if (i >= indices.size() || indices[i] >= m_Behaviours.size())
            continue;
        // Looked up by ID each time, so a behaviour destroyed in the meantime is skipped, as are
        // disabled ones and those without a script instance.
        MonoBehaviour* behaviour = AsBehaviour(Object::IDToPointer(m_Behaviours[indices[i]]));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        const int32_t slot = BehaviourSlotOf(message);
        if (slot < 0)
        {
            LogFormat(kLogModeWarning, animator != nullptr ? animator->GetInstanceID() : kInstanceIDNone,
                      "Unknow Message ID: %x", static_cast<uint32_t>(message));
            continue;
        }
        ManagedMethod* method = behaviour->GetMethod(slot);
        if (method == nullptr)
            continue;
        // The standard arguments; the controller's handle goes last for the
        // form that takes it. The slots hold only handlers of the two forms.
        const int standard = stateForm ? 3 : 2;
        // The state form passes animator, state info and layer index, so it accepts handlers with
        // 3 or 4 parameters. The state machine form passes animator and path hash and accepts 2 or
        // 3. A handler of any other shape is skipped, since the arguments would not fit it.
        const int parameters = ManagedMethodParameterCount(method);
        if (parameters != standard && parameters != standard + 1)
            continue;
        // The wrapper, and the handle further down, are made when the first handler needs them and
        // then used again, so a message that no script handles costs neither.
        if (!animatorWrapped)
        {
            animatorObject = ManagedWrapperForObject(animator);
            animatorWrapped = true;
        }
        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        invocation.contextInstanceID = behaviour->GetInstanceID();
        invocation.arguments.AddObject(animatorObject);
        if (stateForm)
        {
            invocation.arguments.AddStruct(&stateInfo);
            invocation.arguments.AddInt(layerIndex);
        }
        else
            invocation.arguments.AddInt(static_cast<int32_t>(pathHash));
        if (parameters == standard + 1)
        {
            if (!handleMade)
            {
                handle = GetHandle();
                handleMade = true;
            }
            invocation.arguments.AddStruct(&handle);
        }
        // Immediate destruction is blocked while the handler runs, so it cannot delete the
        // behaviour it is running on. The former value is restored and not simply set to false,
        // because a handler can cause another dispatch, whose end must not lift the outer block.
        const bool wasBlocked = IsImmediateDestroyBlocked();
        SetImmediateDestroyBlocked(true);
        ManagedObject* exception = nullptr;
        invocation.Invoke(&exception);
        SetImmediateDestroyBlocked(wasBlocked);
        // True as soon as one handler has finished without an exception. A handler that throws
        // does not keep the remaining ones from being called.
        result = result || exception == nullptr;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Animation operations

void AnimatorControllerPlayable::Evaluate(const GraphEvaluationConstant& constant, const EvaluationInput& input,
                                          EvaluationOutput& output)
{
    // The graph has to be blended first, because the loop below reads parameter values from its
    // output. The state machines see them at their next update.
    AnimationPlayable::Evaluate(constant, input, output);
    if (!IsValid() || constant.valueConstant == nullptr || output.state == nullptr || output.state->values == nullptr)
        return;
    const ClipBindingSet* clipSet = ClipSetOf(m_Controller);
    const ValueArrayConstant* parameters = m_Constant->m_Values.Get();
    ValueArray* values = m_ControllerMemory->m_Values.Get();
    if (clipSet == nullptr || clipSet->parameterCurveIndexes == nullptr || parameters == nullptr || values == nullptr)
        return;
    const ValueArrayConstant& evaluated = *constant.valueConstant;
    for (uint32_t i = 0; i < parameters->m_ValueArray.size && i < clipSet->parameterCount; ++i)
    {
        // For parameter i the table holds a position in the evaluated layout, or -1. If it holds 7
        // and value 7 is the float with index 3, float 3 of the output goes to the parameter's own
        // float index. These are the same parameters that FindParameter refuses to write.
        const int32_t j = clipSet->parameterCurveIndexes[i];
        if (j < 0 || static_cast<uint32_t>(j) >= evaluated.m_ValueArray.size)
            continue;
        const ValueConstant& source = evaluated.m_ValueArray[j];
        const ValueConstant& target = parameters->m_ValueArray[i];
        if (source.m_Type != target.m_Type)
            continue;
        CopyTypedValue(target.m_Type, *output.state->values, source.m_Index, *values, target.m_Index);
    }
}

void AnimatorControllerPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (!IsValid())
        return;
    // Nothing is filtered or merged, so the clips are appended in the order of the controller's
    // clip list and with the same length.
    for (const PPtr<AnimationClip>& clip : m_Controller->GetClipList())
        clips.push_back(clip.Dereference());
}

void AnimatorControllerPlayable::PrepareEvaluation(const GraphEvaluationConstant& constant,
                                                   const PlayableOutputState* layerState)
{
    if (!IsValid() || GetInputCount() == 0)
        return;
    // The caller is preparing the current graph now, so earlier changes count as handled. The flag
    // of the layer mixer is cleared for the same reason.
    SetTopologyChanged(false);
    AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
    if (layerMixer == nullptr)
        return;
    layerMixer->SetTopologyChanged(false);
    for (int32_t i = 0; i < layerMixer->GetInputCount(); ++i)
    {
        AnimationPlayable* input = layerMixer->FindAnimationInput(i);
        if (input == nullptr)
            continue;
        // Each layer is prepared with the state that the layer mixer keeps for it, not with the
        // one passed in, because the layers are evaluated apart before they are mixed.
        input->PrepareEvaluation(constant, layerMixer->GetLayerState(i));
        // The mask is a pointer into the controller's constant, not a copy. After a rebuild it has
        // to be set again, which happens when the new graph is prepared.
        if (static_cast<uint32_t>(i) < m_Constant->m_LayerArray.size)
            layerMixer->GetLayerInfo(i).humanMask = &m_Constant->m_LayerArray[i]->m_BodyMask;
    }
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& controllers)
{
    // The playable enters itself before the base class collects further controllers, so a
    // controller comes before those found below it.
    controllers.push_back(this);
    AnimationPlayable::CollectControllerPlayables(controllers);
}

void AnimatorControllerPlayable::DeallocateMemory()
{
    // Picks up a replaced constant first, so the base class works on the graph that will stay and
    // not on one that the next frame would throw away.
    CheckConstant();
    AnimationPlayable::DeallocateMemory();
}

void AnimatorControllerPlayable::AddObjectUser(MutualLinkArray& userLinks)
{
    if (m_Controller != nullptr)
        m_Controller->GetUserLinks().LinkArraysOnce(userLinks);
    AnimationPlayable::AddObjectUser(userLinks);
}

Object* AnimatorControllerPlayable::GetSourceAsset() const
{
    return m_Controller;
}

// Two allocators are involved: DestroyGraph releases the inner nodes with m_Allocator, while the
// one passed in is for this node. A plain walk down the inputs would use the wrong one for them.
void AnimatorControllerPlayable::DestroyRecursive(motari::memory::Allocator& allocator)
{
    // The graph below is this playable's own, made through its allocator.
    Destroy(allocator);
}

void AnimatorControllerPlayable::Destroy(motari::memory::Allocator& allocator)
{
    FreeMotionSetTable();
    // Everything the playable owns has to go before the base call, which ends the life of the
    // object itself; no member may be used after that.
    ReleaseEverything();
    AnimationPlayable::Destroy(allocator);
}
