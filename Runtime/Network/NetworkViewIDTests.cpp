#include <gtest/gtest.h>

#include <string>

#include "Kits/Net/NetBitStream.h"
#include "Runtime/Network/NetworkViewID.h"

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

// Every form of the bit-form table and its edges, against bytes worked out
// by hand from the table (fields are the value's little-endian bytes,
// right-aligned), and back.
TEST(Network_NetworkViewID, BitFormsAreBitExact)
{
    struct Case
    {
        const char* what;
        NetworkViewID id;
        int bits;
        std::string bytes;
    };
    const Case cases[] = {
        // 0 0 | 1111 | 11111111 11
        {"short scene at its edges", NetworkViewID::Scene(1023, 15), 16, Bytes({0x3F, 0xFF})},
        // 0 1 | 00000101 000000
        {"short allocated", NetworkViewID::Allocated(5), 16, Bytes({0x41, 0x40})},
        // 0 1 | 11111111 111111
        {"short allocated at its edge", NetworkViewID::Allocated(16383), 16, Bytes({0x7F, 0xFF})},
        // 1 0 0 | 15 zero bits | 00000000 000100
        {"scene 1024 with prefix 0", NetworkViewID::Scene(1024, 0), 32, Bytes({0x80, 0x00, 0x00, 0x04})},
        // 1 0 0 | 00010100 0000000 | 00000101 000000
        {"scene with prefix 20", NetworkViewID::Scene(5, 20), 32, Bytes({0x82, 0x80, 0x01, 0x40})},
        // 1 0 1 | 00000000 01000000 00000000 00000
        {"allocated 16384", NetworkViewID::Allocated(16384), 32, Bytes({0xA0, 0x08, 0x00, 0x00})},
        // 1 0 1 | 29 ones
        {"allocated at its edge", NetworkViewID::Allocated(536870911), 32, Bytes({0xBF, 0xFF, 0xFF, 0xFF})},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        EXPECT_TRUE(test.id.FitsBitForm());
        EXPECT_EQ(test.id.BitFormSize(), test.bits);
        RakNet::BitStream stream;
        test.id.Write(stream);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), static_cast<RakNet::BitSize_t>(test.bits));
        EXPECT_EQ(stream.ToByteString(), test.bytes);
        NetworkViewID back(7, 7, 7);
        ASSERT_TRUE(back.Read(stream));
        EXPECT_EQ(back, test.id);
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
}

// IDs the bit form cannot hold are written as the unassigned ID (16 bits),
// so the next value is read where it was written.
TEST(Network_NetworkViewID, UnrepresentableIDsTravelAsUnassigned)
{
    const NetworkViewID cases[] = {NetworkViewID::Allocated(536870912), NetworkViewID::Scene(16384, 0),
                                   NetworkViewID::Scene(5, 32768), NetworkViewID(0, 3, 2)};
    for (const NetworkViewID& id : cases)
    {
        SCOPED_TRACE(id.ToString());
        EXPECT_FALSE(id.FitsBitForm());
        RakNet::BitStream stream;
        id.Write(stream);
        stream.Write(static_cast<uint8_t>(0x5A));
        EXPECT_EQ(stream.ToByteString(), Bytes({0x40, 0x00, 0x5A}));
        NetworkViewID back;
        ASSERT_TRUE(back.Read(stream));
        EXPECT_TRUE(back.IsUnassigned());
        uint8_t after = 0;
        ASSERT_TRUE(stream.Read(after));
        EXPECT_EQ(after, 0x5A);
    }
}

// Reads need 16 bits, and the long forms 30 (62 for the reserved one) after
// their first two; a failed read gives the unassigned ID and keeps the
// position. The reserved form is taken with nothing more read.
TEST(Network_NetworkViewID, ShortReadsFail)
{
    RakNet::BitStream fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.Write1();
    NetworkViewID id(1, 2, 1);
    EXPECT_FALSE(id.Read(fifteen));
    EXPECT_TRUE(id.IsUnassigned());
    EXPECT_EQ(fifteen.GetReadOffset(), 0u);

    RakNet::BitStream longCut;
    longCut.Write(static_cast<uint16_t>(0xA000));
    longCut.Write(static_cast<uint8_t>(0));
    EXPECT_FALSE(id.Read(longCut));
    EXPECT_EQ(longCut.GetReadOffset(), 0u);

    RakNet::BitStream reserved;
    reserved.Write1();
    reserved.Write1();
    reserved.Write0();  // scene
    reserved.Write(static_cast<uint64_t>(0));
    ASSERT_TRUE(id.Read(reserved));
    EXPECT_EQ(id, NetworkViewID::Scene(0, 0));
    EXPECT_EQ(reserved.GetReadOffset(), 3u);

    RakNet::BitStream reservedCut;
    reservedCut.Write1();
    reservedCut.Write1();
    reservedCut.Write(static_cast<uint32_t>(0));
    EXPECT_FALSE(id.Read(reservedCut));
}

TEST(Network_NetworkViewID, TextsAndEquality)
{
    EXPECT_EQ(NetworkViewID::Scene(12, 3).ToString(), "SceneID: 12 Level Prefix: 3");
    EXPECT_EQ(NetworkViewID::Allocated(120).ToString(), "AllocatedID: 120");
    EXPECT_EQ(NetworkViewID::GetUnassigned().ToString(), "AllocatedID: 0");
    EXPECT_TRUE(NetworkViewID().IsUnassigned());
    EXPECT_NE(NetworkViewID(0, 5, 0), NetworkViewID(0, 5, 1)) << "the type word counts";
    EXPECT_NE(NetworkViewID(1, 5, 1), NetworkViewID(2, 5, 1)) << "the prefix counts";
    EXPECT_EQ(NetworkViewID(2, 5, 1), NetworkViewID::Scene(5, 2));
}
