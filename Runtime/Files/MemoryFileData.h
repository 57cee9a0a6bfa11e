// The byte stores behind memory files. A store is shared by reference count
// between the memory file system's node and every open MemoryFile over it,
// so deleting or replacing a file leaves files that are still open working
// on the old bytes. Each store locks itself per call; a reader and a writer
// on the same store may work at the same time.
//
// Three kinds:
// - SingleBlockMemoryFileData: one contiguous buffer, possibly the caller's
//   (borrowed: never grown past its capacity, never freed).
// - MultiBlocksMemoryFileData: fixed-size blocks allocated on first write,
//   so a growing file never moves bytes already written. Every named memory
//   file uses it.
// - RingBufferMemoryFileData: a one-writer, one-reader stream that recycles
//   a bounded number of blocks, for downloads fed into a converter.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include <atomic>
#include <cstdint>

// The block size of every multi-block store the engine makes.
enum { kMemoryFileBlockSize = 8192 };

class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemoryLabel label) : m_Label(label) {}
    ~MemoryFileData() override {}

    // A contiguous view of all bytes (null when the store is empty). On true
    // the store stays locked until UnlockData with the same pointer; nothing
    // else may be done with the store in between on this thread. False when
    // the store has no contiguous view (then nothing is locked).
    virtual bool LockData(void** outData) = 0;
    virtual void UnlockData(void* data) = 0;
    // Bytes copied; reading at or past the end copies nothing.
    virtual uint64_t Read(uint64_t offset, uint64_t size, void* destination) = 0;
    // Bytes stored.
    virtual uint64_t Write(uint64_t offset, uint64_t size, const void* source) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t GetSize() = 0;

    MemoryLabel GetLabel() const { return m_Label; }
    // Drops one reference; the last one frees the store under its label.
    void ReleaseData() { Release(m_Label); }

protected:
    MemoryLabel m_Label;
};

class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With bytes: refers to them without copying; the length is size. With
    // takeOwnership the buffer is the store's (it must have been allocated
    // under label; it is grown and freed under label), else it is borrowed.
    // Without bytes: an owned buffer with room for size bytes, length 0.
    SingleBlockMemoryFileData(MemoryLabel label, void* bytes, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool LockData(void** outData) override;
    void UnlockData(void* data) override;
    uint64_t Read(uint64_t offset, uint64_t size, void* destination) override;
    // A borrowed buffer is never written past its capacity; an owned one
    // grows to the larger of the write's end and twice its capacity.
    uint64_t Write(uint64_t offset, uint64_t size, const void* source) override;
    // Growing a borrowed buffer past its capacity copies it into an owned one.
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;

    bool OwnsBuffer() const { return m_Owned; }

private:
    bool GrowTo(uint64_t capacity);

    uint8_t* m_Buffer;
    uint64_t m_Length;
    uint64_t m_Capacity;
    bool m_Owned;
    Mutex m_Mutex;
};

class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize = kMemoryFileBlockSize);
    ~MultiBlocksMemoryFileData() override;

    // Up to one block long: the first block itself; longer: a contiguous copy
    // that UnlockData frees.
    bool LockData(void** outData) override;
    void UnlockData(void* data) override;
    // Blocks never written read as zeros.
    uint64_t Read(uint64_t offset, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t offset, uint64_t size, const void* source) override;
    // Frees the blocks wholly past the new length; bytes between the old and
    // a larger new length read as zeros.
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;

    uint64_t GetBlockSize() const { return m_BlockSize; }
    // Blocks holding memory (null entries are not counted).
    size_t GetAllocatedBlockCount();

private:
    uint8_t* AllocateBlock(bool zeroed);

    uint64_t m_BlockSize;
    // Invariant: every byte of a held block that lies at or past the length
    // is zero, so a file that grows over it reads zeros there.
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Length;
    Mutex m_Mutex;
};

// One thread writes (Write, EndOfStream), one thread reads (Read,
// ReleaseBefore). Bytes become readable a whole block at a time, or when the
// stream ends. Offsets passed to Write are ignored: the writer appends.
class RingBufferMemoryFileData : public MemoryFileData
{
public:
    enum { kBlockSize = 32768, kDefaultMaxBlocks = 4 };

    explicit RingBufferMemoryFileData(MemoryLabel label);
    ~RingBufferMemoryFileData() override;

    // No contiguous view: false.
    bool LockData(void** outData) override { return false; }
    void UnlockData(void* data) override {}
    // 0 for bytes already released. Waits for bytes not yet published unless
    // the reader never waits or the stream has ended; then the short count.
    uint64_t Read(uint64_t offset, uint64_t size, void* destination) override;
    // Waits for a free block when the limit is reached, unless the writer
    // never waits; then the short count.
    uint64_t Write(uint64_t offset, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override {}
    // Stream offset of the first held byte plus the bytes held.
    uint64_t GetSize() override;

    // Raises the block limit; never lowers it.
    void SetMaxBlocks(uint64_t count);
    // Unbounded (the state at creation) ignores the block limit.
    void SetUnbounded(bool unbounded);
    // False wakes both sides for good: neither waits any more. True makes
    // both wait again (a side that is closing stays non-waiting).
    void SetBlocking(bool blocking);
    // Recycles every held block that ends at or before offset.
    void ReleaseBefore(uint64_t offset);
    // Publishes the partly filled block; later writes store nothing.
    void EndOfStream();

    uint64_t GetAllocatedBlockCount();
    uint64_t GetMaxBlocks();

private:
    uint8_t* AcquireBlock();

    uint64_t m_AllocatedBlocks;
    uint64_t m_BlockSize;
    uint64_t m_MaxBlocks;
    // Writer-only state.
    uint64_t m_CurrentFill;
    uint8_t* m_CurrentBlock;
    // Guarded by m_FullBlocksMutex.
    uint64_t m_BaseOffset;
    uint64_t m_BufferedBytes;
    dynamic_array<uint8_t*> m_FullBlocks;
    Mutex m_FullBlocksMutex;
    // Guarded by m_FreeBlocksMutex (with m_AllocatedBlocks and m_MaxBlocks).
    dynamic_array<uint8_t*> m_FreeBlocks;
    Mutex m_FreeBlocksMutex;

    std::atomic<bool> m_Unbounded;
    std::atomic<bool> m_WriterFinished;
    std::atomic<bool> m_WriterClosing;
    std::atomic<bool> m_WriterNeverWaits;
    Semaphore m_FreeBlockSemaphore;
    std::atomic<bool> m_ReaderClosing;
    std::atomic<bool> m_ReaderNeverWaits;
    Semaphore m_DataSemaphore;
};
