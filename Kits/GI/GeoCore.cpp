/*
 * Holds process-wide allocation and message hooks with working defaults, and the stream code that
 * draws its buffers from them. Calls load the installed function from an atomic at the moment of
 * use, so a replacement takes effect from the next call. Buffers grow by allocating a larger
 * block, copying the contents and freeing the old block, so a failed allocation never damages the
 * data already held.
 */
#include "Kits/GI/GeoCore.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Geo
{
namespace
{
void* DefaultAllocate(size_t size, size_t alignment, const char*)
{
    // posix_memalign rejects an alignment that is not a multiple of the pointer size, so smaller
    // powers of two are raised to it.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* block = nullptr;
    // Zero is requested as one byte because posix_memalign may answer a zero size with null, which
    // callers take as out of memory.
    if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    return block;
}

void DefaultFree(void* block, const char*)
{
    std::free(block);
}

void DefaultMessage(MessageSeverity severity, const char* message)
{
    std::fprintf(stderr, "%s%s\n", severity == kMessageError ? "Error: " : (severity == kMessageWarning ? "Warning: " : ""),
                 message);
}

std::atomic<AllocateFunction> s_Allocate{&DefaultAllocate};
std::atomic<FreeFunction> s_Free{&DefaultFree};
std::atomic<MessageHandler> s_Message{&DefaultMessage};
}  // namespace

// Null for either side resets both, so one pair's allocator is not matched with the other's free.
// AlignedFree uses whatever is installed when it runs, so blocks held across a change go to the
// new free function.
void SetAllocationHook(AllocateFunction allocate, FreeFunction release)
{
    if (allocate == nullptr || release == nullptr)
    {
        allocate = &DefaultAllocate;
        release = &DefaultFree;
    }
    s_Allocate.store(allocate);
    s_Free.store(release);
}

AllocateFunction GetAllocateFunction()
{
    return s_Allocate.load();
}

void* AlignedMalloc(size_t size, size_t alignment, const char* description)
{
    return s_Allocate.load()(size, alignment, description);
}

void AlignedFree(void* block, const char* description)
{
    if (block != nullptr)
        s_Free.load()(block, description);
}

// Null is turned into the default before the exchange, so the returned handler is never null and
// can be passed back to restore it.
MessageHandler SetMessageHandler(MessageHandler handler)
{
    return s_Message.exchange(handler != nullptr ? handler : &DefaultMessage);
}

MessageHandler GetMessageHandler()
{
    return s_Message.load();
}

void PostMessage(MessageSeverity severity, const char* message)
{
    s_Message.load()(severity, message);
}

void* IGeoStream::ReadToEnd(size_t* outLength)
{
    static const size_t kPiece = 1024;
    size_t length = 0;
    size_t capacity = kPiece;
    u8* data = static_cast<u8*>(AlignedMalloc(capacity, 16, "IGeoStream::ReadToEnd"));
    if (data == nullptr)
    {
        *outLength = 0;
        return nullptr;
    }
    while (!IsEof())
    {
        // One doubling is enough because capacity starts at a full piece. For 2,500 bytes the
        // pieces are 1,024, 1,024 and 452, while capacity goes from 1,024 to 2,048 to 4,096.
        if (length + kPiece > capacity)
        {
            u8* grown = static_cast<u8*>(AlignedMalloc(capacity * 2, 16, "IGeoStream::ReadToEnd"));
            if (grown == nullptr)
            {
                AlignedFree(data, "IGeoStream::ReadToEnd");
                *outLength = 0;
                return nullptr;
            }
            std::memcpy(grown, data, length);
            AlignedFree(data, "IGeoStream::ReadToEnd");
            data = grown;
            capacity *= 2;
        }
        // Byte elements: a short piece still counts every byte that arrived.
        const size_t got = Read(data + length, 1, kPiece);
        length += got;
        if (got < kPiece)
            break;
    }
    *outLength = length;
    return data;
}

MemoryStream::MemoryStream(const void* data, size_t length)
    : m_Data(static_cast<const u8*>(data)), m_Owned(nullptr), m_Length(length), m_Capacity(0), m_Position(0), m_Ok(true)
{
}

MemoryStream::MemoryStream()
    : m_Data(nullptr), m_Owned(nullptr), m_Length(0), m_Capacity(0), m_Position(0), m_Ok(true)
{
}

MemoryStream::~MemoryStream()
{
    AlignedFree(m_Owned, "MemoryStream");
}

size_t MemoryStream::Write(const void* source, size_t elementSize, size_t count)
{
    if (m_Data != nullptr && m_Owned == nullptr)
    {
        m_Ok = false;  // a read-only block
        return 0;
    }
    const u64 total = static_cast<u64>(elementSize) * count;
    if (total == 0)
        return 0;
    const u64 end = m_Position + total;
    if (end > m_Capacity)
    {
        // Writing 300 bytes to an empty stream starts at 256 and doubles once to 512.
        u64 capacity = m_Capacity < 256 ? 256 : m_Capacity;
        while (capacity < end)
            capacity *= 2;
        u8* grown = static_cast<u8*>(AlignedMalloc(capacity, 16, "MemoryStream"));
        if (grown == nullptr)
        {
            m_Ok = false;
            return 0;
        }
        if (m_Length != 0)
            std::memcpy(grown, m_Owned, m_Length);
        // The tail is cleared so that a write made after seeking past the end leaves zeros in the
        // gap, not stray heap bytes.
        std::memset(grown + m_Length, 0, capacity - m_Length);
        AlignedFree(m_Owned, "MemoryStream");
        m_Owned = grown;
        m_Data = grown;
        m_Capacity = capacity;
    }
    std::memcpy(m_Owned + m_Position, source, total);
    m_Position = end;
    if (end > m_Length)
        m_Length = end;
    return count;
}

// With 10 bytes left, a request for three 4-byte elements copies two, returns 2 and clears the ok
// state without moving the position.
size_t MemoryStream::Read(void* destination, size_t elementSize, size_t count)
{
    const u64 total = static_cast<u64>(elementSize) * count;
    if (total == 0)
        return 0;
    const u64 available = m_Position < m_Length ? m_Length - m_Position : 0;
    if (total <= available)
    {
        std::memcpy(destination, m_Data + m_Position, total);
        m_Position += total;
        return count;
    }
    // Whole elements only; the position stays where the short read began.
    const size_t whole = static_cast<size_t>(available / elementSize);
    if (whole != 0)
        std::memcpy(destination, m_Data + m_Position, whole * elementSize);
    m_Ok = false;
    return whole;
}

// A position past the end is accepted: reads there get nothing, and a write extends the stream up
// to it.
bool MemoryStream::Seek(u64 position)
{
    m_Position = position;
    return true;
}
}  // namespace Geo
