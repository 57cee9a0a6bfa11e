// Motion (class 207, abstract): an asset animators and animator controllers
// play; it tells its users "OnDidModifyMotion" when it changes and
// "OnDidDeleteMotion" when it goes away.
//
// AnimationClip (class 74): keyed curves of transforms, float properties and
// object references, the compiled muscle clip (MuscleClip.h) in its own
// chained allocator, the binding constant of that blob's curves, and the
// clip's events.
//
// Stored layout, "Base" of type "AnimationClip", version 6: m_Name,
// m_Legacy, m_Compressed, m_UseHighQualityCurve (bytes), align,
// m_RotationCurves, m_CompressedRotationCurves (left out when compressed
// and the transfer carries kCollectUnusedAssetsWalk), m_EulerCurves,
// m_PositionCurves, m_ScaleCurves, m_FloatCurves, m_PPtrCurves,
// m_SampleRate, m_WrapMode, m_Bounds, m_MuscleClipSize, m_MuscleClip,
// m_ClipBindingConstant, m_Events. Rotation curves live uncompressed in
// memory: a compressed clip writes an empty m_RotationCurves and the packed
// curves, and expands the packed ones when read.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Clips/AnimationEvent.h"
#include "Runtime/Animation/Clips/ChainedAllocator.h"
#include "Runtime/Animation/Clips/ClipBindingConstant.h"
#include "Runtime/Animation/Clips/ClipCurveRecords.h"
#include "Runtime/Animation/Clips/MutualLinkArray.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

namespace motari
{
namespace animation
{
struct ClipMuscleConstant;
}
}  // namespace motari

// A record that depends on a clip (kept by code that caches clip data);
// the clip detaches every one at its clean-up.
struct AnimationClipDependent;
typedef IntrusiveListNode<AnimationClipDependent> AnimationClipDependentNode;

// The option bit the unused-asset collector's reference walk sets: a
// compressed clip then leaves out its packed rotation curves.
enum : uint32_t
{
    kCollectUnusedAssetsWalk = 1u << 25,
};

class Motion : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(Motion, NamedObject, CLASS_Motion)

public:
    Motion(MemoryLabel label, ObjectCreationMode mode);
    ~Motion() override;

    // Unlinks every user.
    void WillUnregister() override;

    virtual float MuscleClipDuration() const = 0;
    virtual float MeanAngularSpeed() const = 0;
    virtual Vector3f MeanVelocity() const = 0;
    virtual float EffectiveSpeed() const = 0;
    virtual bool DrivesHumanoid() const = 0;
    virtual bool LoopsTime() const = 0;
    virtual bool IsLegacyClip() const = 0;
    // Links a user's array with this motion's (one link appended to each).
    virtual void LinkUser(MutualLinkArray& userLinks);

    MutualLinkArray& GetUserLinks() { return m_UserLinks; }

    static void RegisterClass();

protected:
    MutualLinkArray m_UserLinks;
};

class AnimationClip : public Motion
{
    QUARN_DECLARE_OBJECT_CLASS(AnimationClip, Motion, CLASS_AnimationClip)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<PPtrCurve> PPtrCurves;
    typedef std::vector<AnimationEvent> Events;

    enum : uint32_t
    {
        kBlobBlockSize = 4096,
        // Meta flags of the stored fields.
        kCurveArrayMetaFlags = 0x1,
        kSettingMetaFlags = 0x10,
    };

    AnimationClip(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;

    // Tells every user "OnDidModifyMotion" and empties the time range cache.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    // Tells every user "OnDidModifyMotion" when the name changes.
    void SetName(const char* name) override;
    // Detaches the dependents, tells every user "OnDidDeleteMotion", then
    // unlinks them.
    void WillUnregister() override;

    float MuscleClipDuration() const override;
    float MeanAngularSpeed() const override;
    Vector3f MeanVelocity() const override;
    float EffectiveSpeed() const override;
    bool DrivesHumanoid() const override;
    bool LoopsTime() const override;
    bool IsLegacyClip() const override { return m_Legacy; }
    // A new array (label DynamicArray) with the clip's own instance ID.
    virtual dynamic_array<InstanceID> ListClips() const;

    // The span of the curves and events, cached; (0, 1) when there is none.
    void TimeRange(float& start, float& stop);
    // The muscle clip's duration, or for legacy clips and clips without a
    // blob the stop of TimeRange.
    float ClipLength();
    // The blob when it is set and its stored size is not 0.
    const motari::animation::ClipMuscleConstant* ValidMuscleClip() const;

    // Fires the events in the played interval through the installed event
    // dispatcher (AnimationEvent.h).
    void DispatchEventsBetween(Object* animator, AnimatorStateInfo* stateInfo, AnimatorClipInfo* clipInfo,
                               bool reverse, float from, float to);

    void PackRotationCurves(std::vector<CompressedAnimationCurve>& packed);
    void UnpackRotationCurves(const std::vector<CompressedAnimationCurve>& packed);

    // Adopts a blob built in GetBlobAllocator (tests and tools); size as
    // the stored size.
    void SetMuscleClip(motari::animation::ClipMuscleConstant* blob, uint32_t size);
    motari::memory::ChainedAllocator& GetBlobAllocator() { return m_BlobAllocator; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }

    // Settings and curves, as stored.
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_EulerCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy = false;
    AnimationClipBindingConstant m_ClipBindingConstant;
    AABB m_Bounds;

    AnimationClipDependentNode& GetDependents() { return m_Dependents; }
    // Empties the time range cache (the next TimeRange computes it).
    void InvalidateTimeRange();

    static void RegisterClass();

private:
    // Reading kinds: the blob is dropped (with a warning naming the clip)
    // when the read failed or its indexes do not fit its curves.
    void CheckReadMuscleClip(bool readFailed);
    void ReleaseMuscleClip();
    // Appends the bindings the blob's value table describes.
    void BuildGenericBindingsFromMuscleClip();
    // Old stored data: motion curves of generic clips become root curves.
    void RenameMotionCurvesToRoot();

    motari::memory::ChainedAllocator m_BlobAllocator;
    AnimationClipDependentNode m_Dependents;
    motari::animation::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    float m_TimeRangeStart = 0.0f;
    float m_TimeRangeStop = 0.0f;
};

// The animator's lookup from the name hash of an animated value to its
// index among the 155 values (-1 when unknown). The animator installs its
// table; until then the clips know the motion and root components and the
// muscle names.
typedef int32_t (*AnimatedValueIndexLookup)(uint32_t nameHash);
AnimatedValueIndexLookup SetAnimatedValueIndexLookup(AnimatedValueIndexLookup lookup);
AnimatedValueIndexLookup GetAnimatedValueIndexLookup();
int32_t LookupAnimatedValueIndex(uint32_t nameHash);
// CRC-32 of a name, the hash the animator keys its value names by.
uint32_t AnimatedValueNameHash(const char* name);
