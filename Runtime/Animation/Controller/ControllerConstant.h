// The controller blob: an animator controller's compiled layers, state
// machines, transitions, blend trees and value layout, as one tree of plain
// records linked by self-relative pointers (OffsetPtr) and counted arrays
// (BlobArray), all inside the controller's chained allocator. The reader
// builds it; afterwards it is read-only and evaluation jobs walk it.
//
// The default member values are those a record has when the reader creates
// it before reading it (a field missing from an older stored layout keeps
// it).
//
// Stored form (every transfer function): each record's fields in
// declaration order; uint32, int32 and float 4 bytes, bool 1 byte; a
// BlobArray a uint32 count then the elements (for arrays of pointers, the
// pointed-to records); a single OffsetPtr the fields of its target (a stream
// never holds an offset). The stream is aligned to 4 bytes after
// m_SyncedLayerAffectsTiming, the state's m_Mirror, m_HasFixedDuration,
// m_CanTransitionToSelf, m_IsEntry, m_NormalizedBlendValues, the node's
// m_Mirror, and the bool values (after their elements and after the field).
//
// The transfers take the blob allocator from the transfer's user data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Clips/ChainedAllocator.h"
#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Core/Math/Vector2.h"

namespace motari
{
namespace animation
{
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;
};

struct SkeletonMask
{
    BlobArray<SkeletonMaskElement> m_Data;
};

struct ConditionConstant
{
    uint32_t m_ConditionMode = 1;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;
};

struct TransitionConstant
{
    BlobArray<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = 0;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;
};

struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    BlobArray<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
};

struct SelectorStateConstant
{
    BlobArray<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;
};

struct Blend1dDataConstant
{
    BlobArray<float> m_ChildThresholdArray;
};

struct MotionNeighborList
{
    BlobArray<uint32_t> m_NeighborArray;
};

struct Blend2dDataConstant
{
    BlobArray<Vector2f> m_ChildPositionArray;
    BlobArray<float> m_ChildMagnitudeArray;
    BlobArray<Vector2f> m_ChildPairVectorArray;
    BlobArray<float> m_ChildPairAvgMagInvArray;
    BlobArray<MotionNeighborList> m_ChildNeighborListArray;
};

struct BlendDirectDataConstant
{
    BlobArray<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = 0;
    uint32_t m_BlendEventID = 0xFFFFFFFFu;
    uint32_t m_BlendEventYID = 0xFFFFFFFFu;
    BlobArray<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = 0xFFFFFFFFu;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
};

struct BlendTreeConstant
{
    BlobArray<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
};

struct StateConstant
{
    BlobArray<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    BlobArray<int32_t> m_BlendTreeConstantIndexArray;
    BlobArray<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;
};

// Destinations below this value index the state array; selector
// destinations are this value plus the selector's index.
enum : uint32_t
{
    kSelectorStateEncoding = 30000,
};

struct StateMachineConstant
{
    BlobArray<OffsetPtr<StateConstant>> m_StateConstantArray;
    BlobArray<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    BlobArray<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
};

// Typed values (their operations are in ValueArray.h): bools
// (and triggers), ints, floats, positions, quaternions and scales. A
// position or scale is a float3 whose fourth lane is 0.
struct ValueArray
{
    BlobArray<bool> m_BoolValues;
    BlobArray<int32_t> m_IntValues;
    BlobArray<float> m_FloatValues;
    BlobArray<math::float3> m_PositionValues;
    BlobArray<math::float4> m_QuaternionValues;
    BlobArray<math::float3> m_ScaleValues;
};

struct ControllerConstant
{
    // The count is the layer count.
    BlobArray<OffsetPtr<LayerConstant>> m_LayerArray;
    BlobArray<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
};

// The pair of fields "m_ControllerSize" and "m_Controller" for every transfer
// function. With no root yet, the stored size is reserved in allocator (a
// size above 8 times the bytes left in the stream reserves nothing) and a
// zeroed root is created, in reads and the write alike; the type-tree
// builder describes a temporary zeroed root. Installs allocator as the
// transfer's user data (and leaves it there).
template<class TransferFunction>
void TransferControllerBlob(ControllerConstant*& root, uint32_t& controllerSize, TransferFunction& transfer,
                            memory::ChainedAllocator& allocator);

// Null when every index the evaluators follow lies inside the blob (state
// and selector destinations, default states, layer state machine and motion
// set indexes, clip IDs below clipCount, blend child indexes, value
// indexes); else what is wrong. Every pointer the evaluators follow must be
// set, as a binary read leaves them.
const char* ValidateControllerConstant(const ControllerConstant& controller, uint32_t clipCount);

// Releases a one-layer, one-state-machine, one-state controller constant
// built record by record in allocator (nothing for null).
void ReleaseSingleStateControllerConstant(ControllerConstant* controller, memory::Allocator& allocator);

// Registers the older stored field names of the blob's records.
void RegisterControllerBlobNameConversions();
}  // namespace animation
}  // namespace motari
