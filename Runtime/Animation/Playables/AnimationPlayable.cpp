/*
 * Evaluates a tree of animation nodes by recursion: a node finds its inputs through
 * FindAnimationInput, lets them write a PlayableOutputState (values, mask, root motion, human
 * poses) and combines the results by weight. The plain mixer accumulates its inputs through one
 * scratch state, the layer mixer blends states that it keeps for its layers, and the pose node
 * plays back a captured state. Scratch memory comes from EvaluationTempAllocator, whose blocks go
 * when the evaluation's allocator does, while kept states come from the node's own allocator.
 * AllocateMemory therefore has to run before Evaluate, and PrepareEvaluation before the evaluation
 * that is to show a newly captured pose.
 */
#include "Runtime/Animation/Playables/AnimationPlayable.h"

#include <new>

#include "Runtime/Animation/Bindings/AnimationScriptClasses.h"
#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Evaluation/AvatarRecords.h"
#include "Runtime/Animation/Evaluation/RootMotion.h"
#include "Runtime/Animation/Human/HumanPose.h"
#include "Runtime/Core/Memory/MemoryManager.h"

using namespace motari::animation;
namespace memory = motari::memory;
namespace math = motari::math;

// ---------------------------------------------------------------------------
// Managed classes

namespace
{
// Counts the blocks taken by EvaluationTempAllocator. One counter per thread needs no locking, and
// a caller sees just the blocks of its own thread.
thread_local uint64_t t_EvaluationTempAllocations = 0;
}  // namespace

ManagedClass* GetAnimationPlayableClass(AnimationPlayableClass which)
{
    // Indexed by the enum's value, so the entries must stay in the order of
    // AnimationPlayableClass.
    static constexpr size_t kTableIndex[kAnimationPlayableClassCount] = {
        AnimationScriptClasses::kAnimationPlayable, AnimationScriptClasses::kAnimationClipPlayable,
        AnimationScriptClasses::kAnimationMixerPlayable, AnimationScriptClasses::kAnimationLayerMixerPlayable,
        AnimationScriptClasses::kAnimatorControllerPlayable,
    };
    // An out-of-range value gives null and does not read past the table. IsOfClass refuses a null
    // class before it compares, so a null result here cannot match a null query.
    if (which < 0 || which >= kAnimationPlayableClassCount)
        return nullptr;
    return AnimationScriptClassTable::Class(kTableIndex[which]);
}

// ---------------------------------------------------------------------------
// Evaluation temporaries

// A block's header; its bytes follow.
struct EvaluationTempAllocator::Block
{
    // The block that was current before this one. The links form a stack with m_Block on top.
    Block* previous;
    // Bytes usable after the header; the header itself is not counted.
    size_t capacity;
};

namespace
{
// The smallest payload of a block; a larger request gets a block of its own size.
constexpr size_t kEvaluationTempBlockSize = 8192;
// Rounded up to a multiple of 16, so the payload starts on a 16-byte boundary like the block
// itself: 16 with 8-byte pointers, and also 16 with 4-byte ones, where the fields take 8.
constexpr size_t kEvaluationTempHeader = (sizeof(void*) + sizeof(size_t) + 15) / 16 * 16;
}  // namespace

EvaluationTempAllocator::EvaluationTempAllocator() : memory::Allocator(kMemTempAlloc), m_Block(nullptr), m_Used(0) {}

EvaluationTempAllocator::~EvaluationTempAllocator()
{
    // Latest first, as the thread's stack wants them back.
    while (m_Block != nullptr)
    {
        // Read before the block is freed, since the link lives inside it.
        Block* previous = m_Block->previous;
        FreeLabeled(m_Block, kMemTempAlloc);
        m_Block = previous;
    }
}

// Moves a mark through the current block and starts a new block when the request does not fit.
// With 20 bytes used, a request of 8 bytes at alignment 16 starts at offset 32 and leaves 40 used.
// Returns null if a new block cannot be had; the current block then stays as it was.
void* EvaluationTempAllocator::Allocate(size_t size, size_t alignment)
{
    // An alignment of 0 would turn the mask below into 0 and every address into null.
    if (alignment == 0)
        alignment = 1;
    if (m_Block != nullptr)
    {
        char* base = reinterpret_cast<char*>(m_Block) + kEvaluationTempHeader;
        // Rounds the address up with a bit mask, which works for alignments that are powers of
        // two.
        const uintptr_t at = (reinterpret_cast<uintptr_t>(base) + m_Used + alignment - 1) & ~(uintptr_t(alignment) - 1);
        // Measured from the payload's start, so the padding skipped for alignment counts as used.
        const size_t end = static_cast<size_t>(at - reinterpret_cast<uintptr_t>(base)) + size;
        if (end <= m_Block->capacity)
        {
            m_Used = end;
            return reinterpret_cast<void*>(at);
        }
    }
    // The extra alignment bytes guarantee that the request still fits after its start has been
    // rounded up: 10000 bytes at alignment 16 lead to a block of 10016.
    const size_t need = size + alignment;
    const size_t capacity = need > kEvaluationTempBlockSize ? need : kEvaluationTempBlockSize;
    void* storage = MallocLabeled(kEvaluationTempHeader + capacity, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    if (storage == nullptr)
        return nullptr;
    ++t_EvaluationTempAllocations;
    Block* block = static_cast<Block*>(storage);
    block->previous = m_Block;
    block->capacity = capacity;
    // Space left at the end of the older block is not used again, because Allocate looks at the
    // top block alone.
    m_Block = block;
    char* base = reinterpret_cast<char*>(block) + kEvaluationTempHeader;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(base) + alignment - 1) & ~(uintptr_t(alignment) - 1);
    m_Used = static_cast<size_t>(at - reinterpret_cast<uintptr_t>(base)) + size;
    return reinterpret_cast<void*>(at);
}

uint64_t GetEvaluationTempAllocationCount()
{
    return t_EvaluationTempAllocations;
}

// ---------------------------------------------------------------------------
// Output states

namespace
{
template<class T>
T* NewRecord(memory::Allocator& allocator)
{
    // Raises the alignment to at least 16, even for a type that asks for less.
    void* storage = allocator.Allocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return storage != nullptr ? new (storage) T() : nullptr;
}

// Fills raw storage field by field; no constructor runs. A field added to RootMotionOutput has to
// be set here too, or it starts with whatever the memory held.
RootMotionOutput* NewRootMotionAtRest(memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(RootMotionOutput), 16);
    if (storage == nullptr)
        return nullptr;
    RootMotionOutput* motion = static_cast<RootMotionOutput*>(storage);
    // Every transform identity, every speed and weight 0.
    motion->deltaTime = 0.0f;
    motion->velocity = math::float4{};
    motion->angularVelocity = math::float4{};
    math::xform* transforms[] = {&motion->previousMotionX, &motion->motionX,     &motion->motionStartX,
                                 &motion->motionStopX,     &motion->previousRootX, &motion->leftFootX,
                                 &motion->rightFootX,      &motion->targetX};
    for (math::xform* x : transforms)
        *x = IdentityXform();
    motion->gravityWeight = 0.0f;
    motion->horizontalMotionWeight = 0.0f;
    motion->leftFootLinearSpeed = 0.0f;
    motion->leftFootAngularSpeed = 0.0f;
    motion->rightFootLinearSpeed = 0.0f;
    motion->rightFootAngularSpeed = 0.0f;
    return motion;
}

HumanPose* NewResetHumanPose(memory::Allocator& allocator)
{
    HumanPose* pose = NewRecord<HumanPose>(allocator);
    if (pose != nullptr)
        ResetHumanPose(*pose);
    return pose;
}

// Built on first use and shared afterwards, so evaluations without a mask of their own do not
// build one each time.
const HumanPoseMask& FullMask()
{
    static const HumanPoseMask full = FullHumanPoseMask();
    return full;
}
}  // namespace

PlayableOutputState* CreateOutputState(const ValueArrayConstant& constant, bool rootMotion, bool humanoid,
                                       bool noSecondPose, memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(PlayableOutputState), alignof(PlayableOutputState));
    if (storage == nullptr)
        return nullptr;
    // The pointers start out null so that DestroyOutputState can take apart a state whose creation
    // stopped halfway.
    PlayableOutputState* state = new (storage) PlayableOutputState{nullptr, nullptr, nullptr, nullptr, nullptr};
    bool ok = true;
    state->values = CreateValueArray(constant, allocator);
    state->mask = CreateValueArrayMask(constant, allocator);
    ok = state->values != nullptr && state->mask != nullptr;
    // From here on each step runs only if the ones before succeeded, so after a failure no further
    // memory is asked for.
    if (ok && (rootMotion || humanoid))
        ok = (state->rootMotion = NewRootMotionAtRest(allocator)) != nullptr;
    if (ok && humanoid)
        ok = (state->humanPose = NewResetHumanPose(allocator)) != nullptr;
    if (ok && humanoid && !noSecondPose)
        ok = (state->secondHumanPose = NewResetHumanPose(allocator)) != nullptr;
    if (!ok)
    {
        DestroyOutputState(state, allocator);
        return nullptr;
    }
    return state;
}

// Accepts null and partly filled states, which CreateOutputState and the mixer rely on after a
// failed allocation. The motion and pose records are given back without a destructor call, so they
// must not come to own memory themselves.
void DestroyOutputState(PlayableOutputState* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    if (state->values != nullptr)
        DestroyValueArray(state->values, allocator);
    if (state->mask != nullptr)
        DestroyValueArrayMask(state->mask, allocator);
    allocator.Deallocate(state->rootMotion);
    allocator.Deallocate(state->humanPose);
    allocator.Deallocate(state->secondHumanPose);
    allocator.Deallocate(state);
}

// Copies the parts that both states have and the graph uses; a part missing on either side leaves
// the destination's as it is. The mask limits the root motion and the human poses, while values
// and value mask are copied whole. A null mask means the full body.
void CopyOutputState(const PlayableOutputState& source, PlayableOutputState& destination, bool rootMotion,
                     bool humanoid, const HumanPoseMask* mask)
{
    const HumanPoseMask& bodyMask = mask != nullptr ? *mask : FullMask();
    // Mind the argument order: the values are copied from the first argument to the second, but
    // the mask and the calls below take the destination first.
    if (source.values != nullptr && destination.values != nullptr)
        CopyValueArray(*source.values, *destination.values);
    if (source.mask != nullptr && destination.mask != nullptr)
        CopyValueArrayMask(*destination.mask, *source.mask);
    if ((rootMotion || humanoid) && source.rootMotion != nullptr && destination.rootMotion != nullptr)
        CopyRootMotionOutput(*destination.rootMotion, *source.rootMotion, rootMotion, humanoid, &bodyMask);
    if (humanoid && source.humanPose != nullptr && destination.humanPose != nullptr)
    {
        CopyHumanPoseMasked(*destination.humanPose, *source.humanPose, bodyMask);
        if (destination.secondHumanPose != nullptr && source.secondHumanPose != nullptr)
            CopyHumanPoseMasked(*destination.secondHumanPose, *source.secondHumanPose, bodyMask);
    }
}

// ---------------------------------------------------------------------------
// AnimationPlayable

AnimationPlayable::AnimationPlayable()
    : Playable(0), m_TopologyChanged(false), m_Allocator(kMemAnimation), m_MemoryAllocated(false), m_NodeAllocator(nullptr)
{
}

AnimationPlayable::~AnimationPlayable() = default;

// Follows input 0 through nodes whose kind is not 0 until it reaches one of kind 0. Gives null for
// an empty port, for a chain that ends early and for a node that is not an animation node, so
// callers must test the result.
AnimationPlayable* AnimationPlayable::FindAnimationInput(int32_t index) const
{
    Playable* node = GetInput(index);
    while (node != nullptr && node->GetKind() != 0)
        node = node->GetInput(0);
    return dynamic_cast<AnimationPlayable*>(node);
}

// The base node has nothing to allocate and records just that allocation took place. Inputs are
// not visited; the caller has to reach them itself.
void AnimationPlayable::AllocateMemory(const GraphEvaluationConstant&)
{
    m_MemoryAllocated = true;
}

void AnimationPlayable::Evaluate(const GraphEvaluationConstant& constant, const EvaluationInput& input,
                                 EvaluationOutput& output)
{
    // The inputs all write into the same output without weights, so a later input replaces what it
    // writes of an earlier one.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* source = FindAnimationInput(i))
            source->Evaluate(constant, input, output);
}

void AnimationPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* source = FindAnimationInput(i))
            source->CollectAnimationClips(clips);
}

// Clears the topology mark that SetInputConnection raises. NeedsRebind must be asked before this
// runs, or a changed connection goes unnoticed.
void AnimationPlayable::PrepareEvaluation(const GraphEvaluationConstant& constant, const PlayableOutputState* layerState)
{
    m_TopologyChanged = false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* source = FindAnimationInput(i))
            source->PrepareEvaluation(constant, layerState);
}

void AnimationPlayable::CollectClipEventInfo(dynamic_array<ClipEventInfo>& events, float weight)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* source = FindAnimationInput(i))
            source->CollectClipEventInfo(events, weight * GetInputWeight(i));
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& controllers)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* source = FindAnimationInput(i))
            source->CollectControllerPlayables(controllers);
}

void AnimationPlayable::CreateStateMachineBehaviours(Object* animator)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* source = FindAnimationInput(i))
            source->CreateStateMachineBehaviours(animator);
}

void AnimationPlayable::DestroyStateMachineBehaviours()
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* source = FindAnimationInput(i))
            source->DestroyStateMachineBehaviours();
}

// Just passes the call on to the inputs. A node that has memory to free here overrides this.
void AnimationPlayable::DeallocateMemory()
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* source = FindAnimationInput(i))
            source->DeallocateMemory();
}

void AnimationPlayable::AddObjectUser(MutualLinkArray& userLinks)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* source = FindAnimationInput(i))
            source->AddObjectUser(userLinks);
}

bool AnimationPlayable::NeedsRebind()
{
    bool rebind = m_TopologyChanged;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* source = FindAnimationInput(i))
            rebind = source->NeedsRebind() || rebind;
    return rebind;
}

void AnimationPlayable::DestroyRecursive(memory::Allocator& allocator)
{
    // Inputs first; each leaves this node's port as it goes.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* source = FindAnimationInput(i))
            source->DestroyRecursive(allocator);
    Destroy(allocator);
}

// For nodes that live in memory from the given allocator. It undoes both directions of linking
// before the destructor runs; the links have to be cut while the node is still whole.
void AnimationPlayable::Destroy(memory::Allocator& allocator)
{
    // No neighbour keeps a pointer to the node once it is gone.
    if (Playable* consumer = GetOutput(0))
    {
        // The consumer does not tell at which port this node sits, so the ports are searched; the
        // first match is cut and the search ends.
        for (int32_t port = 0; port < consumer->GetInputCount(); ++port)
            if (consumer->GetInput(port) == this)
            {
                Playable::Disconnect(consumer, port);
                break;
            }
    }
    for (int32_t port = 0; port < GetInputCount(); ++port)
        if (GetInput(port) != nullptr)
            Playable::Disconnect(this, port);
    // The destructor is virtual, so the derived part is destroyed as well. It is called by hand
    // because the memory goes back to the allocator and not to operator delete. Nothing may touch
    // the node afterwards.
    this->~AnimationPlayable();
    allocator.Deallocate(this);
}

ManagedClass* AnimationPlayable::GetScriptClass() const
{
    return GetAnimationPlayableClass(GetAnimationClass());
}

bool AnimationPlayable::IsOfClass(ManagedClass* klass) const
{
    if (klass == nullptr)
        return false;
    // A node matches its own class and the common animation playable class, whatever its kind;
    // other classes are left to Playable.
    if (klass == GetScriptClass() || klass == GetAnimationPlayableClass(kAnimationPlayableClass))
        return true;
    return Playable::IsOfClass(klass);
}

void AnimationPlayable::Destroy()
{
    // Must come before the flag is cleared: the layer mixer's version frees its states only while
    // m_MemoryAllocated is still true.
    FreeEvaluationMemory();
    m_MemoryAllocated = false;
    Playable::Destroy();
}

void AnimationPlayable::FreeNode()
{
    // Copied to a local because the member no longer exists once the destructor has run.
    memory::Allocator* allocator = m_NodeAllocator;
    // No allocator of its own means that the node was not placed in allocator memory by this
    // class, so Playable frees it.
    if (allocator == nullptr)
    {
        Playable::FreeNode();
        return;
    }
    this->~AnimationPlayable();
    allocator->Deallocate(this);
}

bool AnimationPlayable::SetInputConnection(Playable* source, int32_t port, void* extra)
{
    const bool connected = Playable::SetInputConnection(source, port, extra);
    // Marked whatever the base call returned, which costs at worst a rebind that was not needed.
    // The mark stays until PrepareEvaluation.
    m_TopologyChanged = true;
    return connected;
}

// ---------------------------------------------------------------------------
// AnimationMixerPlayable

namespace
{
// Gives motion and poses their rest values for an output to which no input has contributed. The
// accumulating path clears them to a different starting state instead, so the two are not
// interchangeable.
void ResetMotionAndPoses(const GraphEvaluationConstant& constant, PlayableOutputState& out)
{
    if ((constant.genericRootMotion || constant.humanoid) && out.rootMotion != nullptr)
        ResetRootMotionOutput(*out.rootMotion);
    if (constant.humanoid)
    {
        if (out.humanPose != nullptr)
            ResetHumanPoseValues(*out.humanPose);
        if (out.secondHumanPose != nullptr)
            ResetHumanPoseValues(*out.secondHumanPose);
    }
}

// The gathered inputs of one mixer evaluation.
struct MixerInput
{
    // May be null: a port can be connected while no animation node is found behind it.
    AnimationPlayable* node;
    float weight;
};
}  // namespace

// Takes one of three ways. Without a weighted input the output is reset with an empty mask; a
// single input of weight 1 writes straight into the output; otherwise each input is evaluated into
// a scratch state, added by its weight and the sum finished by the total. The scratch memory
// belongs to this call, so nested mixers each hold their own.
void AnimationMixerPlayable::Evaluate(const GraphEvaluationConstant& constant, const EvaluationInput& input,
                                      EvaluationOutput& output)
{
    PlayableOutputState& out = *output.state;
    const bool motion = constant.genericRootMotion || constant.humanoid;
    const int32_t portCount = GetInputCount();

    EvaluationTempAllocator temp;
    MixerInput* gathered = nullptr;
    int32_t count = 0;
    for (int32_t i = 0; i < portCount; ++i)
    {
        const float weight = GetInputWeight(i);
        // Written as !(weight > 0) so that a NaN weight is skipped along with zero and negative
        // ones.
        if (GetInput(i) == nullptr || !(weight > 0.0f))
            continue;
        if (gathered == nullptr)
        {
            // Taken at the first weighted input, so a mixer without one allocates nothing. The
            // size covers all ports, since the final count is not known yet.
            gathered = static_cast<MixerInput*>(temp.Allocate(sizeof(MixerInput) * portCount, alignof(MixerInput)));
            if (gathered == nullptr)
                break;
        }
        gathered[count++] = MixerInput{FindAnimationInput(i), weight};
    }

    if (count == 0)
    {
        if (out.mask != nullptr)
            FillValueArrayMask(*out.mask, 0);
        ResetMotionAndPoses(constant, out);
        temp.Deallocate(gathered);
        return;
    }
    // The weight must be exactly 1; with 0.5 the input still goes through accumulation. The
    // shortcut saves the scratch state and also passes the caller's output on, so the input sets
    // its foot IK there directly.
    if (count == 1 && gathered[0].weight == 1.0f)
    {
        AnimationPlayable* only = gathered[0].node;
        temp.Deallocate(gathered);
        if (only != nullptr)
            only->Evaluate(constant, input, output);
        return;
    }

    // The sums below start from an empty mask and cleared records, whatever the caller's output
    // held before.
    FillValueArrayMask(*out.mask, 0);
    if (motion && out.rootMotion != nullptr)
        ClearRootMotionOutput(*out.rootMotion);
    if (constant.humanoid)
    {
        if (out.humanPose != nullptr)
            ClearHumanPoseForAccumulation(*out.humanPose);
        if (out.secondHumanPose != nullptr)
            ClearHumanPoseForAccumulation(*out.secondHumanPose);
    }
    ValueArrayWeights* weights = CreateValueArrayWeights(*constant.valueConstant, temp);
    // One scratch state serves all the inputs in turn, which is why each result is accumulated
    // before the next input is evaluated.
    PlayableOutputState* state = CreateOutputState(*constant.valueConstant, constant.genericRootMotion,
                                                   constant.humanoid, constant.noSecondHumanPose, temp);
    if (weights != nullptr && state != nullptr)
    {
        float total = 0.0f;
        for (int32_t k = 0; k < count; ++k)
        {
            if (gathered[k].node == nullptr)
                continue;
            const float w = gathered[k].weight;
            // Adds up just the weights of nodes that exist. A port without an animation node thus
            // does not dilute the motion and poses: 0.5 and 0.5 with one of them null gives a
            // total of 0.5.
            total += w;
            EvaluationOutput child;
            child.state = state;
            child.footIK = false;
            gathered[k].node->Evaluate(constant, input, child);
            // One input that wants foot IK is enough; the flag is not weighted.
            output.footIK = output.footIK || child.footIK;
            AccumulateValueArray(*out.values, *weights, *out.mask, *state->values, *state->mask, w);
            if (motion && out.rootMotion != nullptr && state->rootMotion != nullptr)
                AccumulateRootMotionOutput(*out.rootMotion, *state->rootMotion, constant.genericRootMotion,
                                           constant.humanoid, input.humanMask, w);
            if (constant.humanoid)
            {
                if (out.humanPose != nullptr && state->humanPose != nullptr)
                    AccumulateHumanPose(*out.humanPose, *state->humanPose, w);
                if (out.secondHumanPose != nullptr && state->secondHumanPose != nullptr)
                    AccumulateHumanPose(*out.secondHumanPose, *state->secondHumanPose, w);
            }
        }
        // An additive blend holds differences and not whole values, so the defaults are not handed
        // over for it.
        FinishValueArrayBlend(*out.values, *out.mask, *weights, input.additive ? nullptr : constant.defaultValues);
        // Motion and poses are finished by the weight actually added, so inputs of 0.2 and 0.6 are
        // finished with 0.8.
        if (motion && out.rootMotion != nullptr)
            NormalizeRootMotionOutput(*out.rootMotion, constant.genericRootMotion, constant.humanoid,
                                      input.humanMask, total);
        if (constant.humanoid)
        {
            if (out.humanPose != nullptr)
                FinishHumanPoseAccumulation(*out.humanPose, total);
            if (out.secondHumanPose != nullptr)
                FinishHumanPoseAccumulation(*out.secondHumanPose, total);
        }
    }
    // Given back in the reverse order of allocation and before temp goes out of scope. The state
    // may be null here if its creation failed.
    DestroyOutputState(state, temp);
    if (weights != nullptr)
        DestroyValueArrayWeights(weights, temp);
    temp.Deallocate(gathered);
}

// ---------------------------------------------------------------------------
// AnimationLayerMixerPlayable

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable()
    : m_LayerStates(kMemDynamicArray), m_LayerInfos(kMemDynamicArray)
{
}

// Covers a node that is deleted without a call to Destroy(). After Destroy() the list is already
// empty and nothing is freed twice.
AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    DestroyLayerStates();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* source, int32_t port, void* extra)
{
    const bool connected = AnimationPlayable::SetInputConnection(source, port, extra);
    // Read after the base call, so that ports it has added are counted. The infos grow but do not
    // shrink: a layer keeps its masks and its additive setting when its input is replaced.
    const size_t inputs = static_cast<size_t>(GetInputCount());
    if (m_LayerInfos.size() < inputs)
        m_LayerInfos.resize_initialized(inputs, AnimationLayerInfo());
    return connected;
}

void AnimationLayerMixerPlayable::DestroyLayerStates()
{
    for (PlayableOutputState* state : m_LayerStates)
        DestroyOutputState(state, m_Allocator);
    // Empties the list as well, so a second call finds no stale pointers.
    m_LayerStates.clear_dealloc();
}

void AnimationLayerMixerPlayable::AllocateMemory(const GraphEvaluationConstant& constant)
{
    // Does nothing while the flag is set, so a change in the number of inputs takes effect once
    // the flag has been cleared.
    if (m_MemoryAllocated)
        return;
    const size_t inputs = static_cast<size_t>(GetInputCount());
    // States that match the number of inputs are kept and merely refilled; a different number
    // rebuilds them all, since a state belongs to a layer by its index.
    if (m_LayerStates.size() != inputs)
    {
        DestroyLayerStates();
        if (constant.valueConstant != nullptr)
        {
            m_LayerStates.reserve(inputs);
            for (size_t i = 0; i < inputs; ++i)
            {
                PlayableOutputState* state =
                    CreateOutputState(*constant.valueConstant, constant.genericRootMotion, constant.humanoid,
                                      constant.noSecondHumanPose, m_Allocator);
                // Stops at the first failure and leaves fewer states than inputs. Evaluate limits
                // itself to the states that exist, so the layers beyond them are left out.
                if (state == nullptr)
                    break;
                m_LayerStates.push_back(state);
            }
        }
    }
    // Evaluate hands layer 0's values to the inputs before anything has been written to them, so
    // they have to start as the defaults.
    if (constant.defaultValues != nullptr)
        for (PlayableOutputState* state : m_LayerStates)
            CopyValueArray(*constant.defaultValues, *state->values);
    m_MemoryAllocated = true;
}

void AnimationLayerMixerPlayable::FreeEvaluationMemory()
{
    if (m_MemoryAllocated)
        DestroyLayerStates();
}

void AnimationLayerMixerPlayable::CollectClipEventInfo(dynamic_array<ClipEventInfo>& events, float weight)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        const float product = weight * GetInputWeight(i);
        // Skips inputs whose product is zero, negative or NaN. Unlike in the base node, a clip
        // below a layer of weight 0 reports nothing, not even for a state message.
        if (!(product > 0.0f))
            continue;
        if (AnimationPlayable* source = FindAnimationInput(i))
            source->CollectClipEventInfo(events, product);
    }
}

// Layers are blended from index 0 upwards, each over the result of those before, so their order
// matters. A single input takes a shorter way and writes directly into the output, without its
// weight being applied.
void AnimationLayerMixerPlayable::Evaluate(const GraphEvaluationConstant& constant, const EvaluationInput& input,
                                           EvaluationOutput& output)
{
    PlayableOutputState& out = *output.state;
    const bool motion = constant.genericRootMotion || constant.humanoid;
    const int32_t n = GetInputCount();
    // The smaller of the two counts, since either may be short: states after a failed allocation,
    // inputs after the ports changed.
    const int32_t layers = static_cast<int32_t>(m_LayerStates.size()) < n ? static_cast<int32_t>(m_LayerStates.size()) : n;

    if (n == 1)
    {
        const AnimationLayerInfo& info = m_LayerInfos[0];
        // The layer's own mask replaces the inherited one; the two are not combined.
        const HumanPoseMask* humanMask = info.humanMask != nullptr ? info.humanMask : input.humanMask;
        EvaluationInput child;
        child.frame = input.frame;
        child.additive = info.additive;
        child.humanMask = humanMask;
        // Values that a clip does not drive can be kept from here when write defaults is off. With
        // one layer these are the values that the previous evaluation left in the layer's state.
        child.layerValues = layers > 0 ? m_LayerStates[0]->values : input.layerValues;
        AnimationPlayable* source = FindAnimationInput(0);
        if (source == nullptr)
        {
            FillValueArrayMask(*out.mask, 0);
            ResetMotionAndPoses(constant, out);
            return;
        }
        source->Evaluate(constant, child, output);
        // Applied after the evaluation, so the input still computes its masked values, but they no
        // longer count as written.
        if (info.valueMask != nullptr)
            AndValueArrayMask(*out.mask, *info.valueMask);
        if (constant.humanoid && out.humanPose != nullptr && humanMask != nullptr)
            ApplyHumanPoseMask(*out.humanPose, *humanMask);
        // Keeps the finished result as the layer's state, from which the next evaluation takes its
        // layerValues.
        if (layers > 0)
            CopyOutputState(out, *m_LayerStates[0], constant.genericRootMotion, constant.humanoid, humanMask);
        return;
    }

    // Inside the loop 1 means that a value is still untouched. The inversion at the end turns this
    // into the usual meaning, so with no active layer the mask ends up as 0 everywhere.
    FillValueArrayMask(*out.mask, 1);
    ResetMotionAndPoses(constant, out);
    // All layers get layer 0's values, not their own. Since layer 0 runs first, the later layers
    // see what it wrote in this same evaluation, or older values if its weight is 0.
    const ValueArray* layerZeroValues = layers > 0 ? m_LayerStates[0]->values : input.layerValues;
    const HumanRig* human = constant.avatar != nullptr && constant.avatar->IsHuman() ? constant.avatar->m_Human.Get() : nullptr;
    for (int32_t i = 0; i < layers; ++i)
    {
        const float w = GetInputWeight(i);
        // A skipped layer is not evaluated either, so its state keeps what it held before.
        if (!(w > 0.0f))
            continue;
        AnimationPlayable* source = FindAnimationInput(i);
        if (source == nullptr)
            continue;
        const AnimationLayerInfo& info = m_LayerInfos[i];
        const HumanPoseMask* humanMask = info.humanMask != nullptr ? info.humanMask : input.humanMask;
        EvaluationInput child;
        child.frame = input.frame;
        child.additive = info.additive;
        child.humanMask = humanMask;
        child.layerValues = layerZeroValues;
        PlayableOutputState& layer = *m_LayerStates[i];
        EvaluationOutput layerOutput;
        layerOutput.state = &layer;
        layerOutput.footIK = false;
        source->Evaluate(constant, child, layerOutput);
        output.footIK = output.footIK || layerOutput.footIK;
        if (info.valueMask != nullptr)
            AndValueArrayMask(*layer.mask, *info.valueMask);
        BlendValueArrayLayer(*constant.defaultValues, *layer.values, *layer.mask, info.additive, *out.values,
                             *out.mask, w);
        // Additive layers do not touch the root motion. For the others, generic motion also needs
        // the layer's permission, while the humanoid part depends on the graph alone.
        if (!info.additive && motion && out.rootMotion != nullptr && layer.rootMotion != nullptr)
            BlendRootMotionOutput(*out.rootMotion, *layer.rootMotion,
                                  constant.genericRootMotion && info.rootMotionAllowed, constant.humanoid, humanMask, w);
        if (constant.humanoid && out.humanPose != nullptr && layer.humanPose != nullptr)
        {
            // A copy, because the hand bits are changed below and the layer's mask is shared with
            // later evaluations.
            HumanPoseMask mask = humanMask != nullptr ? *humanMask : FullMask();
            // Without a human rig, or with a rig that lacks this hand, the hand's part is masked
            // out of the blend.
            if (human == nullptr || !human->hasLeftHand)
                MaskSetBit(mask, kMaskLeftHandBit, false);
            if (human == nullptr || !human->hasRightHand)
                MaskSetBit(mask, kMaskRightHandBit, false);
            if (info.additive)
                AddHumanPoseMasked(*out.humanPose, *layer.humanPose, mask, w);
            else
                BlendHumanPoseMasked(*out.humanPose, *layer.humanPose, mask, w);
            // The second pose is blended only if the mask's lowest bit is set, in addition to both
            // sides having one.
            if (out.secondHumanPose != nullptr && layer.secondHumanPose != nullptr && (mask.word0 & 1u) != 0)
            {
                if (info.additive)
                    AddHumanPoseMasked(*out.secondHumanPose, *layer.secondHumanPose, mask, w);
                else
                    BlendHumanPoseMasked(*out.secondHumanPose, *layer.secondHumanPose, mask, w);
            }
        }
    }
    InvertValueArrayMask(*out.mask);
}

// ---------------------------------------------------------------------------
// AnimationPosePlayable

AnimationPosePlayable::AnimationPosePlayable() : m_Capture(false), m_State(nullptr) {}

AnimationPosePlayable::~AnimationPosePlayable()
{
    // Inside a destructor the call resolves to this class's own version, which is the one wanted
    // here.
    FreeEvaluationMemory();
}

void AnimationPosePlayable::AllocateMemory(const GraphEvaluationConstant& constant)
{
    // Made once and then kept, so a captured pose survives further calls to AllocateMemory until
    // the memory is freed.
    if (m_State == nullptr && constant.valueConstant != nullptr)
        m_State = CreateOutputState(*constant.valueConstant, constant.genericRootMotion, constant.humanoid,
                                    constant.noSecondHumanPose, m_Allocator);
    AnimationPlayable::AllocateMemory(constant);
}

void AnimationPosePlayable::Evaluate(const GraphEvaluationConstant& constant, const EvaluationInput& input,
                                     EvaluationOutput& output)
{
    // Without a state the output is left untouched. The copy applies the caller's mask, so body
    // parts outside it keep what the output held.
    if (m_State != nullptr)
        CopyOutputState(*m_State, *output.state, constant.genericRootMotion, constant.humanoid, input.humanMask);
}

void AnimationPosePlayable::PrepareEvaluation(const GraphEvaluationConstant& constant,
                                              const PlayableOutputState* layerState)
{
    if (m_Capture && layerState != nullptr && m_State != nullptr)
    {
        // The capture ignores masks and stores the whole body; the mask of a later evaluation can
        // then select from a complete pose.
        const HumanPoseMask full = FullHumanPoseMask();
        CopyOutputState(*layerState, *m_State, constant.genericRootMotion, constant.humanoid, &full);
    }
    // The request lasts for one call, even if there was no layer state or no state of its own to
    // capture into. Otherwise a later frame would overwrite the pose unexpectedly.
    if (m_Capture)
        m_Capture = false;
    AnimationPlayable::PrepareEvaluation(constant, layerState);
}

void AnimationPosePlayable::FreeEvaluationMemory()
{
    DestroyOutputState(m_State, m_Allocator);
    // Set to null so that the destructor, which calls this again after Destroy(), finds nothing
    // left to free, and so that AllocateMemory can make a new state.
    m_State = nullptr;
}
