#pragma once

// The real-time GI kit: our own small radiosity kit under the names the engine
// calls (namespaces Geo and Enlighten). This header holds what every other one
// needs: the host's allocation hook, the message channel, the releasable base
// and the stream interface every reader and writer works on.
//
// The kit asks its host for memory: every object and data block comes from
// the allocation hook (malloc-based until the host installs its own), and
// every problem it reports goes through the message channel (standard error
// until the host installs a handler). Both hooks are process-wide and must be
// thread-safe: the kit's workers allocate and report too.

#include <cstddef>
#include <cstdint>

namespace Geo
{
typedef int8_t s8;
typedef uint8_t u8;
typedef int16_t s16;
typedef uint16_t u16;
typedef int32_t s32;
typedef uint32_t u32;
typedef int64_t s64;
typedef uint64_t u64;

// Allocation hook. Alignment is a power of two of at most 64; the
// description names the allocation for the host's accounting. A null block
// means out of memory: the kit fails the operation that needed it.
typedef void* (*AllocateFunction)(size_t size, size_t alignment, const char* description);
typedef void (*FreeFunction)(void* block, const char* description);
// Installs the host's pair; null for either restores the kit's own pair.
void SetAllocationHook(AllocateFunction allocate, FreeFunction release);
AllocateFunction GetAllocateFunction();
void* AlignedMalloc(size_t size, size_t alignment, const char* description);
// A null block is ignored.
void AlignedFree(void* block, const char* description);

// Message severities of the kit's channel.
enum MessageSeverity
{
    kMessageInfo = 0,
    kMessageWarning = 1,
    kMessageError = 2,
};
typedef void (*MessageHandler)(MessageSeverity severity, const char* message);
// Installs the host's handler (null restores standard error); returns the
// previous one.
MessageHandler SetMessageHandler(MessageHandler handler);
MessageHandler GetMessageHandler();
void PostMessage(MessageSeverity severity, const char* message);

// Objects the kit hands out and takes back through their own release.
class IGeoReleasable
{
public:
    virtual void Release() = 0;

protected:
    virtual ~IGeoReleasable() {}
};

// The stream every kit reader and writer works on. Read and Write return the
// number of whole elements transferred; a failed transfer clears the stream's
// ok state for good.
class IGeoStream
{
public:
    virtual ~IGeoStream() {}
    virtual size_t Write(const void* source, size_t elementSize, size_t count) = 0;
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    // Reads the rest of the stream in pieces of 1,024 bytes into a block from
    // the allocation hook (freed with AlignedFree, description
    // "IGeoStream::ReadToEnd"). It stops at the end query or at the first
    // piece that comes back short, so a stream that never reports its end
    // cannot keep it reading. Null when nothing could be allocated.
    virtual void* ReadToEnd(size_t* outLength);
    virtual u64 Tell() = 0;
    virtual bool Seek(u64 position) = 0;
    virtual bool IsEof() = 0;
    virtual bool IsOk() = 0;
    // Bytes between the position and the end; the readers check every length
    // a file gives against it before they allocate. A stream that cannot
    // tell answers UINT64_MAX.
    virtual u64 GetBytesLeft() { return UINT64_MAX; }
};

// A stream over a block of memory (the kit's own, for tests and tools):
// reads stop at the end of the block, writes grow a block from the
// allocation hook.
class MemoryStream : public IGeoStream
{
public:
    // Reads from [data, data + length); not owned.
    MemoryStream(const void* data, size_t length);
    // An empty stream to write to.
    MemoryStream();
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    size_t Write(const void* source, size_t elementSize, size_t count) override;
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    u64 Tell() override { return m_Position; }
    bool Seek(u64 position) override;
    bool IsEof() override { return m_Position >= m_Length; }
    bool IsOk() override { return m_Ok; }
    u64 GetBytesLeft() override { return m_Position < m_Length ? m_Length - m_Position : 0; }

    const u8* GetData() const { return m_Data; }
    size_t GetLength() const { return m_Length; }

private:
    const u8* m_Data;
    u8* m_Owned;
    size_t m_Length;
    size_t m_Capacity;
    u64 m_Position;
    bool m_Ok;
};
}  // namespace Geo
