// Test support of the controller playable, without the test framework (the
// benchmarks use it too): controllers described in a few lines (parameters,
// state machines with states, transitions, any-state transitions and
// selectors, layers) and laid out as a reader leaves a blob; a clip-binding
// builder that binds the clip list and marks curve-driven parameters; a
// controller playable that records the sub-state machine messages it is
// asked to send.
//
// Every state has, per motion set of its machine, a blend tree of one leaf
// playing clip `clip` (-1: no tree), or a 1D tree of several leaves. Without
// clip bindings (or with clips that have no curves) the clips have no length,
// so every state lasts one second at speed 1 and its normalized time moves by
// the frame's delta.
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/ClipBindingSet.h"
#include "Runtime/Animation/Controller/Testing/ControllerTestBuilder.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"

namespace controllerplayabletest
{
using namespace motari::animation;
using controllertest::ControllerBuilder;
using motari::BlobArray;
using motari::OffsetPtr;

constexpr uint32_t kNone = 0xFFFFFFFFu;
// A destination is copied into the controller unchanged, so a transition that leads to a selector
// has to carry the encoding itself: destination = Selector(2) stores kSelectorStateEncoding + 2,
// while a plain 2 stays a state index. The index counts positions in MachineDesc::selectors.
inline uint32_t Selector(uint32_t index)
{
    return kSelectorStateEncoding + index;
}

// mode and parameter have no default, so even the shortest condition has to give both. parameter
// ends up in m_EventID: it is the id of a ParameterDesc, not its position in the list.
struct ConditionDesc
{
    uint32_t mode;
    uint32_t parameter;
    float threshold = 0.0f;
};

// Serves both a state's own transitions and the any-state list of a machine; FillTransitions
// copies either kind the same way. With nothing set, a transition has no conditions and no exit
// time and leads to state 0.
struct TransitionDesc
{
    uint32_t destination = 0;
    std::vector<ConditionDesc> conditions;
    float duration = 0.25f;
    float offset = 0.0f;
    bool hasExitTime = false;
    float exitTime = 0.0f;
    bool fixed = false;
    int32_t interruption = 0;
    bool ordered = true;
    bool toSelf = false;
};

struct StateDesc
{
    // Takes up four consecutive IDs, since BuildController derives the path, full path and tag IDs
    // by adding 1, 2 and 3. Names closer than four apart overlap: with names 10 and 12, the full
    // path of the first state equals the name of the second.
    uint32_t nameID = 0;
    std::vector<TransitionDesc> transitions;
    float speed = 1.0f;
    uint32_t speedParameter = 0;
    int32_t clip = 0;  // the (first) leaf of every motion set's tree; -1 no tree
    // More than one: a 1D tree of that many leaves (clips clip, clip + 1,
    // ... at thresholds 0, 1, ...) over blendParameter.
    uint32_t leaves = 1;
    // Read only when the state has a tree with more than one leaf; a single-leaf tree ignores it.
    uint32_t blendParameter = 0;
    bool loop = true;
    bool ikOnFeet = false;
};

struct SelectorTransitionDesc
{
    uint32_t destination;
    std::vector<ConditionDesc> conditions;
};

// The position in MachineDesc::selectors is the index that Selector() encodes. Unlike a state,
// whose path IDs are derived from its name, a selector is given its full path ID directly.
struct SelectorDesc
{
    uint32_t fullPathID;
    bool entry;
    std::vector<SelectorTransitionDesc> transitions;
};

struct MachineDesc
{
    std::vector<StateDesc> states;
    std::vector<TransitionDesc> anyState;
    std::vector<SelectorDesc> selectors;
    uint32_t defaultState = 0;
    // Applies to the whole machine: each state gets this many entries in its tree index array, and
    // a layer picks one of them through LayerDesc::motionSet, which therefore has to be below this
    // count.
    uint32_t motionSets = 1;
};

// machine is a position in ControllerDesc::machines. Several layers may name the same machine,
// each with its own motionSet, and then share one StateMachineConstant.
struct LayerDesc
{
    uint32_t machine = 0;
    uint32_t motionSet = 0;
    float weight = 1.0f;
    int32_t blending = 0;
    bool syncedTiming = false;
};

struct ParameterDesc
{
    uint32_t id;
    uint32_t type;
    // One float serves each type. For an int it is cast, which drops the fraction: 2.7 becomes 2
    // and -2.7 becomes -2.
    float value = 0.0f;  // bools and triggers: non-zero is true
};

struct ControllerDesc
{
    std::vector<ParameterDesc> parameters;
    std::vector<MachineDesc> machines;
    std::vector<LayerDesc> layers;
    uint32_t clipCount = 1;
};

// A state's IDs: name n, path n + 1, full path n + 2.
inline void FillConditions(BlobArray<OffsetPtr<ConditionConstant>>& array, const std::vector<ConditionDesc>& descs,
                           ControllerBuilder& b)
{
    // The slot array is taken at its final size before the loop, and slots stays in use across the
    // b.New calls that follow, so this relies on the builder not moving storage it has already
    // handed out. An empty list skips the loop and slots is not touched.
    OffsetPtr<ConditionConstant>* slots = b.Storage(array, static_cast<uint32_t>(descs.size()));
    for (size_t c = 0; c < descs.size(); ++c)
    {
        ConditionConstant* condition = b.New<ConditionConstant>();
        condition->m_ConditionMode = descs[c].mode;
        condition->m_EventID = descs[c].parameter;
        condition->m_EventThreshold = descs[c].threshold;
        slots[c].Set(condition);
    }
}

inline void FillTransitions(BlobArray<OffsetPtr<TransitionConstant>>& array, const std::vector<TransitionDesc>& descs,
                            ControllerBuilder& b)
{
    OffsetPtr<TransitionConstant>* slots = b.Storage(array, static_cast<uint32_t>(descs.size()));
    for (size_t t = 0; t < descs.size(); ++t)
    {
        const TransitionDesc& desc = descs[t];
        TransitionConstant* transition = b.New<TransitionConstant>();
        // The conditions are filled into the record's own array, so the transition has to exist in
        // the builder before them; a transition and its conditions share nothing with other
        // transitions, even when their descriptions are equal.
        FillConditions(transition->m_ConditionConstantArray, desc.conditions, b);
        transition->m_DestinationState = desc.destination;
        transition->m_TransitionDuration = desc.duration;
        transition->m_TransitionOffset = desc.offset;
        transition->m_HasExitTime = desc.hasExitTime;
        transition->m_ExitTime = desc.exitTime;
        transition->m_HasFixedDuration = desc.fixed;
        transition->m_InterruptionSource = desc.interruption;
        transition->m_OrderedInterruption = desc.ordered;
        transition->m_CanTransitionToSelf = desc.toSelf;
        slots[t].Set(transition);
    }
}

inline ControllerConstant* BuildController(const ControllerDesc& desc, motari::memory::Allocator& allocator)
{
    // The builder is local but the controller is returned, so what it hands out has to live in the
    // caller's allocator. Indices from the description (machine, motion set, default state,
    // destinations) are copied without a range check; the description must keep them valid.
    ControllerBuilder b(allocator);
    ControllerConstant* controller = b.New<ControllerConstant>();

    OffsetPtr<LayerConstant>* layers = b.Storage(controller->m_LayerArray, static_cast<uint32_t>(desc.layers.size()));
    for (size_t l = 0; l < desc.layers.size(); ++l)
    {
        LayerConstant* layer = b.New<LayerConstant>();
        // Gives the layer a mask record of its own with nothing filled in, so that the pointer is
        // set even though LayerDesc has no mask.
        layer->m_SkeletonMask.Set(b.New<SkeletonMask>());
        layer->m_StateMachineIndex = desc.layers[l].machine;
        layer->m_StateMachineMotionSetIndex = desc.layers[l].motionSet;
        layer->m_DefaultWeight = desc.layers[l].weight;
        layer->m_LayerBlendingMode = desc.layers[l].blending;
        layer->m_SyncedLayerAffectsTiming = desc.layers[l].syncedTiming;
        layers[l].Set(layer);
    }

    OffsetPtr<StateMachineConstant>* machines =
        b.Storage(controller->m_StateMachineArray, static_cast<uint32_t>(desc.machines.size()));
    for (size_t m = 0; m < desc.machines.size(); ++m)
    {
        const MachineDesc& machineDesc = desc.machines[m];
        StateMachineConstant* machine = b.New<StateMachineConstant>();
        machine->m_DefaultState = machineDesc.defaultState;
        machine->m_MotionSetCount = machineDesc.motionSets;
        OffsetPtr<StateConstant>* states =
            b.Storage(machine->m_StateConstantArray, static_cast<uint32_t>(machineDesc.states.size()));
        for (size_t s = 0; s < machineDesc.states.size(); ++s)
        {
            const StateDesc& stateDesc = machineDesc.states[s];
            StateConstant* state = b.New<StateConstant>();
            FillTransitions(state->m_TransitionConstantArray, stateDesc.transitions, b);
            // The index array has one entry per motion set even when the state has no trees, while
            // the tree array is then empty. With two motion sets, clip 3 gives indexes {0, 1} and
            // two trees; clip -1 gives {-1, -1} and none.
            int32_t* indexes = b.Storage(state->m_BlendTreeConstantIndexArray, machineDesc.motionSets);
            const uint32_t trees = stateDesc.clip >= 0 ? machineDesc.motionSets : 0;
            OffsetPtr<BlendTreeConstant>* slots = b.Storage(state->m_BlendTreeConstantArray, trees);
            for (uint32_t t = 0; t < machineDesc.motionSets; ++t)
            {
                indexes[t] = stateDesc.clip >= 0 ? static_cast<int32_t>(t) : -1;
                if (stateDesc.clip < 0)
                    continue;
                // Each motion set gets a separate tree, but all are built from the same StateDesc,
                // so they have equal content and play the same clips.
                BlendTreeConstant* tree = b.New<BlendTreeConstant>();
                const uint32_t leaves = stateDesc.leaves;
                // A leaf count of 0 is treated like 1.
                if (leaves <= 1)
                {
                    b.Records(tree->m_NodeArray, 1);
                    controllertest::SetLeaf(*tree->m_NodeArray[0].Get(), b, static_cast<uint32_t>(stateDesc.clip), 1.0f);
                }
                else
                {
                    // Node 0 is the root and the leaves follow it, hence one node more than
                    // leaves. With clip 5 and leaves 3 there are four nodes: the root has children
                    // 1, 2, 3 at thresholds 0, 1, 2, playing clips 5, 6, 7. The clip list must
                    // reach clip + leaves - 1.
                    b.Records(tree->m_NodeArray, leaves + 1);
                    BlendTreeNodeConstant* root = tree->m_NodeArray[0].Get();
                    root->m_BlendEventID = stateDesc.blendParameter;
                    uint32_t* children = b.Storage(root->m_ChildIndices, leaves);
                    root->m_Blend1dData.Set(b.New<Blend1dDataConstant>());
                    float* thresholds = b.Storage(root->m_Blend1dData->m_ChildThresholdArray, leaves);
                    // Only the 1D data is filled. The 2D and direct records are attached empty, so
                    // that none of the root's three blend data pointers is left unset.
                    root->m_Blend2dData.Set(b.New<Blend2dDataConstant>());
                    root->m_BlendDirectData.Set(b.New<BlendDirectDataConstant>());
                    for (uint32_t k = 0; k < leaves; ++k)
                    {
                        // Child indices are positions in m_NodeArray, not leaf numbers, so they
                        // start after the root.
                        children[k] = k + 1;
                        thresholds[k] = static_cast<float>(k);
                        controllertest::SetLeaf(*tree->m_NodeArray[k + 1].Get(), b,
                                                static_cast<uint32_t>(stateDesc.clip) + k, 1.0f);
                    }
                }
                slots[t].Set(tree);
            }
            state->m_NameID = stateDesc.nameID;
            state->m_PathID = stateDesc.nameID + 1;
            state->m_FullPathID = stateDesc.nameID + 2;
            // The tag follows the three IDs of the name and paths: a state named 100 has tag 103,
            // so a tag is distinct per state as long as the names are spaced.
            state->m_TagID = stateDesc.nameID + 3;
            state->m_Speed = stateDesc.speed;
            state->m_SpeedParamID = stateDesc.speedParameter;
            state->m_Loop = stateDesc.loop;
            state->m_IKOnFeet = stateDesc.ikOnFeet;
            states[s].Set(state);
        }
        FillTransitions(machine->m_AnyStateTransitionConstantArray, machineDesc.anyState, b);
        OffsetPtr<SelectorStateConstant>* selectors =
            b.Storage(machine->m_SelectorStateConstantArray, static_cast<uint32_t>(machineDesc.selectors.size()));
        for (size_t s = 0; s < machineDesc.selectors.size(); ++s)
        {
            const SelectorDesc& selectorDesc = machineDesc.selectors[s];
            SelectorStateConstant* selector = b.New<SelectorStateConstant>();
            selector->m_FullPathID = selectorDesc.fullPathID;
            selector->m_IsEntry = selectorDesc.entry;
            OffsetPtr<SelectorTransitionConstant>* transitions =
                b.Storage(selector->m_TransitionConstantArray, static_cast<uint32_t>(selectorDesc.transitions.size()));
            for (size_t t = 0; t < selectorDesc.transitions.size(); ++t)
            {
                SelectorTransitionConstant* transition = b.New<SelectorTransitionConstant>();
                // Stored as given, like a state transition's destination: a state index, or a
                // Selector() value to chain to another selector.
                transition->m_Destination = selectorDesc.transitions[t].destination;
                FillConditions(transition->m_ConditionConstantArray, selectorDesc.transitions[t].conditions, b);
                transitions[t].Set(transition);
            }
            selectors[s].Set(selector);
        }
        machines[m].Set(machine);
    }

    // Parameters are split in two: m_ValueArray keeps one entry per parameter in the order
    // described, and the default values sit in one array per type. An entry's index is the
    // position within its type's array, not within the parameter list.
    ValueArrayConstant* values = b.New<ValueArrayConstant>();
    ValueConstant* entries = b.Storage(values->m_ValueArray, static_cast<uint32_t>(desc.parameters.size()));
    std::vector<bool> bools;
    std::vector<int32_t> ints;
    std::vector<float> floats;
    for (size_t p = 0; p < desc.parameters.size(); ++p)
    {
        const ParameterDesc& parameter = desc.parameters[p];
        uint32_t index = 0;
        // Bools and triggers share one array and one numbering. The parameters float, bool, float,
        // trigger get the indexes 0, 0, 1, 1.
        if (parameter.type == kBoolType || parameter.type == kTriggerType)
        {
            index = static_cast<uint32_t>(bools.size());
            bools.push_back(parameter.value != 0.0f);
        }
        else if (parameter.type == kInt32Type)
        {
            index = static_cast<uint32_t>(ints.size());
            ints.push_back(static_cast<int32_t>(parameter.value));
        }
        else
        {
            // Any type that is not bool, trigger or int32 lands here and is stored as a float.
            index = static_cast<uint32_t>(floats.size());
            floats.push_back(parameter.value);
        }
        entries[p] = ValueConstant{parameter.id, 0, parameter.type, index};
    }
    controller->m_Values.Set(values);
    // The defaults are built after the loop because the size of each typed array is known only
    // once all parameters have been sorted.
    ValueArray* defaults = b.New<ValueArray>();
    bool* boolValues = b.Storage(defaults->m_BoolValues, static_cast<uint32_t>(bools.size()));
    // Copied one by one because std::vector<bool> packs its elements into bits and offers no bool
    // array to copy from.
    for (size_t i = 0; i < bools.size(); ++i)
        boolValues[i] = bools[i];
    int32_t* intValues = b.Storage(defaults->m_IntValues, static_cast<uint32_t>(ints.size()));
    for (size_t i = 0; i < ints.size(); ++i)
        intValues[i] = ints[i];
    float* floatValues = b.Storage(defaults->m_FloatValues, static_cast<uint32_t>(floats.size()));
    for (size_t i = 0; i < floats.size(); ++i)
        floatValues[i] = floats[i];
    controller->m_DefaultValues.Set(defaults);
    return controller;
}

// A machine of states named in order, with no transitions.
inline MachineDesc Machine(std::initializer_list<uint32_t> names, uint32_t motionSets = 1)
{
    MachineDesc machine;
    for (uint32_t name : names)
    {
        // Everything but the name keeps the StateDesc defaults, so each state plays clip 0 in a
        // loop at speed 1. The caller can still edit the returned description, for instance to add
        // transitions, before building it.
        StateDesc state;
        state.nameID = name;
        machine.states.push_back(state);
    }
    machine.motionSets = motionSets;
    return machine;
}

// What the test's clip-binding builder gives a controller: per parameter
// the value a curve drives (-1 none), by parameter order; nothing else.
inline std::vector<int32_t>& CurveDrivenParameters()
{
    // One list for the whole program, returned by reference so that a test can write to it. It has
    // to be filled before the bindings are built, and it keeps its content for later tests until
    // someone clears it.
    static std::vector<int32_t> indexes;
    return indexes;
}

// Binds every clip of the list (null for those that do not resolve) and the
// curve-driven parameters above.
inline ClipSetBindings* BuildTestClipBindings(const ControllerConstant& controller, const AnimationClipList& clips,
                                              motari::memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(ClipSetBindings), 16);
    // The storage is raw and no constructor runs on it, so it is zeroed here; every member other
    // than clipSet stays zero.
    std::memset(storage, 0, sizeof(ClipSetBindings));
    ClipSetBindings* bindings = static_cast<ClipSetBindings*>(storage);
    // Needs m_Values to be set, which BuildController does even for a controller without
    // parameters.
    const uint32_t parameters = controller.m_Values->m_ValueArray.size;
    bindings->clipSet = CreateBindingSet(static_cast<uint32_t>(clips.size()), controller.m_LayerArray.size, parameters,
                                         allocator);
    for (size_t c = 0; c < clips.size(); ++c)
        bindings->clipSet->clips[c].clip = clips[c].Dereference();
    const std::vector<int32_t>& driven = CurveDrivenParameters();
    // Bounded by both lengths: surplus driven entries are ignored, and parameters beyond the list
    // keep what CreateBindingSet gave them. With three parameters and driven {-1, 4}, parameter 1
    // gets curve 4 and parameter 2 is not written.
    for (uint32_t p = 0; p < parameters && p < driven.size(); ++p)
        bindings->clipSet->parameterCurveIndexes[p] = driven[p];
    return bindings;
}

// Records the sub-state machine messages it is asked to send ("enter
// <path>/<layer>" or "exit ..."), as if it had behaviours; a hook runs
// inside each send.
class RecordingControllerPlayable : public AnimatorControllerPlayable
{
public:
    bool HasStateMachineBehaviours() const override { return true; }
    // Any message other than kStateMessageMachineEnter is logged as an exit, and the result is
    // true in each case. Entering path 102 on layer 0 gives "enter 102/0". This override would
    // hide the base class's other overloads of the name, which the using declaration below brings
    // back.
    bool SendStateMachineMessage(uint32_t pathHash, int32_t layerIndex, int32_t message) override
    {
        sent.push_back(std::string(message == kStateMessageMachineEnter ? "enter " : "exit ") +
                       std::to_string(pathHash) + "/" + std::to_string(layerIndex));
        // Runs after the message is recorded, so the hook finds it at the back of sent, and
        // messages sent from within the hook come after it. The check is needed because calling an
        // empty std::function throws.
        if (onSend)
            onSend();
        return true;
    }
    using AnimatorControllerPlayable::SendStateMachineMessage;

    // In the order of sending. Nothing here empties it, so a test that looks at one step only has
    // to clear it first.
    std::vector<std::string> sent;
    std::function<void()> onSend;
};

}  // namespace controllerplayabletest
