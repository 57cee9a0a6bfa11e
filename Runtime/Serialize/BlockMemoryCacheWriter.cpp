/*
 * Stores a stream in separately allocated 256-byte blocks, reached through a growing list of
 * pointers. Locking a block allocates up to it, and completing the write records the size and
 * trims the surplus. Only the pointer list is ever reallocated, so block addresses handed out stay
 * valid until the block is freed.
 */
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label)
    : m_FinalSize(0), m_LockCount(0), m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(kInitialBlockCapacity);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    FreeBlocksFrom(0);
    m_Blocks.clear_dealloc();
}

void BlockMemoryCacheWriter::FreeBlocksFrom(size_t first)
{
    for (size_t i = first; i < m_Blocks.size(); ++i)
        FreeLabeled(m_Blocks[i], m_Label);
    // Without this test, a first beyond the list's end would grow it with uninitialised pointers.
    if (first < m_Blocks.size())
        m_Blocks.resize_uninitialized(first);
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    m_FinalSize = size;
    FreeBlocksFrom(size / kCacheSize + 1);
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd)
{
    // Counted like every lock, also a failed one: the writer unlocks it.
    ++m_LockCount;
    *outBegin = *outEnd = nullptr;
    // A negative index would turn into a huge size_t in the loop below.
    if (block < 0)
        return;
    while (m_Blocks.size() <= static_cast<size_t>(block))
    {
        if (m_Blocks.size() == m_Blocks.capacity())
            m_Blocks.reserve(m_Blocks.capacity() * 2);
        uint8_t* memory = static_cast<uint8_t*>(
            MallocLabeled(kCacheSize, kBlockAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        if (memory == nullptr)
            return;
        const size_t before = m_Blocks.size();
        m_Blocks.push_back(memory);
        // An unchanged size means the list could not take the pointer, so the block is freed here
        // or nothing would own it.
        if (m_Blocks.size() == before)
        {
            FreeLabeled(memory, m_Label);
            return;
        }
    }
    *outBegin = m_Blocks[block];
    *outEnd = *outBegin + kCacheSize;
}

void BlockMemoryCacheWriter::UnlockCacheBlock(int32_t block)
{
    --m_LockCount;
}
