#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "Kits/Net/NetBitStream.h"

using RakNet::BitStream;

namespace
{
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}
}  // namespace

// Every kind written after a leading bit (so no value is byte-aligned) reads
// back equal, and each costs exactly its size.
TEST(NetKit_BitStream, EveryKindRoundTripsAtAnyBitPosition)
{
    BitStream out;
    out.Write(true);
    out.Write(static_cast<uint8_t>(0xA5));
    out.Write(static_cast<int8_t>(-3));
    out.Write(static_cast<uint16_t>(0xBEEF));
    out.Write(static_cast<int16_t>(-12345));
    out.Write(static_cast<uint32_t>(0xDEADBEEFu));
    out.Write(static_cast<int32_t>(std::numeric_limits<int32_t>::min()));
    out.Write(static_cast<uint64_t>(0x0123456789ABCDEFull));
    out.Write(static_cast<int64_t>(-2));
    out.Write(1.5f);
    out.Write(-0.0);
    out.Write(std::numeric_limits<float>::quiet_NaN());
    out.Write("raw", 3);
    out.Write(false);
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 1u + 8 + 8 + 16 + 16 + 32 + 32 + 64 + 64 + 32 + 64 + 32 + 24 + 1);

    BitStream in(out.GetData(), out.GetNumberOfBytesUsed(), true);
    in.SetWriteOffset(out.GetNumberOfBitsUsed());
    bool first = false, last = true;
    uint8_t u8 = 0;
    int8_t i8 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    uint64_t u64 = 0;
    int64_t i64 = 0;
    float f = 0, nan = 0;
    double d = 1;
    char raw[3];
    ASSERT_TRUE(in.Read(first) && in.Read(u8) && in.Read(i8) && in.Read(u16) && in.Read(i16) && in.Read(u32) &&
                in.Read(i32) && in.Read(u64) && in.Read(i64) && in.Read(f) && in.Read(d) && in.Read(nan) &&
                in.Read(raw, 3) && in.Read(last));
    EXPECT_TRUE(first);
    EXPECT_EQ(u8, 0xA5);
    EXPECT_EQ(i8, -3);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i16, -12345);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(u64, 0x0123456789ABCDEFull);
    EXPECT_EQ(i64, -2);
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(d == 0.0 && std::signbit(d));
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(std::string(raw, 3), "raw");
    EXPECT_FALSE(last);
    EXPECT_EQ(in.GetNumberOfUnreadBits(), 0u);
}

// Integers go most significant byte first; bits fill each byte from its top.
TEST(NetKit_BitStream, LayoutIsNetworkOrderMostSignificantBitFirst)
{
    BitStream aligned;
    aligned.Write(static_cast<uint32_t>(0x01020304u));
    EXPECT_EQ(aligned.ToByteString(), Bytes({0x01, 0x02, 0x03, 0x04}));

    BitStream shifted;
    shifted.Write(true);
    shifted.Write(static_cast<uint32_t>(0x01020304u));
    EXPECT_EQ(shifted.GetNumberOfBitsUsed(), 33u);
    EXPECT_EQ(shifted.ToByteString(), Bytes({0x80, 0x81, 0x01, 0x82, 0x00}));

    BitStream floats;
    floats.Write(1.0f);
    EXPECT_EQ(floats.ToByteString(), Bytes({0x3F, 0x80, 0x00, 0x00}));
}

// Right-aligned bits: whole bytes as they lie in memory, then the low bits
// of the last byte; reading gives them back right-aligned.
TEST(NetKit_BitStream, RightAlignedBitsTakeTheLowBitsOfTheLastByte)
{
    const uint32_t value = 0x2ABC;  // in memory: BC 2A 00 00
    unsigned char memory[4];
    std::memcpy(memory, &value, 4);
    BitStream out;
    out.WriteBits(memory, 14, true);
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 14u);
    EXPECT_EQ(out.ToByteString(), Bytes({0xBC, 0xA8}));

    unsigned char back[4] = {};
    ASSERT_TRUE(out.ReadBits(back, 14, true));
    uint32_t read = 0;
    std::memcpy(&read, back, 4);
    EXPECT_EQ(read, value);

    // Not right-aligned: the top bits of the last byte.
    BitStream top;
    const unsigned char high = 0xC0;
    top.WriteBits(&high, 2, false);
    EXPECT_EQ(top.ToByteString(), Bytes({0xC0}));
}

// A read past the end fails, keeps the value and the position, and counts.
TEST(NetKit_BitStream, ReadPastTheEndFailsCleanlyAndCounts)
{
    BitStream out;
    out.Write(static_cast<uint16_t>(7));
    out.Write(true);
    const uint64_t overReadsBefore = RakNet::GetKitCounters().overReads;
    uint16_t small = 0;
    ASSERT_TRUE(out.Read(small));
    uint32_t value = 99;
    EXPECT_FALSE(out.Read(value));
    EXPECT_EQ(value, 99u);
    EXPECT_EQ(out.GetReadOffset(), 16u);
    EXPECT_FALSE(out.IgnoreBits(2));
    unsigned char bytes[4];
    EXPECT_FALSE(out.ReadAlignedBytes(bytes, 1));
    EXPECT_EQ(out.GetReadOffset(), 16u);
    bool bit = false;
    EXPECT_TRUE(out.Read(bit));
    EXPECT_TRUE(bit);
    EXPECT_FALSE(out.Read(bit));
    EXPECT_EQ(RakNet::GetKitCounters().overReads, overReadsBefore + 4);
}

// Rewind, skip, reset, aligned bytes, and the copy of another stream's
// remaining bits.
TEST(NetKit_BitStream, PositionsAndCopies)
{
    BitStream out;
    out.Write(static_cast<uint8_t>(1));
    out.Write(static_cast<uint8_t>(2));
    out.Write(true);
    out.WriteAlignedBytes(reinterpret_cast<const unsigned char*>("ab"), 2);
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 8u * 5);

    uint8_t value = 0;
    ASSERT_TRUE(out.IgnoreBytes(1));
    ASSERT_TRUE(out.Read(value));
    EXPECT_EQ(value, 2);
    out.ResetReadPointer();
    ASSERT_TRUE(out.Read(value));
    EXPECT_EQ(value, 1);

    // The remaining bits (2, the bit, the padding, "ab") copied bit-exact.
    BitStream copy;
    copy.Write(false);
    copy.Write(out);
    EXPECT_EQ(out.GetNumberOfUnreadBits(), 0u);
    EXPECT_EQ(copy.GetNumberOfBitsUsed(), 1u + 32);
    bool leading = true, flag = false;
    ASSERT_TRUE(copy.Read(leading) && copy.Read(value) && copy.Read(flag));
    EXPECT_FALSE(leading);
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(flag);
    copy.IgnoreBits(7);
    char text[2];
    ASSERT_TRUE(copy.Read(text, 2));
    EXPECT_EQ(std::string(text, 2), "ab");

    // Copying more than is left fails with nothing written.
    BitStream source;
    source.Write(static_cast<uint8_t>(5));
    BitStream target;
    EXPECT_FALSE(target.Write(source, 9));
    EXPECT_EQ(target.GetNumberOfBitsUsed(), 0u);
    EXPECT_EQ(source.GetReadOffset(), 0u);

    out.Reset();
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 0u);
    EXPECT_EQ(out.GetNumberOfUnreadBits(), 0u);
}

// A stream over a packet's bytes reads them in place and copies them before
// its first write, leaving the packet as it was.
TEST(NetKit_BitStream, BorrowedBytesAreCopiedOnWrite)
{
    unsigned char packet[3] = {0x11, 0x22, 0x33};
    BitStream view(packet, sizeof(packet), false);
    EXPECT_EQ(view.GetData(), packet);
    uint8_t first = 0;
    ASSERT_TRUE(view.Read(first));
    EXPECT_EQ(first, 0x11);
    view.Write(static_cast<uint8_t>(0x44));
    EXPECT_NE(view.GetData(), packet);
    EXPECT_EQ(view.ToByteString(), Bytes({0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(packet[0], 0x11);
    EXPECT_EQ(view.GetReadOffset(), 8u);
}

// Large streams grow past the inline buffer, bit-exact.
TEST(NetKit_BitStream, GrowsPastItsInlineBuffer)
{
    BitStream out;
    for (uint32_t i = 0; i < 1000; ++i)
    {
        out.Write((i & 1) != 0);
        out.Write(i);
    }
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 33u * 1000);
    for (uint32_t i = 0; i < 1000; ++i)
    {
        bool bit = false;
        uint32_t value = 0;
        ASSERT_TRUE(out.Read(bit) && out.Read(value));
        EXPECT_EQ(bit, (i & 1) != 0);
        EXPECT_EQ(value, i);
    }
}
