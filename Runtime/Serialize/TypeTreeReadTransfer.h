// TypeTreeReadTransfer: reads an object whose stored layout (a TypeTree kept
// with the data) may differ from the running code's. Each field the class
// routine asks for is looked up by name among the stored children of the
// enclosing field and read at its stored position; fields the code does not
// ask for are skipped by their stored length; fields absent from the data
// keep their in-memory values; a field stored with another type goes through
// the converter registered for (stored type, requested type), and stays
// untouched when there is none.
//
// The search for the next field resumes at the field found last, so a
// routine that asks for fields in stored order finds each after skipping at
// most the fields in between. Only a field asked for out of stored order, or
// a missing one, costs a second scan from the first child; that scan also
// accepts the registered old names of the field (FieldConversion.h).
//
// An array of at least 16 elements whose stored element has the layout the
// running code's element has (TypeTree::EqualLayout against the element's
// tree, built once for the array) and holds no arrays is read by the fast
// binary reader, lent this transfer's reader; big-endian streams excepted.
//
// Other arrays of elements read every element with the same sequence
// of field requests. The first element's requests are recorded as a plan
// (for each request: the stored field found, its offset in the element, the
// result and the converter); the later elements replay it, so that a field
// is neither searched by name nor its converter looked up again. A replayed
// plain value is copied from the element's bytes in the reader's current
// block, and one that a built-in converter converts is converted there as
// that converter would, without calling it (a replaced converter is
// called). Each replayed request is checked against the recorded one
// (names, types, options, depth); on the first difference (a routine that
// asks for other fields depending on the data) the search takes over for the
// rest of the array. Plans are not made across nested arrays or when the
// requested type name or the name conversions change during an element.
//
// Elements of a class that declares fixed fields (TransfersFixedFields below)
// go further once the plan holds only plain values directly inside the
// element, no replaced converter among them, and the stored elements take a
// length that keeps their starts at one alignment: after the first three
// elements (the plan recorded, the length measured), the plan is compiled
// into a list of copies and conversions at fixed offsets, and each element
// lying whole in the reader's current block runs its routine against that
// list alone (CompiledElementReader). An element that straddles two blocks,
// or whose routine asks for anything else, is read by the replay above; so
// the values, the failures and the skipped steps are the same either way.
//
// Skipping an array walks its elements only when each holds a stored count
// (and so moves the position by at least four bytes); the length of elements
// without counts is computed from a few of them, so that a file cannot make
// the reader walk more elements than it has bytes. Elements read from arrays
// whose stored elements occupy no bytes at all are limited in total to eight
// per byte of the object (plus 4096).
//
// A stored bool reads as 0 or 1 whatever its byte (see CachedStreamReader.h).
//
// Stored trees and the data come from files: positions are computed in 64
// bits and clamped, so that absurd sizes and counts end in the reader's
// out-of-bounds failure (zeros, one message) rather than in wrapped
// arithmetic.
#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/CachedStreamReader.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

// A class whose Transfer routine does nothing but transfer the same plain
// values (numbers and bools), by name, in the same order on every call, and
// align, declares
//     static constexpr bool kTransfersFixedFields = true;
// After the first elements of an array of it, the reader then runs the
// routine against a compiled element plan (CompiledElementReader) instead of
// itself: each request costs a check of its name and type and one copy or
// conversion at a fixed offset of the element's bytes.
template<class T>
concept TransfersFixedFields = requires { requires T::kTransfersFixedFields; };

class TypeTreeReadTransfer final : public TransferBase
{
public:
    // Result of BeginTransfer.
    enum : int32_t
    {
        kFieldAbsent = 0,
        kFieldFound = 1,
        // Same type, fixed byte size, no alignment inside: readable as one
        // block.
        kFieldFoundFixedSize = 2,
        kFieldFoundOtherType = -1,
    };

    // basePosition is the stream position of the object's first byte,
    // objectSize its stored byte size. The caller initialises the reader
    // (GetCachedReader) on the object's range before the transfer.
    TypeTreeReadTransfer(const TypeTreeIterator& storedRoot, int32_t basePosition, int32_t objectSize,
                         TransferOptions options = kNoTransferOptions, MemoryLabel label = kMemBaseObject);

    static constexpr bool IsReading() { return true; }
    bool ConvertEndianess() const { return (m_Options & kSwapEndianess) != 0; }
    bool HasFailed() const { return m_Cache.HasFailed(); }
    CachedStreamReader& GetCachedReader()
    {
        // Whoever reads through the reader may lock another block.
        m_PlanBytesLeft = 0;
        return m_Cache;
    }
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }
    bool DidReadLastField() const { return m_DidReadLastField; }
    // Stored fields stepped over so far (each level of a skipped field
    // counts once): the reader's work apart from the fields it reads.
    uint64_t GetSkipStepCount() const { return m_SkipSteps; }
    // Array elements read so far through a compiled element plan.
    uint64_t GetCompiledElementCount() const { return m_CompiledElements; }

    template<class T>
    [[gnu::always_inline]] void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }

    template<class T>
    [[gnu::always_inline]] void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                                       TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if constexpr (std::is_base_of_v<SerializeTraitsBasic<T>, SerializeTraits<T>>)
        {
            // A replayed plain value is read (and converted) where the plan
            // says, without opening a position record for it: inline in the
            // class routine, the rest is not.
            if (m_PlanMode == kPlanReplaying && ReplayValueStep(data, name, typeName))
                return;
        }
        TransferField(data, name, typeName);
    }

    // The general path of TransferWithTypeString.
    template<class T>
    [[gnu::noinline]] void TransferField(T& data, const char* name, const char* typeName)
    {
        ConversionFunction* converter = nullptr;
        const int32_t options = SerializeTraits<T>::kIsBasicType ? 0 : kTypeTreeAcceptAnyType;
        const int32_t result = BeginTransfer(name, typeName, &converter, options);
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (result < 0 && converter != nullptr)
            converter(&data, *this);
        if (result != kFieldAbsent)
            EndTransfer();
    }

    // Reads the current field's value at its stored position.
    template<class T>
    void TransferBasicData(T& data)
    {
        m_PlanBytesLeft = 0;
        m_Cache.ReadAt(data, static_cast<uint64_t>(CurrentRecord().dataPosition));
        if (ConvertEndianess())
            SwapEndianBytes(data);
    }

    void Align() {}

    template<class StringType>
    void TransferString(StringType& data)
    {
        ReadArray<StringType, char>(data, CommonString::gLiteral_char);
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data)
    {
        typedef typename Container::value_type Element;
        ReadArray<Container, Element>(data, SerializeTraits<Element>::GetTypeString());
    }

    void TransferPPtr(InstanceID& id);

    void TransferTypeless(int32_t* byteCount, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessData(int32_t byteCount, void* buffer);

    int32_t BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter, int32_t options)
    {
        if (m_PlanMode == kPlanReplaying)
        {
            const int32_t replayed = ReplayPlanStep(name, typeName, converter, options);
            if (replayed != kNoReplay)
            {
                m_NextOldNames = nullptr;
                return replayed;
            }
        }
        return SearchField(name, typeName, converter, options);
    }
    void EndTransfer();
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& count);
    void EndArrayTransfer();
    // Replaces the requested type name of the current field. A script
    // component names its script class before its script fields are read, so
    // that old names registered under that class apply to them.
    void SetCurrentTypeName(const char* typeName);
    // Old field names for this read only, consulted before the process-wide
    // registry; null for none. Not owned.
    void SetNameConversions(const AllowedNameConversions* conversions)
    {
        m_NameConversions = conversions;
        DropElementPlan();
    }
    // Old names of the next field looked up only (a script field's former
    // names, recorded on the field); that lookup consumes them. Not owned.
    void SetNextFieldOldNames(const char* const* names, size_t count)
    {
        m_NextOldNames = count != 0 ? names : nullptr;
        m_NextOldNameCount = count;
    }

    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsOldVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;

    // The stored node and data position of the current field (for
    // converters).
    const TypeTreeNode& GetCurrentStoredNode() const { return *CurrentRecord().node.GetNode(); }
    const char* GetCurrentStoredType() const { return CurrentRecord().node.Type(); }
    int32_t GetCurrentDataPosition() const { return CurrentRecord().dataPosition; }

private:
    struct PositionRecord
    {
        TypeTreeIterator node;
        const char* requestedType;
        int32_t dataPosition;
        int32_t expectedVersion;
        int32_t searchPosition;
        TypeTreeIterator searchIterator;
    };
    // One recorded field request of an element plan.
    struct PlanStep
    {
        const char* name;
        const char* typeName;
        TypeTreeIterator match;
        TypeTreeIterator children;  // match's first child
        ConversionFunction* converter;
        int32_t options;
        int32_t depth;   // open fields when the request was made
        int32_t offset;  // data position minus the element's
        int32_t result;
        bool wantsConverter;
        // How a plain value's request (no options, a converter wanted)
        // replays without the general path; kValueStepNone for other
        // requests. A converted value is read as storedKind and converted
        // to requestedKind as its built-in converter would.
        int8_t valueStep;
        NumericKind storedKind;
        NumericKind requestedKind;
        // For a converted value stored as an integer: the stored value is
        // the low bytes of the 8 read at its offset, shifted up by
        // storedShift bits and back down (with its sign when storedSigned);
        // storedShift is -1 for other stored kinds.
        int8_t storedShift;
        bool storedSigned;
    };
    enum : int8_t
    {
        kValueStepNone,
        kValueStepAbsent,
        kValueStepRead,
        kValueStepConvert,
        // Found with another type and no converter: left as it is.
        kValueStepKeep,
    };
    enum PlanMode : int32_t
    {
        kPlanOff,
        kPlanRecording,
        kPlanReplaying,
    };
    struct ArrayRecord
    {
        int32_t elementCounter;
        int32_t cachedElementPosition;
        int32_t cachedElementIndex;
        // Stored elements whose length follows from the tree: their length
        // for each start phase (position modulo 4), -1 until measured;
        // lengthReadsNoData is -1 until known.
        int32_t phaseLength[4];
        int32_t lengthReadsNoData;
    };

    enum : int32_t
    {
        kNoReplay = -2,
    };
    // When the next recorded request is this plain value's: consumes it as
    // BeginTransfer and EndTransfer would, reads the value (or leaves it
    // alone, as the recorded result says) and answers true. False (nothing
    // consumed) for any other request.
    template<class T>
    bool ReplayValueStep(T& data, const char* name, const char* typeName);
    // Reads the value stored as kind at offset in the element's bytes into
    // data as the built-in converter from that kind to T does; false when
    // the value is not inside those bytes.
    template<class T>
    bool ReadConvertedValue(T& data, NumericKind kind, uint32_t offset);
    // The same for a recorded step, without a table jump over the stored
    // kinds for the common ones: a jump per value is costly where the
    // branch predictor is shared.
    template<class T>
    bool ReadConvertedStep(T& data, const PlanStep& step, uint32_t offset);
    // After values were replayed without updating the search state of the
    // innermost open field: sets it to the last of them that was found, as
    // their search would have.
    void RestoreSearchState();
    // Fills in how step, just recorded, replays as a plain value.
    static void ClassifyValueStep(PlanStep& step);
    int32_t SearchField(const char* name, const char* typeName, ConversionFunction** converter, int32_t options);
    int32_t BeginTransferSearch(const char* name, const char* typeName, ConversionFunction** converter,
                                int32_t options);
    // The recorded result of the next request when it is the recorded one;
    // kNoReplay (and the plan dropped) otherwise.
    int32_t ReplayPlanStep(const char* name, const char* typeName, ConversionFunction** converter, int32_t options);
    // Element plans for one array of count elements: whether the array uses
    // them (not inside another array's plan).
    bool BeginElementPlans(int32_t count);
    // Around the routine of one element starting at position: the first
    // element records, the later ones replay.
    void StartElementPlan(int32_t position);
    void FinishElementPlan();
    void EndElementPlans();
    void DropElementPlan();

    // Opens a field at position whose search starts at children. The record
    // is written in place, field by field: a record built aside and copied
    // in would be read back whole before its parts left the store buffer.
    // Iterators come by value and the call is inlined, so that they stay in
    // registers for the same reason.
    [[gnu::always_inline]] void PushPosition(TypeTreeIterator node, const char* requestedType, int32_t position, TypeTreeIterator children)
    {
        const size_t depth = m_Positions.size();
        if (depth == m_Positions.capacity())
            m_Positions.reserve(depth < 8 ? 16 : depth * 2);
        m_Positions.resize_uninitialized(depth + 1);
        if (m_Positions.size() != depth + 1)
        {
            PositionRecord record{node, requestedType, position, 1, position, children};
            m_Positions.push_back(record);
            return;
        }
        PositionRecord& record = m_Positions[depth];
        record.node = node;
        record.requestedType = requestedType;
        record.dataPosition = position;
        record.expectedVersion = 1;
        record.searchPosition = position;
        record.searchIterator = children;
    }
    PositionRecord& CurrentRecord() { return m_Positions.back(); }
    const PositionRecord& CurrentRecord() const { return m_Positions.back(); }
    // Position after the stored field at position.
    int32_t SkipStoredField(const TypeTreeIterator& node, int32_t position);
    // Position after count stored elements of one array from position.
    int32_t SkipStoredElements(const TypeTreeIterator& element, int32_t position, int32_t count);
    // Whether the stored field's length follows from its tree alone (no
    // stored count inside it).
    static bool LengthReadsNoData(const TypeTreeIterator& node);
    // Whether a stored child's name is the requested one or one of its old
    // names.
    static bool MatchesOldName(const char* storedName, const char* const* oldNames, size_t count);
    int32_t ReadStoredCount(int32_t position, int32_t elementSize);
    // Elements that occupy no stored bytes are bounded by the bytes left only
    // one array at a time; nested arrays of them could still make the reader
    // build a number of elements quadratic in the object's size. Their total
    // over one read is limited to a multiple of the object's size: beyond it
    // the read fails (the corrupted-file message) and false is returned.
    bool AcceptStoredElementCount(int32_t count);
    void SetElement(int32_t position);
    // The byte size of the current stored array's element node; -1 when it
    // varies or there is none.
    int32_t StoredElementByteSize() const;

    template<class Container, class Element>
    void ReadArray(Container& data, const char* elementType);
    // Position of the array element the element counter names (advancing
    // the counter); match is the stored "data" node at matchPosition.
    int32_t NextElementPosition(const TypeTreeIterator& match, int32_t matchPosition);
    int32_t NextElementPositionSlow(const TypeTreeIterator& match, int32_t matchPosition);
    // What BeginTransfer for the next "data" element answers once the first
    // element's request found match (whose first child is children) at
    // matchPosition with result.
    int32_t BeginNextElement(const TypeTreeIterator& match, const TypeTreeIterator& children, int32_t matchPosition,
                             const char* typeName, int32_t result);
    // The element's bytes from position in the reader's current block,
    // locking the block that holds position when that is another one.
    void FindPlanBytes(int32_t position);
    // Whether the current stored element has the layout of the tree built
    // from the running code's element (and no arrays).
    bool StoredElementHasLayout(const TypeTree& current) const;
    template<class Element>
    bool ReadElementsAsBinary(Element* elements, int32_t count);

public:
    // One request of a compiled element plan: the value at offset of the
    // element's bytes, copied (kValueStepRead), converted from storedKind
    // (kValueStepConvert) or not there to read (kValueStepKeep,
    // kValueStepAbsent).
    struct CompiledStep
    {
        const char* name;
        const char* typeName;
        uint32_t offset;
        int8_t valueStep;
        NumericKind storedKind;
        NumericKind requestedKind;
    };
    // The transfer an element routine runs against while the compiled plan
    // reads its array: every request must be the next compiled one (else the
    // reader fails and the element is read again by the general path).
    class CompiledElementReader
    {
    public:
        CompiledElementReader(const CompiledStep* steps, const CompiledStep* end, const uint8_t* bytes, uint32_t length)
            : m_Step(steps), m_End(end), m_Bytes(bytes), m_Length(length)
        {
        }
        static constexpr bool IsReading() { return true; }
        static constexpr bool IsWriting() { return false; }
        static constexpr bool IsRemapPPtrTransfer() { return false; }
        static constexpr bool IsBuildingTypeTree() { return false; }
        template<class T>
        [[gnu::always_inline]] void Transfer(T& data, const char* name, TransferMetaFlags = kNoTransferFlags)
        {
            TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString());
        }
        template<class T>
        [[gnu::always_inline]] void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                                           TransferMetaFlags = kNoTransferFlags);
        void Align() {}
        // Every request was the compiled one, and every compiled one came.
        bool Finished() const { return !m_Failed && m_Step == m_End; }

    private:
        const CompiledStep* m_Step;
        const CompiledStep* m_End;
        const uint8_t* m_Bytes;
        uint32_t m_Length;
        bool m_Failed = false;
    };

private:
    // Compiles the recorded plan when each of its requests is a plain value
    // directly inside the element; false (nothing compiled) otherwise.
    bool CompileElementPlan();
    // Reads elements first, first + 1, ... (the first at position, each
    // stride bytes after the one before) through the compiled plan while
    // each lies whole in a block of the reader and its routine makes the
    // compiled requests; returns the index of the first element not read.
    template<class Element>
    int32_t ReadElementsByCompiledPlan(Element* elements, int32_t first, int32_t count, int32_t position,
                                       int32_t stride);

    CachedStreamReader m_Cache;
    MemoryLabel m_MemoryLabel;
    int32_t m_BasePosition;
    int32_t m_ObjectSize;
    TypeTreeIterator m_StoredRoot;
    dynamic_array<PositionRecord> m_Positions;
    dynamic_array<ArrayRecord> m_Arrays;
    bool m_DidReadLastField;
    const AllowedNameConversions* m_NameConversions;
    const char* const* m_NextOldNames = nullptr;
    size_t m_NextOldNameCount = 0;
    uint64_t m_SkipSteps;
    uint64_t m_CompiledElements = 0;
    int64_t m_EmptyElementBudget;
    dynamic_array<PlanStep> m_Plan;
    dynamic_array<CompiledStep> m_CompiledPlan;
    PlanMode m_PlanMode;
    bool m_PlanValid;
    bool m_PlanRecorded;
    // While replaying: the next recorded request and the end of the
    // recorded ones. Pointers (not an index into m_Plan) so that the values
    // replayed into the element, of integer types, cannot alias them and the
    // compiler carries them from one request to the next in registers.
    const PlanStep* m_PlanCursor;
    const PlanStep* m_PlanEnd;
    int32_t m_PlanBase;
    int32_t m_PlanPhase;
    // While replaying: the element's bytes in the reader's current block
    // (m_PlanBytesLeft of them from the element's start, 0 when its start
    // is not there). Forgotten whenever something else may read through
    // the reader, which may lock another block.
    const uint8_t* m_PlanBytes;
    uint64_t m_PlanBytesLeft;
};

// position + offset, clamped to the 32-bit positions the reader works with; a
// clamped position lies outside every readable range.
inline int32_t AddStreamOffset(int32_t position, int64_t offset)
{
    const int64_t sum = static_cast<int64_t>(position) + offset;
    if (sum > INT32_MAX)
        return INT32_MAX;
    if (sum < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(sum);
}

inline int32_t TypeTreeReadTransfer::ReplayPlanStep(const char* name, const char* typeName, ConversionFunction** converter,
                                                    int32_t options)
{
    if (m_PlanCursor != m_PlanEnd)
    {
        const PlanStep& step = *m_PlanCursor;
        if (step.name == name && step.typeName == typeName && step.options == options &&
            step.depth == static_cast<int32_t>(m_Positions.size()) && step.wantsConverter == (converter != nullptr))
        {
            ++m_PlanCursor;
            m_DidReadLastField = false;
            if (converter != nullptr)
                *converter = step.converter;
            if (step.result == kFieldAbsent)
                return kFieldAbsent;
            const int32_t position = AddStreamOffset(m_PlanBase, step.offset);
            PositionRecord& parent = CurrentRecord();
            parent.searchIterator = step.match;
            parent.searchPosition = position;
            PushPosition(step.match, typeName, position, step.children);
            return step.result;
        }
    }
    // Another request than recorded (or more of them): search from here on.
    DropElementPlan();
    return kNoReplay;
}

template<class T>
constexpr NumericKind NumericKindOf()
{
    if constexpr (std::is_same_v<T, uint64_t>)
        return NumericKind::kUInt64;
    else if constexpr (std::is_same_v<T, int64_t>)
        return NumericKind::kSInt64;
    else if constexpr (std::is_same_v<T, int32_t>)
        return NumericKind::kInt;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return NumericKind::kUnsignedInt;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return NumericKind::kUInt16;
    else if constexpr (std::is_same_v<T, int16_t>)
        return NumericKind::kSInt16;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return NumericKind::kUInt8;
    else if constexpr (std::is_same_v<T, int8_t>)
        return NumericKind::kSInt8;
    else if constexpr (std::is_same_v<T, bool>)
        return NumericKind::kBool;
    else if constexpr (std::is_same_v<T, float>)
        return NumericKind::kFloat;
    else if constexpr (std::is_same_v<T, double>)
        return NumericKind::kDouble;
    else
        return NumericKind::kNone;
}

// The stored value at offset of bytes (left of them), as Requested: what
// the built-in converter from Stored to Requested writes.
template<class Requested, class Stored>
[[gnu::always_inline]] inline bool ConvertStoredBytes(Requested& data, const uint8_t* bytes, uint64_t left, uint32_t offset)
{
    if (static_cast<uint64_t>(offset) + sizeof(Stored) > left)
        return false;
    Stored stored;
    std::memcpy(&stored, bytes + offset, sizeof(Stored));
    if constexpr (std::is_same_v<Requested, bool>)
        data = stored != 0;
    else
        data = static_cast<Requested>(stored);
    return true;
}

template<class T>
[[gnu::always_inline]] inline bool TypeTreeReadTransfer::ReadConvertedValue(T& data, NumericKind kind, uint32_t offset)
{
    switch (kind)
    {
        case NumericKind::kUInt64: return ConvertStoredBytes<T, uint64_t>(data, m_PlanBytes, m_PlanBytesLeft, offset);
        case NumericKind::kInt: return ConvertStoredBytes<T, int32_t>(data, m_PlanBytes, m_PlanBytesLeft, offset);
        case NumericKind::kUnsignedInt: return ConvertStoredBytes<T, uint32_t>(data, m_PlanBytes, m_PlanBytesLeft, offset);
        case NumericKind::kUInt16: return ConvertStoredBytes<T, uint16_t>(data, m_PlanBytes, m_PlanBytesLeft, offset);
        case NumericKind::kSInt16: return ConvertStoredBytes<T, int16_t>(data, m_PlanBytes, m_PlanBytesLeft, offset);
        case NumericKind::kUInt8: return ConvertStoredBytes<T, uint8_t>(data, m_PlanBytes, m_PlanBytesLeft, offset);
        case NumericKind::kSInt8: return ConvertStoredBytes<T, int8_t>(data, m_PlanBytes, m_PlanBytesLeft, offset);
        case NumericKind::kFloat: return ConvertStoredBytes<T, float>(data, m_PlanBytes, m_PlanBytesLeft, offset);
        case NumericKind::kDouble: return ConvertStoredBytes<T, double>(data, m_PlanBytes, m_PlanBytesLeft, offset);
        default: return false;
    }
}

template<class T>
[[gnu::always_inline]] inline bool TypeTreeReadTransfer::ReadConvertedStep(T& data, const PlanStep& step, uint32_t offset)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        if (static_cast<uint64_t>(offset) + sizeof(uint64_t) <= m_PlanBytesLeft)
        {
            if constexpr (std::is_integral_v<T>)
            {
                // Integer converters only: the stored integer widened to 64
                // bits, then as the converter casts it.
                if (step.storedShift >= 0)
                {
                    uint64_t raw;
                    std::memcpy(&raw, m_PlanBytes + offset, sizeof(raw));
                    const uint32_t shift = static_cast<uint32_t>(step.storedShift);
                    const uint64_t high = raw << shift;
                    const uint64_t stored = step.storedSigned ? static_cast<uint64_t>(static_cast<int64_t>(high) >> shift)
                                                              : high >> shift;
                    if constexpr (std::is_same_v<T, bool>)
                        data = stored != 0;
                    else
                        data = static_cast<T>(stored);
                    return true;
                }
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                if (step.storedKind == NumericKind::kFloat)
                {
                    float stored;
                    std::memcpy(&stored, m_PlanBytes + offset, sizeof(stored));
                    data = static_cast<T>(stored);
                    return true;
                }
                if (step.storedKind == NumericKind::kDouble)
                {
                    double stored;
                    std::memcpy(&stored, m_PlanBytes + offset, sizeof(stored));
                    data = static_cast<T>(stored);
                    return true;
                }
            }
        }
    }
    return ReadConvertedValue(data, step.storedKind, offset);
}

template<class T>
[[gnu::always_inline]] inline bool TypeTreeReadTransfer::ReplayValueStep(T& data, const char* name, const char* typeName)
{
    if (m_PlanCursor == m_PlanEnd)
        return false;
    const PlanStep& step = *m_PlanCursor;
    if (step.name != name || step.typeName != typeName || step.depth != static_cast<int32_t>(m_Positions.size()))
        return false;
    // Values inside the element's bytes are copied from them; the search
    // state of the enclosing field is brought up to date only when a search
    // needs it (RestoreSearchState).
    const uint32_t offset = static_cast<uint32_t>(step.offset);
    switch (step.valueStep)
    {
        case kValueStepRead:
            if (static_cast<uint64_t>(offset) + sizeof(T) > m_PlanBytesLeft)
                return false;
            if constexpr (std::is_same_v<T, bool>)
                data = m_PlanBytes[offset] != 0;
            else
            {
                // Stored through T, not copied as bytes: a byte copy may
                // alias every member, which would then be reloaded.
                T value;
                std::memcpy(&value, m_PlanBytes + offset, sizeof(T));
                data = value;
            }
            m_DidReadLastField = true;
            break;
        case kValueStepConvert:
            // The converter was found for the requested type name; T is the
            // type it writes unless the routine named another type for it.
            // A value type of its own (not a plain number) never takes this
            // step: the general path reads it.
            if constexpr (NumericKindOf<T>() == NumericKind::kNone)
                return false;
            else if (step.requestedKind != NumericKindOf<T>() || !ReadConvertedStep(data, step, offset))
                return false;
            m_DidReadLastField = true;
            break;
        case kValueStepKeep:
            m_DidReadLastField = true;
            break;
        case kValueStepAbsent:
            m_DidReadLastField = false;
            break;
        default:
            return false;
    }
    ++m_PlanCursor;
    return true;
}

inline void TypeTreeReadTransfer::StartElementPlan(int32_t position)
{
    m_PlanBase = position;
    m_PlanCursor = m_Plan.begin();
    m_PlanEnd = m_Plan.end();
    m_PlanBytesLeft = 0;
    if (!m_PlanValid)
        m_PlanMode = kPlanOff;
    else if (!m_PlanRecorded)
    {
        m_PlanPhase = position & 3;
        m_PlanMode = kPlanRecording;
    }
    else if ((position & 3) == m_PlanPhase)
    {
        m_PlanMode = kPlanReplaying;
        // Swapped streams and elements outside the current block replay
        // their values through the general path.
        if (!ConvertEndianess() && position >= 0)
        {
            m_PlanBytes = m_Cache.BytesAt(static_cast<uint64_t>(position), m_PlanBytesLeft);
            if (m_PlanBytes == nullptr)
                FindPlanBytes(position);
        }
    }
    else
    {
        // Aligned fields inside the element lie where they do relative to
        // its start only for starts of the same 4-byte phase.
        m_PlanMode = kPlanOff;
    }
}

inline void TypeTreeReadTransfer::FinishElementPlan()
{
    if (m_PlanMode == kPlanRecording)
        m_PlanRecorded = true;
    // A replay that stopped short of the recorded requests took another path
    // through the routine: the plan does not describe it.
    else if (m_PlanMode == kPlanReplaying && m_PlanCursor != m_PlanEnd)
        m_PlanValid = false;
    m_PlanMode = kPlanOff;
    m_PlanBytesLeft = 0;
}

inline void TypeTreeReadTransfer::DropElementPlan()
{
    if (m_PlanMode == kPlanReplaying)
        RestoreSearchState();
    m_PlanMode = kPlanOff;
    m_PlanValid = false;
    m_PlanBytesLeft = 0;
}

inline void TypeTreeReadTransfer::EndTransfer()
{
    if (!m_Positions.empty())
        m_Positions.pop_back();
    m_DidReadLastField = true;
}

[[gnu::always_inline]] inline int32_t TypeTreeReadTransfer::NextElementPosition(const TypeTreeIterator& match, int32_t matchPosition)
{
    // The element after the one found last, of a length the tree decides
    // and already measured for its start phase.
    ArrayRecord& array = m_Arrays.back();
    if (array.elementCounter - 1 == array.cachedElementIndex && array.lengthReadsNoData > 0)
    {
        const int32_t length = array.phaseLength[static_cast<uint32_t>(array.cachedElementPosition) & 3u];
        if (length >= 0)
        {
            const int32_t position = AddStreamOffset(array.cachedElementPosition, length);
            array.cachedElementIndex = array.elementCounter;
            array.cachedElementPosition = position;
            ++array.elementCounter;
            return position;
        }
    }
    return NextElementPositionSlow(match, matchPosition);
}

[[gnu::always_inline]] inline int32_t TypeTreeReadTransfer::BeginNextElement(const TypeTreeIterator& match,
                                                                             const TypeTreeIterator& children,
                                                                             int32_t matchPosition,
                                                                             const char* typeName, int32_t result)
{
    m_DidReadLastField = false;
    PositionRecord& parent = CurrentRecord();
    parent.searchIterator = match;
    parent.searchPosition = matchPosition;
    const int32_t dataPosition = NextElementPosition(match, matchPosition);
    PushPosition(match, typeName, dataPosition, children);
    return result;
}

template<class Element>
bool TypeTreeReadTransfer::ReadElementsAsBinary(Element* elements, int32_t count)
{
    TypeTree current(kMemTypeTree);
    TypeTreeBuildTransfer build(current, static_cast<TransferOptions>(m_Options | kBuildTypeTreeForComparison));
    build.BeginTransfer(CommonString::gLiteral_data, SerializeTraits<Element>::GetTypeString(), &elements[0],
                        kNoTransferFlags);
    SerializeTraits<Element>::Transfer(elements[0], build);
    build.EndTransfer();
    if (!StoredElementHasLayout(current))
        return false;

    // As for whole objects of an unchanged layout: the binary reader answers
    // for the current version, which the stored one equals.
    BinaryReadTransfer binary(static_cast<TransferOptions>(m_Options), m_MemoryLabel);
    binary.SetUserData(GetUserData());
    CachedStreamReader& reader = binary.GetCachedReader();
    reader.Swap(m_Cache);
    reader.Seek(static_cast<uint64_t>(CurrentRecord().dataPosition));
    for (int32_t i = 0; i < count; ++i)
        SerializeTraits<Element>::Transfer(elements[i], binary);
    reader.Swap(m_Cache);
    return true;
}

template<class Container, class Element>
void TypeTreeReadTransfer::ReadArray(Container& data, const char* elementType)
{
    int32_t count = 0;
    if (!BeginArrayTransfer(CommonString::gLiteral_Array, CommonString::gLiteral_Array, count))
        return;

    constexpr bool kBasicElement = SerializeTraits<Element>::kIsBasicType;
    // Each stored element takes its stored width, which a converted element
    // may have narrower than the one it is read into.
    size_t minimumStoredSize = 1;
    if constexpr (kBasicElement)
    {
        const int32_t storedSize = StoredElementByteSize();
        minimumStoredSize = storedSize > 0 && static_cast<size_t>(storedSize) < sizeof(Element) ? static_cast<size_t>(storedSize)
                                                                                                : sizeof(Element);
    }
    if (!m_Cache.ValidateCount(count, minimumStoredSize))
        count = 0;
    if constexpr (!kBasicElement)
    {
        if (!AcceptStoredElementCount(count))
            count = 0;
    }
    if constexpr (SerializeTraits<Container>::kIsContainer)
        SerializeTraits<Container>::Resize(data, static_cast<size_t>(count));
    else
        data.resize(static_cast<size_t>(count));
    if (data.size() != static_cast<size_t>(count) || count == 0)
    {
        EndArrayTransfer();
        return;
    }

    const int32_t elementOptions = kBasicElement ? 0 : kTypeTreeAcceptAnyType;
    const int32_t result = BeginTransfer(CommonString::gLiteral_data, elementType, nullptr, elementOptions);
    m_Arrays.back().elementCounter = 0;
    // Only elements whose routine reads with any transfer can be lent to the
    // binary reader (some are written for this reader alone).
    if constexpr (!kBasicElement && requires(Element& e, BinaryReadTransfer& binary, TypeTreeBuildTransfer& build) {
                      e.Transfer(binary);
                      e.Transfer(build);
                  })
    {
        if (result > 0 && count >= 16 && !ConvertEndianess() && ReadElementsAsBinary(&data[0], count))
        {
            EndTransfer();
            EndArrayTransfer();
            return;
        }
    }
    if (result == kFieldFoundFixedSize)
    {
        PositionRecord& element = CurrentRecord();
        const int32_t first = element.dataPosition;
        const int32_t size = element.node.GetNode()->m_ByteSize;
        if constexpr (kBasicElement)
        {
            if (size == static_cast<int32_t>(sizeof(Element)))
            {
                // One block of plain values.
                m_Cache.Seek(static_cast<uint64_t>(first));
                m_Cache.Read(&data[0], static_cast<size_t>(count) * sizeof(Element));
                if constexpr (std::is_same_v<Element, bool>)
                    NormalizeStoredBools(&data[0], static_cast<size_t>(count));
                if (ConvertEndianess() && sizeof(Element) > 1)
                {
                    for (size_t i = 0; i < static_cast<size_t>(count); ++i)
                        SwapEndianBytes(data[i]);
                }
                EndTransfer();
                EndArrayTransfer();
                return;
            }
        }
        const bool plans = BeginElementPlans(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t position = AddStreamOffset(first, static_cast<int64_t>(i) * size);
            SetElement(position);
            ++m_Arrays.back().elementCounter;
            if (plans)
                StartElementPlan(position);
            SerializeTraits<Element>::Transfer(data[i], *this);
            if (plans)
                FinishElementPlan();
        }
        if (plans)
            EndElementPlans();
        EndTransfer();
    }
    else
    {
        if (result != kFieldAbsent)
            EndTransfer();
        const bool plans = !kBasicElement && BeginElementPlans(count);
        // Once an element was found with its type, the search for the next
        // one ends at the same stored node (the one it resumes from).
        TypeTreeIterator elementNode;
        TypeTreeIterator elementChildren;
        int32_t elementNodePosition = 0;
        int32_t elementResult = kFieldAbsent;
        // While the plan replays, one element's position record serves the
        // next elements too: it is set to each element as a new one would be.
        bool elementOpen = false;
        // The bytes the last replayed element had in the reader's block
        // (from its start at lastBase), when nothing read through the reader
        // since: the next element's are found in them.
        const uint8_t* lastBytes = nullptr;
        uint64_t lastBytesLeft = 0;
        int32_t lastBase = 0;
        // While the plan replays elements of one stored length that keeps
        // their start phase: that length, so that each next position is the
        // last one plus it, kept in a register (the array record is still
        // written for every element, but not read back); 0 until known.
        int32_t replayStride = 0;
        // The compiled plan: 0 until tried, 1 compiled, -1 not possible.
        [[maybe_unused]] int32_t compiled = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            if (elementResult > 0 && plans && m_PlanValid && m_PlanRecorded)
            {
                m_DidReadLastField = false;
                if (elementOpen)
                {
                    int32_t position;
                    ArrayRecord& array = m_Arrays.back();
                    if constexpr (TransfersFixedFields<Element>)
                    {
                        if (replayStride > 0 && array.cachedElementIndex == i - 1 && compiled >= 0)
                        {
                            if (compiled == 0)
                                compiled = !ConvertEndianess() && CompileElementPlan() ? 1 : -1;
                            const int32_t next =
                                compiled > 0 ? ReadElementsByCompiledPlan(&data[0], i, count,
                                                                          AddStreamOffset(lastBase, replayStride),
                                                                          replayStride)
                                             : i;
                            if (next > i)
                            {
                                // As if the general path had read them: the
                                // last one read is the one before the next.
                                lastBase = m_Arrays.back().cachedElementPosition;
                                lastBytesLeft = 0;
                                i = next - 1;
                                continue;
                            }
                        }
                    }
                    if (replayStride > 0 && array.cachedElementIndex == i - 1)
                    {
                        position = AddStreamOffset(lastBase, replayStride);
                        array.cachedElementIndex = i;
                        array.cachedElementPosition = position;
                        array.elementCounter = i + 1;
                    }
                    else
                    {
                        position = NextElementPosition(elementNode, elementNodePosition);
                        const int32_t length = array.lengthReadsNoData > 0 && array.cachedElementIndex == i
                                                   ? array.phaseLength[static_cast<uint32_t>(position) & 3u]
                                                   : -1;
                        replayStride = length > 0 && (length & 3) == 0 ? length : 0;
                    }
                    PositionRecord& element = CurrentRecord();
                    element.dataPosition = position;
                    element.expectedVersion = 1;
                    element.searchPosition = position;
                    element.searchIterator = elementChildren;
                    const uint64_t advance = static_cast<uint64_t>(static_cast<int64_t>(position) - lastBase);
                    if (lastBytesLeft > advance && (position & 3) == m_PlanPhase)
                    {
                        // StartElementPlan for a start inside the same block.
                        m_PlanBase = position;
                        m_PlanCursor = m_Plan.begin();
                        m_PlanEnd = m_Plan.end();
                        m_PlanMode = kPlanReplaying;
                        m_PlanBytes = lastBytes + advance;
                        m_PlanBytesLeft = lastBytesLeft - advance;
                    }
                    else
                        StartElementPlan(position);
                }
                else
                {
                    BeginNextElement(elementNode, elementChildren, elementNodePosition, elementType, elementResult);
                    elementOpen = true;
                    StartElementPlan(CurrentRecord().dataPosition);
                }
                SerializeTraits<Element>::Transfer(data[i], *this);
                lastBytes = m_PlanBytes;
                lastBytesLeft = m_PlanMode == kPlanReplaying ? m_PlanBytesLeft : 0;
                lastBase = m_PlanBase;
                FinishElementPlan();
                continue;
            }
            lastBytesLeft = 0;
            if (elementOpen)
            {
                EndTransfer();
                elementOpen = false;
            }
            ConversionFunction* converter = nullptr;
            int32_t found;
            if (elementResult > 0)
                found = BeginNextElement(elementNode, elementChildren, elementNodePosition, elementType, elementResult);
            else
            {
                found = BeginTransfer(CommonString::gLiteral_data, elementType, &converter, elementOptions);
                if (found > 0 && m_Positions.size() >= 2)
                {
                    const PositionRecord& parent = m_Positions[m_Positions.size() - 2];
                    elementNode = parent.searchIterator;
                    elementNodePosition = parent.searchPosition;
                    elementResult = parent.node.GetNode()->IsArray() && elementNode == CurrentRecord().node &&
                                            elementNode != parent.node.Children()
                                        ? found
                                        : kFieldAbsent;
                    elementChildren = elementNode.Children();
                }
            }
            if (found > 0)
            {
                if (plans)
                    StartElementPlan(CurrentRecord().dataPosition);
                SerializeTraits<Element>::Transfer(data[i], *this);
                if (plans)
                    FinishElementPlan();
            }
            else if (found < 0 && converter != nullptr)
                converter(&data[i], *this);
            if (found != kFieldAbsent)
                EndTransfer();
        }
        if (elementOpen)
            EndTransfer();
        if (plans)
            EndElementPlans();
    }
    EndArrayTransfer();
}

template<class T>
[[gnu::always_inline]] inline void TypeTreeReadTransfer::CompiledElementReader::TransferWithTypeString(
    T& data, const char* name, const char* typeName, TransferMetaFlags)
{
    if (m_Step == m_End || m_Step->name != name || m_Step->typeName != typeName)
    {
        m_Failed = true;
        m_Step = m_End;
        return;
    }
    const CompiledStep& step = *m_Step++;
    if constexpr (NumericKindOf<T>() == NumericKind::kNone)
    {
        m_Failed = true;
        m_Step = m_End;
    }
    else
    {
        switch (step.valueStep)
        {
            case kValueStepRead:
                if (static_cast<uint64_t>(step.offset) + sizeof(T) > m_Length)
                    break;
                if constexpr (std::is_same_v<T, bool>)
                    data = m_Bytes[step.offset] != 0;
                else
                {
                    T value;
                    std::memcpy(&value, m_Bytes + step.offset, sizeof(T));
                    data = value;
                }
                return;
            case kValueStepConvert:
            {
                if (step.requestedKind != NumericKindOf<T>())
                    break;
                bool converted = false;
                switch (step.storedKind)
                {
                    case NumericKind::kUInt64: converted = ConvertStoredBytes<T, uint64_t>(data, m_Bytes, m_Length, step.offset); break;
                    case NumericKind::kSInt64: converted = ConvertStoredBytes<T, int64_t>(data, m_Bytes, m_Length, step.offset); break;
                    case NumericKind::kInt: converted = ConvertStoredBytes<T, int32_t>(data, m_Bytes, m_Length, step.offset); break;
                    case NumericKind::kUnsignedInt: converted = ConvertStoredBytes<T, uint32_t>(data, m_Bytes, m_Length, step.offset); break;
                    case NumericKind::kUInt16: converted = ConvertStoredBytes<T, uint16_t>(data, m_Bytes, m_Length, step.offset); break;
                    case NumericKind::kSInt16: converted = ConvertStoredBytes<T, int16_t>(data, m_Bytes, m_Length, step.offset); break;
                    case NumericKind::kUInt8: converted = ConvertStoredBytes<T, uint8_t>(data, m_Bytes, m_Length, step.offset); break;
                    case NumericKind::kSInt8: converted = ConvertStoredBytes<T, int8_t>(data, m_Bytes, m_Length, step.offset); break;
                    case NumericKind::kFloat: converted = ConvertStoredBytes<T, float>(data, m_Bytes, m_Length, step.offset); break;
                    case NumericKind::kDouble: converted = ConvertStoredBytes<T, double>(data, m_Bytes, m_Length, step.offset); break;
                    default: break;
                }
                if (converted)
                    return;
                break;
            }
            case kValueStepKeep:
            case kValueStepAbsent:
                return;
            default:
                break;
        }
        m_Failed = true;
        m_Step = m_End;
    }
}

template<class Element>
int32_t TypeTreeReadTransfer::ReadElementsByCompiledPlan(Element* elements, int32_t first, int32_t count,
                                                         int32_t position, int32_t stride)
{
    const CompiledStep* steps = m_CompiledPlan.begin();
    const CompiledStep* end = m_CompiledPlan.end();
    int32_t i = first;
    const uint8_t* bytes = nullptr;
    uint64_t left = 0;
    for (; i < count; ++i, position = AddStreamOffset(position, stride))
    {
        if (left < static_cast<uint64_t>(stride) * 2)
        {
            // Next block (only where the general path would read anyway).
            bytes = m_Cache.BytesAt(static_cast<uint64_t>(position), left);
            if (bytes == nullptr)
            {
                FindPlanBytes(position);
                bytes = m_PlanBytes;
                left = m_PlanBytesLeft;
                m_PlanBytesLeft = 0;
            }
        }
        else
        {
            bytes += stride;
            left -= static_cast<uint64_t>(stride);
        }
        if (bytes == nullptr || left < static_cast<uint64_t>(stride))
            break;
        CompiledElementReader reader(steps, end, bytes, static_cast<uint32_t>(stride));
        SerializeTraits<Element>::Transfer(elements[i], reader);
        if (!reader.Finished())
            break;
    }
    m_CompiledElements += static_cast<uint64_t>(i - first);
    if (i > first)
    {
        // The array record as the general path leaves it after element i - 1.
        ArrayRecord& array = m_Arrays.back();
        array.cachedElementIndex = i - 1;
        array.cachedElementPosition = AddStreamOffset(position, -static_cast<int64_t>(stride));
        array.elementCounter = i;
    }
    return i;
}

