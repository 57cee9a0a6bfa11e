#include "Runtime/Serialize/CachedStreamReader.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/CacheReaderBase.h"

namespace
{
// Error, fatal-class severity without ending anything: the corrupted-file
// report of every stream reader.
const int kCorruptedFileLogMode = 0x8011;

// Stands in for a block without bytes (past the source's end, or one that
// could not be obtained): the cursor is kept as an offset from the block's
// first byte, and offsets from a null pointer are undefined. Never read or
// written: begin and end are the same.
uint8_t s_NoBytes[1];
}  // namespace

uint8_t* CacheReaderBase::GetAddressOfMemory()
{
    LogFormat(kLogModeError, 0, "GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

uint8_t* CacheWriterBase::GetAddressOfMemory()
{
    LogFormat(kLogModeError, 0, "GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

void CachedStreamReader::Init(CacheReaderBase* source, uint64_t start, uint64_t size)
{
    m_Source = source;
    m_Failed = false;
    m_BlockSize = source->GetCacheSize();
    m_SourceLength = source->GetSourceLength();
    m_RangeStart = start;
    m_RangeEnd = start + size;
    m_Block = -1;
    m_BlockBegin = m_BlockEnd = m_LockedEnd = m_Cursor = nullptr;
    const int32_t block = static_cast<int32_t>(start / m_BlockSize);
    LockBlock(block);
    m_Cursor = m_BlockBegin + (start - static_cast<uint64_t>(block) * m_BlockSize);
    Seek(start);
}

void CachedStreamReader::Init(CacheReaderBase* source, uint64_t start, uint64_t size, HeldStreamBlock& held)
{
    if (held.source != source)
    {
        held.Release();
        held.source = source;
        held.blockSize = source->GetCacheSize();
    }
    m_Source = source;
    m_Failed = false;
    m_BlockSize = held.blockSize;
    m_SourceLength = source->GetSourceLength();
    m_RangeStart = start;
    m_RangeEnd = start + size;
    const int32_t block = static_cast<int32_t>(start / m_BlockSize);
    if (held.block == block)
    {
        AdoptBlock(block, held.begin, held.end);
        held.block = -1;
    }
    else
    {
        held.Release();
        held.source = source;
        m_Block = -1;
        LockBlock(block);
    }
    m_Cursor = m_BlockBegin + (start - static_cast<uint64_t>(block) * m_BlockSize);
    // As Seek(start) would: the block is the right one already.
    CheckBounds(start, 0);
}

uint64_t CachedStreamReader::End(HeldStreamBlock& held)
{
    const uint64_t position = GetPosition();
    CheckBounds(position, 0);
    if (m_Block >= 0 && m_BlockBegin != s_NoBytes && held.block < 0 && held.source == m_Source)
    {
        held.block = m_Block;
        held.begin = m_BlockBegin;
        held.end = m_LockedEnd;
    }
    else
    {
        UnlockBlock();
    }
    m_Block = -1;
    m_BlockBegin = m_BlockEnd = m_LockedEnd = m_Cursor = nullptr;
    return position;
}

void HeldStreamBlock::Release()
{
    if (block >= 0 && source != nullptr)
        source->UnlockCacheBlock(block);
    block = -1;
    begin = end = nullptr;
}

uint64_t CachedStreamReader::End()
{
    const uint64_t position = GetPosition();
    CheckBounds(position, 0);
    UnlockBlock();
    m_Block = -1;
    m_BlockBegin = m_BlockEnd = m_LockedEnd = m_Cursor = nullptr;
    return position;
}

void CachedStreamReader::ReportOutOfBounds()
{
    LogFormat(kCorruptedFileLogMode, 0,
              "The file '%s' is corrupted! Remove it and launch quarn again!\n[Position out of bounds!]",
              m_Source != nullptr ? m_Source->GetPathName() : "");
    m_Failed = true;
    // An empty block sends every later read, inline ones too, to the slow
    // path, which returns zeros.
    m_BlockEnd = m_BlockBegin;
}

bool CachedStreamReader::CheckBounds(uint64_t position, uint64_t size)
{
    if (m_Failed)
        return false;
    const uint64_t end = position + size;
    if (m_SourceLength < end || m_RangeEnd < end || position < m_RangeStart)
    {
        ReportOutOfBounds();
        return false;
    }
    return true;
}

void CachedStreamReader::LockBlock(int32_t block)
{
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Source->LockCacheBlock(block, &begin, &end);
    m_Block = block;
    const uint64_t blockStart = static_cast<uint64_t>(block) * m_BlockSize;
    if (begin == nullptr)
    {
        // A block that should hold bytes of the range but could not be
        // obtained (a failed file read) is as bad as reading out of range:
        // its buffer is never parsed.
        if (blockStart < std::min(m_RangeEnd, m_SourceLength) && !m_Failed)
            ReportOutOfBounds();
        m_BlockBegin = m_BlockEnd = m_LockedEnd = s_NoBytes;
        return;
    }
    AdoptBlock(block, begin, end);
}

void CachedStreamReader::AdoptBlock(int32_t block, uint8_t* begin, uint8_t* end)
{
    m_Block = block;
    m_LockedEnd = end;
    const uint64_t blockStart = static_cast<uint64_t>(block) * m_BlockSize;
    // The inline paths must not run past the readable range.
    if (blockStart + static_cast<uint64_t>(end - begin) > m_RangeEnd)
        end = begin + (m_RangeEnd > blockStart ? m_RangeEnd - blockStart : 0);
    m_BlockBegin = begin;
    m_BlockEnd = end;
}

void CachedStreamReader::UnlockBlock()
{
    if (m_Block >= 0)
        m_Source->UnlockCacheBlock(m_Block);
}

void CachedStreamReader::Seek(uint64_t position)
{
    if (!CheckBounds(position, 0))
        return;
    const int32_t block = static_cast<int32_t>(position / m_BlockSize);
    if (block != m_Block)
    {
        UnlockBlock();
        LockBlock(block);
    }
    m_Cursor = m_BlockBegin + (position - static_cast<uint64_t>(block) * m_BlockSize);
}

void CachedStreamReader::Skip(int64_t size)
{
    m_Cursor += size;
    if (m_Cursor > m_BlockEnd)
        Seek(GetPosition());
}

uint64_t CachedStreamReader::GetBytesLeft() const
{
    const uint64_t limit = std::min(m_RangeEnd, m_SourceLength);
    const uint64_t position = GetPosition();
    return position < limit ? limit - position : 0;
}

bool CachedStreamReader::ValidateCount(int32_t count, size_t elementSize)
{
    if (m_Failed)
        return false;
    if (count < 0 || static_cast<uint64_t>(count) * std::max<uint64_t>(elementSize, 1) > GetBytesLeft())
    {
        ReportOutOfBounds();
        return false;
    }
    return true;
}

void CachedStreamReader::ReadSlow(void* destination, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint64_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    Seek(position);
    if (m_Failed)
    {
        std::memset(out, 0, size);
        return;
    }

    size_t first = 0;
    if (m_Cursor < m_BlockEnd)
        first = std::min(size, static_cast<size_t>(m_BlockEnd - m_Cursor));
    std::memcpy(out, m_Cursor, first);
    if (first == size)
    {
        m_Cursor += size;
        return;
    }

    // The value continues in the following block.
    Seek(position + size);
    if (m_Failed)
    {
        std::memset(out, 0, size);
        return;
    }
    const uint64_t blockStart = static_cast<uint64_t>(m_Block) * m_BlockSize;
    const uint64_t from = std::max(position, blockStart);
    const size_t gap = static_cast<size_t>(from - position);
    if (gap > first)
        std::memset(out + first, 0, gap - first);
    std::memcpy(out + gap, m_BlockBegin + (from - blockStart), static_cast<size_t>(position + size - from));
}

void CachedStreamReader::ReadLarge(void* destination, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    size_t remaining = size;

    // Head: up to the next block boundary, through the cache.
    const uint64_t inBlock = position % m_BlockSize;
    if (inBlock != 0)
    {
        const size_t head = static_cast<size_t>(std::min<uint64_t>(remaining, m_BlockSize - inBlock));
        ReadSlow(out, head);
        out += head;
        remaining -= head;
        position += head;
    }

    // Whole blocks straight into the destination.
    const uint64_t limit = std::min<uint64_t>(m_SourceLength, position + remaining);
    const uint64_t wholeBlocks = limit > position ? (limit - position) / m_BlockSize : 0;
    if (wholeBlocks > 0 && !m_Failed)
    {
        const uint64_t direct = wholeBlocks * m_BlockSize;
        if (!m_Source->DirectRead(out, position, direct))
        {
            ReportOutOfBounds();
            std::memset(static_cast<uint8_t*>(destination), 0, size);
            return;
        }
        // The cursor now lies beyond the block; the next slow read finds the
        // right block from it.
        m_Cursor += direct;
        out += direct;
        remaining -= static_cast<size_t>(direct);
    }

    // Tail, a block at a time.
    while (remaining > 0)
    {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(remaining, m_BlockSize));
        ReadSlow(out, piece);
        out += piece;
        remaining -= piece;
    }
    if (m_Failed)
        std::memset(static_cast<uint8_t*>(destination), 0, size);
}
