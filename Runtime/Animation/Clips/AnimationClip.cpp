/*
 * Implements the animation clip object and its abstract base: curves, events and a muscle clip
 * blob, with the queries, event firing and serialization over them. Linked users are told when a
 * clip loads, is renamed or goes away. Duration, speeds and looping come from the blob, while
 * TimeRange works from the curves and events and caches its result. Transfer reads in a fixed
 * order: the flags choose the form of the rotation curves, the blob is checked after its read, and
 * old data then derives its bindings from that blob. The blob's memory belongs to the clip's
 * allocator and is released as a whole.
 */
#include "Runtime/Animation/Clips/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Animation/Evaluation/GraphValueNames.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

using motari::animation::ClipMuscleConstant;

namespace
{
constexpr float kClipInfinity = std::numeric_limits<float>::infinity();

// "AABB": m_Center and m_Extent.
struct ClipBoundsField
{
    // Borrowed pointer: the transfer reads and writes the clip's own bounds through it.
    AABB* box;
    static const char* GetTypeString() { return "AABB"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(box->m_Center, "m_Center");
        transfer.Transfer(box->m_Extent, "m_Extent");
    }
};

// Entry i here and entry i of the root names below denote the same component;
// RenameMotionCurvesToRoot relies on that pairing.
const char* const kMotionCurveNames[7] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x",
                                          "MotionQ.y", "MotionQ.z", "MotionQ.w"};
const char* const kRootCurveNames[7] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};

// The value names the clips know without the animator: the motion and root
// components (0-13) and the muscles (42-133).
class KnownValueNames
{
public:
    KnownValueNames()
    {
        for (int32_t i = 0; i < 7; ++i)
        {
            Add(kMotionCurveNames[i], i);
            Add(kRootCurveNames[i], 7 + i);
        }
        for (int32_t i = 0; i < motari::animation::kMuscleNameCount; ++i)
            Add(motari::animation::MuscleName(i).c_str(), 42 + i);
        // Find does a binary search, so the pairs must be in hash order before the first lookup.
        std::sort(m_Entries.begin(), m_Entries.end());
    }

    int32_t Find(uint32_t hash) const
    {
        // Pairing the hash with INT32_MIN places the search key before each real entry of that
        // hash, so the hit is the one with the lowest index. An unknown hash gives -1.
        auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), std::make_pair(hash, INT32_MIN));
        return it != m_Entries.end() && it->first == hash ? it->second : -1;
    }

private:
    void Add(const char* name, int32_t index) { m_Entries.emplace_back(AnimatedValueNameHash(name), index); }

    std::vector<std::pair<uint32_t, int32_t>> m_Entries;
};

AnimatedValueIndexLookup s_AnimatedValueIndexLookup = nullptr;

template<class Curve>
void WidenByKeys(const Curve& curve, float& start, float& stop)
{
    // A curve without keys must leave the range alone. Otherwise only the first and last key are
    // read, which requires the keys to be in time order.
    if (curve.GetKeyCount() == 0)
        return;
    start = std::min(start, curve.GetKey(0).time);
    stop = std::max(stop, curve.GetKey(curve.GetKeyCount() - 1).time);
}
}  // namespace

uint32_t AnimatedValueNameHash(const char* name)
{
    return CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name)));
}

// Returns the lookup that was installed before, so that a caller can put it back; null brings the
// built-in table back into use.
AnimatedValueIndexLookup SetAnimatedValueIndexLookup(AnimatedValueIndexLookup lookup)
{
    AnimatedValueIndexLookup previous = s_AnimatedValueIndexLookup;
    s_AnimatedValueIndexLookup = lookup;
    return previous;
}

AnimatedValueIndexLookup GetAnimatedValueIndexLookup()
{
    return s_AnimatedValueIndexLookup;
}

int32_t LookupAnimatedValueIndex(uint32_t nameHash)
{
    // An installed lookup replaces the built-in table completely: its answer is final even for a
    // name it does not know.
    if (s_AnimatedValueIndexLookup != nullptr)
        return s_AnimatedValueIndexLookup(nameHash);
    // Built once, at the first query made without an installed lookup.
    static const KnownValueNames s_Known;
    return s_Known.Find(nameHash);
}

// ---- Motion ----

Motion::Motion(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_UserLinks(this) {}

Motion::~Motion() = default;

void Motion::WillUnregister()
{
    // Once the links are cut no message reaches the users, so a derived class has to send its last
    // one before it calls this method.
    m_UserLinks.UnlinkAll();
    NamedObject::WillUnregister();
}

void Motion::LinkUser(MutualLinkArray& userLinks)
{
    m_UserLinks.LinkArrays(userLinks);
}

void Motion::RegisterClass()
{
    RegisterAbstractObjectClass<Motion>();
}

// ---- AnimationClip ----

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode)
    : Motion(label, mode), m_BlobAllocator(kBlobBlockSize), m_Dependents(nullptr)
{
    // The list is circular with this member as its sentinel; an empty list is a sentinel that
    // points to itself.
    m_Dependents.prev = &m_Dependents;
    m_Dependents.next = &m_Dependents;
}

AnimationClip::~AnimationClip()
{
    ReleaseMuscleClip();
    // Each removal moves the sentinel's next link on to another dependent, so the loop ends when
    // the sentinel points to itself again.
    while (m_Dependents.next != &m_Dependents && m_Dependents.next != nullptr)
        m_Dependents.next->RemoveFromList();
    m_Dependents.prev = nullptr;
    m_Dependents.next = nullptr;
}

void AnimationClip::RegisterClass()
{
    RegisterObjectClass<AnimationClip>(false);
    RegisterAllowedNameConversion(GetClassStringStatic(), "m_UseCompression", "m_Compressed");
    RegisterAllowedNameConversion(GetClassStringStatic(), "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Motion::AwakeFromLoad(mode);
    // Sent on each load, whatever the mode, since the content may have been replaced.
    m_UserLinks.SendToAllLinked(kOnDidModifyMotion);
    // The cached range may describe the curves and events from before the load, so the next
    // TimeRange call has to compute it again.
    InvalidateTimeRange();
}

void AnimationClip::SetName(const char* name)
{
    // The comparison has to come before the base call overwrites the old name. Null counts as the
    // empty name, and setting an equal name sends no message.
    const bool changed = std::strcmp(GetName(), name != nullptr ? name : "") != 0;
    Motion::SetName(name);
    if (changed)
        m_UserLinks.SendToAllLinked(kOnDidModifyMotion);
}

void AnimationClip::WillUnregister()
{
    while (m_Dependents.next != &m_Dependents)
        m_Dependents.next->RemoveFromList();
    // Has to precede the base call, which unlinks the users this message is meant for.
    m_UserLinks.SendToAllLinked(kOnDidDeleteMotion);
    Motion::WillUnregister();
}

void AnimationClip::InvalidateTimeRange()
{
    // An inverted infinite range marks "not computed". Code that changes curves or events without
    // a load has to call this, or TimeRange keeps returning the old values.
    m_TimeRangeStart = kClipInfinity;
    m_TimeRangeStop = -kClipInfinity;
}

void AnimationClip::ReleaseMuscleClip()
{
    // The blob lies in the allocator's memory, so pointer and size are cleared together with it; a
    // pointer kept elsewhere dangles after ReleaseAll.
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_BlobAllocator.ReleaseAll();
}

void AnimationClip::SetMuscleClip(ClipMuscleConstant* blob, uint32_t size)
{
    // Stores the pointer without a copy and does not release a former blob. The memory must live
    // as long as the clip uses it, which holds for a blob built in the clip's own allocator.
    m_MuscleClip = blob;
    m_MuscleClipSize = size;
}

const ClipMuscleConstant* AnimationClip::ValidMuscleClip() const
{
    // Stricter than the other queries here, which test the pointer alone: a blob set with size 0
    // is not handed out.
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

float AnimationClip::MuscleClipDuration() const
{
    // The stored times need not start at 0: a start of 0.5 and a stop of 2 give 1.5.
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::MeanAngularSpeed() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::MeanVelocity() const
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const motari::math::float3& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

float AnimationClip::EffectiveSpeed() const
{
    const Vector3f velocity = MeanVelocity();
    const double x = velocity.x, y = velocity.y, z = velocity.z;
    // The squares are summed in double, where large float components cannot overflow.
    const double length = std::sqrt(x * x + y * y + z * z);
    const double turn = static_cast<double>(MeanAngularSpeed()) * 0.5;
    // Turning raises the speed by the square of half the angular speed: a velocity of (3, 0, 4)
    // has length 5, and an angular speed of 2 makes it 5 * (1 + 1) = 10.
    return static_cast<float>(length * (1.0 + turn * turn));
}

bool AnimationClip::DrivesHumanoid() const
{
    for (const FloatCurve& curve : m_FloatCurves)
    {
        // Indices 0 to 13 are the motion and root components, which a clip can drive without being
        // humanoid, and -1 for an unknown name fails the test as well. The curve stores its
        // attribute as text, so it is hashed first.
        if (curve.classID == CLASS_Animator &&
            LookupAnimatedValueIndex(AnimatedValueNameHash(curve.attribute.c_str())) > 13)
            return true;
    }
    // The stored bindings count only beside a blob; without one the float curves alone decide.
    if (m_MuscleClip == nullptr)
        return false;
    for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
    {
        // A binding already holds the hash of its attribute, so it goes to the lookup unchanged.
        if (binding.classID == CLASS_Animator && LookupAnimatedValueIndex(binding.attribute) > 13)
            return true;
    }
    return false;
}

bool AnimationClip::LoopsTime() const
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

dynamic_array<InstanceID> AnimationClip::ListClips() const
{
    dynamic_array<InstanceID> clips(kMemDynamicArray);
    clips.push_back(GetInstanceID());
    return clips;
}

void AnimationClip::TimeRange(float& start, float& stop)
{
    // One bound that differs from its marker is enough to show that the range was computed.
    if (m_TimeRangeStart != kClipInfinity || m_TimeRangeStop != -kClipInfinity)
    {
        start = m_TimeRangeStart;
        stop = m_TimeRangeStop;
        return;
    }
    float first = kClipInfinity;
    float last = -kClipInfinity;
    for (const QuaternionCurve& curve : m_RotationCurves)
        WidenByKeys(curve.curve, first, last);
    for (const Vector3Curves* curves : {&m_EulerCurves, &m_PositionCurves, &m_ScaleCurves})
    {
        for (const Vector3Curve& curve : *curves)
            WidenByKeys(curve.curve, first, last);
    }
    for (const FloatCurve& curve : m_FloatCurves)
        WidenByKeys(curve.curve, first, last);
    for (const PPtrCurve& curve : m_PPtrCurves)
    {
        if (curve.curve.empty())
            continue;
        first = std::min(first, curve.curve.front().time);
        // An object reference holds for one more frame after its last key: a last key at 1.0 with
        // a sample rate of 10 ends the range at 1.1.
        last = std::max(last, curve.curve.back().time + 1.0f / m_SampleRate);
    }
    if (!m_Events.empty())
    {
        // Only the first and last event are looked at, which requires the events to be in time
        // order.
        for (float time : {m_Events.front().time, m_Events.back().time})
        {
            // A NaN or infinite event time would spoil the range or be taken for the marker.
            if (!std::isfinite(time))
                continue;
            first = std::min(first, time);
            last = std::max(last, time);
        }
    }
    if (first == kClipInfinity && last == -kClipInfinity)
    {
        // Nothing contributed a time, so the clip counts as one second long. This also keeps the
        // markers out of the cache.
        first = 0.0f;
        last = 1.0f;
    }
    m_TimeRangeStart = first;
    m_TimeRangeStop = last;
    start = first;
    stop = last;
}

float AnimationClip::ClipLength()
{
    if (!m_Legacy && m_MuscleClip != nullptr)
        return MuscleClipDuration();
    float start, stop;
    TimeRange(start, stop);
    // This is the end of the range, not its extent: keys from 1 to 3 give 3, whereas the blob
    // branch above subtracts its start.
    return stop;
}

void AnimationClip::DispatchEventsBetween(Object* animator, AnimatorStateInfo* stateInfo,
                                          AnimatorClipInfo* clipInfo, bool reverse, float from, float to)
{
    // Nothing is fired for an empty interval, for a NaN bound (for which both comparisons are
    // false), or for a forward interval while playing in reverse.
    if (from == to || !(from < to || to < from) || (from < to && reverse))
        return;
    if (!std::isfinite(from) || !std::isfinite(to))
        return;
    const AnimationEventDispatcher dispatcher = GetAnimationEventDispatcher();
    if (dispatcher == nullptr || m_Events.empty())
        return;
    // Loops k place the events at k * L + their time, for the loops the
    // interval touches. A stored length so short that the interval spans
    // more loops than kMaxLoopPasses visits only the last of them in the
    // direction of play (the count of calls stays bounded).
    const float length = MuscleClipDuration();
    double firstLoop = 0.0, lastLoop = 0.0;
    if (length > 0.0f && LoopsTime())
    {
        // With a length of 2, the interval from 3.5 to 4.5 touches loops 1 and 2: an event at 1.75
        // fires at 3.75 in the first, and one at 0.25 at 4.25 in the second. A clip that does not
        // loop keeps the single loop 0.
        firstLoop = std::floor(static_cast<double>(std::min(from, to)) / length);
        lastLoop = std::floor(static_cast<double>(std::max(from, to)) / length);
    }
    constexpr double kMaxLoopPasses = 65536.0;
    const bool forward = from < to;
    if (lastLoop - firstLoop >= kMaxLoopPasses)
    {
        // The loops kept are those nearest to the end of the interval: the highest ones forward,
        // the lowest ones backward.
        if (forward)
            firstLoop = lastLoop - (kMaxLoopPasses - 1.0);
        else
            lastLoop = firstLoop + (kMaxLoopPasses - 1.0);
    }
    // The cut above limits the difference to less than 65536, so the conversion cannot overflow.
    const int64_t passes = static_cast<int64_t>(lastLoop - firstLoop) + 1;
    for (int64_t pass = 0; pass < passes; ++pass)
    {
        // Backward play visits the loops from high to low, so that events fire in the order in
        // which they are passed.
        const double k = forward ? firstLoop + static_cast<double>(pass) : lastLoop - static_cast<double>(pass);
        const float offset = static_cast<float>(k * static_cast<double>(length));
        if (forward)
        {
            // The size is read again at each step, so a dispatcher call that changes the events
            // cannot lead to an index past the end.
            for (size_t i = 0; i < m_Events.size(); ++i)
            {
                const float t = offset + m_Events[i].time;
                // With the events in time order, no later one of this loop can lie inside the
                // interval either.
                if (t > to)
                    break;
                // Forward play covers times after from and up to and including to. An event
                // exactly on the border of two successive intervals thus fires once, in the
                // earlier one.
                if (from < t)
                    dispatcher(m_Events[i], animator, nullptr, stateInfo, clipInfo);
            }
        }
        else
        {
            for (size_t i = m_Events.size(); i-- > 0;)
            {
                // The list may have become shorter during a dispatcher call; indices past its new
                // end are passed over until one exists again.
                if (i >= m_Events.size())
                    continue;
                const float t = offset + m_Events[i].time;
                // Backward play excludes from and includes to, the mirror of the forward rule.
                if (t < from && to <= t)
                    dispatcher(m_Events[i], animator, nullptr, stateInfo, clipInfo);
                // Uses the time computed before the call, because the event itself may have
                // changed or gone since.
                if (t <= to)
                    break;
            }
        }
    }
}

void AnimationClip::PackRotationCurves(std::vector<CompressedAnimationCurve>& packed)
{
    packed.clear();
    packed.resize(m_RotationCurves.size());
    // One message per pass is enough, however many curves begin before zero.
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        // Looks at the first key alone, with a small tolerance for rounding. The curve is packed
        // all the same.
        if (!reported && curve.curve.GetKeyCount() > 0 && curve.curve.GetKey(0).time < -0.00001f)
        {
            LogFormat(kLogModeLog, GetInstanceID(),
                      "Animation Clip %s contains negative time keys. This may cause your animation to look wrong, "
                      "as negative time keys are not supported in compressed animation clips!",
                      GetName());
            reported = true;
        }
        CompressQuaternionCurve(packed[i], curve);
    }
}

void AnimationClip::UnpackRotationCurves(const std::vector<CompressedAnimationCurve>& packed)
{
    m_RotationCurves.clear();
    // One slot per record, so curve i stays curve i even when a record in between cannot be
    // expanded.
    m_RotationCurves.resize(packed.size());
    for (size_t i = 0; i < packed.size(); ++i)
    {
        // A record that does not hold its values expands to a curve without
        // keys under its path, so that the curves keep their places.
        if (!DecompressQuaternionCurve(packed[i], m_RotationCurves[i]))
            m_RotationCurves[i].path.assign(packed[i].m_Path.c_str());
    }
}

void AnimationClip::CheckReadMuscleClip(bool readFailed)
{
    if (m_MuscleClip == nullptr)
        return;
    // After a failed read the blob may be incomplete, so it is reported at once and not walked by
    // the validation.
    const char* problem = readFailed ? "the stored data ends early or holds impossible counts"
                                     : motari::animation::ValidateMuscleClip(*m_MuscleClip);
    if (problem == nullptr)
        return;
    LogFormat(kLogModeWarning, GetInstanceID(), "Animation clip '%s' has a corrupt muscle clip, which was dropped: %s.",
              GetName(), problem);
    // From here on the clip answers its queries as one without a blob: duration and speeds are 0
    // and it does not loop.
    ReleaseMuscleClip();
}

void AnimationClip::BuildGenericBindingsFromMuscleClip()
{
    if (m_MuscleClip == nullptr)
        return;
    const motari::animation::Clip* clip = m_MuscleClip->m_Clip.Get();
    const motari::animation::ValueArrayConstant* values = clip != nullptr ? clip->m_Binding.Get() : nullptr;
    if (values == nullptr || values->m_ValueArray.size == 0)
        return;
    using motari::animation::GetGraphValueNameHash;
    const uint32_t kPosition = GetGraphValueNameHash(motari::animation::kGraphValuePositionX);
    const uint32_t kRotation = GetGraphValueNameHash(motari::animation::kGraphValueQuaternionX);
    const uint32_t kScale = GetGraphValueNameHash(motari::animation::kGraphValueScaleX);
    const uint32_t count = values->m_ValueArray.size;
    // One binding covers a whole run of table entries. Position, quaternion and a single value
    // take 3 + 4 + 1 = 8 entries, so i goes 0, 3, 7, 8 and three bindings result.
    for (uint32_t i = 0; i < count;)
    {
        const motari::animation::ValueConstant& value = values->m_ValueArray[i];
        GenericBinding binding;
        // Only the type of a run's first component is compared, so each run has to be complete and
        // begin with X; the step below skips the rest.
        if (value.m_TypeID == kPosition || value.m_TypeID == kRotation || value.m_TypeID == kScale)
        {
            binding.path = value.m_ID;
            binding.classID = CLASS_Transform;
            binding.attribute = value.m_TypeID == kPosition ? 1 : value.m_TypeID == kRotation ? 2 : 3;
            i += value.m_TypeID == kRotation ? 4 : 3;
        }
        else
        {
            // For other values the id is taken as the attribute hash, and the path keeps its
            // default.
            binding.attribute = value.m_ID;
            binding.classID = CLASS_Animator;
            i += 1;
        }
        m_ClipBindingConstant.genericBindings.push_back(binding);
    }
}

void AnimationClip::RenameMotionCurvesToRoot()
{
    for (FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID != CLASS_Animator)
            continue;
        for (int32_t i = 0; i < 7; ++i)
        {
            if (std::strcmp(curve.attribute.c_str(), kMotionCurveNames[i]) == 0)
            {
                // The shared index keeps the component: "MotionT.y" is entry 1 and becomes
                // "RootT.y".
                curve.attribute.assign(kRootCurveNames[i]);
                break;
            }
        }
    }
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    constexpr bool kTreeRead = std::is_same_v<TransferFunction, TypeTreeReadTransfer>;

    // The order of the calls from here on is the stored layout. The compression flag also has to
    // be read before the rotation curves, because it selects their form.
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", kSettingMetaFlags);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kSettingMetaFlags);
    transfer.Align();

    // Rotation curves: uncompressed in memory, either form on disk.
    const bool packedLeftOut = m_Compressed && (transfer.GetFlags() & kCollectUnusedAssetsWalk) != 0;
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Rotation curves hold no references.
    }
    else if constexpr (TransferFunction::IsReading())
    {
        if (!m_Compressed)
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kCurveArrayMetaFlags);
            // Both arrays belong to the layout whichever is in use, so the unused one is read into
            // a temporary to reach the next field.
            std::vector<CompressedAnimationCurve> dropped;
            transfer.Transfer(dropped, "m_CompressedRotationCurves", kCurveArrayMetaFlags);
        }
        else
        {
            QuaternionCurves dropped;
            transfer.Transfer(dropped, "m_RotationCurves", kCurveArrayMetaFlags);
            if (!packedLeftOut)
            {
                std::vector<CompressedAnimationCurve> packed;
                transfer.Transfer(packed, "m_CompressedRotationCurves", kCurveArrayMetaFlags);
                bool stored = true;
                // A type-tree read may find no such field. The curves in memory are then left
                // alone, where unpacking an empty list would clear them.
                if constexpr (kTreeRead)
                    stored = transfer.DidReadLastField();
                if (stored)
                    UnpackRotationCurves(packed);
            }
        }
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        std::vector<CompressedAnimationCurve> packed;
        if (!m_Compressed)
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kCurveArrayMetaFlags);
            transfer.Transfer(packed, "m_CompressedRotationCurves", kCurveArrayMetaFlags);
        }
        else
        {
            // An empty array fills the place of the uncompressed curves, so a reader meets the
            // same fields in both forms.
            QuaternionCurves none;
            transfer.Transfer(none, "m_RotationCurves", kCurveArrayMetaFlags);
            if (!packedLeftOut)
            {
                // Packing happens for the write alone; the curves in memory stay uncompressed.
                PackRotationCurves(packed);
                transfer.Transfer(packed, "m_CompressedRotationCurves", kCurveArrayMetaFlags);
            }
        }
    }
    else
    {
        // The remaining transfers get empty arrays: they see the fields and their types but no
        // rotation curve data.
        QuaternionCurves shape;
        transfer.Transfer(shape, "m_RotationCurves", kCurveArrayMetaFlags);
        if (!packedLeftOut)
        {
            std::vector<CompressedAnimationCurve> packedShape;
            transfer.Transfer(packedShape, "m_CompressedRotationCurves", kCurveArrayMetaFlags);
        }
    }

    transfer.Transfer(m_EulerCurves, "m_EulerCurves", kCurveArrayMetaFlags);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kCurveArrayMetaFlags);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kCurveArrayMetaFlags);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kCurveArrayMetaFlags);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kCurveArrayMetaFlags);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    ClipBoundsField bounds{&m_Bounds};
    transfer.Transfer(bounds, "m_Bounds");

    if constexpr (kTreeRead)
    {
        // Needs the float curves read above, since the test and the renaming both go through them.
        // A clip with muscle curves keeps its motion names.
        if (transfer.IsVersionSmallerOrEqual(4) && !DrivesHumanoid())
            RenameMotionCurvesToRoot();
    }

    motari::animation::TransferMuscleClipBlob(m_MuscleClip, m_MuscleClipSize, transfer, m_BlobAllocator);
    // Comes before the bindings, so that a corrupt blob is already dropped when the fallback for
    // old data walks the blob's value table.
    if constexpr (TransferFunction::IsReading())
        CheckReadMuscleClip(transfer.HasFailed());

    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    if constexpr (kTreeRead)
    {
        // Old data without stored bindings: they follow from the blob's
        // value table. Stored bindings stand alone (the curve index space
        // they follow has room for no more).
        if (!transfer.DidReadLastField())
            BuildGenericBindingsFromMuscleClip();
    }

    transfer.Transfer(m_Events, "m_Events", kCurveArrayMetaFlags);

    if constexpr (kTreeRead)
    {
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            // Replaces the flag read at the start: in data up to version 5 the type decides, and 1
            // means legacy. The initial 1 stands when the field is absent, so such a clip becomes
            // legacy.
            int32_t animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = animationType == 1;
        }
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)
