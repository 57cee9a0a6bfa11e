// CachedStreamWriter: the cursor through which BinaryWriteTransfer writes.
// Values that fit strictly before the block end are copied inline; anything
// else goes through WriteSlow, which moves on to the next block of the sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class CacheWriterBase;

class CachedStreamWriter
{
public:
    CachedStreamWriter() = default;
    CachedStreamWriter(const CachedStreamWriter&) = delete;
    CachedStreamWriter& operator=(const CachedStreamWriter&) = delete;

    void Init(CacheWriterBase* sink);
    // Unlocks the block and tells the sink the final byte count.
    bool CompleteWriting();

    template<class T>
    void Write(const T& value)
    {
        if (m_Cursor + sizeof(T) < m_BlockEnd)
        {
            std::memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            WriteSlow(&value, sizeof(T));
        }
    }

    void Write(const void* source, size_t size)
    {
        if (m_Cursor + size < m_BlockEnd)
        {
            std::memcpy(m_Cursor, source, size);
            m_Cursor += size;
        }
        else
        {
            WriteLarge(source, size);
        }
    }

    // At most one block's worth of bytes; larger pieces are not written.
    void WriteSlow(const void* source, size_t size);

    // Writes 0 to 3 zero bytes up to the next multiple of 4.
    void Align()
    {
        static const uint8_t kZeros[4] = {0, 0, 0, 0};
        const size_t pad = (4 - static_cast<size_t>(m_Cursor - m_BlockBegin) % 4) % 4;
        if (pad != 0)
            Write(kZeros, pad);
    }

    uint64_t GetPosition() const
    {
        return static_cast<uint64_t>(m_Cursor - m_BlockBegin) +
               static_cast<uint64_t>(static_cast<int64_t>(m_Block)) * m_BlockSize;
    }

    CacheWriterBase* GetSink() const { return m_Sink; }

private:
    void WriteLarge(const void* source, size_t size);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int32_t m_Block = -1;
    CacheWriterBase* m_Sink = nullptr;
    uint64_t m_BlockSize = 0;
};
