// How the loading thread hands objects it has read to the main thread.
//
// ChunkedRecordQueue is a single-producer single-consumer FIFO of fixed-size
// records kept in a chain of power-of-two chunks. Each chunk is a ring: the
// producer keeps writing into the chunk at the tail while the consumer frees
// room in it, and links a new chunk (as large as all chunks held together,
// so the total doubles) only when the tail is full. A record never straddles
// two chunks: when the end of a chunk cannot hold a whole record the
// producer skips those bytes and the consumer skips them too. The consumer
// frees a chunk once it has read everything in it and a successor exists.
// Positions and byte counts change only through atomic additions, so a
// record costs no lock.
//
// LoadedObjectIntegrationQueue pairs two such queues: plain records (an
// instance ID) for objects whose class needs a main-thread step, and upload
// records (handle, fence, instance ID) for objects that wait for an
// asynchronous graphics upload. The main thread drains the plain queue
// before the upload queue.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class ChunkedRecordQueue
{
public:
    enum : int32_t { kUnlimited = -1 };

    // firstChunkSize must be a power of two. byteLimit caps the bytes queued
    // at once (kUnlimited for none).
    ChunkedRecordQueue(uint32_t recordSize, uint32_t firstChunkSize, MemoryLabel label,
                       int32_t byteLimit = kUnlimited);
    ~ChunkedRecordQueue();

    ChunkedRecordQueue(const ChunkedRecordQueue&) = delete;
    ChunkedRecordQueue& operator=(const ChunkedRecordQueue&) = delete;

    // Producer. Copies recordSize bytes. False only when the byte limit
    // leaves no room for a whole record (nothing is queued then).
    bool Push(const void* record);

    // Consumer. Copies the oldest record into outRecord; false when nothing
    // is queued. Skips remainders at chunk ends and frees exhausted chunks
    // on the way.
    bool PeekFront(void* outRecord);
    // Consumer. Drops the record PeekFront returned.
    void PopFront();

    // Bytes queued and not consumed, remainders skipped by the producer
    // included.
    int32_t GetQueuedBytes() const;
    bool IsEmpty() const { return GetQueuedBytes() == 0; }
    int32_t GetTotalCapacity() const;
    uint32_t GetRecordSize() const { return m_RecordSize; }
    // Consumer side (or while the producer is idle).
    int GetChunkCount() const;

    // Frees every chunk. Neither side may be using the queue; a later Push
    // starts again with a first chunk.
    void FreeAll();

private:
    struct Chunk;

    Chunk* CreateChunk(uint32_t capacity);
    void FreeChunk(Chunk* chunk);
    // The bytes the limit still allows, at most one record.
    uint32_t RoomUnderLimit() const;

    uint32_t m_RecordSize;
    uint32_t m_FirstChunkSize;
    MemoryLabel m_Label;
    int32_t m_ByteLimit;
    int32_t m_TotalCapacity;  // atomic
    int32_t m_QueuedBytes;    // atomic
    Chunk* m_Head;  // consumer's
    Chunk* m_Tail;  // producer's
};

class LoadedObjectIntegrationQueue
{
public:
    enum : uint32_t
    {
        kPlainRecordSize = 4,
        kUploadRecordSize = 24,
        kPlainFirstChunkSize = 4096,
        kUploadFirstChunkSize = 32768,
    };

    LoadedObjectIntegrationQueue();
    ~LoadedObjectIntegrationQueue();

    LoadedObjectIntegrationQueue(const LoadedObjectIntegrationQueue&) = delete;
    LoadedObjectIntegrationQueue& operator=(const LoadedObjectIntegrationQueue&) = delete;

    // Loading thread. False only when a queue's byte limit is exhausted.
    bool PushPlain(InstanceID id);
    bool PushUpload(uint64_t handle, uint64_t fence, InstanceID id);

    // Main thread: integrates queued objects through the persistent manager
    // until the budget (ms) is used up (the clock is read every few objects;
    // a budget of 0 integrates none). Plain records first, then upload
    // records whose upload has completed; an upload still running, or the
    // loading thread holding the loaded-objects mutex, ends the call (the
    // main thread never waits for the loading thread). True when both
    // queues are empty.
    bool Drain(int budgetMs);

    // Frees every chunk of both queues (neither side may be using them).
    void FreeAll();
    bool IsEmpty() const;

    ChunkedRecordQueue& GetPlainQueue() { return m_Plain; }
    ChunkedRecordQueue& GetUploadQueue() { return m_Upload; }

    // Loading thread: whether read objects of the class without a pending
    // upload are integrated through the queue (animation clips, textures,
    // meshes and their subclasses). The class asked last keeps its answer:
    // a file's objects of one class usually follow each other.
    bool IntegratesClass(int32_t classID)
    {
        return classID == m_LastClassID ? m_LastClassIntegrated : ClassifyClass(classID);
    }

private:
    // IntegratesClass for a class other than the last one asked.
    bool ClassifyClass(int32_t classID);

    ChunkedRecordQueue m_Plain;
    ChunkedRecordQueue m_Upload;
    int32_t m_LastClassID = -1;
    bool m_LastClassIntegrated = false;
};
