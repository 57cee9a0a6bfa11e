// Animation playables: the nodes of an animator's playable tree. Each node
// writes its share of the animation (values and their mask, root motion,
// human poses) into a PlayableOutputState when the tree is evaluated:
//
// - AnimationPlayable: the base. Looks through pass-through playables (a
//   non-zero kind, such as a script's generic mixer) to their first input;
//   by default evaluates every input into the same output.
// - AnimationMixerPlayable: blends its inputs by weight.
// - AnimationLayerMixerPlayable: stacks its inputs as layers, override or
//   additive, each under its value mask and body mask.
// - AnimationPosePlayable: replays a pose it captured from a layer.
// - AnimationClipPlayable (AnimationClipPlayable.h): the leaf that samples
//   a clip.
// - AnimatorControllerPlayable (Runtime/Animation/StateMachine): a
//   controller's state machines over a graph of these nodes.
//
// Per frame the animator calls, over the root: NeedsRebind, AllocateMemory
// over the whole tree, PrepareEvaluation, Evaluate, then
// CollectClipEventInfo with weight 1. Creation, connection, allocation and
// destruction happen on the main thread; Evaluate runs on the animator's job
// thread, reads the tree, writes only the output it is given and the node
// states it owns, and takes its temporaries from the thread's temporary
// allocator (TempAlloc): nothing else is allocated while a tree evaluates.
#pragma once

#include <cstdint>
#include <new>

#include "Runtime/Animation/Clips/AnimationEvent.h"
#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class AnimationClip;
class MutualLinkArray;
class Object;
struct ManagedClass;

namespace motari
{
namespace animation
{
struct AnimatorFrameInput;
struct AvatarConstant;
struct ClipBindingEntry;
struct HumanPose;
struct HumanPoseMask;
struct RootMotionOutput;
struct SkeletonTQSMap;
struct ValueArray;
struct ValueArrayConstant;
struct ValueArrayMask;
}  // namespace animation
}  // namespace motari

// What a node writes when evaluated. Every member is null when absent.
struct PlayableOutputState
{
    motari::animation::ValueArray* values;
    motari::animation::ValueArrayMask* mask;         // one byte per value: written
    motari::animation::RootMotionOutput* rootMotion;  // with generic root motion or a human
    motari::animation::HumanPose* humanPose;          // with a human
    motari::animation::HumanPose* secondHumanPose;    // with a human, unless the second pose is off
};

// The read-only settings of a tree evaluation (the animator fills them).
struct GraphEvaluationConstant
{
    const motari::animation::ValueArrayConstant* valueConstant = nullptr;
    const motari::animation::ValueArray* defaultValues = nullptr;
    const motari::animation::AvatarConstant* avatar = nullptr;
    // Per avatar skeleton node, the value indexes of its position, rotation
    // and scale.
    const motari::animation::SkeletonTQSMap* skeletonValueMap = nullptr;
    const motari::animation::ClipBindingEntry* clipBindings = nullptr;
    uint32_t clipBindingCount = 0;
    int32_t gravityWeightIndex = -1;  // a float value index, -1 none
    int32_t integerStride = 4;        // byte stride of a clip's integer value table
    bool entriesHaveCurveCount = false;  // clip entries carry the curve count to sample
    bool genericRootMotion = false;
    bool humanoid = false;
    bool noSecondHumanPose = false;
};

// The per-call input of Evaluate.
struct EvaluationInput
{
    const motari::animation::AnimatorFrameInput* frame = nullptr;  // null: the defaults of the record
    bool additive = false;
    const motari::animation::HumanPoseMask* humanMask = nullptr;  // null: everything
    const motari::animation::ValueArray* layerValues = nullptr;   // null at the root
};

struct EvaluationOutput
{
    PlayableOutputState* state = nullptr;
    bool footIK = false;  // evaluated nodes OR their foot IK in
};

// A clip an evaluated node reports for animation events.
struct ClipEventInfo
{
    AnimationClip* clip;
    float time;          // clip time, whole cycles counted forward
    float previousTime;
    AnimatorStateInfo stateInfo;
    InstanceID clipInstanceID;  // none without a clip
    float weight;
    float speed;  // speed x the state's speed multiplier
};

// Values and mask always; the root-motion record at rest with rootMotion or
// humanoid; the human poses (reset) with humanoid, the second unless
// noSecondPose. Null when the allocator refused (nothing is kept).
PlayableOutputState* CreateOutputState(const motari::animation::ValueArrayConstant& constant, bool rootMotion,
                                       bool humanoid, bool noSecondPose, motari::memory::Allocator& allocator);
// Null is ignored.
void DestroyOutputState(PlayableOutputState* state, motari::memory::Allocator& allocator);
// Values (the shorter count of each type), mask, root motion under the flags
// and the body mask, and with humanoid the human poses by the mask (the
// second when the destination has one). A null mask is the full mask.
void CopyOutputState(const PlayableOutputState& source, PlayableOutputState& destination, bool rootMotion,
                     bool humanoid, const motari::animation::HumanPoseMask* mask);

// The managed classes of "QuarnEngine.Experimental.Director" animation
// nodes answer as.
enum AnimationPlayableClass : int32_t
{
    kAnimationPlayableClass = 0,
    kAnimationClipPlayableClass,
    kAnimationMixerPlayableClass,
    kAnimationLayerMixerPlayableClass,
    kAnimatorControllerPlayableClass,
    kAnimationPlayableClassCount,
};
// The entry of the animation module's table (AnimationScriptClasses.h);
// null while the assembly lacks the class.
ManagedClass* GetAnimationPlayableClass(AnimationPlayableClass which);

// The temporaries of one node's evaluation: requests are carved from blocks
// of the calling thread's TempAlloc (8 KB, or one request's size), all
// freed together when the allocator goes out of scope; Deallocate frees
// nothing. Blocks are counted per thread (GetEvaluationTempAllocationCount),
// so that a test can tell them from any other allocation.
class EvaluationTempAllocator : public motari::memory::Allocator
{
public:
    EvaluationTempAllocator();
    ~EvaluationTempAllocator() override;
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

private:
    struct Block;
    Block* m_Block;
    size_t m_Used;
};
uint64_t GetEvaluationTempAllocationCount();

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    ~AnimationPlayable() override;

    // ---- Animation operations, in table order ----

    // Marks the node allocated.
    virtual void AllocateMemory(const GraphEvaluationConstant& constant);
    // Every input into the same output, in port order.
    virtual void Evaluate(const GraphEvaluationConstant& constant, const EvaluationInput& input,
                          EvaluationOutput& output);
    virtual const char* GetTypeName() const { return "AnimationPlayable"; }
    virtual void CollectAnimationClips(dynamic_array<AnimationClip*>& clips);
    // Clears the topology flag, then every input with the same arguments.
    virtual void PrepareEvaluation(const GraphEvaluationConstant& constant, const PlayableOutputState* layerState);
    // Every input with weight x its port weight.
    virtual void CollectClipEventInfo(dynamic_array<ClipEventInfo>& events, float weight);
    virtual void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& controllers);
    virtual void CreateStateMachineBehaviours(Object* animator);
    virtual void DestroyStateMachineBehaviours();
    virtual void DeallocateMemory();
    virtual void AddObjectUser(MutualLinkArray& userLinks);
    // The node's own topology flag or that of any input (all are visited).
    virtual bool NeedsRebind();
    virtual Object* GetSourceAsset() const { return nullptr; }
    virtual void SetTimeFlags(uint32_t) {}
    // Every input's DestroyRecursive, then Destroy on this node.
    virtual void DestroyRecursive(motari::memory::Allocator& allocator);
    // Leaves its consumer and inputs, runs the destructor and returns the
    // storage to the allocator that made the node.
    virtual void Destroy(motari::memory::Allocator& allocator);

    // ---- Playable operations ----

    ManagedClass* GetScriptClass() const override;
    // The node's own class, AnimationPlayable, or what Playable answers.
    bool IsOfClass(ManagedClass* klass) const override;
    // Frees the node's evaluation memory, clears the allocated flag, then
    // the Playable behaviour.
    void Destroy() override;
    using Playable::Destroy;
    // The destructor, then the storage back to the allocator that made the
    // node (NewAnimationPlayable); a node made otherwise is freed as
    // Playable frees its nodes.
    void FreeNode() override;
    void SetNodeAllocator(motari::memory::Allocator* allocator) { m_NodeAllocator = allocator; }
    // The base connection, then the topology flag (whatever the result).
    bool SetInputConnection(Playable* source, int32_t port, void* extra) override;

    // The animation playable at input index, looking through pass-through
    // playables by their first input; null for an index not below the input
    // count, an empty port, or a chain that ends on a node that is no
    // animation playable.
    AnimationPlayable* FindAnimationInput(int32_t index) const;

    bool HasTopologyChanged() const { return m_TopologyChanged; }
    void SetTopologyChanged(bool changed) { m_TopologyChanged = changed; }
    bool IsMemoryAllocated() const { return m_MemoryAllocated; }
    motari::memory::Allocator& GetAllocator() { return m_Allocator; }

protected:
    virtual AnimationPlayableClass GetAnimationClass() const { return kAnimationPlayableClass; }
    // The subclass's part of OnDestroy: free what AllocateMemory made.
    virtual void FreeEvaluationMemory() {}

    bool m_TopologyChanged;
    motari::memory::MotariAllocator m_Allocator;  // label Animation
    bool m_MemoryAllocated;
    // Where the node's own storage came from (null: not from an allocator).
    motari::memory::Allocator* m_NodeAllocator;
};

// Constructs a node of type T in storage from the allocator (null when it
// refused); the node goes back through Destroy(allocator), or FreeNode when
// the director destroys it for a script.
template<class T>
T* NewAnimationPlayable(motari::memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(T), alignof(T));
    if (storage == nullptr)
        return nullptr;
    T* node = new (storage) T();
    node->SetNodeAllocator(&allocator);
    return node;
}

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    // Blends the inputs of positive weight (see the implementation).
    void Evaluate(const GraphEvaluationConstant& constant, const EvaluationInput& input,
                  EvaluationOutput& output) override;

protected:
    AnimationPlayableClass GetAnimationClass() const override { return kAnimationMixerPlayableClass; }
};

// One layer's settings.
struct AnimationLayerInfo
{
    bool rootMotionAllowed = false;
    bool additive = false;
    const motari::animation::ValueArrayMask* valueMask = nullptr;
    const motari::animation::HumanPoseMask* humanMask = nullptr;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    AnimationLayerMixerPlayable();
    ~AnimationLayerMixerPlayable() override;

    // When not allocated: one layer state per input (made anew when the
    // count changed), each holding a copy of the default values.
    void AllocateMemory(const GraphEvaluationConstant& constant) override;
    void Evaluate(const GraphEvaluationConstant& constant, const EvaluationInput& input,
                  EvaluationOutput& output) override;
    // Only the inputs whose weight product is positive.
    void CollectClipEventInfo(dynamic_array<ClipEventInfo>& events, float weight) override;
    // Also keeps the layer infos at the input count (new ones zero).
    bool SetInputConnection(Playable* source, int32_t port, void* extra) override;

    // No range check: index below the input count.
    AnimationLayerInfo& GetLayerInfo(int32_t index) { return m_LayerInfos[index]; }
    const AnimationLayerInfo& GetLayerInfo(int32_t index) const { return m_LayerInfos[index]; }
    const PlayableOutputState* GetLayerState(int32_t index) const
    {
        return static_cast<size_t>(index) < m_LayerStates.size() ? m_LayerStates[index] : nullptr;
    }

protected:
    AnimationPlayableClass GetAnimationClass() const override { return kAnimationLayerMixerPlayableClass; }
    void FreeEvaluationMemory() override;

private:
    void DestroyLayerStates();

    dynamic_array<PlayableOutputState*> m_LayerStates;
    dynamic_array<AnimationLayerInfo> m_LayerInfos;
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    AnimationPosePlayable();
    ~AnimationPosePlayable() override;

    // Its state, once.
    void AllocateMemory(const GraphEvaluationConstant& constant) override;
    // Its state into the output, under the caller's body mask.
    void Evaluate(const GraphEvaluationConstant& constant, const EvaluationInput& input,
                  EvaluationOutput& output) override;
    // With the capture flag: the layer state becomes its state (full body
    // mask) and the flag clears; then the base behaviour.
    void PrepareEvaluation(const GraphEvaluationConstant& constant, const PlayableOutputState* layerState) override;

    void SetCapture(bool capture) { m_Capture = capture; }
    bool GetCapture() const { return m_Capture; }
    const PlayableOutputState* GetState() const { return m_State; }

protected:
    void FreeEvaluationMemory() override;

private:
    bool m_Capture;
    PlayableOutputState* m_State;
};
