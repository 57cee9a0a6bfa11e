/*
 * Serves bytes that are already in memory through the block interface, either from one contiguous
 * array or from a list of separate blocks. A lock hands out pointers straight into the source
 * memory without copying, while DirectRead copies a range into the caller's buffer. Past the end
 * of the source, a lock yields a null pair and DirectRead returns false without copying.
 */
#include "Runtime/Serialize/MemoryCacheReader.h"

#include <algorithm>
#include <cstring>

MemoryCacheReader::MemoryCacheReader(const dynamic_array<uint8_t>& data)
    : m_Data(data.data()), m_Size(data.size()), m_LockCount(0)
{
}

MemoryCacheReader::MemoryCacheReader(const void* data, size_t size)
    : m_Data(static_cast<const uint8_t*>(data)), m_Size(size), m_LockCount(0)
{
}

MemoryCacheReader::~MemoryCacheReader() = default;

bool MemoryCacheReader::DirectRead(void* destination, uint64_t position, uint64_t size)
{
    // Comparing size with what is left, not position + size with the total, keeps a huge size from
    // wrapping around. With 300 bytes, position 290 and size 20 fail because 20 > 10.
    if (position > m_Size || size > m_Size - position)
        return false;
    std::memcpy(destination, m_Data + position, static_cast<size_t>(size));
    return true;
}

void MemoryCacheReader::LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd)
{
    const size_t start = static_cast<size_t>(block) * kCacheSize;
    // The last block may be short: with 300 bytes, block 1 starts at 256 and ends 44 bytes later.
    if (block < 0 || start >= m_Size)
    {
        *outBegin = *outEnd = nullptr;
    }
    else
    {
        *outBegin = const_cast<uint8_t*>(m_Data) + start;
        *outEnd = *outBegin + std::min<size_t>(kCacheSize, m_Size - start);
    }
    // Counts null results too, so each lock needs its own unlock.
    ++m_LockCount;
}

void MemoryCacheReader::UnlockCacheBlock(int32_t block)
{
    --m_LockCount;
}

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t* const* blocks, int32_t totalSize, size_t blockSize)
    : m_Blocks(blocks), m_TotalSize(totalSize), m_BlockSize(blockSize)
{
}

void MemoryCacherReadBlocks::LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd)
{
    const uint64_t start = static_cast<uint64_t>(block) * m_BlockSize;
    if (block < 0 || start >= static_cast<uint64_t>(m_TotalSize))
    {
        *outBegin = *outEnd = nullptr;
        return;
    }
    *outBegin = m_Blocks[block];
    *outEnd = *outBegin + std::min<uint64_t>(m_BlockSize, static_cast<uint64_t>(m_TotalSize) - start);
}

bool MemoryCacherReadBlocks::DirectRead(void* destination, uint64_t position, uint64_t size)
{
    if (position > static_cast<uint64_t>(m_TotalSize) || size > static_cast<uint64_t>(m_TotalSize) - position)
        return false;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint64_t end = position + size;
    while (position < end)
    {
        const int32_t block = static_cast<int32_t>(position / m_BlockSize);
        uint8_t* begin;
        uint8_t* blockEnd;
        LockCacheBlock(block, &begin, &blockEnd);
        const uint64_t offset = position - static_cast<uint64_t>(block) * m_BlockSize;
        // Stops at the end of the request or of the block, whichever is nearer. With 256-byte
        // blocks, position 250 and size 10 copy 6 bytes, then 4 from the next block.
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(end - position, (blockEnd - begin) - offset));
        std::memcpy(out, begin + offset, piece);
        UnlockCacheBlock(block);
        out += piece;
        position += piece;
    }
    return true;
}
