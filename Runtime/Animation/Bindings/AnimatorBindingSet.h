// An animator's bindings of its merged clip bindings (ClipSetBindings) to
// the objects below its own transform, with a transform hierarchy (the
// animated transforms exist in the scene):
//
// - CollectTransformPaths: every transform below the root by path hash
//   (Runtime/Animation/Bindings/TransformPathHash.h), with its avatar
//   skeleton node.
// - AvatarTransformBindings: per avatar skeleton node the scene transform
//   (the nodes on the parent chains of the human bones), with the scene's
//   pose of them; WriteSkeletonPose writes a pose back.
// - AnimatorBindingSet: every transform channel, float curve and
//   object-reference curve tied to a Transform or a BoundCurve
//   (BindingCache.h), its values layout and evaluation values, the scene's
//   values as defaults, and the write-back of evaluated values.
//
// Constant transform channels whose clip values equal what the scene holds
// (within 1e-5) are left out when the animator allows it. Human bones are
// left to the humanoid pose. Each bound object gets one destroy listener per
// set: when it is destroyed, the records that point at it are cleared and
// later write-backs skip them. Changed values tell their object once per
// write-back (AwakeFromLoad with kAwakeFromLoadDrivenPropertyReapplied);
// unchanged values tell nobody.
//
// Main thread only (building, listeners, write-back); evaluation jobs read a
// set and write the value arrays the write-back consumes.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Bindings/BindingCache.h"
#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Controller/ClipBindingSet.h"
#include "Runtime/Animation/Evaluation/AvatarRecords.h"

class Object;
class Transform;

namespace motari
{
namespace animation
{
struct ControllerConstant;

struct TransformPathEntry
{
    uint32_t path;         // 0 for the root
    Transform* transform;
    int32_t node;          // the avatar skeleton node of the path, -1 none
};

// Depth first from the root, children in child order. With
// useSkeletonSearch and a skeleton, each path's node is looked up among the
// skeleton's node IDs; otherwise every node is -1.
std::vector<TransformPathEntry> CollectTransformPaths(Transform& root, const Skeleton* skeleton,
                                                      bool useSkeletonSearch);

struct AvatarTransformBindings
{
    uint32_t nodeCount;
    Transform** transforms;  // per avatar skeleton node, null when unbound
    uint32_t boundFlags;     // 3 when some transform is bound, else 0
    InstanceID gameObjectID; // the animator's game object
    SkeletonPose* defaultPose;  // the scene's local pose of the bound nodes (rest pose elsewhere)
};

// The transforms of the nodes on the parent chains of the avatar's human
// bones (none without a human). Null when the allocator refused.
AvatarTransformBindings* BindAvatarTransforms(Transform& root, const AvatarConstant& avatar,
                                              memory::Allocator& allocator);
// Null is ignored.
void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings, memory::Allocator& allocator);
// Local position then rotation of each node from first on that has a
// transform; scales are not written.
void WriteSkeletonPose(const AvatarTransformBindings& bindings, const SkeletonPose& pose, uint32_t first);

struct BoundTransformChannel
{
    int32_t channel;       // 1 position, 2 quaternion, 3 scale, 4 Euler
    Transform* transform;  // null when unbound (or destroyed since)
};

// The values of one set: the layout of the kept bindings (floats,
// references, kept transform channels), the scene's values at binding time,
// the evaluation values (the defaults at first), which values are bound,
// per avatar skeleton node its value indexes, and per controller layer
// whether it acts on the avatar root.
struct AnimatorBindingMemory
{
    ValueArrayConstant* valueConstant;
    ValueArray* defaultValues;
    ValueArray* values;
    ValueArrayMask* valueMask;
    uint32_t nodeCount;
    SkeletonTQSMap* nodeValueIndexes;
    uint32_t layerCount;
    bool* layerActsOnRoot;
};

struct AnimatorBindingSet
{
    uint32_t transformCount;
    BoundTransformChannel* transformBindings;
    uint32_t floatCount;
    BoundCurve* floatCurves;
    uint32_t referenceCount;
    BoundCurve* referenceCurves;
    // 3 when a bound transform has a position or rotation channel, 11 with
    // a scale channel.
    int32_t dirtyMask;
    AnimatorBindingMemory memory;
    // The constant test kept exactly the animated transform channels.
    bool allConstantsSkipped;
    // The value index of the animator root's own channel; -1 without.
    int32_t rootPositionIndex;
    int32_t rootRotationIndex;
    int32_t rootScaleIndex;
    // The distinct objects that carry this set's destroy listener (null
    // once destroyed).
    uint32_t listenedCount;
    Object** listenedObjects;
};

// With allowConstantSkip, the constant transform channels after the last
// one whose clip value differs from the scene are left out. The controller
// (or null) gives the layers. Null when the allocator refused.
AnimatorBindingSet* BuildAnimatorBindingSet(const ClipSetBindings& clipBindings, Transform& root,
                                            const AvatarConstant& avatar, const ControllerConstant* controller,
                                            bool allowConstantSkip, memory::Allocator& allocator);
// Removes the listeners and frees everything. Null is ignored.
void DestroyAnimatorBindingSet(AnimatorBindingSet* set, memory::Allocator& allocator);

// The transform bindings to keep: one past the last constant binding whose
// scene value (its transform's local position, quaternion, scale or Euler
// angles in degrees) differs from its clip constant by more than 1e-5; the
// animated count when none does. entryOfBinding gives, per transform binding
// of the clip set, its entry in entries or -1 (a binding without a transform
// is passed over).
int32_t FindLastChangingConstant(const ClipSetBindings& clipBindings, const std::vector<TransformPathEntry>& entries,
                                 const int32_t* entryOfBinding);

// Write-back of evaluated values (values laid out as the set's valueConstant).
void WriteFloatValues(const AnimatorBindingSet& set, const ValueArray& values);
void WriteReferenceValues(const AnimatorBindingSet& set, const ValueArray& values);
// Every bound transform channel except those of excluded (the animator
// root, written by WriteRootTransform); unbound ones consume their values.
void WriteTransformValues(const AnimatorBindingSet& set, const ValueArray& values, const Transform* excluded);
bool HasRootChannels(const AnimatorBindingSet& set, bool positionAndRotationIgnored);
// The root's own channels (position and rotation unless ignored, scale
// always), then its change notifications.
void WriteRootTransform(const AnimatorBindingSet& set, const ValueArray& values, Transform& root,
                        bool positionAndRotationIgnored);
}  // namespace animation
}  // namespace motari
