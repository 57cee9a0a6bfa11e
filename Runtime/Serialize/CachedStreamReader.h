// CachedStreamReader: the cursor through which the binary transfer functions
// read. A value inside the current block is copied inline; a value that
// crosses the block end, or lies in another block, takes ReadSlow, which
// swaps blocks.
//
// Reading outside the readable range (or from a block whose bytes could not
// be obtained) never stops the reader: it logs the corrupted-file message
// once, sets the failure flag, and from then on every slow read returns
// zeros, inline reads included. Callers detect the short read by the final
// position (End).
//
// A stored bool is one byte, and any byte other than 0 reads as true: a bool
// is never given another representation than 0 or 1 (a bool holding another
// byte is undefined behaviour wherever it is used). Typed reads of a bool do
// this themselves; whoever reads bools as a block of bytes normalises them
// with NormalizeStoredBools.
#pragma once

#include <utility>

#include <cstddef>
#include <cstdint>
#include <cstring>

class CacheReaderBase;

// Rewrites count stored bool bytes in place to 0 or 1 (every non-zero byte
// becomes 1). The bytes are touched only as bytes, never loaded as bools.
inline void NormalizeStoredBools(void* bools, size_t count)
{
    unsigned char* bytes = static_cast<unsigned char*>(bools);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = bytes[i] != 0 ? 1 : 0;
}

// What the serialized file reader attaches for class routines that read
// resource images; zero otherwise.
struct ResourceImageRecord
{
    uint64_t words[3] = {0, 0, 0};
};

// A block that one owner's reads keep locked from the end of one read to the
// start of the next (a serialized file reading its objects one after
// another): a read that starts in it takes it over without locking it again,
// one that starts elsewhere unlocks it first, and each hands its last block
// back at its end. At most one block of the source is locked at any time,
// as with reads that lock and unlock their own. Release unlocks it; the
// owner calls it before the source goes, or before anything else reads it.
struct HeldStreamBlock
{
    CacheReaderBase* source = nullptr;
    int32_t block = -1;
    // The block's bytes as the source reported them.
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // The source's block size, asked once.
    uint64_t blockSize = 0;

    void Release();
};

class CachedStreamReader
{
public:
    CachedStreamReader() = default;
    CachedStreamReader(const CachedStreamReader&) = delete;
    CachedStreamReader& operator=(const CachedStreamReader&) = delete;

    // Reads [start, start + size) of the source, whose length stays what
    // it is at this call until End.
    void Init(CacheReaderBase* source, uint64_t start, uint64_t size);
    // The same, taking the held block over when the range starts in it.
    void Init(CacheReaderBase* source, uint64_t start, uint64_t size, HeldStreamBlock& held);
    // Unlocks the block and returns the final position.
    uint64_t End();
    // The same, handing the block back to held locked instead of unlocking
    // it (a block whose bytes could not be obtained is unlocked as above).
    uint64_t End(HeldStreamBlock& held);

    template<class T>
    void Read(T& value)
    {
        if (m_Cursor + sizeof(T) <= m_BlockEnd)
        {
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            ReadSlow(&value, sizeof(T));
        }
    }

    // A stored bool: one byte, true unless it is 0.
    void Read(bool& value)
    {
        unsigned char byte;
        Read(byte);
        value = byte != 0;
    }

    // Any number of bytes: whole blocks in between go through DirectRead.
    void Read(void* destination, size_t size)
    {
        if (m_Cursor + size <= m_BlockEnd)
        {
            std::memcpy(destination, m_Cursor, size);
            m_Cursor += size;
        }
        else
        {
            ReadLarge(destination, size);
        }
    }

    // A value at an absolute stream position; the cursor ends after it.
    template<class T>
    void ReadAt(T& value, uint64_t position)
    {
        const int64_t blockStart = static_cast<int64_t>(m_Block) * static_cast<int64_t>(m_BlockSize);
        const int64_t inBlock = static_cast<int64_t>(position) - blockStart;
        m_Cursor = m_BlockBegin + inBlock;
        if (inBlock >= 0 && position >= m_RangeStart && m_Cursor + sizeof(T) <= m_BlockEnd)
        {
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            ReadSlow(&value, sizeof(T));
        }
    }

    void ReadAt(bool& value, uint64_t position)
    {
        unsigned char byte;
        ReadAt(byte, position);
        value = byte != 0;
    }

    // The bytes from an absolute stream position to the end of the current
    // block (clamped to the readable range) when the position lies there:
    // the values inside may be copied from them directly, as the inline
    // reads would. Null (available 0) otherwise, and once the reader failed.
    const uint8_t* BytesAt(uint64_t position, uint64_t& available) const
    {
        const int64_t blockStart = static_cast<int64_t>(m_Block) * static_cast<int64_t>(m_BlockSize);
        const int64_t inBlock = static_cast<int64_t>(position) - blockStart;
        const int64_t blockLength = m_BlockEnd - m_BlockBegin;
        if (inBlock < 0 || inBlock >= blockLength || position < m_RangeStart)
        {
            available = 0;
            return nullptr;
        }
        available = static_cast<uint64_t>(blockLength - inBlock);
        return m_BlockBegin + inBlock;
    }

    // The next size bytes where they lie in the current block (inside the
    // readable range), the cursor moved past them; null, the cursor left
    // where it is, when they do not (and once the reader failed, for any
    // size but 0). The bytes stay valid until the reader moves to another
    // block.
    const uint8_t* TakeInBlock(size_t size)
    {
        if (m_Cursor > m_BlockEnd || static_cast<size_t>(m_BlockEnd - m_Cursor) < size)
            return nullptr;
        const uint8_t* bytes = m_Cursor;
        m_Cursor += size;
        return bytes;
    }

    // At most one block's worth of bytes.
    void ReadSlow(void* destination, size_t size);

    void Skip(int64_t size);
    void Seek(uint64_t position);
    // Rounds the position up to a multiple of 4.
    void Align()
    {
        const uint32_t offset = static_cast<uint32_t>(m_Cursor - m_BlockBegin);
        m_Cursor = m_BlockBegin + ((offset + 3u) & ~3u);
    }

    uint64_t GetPosition() const
    {
        return static_cast<uint64_t>(m_Cursor - m_BlockBegin) +
               static_cast<uint64_t>(static_cast<int64_t>(m_Block)) * m_BlockSize;
    }
    // Bytes between the position and the end of the readable range (0 past
    // it).
    uint64_t GetBytesLeft() const;
    uint64_t GetRangeStart() const { return m_RangeStart; }
    uint64_t GetRangeEnd() const { return m_RangeEnd; }

    // A count read from the stream, about to drive a loop or an allocation of
    // count elements of at least elementSize stream bytes each: a negative
    // count or one that needs more than the bytes left fails the read (the
    // corrupted-file message once, the failure flag) and answers false.
    bool ValidateCount(int32_t count, size_t elementSize);
    // Fails the read for data that is inconsistent in a way the reader's
    // owner found (the corrupted-file message once, the failure flag).
    void ReportCorrupted()
    {
        if (!m_Failed)
            ReportOutOfBounds();
    }

    bool HasFailed() const { return m_Failed; }
    CacheReaderBase* GetSource() const { return m_Source; }

    // Exchanges the whole reading state (position, locked block, range,
    // failure) with another reader: lends this reader to another transfer.
    void Swap(CachedStreamReader& other)
    {
        std::swap(m_Cursor, other.m_Cursor);
        std::swap(m_BlockBegin, other.m_BlockBegin);
        std::swap(m_BlockEnd, other.m_BlockEnd);
        std::swap(m_LockedEnd, other.m_LockedEnd);
        std::swap(m_Source, other.m_Source);
        std::swap(m_Block, other.m_Block);
        std::swap(m_BlockSize, other.m_BlockSize);
        std::swap(m_SourceLength, other.m_SourceLength);
        std::swap(m_RangeStart, other.m_RangeStart);
        std::swap(m_RangeEnd, other.m_RangeEnd);
        std::swap(m_Failed, other.m_Failed);
        std::swap(m_ResourceImage, other.m_ResourceImage);
    }

    ResourceImageRecord& GetResourceImage() { return m_ResourceImage; }

private:
    void ReadLarge(void* destination, size_t size);
    // False (after reporting) when [position, position + size) leaves the
    // readable range; always false once the reader has failed.
    bool CheckBounds(uint64_t position, uint64_t size);
    void ReportOutOfBounds();
    void LockBlock(int32_t block);
    // Takes block's bytes, locked by someone else, as the current block.
    void AdoptBlock(int32_t block, uint8_t* begin, uint8_t* end);
    void UnlockBlock();

    // The cursor may lie outside the current block (positions are kept as
    // cursor - block begin); the block pointers are never null while the
    // reader is initialised.
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    // The end the source reported for the block (m_BlockEnd stops at the
    // readable range).
    uint8_t* m_LockedEnd = nullptr;
    CacheReaderBase* m_Source = nullptr;
    int32_t m_Block = -1;
    uint64_t m_BlockSize = 0;
    // The source's length, taken once at Init.
    uint64_t m_SourceLength = 0;
    uint64_t m_RangeStart = 0;
    uint64_t m_RangeEnd = 0;
    bool m_Failed = false;
    ResourceImageRecord m_ResourceImage;
};
