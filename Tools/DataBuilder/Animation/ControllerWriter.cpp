/*
 * Turns a controller description into the blob, string table and clip list of an
 * AnimatorController. It first resolves the references between layers, states, clips and
 * parameters, and allocates only once they all hold. It then builds from the outside in, layer to
 * state to blend tree and transitions to conditions, and adds the parameters with their default
 * values. Allocation goes through one builder that remembers any failure, so the loops just stop
 * and a single check near the end decides whether the controller receives the blob.
 */
#include "Tools/DataBuilder/Animation/ControllerWriter.h"

#include <cstring>
#include <new>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Core/Process/CRC32.h"

using namespace motari::animation;
using motari::BlobArray;
using motari::OffsetPtr;

namespace
{
// CRC-32 over the characters without the terminator. Equal texts give equal IDs whatever they
// name: a state "Jump" and a parameter "Jump" share one ID and one string table entry.
uint32_t NameID(const std::string& name)
{
    return CRC32End(CRC32Update(CRC32Begin(), name.data(), name.size()));
}

// Records and arrays in the controller's allocator, zeroed and given the
// defaults a reader gives them; counts the bytes for the stored size.
class BlobBuilder
{
public:
    // Holds a reference only: the memory belongs to the controller's allocator, and nothing here
    // destroys or frees a record.
    explicit BlobBuilder(motari::memory::Allocator& allocator) : m_Allocator(allocator) {}

    // Null only when the allocation failed, which Ok then reports as well.
    template<class T>
    T* New()
    {
        void* memory = Raw(sizeof(T));
        return memory != nullptr ? new (memory) T() : nullptr;
    }
    // A count of 0 gives a null pointer and is no failure, so callers may treat null as an error
    // only when they asked for at least one element. After a failed allocation the size is already
    // set while the data is null; test Ok before indexing.
    template<class E>
    E* Storage(BlobArray<E>& array, uint32_t count)
    {
        array.size = count;
        E* elements = count > 0 ? static_cast<E*>(Raw(sizeof(E) * count)) : nullptr;
        for (uint32_t i = 0; elements != nullptr && i < count; ++i)
            new (elements + i) E();
        array.data.Set(elements);
        return elements;
    }
    // Once false it stays false, so one check after many allocations covers them all.
    bool Ok() const { return m_Ok; }
    size_t Used() const { return m_Used; }

private:
    void* Raw(size_t bytes)
    {
        void* memory = m_Allocator.Allocate(bytes, 16);
        // Each request counts 16 bytes extra, the alignment asked for above, so the total is an
        // allowance and not the exact sum of the records: a single 4-byte index counts as 20.
        m_Used += bytes + 16;
        if (memory == nullptr)
        {
            m_Ok = false;
            return nullptr;
        }
        // Cleared before New and Storage run the constructors on it, so that fields the writer
        // does not set start from zero or their type's own default.
        std::memset(memory, 0, bytes);
        return memory;
    }

    motari::memory::Allocator& m_Allocator;
    size_t m_Used = 0;
    bool m_Ok = true;
};

// A blend-tree node with every data record a reader creates.
void FillNode(BlendTreeNodeConstant& node, BlobBuilder& b)
{
    // The results are not tested here. A failed New leaves a null link, but the builder has noted
    // it and the writer gives up before handing the blob over.
    node.m_Blend1dData.Set(b.New<Blend1dDataConstant>());
    node.m_Blend2dData.Set(b.New<Blend2dDataConstant>());
    node.m_BlendDirectData.Set(b.New<BlendDirectDataConstant>());
}

// Exact, case-sensitive match within one layer. With duplicate names the first state wins; -1
// means there is none. The checks and the build both use it, so they agree on which state a name
// means.
int32_t StateIndex(const ControllerLayerDesc& layer, const std::string& name)
{
    for (size_t s = 0; s < layer.states.size(); ++s)
        if (layer.states[s].name == name)
            return static_cast<int32_t>(s);
    return -1;
}

bool HasParameter(const ControllerDesc& desc, const std::string& name)
{
    for (const ControllerParameterDesc& parameter : desc.parameters)
        if (parameter.name == name)
            return true;
    return false;
}
}  // namespace

bool WriteAnimatorController(const ControllerDesc& desc, AnimatorController& controller, std::string* error)
{
    // Returns false so that a caller can report and leave in one statement; the reason is dropped
    // when no error string was passed.
    auto fail = [error](const std::string& reason) {
        if (error != nullptr)
            *error = reason;
        return false;
    };
    // The references first: nothing is built for a description that fails.
    for (const ControllerLayerDesc& layer : desc.layers)
    {
        // An empty default state later becomes index 0, which needs a state to point to.
        if (layer.states.empty())
            return fail("the layer '" + layer.name + "' has no states");
        if (!layer.defaultState.empty() && StateIndex(layer, layer.defaultState) < 0)
            return fail("the layer '" + layer.name + "' has no state '" + layer.defaultState + "'");
        for (const ControllerStateDesc& state : layer.states)
        {
            // The size is cast to signed so that -1 compares as less than it; as an unsigned
            // number -1 would exceed any list and be refused. Any negative clip passes here and
            // plays nothing.
            if (state.clip >= static_cast<int32_t>(desc.clips.size()))
                return fail("the state '" + state.name + "' plays a clip outside the clip list");
            for (const ControllerTransitionDesc& transition : state.transitions)
            {
                // Looked up in the state's own layer only, so a transition cannot lead to another
                // layer.
                if (StateIndex(layer, transition.destination) < 0)
                    return fail("the state '" + state.name + "' leads to no state '" + transition.destination + "'");
                for (const ControllerConditionDesc& condition : transition.conditions)
                    if (!HasParameter(desc, condition.parameter))
                        return fail("no parameter '" + condition.parameter + "'");
            }
        }
    }

    BlobBuilder b(controller.GetBlobAllocator());
    ControllerConstant* root = b.New<ControllerConstant>();
    // The root's fields are used right away, so it needs its own check; most later failures wait
    // for the check after the parameters.
    if (root == nullptr)
        return fail("the controller's blob could not be allocated");
    const uint32_t layerCount = static_cast<uint32_t>(desc.layers.size());
    // Both arrays have one element per layer and share the index: layer 2 runs state machine 2.
    OffsetPtr<LayerConstant>* layers = b.Storage(root->m_LayerArray, layerCount);
    OffsetPtr<StateMachineConstant>* machines = b.Storage(root->m_StateMachineArray, layerCount);
    // Testing Ok in the condition also proves that the arrays just allocated are not null before
    // they are indexed. The inner loops rely on the same test.
    for (uint32_t l = 0; b.Ok() && l < layerCount; ++l)
    {
        const ControllerLayerDesc& layerDesc = desc.layers[l];
        LayerConstant* layer = b.New<LayerConstant>();
        StateMachineConstant* machine = b.New<StateMachineConstant>();
        if (layer == nullptr || machine == nullptr)
            break;
        layer->m_StateMachineIndex = l;
        // Each machine belongs to one layer and has a single motion set, so the set's index is 0
        // and the count below is 1.
        layer->m_StateMachineMotionSetIndex = 0;
        layer->m_SkeletonMask.Set(b.New<SkeletonMask>());
        layer->m_DefaultWeight = layerDesc.defaultWeight;
        layers[l].Set(layer);
        controller.m_TOS[NameID(layerDesc.name)] = layerDesc.name;

        machine->m_MotionSetCount = 1;
        // The cast cannot meet -1, because a default state without a match was refused above.
        machine->m_DefaultState =
            layerDesc.defaultState.empty() ? 0u : static_cast<uint32_t>(StateIndex(layerDesc, layerDesc.defaultState));
        const uint32_t stateCount = static_cast<uint32_t>(layerDesc.states.size());
        OffsetPtr<StateConstant>* states = b.Storage(machine->m_StateConstantArray, stateCount);
        for (uint32_t s = 0; b.Ok() && s < stateCount; ++s)
        {
            const ControllerStateDesc& stateDesc = layerDesc.states[s];
            StateConstant* state = b.New<StateConstant>();
            if (state == nullptr)
                break;
            // For example "Base Layer.Idle". Descriptions do not nest state machines, so this text
            // serves as both the path and the full path.
            const std::string fullName = layerDesc.name + "." + stateDesc.name;
            state->m_NameID = NameID(stateDesc.name);
            state->m_PathID = NameID(fullName);
            state->m_FullPathID = state->m_PathID;
            state->m_Speed = stateDesc.speed;
            state->m_Loop = stateDesc.loop;
            // Without a tag the ID keeps the record's default and no empty name enters the string
            // table.
            if (!stateDesc.tag.empty())
            {
                state->m_TagID = NameID(stateDesc.tag);
                controller.m_TOS[state->m_TagID] = stateDesc.tag;
            }
            controller.m_TOS[state->m_NameID] = stateDesc.name;
            controller.m_TOS[state->m_PathID] = fullName;

            // One entry for the one motion set: 0 selects the only tree of the array filled below,
            // -1 says that the state has none, and that array then stays empty.
            int32_t* treeIndexes = b.Storage(state->m_BlendTreeConstantIndexArray, 1);
            if (treeIndexes != nullptr)
                treeIndexes[0] = stateDesc.clip >= 0 ? 0 : -1;
            if (stateDesc.clip >= 0)
            {
                OffsetPtr<BlendTreeConstant>* trees = b.Storage(state->m_BlendTreeConstantArray, 1);
                BlendTreeConstant* tree = b.New<BlendTreeConstant>();
                OffsetPtr<BlendTreeNodeConstant>* nodes = tree != nullptr ? b.Storage(tree->m_NodeArray, 1) : nullptr;
                BlendTreeNodeConstant* leaf = b.New<BlendTreeNodeConstant>();
                // Each of these is null only after a failed allocation, so Ok is already false and
                // leaving the state loop ends the layer loop too.
                if (trees == nullptr || nodes == nullptr || leaf == nullptr)
                    break;
                FillNode(*leaf, b);
                leaf->m_ClipID = static_cast<uint32_t>(stateDesc.clip);
                // The leaf's share of its clip's length: the whole clip.
                leaf->m_Duration = 1.0f;
                nodes[0].Set(leaf);
                trees[0].Set(tree);
            }

            const uint32_t transitionCount = static_cast<uint32_t>(stateDesc.transitions.size());
            OffsetPtr<TransitionConstant>* transitions = b.Storage(state->m_TransitionConstantArray, transitionCount);
            for (uint32_t t = 0; b.Ok() && t < transitionCount; ++t)
            {
                const ControllerTransitionDesc& transitionDesc = stateDesc.transitions[t];
                TransitionConstant* transition = b.New<TransitionConstant>();
                if (transition == nullptr)
                    break;
                // The position of the destination in its layer, known to exist from the checks
                // above.
                transition->m_DestinationState = static_cast<uint32_t>(StateIndex(layerDesc, transitionDesc.destination));
                transition->m_TransitionDuration = transitionDesc.duration;
                transition->m_HasExitTime = transitionDesc.hasExitTime;
                transition->m_ExitTime = transitionDesc.exitTime;
                transition->m_InterruptionSource = transitionDesc.interruptionSource;
                // For Idle to Jump this reads "Base Layer.Idle -> Jump". The ID depends on the
                // layer, source and destination, not on the conditions.
                const std::string transitionName = fullName + " -> " + transitionDesc.destination;
                transition->m_ID = NameID(transitionName);
                transition->m_FullPathID = transition->m_ID;
                const uint32_t conditionCount = static_cast<uint32_t>(transitionDesc.conditions.size());
                OffsetPtr<ConditionConstant>* conditions =
                    b.Storage(transition->m_ConditionConstantArray, conditionCount);
                // A transition without conditions gets a null array of size 0, and this loop is
                // not entered.
                for (uint32_t c = 0; b.Ok() && c < conditionCount; ++c)
                {
                    ConditionConstant* condition = b.New<ConditionConstant>();
                    if (condition == nullptr)
                        break;
                    condition->m_ConditionMode = transitionDesc.conditions[c].mode;
                    // The same hash that the parameter's entry gets below; this is how a condition
                    // refers to its parameter.
                    condition->m_EventID = NameID(transitionDesc.conditions[c].parameter);
                    condition->m_EventThreshold = transitionDesc.conditions[c].threshold;
                    conditions[c].Set(condition);
                }
                transitions[t].Set(transition);
            }
            states[s].Set(state);
        }
        machines[l].Set(machine);
    }

    // The parameters: one value each, by type.
    ValueArrayConstant* values = b.New<ValueArrayConstant>();
    ValueArray* defaults = b.New<ValueArray>();
    if (values != nullptr && defaults != nullptr)
    {
        // Counted first, because each typed array is allocated once at its final size. Triggers
        // count as bools, and any type that is not bool, trigger or int counts as a float. The
        // filling loop must sort types in the same way, or an index would run past its array. A
        // trigger, a bool and a float give 2, 0 and 1.
        uint32_t bools = 0, ints = 0, floats = 0;
        for (const ControllerParameterDesc& parameter : desc.parameters)
            (parameter.type == kBoolType || parameter.type == kTriggerType ? bools
             : parameter.type == kInt32Type                               ? ints
                                                                          : floats)++;
        ValueConstant* entries = b.Storage(values->m_ValueArray, static_cast<uint32_t>(desc.parameters.size()));
        bool* boolValues = b.Storage(defaults->m_BoolValues, bools);
        int32_t* intValues = b.Storage(defaults->m_IntValues, ints);
        float* floatValues = b.Storage(defaults->m_FloatValues, floats);
        uint32_t boolAt = 0, intAt = 0, floatAt = 0;
        // A typed array may be null when its count is 0, but then no parameter reaches the branch
        // that writes to it.
        for (size_t p = 0; b.Ok() && p < desc.parameters.size(); ++p)
        {
            const ControllerParameterDesc& parameter = desc.parameters[p];
            uint32_t index = 0;
            if (parameter.type == kBoolType || parameter.type == kTriggerType)
            {
                index = boolAt++;
                boolValues[index] = parameter.defaultValue != 0.0f;
            }
            else if (parameter.type == kInt32Type)
            {
                index = intAt++;
                // The cast drops the fraction towards zero: 2.7 becomes 2 and -2.7 becomes -2.
                intValues[index] = static_cast<int32_t>(parameter.defaultValue);
            }
            else
            {
                index = floatAt++;
                floatValues[index] = parameter.defaultValue;
            }
            // Entries keep the description's order while the index counts within the type. With a
            // trigger, a bool and a float, the bool is entry 1 with index 1 and the float is entry
            // 2 with index 0.
            entries[p] = ValueConstant{NameID(parameter.name), 0, parameter.type, index};
            controller.m_TOS[NameID(parameter.name)] = parameter.name;
        }
        root->m_Values.Set(values);
        root->m_DefaultValues.Set(defaults);
    }
    // Every break above ends up here, so a partly built blob never becomes the controller's.
    if (!b.Ok())
        return fail("the controller's blob could not be allocated");

    controller.SetName(desc.name.c_str());
    // Appended in description order, because the leaves refer to their clips by position in this
    // list.
    for (AnimationClip* clip : desc.clips)
        controller.m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
    // Used is read after the last allocation, so the size covers the whole blob.
    controller.SetControllerConstant(root, static_cast<uint32_t>(b.Used()));
    const char* problem = ValidateControllerConstant(*root, static_cast<uint32_t>(desc.clips.size()));
    if (problem != nullptr)
        return fail(problem);
    return true;
}
