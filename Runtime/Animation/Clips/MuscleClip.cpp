/*
 * Moves a muscle clip's blob through the transfer kinds (binary write, two binary reads, reference
 * remap, type tree build and read), checks a blob's counts, and supplies the muscle and bone
 * names. TransferMuscleClipBlob is the entry: it finds or creates the root record, whose Transfer
 * walks the fields in stream order and descends through the offset pointers and blob arrays.
 * Storage for a read comes from the allocator passed down through small field wrappers, and
 * nothing here frees it piece by piece. ValidateMuscleClip works on a filled record and changes
 * nothing. The name tables are separate state: the getters return null until BuildHumanNameLists
 * has run, and again after FreeHumanNameLists.
 */
#include "Runtime/Animation/Clips/MuscleClip.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>

#include "Runtime/Animation/Clips/BlobSerializeTraits.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace motari;
using namespace motari::animation;

namespace
{
// Picks out the two readers that find fields by position alone, in native or swapped byte order.
// The array transfers below branch on it to read the count themselves and have it checked before
// using it.
template<class TransferFunction>
constexpr bool IsBlobBinaryReader()
{
    return std::is_same_v<TransferFunction, BinaryReadTransfer> ||
           std::is_same_v<TransferFunction, SwappedBinaryReadTransfer>;
}

// Stream bytes of one stored element, for checking stored counts.
template<class T>
constexpr size_t StoredElementBytes()
{
    // These sizes are what the stream holds, which sizeof need not match: a float3 is stored as
    // three floats, 12 bytes, even if the type in memory is padded. Too large a value here would
    // refuse valid counts near the end of the data.
    if constexpr (std::is_same_v<T, math::float3>)
        return 12;
    else if constexpr (std::is_same_v<T, HumanGoal>)
        return 64;
    else
        return sizeof(T);
}

// A fixed array: the capacity as count when writing, the stored count
// clamped to it when reading. Stored elements past the capacity are read
// and dropped by the binary readers (so that the stream stays in step) and
// skipped by the type-tree reader.
template<class TransferFunction, class T, size_t N>
void TransferFixedArray(TransferFunction& transfer, T (&values)[N], const char* name)
{
    // Arrays of plain values hold no references, so remapping has nothing to visit.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else if constexpr (IsBlobBinaryReader<TransferFunction>())
    {
        int32_t count = 0;
        transfer.TransferBasicData(count);
        // A refused count leaves values as they were, so the caller's defaults survive.
        if (!transfer.GetCachedReader().ValidateCount(count, StoredElementBytes<T>()))
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            // A shorter stored array fills only the front. With N = 4 and a stored count of 3,
            // values[3] keeps what it held; with a stored count of 6, elements 4 and 5 go to the
            // dropped local.
            if (static_cast<size_t>(i) < N)
                SerializeTraits<T>::Transfer(values[i], transfer);
            else
            {
                T dropped{};
                SerializeTraits<T>::Transfer(dropped, transfer);
            }
        }
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        int32_t count = static_cast<int32_t>(N);
        transfer.TransferBasicData(count);
        for (size_t i = 0; i < N; ++i)
            SerializeTraits<T>::Transfer(values[i], transfer);
    }
    else
    {
        // The tree-guided kinds work on a copy: the builder describes it,
        // the reader resizes it to the stored count (keeping the leading
        // values a missing field leaves alone).
        dynamic_array<T> copy(kMemTempAlloc);
        copy.assign(values, values + N);
        transfer.TransferWithTypeString(copy, name, "staticvector");
        if constexpr (TransferFunction::IsReading())
        {
            // The copy may have been resized either way by the reader, so the copy back stops at
            // the smaller of the two lengths and the remaining values stay untouched.
            const size_t count = copy.size() < N ? copy.size() : N;
            for (size_t i = 0; i < count; ++i)
                values[i] = copy[i];
        }
    }
}

// count zeroed elements from the allocator (alignment 4); null for 0 or when
// the memory cannot be had.
template<class T>
T* AllocateBlobElements(memory::Allocator& allocator, size_t count)
{
    // A null result therefore has two meanings, and callers that must tell an empty array from a
    // failed allocation have to test the count first.
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(count * sizeof(T), 4);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, count * sizeof(T));
    T* elements = static_cast<T*>(memory);
    // ValueConstant is the one element type whose constructor runs here; the others start as zero
    // bytes.
    if constexpr (std::is_same_v<T, ValueConstant>)
    {
        for (size_t i = 0; i < count; ++i)
            new (elements + i) ValueConstant();
    }
    return elements;
}

// A blob array: SInt32 count and the elements, every element made of 4-byte
// words. Readers take fresh storage from the allocator.
template<class TransferFunction, class T>
void TransferBlobArray(TransferFunction& transfer, BlobArray<T>& array, const char* name,
                       memory::Allocator& allocator)
{
    // This checks size and alignment only. An element with a 16-bit or byte member could still
    // pass, and the word-wise swap below would scramble it, so element types must be built from
    // 4-byte members alone.
    static_assert(sizeof(T) % 4 == 0 && alignof(T) == 4, "blob array elements are plain 4-byte words");
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else if constexpr (IsBlobBinaryReader<TransferFunction>())
    {
        int32_t count = 0;
        transfer.TransferBasicData(count);
        // The array is emptied before the count is judged, so a refused or zero count, or a failed
        // allocation, leaves a consistent empty array and not an old size with no data.
        array.size = 0;
        array.data.Set(nullptr);
        // The check has to come before the casts to size_t below, where a negative count would
        // turn into an enormous one.
        if (!transfer.GetCachedReader().ValidateCount(count, sizeof(T)) || count == 0)
            return;
        T* elements = AllocateBlobElements<T>(allocator, static_cast<size_t>(count));
        if (elements == nullptr)
        {
            // The elements are still unread at this point, so the fields after them would be taken
            // from the wrong position. The reader is told the data is unusable, as there is no way
            // to carry on in step.
            transfer.GetCachedReader().ReportCorrupted();
            return;
        }
        // Elements are read in one block, straight into their final storage, so the member order
        // in memory is also the order in the stream.
        transfer.ReadDirect(elements, static_cast<size_t>(count) * sizeof(T));
        if (transfer.ConvertEndianess())
        {
            // Swapping goes word by word over the whole block, whatever the element type: two
            // elements of 8 bytes are four words. A stored word 0x01000000 becomes 0x00000001.
            uint32_t* words = reinterpret_cast<uint32_t*>(elements);
            const size_t wordCount = static_cast<size_t>(count) * (sizeof(T) / 4);
            for (size_t i = 0; i < wordCount; ++i)
                words[i] = __builtin_bswap32(words[i]);
        }
        array.size = static_cast<uint32_t>(count);
        array.data.Set(elements);
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        int32_t count = static_cast<int32_t>(array.size);
        transfer.TransferBasicData(count);
        if (count > 0)
            transfer.WriteDirect(array.begin(), static_cast<size_t>(count) * sizeof(T));
    }
    else
    {
        // The tree-guided kinds handle elements member by member, so they get an ordinary array to
        // describe or fill. It starts with the present contents, which a read keeps if the field
        // is missing from the stored data.
        dynamic_array<T> copy(kMemTempAlloc);
        if (array.size != 0)
            copy.assign(array.begin(), array.end());
        transfer.Transfer(copy, name);
        if constexpr (TransferFunction::IsReading())
        {
            T* elements = AllocateBlobElements<T>(allocator, copy.size());
            if (elements != nullptr)
                std::memcpy(static_cast<void*>(elements), copy.data(), copy.size() * sizeof(T));
            // The size follows the allocation and not the copy: when no memory was had, the array
            // ends up empty, never with a size and a null pointer.
            array.size = elements != nullptr ? static_cast<uint32_t>(copy.size()) : 0;
            array.data.Set(elements);
        }
    }
}

// Maps the type an OffsetPtr points to onto the wrapper that transfers it. The primary template is
// only declared, so using OffsetPtr with a new pointee type fails to compile until a
// specialisation is added.
template<class T>
struct BlobPointee;

// The wrappers in this file pair a record with the allocator, because a Transfer member called by
// the transfer object receives no allocator argument. They also report the record's type name in
// place of their own, and own neither pointer.
struct ValueArrayConstantField
{
    ValueArrayConstant* record;
    memory::Allocator* allocator;
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, record->m_ValueArray, "m_ValueArray", *allocator);
    }
};

// Declared ahead because the calls are circular: ClipField::Transfer calls this function, which
// comes back to ClipField through BlobPointee<Clip> when the pointee is a clip.
template<class TransferFunction, class T>
void TransferOffsetPtr(TransferFunction& transfer, OffsetPtr<T>& pointer, const char* name,
                       memory::Allocator& allocator);

// Transfers the three curve stores of a clip in stream order, streamed, dense, constant, and then
// the binding. Each store is a nested record with a wrapper of its own, so that it appears as a
// named level in the type tree.
struct ClipField
{
    Clip* record;
    memory::Allocator* allocator;
    static const char* GetTypeString() { return "Clip"; }
    static constexpr bool kMightContainPPtr = false;

    struct Streamed
    {
        StreamedClip* record;
        memory::Allocator* allocator;
        static const char* GetTypeString() { return "StreamedClip"; }
        static constexpr bool kMightContainPPtr = false;
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            // The key words come before the curve count in the stream. Swapping these two lines
            // would make the binary readers take the count from the wrong place.
            TransferBlobArray(transfer, record->data, "data", *allocator);
            transfer.Transfer(record->curveCount, "curveCount");
        }
    };
    struct Dense
    {
        DenseClip* record;
        memory::Allocator* allocator;
        static const char* GetTypeString() { return "DenseClip"; }
        static constexpr bool kMightContainPPtr = false;
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            // The frame and curve counts are read as they stand, with no comparison against the
            // sample array that follows them. ValidateMuscleClip makes that comparison once the
            // whole record is there.
            transfer.Transfer(record->m_FrameCount, "m_FrameCount");
            transfer.Transfer(record->m_CurveCount, "m_CurveCount");
            transfer.Transfer(record->m_SampleRate, "m_SampleRate");
            transfer.Transfer(record->m_BeginTime, "m_BeginTime");
            TransferBlobArray(transfer, record->m_SampleArray, "m_SampleArray", *allocator);
        }
    };
    struct Constant
    {
        ConstantClip* record;
        memory::Allocator* allocator;
        static const char* GetTypeString() { return "ConstantClip"; }
        static constexpr bool kMightContainPPtr = false;
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            TransferBlobArray(transfer, record->data, "data", *allocator);
        }
    };

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Streamed streamed{&record->m_StreamedClip, allocator};
        transfer.Transfer(streamed, "m_StreamedClip");
        Dense dense{&record->m_DenseClip, allocator};
        transfer.Transfer(dense, "m_DenseClip");
        Constant constant{&record->m_ConstantClip, allocator};
        transfer.Transfer(constant, "m_ConstantClip");
        TransferOffsetPtr(transfer, record->m_Binding, "m_Binding", *allocator);
    }
};

template<>
struct BlobPointee<Clip>
{
    typedef ClipField Field;
};
template<>
struct BlobPointee<ValueArrayConstant>
{
    typedef ValueArrayConstantField Field;
};

// "OffsetPtr" with one child "data", the pointee. A null pointer gets a
// pointee from the allocator first (so the writer writes an empty record);
// the builder describes a default pointee without allocating.
template<class T>
struct OffsetPtrField
{
    T* pointee;
    memory::Allocator* allocator;
    static const char* GetTypeString() { return "OffsetPtr"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The wrapper type is chosen by the pointee type at compile time, so one template serves
        // both clips and value arrays.
        typename BlobPointee<T>::Field field{pointee, allocator};
        transfer.Transfer(field, "data");
    }
};

template<class TransferFunction, class T>
void TransferOffsetPtr(TransferFunction& transfer, OffsetPtr<T>& pointer, const char* name,
                       memory::Allocator& allocator)
{
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        // The local record has two uses. The type tree builder describes it, so building a tree
        // allocates nothing; and when the allocator fails, the fields pass through it, which keeps
        // the stream in step while the pointer stays null.
        T local;
        T* pointee = &local;
        if constexpr (!std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
        {
            // A pointer that is already set keeps its pointee, and a read fills that record in
            // place.
            if (pointer.IsNull())
            {
                if (void* memory = allocator.Allocate(sizeof(T), 8))
                {
                    std::memset(memory, 0, sizeof(T));
                    pointer.Set(new (memory) T());
                }
            }
            if (!pointer.IsNull())
                pointee = pointer.Get();
        }
        OffsetPtrField<T> field{pointee, &allocator};
        transfer.Transfer(field, name);
    }
}

// The root record, typed "ClipMuscleConstant".
struct MuscleClipField
{
    ClipMuscleConstant* record;
    memory::Allocator* allocator;
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        record->Transfer(transfer, *allocator);
    }
};
}  // namespace

// This and the four specialisations after it have to be seen before anything instantiates
// SerializeTraits for their types. The explicit instantiations further down do that, so a new
// record type belongs here, above them.
template<>
struct SerializeTraits<math::xform> : MuscleRecordTraits<math::xform>
{
    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction>
    static void Transfer(math::xform& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.t, "t");
        transfer.Transfer(data.q, "q");
        transfer.Transfer(data.s, "s");
    }
};

// The stream order of these members adds up to the 64 bytes StoredElementBytes gives for a
// HumanGoal. A member added or removed here needs that number changed too, or stored counts are
// checked against the wrong size.
template<>
struct SerializeTraits<HumanGoal> : MuscleRecordTraits<HumanGoal>
{
    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction>
    static void Transfer(HumanGoal& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_X, "m_X");
        transfer.Transfer(data.m_WeightT, "m_WeightT");
        transfer.Transfer(data.m_WeightR, "m_WeightR");
        transfer.Transfer(data.m_HintT, "m_HintT");
        transfer.Transfer(data.m_HintWeightT, "m_HintWeightT");
    }
};

template<>
struct SerializeTraits<HandPose> : MuscleRecordTraits<HandPose>
{
    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    static void Transfer(HandPose& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_GrabX, "m_GrabX");
        // The stored count travels with the array, so a pose stored with fewer or more degrees of
        // freedom than the array holds still leaves m_Override at the right position.
        TransferFixedArray(transfer, data.m_DoFArray, "m_DoFArray");
        transfer.Transfer(data.m_Override, "m_Override");
        transfer.Transfer(data.m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(data.m_InOut, "m_InOut");
        transfer.Transfer(data.m_Grab, "m_Grab");
    }
};

template<>
struct SerializeTraits<HumanPose> : MuscleRecordTraits<HumanPose>
{
    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    static void Transfer(HumanPose& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_RootX, "m_RootX");
        transfer.Transfer(data.m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(data.m_LookAtWeight, "m_LookAtWeight");
        TransferFixedArray(transfer, data.m_GoalArray, "m_GoalArray");
        transfer.Transfer(data.m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(data.m_RightHandPose, "m_RightHandPose");
        TransferFixedArray(transfer, data.m_DoFArray, "m_DoFArray");
        TransferFixedArray(transfer, data.m_TDoFArray, "m_TDoFArray");
    }
};

// The binary kinds move whole arrays of ValueDelta as raw words in TransferBlobArray, while the
// tree-guided kinds go member by member. The order here must therefore match the order of the
// members in memory, or the two would disagree on which value is the start.
template<>
struct SerializeTraits<ValueDelta> : MuscleRecordTraits<ValueDelta>
{
    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TransferFunction>
    static void Transfer(ValueDelta& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Start, "m_Start");
        transfer.Transfer(data.m_Stop, "m_Stop");
    }
};

namespace motari
{
namespace animation
{
ClipMuscleConstant::ClipMuscleConstant()
{
    // -1 marks an entry that names no curve, the one value outside the curve range that
    // ValidateMuscleClip accepts. Zero would point at the first curve. Entries beyond a shorter
    // stored array also keep this value.
    for (int32_t& index : m_IndexArray)
        index = -1;
}

// Writing, reading and describing share this one sequence of calls, so the order of the lines is
// the binary layout. The binary readers have no names to go by: moving, adding or removing a field
// changes the meaning of every byte after it.
template<class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer, memory::Allocator& allocator)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(m_StartX, "m_StartX");
    transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
    TransferOffsetPtr(transfer, m_Clip, "m_Clip", allocator);
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    TransferFixedArray(transfer, m_IndexArray, "m_IndexArray");
    TransferBlobArray(transfer, m_ValueArrayDelta, "m_ValueArrayDelta", allocator);
    TransferBlobArray(transfer, m_ValueArrayReferencePose, "m_ValueArrayReferencePose", allocator);
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        // Data of version 1 takes its loop time setting from the loop blend setting. This must
        // stand after the transfer of m_LoopBlend, since before it the member would still hold its
        // old value.
        if (transfer.IsVersionSmallerOrEqual(1))
            m_LoopTime = m_LoopBlend;
    }
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    // Aligning closes the run of flags, so whatever is transferred after this record starts at the
    // same position for writer and readers.
    transfer.Align();
}

// Transfers the size and then the record. An existing blob is reused; a missing one is created in
// the allocator, for a write as well as for a read. After a failed allocation blob is still null,
// so callers have to test it before use.
template<class TransferFunction>
void TransferMuscleClipBlob(ClipMuscleConstant*& blob, uint32_t& blobSize, TransferFunction& transfer,
                            memory::ChainedAllocator& allocator)
{
    // The size goes first because a read uses it to reserve memory before the record is created.
    // Remapping passes through this line too, and then stops.
    transfer.Transfer(blobSize, "m_MuscleClipSize");
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
    {
        // A default record on the stack is enough to describe the layout, so building a type tree
        // neither touches blob nor creates one.
        ClipMuscleConstant shape;
        MuscleClipField field{&shape, &allocator};
        transfer.Transfer(field, "m_MuscleClip");
    }
    else
    {
        if (blob == nullptr)
        {
            // The stored size is a hint from a file: a read reserves it only
            // when the bytes left could describe that much; a write (of a clip
            // whose blob was dropped or never read) reserves nothing for the
            // default record it writes.
            if constexpr (TransferFunction::IsReading())
                allocator.ReserveStoredSize(blobSize, transfer.GetCachedReader().GetBytesLeft());
            // The record is built in the allocator's memory and no destructor is called for it
            // here. It lives as long as that memory does, and blob must not be deleted on its own.
            if (void* memory = allocator.Allocate(sizeof(ClipMuscleConstant), 16))
                blob = new (memory) ClipMuscleConstant();
        }
        if (blob != nullptr)
        {
            MuscleClipField field{blob, &allocator};
            transfer.Transfer(field, "m_MuscleClip");
        }
        else
        {
            // No memory for the record: the stream is still read (or a
            // default written) through a record on the stack, whose storage
            // comes from the same allocator and is lost with it.
            ClipMuscleConstant local;
            MuscleClipField field{&local, &allocator};
            transfer.Transfer(field, "m_MuscleClip");
        }
    }
}

// The template bodies are in this source file, so other sources can link only against the kinds
// instantiated here. A new transfer kind needs a line of its own below.
#define QUARN_INSTANTIATE_MUSCLE_CLIP(TRANSFER)                                                         \
    template void ClipMuscleConstant::Transfer<TRANSFER>(TRANSFER&, memory::Allocator&);                \
    template void TransferMuscleClipBlob<TRANSFER>(ClipMuscleConstant*&, uint32_t&, TRANSFER&,          \
                                                   memory::ChainedAllocator&);

QUARN_INSTANTIATE_MUSCLE_CLIP(BinaryWriteTransfer)
QUARN_INSTANTIATE_MUSCLE_CLIP(BinaryReadTransfer)
QUARN_INSTANTIATE_MUSCLE_CLIP(SwappedBinaryReadTransfer)
QUARN_INSTANTIATE_MUSCLE_CLIP(ReferenceRemapTransfer)
QUARN_INSTANTIATE_MUSCLE_CLIP(TypeTreeBuildTransfer)
QUARN_INSTANTIATE_MUSCLE_CLIP(TypeTreeReadTransfer)
#undef QUARN_INSTANTIATE_MUSCLE_CLIP

const char* ValidateMuscleClip(const ClipMuscleConstant& blob)
{
    const Clip* clip = blob.m_Clip.Get();
    const uint64_t curveCount = clip != nullptr ? clip->CurveCount() : 0;
    for (int32_t index : blob.m_IndexArray)
    {
        // With 10 curves the accepted entries are -1 and 0 to 9. Without a clip the curve count is
        // 0, so only -1 passes. The sign is tested before the cast, which would turn a negative
        // index into a huge one.
        if (index != -1 && (index < 0 || static_cast<uint64_t>(index) >= curveCount))
            return "an index entry names no curve";
    }
    // An empty delta array is accepted; one that has entries must reach every curve. Extra entries
    // do no harm to this check.
    if (blob.m_ValueArrayDelta.size != 0 && blob.m_ValueArrayDelta.size < curveCount)
        return "the value deltas do not cover every curve";
    if (clip != nullptr)
    {
        // Samplers hold a value (and a streamed curve a key cache) for every
        // curve, so every curve must stand on stored words: a dense curve on
        // at least one frame's sample (a streamed curve on a word of its key
        // stream, checked with the stream). Counts that only name curves
        // would have a sampler allocate for billions of them.
        const DenseClip& dense = clip->m_DenseClip;
        // This comes before the multiplication because the cast would turn -1 into the largest
        // 64-bit number.
        if (dense.m_FrameCount < 0)
            return "the dense store has a negative frame count";
        // The product is taken in 64 bits: 70000 frames of 70000 curves need 4900000000 samples,
        // which in 32 bits would wrap to 605032704 and let a far too small array pass.
        const uint64_t samples = static_cast<uint64_t>(dense.m_FrameCount) * dense.m_CurveCount;
        if (dense.m_SampleArray.size < samples)
            return "the dense store holds fewer samples than its frames need";
        // This matters for a frame count of 0: the product above is then 0 and passes for any
        // number of curves, while this line still asks for one sample per curve.
        if (dense.m_SampleArray.size < dense.m_CurveCount)
            return "the dense store names more curves than it holds samples";
        if (curveCount > std::numeric_limits<uint32_t>::max())
            return "the clip has more curves than a sampler can hold";
        // Any text from the stream check is handed on unchanged. The stop time goes along because
        // the check takes it as well as the clip.
        if (const char* streamProblem = CheckStreamedClip(*clip, blob.m_StopTime))
            return streamProblem;
    }
    return nullptr;
}

// Gives 1 for the last slot in each of the first six groups of seven, that is 6, 13, 20, 27, 34
// and 41, and 0 for the rest. The test for slot >= 0 and the bound of 42 make any other number,
// negative ones included, give 0.
float DefaultSlotValue(int32_t slot)
{
    return slot >= 0 && slot < 42 && slot % 7 == 6 ? 1.0f : 0.0f;
}

namespace
{
// The position in this table is the muscle index, so reordering it renames muscles. An initialiser
// with too few entries would still compile and leave null pointers at the end, from which
// MuscleName would construct a string.
const char* const kBodyMuscleNames[kBodyDoFCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right",
    "Head Nod Down-Up", "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out",
    "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back",
    "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch",
    "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out", "Left Toes Up-Down",
    "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out",
    "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up",
    "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch", "Left Forearm Twist In-Out",
    "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up", "Right Shoulder Front-Back",
    "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out", "Right Forearm Stretch",
    "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
};
const char* const kBodyBoneNames[kHumanBoneCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
};
const char* const kFingerNames[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kFingerValueNames[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
const char* const kPhalanxNames[3] = {"Proximal", "Intermediate", "Distal"};

// Owns the composed hand and finger texts beside the pointer tables that refer to them. Body
// entries point to literals, the others into the strings of this same object, so it must not be
// copied or moved once filled.
struct HumanNameLists
{
    std::string hand[2 * kHandDoFCount];
    std::string fingerBones[2 * kFingerBoneCount];
    const char* muscles[kMuscleNameCount];
    const char* bones[kBoneNameCount];
};
HumanNameLists* s_HumanNames = nullptr;
}  // namespace

// Composes the name on each call and does not need the built lists; BuildHumanNameLists itself
// relies on it. An index out of range gives an empty string.
std::string MuscleName(int32_t i)
{
    if (i < 0 || i >= kMuscleNameCount)
        return std::string();
    if (i < kBodyDoFCount)
        return kBodyMuscleNames[i];
    // Hand muscles follow the body ones, the whole left hand before the right, four values to a
    // finger. For hand = 5, value / 4 is 1 and value % 4 is 1, which gives "Left Index Spread".
    const int32_t hand = i - kBodyDoFCount;
    const int32_t value = hand % kHandDoFCount;
    return std::string(hand < kHandDoFCount ? "Left " : "Right ") + kFingerNames[value / 4] + " " +
           kFingerValueNames[value % 4];
}

// A second call returns at once, so pointers handed out earlier remain good. To build the lists
// anew, FreeHumanNameLists has to run first.
void BuildHumanNameLists()
{
    if (s_HumanNames != nullptr)
        return;
    HumanNameLists* lists = new HumanNameLists();
    for (int32_t i = 0; i < kBodyDoFCount; ++i)
        lists->muscles[i] = kBodyMuscleNames[i];
    for (int32_t side = 0; side < 2; ++side)
    {
        const char* prefix = side == 0 ? "Left " : "Right ";
        for (int32_t i = 0; i < kHandDoFCount; ++i)
        {
            std::string& name = lists->hand[side * kHandDoFCount + i];
            name = MuscleName(kBodyDoFCount + side * kHandDoFCount + i);
            // The pointer is taken after the assignment, as assigning to the string could move its
            // text. Nothing may change these strings afterwards.
            lists->muscles[kBodyDoFCount + side * kHandDoFCount + i] = name.c_str();
        }
        for (int32_t j = 0; j < kFingerBoneCount; ++j)
        {
            // Three bones to a finger: j = 4 gives finger 1 and phalanx 1, "Left Index
            // Intermediate" on the first side. The finger bones follow the body bones in the
            // table, left side first.
            std::string& name = lists->fingerBones[side * kFingerBoneCount + j];
            name = std::string(prefix) + kFingerNames[j / 3] + " " + kPhalanxNames[j % 3];
            lists->bones[kHumanBoneCount + side * kFingerBoneCount + j] = name.c_str();
        }
    }
    for (int32_t i = 0; i < kHumanBoneCount; ++i)
        lists->bones[i] = kBodyBoneNames[i];
    // Stored last, when every entry of both pointer tables has been set.
    s_HumanNames = lists;
}

// Ends the life of the tables and of the composed names, so pointers obtained from the getters
// must no longer be used. Calling it with nothing built is harmless, and the reset to null allows
// a later build.
void FreeHumanNameLists()
{
    delete s_HumanNames;
    s_HumanNames = nullptr;
}

// The table stays owned by the lists and lasts until FreeHumanNameLists. Before a build the count
// is 0 along with the null result, so a loop over count entries simply does nothing.
const char* const* GetMuscleNames(size_t& count)
{
    count = s_HumanNames != nullptr ? static_cast<size_t>(kMuscleNameCount) : 0;
    return s_HumanNames != nullptr ? s_HumanNames->muscles : nullptr;
}

const char* const* GetBoneNames(size_t& count)
{
    count = s_HumanNames != nullptr ? static_cast<size_t>(kBoneNameCount) : 0;
    return s_HumanNames != nullptr ? s_HumanNames->bones : nullptr;
}
}  // namespace animation
}  // namespace motari
