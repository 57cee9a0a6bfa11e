// motari::memory::ChainedAllocator: hands out aligned pieces of large blocks
// for trees of records that live and die together (a clip's muscle-clip
// blob, a controller's blob). A request that does not fit the last block
// opens a new one; nothing is freed piece by piece; ReleaseAll (or the
// destructor) frees every block at once.
//
// A block is one allocation of capacity + 39 bytes, 16-aligned, under the
// block label (Animation): a 24-byte header (next block, data start,
// capacity) and the data area from the first 16-aligned address after it.
// Allocation bumps a cursor through the last block; earlier blocks are never
// searched. Not thread-safe: a blob is built by one thread and only read
// afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Clips/MotariAllocator.h"

namespace motari
{
namespace memory
{
class ChainedAllocator : public Allocator
{
public:
    // blockLabel is the label blocks come from (Animation for the engine's
    // owners; tests watch their own).
    explicit ChainedAllocator(size_t blockSize, MemoryLabel blockLabel = kMemAnimation);
    ~ChainedAllocator() override;

    // Needs size + alignment - 1 bytes of room in the last block, else opens
    // a block of max(block size, that need) and abandons the rest of the
    // last one. Null only when the memory manager refused a block (it has
    // reported it) or the request cannot be described.
    void* Allocate(size_t size, size_t alignment) override;
    // Nothing: memory comes back only with ReleaseAll.
    void Deallocate(void* p) override {}

    // Opens a block of exactly size bytes, also when the last block still has
    // room (whose rest is abandoned), so that a tree of known total size can
    // come from one block. 0 does nothing.
    void Reserve(size_t size);
    // Reserve for a size stored in a file: a hint only. A size above eight
    // times the stream bytes left after it reserves nothing (a forged size
    // cannot ask for gigabytes); false then.
    bool ReserveStoredSize(uint64_t size, uint64_t streamBytesLeft);

    // Frees every block; the next Allocate opens a fresh first block.
    void ReleaseAll();

    size_t GetBlockSize() const { return m_BlockSize; }
    MemoryLabel GetBlockLabel() const { return m_BlockLabel; }
    size_t GetBlockCount() const;
    // The data area and capacity of the last block; null and 0 without one.
    const void* GetLastBlockData() const;
    size_t GetLastBlockCapacity() const;

private:
    struct Block
    {
        Block* next;
        uint8_t* data;
        uint64_t capacity;
    };
    static_assert(sizeof(Block) == 24, "block headers are three 64-bit words");

    // False when the block could not be had.
    bool OpenBlock(size_t capacity);

    Block* m_FirstBlock = nullptr;
    Block* m_LastBlock = nullptr;
    uint8_t* m_Cursor = nullptr;
    size_t m_BlockSize;
    MemoryLabel m_BlockLabel;
};
}  // namespace memory
}  // namespace motari
