/*
 * Packs and unpacks values bit by bit in one growing buffer, with separate write and read
 * positions counted in bits. The bytes sit in a small array inside the object, on the heap, or in
 * the caller's memory until a write forces a copy. Writes go through Reserve, which enforces the
 * size limit and makes the buffer writable before a byte is touched; reads first compare their
 * size with the unread bits. The read position never exceeds the write position, and methods that
 * move either one must keep it so.
 */
#include "Kits/Net/NetBitStream.h"

#include <cstdlib>
#include <cstring>

#include "Kits/Net/NetKitPrivate.h"

namespace RakNet
{
BitStream::BitStream()
    : m_Data(m_Inline), m_CapacityBytes(sizeof(m_Inline)), m_WriteOffset(0), m_ReadOffset(0), m_Owned(true)
{
}

BitStream::BitStream(size_t initialBytes) : BitStream()
{
    // A size that fits the inline array, or one above the limit, leaves the stream on the inline
    // array.
    if (initialBytes > sizeof(m_Inline) && initialBytes <= kMaximumBits / 8)
    {
        m_Data = static_cast<unsigned char*>(std::malloc(initialBytes));
        m_CapacityBytes = initialBytes;
    }
}

BitStream::BitStream(const unsigned char* data, size_t lengthInBytes, bool copyData) : BitStream()
{
    if (lengthInBytes > kMaximumBits / 8)
    {
        kit::CountRefusedPacket();
        return;
    }
    if (copyData)
    {
        if (lengthInBytes > sizeof(m_Inline))
        {
            m_Data = static_cast<unsigned char*>(std::malloc(lengthInBytes));
            m_CapacityBytes = lengthInBytes;
        }
        if (lengthInBytes > 0)
            std::memcpy(m_Data, data, lengthInBytes);
    }
    else
    {
        m_Data = const_cast<unsigned char*>(data);
        m_CapacityBytes = lengthInBytes;
        m_Owned = false;
    }
    // Given bytes count as already written, so they are readable at once and later writes append
    // after them. A refused length returns earlier and leaves an empty stream.
    m_WriteOffset = static_cast<BitSize_t>(lengthInBytes * 8);
}

BitStream::BitStream(BitStream&& other) noexcept : BitStream()
{
    // Inline bytes live inside the other object, so they must be copied; a heap or borrowed
    // pointer can simply be taken over.
    if (other.m_Data == other.m_Inline)
        std::memcpy(m_Inline, other.m_Inline, other.GetNumberOfBytesUsed());
    else
    {
        m_Data = other.m_Data;
        m_CapacityBytes = other.m_CapacityBytes;
        m_Owned = other.m_Owned;
    }
    m_WriteOffset = other.m_WriteOffset;
    m_ReadOffset = other.m_ReadOffset;
    // Pointing the other stream back at its own array keeps its destructor from freeing the buffer
    // taken here.
    other.m_Data = other.m_Inline;
    other.m_CapacityBytes = sizeof(other.m_Inline);
    other.m_Owned = true;
    other.m_WriteOffset = 0;
    other.m_ReadOffset = 0;
}

BitStream::~BitStream()
{
    if (m_Owned && m_Data != m_Inline)
        std::free(m_Data);
}

void BitStream::Reset()
{
    // Borrowed memory is let go, while a heap buffer is kept with its capacity for reuse.
    if (!m_Owned)
    {
        m_Data = m_Inline;
        m_CapacityBytes = sizeof(m_Inline);
        m_Owned = true;
    }
    m_WriteOffset = 0;
    m_ReadOffset = 0;
}

void BitStream::SetWriteOffset(BitSize_t offset)
{
    if (offset < m_WriteOffset)
        m_WriteOffset = offset;
    // Without this, GetNumberOfUnreadBits would subtract a larger read position from a smaller
    // write position.
    if (m_ReadOffset > m_WriteOffset)
        m_ReadOffset = m_WriteOffset;
}

bool BitStream::Reserve(BitSize_t moreBits)
{
    // Comparing with the room left avoids overflow in the sum; the write position never passes
    // kMaximumBits.
    if (moreBits > kMaximumBits - m_WriteOffset)
    {
        kit::CountRefusedPacket();
        return false;
    }
    // Rounds up to whole bytes: 1 bit written plus 32 more needs (1 + 32 + 7) / 8 = 5 bytes.
    const size_t neededBytes = (static_cast<size_t>(m_WriteOffset) + moreBits + 7) / 8;
    // A borrowed buffer fails this test even when nothing needs to grow, so the caller's bytes are
    // copied before they could be changed.
    if (m_Owned && neededBytes <= m_CapacityBytes)
        return true;
    // Starting from at least the inline size also keeps the doubling from sticking at zero for an
    // empty borrowed stream. A need of 129 bytes gives 256.
    size_t capacity = m_CapacityBytes < sizeof(m_Inline) ? sizeof(m_Inline) : m_CapacityBytes;
    while (capacity < neededBytes)
        capacity *= 2;
    unsigned char* grown = static_cast<unsigned char*>(std::malloc(capacity));
    const size_t usedBytes = GetNumberOfBytesUsed();
    if (usedBytes > 0)
        std::memcpy(grown, m_Data, usedBytes);
    if (m_Owned && m_Data != m_Inline)
        std::free(m_Data);
    m_Data = grown;
    m_CapacityBytes = capacity;
    m_Owned = true;
    return true;
}

void BitStream::CountOverRead()
{
    kit::CountOverRead();
}

void BitStream::Write0()
{
    if (!Reserve(1))
        return;
    const BitSize_t offset = m_WriteOffset & 7;
    unsigned char& byte = m_Data[m_WriteOffset >> 3];
    // Keeps the bits already written and clears the rest, which may be stale after the write
    // position moved back. At offset 3 the mask's low byte is 0xE0, the top three bits.
    byte = offset == 0 ? 0 : static_cast<unsigned char>(byte & (0xFF << (8 - offset)));
    ++m_WriteOffset;
}

void BitStream::Write1()
{
    if (!Reserve(1))
        return;
    const BitSize_t offset = m_WriteOffset & 7;
    unsigned char& byte = m_Data[m_WriteOffset >> 3];
    const unsigned char kept = offset == 0 ? 0 : static_cast<unsigned char>(byte & (0xFF << (8 - offset)));
    byte = static_cast<unsigned char>(kept | (0x80 >> offset));
    ++m_WriteOffset;
}

void BitStream::WriteBits(const unsigned char* input, BitSize_t numberOfBits, bool rightAlignedBits)
{
    if (numberOfBits == 0 || !Reserve(numberOfBits))
        return;
    const BitSize_t offset = m_WriteOffset & 7;
    if (offset == 0 && (numberOfBits & 7) == 0)
    {
        std::memcpy(m_Data + (m_WriteOffset >> 3), input, numberOfBits >> 3);
        m_WriteOffset += numberOfBits;
        return;
    }
    BitSize_t left = numberOfBits;
    while (left > 0)
    {
        const BitSize_t count = left < 8 ? left : 8;
        unsigned char byte = *input++;
        // Moves the wanted low bits to the top, where the stream stores them: the last 6 bits of
        // 0x2A become 0xA8.
        if (count < 8 && rightAlignedBits)
            byte = static_cast<unsigned char>(byte << (8 - count));
        byte = static_cast<unsigned char>(byte & (0xFF << (8 - count)));
        const BitSize_t at = m_WriteOffset & 7;
        unsigned char* target = m_Data + (m_WriteOffset >> 3);
        if (at == 0)
            target[0] = byte;
        else
        {
            // The byte is split over two when it starts mid-byte. Writing 0x01 after a single 1
            // bit leaves 0x80 here and puts 0x80 in the next byte.
            target[0] = static_cast<unsigned char>((target[0] & (0xFF << (8 - at))) | (byte >> at));
            // The next byte is touched only when bits spill into it, as Reserve may not have made
            // room for it.
            if (at + count > 8)
                target[1] = static_cast<unsigned char>(byte << (8 - at));
        }
        m_WriteOffset += count;
        left -= count;
    }
}

bool BitStream::ReadBits(unsigned char* output, BitSize_t numberOfBits, bool alignBitsToRight)
{
    if (numberOfBits == 0)
        return true;
    // Checked before any output, so a failed read changes neither the caller's buffer nor the
    // position.
    if (numberOfBits > GetNumberOfUnreadBits())
    {
        CountOverRead();
        return false;
    }
    const BitSize_t offset = m_ReadOffset & 7;
    if (offset == 0 && (numberOfBits & 7) == 0)
    {
        std::memcpy(output, m_Data + (m_ReadOffset >> 3), numberOfBits >> 3);
        m_ReadOffset += numberOfBits;
        return true;
    }
    BitSize_t left = numberOfBits;
    while (left > 0)
    {
        const BitSize_t count = left < 8 ? left : 8;
        const BitSize_t at = m_ReadOffset & 7;
        const unsigned char* source = m_Data + (m_ReadOffset >> 3);
        unsigned char byte = static_cast<unsigned char>(source[0] << at);
        // Joins the start of the next byte: at offset 1, 0x80 and 0x81 give 0x00 | 0x01 = 0x01.
        // When no bits cross over, that byte may lie outside the buffer and is not read.
        if (at + count > 8)
            byte = static_cast<unsigned char>(byte | (source[1] >> (8 - at)));
        byte = static_cast<unsigned char>(byte & (0xFF << (8 - count)));
        if (count < 8 && alignBitsToRight)
            byte = static_cast<unsigned char>(byte >> (8 - count));
        *output++ = byte;
        m_ReadOffset += count;
        left -= count;
    }
    return true;
}

bool BitStream::Write(BitStream& other, BitSize_t numberOfBits)
{
    if (numberOfBits > other.GetNumberOfUnreadBits())
    {
        CountOverRead();
        return false;
    }
    // Room for the whole copy is reserved first, so no chunk can be refused after bits have been
    // taken from the other stream.
    if (!Reserve(numberOfBits))
        return false;
    unsigned char chunk[256];
    BitSize_t left = numberOfBits;
    while (left > 0)
    {
        // A full chunk is 2048 bits, whole bytes, so only the last piece can end in a partial
        // byte.
        const BitSize_t bits = left < sizeof(chunk) * 8 ? left : static_cast<BitSize_t>(sizeof(chunk) * 8);
        other.ReadBits(chunk, bits, true);
        WriteBits(chunk, bits, true);
        left -= bits;
    }
    return true;
}

void BitStream::Write(float value)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the number, so negative zero keeps its sign.
    std::memcpy(&bits, &value, sizeof(bits));
    Write(bits);
}

void BitStream::Write(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    Write(bits);
}

bool BitStream::Read(bool& value)
{
    if (m_ReadOffset >= m_WriteOffset)
    {
        CountOverRead();
        return false;
    }
    value = (m_Data[m_ReadOffset >> 3] & (0x80 >> (m_ReadOffset & 7))) != 0;
    ++m_ReadOffset;
    return true;
}

bool BitStream::Read(float& value)
{
    uint32_t bits;
    if (!Read(bits))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool BitStream::Read(double& value)
{
    uint64_t bits;
    if (!Read(bits))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

void BitStream::AlignWriteToByteBoundary()
{
    // The outer mask turns 8 into 0 for an aligned stream: offset 17 pads 7 bits, offset 16 none.
    const BitSize_t pad = (8 - (m_WriteOffset & 7)) & 7;
    for (BitSize_t i = 0; i < pad; ++i)
        Write0();
}

void BitStream::AlignReadToByteBoundary()
{
    const BitSize_t aligned = (m_ReadOffset + 7) & ~BitSize_t(7);
    // With 17 bits written, a read position of 17 would round to 24, so it stops at 17.
    m_ReadOffset = aligned <= m_WriteOffset ? aligned : m_WriteOffset;
}

void BitStream::WriteAlignedBytes(const unsigned char* input, size_t length)
{
    AlignWriteToByteBoundary();
    WriteBits(input, static_cast<BitSize_t>(length * 8), true);
}

bool BitStream::ReadAlignedBytes(unsigned char* output, size_t length)
{
    // Aligning moves the read position, so a failure has to put it back.
    const BitSize_t saved = m_ReadOffset;
    AlignReadToByteBoundary();
    // Dividing the unread bits avoids overflow from multiplying a huge length by 8.
    if (length > GetNumberOfUnreadBits() / 8)
    {
        m_ReadOffset = saved;
        CountOverRead();
        return false;
    }
    return ReadBits(output, static_cast<BitSize_t>(length * 8), true);
}

bool BitStream::IgnoreBits(BitSize_t numberOfBits)
{
    if (numberOfBits > GetNumberOfUnreadBits())
    {
        CountOverRead();
        return false;
    }
    m_ReadOffset += numberOfBits;
    return true;
}

bool BitStream::IgnoreBytes(size_t numberOfBytes)
{
    // A failure is counted here and returns, so IgnoreBits does not count it again.
    if (numberOfBytes > GetNumberOfUnreadBits() / 8)
    {
        CountOverRead();
        return false;
    }
    return IgnoreBits(static_cast<BitSize_t>(numberOfBytes * 8));
}

std::string BitStream::ToByteString() const
{
    std::string bytes(reinterpret_cast<const char*>(m_Data), GetNumberOfBytesUsed());
    // Bits past the write position can be left over from dropped or supplied data, so they are
    // cleared in the copy. A partial last byte also means the string is not empty, as back()
    // requires.
    if ((m_WriteOffset & 7) != 0)
        bytes.back() = static_cast<char>(bytes.back() & (0xFF << (8 - (m_WriteOffset & 7))));
    return bytes;
}
}  // namespace RakNet
