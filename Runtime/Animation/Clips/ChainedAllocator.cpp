/*
 * Serves requests by moving one cursor through the newest block of a singly linked chain. Allocate
 * aligns the cursor and moves it past the piece, OpenBlock appends a block and points the cursor
 * at its start, and ReleaseAll walks the chain to free it. An OpenBlock that fails changes
 * nothing, so the chain stays usable as it was.
 */
#include "Runtime/Animation/Clips/ChainedAllocator.h"

#include <algorithm>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace motari
{
namespace memory
{
namespace
{
// The header and the most a 16-aligned block needs to reach the next
// 16-byte boundary after it.
constexpr size_t kBlockOverhead = 24 + 15;
constexpr size_t kBlockAlignment = 16;

uintptr_t AlignUp(uintptr_t address, size_t alignment)
{
    // Needs a power of two: 0x1018 with alignment 16 gives 0x1027, masked down to 0x1020.
    return (address + (alignment - 1)) & ~static_cast<uintptr_t>(alignment - 1);
}
}  // namespace

ChainedAllocator::ChainedAllocator(size_t blockSize, MemoryLabel blockLabel)
    : Allocator(kMemTempLabels), m_BlockSize(blockSize), m_BlockLabel(blockLabel)
{
}

ChainedAllocator::~ChainedAllocator()
{
    ReleaseAll();
}

bool ChainedAllocator::OpenBlock(size_t capacity)
{
    // Keeps the sum below from wrapping round to a small allocation.
    if (capacity > SIZE_MAX - kBlockOverhead)
        return false;
    void* memory = MallocLabeled(capacity + kBlockOverhead, kBlockAlignment, m_BlockLabel, kAllocateOptionNone,
                                 __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->capacity = capacity;
    block->data = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(memory) + sizeof(Block), kBlockAlignment));
    if (m_LastBlock != nullptr)
        m_LastBlock->next = block;
    else
        m_FirstBlock = block;
    m_LastBlock = block;
    m_Cursor = block->data;
    return true;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if ((alignment & (alignment - 1)) != 0 || size > SIZE_MAX - (alignment - 1))
        return nullptr;
    // The first block opens at the plain block size before the need is looked at, so 5000 bytes on
    // an empty chain of 4096-byte blocks open two.
    if (m_LastBlock == nullptr && !OpenBlock(m_BlockSize))
        return nullptr;
    // Counts the worst padding even when the cursor is already aligned, so the aligned result plus
    // size cannot pass the block's end.
    const size_t need = size + alignment - 1;
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_LastBlock->data) + m_LastBlock->capacity;
    if (need > end - reinterpret_cast<uintptr_t>(m_Cursor))
    {
        if (!OpenBlock(std::max(m_BlockSize, need)))
            return nullptr;
    }
    uint8_t* result = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(m_Cursor), alignment));
    m_Cursor = result + size;
    return result;
}

void ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return;
    OpenBlock(size);
}

bool ChainedAllocator::ReserveStoredSize(uint64_t size, uint64_t streamBytesLeft)
{
    // Above UINT64_MAX / 8 the product would wrap, so no limit applies there. With 375 bytes left,
    // up to 3000 are accepted.
    if (streamBytesLeft > UINT64_MAX / 8 ? false : size > streamBytesLeft * 8)
        return false;
    if (size > SIZE_MAX)
        return false;
    Reserve(static_cast<size_t>(size));
    return true;
}

void ChainedAllocator::ReleaseAll()
{
    Block* block = m_FirstBlock;
    while (block != nullptr)
    {
        // The link lives inside the block, so it is read before the block is freed.
        Block* next = block->next;
        FreeLabeled(block, m_BlockLabel);
        block = next;
    }
    m_FirstBlock = nullptr;
    m_LastBlock = nullptr;
    m_Cursor = nullptr;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_FirstBlock; block != nullptr; block = block->next)
        ++count;
    return count;
}

const void* ChainedAllocator::GetLastBlockData() const
{
    return m_LastBlock != nullptr ? m_LastBlock->data : nullptr;
}

size_t ChainedAllocator::GetLastBlockCapacity() const
{
    return m_LastBlock != nullptr ? static_cast<size_t>(m_LastBlock->capacity) : 0;
}
}  // namespace memory
}  // namespace motari
