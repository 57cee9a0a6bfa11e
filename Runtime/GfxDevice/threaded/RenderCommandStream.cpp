/*
 * Moves render commands through a byte queue as aligned units, with a writer and a reader whose
 * methods mirror each other. Units go through an inline try first and fall back to ReserveSlow,
 * which may wait. Payload size and queue mode select the inline or the chunked form on each side
 * separately, so the two must test the same thresholds. Publish hands written bytes to the reader,
 * and Release hands consumed room back to the writer. A failed reservation sets a flag that stays
 * until ClearFailed, and SetQueue does not reset it.
 */
#include "Runtime/GfxDevice/threaded/RenderCommandStream.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadedByteQueue.h"
#include "Runtime/GfxDevice/threaded/RenderCommands.h"

#include <algorithm>

namespace
{
// Rounds up to a multiple of 4: 0 stays 0, 5 becomes 8, 8 stays 8.
inline int32_t RoundUp4(size_t n) { return (int32_t)((n + 3) & ~(size_t)3); }
}  // namespace

// ---------------------------------------------------------------------------
// Writer

void RenderCommandWriter::SetQueue(ThreadedByteQueue* queue)
{
    m_Queue = queue;
    m_Ring = queue != nullptr && queue->GetMode() == ThreadedByteQueue::kModeThreaded;
    m_HalfCapacity = queue != nullptr ? queue->GetHalfSize() : 0;
}

// Call it before BeginCommand, since a refusal after the id is written would leave the reader
// waiting for a payload. With an 8 MiB ring the limit is 2 MiB, and a payload of exactly 2 MiB
// still passes.
bool RenderCommandWriter::FitsInline(uint32_t commandId, uint64_t bytes) const
{
    if (!m_Ring || bytes <= (uint64_t)GetInlineLimit())
        return true;
    const char* name = GetRenderCommandName(commandId);
    LogFormat(kLogModeError, 0,
              "Render command %s (%u) refused: its %llu bytes of inline payload exceed a quarter of the %d-byte "
              "command stream",
              name != nullptr ? name : "?", commandId, (unsigned long long)bytes, 2 * m_HalfCapacity);
    return false;
}

// Reached when the inline try found no room, when there is no queue, or for every unit while a
// trace is set, because tracing bypasses the inline path. That last case is why the non-waiting
// call is tried again here.
void* RenderCommandWriter::ReserveSlow(int32_t size, int32_t alignment, uint8_t kind)
{
    if (m_Queue == nullptr)
    {
        m_Failed = true;
        return nullptr;
    }
    void* unit = m_Queue->TryGetWriteDataPointer(size, alignment);
    if (unit == nullptr)
    {
        // The reader may need what is written so far to free the room.
        if (m_Ring)
            Publish();
        unit = m_Queue->GetWriteDataPointer(size, alignment);
    }
    if (unit == nullptr)
    {
        m_Failed = true;
        return nullptr;
    }
    if (m_Trace != nullptr)
    {
        // Taken from the buffer's start, so that writer and reader traces can be compared unit by
        // unit.
        const int32_t offset = (int32_t)((const char*)unit - (const char*)m_Queue->GetBuffer());
        m_Trace->push_back({offset, size, (uint8_t)alignment, kind});
    }
    return unit;
}

void RenderCommandWriter::EndCommand(uint32_t id)
{
    if ((GetRenderCommandFlags(id) & kRenderCmdPublish) != 0)
        Publish();
}

void RenderCommandWriter::Publish()
{
    if (m_Queue != nullptr)
        m_Queue->CommitWrite();
    ++m_PublishCount;
}

void RenderCommandWriter::Array(const void* data, uint32_t count, uint32_t entrySize, int32_t alignment)
{
    // Multiplied in 64 bits. A count of 0 still reserves a unit of 0 bytes, which the reader's
    // Array takes in turn.
    const uint64_t bytes = (uint64_t)count * entrySize;
    void* unit = Unit((int32_t)bytes, alignment);
    if (unit != nullptr && bytes != 0 && data != nullptr)
        std::memcpy(unit, data, (size_t)bytes);
}

void RenderCommandWriter::Bytes(const void* data, size_t n)
{
    // n is not stored in the inline form, so the reader has to know it already. It repeats this
    // comparison to pick the same form.
    if (m_Ring && (int64_t)n > GetInlineLimit())
    {
        Large(data, n);
        return;
    }
    const int32_t padded = RoundUp4(n);
    uint8_t* unit = static_cast<uint8_t*>(Unit(padded, 4));
    if (unit == nullptr)
        return;
    if (n != 0)
        std::memcpy(unit, data, n);
    std::memset(unit + n, 0, (size_t)padded - n);
}

// For n = 4099 the units are the length (4 bytes), a chunk of 4096, a marker, a chunk of 3 padded
// to 4, and a marker.
void RenderCommandWriter::Large(const void* data, size_t n)
{
    uint32_t length = (uint32_t)n;
    Store(Reserve(4, 4, RenderUnitTrace::kLargeLength), &length, 4);
    const uint8_t* source = static_cast<const uint8_t*>(data);
    size_t remaining = n;
    while (remaining > 0)
    {
        const size_t chunk = std::min<size_t>(remaining, kLargeDataChunkSize);
        const int32_t padded = RoundUp4(chunk);
        uint8_t* unit = static_cast<uint8_t*>(Reserve(padded, 4, RenderUnitTrace::kLargeChunk));
        if (unit != nullptr)
        {
            std::memcpy(unit, source, chunk);
            std::memset(unit + chunk, 0, (size_t)padded - chunk);
        }
        const uint32_t marker = kLargeDataMarker;
        Store(Reserve(4, 4, RenderUnitTrace::kLargeMarker), &marker, 4);
        // The chunk becomes visible at once: a payload larger than the ring
        // passes only while the reader consumes it.
        Publish();
        source += chunk;
        remaining -= chunk;
    }
    // For n = 0 the loop does not run, and this is the only publish that exposes the length.
    Publish();
}

void RenderCommandWriter::Upload(const void* data, size_t n, bool noCopy)
{
    if (noCopy)
    {
        Pointer(data);
        Publish();
        return;
    }
    // Strictly greater: exactly half the ring still goes inline. The reader's Upload makes the
    // same test.
    if (m_Ring && n > (size_t)m_HalfCapacity)
    {
        Large(data, n);
        return;
    }
    // What came before goes first, so that the reader can release it while
    // the bytes wait for room.
    Publish();
    const int32_t padded = RoundUp4(n);
    uint8_t* unit = static_cast<uint8_t*>(Unit(padded, 4));
    if (unit != nullptr)
    {
        if (n != 0 && data != nullptr)
            std::memcpy(unit, data, n);
        std::memset(unit + n, 0, (size_t)padded - n);
    }
    Publish();
}

void RenderCommandWriter::Text(const char* text, uint32_t lengthWithTerminator)
{
    if (m_Ring && (int64_t)lengthWithTerminator > GetInlineLimit())
    {
        // Only lengthWithTerminator - 1 characters are read from text. The zero-filled copy
        // supplies the terminator, and also stands in for a null text.
        dynamic_array<char> copy(kMemTempAlloc);
        copy.resize_initialized(lengthWithTerminator, 0);
        if (text != nullptr)
            std::memcpy(copy.data(), text, lengthWithTerminator - 1);
        Large(copy.data(), lengthWithTerminator);
        return;
    }
    const int32_t padded = RoundUp4(lengthWithTerminator);
    uint8_t* unit = static_cast<uint8_t*>(Unit(padded, 4));
    if (unit == nullptr)
        return;
    // Zeroing the whole unit provides both terminator and padding: "abcd" has length 5, takes 8
    // bytes and ends in four zeros.
    std::memset(unit, 0, (size_t)padded);
    if (lengthWithTerminator > 1 && text != nullptr)
        std::memcpy(unit, text, lengthWithTerminator - 1);
}

// ---------------------------------------------------------------------------
// Reader

void RenderCommandReader::SetQueue(ThreadedByteQueue* queue)
{
    m_Queue = queue;
    m_Ring = queue != nullptr && queue->GetMode() == ThreadedByteQueue::kModeThreaded;
    m_HalfCapacity = queue != nullptr ? queue->GetHalfSize() : 0;
    m_Unreleased = 0;
}

// Once failed, every later read returns null without touching the queue, so a decoder cannot
// resume in the middle of a command.
const void* RenderCommandReader::ReserveSlow(int32_t size, int32_t alignment, uint8_t kind)
{
    if (m_Failed || m_Queue == nullptr)
    {
        m_Failed = true;
        return nullptr;
    }
    const void* unit = m_Queue->TryGetReadDataPointer(size, alignment);
    if (unit == nullptr)
        unit = m_Queue->GetReadDataPointer(size, alignment);
    if (unit == nullptr)
    {
        m_Failed = true;
        return nullptr;
    }
    // Counts unit sizes only, not bytes skipped for alignment or at the ring's end.
    m_Unreleased += size;
    if (m_Trace != nullptr)
    {
        const int32_t offset = (int32_t)((const char*)unit - (const char*)m_Queue->GetBuffer());
        m_Trace->push_back({offset, size, (uint8_t)alignment, kind});
    }
    return unit;
}

// Returns 0 on failure, which is also a valid value; HasFailed tells them apart.
uint32_t RenderCommandReader::U32()
{
    uint32_t value = 0;
    if (const void* unit = Unit(4, 4))
        std::memcpy(&value, unit, 4);
    return value;
}

uint64_t RenderCommandReader::Word64()
{
    uint64_t value = 0;
    if (const void* unit = Unit(8, 8))
        std::memcpy(&value, unit, 8);
    return value;
}

const void* RenderCommandReader::Array(uint32_t count, uint32_t entrySize, int32_t alignment)
{
    const uint64_t bytes = (uint64_t)count * entrySize;
    // Tested before the narrowing cast: 0x80000000 entries of 4 bytes make 2^33, which would be
    // cut to 0.
    if (bytes > (uint64_t)INT32_MAX)
    {
        m_Failed = true;
        return nullptr;
    }
    return Unit((int32_t)bytes, alignment);
}

// An inline result points into the stream and holds only until the next Release. The large form
// releases as it goes, so in-place pointers taken earlier in the command must be finished with
// before this call.
const void* RenderCommandReader::Bytes(size_t n, dynamic_array<uint8_t>& scratch)
{
    if (m_Ring && (int64_t)n > GetInlineLimit())
    {
        scratch.resize_uninitialized(n);
        uint32_t length = 0;
        // A length that differs from n gives null without setting the failed flag, as the payload
        // has been consumed whole.
        if (!Large(scratch.data(), n, length) || length != n)
            return nullptr;
        return scratch.data();
    }
    if (n > (size_t)INT32_MAX)
    {
        m_Failed = true;
        return nullptr;
    }
    return Unit(RoundUp4(n), 4);
}

bool RenderCommandReader::Large(void* destination, size_t capacity, uint32_t& outLength)
{
    outLength = 0;
    const void* lengthUnit = Reserve(4, 4, RenderUnitTrace::kLargeLength);
    if (lengthUnit == nullptr)
        return false;
    uint32_t length;
    std::memcpy(&length, lengthUnit, 4);
    outLength = length;
    // A length the destination cannot take: the bytes are read and dropped,
    // so that the next command is read where it starts.
    uint8_t* target = length <= capacity ? static_cast<uint8_t*>(destination) : nullptr;
    size_t remaining = length;
    while (remaining > 0)
    {
        const size_t chunk = std::min<size_t>(remaining, kLargeDataChunkSize);
        const void* unit = Reserve(RoundUp4(chunk), 4, RenderUnitTrace::kLargeChunk);
        if (unit == nullptr)
            return false;
        if (target != nullptr)
        {
            std::memcpy(target, unit, chunk);
            target += chunk;
        }
        if (Reserve(4, 4, RenderUnitTrace::kLargeMarker) == nullptr)
            return false;
        // Comes after the copy, because the writer may overwrite the chunk from here on. Without
        // it, a payload larger than the ring would leave both sides waiting.
        Release();
        remaining -= chunk;
    }
    if (length == 0)
        Release();
    return length <= capacity;
}

// Unlike Large, it has no capacity to check and trusts the stream's length for the allocation. If
// a unit is missing midway, out is only partly filled and outChunks is left unset.
bool RenderCommandReader::LargeInto(dynamic_array<uint8_t>& out, uint32_t* outChunks)
{
    const void* lengthUnit = Reserve(4, 4, RenderUnitTrace::kLargeLength);
    if (lengthUnit == nullptr)
        return false;
    uint32_t length;
    std::memcpy(&length, lengthUnit, 4);
    out.resize_uninitialized(length);
    uint32_t chunks = 0;
    size_t done = 0;
    while (done < length)
    {
        const size_t chunk = std::min<size_t>(length - done, kLargeDataChunkSize);
        const void* unit = Reserve(RoundUp4(chunk), 4, RenderUnitTrace::kLargeChunk);
        if (unit == nullptr)
            return false;
        std::memcpy(out.data() + done, unit, chunk);
        if (Reserve(4, 4, RenderUnitTrace::kLargeMarker) == nullptr)
            return false;
        Release();
        done += chunk;
        ++chunks;
    }
    if (length == 0)
        Release();
    if (outChunks != nullptr)
        *outChunks = chunks;
    return true;
}

const void* RenderCommandReader::Upload(size_t n, bool noCopy, dynamic_array<uint8_t>& scratch)
{
    if (noCopy)
    {
        const void* address = Pointer<const void>();
        // The address was copied out by value, so its unit can be given back at once.
        Release();
        return m_Failed ? nullptr : address;
    }
    if (m_Ring && n > (size_t)m_HalfCapacity)
    {
        scratch.resize_uninitialized(n);
        uint32_t length = 0;
        if (!Large(scratch.data(), n, length) || length != n)
            return nullptr;
        return scratch.data();
    }
    if (n > (size_t)INT32_MAX)
    {
        m_Failed = true;
        return nullptr;
    }
    // The writer waits for this room only after publishing what came before:
    // release it so that the writer can have it.
    Release();
    // These bytes stay unreleased, so the caller must finish with them before the next Release.
    return Unit(RoundUp4(n), 4);
}

void RenderCommandReader::Release()
{
    if (m_Queue != nullptr)
        m_Queue->ReleaseRead();
    m_Unreleased = 0;
}

// Call it only when no in-place pointer is still in use. With an 8 MiB ring the threshold is 1
// MiB, so 68-byte commands trigger it at the 15421st, or sooner if the next id is not there yet.
// Testing m_Ring first also guarantees a queue for the call that follows.
void RenderCommandReader::ReleaseAtBoundary()
{
    // The id of the next command is all the reader knows it will read.
    if (m_Ring && (m_Unreleased > m_HalfCapacity / 4 || !m_Queue->CanReadWithoutWaiting(4)))
        Release();
}
