// The muscle clip: the compiled form of an animation clip that the animator
// samples. One ClipMuscleConstant and every record it reaches live in one
// relocatable region of the clip's chained allocator, linked by self-relative
// pointers, so the region can be moved or copied as bytes.
//
// Stored form (every transfer function): the depth-first leaves of the
// records in declaration order, each float/int/unsigned int 4 bytes, bools 1
// byte, every array an SInt32 count and its elements; an OffsetPtr adds
// nothing of its own (its pointee stands in its place); the one alignment is
// after the ten bools. Fixed arrays are written with their capacity as count
// and read clamped to it. ClipMuscleConstant is version 2; version 1 data
// reads m_LoopTime from m_LoopBlend.
//
// A stored blob is untrusted: counts are checked against the bytes left
// before anything is allocated, and ValidateMuscleClip checks the indexes
// that point into the curve space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Animation/Clips/ChainedAllocator.h"

namespace motari
{
namespace math
{
// One four-lane SIMD value each; a float3's fourth lane is never stored.
struct alignas(16) float3
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};
struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};
struct xform
{
    float3 t;
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float3 s{1.0f, 1.0f, 1.0f, 0.0f};
};
}  // namespace math

// A signed 64-bit distance from the field's own address to the target; 0 is
// null. Not copyable: a copy would point elsewhere.
template<class T>
class OffsetPtr
{
public:
    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + static_cast<intptr_t>(m_Offset));
    }
    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0
                                     : static_cast<int64_t>(reinterpret_cast<intptr_t>(target) -
                                                            reinterpret_cast<intptr_t>(this));
    }
    bool IsNull() const { return m_Offset == 0; }
    T* operator->() const { return Get(); }
    int64_t GetOffset() const { return m_Offset; }

private:
    int64_t m_Offset = 0;
};

// A count and the OffsetPtr to that many contiguous elements; 0 goes with
// null.
template<class T>
struct BlobArray
{
    uint32_t size = 0;
    OffsetPtr<T> data;

    T* begin() const { return data.Get(); }
    T* end() const { return data.Get() + size; }
    T& operator[](size_t i) const { return data.Get()[i]; }
};

namespace animation
{
enum : int32_t
{
    kGoalCount = 4,
    kHandDoFCount = 20,
    kBodyDoFCount = 52,
    kTDoFCount = 7,
    kIndexArraySlots = 155,
    kMuscleNameCount = kBodyDoFCount + 2 * kHandDoFCount,  // 92
    kHumanBoneCount = 24,
    kFingerBoneCount = 15,
    kBoneNameCount = kHumanBoneCount + 2 * kFingerBoneCount,  // 54
    // The m_Type of a ValueConstant that a reader creates.
    kDefaultValueType = 10,
};

struct HumanGoal
{
    math::xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    math::float3 m_HintT;
    float m_HintWeightT = 0.0f;
};

struct HandPose
{
    math::xform m_GrabX;
    float m_DoFArray[kHandDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;
};

struct HumanPose
{
    math::xform m_RootX;
    math::float3 m_LookAtPosition;
    math::float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kBodyDoFCount] = {};
    math::float3 m_TDoFArray[kTDoFCount];
};

struct StreamedClip
{
    BlobArray<uint32_t> data;
    uint32_t curveCount = 0;
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    BlobArray<float> m_SampleArray;
};

struct ConstantClip
{
    BlobArray<float> data;
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = kDefaultValueType;
    uint32_t m_Index = 0;
};

struct ValueArrayConstant
{
    BlobArray<ValueConstant> m_ValueArray;
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    // Streamed, dense and constant curves, in 64 bits.
    uint64_t CurveCount() const
    {
        return static_cast<uint64_t>(m_StreamedClip.curveCount) + m_DenseClip.m_CurveCount + m_ConstantClip.data.size;
    }
};

struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;
};

struct ClipMuscleConstant
{
    ClipMuscleConstant();
    ClipMuscleConstant(const ClipMuscleConstant&) = delete;
    ClipMuscleConstant& operator=(const ClipMuscleConstant&) = delete;

    HumanPose m_DeltaPose;
    math::xform m_StartX;
    math::xform m_LeftFootStartX;
    math::xform m_RightFootStartX;
    math::float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    int32_t m_IndexArray[kIndexArraySlots];
    BlobArray<ValueDelta> m_ValueArrayDelta;
    BlobArray<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    // The record's transfer; allocator gives the storage of everything a
    // reader (or a writer meeting a null pointer) creates. Instantiated for
    // the six transfer functions.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer, memory::Allocator& allocator);
};

// The clip's pair of fields "m_MuscleClipSize" and "m_MuscleClip": the size
// as stored, then the record. A clip without a record gets a default one in
// allocator (after reserving the stored size for it, so that the blob comes
// from one block). The type-tree builder describes a default record and
// allocates nothing.
template<class TransferFunction>
void TransferMuscleClipBlob(ClipMuscleConstant*& blob, uint32_t& blobSize, TransferFunction& transfer,
                            memory::ChainedAllocator& allocator);

// Null when the blob's indexes fit its curve space; else what is wrong.
const char* ValidateMuscleClip(const ClipMuscleConstant& blob);

// The value of an m_IndexArray slot without a curve: 1 for the w of a
// rotation (slots 6, 13, 20, 27, 34, 41), else 0.
float DefaultSlotValue(int32_t slot);

// The humanoid vocabulary: the 92 muscle names (body, left hand, right
// hand) and the 54 bone names (body, left fingers, right fingers). Built by
// the animator's class start-up and freed at its shut-down; null (and 0)
// while not built.
void BuildHumanNameLists();
// The i-th muscle name (0-91), also while the lists are not built.
std::string MuscleName(int32_t i);
void FreeHumanNameLists();
const char* const* GetMuscleNames(size_t& count);
const char* const* GetBoneNames(size_t& count);
}  // namespace animation
}  // namespace motari
