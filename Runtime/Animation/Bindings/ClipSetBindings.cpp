/*
 * Merges the bindings of several clips into one shared numbering, so that an evaluator can address
 * a value by one index whichever clip it comes from. Bindings are gathered by key in a MergeSet,
 * sorted, and numbered densely within each kind. Each clip then gets maps from those shared
 * indexes to its own curve positions, with -1 where it has no curve. The controller builder adds a
 * value mask for each layer on top of that result. Everything returned comes from the caller's
 * allocator and goes back to the same one through DestroyClipSetBindings.
 */
#include "Runtime/Animation/Bindings/ClipSetBindings.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/ClipBindingConstant.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Evaluation/GraphValueNames.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace motari
{
namespace animation
{
namespace
{
// The integer table of a clip is its object-reference array reinterpreted as bytes and stepped
// through with this stride, so the two sizes have to agree.
static_assert(sizeof(PPtr<Object>) == kClipIntegerTableStride, "object-reference tables hold instance IDs");

// An entry moves only from new to constant to animated, never back. The numbers matter: the sort
// puts the larger state first, which places animated entries before constant ones.
enum MergeState : int32_t
{
    kMergeNew = 0,
    kMergeConstant = 2,
    kMergeAnimated = 3,
};

// The first bucket count must be a power of two because slots are found with a mask. The largest
// map entry is the highest value an int16_t holds, the element type of the curve maps.
enum : uint32_t
{
    kMergeFirstBuckets = 32,
    kTransformClassID = 4,
    kAnimatorClassID = 95,
    kMuscleCurveKind = 8,
    kEulerOrderBase = 10,
    kLargestMapEntry = 32767,
};

// The key is the first binding seen for the entry, and a later clip may give the same rotation
// with the other attribute. The index counts within the kind, not over all entries. The constants
// mean something only while the state is constant, and then only the first constantCount of them.
struct MergeEntry
{
    GenericBinding key;
    int32_t kind;
    int32_t index;
    int32_t state;
    uint32_t constantCount;
    float constants[4];
};

// Attributes 2 and 4 are two ways to give one rotation: 4 fills the euler maps and 2 the
// quaternion map. Both must end up in the same merged entry.
bool IsRotationAttribute(uint32_t attribute)
{
    return attribute == 2 || attribute == 4;
}

// Three passes add these counts up to find where a binding's curves start in its clip: the size
// check, the merge and the map building. They must all use this function, or the positions drift
// apart.
uint32_t BindingCurveCount(const GenericBinding& binding)
{
    return binding.classID == kTransformClassID ? TransformChannelCurveCount(binding.attribute) : 1u;
}

// Two rotations on the same object match whatever their attribute or custom kind, so a quaternion
// clip and an euler clip share one entry, as do two clips with different rotation orders.
bool SameMergeKey(const GenericBinding& a, const GenericBinding& b)
{
    if (a.path != b.path || a.script.GetInstanceID() != b.script.GetInstanceID() || a.classID != b.classID ||
        a.isPPtrCurve != b.isPPtrCurve)
        return false;
    if (IsRotationAttribute(a.attribute) && IsRotationAttribute(b.attribute))
        return true;
    return a.attribute == b.attribute && a.customType == b.customType;
}

// Keys that compare equal must hash equal, so both rotation attributes use 0x20002, which is 2 *
// 65537. Class, script and reference flag are left out, so keys differing only there collide and
// are separated by the probe.
uint32_t MergeKeyHash(const GenericBinding& key)
{
    const uint32_t mix = IsRotationAttribute(key.attribute) ? 0x20002u : key.attribute * 65537u;
    return key.path ^ mix;
}

// Open addressing over entry indexes, doubling once half full.
class MergeSet
{
public:
    MergeSet() : m_Buckets(kMergeFirstBuckets, -1) {}

    // The entry of the key, made {kind 10, index -1, state 0} when new.
    MergeEntry& Find(const GenericBinding& key)
    {
        size_t slot = Probe(key);
        if (m_Buckets[slot] >= 0)
            return m_Entries[static_cast<size_t>(m_Buckets[slot])];
        MergeEntry entry{};
        entry.key = key;
        entry.kind = kClipBindingUnmapped;
        entry.index = -1;
        entry.state = kMergeNew;
        m_Entries.push_back(entry);
        m_Buckets[slot] = static_cast<int32_t>(m_Entries.size() - 1);
        // Keeps at least one bucket empty, without which the probe for an absent key would not
        // end. With 32 buckets the sixteenth entry triggers growth to 64.
        if (m_Entries.size() * 2 >= m_Buckets.size())
            Grow();
        // The reference holds only until the next new key, because adding an entry can move the
        // vector. Growing the buckets does not touch the entries.
        return m_Entries.back();
    }
    // The entry of a key already merged.
    const MergeEntry& Get(const GenericBinding& key) const
    {
        // The key must have been merged before. For an absent one the probe stops at an empty
        // bucket, whose -1 is no valid index.
        return m_Entries[static_cast<size_t>(m_Buckets[Probe(key)])];
    }
    // Whoever reorders the entries through this must call Reindex before the next lookup, because
    // the buckets hold positions in this vector.
    std::vector<MergeEntry>& Entries() { return m_Entries; }
    void Reindex()
    {
        std::fill(m_Buckets.begin(), m_Buckets.end(), -1);
        // The keys are all distinct, so each probe ends at an empty bucket.
        for (size_t i = 0; i < m_Entries.size(); ++i)
            m_Buckets[Probe(m_Entries[i].key)] = static_cast<int32_t>(i);
    }

private:
    // Returns the bucket that holds the key or, failing that, the first empty one after its home
    // slot, which is where Find inserts it.
    size_t Probe(const GenericBinding& key) const
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t slot = MergeKeyHash(key) & mask;
        while (m_Buckets[slot] >= 0 && !SameMergeKey(m_Entries[static_cast<size_t>(m_Buckets[slot])].key, key))
            slot = (slot + 1) & mask;
        return slot;
    }
    void Grow()
    {
        m_Buckets.assign(m_Buckets.size() * 2, -1);
        Reindex();
    }

    std::vector<int32_t> m_Buckets;
    std::vector<MergeEntry> m_Entries;
};

// Ranks both rotation attributes alike, giving position, rotation, scale for 1, 2 and 4, and 3.
// Other attributes are compared as signed numbers, so a hash from 0x80000000 upwards sorts before
// the small ones.
int32_t ChannelRank(uint32_t attribute)
{
    return attribute == 4 ? 2 : static_cast<int32_t>(attribute);
}

// With its plain number 4 the transform class would sort after class 1. The rank -1 puts it before
// all others.
int32_t ClassRank(uint16_t classID)
{
    return classID == kTransformClassID ? -1 : static_cast<int32_t>(classID);
}

// Animated before constant; transforms by channel and path; then by class
// (transforms first), reference flag, custom kind, path, script, attribute.
bool MergeOrder(const MergeEntry& a, const MergeEntry& b)
{
    // State comes before everything else, so within each kind the animated entries take the low
    // indexes. The count of animated transforms taken later depends on this.
    if (a.state != b.state)
        return a.state > b.state;
    const GenericBinding& x = a.key;
    const GenericBinding& y = b.key;
    if (x.classID == kTransformClassID && y.classID == kTransformClassID)
    {
        if (ChannelRank(x.attribute) != ChannelRank(y.attribute))
            return ChannelRank(x.attribute) < ChannelRank(y.attribute);
        if (x.path != y.path)
            return x.path < y.path;
    }
    if (ClassRank(x.classID) != ClassRank(y.classID))
        return ClassRank(x.classID) < ClassRank(y.classID);
    if (x.isPPtrCurve != y.isPPtrCurve)
        return x.isPPtrCurve < y.isPPtrCurve;
    if (x.customType != y.customType)
        return x.customType < y.customType;
    if (x.path != y.path)
        return x.path < y.path;
    if (x.script.GetInstanceID() != y.script.GetInstanceID())
        return x.script.GetInstanceID() < y.script.GetInstanceID();
    return ChannelRank(x.attribute) < ChannelRank(y.attribute);
}

bool IsMappedTransformChannel(uint32_t channel)
{
    return channel >= 1 && channel <= 4;
}

// Stays parallel to the caller's clip array. A null clip marks a position that is skipped, and the
// others keep their index.
struct TakingPart
{
    AnimationClip* clip;
    const ClipMuscleConstant* muscle;
};

// The muscle clip of a clip that takes part; null for a null clip, a clip
// without one, and a clip whose curve indexes do not fit the maps (warned).
const ClipMuscleConstant* TakingPartMuscleClip(AnimationClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    const ClipMuscleConstant* muscle = clip->ValidMuscleClip();
    if (muscle == nullptr || muscle->m_Clip.IsNull())
        return nullptr;
    uint64_t sum = 0;
    for (const GenericBinding& binding : clip->m_ClipBindingConstant.genericBindings)
    {
        // Tests where a binding starts, because only its first curve goes into a map. One starting
        // at 32767 still fits, one starting at 32768 drops the whole clip. The 64-bit sum cannot
        // wrap on the way.
        if (sum > kLargestMapEntry)
        {
            LogFormat(kLogModeWarning, clip->GetInstanceID(),
                      "Animation clip '%s' has more curves than its bindings can index (%u at most); it is left out.",
                      clip->GetName(), static_cast<unsigned>(kLargestMapEntry + 1));
            return nullptr;
        }
        sum += BindingCurveCount(binding);
    }
    return muscle;
}

template<class T>
T* AllocateArray(memory::Allocator& allocator, size_t count, bool& ok)
{
    // An empty array is null without being a failure. The flag is only ever cleared, so a caller
    // can make several allocations and test it once at the end.
    if (count == 0)
        return nullptr;
    T* data = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T)));
    if (data == nullptr)
        ok = false;
    return data;
}

// Fills the map with -1, meaning that the clip has no curve for the entry. A count of 0 gives a
// null map, which is never indexed because no entry of that kind exists.
int16_t* AllocateMap(memory::Allocator& allocator, uint32_t count, bool& ok)
{
    int16_t* map = AllocateArray<int16_t>(allocator, count, ok);
    for (uint32_t i = 0; map != nullptr && i < count; ++i)
        map[i] = -1;
    return map;
}

uint32_t ValueTypeOfChannel(uint32_t channel)
{
    return channel == 1 ? kPositionType : channel == 3 ? kScaleType : kQuaternionType;
}
}  // namespace

// Does the work for both public builders, in the numbered steps below. It returns null when an
// allocation from the given allocator fails, after releasing what was built. The controller values
// may be null, which gives a parameter count of 0.
ClipSetBindings* BuildClipSetBindings(AnimationClip* const* clips, uint32_t clipCount, uint32_t layerCount,
                                      const ValueArrayConstant* controllerValues, memory::Allocator& allocator)
{
    const uint32_t parameterCount = controllerValues != nullptr ? controllerValues->m_ValueArray.size : 0;
    ClipBindingSet* set = CreateBindingSet(clipCount, layerCount, parameterCount, allocator);
    if (set == nullptr)
        return nullptr;
    set->integerStride = kClipIntegerTableStride;

    // 1. The clips that take part.
    std::vector<TakingPart> parts(clipCount, TakingPart{nullptr, nullptr});
    for (uint32_t c = 0; c < clipCount; ++c)
    {
        const ClipMuscleConstant* muscle = TakingPartMuscleClip(clips[c]);
        if (muscle == nullptr)
            continue;
        parts[c] = TakingPart{clips[c], muscle};
        // Looks at the first seven slots only. One used slot in one clip is enough to set the flag
        // for the whole set.
        for (int32_t slot = 0; slot < 7; ++slot)
            set->hasRootMotion = set->hasRootMotion || muscle->m_IndexArray[slot] != -1;
        const dynamic_array<PPtr<Object>>& table = clips[c]->m_ClipBindingConstant.pptrCurveMapping;
        // Points into the clip's own array without copying it, so the clip has to keep that array
        // unchanged while the set is in use.
        set->clips[c].maps.integerTable = table.empty() ? nullptr : reinterpret_cast<const uint8_t*>(table.data());
    }

    // 2. Merge, with the constant test of transform channels.
    MergeSet merge;
    for (const TakingPart& part : parts)
    {
        if (part.clip == nullptr)
            continue;
        const Clip& data = *part.muscle->m_Clip.Get();
        // Curves are numbered streamed first, then dense, then constant. With 10 streamed and 5
        // dense curves the constants begin at 15, and a binding of three curves starting at 18
        // reads constants 3 to 5.
        const uint64_t firstConstant =
            static_cast<uint64_t>(data.m_StreamedClip.curveCount) + data.m_DenseClip.m_CurveCount;
        const uint64_t constantSize = data.m_ConstantClip.data.size;
        uint64_t sum = 0;
        for (const GenericBinding& binding : part.clip->m_ClipBindingConstant.genericBindings)
        {
            MergeEntry& entry = merge.Find(binding);
            const uint32_t count = BindingCurveCount(binding);
            // A constant whose values lie outside the clip's constant data
            // counts as animated.
            const bool constant = binding.classID == kTransformClassID && sum >= firstConstant &&
                                  sum - firstConstant + count <= constantSize && count <= 4;
            // One animated occurrence settles the entry for the whole set. Bindings of other
            // classes always come this way, since only transform channels can count as constant.
            if (!constant)
                entry.state = kMergeAnimated;
            else if (entry.state == kMergeNew)
            {
                entry.state = kMergeConstant;
                entry.constantCount = count;
                std::memcpy(entry.constants, data.m_ConstantClip.data.begin() + (sum - firstConstant),
                            count * sizeof(float));
            }
            else if (entry.state == kMergeConstant)
            {
                // Compares bits, so 0.0 and -0.0 count as different. A clip that lacks the binding
                // is not consulted: a channel constant in one clip and absent from the rest stays
                // constant.
                const bool same = entry.constantCount == count &&
                                  std::memcmp(entry.constants, data.m_ConstantClip.data.begin() + (sum - firstConstant),
                                              count * sizeof(float)) == 0;
                if (!same)
                    entry.state = kMergeAnimated;
            }
            sum += count;
        }
    }

    // 3. Order; 4. kinds and dense indexes.
    std::vector<MergeEntry>& entries = merge.Entries();
    std::stable_sort(entries.begin(), entries.end(), MergeOrder);
    // Sorting has moved the entries, so the buckets are refilled before step 6 looks keys up. No
    // entry is added from here on, which keeps the pointers collected in step 5 valid.
    merge.Reindex();
    // One running count per kind, with room for kinds 0 to 10. They later give the lengths of the
    // maps.
    int32_t counts[11] = {};
    for (MergeEntry& entry : entries)
    {
        const GenericBinding& key = entry.key;
        // The class is tested before the reference flag, so a transform entry never becomes a
        // reference. Animator curves of kind 8 stay unmapped, yet they still take up curve
        // positions in their clip.
        if (key.classID == kTransformClassID)
            entry.kind = key.attribute == 1   ? kClipBindingPosition
                         : key.attribute == 3 ? kClipBindingScale
                         : IsRotationAttribute(key.attribute) ? kClipBindingRotation
                                                              : kClipBindingUnmapped;
        else if (key.isPPtrCurve != 0)
            entry.kind = kClipBindingReference;
        else if (key.classID == kAnimatorClassID && key.customType == kMuscleCurveKind)
            entry.kind = kClipBindingUnmapped;
        else
            entry.kind = kClipBindingFloat;
        // Numbers each kind from 0 in sorted order: two floats followed by a position get 0, 1 and
        // 0.
        entry.index = entry.kind == kClipBindingUnmapped ? -1 : counts[entry.kind]++;
    }

    // 5. The lists.
    std::vector<const MergeEntry*> floats, references, transforms;
    std::vector<float> constants;
    uint32_t animatedTransforms = 0;
    for (const MergeEntry& entry : entries)
    {
        if (entry.kind == kClipBindingFloat)
            floats.push_back(&entry);
        else if (entry.kind == kClipBindingReference)
            references.push_back(&entry);
        if (entry.key.classID != kTransformClassID || !IsMappedTransformChannel(entry.key.attribute))
            continue;
        transforms.push_back(&entry);
        // Animated transforms sort first, so the size at the last of them is their count. With
        // three animated and two constant ones the count is 3, and the constants list holds the
        // values of transforms 3 and 4, back to back.
        if (entry.state == kMergeAnimated)
            animatedTransforms = static_cast<uint32_t>(transforms.size());
        else
            constants.insert(constants.end(), entry.constants, entry.constants + entry.constantCount);
    }

    bool ok = true;
    void* record = allocator.Allocate(sizeof(ClipSetBindings), 16);
    if (record == nullptr)
    {
        // No record exists yet to carry the set, so it is released by itself. Later failures go
        // through DestroyClipSetBindings instead.
        DestroyBindingSet(set, allocator);
        return nullptr;
    }
    ClipSetBindings* bindings = static_cast<ClipSetBindings*>(record);
    // Null pointers in the zeroed record let the destroy function run on a half-filled one.
    std::memset(bindings, 0, sizeof(ClipSetBindings));
    bindings->clipSet = set;
    bindings->floatCount = static_cast<uint32_t>(floats.size());
    bindings->floatBindings = AllocateArray<GenericBinding>(allocator, floats.size(), ok);
    // The memory is raw, so each key is constructed in place. It is later freed without destructor
    // calls, which would leak anything a key came to own.
    for (size_t i = 0; bindings->floatBindings != nullptr && i < floats.size(); ++i)
        new (bindings->floatBindings + i) GenericBinding(floats[i]->key);
    bindings->referenceCount = static_cast<uint32_t>(references.size());
    bindings->referenceBindings = AllocateArray<GenericBinding>(allocator, references.size(), ok);
    for (size_t i = 0; bindings->referenceBindings != nullptr && i < references.size(); ++i)
        new (bindings->referenceBindings + i) GenericBinding(references[i]->key);
    bindings->animatedTransformCount = animatedTransforms;
    bindings->transformCount = static_cast<uint32_t>(transforms.size());
    bindings->transformBindings = AllocateArray<TransformBindingKey>(allocator, transforms.size(), ok);
    for (size_t i = 0; bindings->transformBindings != nullptr && i < transforms.size(); ++i)
        bindings->transformBindings[i] = TransformBindingKey{transforms[i]->key.path, transforms[i]->key.attribute};
    bindings->constantCount = static_cast<uint32_t>(constants.size());
    bindings->constantValues = AllocateArray<float>(allocator, constants.size(), ok);
    if (bindings->constantValues != nullptr)
        std::memcpy(bindings->constantValues, constants.data(), constants.size() * sizeof(float));

    // 6. Per clip, the maps and the curve count.
    for (uint32_t c = 0; ok && c < clipCount; ++c)
    {
        const TakingPart& part = parts[c];
        if (part.clip == nullptr)
            continue;
        ClipBindingEntry& clipEntry = set->clips[c];
        ClipCurveMaps& maps = clipEntry.maps;
        clipEntry.clip = part.clip;
        // Each clip's maps cover the entries of the whole set, not just its own, so one shared
        // index works in all of them. Rotations take three maps of equal length.
        maps.positions = AllocateMap(allocator, counts[kClipBindingPosition], ok);
        maps.quaternions = AllocateMap(allocator, counts[kClipBindingRotation], ok);
        maps.eulers = AllocateMap(allocator, counts[kClipBindingRotation], ok);
        maps.rotationOrders = AllocateMap(allocator, counts[kClipBindingRotation], ok);
        maps.scales = AllocateMap(allocator, counts[kClipBindingScale], ok);
        maps.floats = AllocateMap(allocator, counts[kClipBindingFloat], ok);
        maps.integers = AllocateMap(allocator, counts[kClipBindingReference], ok);
        if (!ok)
            break;
        uint32_t sum = 0;
        uint32_t lastAnimatedEnd = 0;
        for (const GenericBinding& binding : part.clip->m_ClipBindingConstant.genericBindings)
        {
            const MergeEntry& entry = merge.Get(binding);
            // Fits because clips with a binding starting beyond 32767 were left out in step 1.
            const int16_t at = static_cast<int16_t>(sum);
            switch (entry.kind)
            {
                case kClipBindingFloat: maps.floats[entry.index] = at; break;
                case kClipBindingReference: maps.integers[entry.index] = at; break;
                case kClipBindingPosition: maps.positions[entry.index] = at; break;
                case kClipBindingScale: maps.scales[entry.index] = at; break;
                case kClipBindingRotation:
                    // Asks this clip's binding and not the merged key, which may come from a clip
                    // that stores the rotation the other way. The map not written keeps its -1.
                    if (binding.attribute == 4)
                    {
                        maps.eulers[entry.index] = at;
                        // A custom kind of 10 gives order 0, and 14 gives order 4.
                        maps.rotationOrders[entry.index] = static_cast<int16_t>(binding.customType - kEulerOrderBase);
                    }
                    else
                        maps.quaternions[entry.index] = at;
                    break;
                default: break;
            }
            sum += BindingCurveCount(binding);
            // The state is that of the merged entry, so a curve constant in this clip still counts
            // when another clip animates it or holds another value.
            if (entry.state == kMergeAnimated)
                lastAnimatedEnd = sum;
        }
        int32_t largestSlotCurve = -1;
        for (int32_t index : part.muscle->m_IndexArray)
            largestSlotCurve = std::max(largestSlotCurve, index);
        // Constant curves at the end are cut off unless a muscle slot needs them. If the last
        // animated curve ends at 10 and the highest slot index is 12, the count is 13; with no
        // slot used it is 10.
        clipEntry.curveCount = std::max(lastAnimatedEnd, static_cast<uint32_t>(largestSlotCurve + 1));
    }

    // 7. The value layout: floats, references, transforms.
    const uint32_t valueCount = bindings->floatCount + bindings->referenceCount + bindings->transformCount;
    if (ok)
    {
        set->values = CreateValueArrayConstant(kFloatType, valueCount, allocator);
        ok = set->values != nullptr;
    }
    if (ok)
    {
        uint32_t v = 0;
        for (uint32_t i = 0; i < bindings->floatCount; ++i)
            set->values->m_ValueArray[v++] = ValueConstant{bindings->floatBindings[i].attribute, 0, kFloatType, i};
        for (uint32_t i = 0; i < bindings->referenceCount; ++i)
            set->values->m_ValueArray[v++] =
                ValueConstant{bindings->referenceBindings[i].attribute, 0, kInt32Type, i};
        // Counts within each type and follows the sorted order again, so a value's index equals
        // the index used in the clip maps. Positions A and B and rotation A get 0, 1 and 0.
        uint32_t perType[3] = {};  // positions, rotations, scales
        for (uint32_t i = 0; i < bindings->transformCount; ++i)
        {
            const TransformBindingKey& key = bindings->transformBindings[i];
            const uint32_t type = ValueTypeOfChannel(key.channel);
            uint32_t& running = perType[type == kPositionType ? 0 : type == kQuaternionType ? 1 : 2];
            set->values->m_ValueArray[v++] = ValueConstant{key.path, 0, type, running++};
        }
    }

    // 8. Controller parameters driven by curves; 9. the gravity weight.
    if (ok)
    {
        for (uint32_t i = 0; i < bindings->floatCount && controllerValues != nullptr; ++i)
        {
            if (bindings->floatBindings[i].classID != kAnimatorClassID)
                continue;
            // A float curve on the animator drives the parameter whose ID equals its attribute
            // hash. Curves that match no parameter are passed over.
            const int32_t found = FindValueIndex(controllerValues, bindings->floatBindings[i].attribute);
            if (found >= 0 && static_cast<uint32_t>(found) < parameterCount)
                set->parameterCurveIndexes[found] = static_cast<int32_t>(i);
        }
        const int32_t gravity = FindValueIndex(set->values, GetGraphValueNameHash(kGraphValueGravityWeight));
        // Turns the position in the layout into the index among the floats, or -1 when no clip has
        // the value.
        set->gravityWeightIndex = gravity >= 0 ? static_cast<int32_t>(set->values->m_ValueArray[gravity].m_Index) : -1;
    }
    // Common exit for failures after the record exists. It releases the set, the record and
    // whichever arrays were made.
    if (!ok)
    {
        DestroyClipSetBindings(bindings, allocator);
        return nullptr;
    }
    return bindings;
}

namespace
{
// Included values of one layer: all without skeleton mask elements;
// otherwise every float, and any other value whose id is 0 or the path of an
// element of positive weight.
bool FillLayerMask(ValueArrayMask& mask, const ValueArrayConstant& values, const LayerConstant* layer)
{
    const SkeletonMask* skeletonMask = layer != nullptr ? layer->m_SkeletonMask.Get() : nullptr;
    // Also protects the loop below: with no mask every value is included from the start, so the
    // loop condition stops before it touches the null pointer.
    const bool everything = skeletonMask == nullptr || skeletonMask->m_Data.size == 0;
    for (uint32_t j = 0; j < values.m_ValueArray.size; ++j)
    {
        const ValueConstant& value = values.m_ValueArray[j];
        bool included = everything || value.m_Type == kFloatType;
        for (uint32_t e = 0; !included && e < skeletonMask->m_Data.size; ++e)
        {
            const SkeletonMaskElement& element = skeletonMask->m_Data[e];
            // A value with ID 0 needs no matching path, but still at least one element of positive
            // weight.
            included = element.m_Weight > 0.0f && (value.m_ID == 0 || value.m_ID == element.m_PathHash);
        }
        BlobArray<uint8_t>* target = nullptr;
        switch (value.m_Type)
        {
            case kFloatType: target = &mask.m_FloatValues; break;
            case kInt32Type: target = &mask.m_IntValues; break;
            case kPositionType: target = &mask.m_PositionValues; break;
            case kQuaternionType: target = &mask.m_QuaternionValues; break;
            case kScaleType: target = &mask.m_ScaleValues; break;
            default: break;
        }
        // Writes 0 as well as 1, so the result does not rest on what the mask held before. An
        // index beyond the mask's array is skipped.
        if (target != nullptr && value.m_Index < target->size)
            (*target)[value.m_Index] = included ? 1 : 0;
    }
    return true;
}
}  // namespace

ClipSetBindings* BuildControllerClipBindings(const ControllerConstant& controller, const AnimationClipList& clipList,
                                             memory::Allocator& allocator)
{
    // A reference that yields no clip stays in the array as null, so the indexes in the set keep
    // matching the controller's clip list.
    std::vector<AnimationClip*> clips(clipList.size(), nullptr);
    for (size_t i = 0; i < clipList.size(); ++i)
        clips[i] = clipList[i].Dereference();
    const uint32_t layerCount = controller.m_LayerArray.size;
    ClipSetBindings* bindings = BuildClipSetBindings(clips.data(), static_cast<uint32_t>(clips.size()), layerCount,
                                                     controller.m_Values.Get(), allocator);
    if (bindings == nullptr)
        return nullptr;
    ClipBindingSet& set = *bindings->clipSet;
    for (uint32_t l = 0; l < layerCount; ++l)
    {
        // The mask is created from the finished value layout, so this has to wait until the clips
        // are merged.
        set.masks[l] = CreateValueArrayMask(*set.values, allocator);
        if (set.masks[l] == nullptr)
        {
            DestroyClipSetBindings(bindings, allocator);
            return nullptr;
        }
        FillLayerMask(*set.masks[l], *set.values, controller.m_LayerArray[l].Get());
    }
    return bindings;
}

ClipSetBindings* BuildClipBindings(AnimationClip* const* clips, uint32_t clipCount, memory::Allocator& allocator)
{
    // One layer and no controller values, so no parameter is linked to a curve.
    return BuildClipSetBindings(clips, clipCount, 1, nullptr, allocator);
}

// Accepts null and partly built records. The allocator must be the one the bindings were built
// with.
void DestroyClipSetBindings(ClipSetBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    for (void* array : {static_cast<void*>(bindings->floatBindings), static_cast<void*>(bindings->referenceBindings),
                        static_cast<void*>(bindings->transformBindings), static_cast<void*>(bindings->constantValues)})
    {
        if (array != nullptr)
            allocator.Deallocate(array);
    }
    // The set is reached through the record, so the record is freed last.
    DestroyBindingSet(bindings->clipSet, allocator);
    allocator.Deallocate(bindings);
}
}  // namespace animation
}  // namespace motari
