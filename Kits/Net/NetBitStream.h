#pragma once

// BitStream: the kit's bit-level message buffer.
//
// Bits are stored most significant first within each byte: the first bit
// written is 0x80 of byte 0. Whole values go in network byte order (most
// significant byte first) at any bit position; bool is one bit. WriteBits
// with right-aligned bits writes a value as it lies in memory: each whole
// byte's 8 bits from the most significant down, then the low n mod 8 bits of
// the last, partial byte; ReadBits gives the bits back the same way.
//
// Reads never pass the end: a read with too few bits left fails, leaves the
// value and the read position as they were and is counted (GetKitCounters
// overReads). Every length a caller reads from a peer is to be checked
// against GetNumberOfUnreadBits before it is used.
//
// One thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "Kits/Net/NetTypes.h"

namespace RakNet
{
class BitStream
{
public:
    BitStream();
    // An empty stream with room for this many bytes.
    explicit BitStream(size_t initialBytes);
    // A stream over the bytes (a packet's data): copied when copyData is
    // true; otherwise read in place until the first write, which copies
    // them. The bytes must outlive an uncopied stream.
    BitStream(const unsigned char* data, size_t lengthInBytes, bool copyData);
    ~BitStream();

    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;
    // The other stream is left empty.
    BitStream(BitStream&& other) noexcept;

    // Empties the stream: nothing written, nothing read.
    void Reset();
    // Reading starts again at bit 0.
    void ResetReadPointer() { m_ReadOffset = 0; }
    void ResetWritePointer() { m_WriteOffset = 0; if (m_ReadOffset > 0) m_ReadOffset = 0; }

    void Write(bool value) { value ? Write1() : Write0(); }
    void Write(uint8_t value) { WriteBigEndian(value, 1); }
    void Write(int8_t value) { WriteBigEndian(static_cast<uint8_t>(value), 1); }
    void Write(char value) { WriteBigEndian(static_cast<uint8_t>(value), 1); }
    void Write(uint16_t value) { WriteBigEndian(value, 2); }
    void Write(int16_t value) { WriteBigEndian(static_cast<uint16_t>(value), 2); }
    void Write(uint32_t value) { WriteBigEndian(value, 4); }
    void Write(int32_t value) { WriteBigEndian(static_cast<uint32_t>(value), 4); }
    void Write(uint64_t value) { WriteBigEndian(value, 8); }
    void Write(int64_t value) { WriteBigEndian(static_cast<uint64_t>(value), 8); }
    void Write(float value);
    void Write(double value);
    // Raw bytes at the write position (not aligned).
    void Write(const char* bytes, size_t length) { WriteBits(reinterpret_cast<const unsigned char*>(bytes), length * 8, true); }
    void Write(const unsigned char* bytes, size_t length) { WriteBits(bytes, length * 8, true); }
    // The unread bits of another stream (its read position moves to its end).
    void Write(BitStream& other) { Write(other, other.GetNumberOfUnreadBits()); }
    // The next bits of another stream; false, with nothing written or read,
    // when it holds fewer.
    bool Write(BitStream& other, BitSize_t numberOfBits);
    void Write0();
    void Write1();
    void WriteBits(const unsigned char* input, BitSize_t numberOfBits, bool rightAlignedBits = true);
    // Pads to the next byte with zero bits, then writes the bytes.
    void WriteAlignedBytes(const unsigned char* input, size_t length);
    void AlignWriteToByteBoundary();

    bool Read(bool& value);
    bool Read(uint8_t& value) { return ReadBigEndian(value, 1); }
    bool Read(int8_t& value) { return ReadSigned(value); }
    bool Read(char& value) { return ReadSigned(value); }
    bool Read(uint16_t& value) { return ReadBigEndian(value, 2); }
    bool Read(int16_t& value) { return ReadSigned(value); }
    bool Read(uint32_t& value) { return ReadBigEndian(value, 4); }
    bool Read(int32_t& value) { return ReadSigned(value); }
    bool Read(uint64_t& value) { return ReadBigEndian(value, 8); }
    bool Read(int64_t& value) { return ReadSigned(value); }
    bool Read(float& value);
    bool Read(double& value);
    bool Read(char* bytes, size_t length) { return ReadBits(reinterpret_cast<unsigned char*>(bytes), length * 8, true); }
    bool Read(unsigned char* bytes, size_t length) { return ReadBits(bytes, length * 8, true); }
    bool ReadBits(unsigned char* output, BitSize_t numberOfBits, bool alignBitsToRight = true);
    // Skips to the next byte boundary, then reads the bytes.
    bool ReadAlignedBytes(unsigned char* output, size_t length);
    void AlignReadToByteBoundary();

    // Skips unread bits; false (nothing skipped, counted) past the end.
    bool IgnoreBits(BitSize_t numberOfBits);
    bool IgnoreBytes(size_t numberOfBytes);

    BitSize_t GetNumberOfBitsUsed() const { return m_WriteOffset; }
    BitSize_t GetWriteOffset() const { return m_WriteOffset; }
    size_t GetNumberOfBytesUsed() const { return (m_WriteOffset + 7) / 8; }
    BitSize_t GetReadOffset() const { return m_ReadOffset; }
    // Clamped to the bits written.
    void SetReadOffset(BitSize_t offset) { m_ReadOffset = offset <= m_WriteOffset ? offset : m_WriteOffset; }
    // Only back (or to the end); bits past it are dropped.
    void SetWriteOffset(BitSize_t offset);
    BitSize_t GetNumberOfUnreadBits() const { return m_WriteOffset - m_ReadOffset; }
    const unsigned char* GetData() const { return m_Data; }
    // The written bytes as a string (the last byte's unused bits are zero).
    std::string ToByteString() const;

    // The largest stream the kit builds, in bits; writes past it are dropped
    // (and counted as refused packets).
    static constexpr BitSize_t kMaximumBits = static_cast<BitSize_t>(kMaximumPacketBytes * 8 * 2);

private:
    template<class T>
    void WriteBigEndian(T value, int bytes)
    {
        unsigned char buffer[8];
        for (int i = 0; i < bytes; ++i)
            buffer[i] = static_cast<unsigned char>(static_cast<uint64_t>(value) >> (8 * (bytes - 1 - i)));
        WriteBits(buffer, static_cast<BitSize_t>(bytes * 8), true);
    }
    template<class T>
    bool ReadBigEndian(T& value, int bytes)
    {
        unsigned char buffer[8];
        if (!ReadBits(buffer, static_cast<BitSize_t>(bytes * 8), true))
            return false;
        uint64_t result = 0;
        for (int i = 0; i < bytes; ++i)
            result = (result << 8) | buffer[i];
        value = static_cast<T>(result);
        return true;
    }
    template<class T>
    bool ReadSigned(T& value)
    {
        typedef typename std::make_unsigned<T>::type U;
        U raw;
        if (!ReadBigEndian(raw, sizeof(T)))
            return false;
        value = static_cast<T>(raw);
        return true;
    }
    // Makes room for this many more bits (copying borrowed bytes first);
    // false past kMaximumBits.
    bool Reserve(BitSize_t moreBits);
    void CountOverRead();

    unsigned char* m_Data;
    size_t m_CapacityBytes;
    BitSize_t m_WriteOffset;
    BitSize_t m_ReadOffset;
    bool m_Owned;
    unsigned char m_Inline[128];
};
}  // namespace RakNet
