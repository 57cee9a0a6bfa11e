/*
 * Reads an object by following the type tree stored with its data, so fields that were moved,
 * renamed, retyped or dropped since it was written can still be dealt with. A request for a field
 * searches the children of the innermost open position record, adds up the lengths of the stored
 * fields it passes, and pushes a new record for the match; ending the transfer closes it. Arrays
 * add a record that counts elements, so repeated requests for the element node advance through the
 * data. For arrays of several elements the searches made for one element can be recorded as a
 * plan, with offsets relative to the element's start. Begin and end calls must therefore nest
 * strictly, since all requests work on the innermost records.
 */
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

#include <cstring>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/CacheReaderBase.h"

namespace
{
// Names are mostly different from their first byte on, and common names
// are the same pointer.
inline bool SameName(const char* a, const char* b)
{
    // An empty name has its NUL at index 0, so the first-byte test needs no length check.
    return a == b || (a[0] == b[0] && std::strcmp(a, b) == 0);
}

// True if the node or something inside it pads to 4 bytes. Its stored length then depends on where
// it starts, so callers walk such nodes instead of multiplying m_ByteSize.
bool NodeAligns(const TypeTreeNode& node)
{
    return (node.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) != 0;
}
}  // namespace

// Reads nothing yet. The budget for elements that occupy no bytes is eight per object byte plus
// 4096, so an object of 100 bytes gets 4896; a size of zero or less gets 4096.
TypeTreeReadTransfer::TypeTreeReadTransfer(const TypeTreeIterator& storedRoot, int32_t basePosition,
                                           int32_t objectSize, TransferOptions options, MemoryLabel label)
    : TransferBase(options), m_MemoryLabel(label), m_BasePosition(basePosition), m_ObjectSize(objectSize),
      m_StoredRoot(storedRoot), m_Positions(kMemSerialization), m_Arrays(kMemSerialization),
      m_DidReadLastField(false), m_NameConversions(nullptr), m_SkipSteps(0),
      m_EmptyElementBudget(static_cast<int64_t>(objectSize > 0 ? objectSize : 0) * 8 + 4096),
      m_Plan(kMemSerialization), m_CompiledPlan(kMemSerialization), m_PlanMode(kPlanOff), m_PlanValid(false), m_PlanRecorded(false), m_PlanCursor(nullptr), m_PlanEnd(nullptr),
      m_PlanBase(0), m_PlanPhase(0), m_PlanBytes(nullptr), m_PlanBytesLeft(0)
{
    m_Positions.reserve(64);
    m_Arrays.reserve(64);
}

// Returns 0 for a refused count, so callers treat the array as empty. An element size of 0 or -1
// is checked as one byte per element.
int32_t TypeTreeReadTransfer::ReadStoredCount(int32_t position, int32_t elementSize)
{
    int32_t count = 0;
    m_Cache.ReadAt(count, static_cast<uint64_t>(position));
    // Must come before the check: a stored 00 00 00 02 read on a little-endian host is 33554432
    // until it is swapped.
    if (ConvertEndianess())
        SwapEndianBytes(count);
    // A count from the data drives a loop: refuse one the object cannot hold.
    if (!m_Cache.ValidateCount(count, elementSize > 0 ? static_cast<size_t>(elementSize) : 1))
        return 0;
    return count;
}

// Bounds arrays whose elements take up no bytes, because the size of the data says nothing about
// how many of those there may be. Arrays with elements of any length pass untouched.
bool TypeTreeReadTransfer::AcceptStoredElementCount(int32_t count)
{
    if (count <= 0 || m_Positions.empty() || m_Arrays.empty())
        return true;
    // An array node has two children, the size and then the element, hence the Next.
    const TypeTreeIterator element = CurrentRecord().node.Children().Next();
    // Skipping from position 0 yields the element's length. The order of the tests matters: an
    // element that holds a stored count would make the skip read data at position 0.
    if (element.IsNull() || !LengthReadsNoData(element) || SkipStoredField(element, 0) != 0)
        return true;
    // One budget serves the whole object, so many arrays share it. With 4896 left, a count of 4000
    // leaves 896, and a further 1000 gives -104 and is reported as corrupted.
    m_EmptyElementBudget -= count;
    if (m_EmptyElementBudget >= 0)
        return true;
    m_Cache.ReportCorrupted();
    return false;
}

// Returns the position just after a field that starts at the given position. The length comes from
// the fixed size, from a stored count, or from the children one after another, and the field's own
// alignment is applied last.
int32_t TypeTreeReadTransfer::SkipStoredField(const TypeTreeIterator& it, int32_t position)
{
    ++m_SkipSteps;
    const TypeTreeNode& node = *it.GetNode();
    // A fixed size cannot be used when something inside aligns, since the padding depends on the
    // start position.
    if (node.m_ByteSize != -1 && (node.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0)
    {
        position = AddStreamOffset(position, node.m_ByteSize);
    }
    else if (node.IsArray())
    {
        const TypeTreeIterator element = it.Children().Next();
        const int32_t elementSize = element.IsNull() ? 0 : element.GetNode()->m_ByteSize;
        const int32_t count = ReadStoredCount(position, elementSize);
        // Steps over the 4-byte count itself, also when the count was refused.
        position = AddStreamOffset(position, 4);
        if (!element.IsNull())
        {
            const TypeTreeNode& elementNode = *element.GetNode();
            // Elements of equal length are stepped over with one multiplication, done in 64 bits
            // because count times size can exceed int32_t. Others have to be walked.
            if (elementNode.m_ByteSize == -1 || NodeAligns(elementNode))
                position = SkipStoredElements(element, position, count);
            else
                position = AddStreamOffset(position, static_cast<int64_t>(count) * elementNode.m_ByteSize);
        }
    }
    else
    {
        for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
            position = SkipStoredField(child, position);
    }
    // Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8. The bound keeps the addition of 3
    // from overflowing.
    if ((node.m_MetaFlag & kAlignBytesFlag) != 0 && position <= INT32_MAX - 3)
        position = (position + 3) & ~3;
    return position;
}

// Tells whether the tree alone decides the node's length. The first test is the same as in
// SkipStoredField and has to stay so: a node skipped by its fixed size reads no data, whatever its
// children are. A node without size or children also counts, with length zero.
bool TypeTreeReadTransfer::LengthReadsNoData(const TypeTreeIterator& it)
{
    const TypeTreeNode& node = *it.GetNode();
    if (node.m_ByteSize != -1 && (node.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0)
        return true;
    if (node.IsArray())
        return false;
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
    {
        if (!LengthReadsNoData(child))
            return false;
    }
    return true;
}

int32_t TypeTreeReadTransfer::SkipStoredElements(const TypeTreeIterator& element, int32_t position, int32_t count)
{
    if (count <= 0)
        return position;
    if (!LengthReadsNoData(element))
    {
        // Every element holds a stored count, so each one it passes moves
        // the position by at least four bytes: the walk ends at the end of
        // the data.
        for (int32_t i = 0; i < count && !m_Cache.HasFailed(); ++i)
            position = SkipStoredField(element, position);
        return position;
    }

    // The element's length depends only on where it starts within a 4-byte
    // alignment (possibly zero: an element with no size, whose count only
    // the bytes left bound). Walk elements until a start alignment repeats,
    // then step over the whole repeats at once.
    int32_t firstIndex[4] = {-1, -1, -1, -1};
    int32_t firstPosition[4] = {0, 0, 0, 0};
    int32_t i = 0;
    while (i < count)
    {
        const uint32_t phase = static_cast<uint32_t>(position) & 3u;
        if (firstIndex[phase] >= 0)
        {
            // Take 100 elements of 5 bytes padded to 8, starting at 0. At i = 1 the position is 8
            // and phase 0 repeats, so the period is 1, the advance 8 and the repeats 99, which
            // gives 8 + 792 = 800.
            const int32_t period = i - firstIndex[phase];
            const int64_t advance = static_cast<int64_t>(position) - firstPosition[phase];
            const int32_t repeats = (count - i) / period;
            position = AddStreamOffset(position, advance * repeats);
            i += repeats * period;
            // Fewer elements than one period are left, so at most three.
            for (; i < count; ++i)
                position = SkipStoredField(element, position);
            break;
        }
        firstIndex[phase] = i;
        firstPosition[phase] = position;
        position = SkipStoredField(element, position);
        ++i;
    }
    return position;
}

// Expects the element itself as the innermost record, unlike StoredElementByteSize, which expects
// the array. Equal layout is not enough alone: the length must also be the same whatever the data
// holds.
bool TypeTreeReadTransfer::StoredElementHasLayout(const TypeTree& current) const
{
    const TypeTreeIterator element = CurrentRecord().node;
    return LengthReadsNoData(element) && TypeTree::EqualLayout(element, current.Root());
}

// True means the caller now holds the plan and ends it with EndElementPlans. After false there is
// nothing to end, and ending anyway would wipe the plan of an enclosing array. With fewer than two
// elements there is no second one to replay a plan for.
bool TypeTreeReadTransfer::BeginElementPlans(int32_t count)
{
    // One plan at a time: an array inside an element reads by search.
    if (m_PlanMode != kPlanOff || m_PlanValid || count < 2)
        return false;
    m_Plan.resize_uninitialized(0);
    m_PlanValid = true;
    m_PlanRecorded = false;
    return true;
}

// Resets unconditionally, so it belongs to the array whose BeginElementPlans returned true.
void TypeTreeReadTransfer::EndElementPlans()
{
    m_PlanMode = kPlanOff;
    m_PlanValid = false;
    m_PlanRecorded = false;
    m_Plan.resize_uninitialized(0);
}

// Does the real search and, while a plan is being recorded, notes the request together with its
// outcome.
int32_t TypeTreeReadTransfer::SearchField(const char* name, const char* typeName, ConversionFunction** converter,
                                          int32_t options)
{
    // Taken before the search, because a found field pushes a record of its own.
    const size_t depth = m_Positions.size();
    const int32_t result = BeginTransferSearch(name, typeName, converter, options);
    if (m_PlanMode == kPlanRecording)
    {
        // Only requests directly inside the element's fields are recorded:
        // a request under an array node moves that array's element counter.
        const bool underArray = depth == 0 || m_Positions[depth - 1].node.GetNode()->IsArray();
        PlanStep step;
        step.name = name;
        step.typeName = typeName;
        step.converter = converter != nullptr ? *converter : nullptr;
        step.options = options;
        step.depth = static_cast<int32_t>(depth);
        step.offset = 0;
        step.result = result;
        step.wantsConverter = converter != nullptr;
        step.valueStep = kValueStepNone;
        step.storedKind = NumericKind::kNone;
        step.requestedKind = NumericKind::kNone;
        step.storedShift = -1;
        step.storedSigned = false;
        // An absent field pushed no record, so the innermost one is still the parent and has
        // nothing to note about a match.
        if (result != kFieldAbsent)
        {
            step.match = CurrentRecord().node;
            step.children = CurrentRecord().searchIterator;
            const int32_t position = CurrentRecord().dataPosition;
            // Relative to the element's start, so that it can be applied to another element: a
            // field at 120 with the base at 112 is kept as 8.
            step.offset = position - m_PlanBase;
            // A position at either limit of int32_t is no usable offset. The mode is tested again
            // below, so the step is not added once the plan is dropped.
            if (position == INT32_MAX || position == INT32_MIN)
                DropElementPlan();
        }
        if (underArray)
            DropElementPlan();
        else if (m_PlanMode == kPlanRecording)
        {
            ClassifyValueStep(step);
            m_Plan.push_back(step);
        }
    }
    return result;
}

// Turns the recorded steps into a flat list. When it returns false the list may already be partly
// filled, so the result decides whether it may be used.
bool TypeTreeReadTransfer::CompileElementPlan()
{
    m_CompiledPlan.resize_uninitialized(0);
    if (m_Plan.empty())
        return false;
    const int32_t depth = m_Plan[0].depth;
    for (const PlanStep& step : m_Plan)
    {
        // Plain values directly inside the element only: a nested field
        // opens a position record the compiled plan does not keep.
        if (step.depth != depth || step.offset < 0)
            return false;
        // A step left as kValueStepNone lands in the default case and rules out the whole plan.
        switch (step.valueStep)
        {
            case kValueStepRead:
            case kValueStepConvert:
            case kValueStepKeep:
            case kValueStepAbsent:
                break;
            default:
                return false;
        }
        // The cast relies on negative offsets having been turned away above; -4 would become
        // 4294967292.
        m_CompiledPlan.push_back(CompiledStep{step.name, step.typeName, static_cast<uint32_t>(step.offset),
                                              step.valueStep, step.storedKind, step.requestedKind});
    }
    return true;
}

void TypeTreeReadTransfer::FindPlanBytes(int32_t position)
{
    // Only where reading the element's first value would go anyway: a
    // position outside the data is left to the reads that report it.
    const uint64_t at = static_cast<uint64_t>(position);
    if (m_Cache.HasFailed() || m_Cache.GetSource() == nullptr || at < m_Cache.GetRangeStart() ||
        at >= m_Cache.GetRangeEnd() || at >= m_Cache.GetSource()->GetSourceLength())
        return;
    m_Cache.Seek(at);
    m_PlanBytes = m_Cache.BytesAt(at, m_PlanBytesLeft);
}

// Puts the innermost record's search state where real searches would have left it after the steps
// before the plan cursor. An ordinary search can then take over in the middle of an element.
void TypeTreeReadTransfer::RestoreSearchState()
{
    if (m_Positions.empty())
        return;
    const int32_t depth = static_cast<int32_t>(m_Positions.size());
    // Walks back from the step before the cursor; with the cursor at the start there is nothing to
    // do. Deeper steps belong to fields nested further in and are passed over.
    for (size_t i = static_cast<size_t>(m_PlanCursor - m_Plan.begin()); i-- > 0;)
    {
        const PlanStep& step = m_Plan[i];
        // The request that opened the innermost field: nothing found in it.
        if (step.depth < depth)
            return;
        // Absent fields are passed over too, because a failed search leaves the search state
        // unchanged.
        if (step.depth == depth && step.result != kFieldAbsent)
        {
            PositionRecord& record = CurrentRecord();
            // Set to the match itself and not to the field after it, as BeginTransferSearch does.
            record.searchIterator = step.match;
            record.searchPosition = AddStreamOffset(m_PlanBase, step.offset);
            return;
        }
    }
}

// Sorts a request by what has to be done for its value: read it, convert it, keep the present
// value or treat it as absent. Requests with options, without a converter pointer or with a
// converter that is not built in stay kValueStepNone.
void TypeTreeReadTransfer::ClassifyValueStep(PlanStep& step)
{
    if (step.options != 0 || !step.wantsConverter)
        return;
    if (step.result == kFieldAbsent)
        step.valueStep = kValueStepAbsent;
    else if (step.result > 0)
        step.valueStep = kValueStepRead;
    else if (step.converter == nullptr)
        step.valueStep = kValueStepKeep;
    else if (DescribeBuiltinConverter(step.converter, step.storedKind, step.requestedKind))
    {
        step.valueStep = kValueStepConvert;
        // Stored integers read widened: their width and sign.
        int32_t bytes = 0;
        switch (step.storedKind)
        {
            case NumericKind::kUInt64: bytes = 8; break;
            case NumericKind::kInt: bytes = 4; step.storedSigned = true; break;
            case NumericKind::kUnsignedInt: bytes = 4; break;
            case NumericKind::kUInt16: bytes = 2; break;
            case NumericKind::kSInt16: bytes = 2; step.storedSigned = true; break;
            case NumericKind::kUInt8: bytes = 1; break;
            case NumericKind::kSInt8: bytes = 1; step.storedSigned = true; break;
            default: break;
        }
        // Two bytes give 48: moving the value up by 48 bits and back down fills the upper bits
        // with its sign or with zeros. Kinds without a width above keep -1.
        if (bytes > 0)
            step.storedShift = static_cast<int8_t>(64 - 8 * bytes);
    }
}

// Finds the field below the innermost record and opens a record for it. On kFieldAbsent no record
// is opened, so the caller must not end the transfer; after any other result it must.
int32_t TypeTreeReadTransfer::BeginTransferSearch(const char* name, const char* typeName,
                                                  ConversionFunction** converter, int32_t options)
{
    // Cleared at once, so the early returns do not leave the caller with the converter of an
    // earlier field.
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastField = false;
    // Old names apply to one request. They are taken and cleared before anything can return, or
    // they would carry over to the next field.
    const char* const* fieldOldNames = m_NextOldNames;
    const size_t fieldOldNameCount = fieldOldNames != nullptr ? m_NextOldNameCount : 0;
    m_NextOldNames = nullptr;

    if (m_Positions.empty())
    {
        // A different root name is logged but still accepted.
        if (!SameName(name, m_StoredRoot.Name()))
            LogFormat(kLogModeError, 0, "name != m_OldBaseType.Name ()");
        PositionRecord root;
        root.node = m_StoredRoot;
        root.requestedType = typeName;
        root.dataPosition = m_BasePosition;
        root.expectedVersion = 1;
        root.searchPosition = m_BasePosition;
        root.searchIterator = m_StoredRoot.Children();
        m_Positions.push_back(root);
        return kFieldFound;
    }

    // Used up to PushPosition below and not after it, since adding a record may move the ones
    // already there.
    PositionRecord& parent = CurrentRecord();
    TypeTreeIterator match;
    int32_t matchPosition = 0;

    // From where the last search ended: the exact name only.
    int32_t position = parent.searchPosition;
    for (TypeTreeIterator it = parent.searchIterator; !it.IsNull(); it = it.Next())
    {
        if (SameName(it.Name(), name))
        {
            match = it;
            matchPosition = position;
            break;
        }
        position = SkipStoredField(it, position);
    }
    // Fields read out of stored order, or stored under an old name: from the
    // first child.
    if (match.IsNull())
    {
        size_t localCount = 0;
        size_t globalCount = 0;
        const char* const* localNames = nullptr;
        const char* const* globalNames = nullptr;
        // Conversions are looked up by the type name the caller asked for, not by the stored one.
        if (m_NameConversions != nullptr)
            localNames = m_NameConversions->Find(parent.requestedType, name, localCount);
        if (const AllowedNameConversions* registry = GetAllowedNameConversions())
            globalNames = registry->Find(parent.requestedType, name, globalCount);

        // Both the position and the iterator go back to the start together; the position is right
        // just as long as every child passed is also skipped. The first child that fits by any
        // name wins.
        position = parent.dataPosition;
        for (TypeTreeIterator it = parent.node.Children(); !it.IsNull(); it = it.Next())
        {
            const char* storedName = it.Name();
            if (SameName(storedName, name) || MatchesOldName(storedName, fieldOldNames, fieldOldNameCount) ||
                MatchesOldName(storedName, localNames, localCount) || MatchesOldName(storedName, globalNames, globalCount))
            {
                match = it;
                matchPosition = position;
                break;
            }
            position = SkipStoredField(it, position);
        }
    }
    // The parent's search state is untouched here, so the next field resumes from the same place.
    if (match.IsNull())
        return kFieldAbsent;

    parent.searchIterator = match;
    parent.searchPosition = matchPosition;

    int32_t dataPosition = matchPosition;
    // The size is the array's first child and keeps its own position. The element node's position
    // is that of element 0 and has to be moved on.
    if (parent.node.GetNode()->IsArray() && match != parent.node.Children() && !m_Arrays.empty())
    {
        // The element "data": the element counter's element.
        dataPosition = NextElementPosition(match, matchPosition);
    }

    PushPosition(match, typeName, dataPosition, match.Children());

    const TypeTreeNode& node = *match.GetNode();
    if ((options & kTypeTreeAcceptAnyType) != 0 || SameName(match.Type(), typeName))
    {
        // An aligning node has padding that its byte size does not show, so it is not reported as
        // fixed size.
        if (node.m_ByteSize == -1 || NodeAligns(node))
            return kFieldFound;
        return kFieldFoundFixedSize;
    }
    // The record is already open, so even without a suitable converter the caller has to end the
    // transfer.
    if (converter != nullptr)
        *converter = FindTypeTreeConverter(match.Type(), typeName);
    return kFieldFoundOtherType;
}

// Returns where the current element starts, given the start of element 0, and moves the counter
// on. Remembering the last element makes a pass in order cost one skip per element instead of a
// walk from the start each time.
int32_t TypeTreeReadTransfer::NextElementPositionSlow(const TypeTreeIterator& match, int32_t matchPosition)
{
    int32_t dataPosition = matchPosition;
    ArrayRecord& array = m_Arrays.back();
    const TypeTreeNode& element = *match.GetNode();
    const int32_t index = array.elementCounter;
    if (element.m_ByteSize == -1 || NodeAligns(element))
    {
        int32_t walkIndex = 0;
        int32_t walkPosition = matchPosition;
        // A counter behind the remembered element means walking from element 0 again.
        if (index >= array.cachedElementIndex)
        {
            walkIndex = array.cachedElementIndex;
            walkPosition = array.cachedElementPosition;
        }
        if (walkIndex + 1 == index)
        {
            // The next element: its length repeats for every start of
            // the same phase when the tree alone decides it.
            if (array.lengthReadsNoData < 0)
                array.lengthReadsNoData = LengthReadsNoData(match) ? 1 : 0;
            if (array.lengthReadsNoData != 0)
            {
                // Lengths are kept per start alignment: an element of 5 bytes padded to 8 has
                // length 8 from 0, and the same length serves the starts at 8 and 16.
                const uint32_t phase = static_cast<uint32_t>(walkPosition) & 3u;
                if (array.phaseLength[phase] >= 0)
                {
                    walkPosition = AddStreamOffset(walkPosition, array.phaseLength[phase]);
                }
                else
                {
                    const int32_t next = SkipStoredField(match, walkPosition);
                    // A length is kept only if the position moved forward or stayed and did not
                    // hit the limit; otherwise it would be applied to later elements.
                    if (next != INT32_MAX && next >= walkPosition)
                        array.phaseLength[phase] = next - walkPosition;
                    walkPosition = next;
                }
            }
            else
            {
                walkPosition = SkipStoredElements(match, walkPosition, 1);
            }
        }
        else if (walkIndex < index)
            walkPosition = SkipStoredElements(match, walkPosition, index - walkIndex);
        array.cachedElementIndex = index;
        array.cachedElementPosition = walkPosition;
        dataPosition = walkPosition;
    }
    else
    {
        dataPosition = AddStreamOffset(matchPosition, static_cast<int64_t>(index) * element.m_ByteSize);
    }
    // Each request counts, so asking for the element twice passes two elements.
    ++array.elementCounter;
    return dataPosition;
}

// With a count of 0 the list is not touched, so a null list is fine.
bool TypeTreeReadTransfer::MatchesOldName(const char* storedName, const char* const* oldNames, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (std::strcmp(storedName, oldNames[i]) == 0)
            return true;
    }
    return false;
}

// After true the array's field stays open until EndArrayTransfer; after false nothing is open. The
// count keeps the caller's value if no size is stored or its type cannot be converted.
bool TypeTreeReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count)
{
    if (BeginTransfer(name, typeName, nullptr, 0) == kFieldAbsent)
        return false;
    ConversionFunction* converter = nullptr;
    const int32_t result = BeginTransfer(CommonString::gLiteral_size, CommonString::gLiteral_int, &converter, 0);
    if (result > 0)
        TransferBasicData(count);
    else if (result < 0 && converter != nullptr)
        converter(&count, *this);
    if (result != kFieldAbsent)
        EndTransfer();
    // The large cached index exceeds the counter, so the first element is found without the cache.
    // Each -1 stands for something not known yet.
    m_Arrays.push_back(ArrayRecord{0, -1, 2147483647, {-1, -1, -1, -1}, -1});
    return true;
}

void TypeTreeReadTransfer::EndArrayTransfer()
{
    // Brings the enclosing array's counter back as the current one.
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

// Reuses an open element record for another element. The search position must move along with the
// data position, since a resumed search and a restarted one each begin from a different one of the
// two.
void TypeTreeReadTransfer::SetElement(int32_t position)
{
    PositionRecord& record = CurrentRecord();
    record.dataPosition = position;
    record.searchPosition = position;
    record.searchIterator = record.node.Children();
}

// Returns -1 without an open record or element node, the same value as for an element of no fixed
// size. Padding is not included.
int32_t TypeTreeReadTransfer::StoredElementByteSize() const
{
    if (m_Positions.empty())
        return -1;
    const TypeTreeIterator element = CurrentRecord().node.Children().Next();
    return element.IsNull() ? -1 : element.GetNode()->m_ByteSize;
}

void TypeTreeReadTransfer::SetCurrentTypeName(const char* typeName)
{
    // Old names are looked up by this type name, so requests recorded under the previous one may
    // no longer give the same match.
    DropElementPlan();
    if (!m_Positions.empty())
        CurrentRecord().requestedType = typeName;
}

void TypeTreeReadTransfer::SetVersion(int version)
{
    if (!m_Positions.empty())
        CurrentRecord().expectedVersion = version;
}

// Compares the stored version with the one given to SetVersion, which has to come first. Like the
// two tests below, it is false when no field is open.
bool TypeTreeReadTransfer::IsCurrentVersion() const
{
    return !m_Positions.empty() && CurrentRecord().node.GetNode()->m_Version == CurrentRecord().expectedVersion;
}

bool TypeTreeReadTransfer::IsOldVersion(int version) const
{
    return !m_Positions.empty() && CurrentRecord().node.GetNode()->m_Version == version;
}

bool TypeTreeReadTransfer::IsVersionSmallerOrEqual(int version) const
{
    return !m_Positions.empty() && CurrentRecord().node.GetNode()->m_Version <= version;
}

// Either part stays 0 if the stored data lacks it.
void TypeTreeReadTransfer::TransferPPtr(InstanceID& id)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    ConversionFunction* converter = nullptr;
    int32_t result = BeginTransfer("m_FileID", CommonString::gLiteral_int, &converter, 0);
    if (result > 0)
        TransferBasicData(fileID);
    else if (result < 0 && converter != nullptr)
        converter(&fileID, *this);
    if (result != kFieldAbsent)
        EndTransfer();

    // A path stored under another type has to go through the converter, because a direct read
    // would take the 8 bytes of an SInt64.
    result = BeginTransfer("m_PathID", CommonString::gLiteral_SInt64, &converter, 0);
    if (result > 0)
        TransferBasicData(pathID);
    else if (result < 0 && converter != nullptr)
        converter(&pathID, *this);
    if (result != kFieldAbsent)
        EndTransfer();

    if ((m_Options & kReadWriteFromSerializedFile) != 0)
    {
        FileAndPathID pair;
        pair.fileID = fileID;
        pair.pathID = pathID;
        // As in the binary reader: in the persistent manager's load mode the
        // referenced object is created now and read after this one.
        if ((m_Options & kSerializedFileLoadMode) != 0)
            LoadObjectByFileAndPathIDThreaded(pair, id);
        else
            FileAndPathIDToInstanceID(pair, id);
    }
    else
    {
        // Without a serialized file the first number is used as the instance ID itself, and the
        // path is read but dropped.
        id = fileID;
    }
}

// First half of a two-step read: it delivers the size, and TransferTypelessData then reads the
// bytes. Nothing that moves the reader's cursor may come between the two.
void TypeTreeReadTransfer::TransferTypeless(int32_t* byteCount, const char* name, TransferMetaFlags metaFlags)
{
    *byteCount = 0;
    if (!BeginArrayTransfer(name, CommonString::gLiteral_TypelessData, *byteCount))
        return;
    // Checked before the caller sees it, so a count the data cannot hold arrives as 0.
    if (!m_Cache.ValidateCount(*byteCount, 1))
        *byteCount = 0;
    EndArrayTransfer();
}

void TypeTreeReadTransfer::TransferTypelessData(int32_t byteCount, void* buffer)
{
    // The reader's cursor was left right after the stored size.
    if (byteCount > 0 && buffer != nullptr)
        m_Cache.Read(buffer, static_cast<size_t>(byteCount));
}
