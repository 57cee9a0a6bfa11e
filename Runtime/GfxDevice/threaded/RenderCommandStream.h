#pragma once

// The render command stream's units over a ThreadedByteQueue: the writer the
// threaded client, display lists and the threaded dynamic VBO write with,
// and the reader the render thread and the mirror decoder read with.
//
// A command is its 32-bit id followed by its payload units (RenderCommands.h
// gives every id's shape). Each unit is reserved on its own, 4- or 8-aligned,
// and never split: in the ring, a unit that does not fit before the end goes
// to offset 0; a growable recording stream grows instead. Both sides must
// take exactly the same units in the same order.
//
// Three streams carry commands: the client's main stream (an 8 MiB ring,
// kMainStreamCapacity, read by the render thread while it is written), a
// recording stream (growable, becomes a display list) and a display list's
// bytes (a fixed buffer the render thread reads). The large and upload forms
// decide by the same rule on both sides: the large form only on the ring,
// for more than half of its capacity.
//
// Deadlocks: a writer that waits for room holds back what it has not
// published, and a reader that waits for data holds back what it has read
// but not released, so both sides could wait for ever once the ring filled
// up with held-back bytes. So the writer publishes before any unit it might
// have to wait for; the reader releases at a command boundary when it might
// have to wait or an eighth of the ring is unreleased (ReleaseAtBoundary);
// and the inline payload of a command outside the upload form is at most a
// quarter of the ring (FitsInline refuses more before any of the command is
// written; raw bytes above it take the large form), which leaves room for
// the bytes skipped at the ring's end. The upload form's inline bytes, read
// only after the reader released what came before, may take half.
//
// Streams hold raw addresses of this process; nothing writes them to a
// file or a log.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/ThreadedByteQueue.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>


enum : int32_t
{
    kMainStreamCapacity = 0x800000,
    kLargeDataChunkSize = 4096,
    kLargeDataMarker = 1234,
};

// One unit as a side reserved it (tests compare the writer's with the
// reader's).
struct RenderUnitTrace
{
    enum Kind : uint8_t
    {
        kUnit = 0,         // a plain unit
        kLargeLength = 1,  // the length of a large form
        kLargeChunk = 2,   // one chunk of a large form
        kLargeMarker = 3,  // the marker after a chunk
    };
    int32_t offset;
    int32_t size;
    uint8_t alignment;
    uint8_t kind;
};

class RenderCommandWriter
{
public:
    explicit RenderCommandWriter(ThreadedByteQueue* queue = nullptr) { SetQueue(queue); }

    void SetQueue(ThreadedByteQueue* queue);
    ThreadedByteQueue* GetQueue() const { return m_Queue; }
    bool IsRing() const { return m_Ring; }
    // The half capacity uploads are compared with (0 for a growable stream,
    // where nothing takes the large form).
    int32_t GetHalfCapacity() const { return m_Ring ? m_HalfCapacity : 0; }
    // The most inline bytes of a command outside the upload form: a quarter
    // of the ring (no limit for a growable stream).
    int64_t GetInlineLimit() const { return m_Ring ? m_HalfCapacity / 2 : INT64_MAX; }

    // Whether a command whose inline units add up to `bytes` may be written
    // (GetInlineLimit). A refusal is logged with the command's name; nothing
    // is written then.
    bool FitsInline(uint32_t commandId, uint64_t bytes) const;

    // The id unit. EndCommand publishes when the table marks the id P.
    void BeginCommand(uint32_t id) { U32(id); }
    void EndCommand(uint32_t id);
    // Makes everything written so far visible to the reader.
    void Publish();

    // A unit of `size` bytes; null when the queue cannot give it (only a
    // recording that runs out of memory), which marks the writer failed:
    // the stream is then incomplete and its owner throws it away.
    void* Unit(int32_t size, int32_t alignment) { return Reserve(size, alignment, RenderUnitTrace::kUnit); }
    void U32(uint32_t value) { Store(Unit(4, 4), &value, 4); }
    void I32(int32_t value) { Store(Unit(4, 4), &value, 4); }
    void F32(float value) { Store(Unit(4, 4), &value, 4); }
    // A byte at the unit's lowest address; the other three bytes are zero.
    void Byte(uint8_t value)
    {
        uint32_t word = value;
        Store(Unit(4, 4), &word, 4);
    }
    void Word64(uint64_t value) { Store(Unit(8, 8), &value, 8); }
    void Pointer(const void* pointer)
    {
        uint64_t value = (uint64_t)(uintptr_t)pointer;
        Store(Unit(8, 8), &value, 8);
    }
    void Pair(uint32_t first, uint32_t second)
    {
        uint32_t words[2] = {first, second};
        Store(Unit(8, 4), words, 8);
    }
    void Block(const void* data, int32_t size) { Store(Unit(size, 4), data, (size_t)size); }
    void Block8(const void* data, int32_t size) { Store(Unit(size, 8), data, (size_t)size); }
    // count entries of entrySize bytes as one unit (a unit of 0 bytes for 0).
    void Array(const void* data, uint32_t count, uint32_t entrySize, int32_t alignment);
    // n raw bytes padded to 4 (the padding zeroed); on the ring, more than
    // a quarter of its capacity in the large form.
    void Bytes(const void* data, size_t n);
    // The large form: the length, then chunks of at most 4096 bytes each
    // followed by the marker 1234, publishing after each chunk and at the
    // end.
    void Large(const void* data, size_t n);
    // The upload form: the data address when noCopy (the caller keeps the
    // bytes alive until the render thread has read the command); the large
    // form on the ring above half its capacity; otherwise publish, the bytes
    // inline, publish. Every form ends with a publish.
    void Upload(const void* data, size_t n, bool noCopy);
    // A label's text and its terminating zero (L + 1 bytes, the length
    // written by the caller before), in the Bytes form.
    void Text(const char* text, uint32_t lengthWithTerminator);

    bool HasFailed() const { return m_Failed; }
    void ClearFailed() { m_Failed = false; }
    // Publishes made through this writer.
    uint64_t GetPublishCount() const { return m_PublishCount; }
    // Records every unit reserved from now on (null stops).
    void SetTrace(std::vector<RenderUnitTrace>* trace) { m_Trace = trace; }

private:
    static void Store(void* destination, const void* source, size_t size)
    {
        if (destination != nullptr)
            std::memcpy(destination, source, size);
    }
    // The inline fast path: room within the limit the queue last saw.
    void* Reserve(int32_t size, int32_t alignment, uint8_t kind)
    {
        if (m_Trace == nullptr && m_Queue != nullptr)
        {
            if (void* unit = m_Queue->TryGetWriteDataPointer(size, alignment))
                return unit;
        }
        return ReserveSlow(size, alignment, kind);
    }
    void* ReserveSlow(int32_t size, int32_t alignment, uint8_t kind);

    ThreadedByteQueue* m_Queue = nullptr;
    bool m_Ring = false;
    bool m_Failed = false;
    int32_t m_HalfCapacity = 0;
    uint64_t m_PublishCount = 0;
    std::vector<RenderUnitTrace>* m_Trace = nullptr;
};

class RenderCommandReader
{
public:
    explicit RenderCommandReader(ThreadedByteQueue* queue = nullptr) { SetQueue(queue); }

    void SetQueue(ThreadedByteQueue* queue);
    ThreadedByteQueue* GetQueue() const { return m_Queue; }
    bool IsRing() const { return m_Ring; }
    int32_t GetHalfCapacity() const { return m_Ring ? m_HalfCapacity : 0; }

    // A unit, in place; null when a stream that cannot wait for more (a
    // display list) ends before it (the reader is then failed).
    const void* Unit(int32_t size, int32_t alignment) { return Reserve(size, alignment, RenderUnitTrace::kUnit); }
    uint32_t U32();
    uint64_t Word64();
    template<class T> T* Pointer() { return reinterpret_cast<T*>((uintptr_t)Word64()); }
    const void* Array(uint32_t count, uint32_t entrySize, int32_t alignment);
    // The mirror of RenderCommandWriter::Bytes: in place, or through the
    // large form into `scratch`.
    int64_t GetInlineLimit() const { return m_Ring ? m_HalfCapacity / 2 : INT64_MAX; }
    const void* Bytes(size_t n, dynamic_array<uint8_t>& scratch);
    // The large form into `destination` (null drops the bytes). Its length
    // comes from the stream; when it is above `capacity` the bytes are
    // consumed and dropped and the answer is false. outLength gets the
    // length read.
    bool Large(void* destination, size_t capacity, uint32_t& outLength);
    // The large form into `out`, sized to the length the stream gives;
    // outChunks (when given) gets the number of chunks read.
    bool LargeInto(dynamic_array<uint8_t>& out, uint32_t* outChunks = nullptr);
    // The mirror of RenderCommandWriter::Upload: the caller's address, the
    // bytes through the large form into `scratch`, or (after releasing what
    // was read) the bytes in place.
    const void* Upload(size_t n, bool noCopy, dynamic_array<uint8_t>& scratch);

    // Publishes the read position (the writer may reuse what was read).
    void Release();
    // At a command boundary: releases when the next command's id might have
    // to be waited for, or once an eighth of the ring is unreleased.
    void ReleaseAtBoundary();

    bool HasFailed() const { return m_Failed; }
    void ClearFailed() { m_Failed = false; }
    void SetTrace(std::vector<RenderUnitTrace>* trace) { m_Trace = trace; }

private:
    const void* Reserve(int32_t size, int32_t alignment, uint8_t kind)
    {
        if (m_Trace == nullptr && m_Queue != nullptr && !m_Failed)
        {
            if (const void* unit = m_Queue->TryGetReadDataPointer(size, alignment))
            {
                m_Unreleased += size;
                return unit;
            }
        }
        return ReserveSlow(size, alignment, kind);
    }
    const void* ReserveSlow(int32_t size, int32_t alignment, uint8_t kind);

    ThreadedByteQueue* m_Queue = nullptr;
    bool m_Ring = false;
    bool m_Failed = false;
    int32_t m_HalfCapacity = 0;
    int64_t m_Unreleased = 0;
    std::vector<RenderUnitTrace>* m_Trace = nullptr;
};
