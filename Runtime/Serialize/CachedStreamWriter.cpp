/*
 * Moves a write cursor through the blocks of a sink, keeping one block locked at a time. Init must
 * come first, since it locks block 0 and fetches the block size. Large writes are cut into pieces
 * of at most one block, so WriteSlow has to cross no more than one block end per call.
 * CompleteWriting unlocks the current block and reports the byte count.
 */
#include "Runtime/Serialize/CachedStreamWriter.h"

#include <algorithm>

#include "Runtime/Serialize/CacheReaderBase.h"

void CachedStreamWriter::Init(CacheWriterBase* sink)
{
    m_Sink = sink;
    m_BlockSize = sink->GetCacheSize();
    m_Block = 0;
    m_Sink->LockCacheBlock(0, &m_BlockBegin, &m_BlockEnd);
    m_Cursor = m_BlockBegin;
}

bool CachedStreamWriter::CompleteWriting()
{
    // Taken first, because GetPosition works from the cursor and block number that are reset
    // below.
    const uint64_t position = GetPosition();
    if (m_Block >= 0)
        m_Sink->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_BlockBegin = m_BlockEnd = m_Cursor = nullptr;
    return m_Sink->CompleteWriting(static_cast<size_t>(position));
}

void CachedStreamWriter::WriteLarge(const void* source, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (size > 0)
    {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(size, m_BlockSize));
        WriteSlow(in, piece);
        in += piece;
        size -= piece;
    }
}

void CachedStreamWriter::WriteSlow(const void* source, size_t size)
{
    if (m_BlockSize < size || m_BlockBegin == nullptr)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t first = std::min(size, static_cast<size_t>(m_BlockEnd - m_Cursor));
    std::memcpy(m_Cursor, in, first);

    // With 256-byte blocks, 4 bytes written at 252 give target 256, so block 1 is locked although
    // nothing is left to copy.
    const uint64_t target = GetPosition() + size;
    const int32_t targetBlock = static_cast<int32_t>(target / m_BlockSize);
    if (targetBlock == m_Block + 1)
    {
        m_Sink->UnlockCacheBlock(m_Block);
        m_Block = targetBlock;
        m_Sink->LockCacheBlock(m_Block, &m_BlockBegin, &m_BlockEnd);
        m_Cursor = m_BlockBegin + (target - static_cast<uint64_t>(m_Block) * m_BlockSize);
        // A sink out of memory reports no block; nothing more can be written.
        if (m_BlockBegin != nullptr)
            std::memcpy(m_BlockBegin, in + first, size - first);
    }
    else if (targetBlock == m_Block)
    {
        m_Cursor += size;
    }
}
