/*
 * Grows the caller's array as blocks are locked, then cuts it to the written length on completion.
 * Growing can move the array, so pointers from an earlier lock hold until a later lock has to grow
 * it.
 */
#include "Runtime/Serialize/MemoryCacheWriter.h"

#include <algorithm>

MemoryCacheWriter::MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(data), m_LockCount(0) {}

MemoryCacheWriter::~MemoryCacheWriter() = default;

void MemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd)
{
    const size_t needed = static_cast<size_t>(block) * kCacheSize + kCacheSize;
    if (m_Data.size() < needed)
    {
        // Doubling keeps reallocations rare: block 2 needs 768 bytes, so a capacity of 512 becomes
        // 1024.
        if (m_Data.capacity() < needed)
            m_Data.reserve(std::max(needed, m_Data.capacity() * 2));
        m_Data.resize_uninitialized(needed);
    }
    if (m_Data.size() < needed)
    {
        // Out of memory: the manager has reported it; nothing can be written.
        *outBegin = *outEnd = nullptr;
    }
    else
    {
        *outBegin = m_Data.data() + static_cast<size_t>(block) * kCacheSize;
        *outEnd = *outBegin + kCacheSize;
    }
    ++m_LockCount;
}

void MemoryCacheWriter::UnlockCacheBlock(int32_t block)
{
    --m_LockCount;
}

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    // Drops the unused tail of the last block.
    m_Data.resize_uninitialized(size);
    if (m_Data.owns_data())
        m_Data.shrink_to_fit();
    return true;
}
