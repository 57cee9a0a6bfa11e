/*
 * Moves an animator controller between memory, where records are linked by OffsetPtr and
 * BlobArray, and a serialized stream. TransferControllerBlob enters at the root, SerializeTraits
 * sends each nested record to its TransferControllerRecord overload, and missing pointer targets
 * are created as they are reached. One routine per record serves the different transfer types, so
 * its order of calls is the stored order and must not change. The allocator travels as the
 * transfer's user data and has to be set before the first record. Only the tree-guided reader
 * handles older layouts.
 */
#include "Runtime/Animation/Controller/ControllerConstant.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Animation/Clips/BlobSerializeTraits.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace motari;
using namespace motari::animation;

namespace motari
{
namespace animation
{
// Found only in state constants stored before version 3: the clip IDs of a
// state's blend-tree leaves, read into a temporary to remap m_ClipID.
struct LeafInfoConstant
{
    BlobArray<uint32_t> m_IDArray;
    // Added to a position in m_IDArray to give the leaf's new m_ClipID.
    uint32_t m_IndexOffset = 0;
};
}  // namespace animation
}  // namespace motari

namespace
{
// True for both byte orders of the plain binary reader, which take the checked path in
// TransferControllerArray. The tree-guided reader is not included because it sees arrays as
// containers.
template<class TransferFunction>
constexpr bool IsControllerBinaryReader()
{
    return std::is_same_v<TransferFunction, BinaryReadTransfer> ||
           std::is_same_v<TransferFunction, SwappedBinaryReadTransfer>;
}

template<class TransferFunction>
memory::Allocator& ControllerAllocator(TransferFunction& transfer)
{
    // Requires that TransferControllerBlob has already stored the allocator in the transfer; the
    // reference returned is used for records and array storage alike.
    return *static_cast<memory::Allocator*>(transfer.GetUserData());
}

// Alignment of a record the reader creates.
template<class T>
constexpr size_t ControllerRecordAlignment()
{
    return std::is_same_v<T, ConditionConstant> ? 4 : 8;
}

// Alignment of array storage.
template<class E>
constexpr size_t ControllerElementAlignment()
{
    // The tests run from top to bottom. The pointer test asks for both size and alignment of 8, so
    // an 8-byte element that is only 4-aligned falls through to 4.
    if constexpr (std::is_same_v<E, bool>)
        return 1;
    else if constexpr (std::is_same_v<E, math::float3> || std::is_same_v<E, math::float4>)
        return 16;
    else if constexpr (std::is_same_v<E, MotionNeighborList> || std::is_same_v<E, LeafInfoConstant>)
        return 8;
    else if constexpr (sizeof(E) == 8 && alignof(E) == 8)
        return 8;  // OffsetPtr
    else
        return 4;
}

// The fewest stream bytes one stored record or element takes: a stored
// count is checked against the bytes left with it before anything is
// allocated.
template<class E>
constexpr size_t ControllerStoredBytes();

// Gives the target type of an OffsetPtr and void for anything else, which is how
// ControllerStoredBytes tells pointer elements from plain ones.
template<class T>
struct ControllerPointee
{
    typedef void type;
};
template<class T>
struct ControllerPointee<OffsetPtr<T>>
{
    typedef T type;
};

// A minimum counts each nested array as its 4-byte count alone. A transition has 4 for the
// condition count, 16 for four IDs, 12 for three times, 4 for two padded flags, 4 for the
// interruption source and 4 for two more padded flags: 44. Raising a number above the true minimum
// would refuse valid data, so it must follow any change to the record routines.
template<class E>
constexpr size_t ControllerStoredBytes()
{
    // A pointer element takes the size of its target, because the target is stored in place. A
    // blend tree node has 12 for its type and event IDs, 4 for the child count, 4, 20 and 8 for
    // the three blend blocks, 12 for clip, duration and offset and 4 for the padded mirror flag:
    // 64. Records that consist of one array end in the last branch, with 4 for its count.
    if constexpr (std::is_same_v<E, bool>)
        return 1;
    else if constexpr (std::is_same_v<E, math::float3>)
        return 12;
    else if constexpr (std::is_same_v<E, math::float4> || std::is_same_v<E, ValueConstant> ||
                       std::is_same_v<E, ConditionConstant>)
        return 16;
    else if constexpr (std::is_same_v<E, Vector2f> || std::is_same_v<E, SkeletonMaskElement> ||
                       std::is_same_v<E, LeafInfoConstant> || std::is_same_v<E, SelectorTransitionConstant>)
        return 8;
    else if constexpr (std::is_same_v<E, TransitionConstant>)
        return 44;
    else if constexpr (std::is_same_v<E, SelectorStateConstant>)
        return 12;
    else if constexpr (std::is_same_v<E, StateConstant>)
        return 52;
    else if constexpr (std::is_same_v<E, BlendTreeNodeConstant>)
        return 64;
    else if constexpr (std::is_same_v<E, StateMachineConstant>)
        return 20;
    else if constexpr (std::is_same_v<E, LayerConstant>)
        return 40;
    else if constexpr (!std::is_void_v<typename ControllerPointee<E>::type>)
        return ControllerStoredBytes<typename ControllerPointee<E>::type>();
    else
        return 4;
}

// A record from the allocator with the defaults a reader gives it.
template<class T>
T* CreateControllerRecord(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), ControllerRecordAlignment<T>());
    if (memory == nullptr)
        return nullptr;
    // Zeroing has to come before construction, since the other order would wipe the nonzero
    // defaults the constructor sets.
    std::memset(memory, 0, sizeof(T));
    return new (memory) T();
}

// Fresh zeroed storage of count elements (a new ValueConstant has m_Type
// 10); the old storage stays in the allocator. False when the memory could
// not be had (the array is then empty).
template<class E>
bool ReplaceControllerStorage(BlobArray<E>& array, size_t count, memory::Allocator& allocator)
{
    // The array is emptied first, so a refused allocation leaves it empty instead of pointing at
    // old elements with an outdated size.
    array.size = 0;
    array.data.Set(nullptr);
    if (count == 0)
        return true;
    void* memory = allocator.Allocate(count * sizeof(E), ControllerElementAlignment<E>());
    if (memory == nullptr)
        return false;
    std::memset(memory, 0, count * sizeof(E));
    E* elements = static_cast<E*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (elements + i) E();
    array.size = static_cast<uint32_t>(count);
    array.data.Set(elements);
    return true;
}

// A blob array seen as a container by the tree-guided transfers; resizing
// replaces its storage.
template<class E>
struct BlobArrayContainer
{
    typedef E value_type;
    BlobArray<E>* array;
    memory::Allocator* allocator;

    size_t size() const { return array->size; }
    E* data() { return array->data.Get(); }
    E* begin() { return array->data.Get(); }
    E* end() { return array->data.Get() + array->size; }
    E& operator[](size_t i) { return array->data.Get()[i]; }
    // Earlier elements are not carried over: going from 3 to 5 gives five fresh default elements.
    void resize(size_t count) { ReplaceControllerStorage(*array, count, *allocator); }
};

// A type belongs here only if its memory layout equals its stored bytes, because the block read
// takes count * sizeof(E) bytes at once. math::float3 is not listed, so it is read element by
// element.
template<class E>
constexpr bool IsControllerBlockReadable()
{
    return std::is_same_v<E, uint32_t> || std::is_same_v<E, int32_t> || std::is_same_v<E, float> ||
           std::is_same_v<E, bool> || std::is_same_v<E, Vector2f> || std::is_same_v<E, math::float4> ||
           std::is_same_v<E, ValueConstant>;
}
}  // namespace

template<class E>
struct SerializeTraits<BlobArrayContainer<E>> : SerializeTraitsContainer<BlobArrayContainer<E>>
{
};

// A single pointer: "OffsetPtr" holding "data". Every transfer but the
// type-tree builder creates a missing target (with its defaults) before
// transferring it, so a writer never meets a null pointer and a reader
// fills what it creates; the builder describes a temporary default record.
template<class T>
struct SerializeTraits<OffsetPtr<T>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsString = false;
    static constexpr bool kIsContainer = false;
    static constexpr bool kMightContainPPtr = false;
    static const char* GetTypeString() { return "OffsetPtr"; }

    template<class TransferFunction>
    static void Transfer(OffsetPtr<T>& pointer, TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
        {
            T shape;
            transfer.Transfer(shape, "data");
        }
        else
        {
            // A target that is already there is kept and transferred in place. Writing can
            // therefore change the controller in memory: a null m_Blend1dData gains an empty
            // record, which is then stored as a threshold count of 0.
            if (pointer.IsNull())
                pointer.Set(CreateControllerRecord<T>(ControllerAllocator(transfer)));
            if (!pointer.IsNull())
                transfer.Transfer(*pointer.Get(), "data");
            else
            {
                // No memory for the record: the stream is still walked
                // through a record on the stack.
                T local;
                // Skipping the record would leave its bytes unread, and the next field would be
                // read from the wrong position.
                transfer.Transfer(local, "data");
            }
        }
    }
};

namespace motari
{
namespace animation
{
// Declared ahead because the record routines call it, while its definition transfers elements
// through the SerializeTraits specializations, which in turn call the record routines.
template<class TransferFunction, class E>
void TransferControllerArray(TransferFunction& transfer, BlobArray<E>& array, const char* name);

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, HumanPoseMask& record)
{
    transfer.Transfer(record.word0, "word0");
    transfer.Transfer(record.word1, "word1");
    transfer.Transfer(record.word2, "word2");
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, SkeletonMaskElement& record)
{
    transfer.Transfer(record.m_PathHash, "m_PathHash");
    transfer.Transfer(record.m_Weight, "m_Weight");
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, SkeletonMask& record)
{
    TransferControllerArray(transfer, record.m_Data, "m_Data");
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, ConditionConstant& record)
{
    transfer.Transfer(record.m_ConditionMode, "m_ConditionMode");
    transfer.Transfer(record.m_EventID, "m_EventID");
    transfer.Transfer(record.m_EventThreshold, "m_EventThreshold");
    transfer.Transfer(record.m_ExitTime, "m_ExitTime");
}

// Conditions lead the record. The flags form two groups with an integer field between them, and
// each group is padded on its own.
template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, TransitionConstant& record)
{
    TransferControllerArray(transfer, record.m_ConditionConstantArray, "m_ConditionConstantArray");
    transfer.Transfer(record.m_DestinationState, "m_DestinationState");
    transfer.Transfer(record.m_FullPathID, "m_FullPathID");
    transfer.Transfer(record.m_ID, "m_ID");
    transfer.Transfer(record.m_UserID, "m_UserID");
    transfer.Transfer(record.m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(record.m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(record.m_ExitTime, "m_ExitTime");
    transfer.Transfer(record.m_HasExitTime, "m_HasExitTime");
    transfer.Transfer(record.m_HasFixedDuration, "m_HasFixedDuration");
    // Two one-byte flags have just been passed, so this skips to the next 4-byte boundary, where
    // m_InterruptionSource is stored.
    transfer.Align();
    transfer.Transfer(record.m_InterruptionSource, "m_InterruptionSource");
    transfer.Transfer(record.m_OrderedInterruption, "m_OrderedInterruption");
    transfer.Transfer(record.m_CanTransitionToSelf, "m_CanTransitionToSelf");
    transfer.Align();
}

// Unlike in TransitionConstant, the destination comes before the conditions here.
template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, SelectorTransitionConstant& record)
{
    transfer.Transfer(record.m_Destination, "m_Destination");
    TransferControllerArray(transfer, record.m_ConditionConstantArray, "m_ConditionConstantArray");
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, SelectorStateConstant& record)
{
    TransferControllerArray(transfer, record.m_TransitionConstantArray, "m_TransitionConstantArray");
    transfer.Transfer(record.m_FullPathID, "m_FullPathID");
    transfer.Transfer(record.m_IsEntry, "m_IsEntry");
    transfer.Align();
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, Blend1dDataConstant& record)
{
    TransferControllerArray(transfer, record.m_ChildThresholdArray, "m_ChildThresholdArray");
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, MotionNeighborList& record)
{
    TransferControllerArray(transfer, record.m_NeighborArray, "m_NeighborArray");
}

// Each of the five arrays has its own count, so an empty record still stores 20 bytes. The
// neighbour lists are arrays within an array, one nested count per list.
template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, Blend2dDataConstant& record)
{
    TransferControllerArray(transfer, record.m_ChildPositionArray, "m_ChildPositionArray");
    TransferControllerArray(transfer, record.m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
    TransferControllerArray(transfer, record.m_ChildPairVectorArray, "m_ChildPairVectorArray");
    TransferControllerArray(transfer, record.m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
    TransferControllerArray(transfer, record.m_ChildNeighborListArray, "m_ChildNeighborListArray");
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, BlendDirectDataConstant& record)
{
    TransferControllerArray(transfer, record.m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
    transfer.Transfer(record.m_NormalizedBlendValues, "m_NormalizedBlendValues");
    transfer.Align();
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, BlendTreeNodeConstant& record)
{
    // Declares the current layout as version 2, which the test for version 1 at the end of this
    // routine relies on.
    transfer.SetVersion(2);
    transfer.Transfer(record.m_BlendType, "m_BlendType");
    transfer.Transfer(record.m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(record.m_BlendEventYID, "m_BlendEventYID");
    TransferControllerArray(transfer, record.m_ChildIndices, "m_ChildIndices");
    // The three blend blocks are stored for every node, whatever its blend type; a block that is
    // missing when writing is created with defaults first.
    transfer.Transfer(record.m_Blend1dData, "m_Blend1dData");
    transfer.Transfer(record.m_Blend2dData, "m_Blend2dData");
    transfer.Transfer(record.m_BlendDirectData, "m_BlendDirectData");
    transfer.Transfer(record.m_ClipID, "m_ClipID");
    transfer.Transfer(record.m_Duration, "m_Duration");
    transfer.Transfer(record.m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(record.m_Mirror, "m_Mirror");
    transfer.Align();
    // Limited at compile time to the tree-guided reader; the other transfers use the current
    // layout alone and do not need to offer a version test.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        // Version 1 kept the 1D thresholds in the node itself.
        if (transfer.IsOldVersion(1))
        {
            // Version 1 data has no separate block for the thresholds, so the record may still be
            // missing and is created before they are read into it. If that fails, the thresholds
            // are left out.
            if (record.m_Blend1dData.IsNull())
                record.m_Blend1dData.Set(CreateControllerRecord<Blend1dDataConstant>(ControllerAllocator(transfer)));
            if (!record.m_Blend1dData.IsNull())
                TransferControllerArray(transfer, record.m_Blend1dData->m_ChildThresholdArray, "m_ChildThresholdArray");
        }
    }
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, BlendTreeConstant& record)
{
    TransferControllerArray(transfer, record.m_NodeArray, "m_NodeArray");
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, LeafInfoConstant& record)
{
    TransferControllerArray(transfer, record.m_IDArray, "m_IDArray");
    transfer.Transfer(record.m_IndexOffset, "m_IndexOffset");
}

// Leaf infos of an old state: every node's m_ClipID as read becomes the
// leaf's index offset plus its position in the ID list, the last listing
// winning.
void RemapLeafClipIDs(StateConstant& state, const BlobArray<LeafInfoConstant>& leafInfos)
{
    for (uint32_t t = 0; t < state.m_BlendTreeConstantArray.size; ++t)
    {
        BlendTreeConstant* tree = state.m_BlendTreeConstantArray[t].Get();
        // Trees and nodes can be null when their records could not be allocated.
        if (tree == nullptr)
            continue;
        for (uint32_t n = 0; n < tree->m_NodeArray.size; ++n)
        {
            BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
            if (node == nullptr)
                continue;
            // The ID is copied before the search because the loop overwrites m_ClipID, and a
            // rewritten number could match a later list by accident. With ID 10, the list {7, 10}
            // and an offset of 4, the node gets 4 + 1 = 5. An ID found in no list stays as read.
            const uint32_t readID = node->m_ClipID;
            for (uint32_t k = 0; k < leafInfos.size; ++k)
            {
                const LeafInfoConstant& info = leafInfos[k];
                for (uint32_t l = 0; l < info.m_IDArray.size; ++l)
                {
                    if (info.m_IDArray[l] == readID)
                        node->m_ClipID = info.m_IndexOffset + l;
                }
            }
        }
    }
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, StateConstant& record)
{
    // Two older layouts are handled below: version 1 for the cycle offset, and versions 1 and 2
    // for the leaf infos.
    transfer.SetVersion(3);
    TransferControllerArray(transfer, record.m_TransitionConstantArray, "m_TransitionConstantArray");
    // The indices are read before the trees they refer to, so their range can be checked only once
    // the state is complete, as ValidateControllerConstant does.
    TransferControllerArray(transfer, record.m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
    TransferControllerArray(transfer, record.m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    transfer.Transfer(record.m_NameID, "m_NameID");
    transfer.Transfer(record.m_PathID, "m_PathID");
    transfer.Transfer(record.m_FullPathID, "m_FullPathID");
    transfer.Transfer(record.m_TagID, "m_TagID");
    transfer.Transfer(record.m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(record.m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(record.m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(record.m_Speed, "m_Speed");
    transfer.Transfer(record.m_CycleOffset, "m_CycleOffset");
    constexpr bool kTreeRead = std::is_same_v<TransferFunction, TypeTreeReadTransfer>;
    if constexpr (kTreeRead)
    {
        // Runs after the field's transfer, so for a version 1 state whatever was read into the
        // cycle offset is replaced by 0.
        if (transfer.IsVersionSmallerOrEqual(1))
            record.m_CycleOffset = 0.0f;
    }
    transfer.Transfer(record.m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(record.m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(record.m_Loop, "m_Loop");
    transfer.Transfer(record.m_Mirror, "m_Mirror");
    transfer.Align();
    if constexpr (kTreeRead)
    {
        // The leaf infos are read last because the remapping rewrites clip IDs in trees that must
        // already be in memory.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // Only the array header is a local; its elements come from the same allocator as the
            // controller's own arrays.
            BlobArray<LeafInfoConstant> leafInfos;
            TransferControllerArray(transfer, leafInfos, "m_LeafInfoArray");
            RemapLeafClipIDs(record, leafInfos);
        }
    }
}

// Transitions and the default state refer to states by number, so they can be read in any relation
// to the state array and are resolved only when checked.
template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, StateMachineConstant& record)
{
    TransferControllerArray(transfer, record.m_StateConstantArray, "m_StateConstantArray");
    TransferControllerArray(transfer, record.m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray");
    TransferControllerArray(transfer, record.m_SelectorStateConstantArray, "m_SelectorStateConstantArray");
    transfer.Transfer(record.m_DefaultState, "m_DefaultState");
    transfer.Transfer(record.m_MotionSetCount, "m_MotionSetCount");
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, LayerConstant& record)
{
    transfer.Transfer(record.m_StateMachineIndex, "m_StateMachineIndex");
    transfer.Transfer(record.m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
    transfer.Transfer(record.m_BodyMask, "m_BodyMask");
    transfer.Transfer(record.m_SkeletonMask, "m_SkeletonMask");
    transfer.Transfer(record.m_Binding, "m_Binding");
    // The cast is part of the stored field name. Tree-guided reading matches fields by name, so
    // tidying this string would lose the field in existing data.
    transfer.Transfer(record.m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
    transfer.Transfer(record.m_DefaultWeight, "m_DefaultWeight");
    transfer.Transfer(record.m_IKPass, "m_IKPass");
    transfer.Transfer(record.m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
    transfer.Align();
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, ValueArrayConstant& record)
{
    TransferControllerArray(transfer, record.m_ValueArray, "m_ValueArray");
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, ValueArray& record)
{
    // The bools are aligned after their elements and again after the field
    // (which adds nothing).
    TransferControllerArray(transfer, record.m_BoolValues, "m_BoolValues");
    transfer.Align();
    TransferControllerArray(transfer, record.m_IntValues, "m_IntValues");
    TransferControllerArray(transfer, record.m_FloatValues, "m_FloatValues");
    // Positions and scales are math::float3 and go one element at a time, 12 stored bytes each.
    // Quaternions, ints and floats can be copied as a block when the byte order matches.
    TransferControllerArray(transfer, record.m_PositionValues, "m_PositionValues");
    TransferControllerArray(transfer, record.m_QuaternionValues, "m_QuaternionValues");
    TransferControllerArray(transfer, record.m_ScaleValues, "m_ScaleValues");
}

template<class TransferFunction>
void TransferControllerRecord(TransferFunction& transfer, ControllerConstant& record)
{
    // Layers are stored ahead of the state machines they index, so a layer's index cannot be
    // checked while it is being read.
    TransferControllerArray(transfer, record.m_LayerArray, "m_LayerArray");
    TransferControllerArray(transfer, record.m_StateMachineArray, "m_StateMachineArray");
    transfer.Transfer(record.m_Values, "m_Values");
    transfer.Transfer(record.m_DefaultValues, "m_DefaultValues");
}
}  // namespace animation
}  // namespace motari

// The records' type names and their routines.
#define QUARN_CONTROLLER_RECORD(TYPE, NAME)                                                    \
    template<>                                                                                 \
    struct SerializeTraits<TYPE>                                                               \
    {                                                                                          \
        static constexpr bool kIsBasicType = false;                                            \
        static constexpr bool kIsString = false;                                               \
        static constexpr bool kIsContainer = false;                                            \
        static constexpr bool kMightContainPPtr = false;                                       \
        static const char* GetTypeString() { return NAME; }                                    \
        template<class TransferFunction>                                                       \
        static void Transfer(TYPE& data, TransferFunction& transfer)                           \
        {                                                                                      \
            TransferControllerRecord(transfer, data);                                          \
        }                                                                                      \
    };

// These specializations must follow the TransferControllerRecord overloads they call and precede
// the instantiations at the end, which use them. The strings are the type names in the serialized
// layout and also the names under which field renames are registered, so they must stay as they
// are even if a struct is renamed.
QUARN_CONTROLLER_RECORD(HumanPoseMask, "HumanPoseMask")
QUARN_CONTROLLER_RECORD(SkeletonMaskElement, "SkeletonMaskElement")
QUARN_CONTROLLER_RECORD(SkeletonMask, "SkeletonMask")
QUARN_CONTROLLER_RECORD(ConditionConstant, "ConditionConstant")
QUARN_CONTROLLER_RECORD(TransitionConstant, "TransitionConstant")
QUARN_CONTROLLER_RECORD(SelectorTransitionConstant, "SelectorTransitionConstant")
QUARN_CONTROLLER_RECORD(SelectorStateConstant, "SelectorStateConstant")
QUARN_CONTROLLER_RECORD(Blend1dDataConstant, "Blend1dDataConstant")
QUARN_CONTROLLER_RECORD(MotionNeighborList, "MotionNeighborList")
QUARN_CONTROLLER_RECORD(Blend2dDataConstant, "Blend2dDataConstant")
QUARN_CONTROLLER_RECORD(BlendDirectDataConstant, "BlendDirectDataConstant")
QUARN_CONTROLLER_RECORD(BlendTreeNodeConstant, "BlendTreeNodeConstant")
QUARN_CONTROLLER_RECORD(BlendTreeConstant, "BlendTreeConstant")
QUARN_CONTROLLER_RECORD(LeafInfoConstant, "LeafInfoConstant")
QUARN_CONTROLLER_RECORD(StateConstant, "StateConstant")
QUARN_CONTROLLER_RECORD(StateMachineConstant, "StateMachineConstant")
QUARN_CONTROLLER_RECORD(LayerConstant, "LayerConstant")
QUARN_CONTROLLER_RECORD(ValueArrayConstant, "ValueArrayConstant")
QUARN_CONTROLLER_RECORD(ValueArray, "ValueArray")
QUARN_CONTROLLER_RECORD(ControllerConstant, "ControllerConstant")
#undef QUARN_CONTROLLER_RECORD

namespace motari
{
namespace animation
{
// A blob array: a uint32 count and the elements. The binary readers check
// the count against the bytes left before allocating, and copy arrays of
// plain values from an unswapped stream in one block; the tree-guided
// transfers see it as a "vector" container.
template<class TransferFunction, class E>
void TransferControllerArray(TransferFunction& transfer, BlobArray<E>& array, const char* name)
{
    // None of the records here can hold an object reference, as their kMightContainPPtr says, so a
    // remap has nothing to visit.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else if constexpr (IsControllerBinaryReader<TransferFunction>())
    {
        uint32_t count = 0;
        transfer.TransferBasicData(count);
        CachedStreamReader& reader = transfer.GetCachedReader();
        // Emptied before any check, so each early return below leaves an empty array and not the
        // elements of an earlier read.
        array.size = 0;
        array.data.Set(nullptr);
        // ValidateCount takes a signed number, and a count above 2147483647 would turn negative in
        // the cast.
        if (count > 0x7FFFFFFFu)
        {
            reader.ReportCorrupted();
            return;
        }
        // For 100 transitions at least 4400 bytes must remain, so a damaged count is refused
        // before it can cause a huge allocation. A count of 0 also ends here, with the array
        // empty.
        if (!reader.ValidateCount(static_cast<int32_t>(count), ControllerStoredBytes<E>()) || count == 0)
            return;
        // The elements are still unread in the stream at this point, so anything read afterwards
        // would be out of step; marking the stream as failed stops that.
        if (!ReplaceControllerStorage(array, count, ControllerAllocator(transfer)))
        {
            reader.ReportCorrupted();
            return;
        }
        E* elements = array.data.Get();
        if constexpr (IsControllerBlockReadable<E>())
        {
            // Swapping works on single values, so a stream in the other byte order always takes
            // the element loop below.
            if (!transfer.ConvertEndianess())
            {
                transfer.ReadDirect(elements, static_cast<size_t>(count) * sizeof(E));
                // A bool holding a byte other than 0 or 1 is undefined to read, so the values are
                // normalized through a byte pointer: a stored 7 becomes 1.
                if constexpr (std::is_same_v<E, bool>)
                {
                    uint8_t* bytes = reinterpret_cast<uint8_t*>(elements);
                    for (uint32_t i = 0; i < count; ++i)
                        bytes[i] = bytes[i] != 0 ? 1 : 0;
                }
                return;
            }
        }
        // After a failure the remaining elements keep the default state that
        // ReplaceControllerStorage gave them, and size still counts them.
        for (uint32_t i = 0; i < count && !reader.HasFailed(); ++i)
            transfer.Transfer(elements[i], "data");
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        // An empty array is written as its count alone; the loop then never touches the null data
        // pointer. Elements follow without a header of their own, which is why the stored minimum
        // of a pointer element equals that of its target.
        uint32_t count = array.size;
        transfer.TransferBasicData(count);
        E* elements = array.data.Get();
        for (uint32_t i = 0; i < count; ++i)
            transfer.Transfer(elements[i], "data");
    }
    else
    {
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
        {
            // The builder describes one default element; the array is not
            // touched.
            BlobArray<E> none;
            // This container carries no allocator, so it must not be resized.
            BlobArrayContainer<E> empty{&none, nullptr};
            transfer.Transfer(empty, name);
        }
        else
        {
            // Reading replaces the array's storage through resize, with memory from the transfer's
            // allocator, while the elements are visited through begin and end.
            BlobArrayContainer<E> container{&array, &ControllerAllocator(transfer)};
            transfer.Transfer(container, name);
        }
    }
}

// Transfers the stored size and then the controller itself. A root that already exists is filled
// or written in place; a missing one is created and handed back through the reference.
template<class TransferFunction>
void TransferControllerBlob(ControllerConstant*& root, uint32_t& controllerSize, TransferFunction& transfer,
                            memory::ChainedAllocator& allocator)
{
    // The cast to the base class matters: ControllerAllocator turns the untyped pointer back into
    // memory::Allocator*, which is valid only if that exact pointer type was stored.
    transfer.SetUserData(static_cast<memory::Allocator*>(&allocator));
    // The size comes first in the stream, so a read knows it before it takes any memory.
    transfer.Transfer(controllerSize, "m_ControllerSize");
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
    {
        ControllerConstant shape;
        transfer.Transfer(shape, "m_Controller");
    }
    else
    {
        if (root == nullptr)
        {
            // The stored size is a hint from a file: a read reserves it only
            // when the bytes left could describe that much; a write (of a
            // controller whose blob was dropped or never read) gets only a
            // default root and reserves nothing for it.
            if constexpr (TransferFunction::IsReading())
                allocator.ReserveStoredSize(controllerSize, transfer.GetCachedReader().GetBytesLeft());
            // The root is the first record this routine takes from the allocator, so a reservation
            // has to be made before this call to be of use to it and to the records that follow.
            root = CreateControllerRecord<ControllerConstant>(allocator);
        }
        if (root != nullptr)
            transfer.Transfer(*root, "m_Controller");
        else
        {
            // Without memory for the root, the stream is still passed through a temporary, so that
            // whatever is stored after the controller is read from the right place. root stays
            // null, which callers must expect.
            ControllerConstant local;
            transfer.Transfer(local, "m_Controller");
        }
    }
}

#define QUARN_INSTANTIATE_CONTROLLER_BLOB(TRANSFER)                                                     \
    template void TransferControllerBlob<TRANSFER>(ControllerConstant*&, uint32_t&, TRANSFER&,          \
                                                   memory::ChainedAllocator&);

// The template body is visible only in this source, so a transfer type used from elsewhere has to
// be listed here or the program will not link.
QUARN_INSTANTIATE_CONTROLLER_BLOB(BinaryWriteTransfer)
QUARN_INSTANTIATE_CONTROLLER_BLOB(BinaryReadTransfer)
QUARN_INSTANTIATE_CONTROLLER_BLOB(SwappedBinaryReadTransfer)
QUARN_INSTANTIATE_CONTROLLER_BLOB(ReferenceRemapTransfer)
QUARN_INSTANTIATE_CONTROLLER_BLOB(TypeTreeBuildTransfer)
QUARN_INSTANTIATE_CONTROLLER_BLOB(TypeTreeReadTransfer)
#undef QUARN_INSTANTIATE_CONTROLLER_BLOB

void RegisterControllerBlobNameConversions()
{
    // Lets data that stores the layer array under its old name fill m_LayerArray when it is read
    // by field name.
    RegisterAllowedNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterAllowedNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    // Limited to StateConstant, because TransitionConstant still has a current field named m_ID
    // that must keep its meaning.
    RegisterAllowedNameConversion("StateConstant", "m_ID", "m_PathID");
}
}  // namespace animation
}  // namespace motari
