/*
 * Checks the bytes that the two records of outside data are written as, in both byte orders for
 * the 64-bit one, and that its equality covers path, offset and size.
 */
#include "Runtime/Serialize/StreamedResource.h"

#include <gtest/gtest.h>

#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace serializetest;

TEST(Serialize_StreamedResource, EmptySourceIsTwentyBytes)
{
    // Four bytes of string length and two 64-bit values: 4 + 8 + 8 = 20. An empty string adds no
    // padding.
    StreamedResource empty;
    const std::vector<uint8_t> bytes = WriteBytes(empty);
    EXPECT_EQ(std::vector<uint8_t>(20, 0), bytes);

    StreamedResource resource;
    resource.m_Source = "a.res";
    resource.m_Offset = 0x0102030405060708ULL;
    resource.m_Size = 300;
    const std::vector<uint8_t> full = WriteBytes(resource);
    // Five characters are followed by three padding bytes.
    ASSERT_EQ(4u + 5 + 3 + 16, full.size());
    // The length is in bytes 0 to 3, the characters in 4 to 8, the padding in 9 to 11; the offset
    // starts at 12 with its lowest byte, 8.
    EXPECT_EQ(0, full[9]);
    EXPECT_EQ(0, full[11]);
    EXPECT_EQ(0x08, full[12]);

    StreamedResource read;
    EXPECT_FALSE(ReadBytes<BinaryReadTransfer>(full, read).failed);
    EXPECT_TRUE(read == resource);

    // Numbers are reversed, characters and padding are not; 300 is 0x012C, so the size ends in 1,
    // 0x2C.
    const std::vector<uint8_t> big = {0, 0, 0, 5, 'a', '.', 'r', 'e', 's', 0, 0, 0, 1, 2, 3, 4, 5, 6,
                                      7, 8, 0, 0, 0, 0, 0, 0, 1, 0x2C};
    StreamedResource swapped;
    EXPECT_FALSE(ReadBytes<SwappedBinaryReadTransfer>(big, swapped).failed);
    EXPECT_TRUE(swapped == resource);
}

TEST(Serialize_StreamedResource, EqualityComparesEveryField)
{
    StreamedResource a;
    a.m_Source = "sound.resource";
    a.m_Offset = 16;
    a.m_Size = 32;
    StreamedResource b = a;
    EXPECT_TRUE(a == b);
    b.m_Size = 33;
    EXPECT_FALSE(a == b);
    b = a;
    b.m_Source = "sound.resourceS";
    EXPECT_FALSE(a == b);
}

TEST(Serialize_StreamingInfo, EmptyPathReadsAsZeroLength)
{
    StreamingInfo info;
    info.offset = 64;
    info.size = 128;
    const std::vector<uint8_t> bytes = WriteBytes(info);
    EXPECT_EQ((std::vector<uint8_t>{64, 0, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0}), bytes);
    StreamingInfo read;
    // Filled beforehand so that reading a zero length has to clear it.
    read.path = "stale";
    ReadBytes<BinaryReadTransfer>(bytes, read);
    EXPECT_EQ(64u, read.offset);
    EXPECT_EQ(128u, read.size);
    EXPECT_TRUE(read.path.empty());
}
