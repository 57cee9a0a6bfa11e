/*
 * Resolves the path hashes of a clip set's curves to the transforms and component fields below an
 * animator's root, and writes evaluated values back to them. BuildAnimatorBindingSet numbers the
 * transform channels per kind, sizes the value arrays and seeds them from the scene; the write
 * functions count through the channels in the same order, so both sides must stay in step. Human
 * bones are left out there and bound through AvatarTransformBindings instead. Both structures put
 * destroy callbacks on the objects they point to, which clear the pointers when a target dies, so
 * each must be released by its own Destroy function.
 */
#include "Runtime/Animation/Bindings/AnimatorBindingSet.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Animation/Bindings/TransformPathHash.h"
#include "Runtime/Animation/Clips/ClipBindingConstant.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Transform/Transform.h"

namespace motari
{
namespace animation
{
namespace
{
// An absolute limit per component, applied alike to positions, scales, quaternion parts and Euler
// angles in degrees.
const float kConstantTolerance = 1e-5f;
const float kDegreesPerRadian = 57.295776f;

// The first four are the channel kinds stored in the clip bindings. Quaternion and Euler are
// separate kinds there but share one rotation array in the evaluated values. The two dirty values
// are masks that get combined: 11 already contains the bits of 3, so a set with scale and position
// channels ends up with 11.
enum : int32_t
{
    kPositionChannel = 1,
    kQuaternionChannel = 2,
    kScaleChannel = 3,
    kEulerChannel = 4,
    kPositionRotationDirty = 3,
    kScaleDirty = 11,
};

template<class T>
T* AllocateZeroed(memory::Allocator& allocator, size_t count, bool& ok)
{
    // A count of 0 gives null without touching ok, so callers must judge failure by ok and not by
    // the pointer. The flag is only ever cleared, which lets one flag run through a series of
    // allocations and be tested at the end.
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(sizeof(T) * count, alignof(T) < 8 ? 8 : alignof(T));
    if (memory == nullptr)
    {
        ok = false;
        return nullptr;
    }
    // Only bytes are cleared and no constructor runs. A type whose default state is not all zero
    // has to be constructed in place afterwards, as is done for BoundCurve and SkeletonTQSMap.
    std::memset(memory, 0, sizeof(T) * count);
    return static_cast<T*>(memory);
}

void FreeIfSet(void* p, memory::Allocator& allocator)
{
    if (p != nullptr)
        allocator.Deallocate(p);
}

void CollectBelow(Transform& transform, uint32_t state, const Skeleton* skeleton,
                  std::vector<TransformPathEntry>& out)
{
    // The state is the unfinished hash and its complement the finished path. Children continue
    // from the state; continuing from the path would give hashes that match no binding. Entries
    // come out parent first, then each child's subtree in order.
    const uint32_t path = ~state;
    out.push_back(TransformPathEntry{path, &transform, skeleton != nullptr ? FindSkeletonNode(*skeleton, path) : -1});
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        Transform& child = transform.GetChild(c);
        CollectBelow(child, PathHashAppend(state, TransformName(child)), skeleton, out);
    }
}

const TransformPathEntry* FindEntryByPath(const std::vector<TransformPathEntry>& entries, uint32_t path)
{
    // The first match wins. Siblings of the same name share a hash, so a curve binds to the one
    // that comes first in the hierarchy walk.
    for (const TransformPathEntry& entry : entries)
    {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}

// The same search by position, for callers that keep arrays parallel to the entries; -1 means that
// the path does not exist below the root.
int32_t FindEntryIndexByPath(const std::vector<TransformPathEntry>& entries, uint32_t path)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].path == path)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// A node of the avatar skeleton that is one of the human's bones.
bool IsHumanBoneNode(const AvatarConstant& avatar, int32_t node)
{
    if (node < 0 || !avatar.IsHuman() || static_cast<uint32_t>(node) >= avatar.m_HumanSkeletonReverseIndexArray.size)
        return false;
    // Translates the avatar skeleton's node index into the human skeleton's, which the bone and
    // finger tables use. A negative value marks a node outside the human skeleton.
    const int32_t humanNode = avatar.m_HumanSkeletonReverseIndexArray[static_cast<size_t>(node)];
    if (humanNode < 0)
        return false;
    const HumanRig& human = *avatar.m_Human.Get();
    for (int32_t bone : human.boneIndex)
    {
        if (bone == humanNode)
            return true;
    }
    // The fingers are kept apart from the body bones, one table of kFingerBoneSlots entries per
    // hand. A hand without a table is passed over.
    for (const OffsetPtr<int32_t>* hand : {&human.leftHand, &human.rightHand})
    {
        const int32_t* fingers = hand->Get();
        for (int32_t f = 0; fingers != nullptr && f < kFingerBoneSlots; ++f)
        {
            if (fingers[f] == humanNode)
                return true;
        }
    }
    return false;
}

// ---- Destroy listeners ----

// Registers the set's listener on object once.
void Listen(Object* object, std::vector<Object*>& listened)
{
    // Only collects the object; the callback itself is added in step 7 of the build, after the
    // other allocations have succeeded. Null is accepted because curves that stayed unbound have
    // no object.
    if (object == nullptr)
        return;
    for (Object* known : listened)
    {
        if (known == object)
            return;
    }
    listened.push_back(object);
}

void OnBoundObjectEvent(void* userData, Object* sender, int32_t eventKind)
{
    // Other events of the object are ignored; the bindings change only when it is about to be
    // destroyed.
    if (eventKind != kObjectEventWillDestroy || sender == nullptr)
        return;
    AnimatorBindingSet& set = *static_cast<AnimatorBindingSet*>(userData);
    // A transform channel keeps its channel so that the write-back still
    // consumes its values.
    for (uint32_t i = 0; i < set.transformCount; ++i)
    {
        if (set.transformBindings[i].transform == sender)
            set.transformBindings[i].transform = nullptr;
    }
    // The loops run to the end because one object may be the target of several curves. A reset
    // curve is unbound, and the write functions skip it but still count its index.
    for (uint32_t i = 0; i < set.floatCount; ++i)
    {
        if (set.floatCurves[i].object == sender)
            set.floatCurves[i] = BoundCurve();
    }
    for (uint32_t i = 0; i < set.referenceCount; ++i)
    {
        if (set.referenceCurves[i].object == sender)
            set.referenceCurves[i] = BoundCurve();
    }
    // Cleared so that DestroyAnimatorBindingSet does not try to remove a callback from an object
    // that is gone.
    for (uint32_t i = 0; i < set.listenedCount; ++i)
    {
        if (set.listenedObjects[i] == sender)
            set.listenedObjects[i] = nullptr;
    }
}

void OnAvatarTransformEvent(void* userData, Object* sender, int32_t eventKind)
{
    if (eventKind != kObjectEventWillDestroy || sender == nullptr)
        return;
    AvatarTransformBindings& bindings = *static_cast<AvatarTransformBindings*>(userData);
    // Only the pointer goes; the node keeps its place and its default pose, and WriteSkeletonPose
    // skips it from then on.
    for (uint32_t i = 0; i < bindings.nodeCount; ++i)
    {
        if (bindings.transforms[i] == sender)
            bindings.transforms[i] = nullptr;
    }
}

math::float3 AsFloat3(const Vector3f& v)
{
    return math::float3{v.x, v.y, v.z, 0.0f};
}
math::float4 AsFloat4(const Quaternionf& q)
{
    return math::float4{q.x, q.y, q.z, q.w};
}

// The scene's value of a transform channel, as the clip stores it.
uint32_t ReadSceneChannel(const Transform& transform, uint32_t channel, float out[4])
{
    switch (channel)
    {
        case kPositionChannel:
        case kScaleChannel:
        {
            const Vector3f v = channel == kPositionChannel ? transform.GetLocalPosition() : transform.GetLocalScale();
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
            return 3;
        }
        case kQuaternionChannel:
        {
            const Quaternionf q = transform.GetLocalRotation();
            out[0] = q.x;
            out[1] = q.y;
            out[2] = q.z;
            out[3] = q.w;
            return 4;
        }
        case kEulerChannel:
        {
            // Euler channels are compared in degrees while the conversion gives radians, so a
            // quarter turn of about 1.5708 becomes about 90.
            const Vector3f e = QuaternionToEuler(transform.GetLocalRotation(), kOrderZXY);
            out[0] = e.x * kDegreesPerRadian;
            out[1] = e.y * kDegreesPerRadian;
            out[2] = e.z * kDegreesPerRadian;
            return 3;
        }
        // An unknown channel reports no components, so the caller compares nothing.
        default: return 0;
    }
}
}  // namespace

std::vector<TransformPathEntry> CollectTransformPaths(Transform& root, const Skeleton* skeleton,
                                                      bool useSkeletonSearch)
{
    std::vector<TransformPathEntry> entries;
    // Without the skeleton search every entry's node is -1, although the paths are the same.
    CollectBelow(root, kEmptyPathState, useSkeletonSearch ? skeleton : nullptr, entries);
    return entries;
}

// ---- Avatar transforms ----

AvatarTransformBindings* BindAvatarTransforms(Transform& root, const AvatarConstant& avatar,
                                              memory::Allocator& allocator)
{
    // Null is returned when the memory or the default pose cannot be made. An avatar without a
    // skeleton is no failure: the result then holds just the game object's ID and no nodes.
    bool ok = true;
    AvatarTransformBindings* bindings = AllocateZeroed<AvatarTransformBindings>(allocator, 1, ok);
    if (bindings == nullptr)
        return nullptr;
    const Skeleton* skeleton = avatar.HasSkeleton() ? avatar.m_AvatarSkeleton.Get() : nullptr;
    bindings->gameObjectID = root.GetGameObjectPtr() != nullptr ? root.GetGameObjectPtr()->GetInstanceID() : 0;
    if (skeleton == nullptr)
        return bindings;
    const std::vector<TransformPathEntry> entries = CollectTransformPaths(root, skeleton, true);
    bindings->nodeCount = skeleton->nodeCount;
    bindings->transforms = AllocateZeroed<Transform*>(allocator, skeleton->nodeCount, ok);
    // One flag per skeleton node. For an avatar that is not human the flags stay 0 and no
    // transform is bound below.
    std::vector<uint8_t> needed(skeleton->nodeCount, 0);
    if (avatar.IsHuman())
    {
        for (uint32_t node = 0; node < skeleton->nodeCount; ++node)
        {
            if (!IsHumanBoneNode(avatar, static_cast<int32_t>(node)))
                continue;
            // Marks the bone and its ancestors up to the skeleton's root, since the place of a
            // bone in the world depends on each local transform above it. With parents 0, 1 and 2
            // for nodes 1, 2 and 3, a human bone at node 3 marks 3, 2, 1 and 0.
            for (int32_t n = static_cast<int32_t>(node); n >= 0; n = skeleton->nodes.Get()[n].parentIndex)
                needed[static_cast<size_t>(n)] = 1;
        }
    }
    bindings->defaultPose = CreateSkeletonPose(*skeleton, allocator);
    if (!ok || bindings->defaultPose == nullptr)
    {
        // Works on the half-built object because its memory started zeroed: no callback has been
        // added yet, and absent arrays are null.
        DestroyAvatarTransformBindings(bindings, allocator);
        return nullptr;
    }
    // The avatar's own pose goes in first, so nodes that get no transform keep it; the loop below
    // replaces the others with the scene's values.
    if (!avatar.m_AvatarSkeletonPose.IsNull())
        CopySkeletonPose(*avatar.m_AvatarSkeletonPose.Get(), *bindings->defaultPose);
    for (const TransformPathEntry& entry : entries)
    {
        // Passes over transforms outside the skeleton, nodes that no human bone needs, and nodes
        // already taken by an earlier transform with the same path.
        if (entry.node < 0 || needed[static_cast<size_t>(entry.node)] == 0 ||
            bindings->transforms[entry.node] != nullptr)
            continue;
        bindings->transforms[entry.node] = entry.transform;
        // Stays 0 when not a single transform was bound.
        bindings->boundFlags = 3;
        // Only translation and rotation come from the scene; the scale remains the one already in
        // the pose. WriteSkeletonPose writes back the same two parts.
        math::xform& x = bindings->defaultPose->xforms.Get()[entry.node];
        x.t = AsFloat3(entry.transform->GetLocalPosition());
        x.q = AsFloat4(entry.transform->GetLocalRotation());
        if (!entry.transform->HasEventCallback(&OnAvatarTransformEvent, bindings))
            entry.transform->AddEventCallback(&OnAvatarTransformEvent, bindings);
    }
    return bindings;
}

void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // The callbacks must go before the memory: a transform that outlives the bindings would
    // otherwise call back with a freed pointer. The test of transforms covers a build that failed
    // while allocating that array, when nodeCount was already set.
    for (uint32_t i = 0; bindings->transforms != nullptr && i < bindings->nodeCount; ++i)
    {
        Transform* transform = bindings->transforms[i];
        if (transform != nullptr && transform->HasEventCallback(&OnAvatarTransformEvent, bindings))
            transform->RemoveEventCallback(&OnAvatarTransformEvent, bindings);
    }
    FreeIfSet(bindings->transforms, allocator);
    DestroySkeletonPose(bindings->defaultPose, allocator);
    allocator.Deallocate(bindings);
}

void WriteSkeletonPose(const AvatarTransformBindings& bindings, const SkeletonPose& pose, uint32_t first)
{
    // The smaller count bounds the loop when the pose and the bindings differ in size. With first
    // = 1, for example, node 0 is left as it is.
    const uint32_t count = bindings.nodeCount < pose.count ? bindings.nodeCount : pose.count;
    for (uint32_t node = first; node < count; ++node)
    {
        Transform* transform = bindings.transforms[node];
        // Null stands for a node that was not bound or whose transform has been destroyed.
        if (transform == nullptr)
            continue;
        const math::xform& x = pose.xforms.Get()[node];
        transform->SetLocalPosition(Vector3f(x.t.x, x.t.y, x.t.z));
        transform->SetLocalRotation(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
    }
}

// ---- Binding sets ----

int32_t FindLastChangingConstant(const ClipSetBindings& clipBindings, const std::vector<TransformPathEntry>& entries,
                                 const int32_t* entryOfBinding)
{
    // The result is the number of leading transform bindings to keep. The animated ones come first
    // and are kept in full; constants can be dropped only as a tail. With 3 animated bindings and
    // constants at 3 to 6 of which only 4 differs from the scene, the result is 5: binding 3 stays
    // although it is equal, 5 and 6 go. With no difference the result is 3.
    int32_t result = static_cast<int32_t>(clipBindings.animatedTransformCount);
    uint32_t offset = 0;
    for (uint32_t i = clipBindings.animatedTransformCount; i < clipBindings.transformCount; ++i)
    {
        const uint32_t channel = clipBindings.transformBindings[i].channel;
        const uint32_t count = TransformChannelCurveCount(channel);
        const float* constants = clipBindings.constantValues + offset;
        // The constants lie packed one channel after the other, so the offset moves on before a
        // binding can be skipped. Otherwise the bindings after a missing path would be compared
        // with the wrong values.
        offset += count;
        const int32_t entry = entryOfBinding[i];
        // A missing path or a human bone has nothing to write to and so is no reason to keep a
        // constant.
        if (entry < 0 || entries[static_cast<size_t>(entry)].transform == nullptr)
            continue;
        float scene[4] = {};
        const uint32_t read = ReadSceneChannel(*entries[static_cast<size_t>(entry)].transform, channel, scene);
        for (uint32_t k = 0; k < read && k < count; ++k)
        {
            // One differing component is enough. Components are compared as they stand, so q and
            // -q count as different although they are the same rotation; the constant is then
            // simply kept.
            if (std::fabs(scene[k] - constants[k]) > kConstantTolerance)
            {
                // One past this binding, as the result is a count and not an index. The outer loop
                // goes on because a later constant may differ too.
                result = static_cast<int32_t>(i) + 1;
                break;
            }
        }
    }
    return result;
}

// Builds in numbered steps that share the ok flag: after a failed allocation the remaining steps
// are passed over, and one exit releases what exists and returns null. The caller owns the result
// and must give it back to DestroyAnimatorBindingSet with the same allocator.
AnimatorBindingSet* BuildAnimatorBindingSet(const ClipSetBindings& clipBindings, Transform& root,
                                            const AvatarConstant& avatar, const ControllerConstant* controller,
                                            bool allowConstantSkip, memory::Allocator& allocator)
{
    bool ok = true;
    AnimatorBindingSet* set = AllocateZeroed<AnimatorBindingSet>(allocator, 1, ok);
    if (set == nullptr)
        return nullptr;
    // The cleared memory would read as index 0, a valid channel; -1 means that the root has no
    // such channel.
    set->rootPositionIndex = set->rootRotationIndex = set->rootScaleIndex = -1;

    // 1-2. The paths, and per transform binding its entry (-1 for a missing
    // path and for human bones, which the humanoid pose drives).
    const Skeleton* skeleton = avatar.HasSkeleton() ? avatar.m_AvatarSkeleton.Get() : nullptr;
    const std::vector<TransformPathEntry> entries = CollectTransformPaths(root, skeleton, true);
    std::vector<int32_t> entryOf(clipBindings.transformCount, -1);
    for (uint32_t i = 0; i < clipBindings.transformCount; ++i)
    {
        const int32_t found = FindEntryIndexByPath(entries, clipBindings.transformBindings[i].path);
        if (found >= 0 && !IsHumanBoneNode(avatar, entries[static_cast<size_t>(found)].node))
            entryOf[i] = found;
    }

    // 3. The transform bindings to keep.
    const uint32_t kept = allowConstantSkip
                              ? static_cast<uint32_t>(FindLastChangingConstant(clipBindings, entries, entryOf.data()))
                              : clipBindings.transformCount;
    // Also true when the clips have no constant transform channels at all, because then the
    // animated count equals the whole count.
    set->allConstantsSkipped = allowConstantSkip && kept == clipBindings.animatedTransformCount;

    std::vector<Object*> listened;
    // 4. The kept transform channels and the root's own channels.
    set->transformCount = kept;
    set->transformBindings = AllocateZeroed<BoundTransformChannel>(allocator, kept, ok);
    std::vector<int32_t> channelIndex(kept, -1);
    // A channel's value index is its running number within its kind, and bindings without a
    // transform count too. Position, quaternion, position, scale gives 0, 0, 1, 0.
    // WriteTransformValues repeats this count, so a change here must be made there as well.
    int32_t positions = 0, rotations = 0, scales = 0;
    for (uint32_t i = 0; ok && i < kept; ++i)
    {
        const int32_t channel = static_cast<int32_t>(clipBindings.transformBindings[i].channel);
        Transform* transform = entryOf[i] >= 0 ? entries[static_cast<size_t>(entryOf[i])].transform : nullptr;
        set->transformBindings[i] = BoundTransformChannel{channel, transform};
        int32_t& running = channel == kPositionChannel ? positions : channel == kScaleChannel ? scales : rotations;
        int32_t& rootIndex = channel == kPositionChannel ? set->rootPositionIndex
                             : channel == kScaleChannel  ? set->rootScaleIndex
                                                         : set->rootRotationIndex;
        // The root is recorded by value index, so WriteRootTransform can fetch its values
        // directly. Should two channels of one kind address the root, the later one is remembered.
        if (transform == &root)
            rootIndex = running;
        channelIndex[i] = running++;
        if (transform != nullptr)
        {
            // The mask gathers what the set can change, and only from channels that found a
            // transform.
            set->dirtyMask |= channel == kScaleChannel ? kScaleDirty : kPositionRotationDirty;
            Listen(transform, listened);
        }
    }

    // 5. Float and object-reference curves.
    BindingCache* cache = GetBindingCache();
    set->floatCount = clipBindings.floatCount;
    set->floatCurves = AllocateZeroed<BoundCurve>(allocator, clipBindings.floatCount, ok);
    set->referenceCount = clipBindings.referenceCount;
    set->referenceCurves = AllocateZeroed<BoundCurve>(allocator, clipBindings.referenceCount, ok);
    for (uint32_t i = 0; ok && i < clipBindings.floatCount; ++i)
    {
        // Cleared memory is not a constructed BoundCurve; the constructor gives the slot its
        // defaults before the cache may fill it.
        new (set->floatCurves + i) BoundCurve();
        // Searches the entries directly and not through entryOf, so curves on components of human
        // bones are bound as well; the exclusion concerns transform channels only.
        const TransformPathEntry* entry = FindEntryByPath(entries, clipBindings.floatBindings[i].path);
        if (entry != nullptr && cache != nullptr &&
            cache->BindGenericBinding(clipBindings.floatBindings[i], entry->transform, set->floatCurves[i]) ==
                kBindingNotBound)
            set->floatCurves[i] = BoundCurve();
        Listen(set->floatCurves[i].object, listened);
    }
    for (uint32_t i = 0; ok && i < clipBindings.referenceCount; ++i)
    {
        new (set->referenceCurves + i) BoundCurve();
        const TransformPathEntry* entry = FindEntryByPath(entries, clipBindings.referenceBindings[i].path);
        if (entry != nullptr && cache != nullptr &&
            cache->BindPPtrBinding(clipBindings.referenceBindings[i], entry->transform, set->referenceCurves[i]) ==
                kBindingNotBound)
            set->referenceCurves[i] = BoundCurve();
        Listen(set->referenceCurves[i].object, listened);
    }

    // 6. The evaluation memory: the clip set's values less the transform
    // channels left out (they come last in the layout).
    AnimatorBindingMemory& memory = set->memory;
    const ClipBindingSet* clipSet = clipBindings.clipSet;
    // Without a clip set or its values the arrays stay null and step 8 is left out; the set itself
    // is still valid.
    if (ok && clipSet != nullptr && clipSet->values != nullptr)
    {
        // Each dropped transform channel takes one value from the end of the layout. With 20
        // values and 7 of 10 transform bindings kept, 17 remain. The addition comes first so that
        // the unsigned arithmetic does not pass below zero.
        const uint32_t valueCount = clipSet->values->m_ValueArray.size + kept - clipBindings.transformCount;
        memory.valueConstant = CopyValueArrayConstant(*clipSet->values, valueCount, allocator);
        ok = memory.valueConstant != nullptr;
        if (ok)
        {
            memory.defaultValues = CreateValueArray(*memory.valueConstant, allocator);
            memory.values = CreateValueArray(*memory.valueConstant, allocator);
            memory.valueMask = CreateValueArrayMask(*memory.valueConstant, allocator);
            ok = memory.defaultValues != nullptr && memory.values != nullptr && memory.valueMask != nullptr;
        }
    }
    if (ok && skeleton != nullptr)
    {
        memory.nodeCount = skeleton->nodeCount;
        memory.nodeValueIndexes = AllocateZeroed<SkeletonTQSMap>(allocator, skeleton->nodeCount, ok);
        // Each slot is constructed in place, so that a node without channels holds the map's
        // default indexes and not cleared bytes.
        for (uint32_t n = 0; memory.nodeValueIndexes != nullptr && n < skeleton->nodeCount; ++n)
            new (memory.nodeValueIndexes + n) SkeletonTQSMap();
        for (uint32_t i = 0; ok && i < kept; ++i)
        {
            // Maps the skeleton node to the value indexes of its channels. Human bones do not
            // appear, as their entryOf is -1.
            const int32_t node = entryOf[i] >= 0 ? entries[static_cast<size_t>(entryOf[i])].node : -1;
            if (node < 0)
                continue;
            SkeletonTQSMap& slot = memory.nodeValueIndexes[node];
            const int32_t channel = set->transformBindings[i].channel;
            (channel == kPositionChannel ? slot.m_TIndex : channel == kScaleChannel ? slot.m_SIndex : slot.m_QIndex) =
                channelIndex[i];
        }
    }
    const uint32_t layerCount = controller != nullptr ? controller->m_LayerArray.size : 0;
    if (ok && layerCount != 0)
    {
        memory.layerCount = layerCount;
        memory.layerActsOnRoot = AllocateZeroed<bool>(allocator, layerCount, ok);
        for (uint32_t l = 0; memory.layerActsOnRoot != nullptr && l < layerCount; ++l)
        {
            const LayerConstant* layer = controller->m_LayerArray[l].Get();
            const SkeletonMask* mask = layer != nullptr ? layer->m_SkeletonMask.Get() : nullptr;
            // No layer, no mask or an empty mask leaves the root unrestricted. Otherwise an
            // element for path hash 0 with a positive weight is needed: a mask whose only such
            // element has weight 0 gives false.
            bool acts = mask == nullptr || mask->m_Data.size == 0;
            for (uint32_t e = 0; !acts && e < mask->m_Data.size; ++e)
                acts = mask->m_Data[e].m_PathHash == 0 && mask->m_Data[e].m_Weight > 0.0f;
            memory.layerActsOnRoot[l] = acts;
        }
    }

    // 7. One destroy listener per bound object.
    if (ok && !listened.empty())
    {
        set->listenedObjects = AllocateZeroed<Object*>(allocator, listened.size(), ok);
        if (ok)
        {
            // The count is set only once the array exists. If the allocation fails it is still 0,
            // and the clean-up below has no callbacks to remove.
            set->listenedCount = static_cast<uint32_t>(listened.size());
            for (size_t i = 0; i < listened.size(); ++i)
            {
                set->listenedObjects[i] = listened[i];
                listened[i]->AddEventCallback(&OnBoundObjectEvent, set);
            }
        }
    }
    if (!ok)
    {
        // Must come before the defaults are read, since those need the complete arrays.
        DestroyAnimatorBindingSet(set, allocator);
        return nullptr;
    }

    // 8. The scene's values as defaults, copied into the evaluation values.
    if (memory.defaultValues != nullptr)
    {
        ValueArray& defaults = *memory.defaultValues;
        // The mask records which defaults were really read from the scene. A channel without a
        // transform and an unbound curve keep mask 0, so the copy at the end leaves their
        // evaluation values alone.
        ValueArrayMask& mask = *memory.valueMask;
        for (uint32_t i = 0; i < kept; ++i)
        {
            const Transform* transform = set->transformBindings[i].transform;
            if (transform == nullptr)
                continue;
            // The index within the kind, not the binding's own index i.
            const uint32_t at = static_cast<uint32_t>(channelIndex[i]);
            switch (set->transformBindings[i].channel)
            {
                case kPositionChannel:
                    defaults.m_PositionValues[at] = AsFloat3(transform->GetLocalPosition());
                    mask.m_PositionValues[at] = 1;
                    break;
                case kScaleChannel:
                    defaults.m_ScaleValues[at] = AsFloat3(transform->GetLocalScale());
                    mask.m_ScaleValues[at] = 1;
                    break;
                // Quaternion and Euler channels both land here: during evaluation a rotation is
                // held as a quaternion, whatever form the clip stores.
                default:
                    defaults.m_QuaternionValues[at] = AsFloat4(transform->GetLocalRotation());
                    mask.m_QuaternionValues[at] = 1;
                    break;
            }
        }
        // Bounded by both sizes, because the curve count and the array size come from different
        // data.
        for (uint32_t i = 0; i < set->floatCount && i < defaults.m_FloatValues.size; ++i)
        {
            if (set->floatCurves[i].type == kBoundCurveUnbound)
                continue;
            defaults.m_FloatValues[i] = GetBoundFloat(set->floatCurves[i]);
            mask.m_FloatValues[i] = 1;
        }
        for (uint32_t i = 0; i < set->referenceCount && i < defaults.m_IntValues.size; ++i)
        {
            if (set->referenceCurves[i].type == kBoundCurveUnbound)
                continue;
            // Object references travel through the int values, in the form that GetBoundPPtr gives
            // and SetBoundPPtr takes back.
            defaults.m_IntValues[i] = GetBoundPPtr(set->referenceCurves[i]);
            mask.m_IntValues[i] = 1;
        }
        CopyValueArrayMasked(defaults, *memory.values, mask);
    }
    return set;
}

void DestroyAnimatorBindingSet(AnimatorBindingSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    // Comes first so that no object can call back into a set that is being freed. Null entries are
    // objects destroyed in the meantime. The function also serves a failed build, in which arrays
    // may be absent.
    for (uint32_t i = 0; i < set->listenedCount; ++i)
    {
        if (set->listenedObjects[i] != nullptr)
            set->listenedObjects[i]->RemoveEventCallback(&OnBoundObjectEvent, set);
    }
    // Lives inside the set, so its arrays must be released before the set itself.
    AnimatorBindingMemory& memory = set->memory;
    DestroyValueArrayMask(memory.valueMask, allocator);
    DestroyValueArray(memory.values, allocator);
    DestroyValueArray(memory.defaultValues, allocator);
    DestroyValueArrayConstant(memory.valueConstant, allocator);
    FreeIfSet(memory.nodeValueIndexes, allocator);
    FreeIfSet(memory.layerActsOnRoot, allocator);
    FreeIfSet(set->listenedObjects, allocator);
    FreeIfSet(set->transformBindings, allocator);
    FreeIfSet(set->floatCurves, allocator);
    FreeIfSet(set->referenceCurves, allocator);
    allocator.Deallocate(set);
}

// ---- Write-back ----

namespace
{
// The objects whose values changed during one write-back, each told once
// at the end in the order of its first change.
class ChangedObjects
{
public:
    void Add(Object* object)
    {
        // Curves of one object often follow each other, and comparing with the last object saves
        // the search then. Adding A, A, B, A leaves A, B: the second A stops here, the last one is
        // found in the list.
        if (object == nullptr || object == m_Last)
            return;
        m_Last = object;
        for (Object* known : m_Objects)
        {
            if (known == object)
                return;
        }
        m_Objects.push_back(object);
    }
    void Tell()
    {
        // Called after the last value is written, so an object reacts once and sees its new values
        // together, not a mixture of old and new.
        for (Object* object : m_Objects)
            object->AwakeFromLoad(kAwakeFromLoadDrivenPropertyReapplied);
    }

private:
    Object* m_Last = nullptr;
    std::vector<Object*> m_Objects;
};
}  // namespace

void WriteFloatValues(const AnimatorBindingSet& set, const ValueArray& values)
{
    ChangedObjects changed;
    // A set and values of different size are written only as far as both reach.
    const uint32_t count = set.floatCount < values.m_FloatValues.size ? set.floatCount : values.m_FloatValues.size;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoundCurve& curve = set.floatCurves[i];
        const float value = values.m_FloatValues[i];
        if (curve.type == kBoundCurveFloat)
        {
            // The common case inline, as SetBoundFloat does it: the field
            // takes the value and has changed when it differed.
            float stored;
            // The target is copied bytewise, which needs no assumption about its alignment or
            // declared type.
            std::memcpy(&stored, curve.target, sizeof(stored));
            std::memcpy(curve.target, &value, sizeof(value));
            // The field is stored in either case; the comparison only decides whether the object
            // is told. A NaN differs from itself and so counts as a change each time.
            if (stored != value)
                changed.Add(curve.object);
        }
        else if (curve.type != kBoundCurveUnbound && SetBoundFloat(curve, value))
            changed.Add(curve.object);
    }
    changed.Tell();
}

void WriteReferenceValues(const AnimatorBindingSet& set, const ValueArray& values)
{
    ChangedObjects changed;
    const uint32_t count =
        set.referenceCount < values.m_IntValues.size ? set.referenceCount : values.m_IntValues.size;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoundCurve& curve = set.referenceCurves[i];
        // SetBoundPPtr stores the reference and its result decides whether the object is told;
        // unbound curves are skipped with their index still counted.
        if (curve.type != kBoundCurveUnbound && SetBoundPPtr(curve, values.m_IntValues[i]))
            changed.Add(curve.object);
    }
    changed.Tell();
}

void WriteTransformValues(const AnimatorBindingSet& set, const ValueArray& values, const Transform* excluded)
{
    uint32_t positions = 0, rotations = 0, scales = 0;
    for (uint32_t i = 0; i < set.transformCount; ++i)
    {
        const BoundTransformChannel& binding = set.transformBindings[i];
        // An excluded transform is treated like a destroyed one: nothing is written, but its value
        // is still counted. A null excluded leaves out nothing more, since null bindings are not
        // written anyway.
        Transform* transform = binding.transform != excluded ? binding.transform : nullptr;
        switch (binding.channel)
        {
            case kPositionChannel:
            {
                // The counter moves before the transform is tested. If the first of two position
                // channels has lost its transform, the second must still read value 1 and not
                // value 0.
                const uint32_t at = positions++;
                if (transform != nullptr && at < values.m_PositionValues.size)
                {
                    const math::float3& v = values.m_PositionValues[at];
                    transform->SetLocalPosition(Vector3f(v.x, v.y, v.z));
                }
                break;
            }
            case kScaleChannel:
            {
                const uint32_t at = scales++;
                if (transform != nullptr && at < values.m_ScaleValues.size)
                {
                    const math::float3& v = values.m_ScaleValues[at];
                    transform->SetLocalScale(Vector3f(v.x, v.y, v.z));
                }
                break;
            }
            case kQuaternionChannel:
            case kEulerChannel:
            {
                // Quaternion and Euler channels share this counter because their values share one
                // array, as in the build.
                const uint32_t at = rotations++;
                if (transform != nullptr && at < values.m_QuaternionValues.size)
                {
                    const math::float4& q = values.m_QuaternionValues[at];
                    // Blended quaternions need not have unit length, so they are normalized before
                    // they reach the transform.
                    transform->SetLocalRotation(NormalizeSafe(Quaternionf(q.x, q.y, q.z, q.w)));
                }
                break;
            }
            default: break;
        }
    }
}

bool HasRootChannels(const AnimatorBindingSet& set, bool positionAndRotationIgnored)
{
    // The flag does not concern scale, so a scale channel on the root counts even when position
    // and rotation are ignored.
    if (set.rootScaleIndex != -1)
        return true;
    return !positionAndRotationIgnored && (set.rootPositionIndex != -1 || set.rootRotationIndex != -1);
}

void WriteRootTransform(const AnimatorBindingSet& set, const ValueArray& values, Transform& root,
                        bool positionAndRotationIgnored)
{
    // Fetches the values by the indexes recorded in the build, without walking the bindings, and
    // uses the Notify setters where WriteTransformValues uses the plain ones. A caller that passes
    // the root there as excluded can write it here alone.
    if (!positionAndRotationIgnored)
    {
        if (set.rootPositionIndex >= 0 && static_cast<uint32_t>(set.rootPositionIndex) < values.m_PositionValues.size)
        {
            const math::float3& v = values.m_PositionValues[static_cast<uint32_t>(set.rootPositionIndex)];
            root.SetLocalPositionNotify(Vector3f(v.x, v.y, v.z));
        }
        if (set.rootRotationIndex >= 0 &&
            static_cast<uint32_t>(set.rootRotationIndex) < values.m_QuaternionValues.size)
        {
            const math::float4& q = values.m_QuaternionValues[static_cast<uint32_t>(set.rootRotationIndex)];
            root.SetLocalRotationNotify(NormalizeSafe(Quaternionf(q.x, q.y, q.z, q.w)));
        }
    }
    // Outside the flag's block, in agreement with HasRootChannels: scale is written even when
    // position and rotation are ignored. The sign is tested before the cast because -1 means that
    // there is no channel.
    if (set.rootScaleIndex >= 0 && static_cast<uint32_t>(set.rootScaleIndex) < values.m_ScaleValues.size)
    {
        const math::float3& v = values.m_ScaleValues[static_cast<uint32_t>(set.rootScaleIndex)];
        root.SetLocalScaleNotify(Vector3f(v.x, v.y, v.z));
    }
}
}  // namespace animation
}  // namespace motari
