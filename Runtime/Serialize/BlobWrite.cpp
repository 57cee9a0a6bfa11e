/*
 * Builds the block by appending zero-filled storage for each structure and storing fields into it
 * through a stack of contexts. Reserve opens a context, value and pointer writes advance the
 * cursor of the innermost one, and PopContext returns to the structure around it. Contexts hold
 * offsets rather than addresses, because the output may move as it grows. A non-null pointer write
 * fixes where its target will start, so the target's Reserve must come next, with the same
 * alignment.
 */
#include "Runtime/Serialize/BlobWrite.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Gives 16 for 12, and 1 for both 0 and 1.
size_t RoundUpToPowerOfTwo(size_t alignment)
{
    size_t result = 1;
    while (result < alignment)
        result <<= 1;
    return result;
}

size_t AlignUpToRoundedAlignment(size_t value, size_t alignment)
{
    const size_t a = RoundUpToPowerOfTwo(alignment);
    // The mask works only for powers of two, hence the rounding above. Value 13 with alignment 8
    // gives 20 & ~7 = 16; 16 stays 16.
    return (value + a - 1) & ~(a - 1);
}
}  // namespace

BlobBuildTransfer::BlobBuildTransfer(dynamic_array<uint8_t>& output, TransferOptions options, int32_t targetPlatform)
    : TransferBase(options), m_Output(output), m_TargetPlatform(targetPlatform), m_AllocateNext(true),
      m_Merge(false), m_WideOffsets(targetPlatform == kCurrentTargetPlatform),
      m_Swap((options & kSwapEndianess) != 0), m_Chunks(kMemSerialization), m_ContextCount(0),
      m_LostContexts(0)
{
}

BlobBuildTransfer::~BlobBuildTransfer()
{
    // Popping only lowers the count and keeps the chunks for reuse, so they are all freed here.
    for (Context* chunk : m_Chunks)
        FreeLabeled(chunk, kMemSerialization);
}

BlobBuildTransfer::Context* BlobBuildTransfer::Top()
{
    // While a reservation is lost there is no current context; otherwise its fields would land in
    // the enclosing structure.
    if (m_ContextCount == 0 || m_LostContexts != 0)
        return nullptr;
    const size_t index = m_ContextCount - 1;
    return &m_Chunks[index / kContextsPerChunk][index % kContextsPerChunk];
}

bool BlobBuildTransfer::PushContext(const Context& context)
{
    const size_t chunk = m_ContextCount / kContextsPerChunk;
    if (chunk == m_Chunks.size())
    {
        Context* memory = static_cast<Context*>(MallocLabeled(sizeof(Context) * kContextsPerChunk, alignof(Context),
                                                              kMemSerialization, kAllocateOptionNone, __FILE__,
                                                              __LINE__));
        if (memory == nullptr)
            return false;
        m_Chunks.push_back(memory);
        // A failed push_back shows only in the size. The chunk would then have no owner, so it is
        // freed at once.
        if (m_Chunks.size() != chunk + 1)
        {
            FreeLabeled(memory, kMemSerialization);
            return false;
        }
    }
    m_Chunks[chunk][m_ContextCount % kContextsPerChunk] = context;
    ++m_ContextCount;
    return true;
}

void BlobBuildTransfer::PopContext()
{
    // A lost reservation has no record on the stack, so its pop must leave m_ContextCount alone.
    if (m_LostContexts > 0)
        --m_LostContexts;
    else if (m_ContextCount > 0)
        --m_ContextCount;
}

void BlobBuildTransfer::Reserve(size_t size, const void* address, size_t alignment)
{
    const size_t base = AlignUpToRoundedAlignment(m_Output.size(), alignment);
    // Cleared so that the structure's own fields go into this storage instead of each reserving
    // their own.
    m_AllocateNext = false;
    m_Output.resize_initialized(base + size, 0);
    // If the output could not grow, the context covers only the bytes that exist, and the bounds
    // checks reject the other fields.
    if (m_Output.size() != base + size)
        size = m_Output.size() > base ? m_Output.size() - base : 0;
    // Out of memory: the structure's fields have nowhere to go, and its pop
    // must not close the enclosing context.
    if (!PushContext(Context{base, 0, address, size}))
        ++m_LostContexts;
}

void BlobBuildTransfer::AlignCursor(size_t alignment)
{
    if (Context* top = Top())
        top->cursor = AlignUpToRoundedAlignment(top->base + top->cursor, alignment) - top->base;
}

void BlobBuildTransfer::SetCursor(size_t offset)
{
    // Not checked against the size here; the next write does that. Array elements use it to start
    // at multiples of sizeof(T), past any trailing padding.
    if (Context* top = Top())
        top->cursor = offset;
}

void BlobBuildTransfer::Store(size_t position, const void* value, size_t width)
{
    uint8_t* out = m_Output.data() + position;
    if (!m_Swap || width == 1)
    {
        std::memcpy(out, value, width);
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(value);
    for (size_t i = 0; i < width; ++i)
        out[i] = in[width - 1 - i];
}

void BlobBuildTransfer::WriteValue(const void* value, size_t width)
{
    Context* top = Top();
    if (top == nullptr)
    {
        LogFormat(kLogModeError, 0, "Blob field written outside any structure");
        return;
    }
    // Must precede the bounds check, as padding can push the field out: with base 0, size 8 and
    // cursor 5, a 4-byte value moves to 8 and is refused.
    AlignCursor(width);
    if (top->cursor + width > top->size)
    {
        // The routine describes more than the structure holds: writing on
        // would land in the structures placed after it.
        LogFormat(kLogModeError, 0, "Blob field written past the end of its structure");
        return;
    }
    Store(static_cast<size_t>(top->base + top->cursor), value, width);
    top->cursor += width;
}

void BlobBuildTransfer::WriteOffsetPtr(bool nonNull, BlobOffsetRecord& outRecord, size_t alignment)
{
    // Set before the early return, because the caller still transfers a non-null target, which
    // then needs storage of its own.
    m_AllocateNext = nonNull;
    Context* top = Top();
    const size_t width = m_WideOffsets ? 8 : 4;
    if (top == nullptr || top->cursor + width > top->size)
    {
        LogFormat(kLogModeError, 0, "Blob field written past the end of its structure");
        outRecord = BlobOffsetRecord{kNullOffsetPosition, kNullOffsetPosition, kNullOffsetPosition};
        return;
    }
    const size_t position = static_cast<size_t>(top->base + top->cursor);
    // The same rounding as in Reserve, so this equals the base of the next reservation as long as
    // nothing is appended in between.
    const size_t target = AlignUpToRoundedAlignment(m_Output.size(), alignment);
    // Measured from the pointer itself: position 16, block length 40 and alignment 16 give target
    // 48 and offset 32.
    const int64_t offset = nonNull ? static_cast<int64_t>(target) - static_cast<int64_t>(position) : 0;
    if (m_WideOffsets)
    {
        Store(position, &offset, 8);
    }
    else
    {
        const int32_t narrow = static_cast<int32_t>(offset);
        Store(position, &narrow, 4);
    }
    // The length is taken before the target's alignment padding, so it can be smaller than target.
    if (nonNull)
        outRecord = BlobOffsetRecord{position, target, m_Output.size()};
    else
        outRecord = BlobOffsetRecord{kNullOffsetPosition, kNullOffsetPosition, kNullOffsetPosition};
    top->cursor += width;
}
