#include <gtest/gtest.h>

#include <string>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetStringCompressor.h"

using RakNet::BitStream;
using RakNet::StringCompressor;

// Texts of every kind come back as they went, from any bit position.
TEST(NetKit_StringCompressor, RoundTripsAnyBytes)
{
    std::string everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.push_back(static_cast<char>(i));
    const std::string cases[] = {"", "a", "Quarn test game", "127.0.0.1:23466", everyByte,
                                 std::string(StringCompressor::kMaximumCharacters, 'z')};
    for (const std::string& text : cases)
    {
        BitStream stream;
        stream.Write(true);
        ASSERT_TRUE(StringCompressor::Instance()->EncodeString(text, StringCompressor::kMaximumCharacters, &stream));
        stream.Write(static_cast<uint8_t>(0x5A));
        bool lead = false;
        ASSERT_TRUE(stream.Read(lead));
        std::string back;
        ASSERT_TRUE(StringCompressor::Instance()->DecodeString(&back, StringCompressor::kMaximumCharacters, &stream));
        EXPECT_EQ(back, text);
        uint8_t after = 0;
        ASSERT_TRUE(stream.Read(after));
        EXPECT_EQ(after, 0x5A) << "the decoder read exactly the string's bits";
    }
}

// English text costs well under 8 bits a character.
TEST(NetKit_StringCompressor, CompressesText)
{
    const std::string text = "the quick brown fox jumps over the lazy dog and then rests in the sun";
    BitStream stream;
    StringCompressor::Instance()->EncodeString(text, 256, &stream);
    EXPECT_LT(stream.GetNumberOfBitsUsed(), 16 + text.size() * 6);
}

// Decoding is bounded: a count above the limit, a forged huge count and a
// stream that ends inside the codes fail with nothing kept, the position
// unchanged, and are counted.
TEST(NetKit_StringCompressor, RefusesWhatExceedsItsBounds)
{
    const uint64_t refusedBefore = RakNet::GetKitCounters().refusedStrings;
    BitStream text;
    StringCompressor::Instance()->EncodeString("hello world", 100, &text);

    std::string out = "kept?";
    EXPECT_FALSE(StringCompressor::Instance()->DecodeString(&out, 5, &text));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(text.GetReadOffset(), 0u);

    BitStream forged;
    forged.Write(static_cast<uint16_t>(65535));
    forged.Write(static_cast<uint32_t>(0));
    EXPECT_FALSE(StringCompressor::Instance()->DecodeString(&out, 65535, &forged));

    BitStream truncated(text.GetData(), text.GetNumberOfBytesUsed() - 2, true);
    EXPECT_FALSE(StringCompressor::Instance()->DecodeString(&out, 100, &truncated));
    EXPECT_EQ(truncated.GetReadOffset(), 0u);

    EXPECT_EQ(RakNet::GetKitCounters().refusedStrings, refusedBefore + 3);

    // A buffer of n bytes holds n - 1 characters and the terminator.
    char buffer[12];
    text.ResetReadPointer();
    EXPECT_TRUE(StringCompressor::Instance()->DecodeString(buffer, sizeof(buffer), &text));
    EXPECT_STREQ(buffer, "hello world");
    text.ResetReadPointer();
    EXPECT_FALSE(StringCompressor::Instance()->DecodeString(buffer, 11, &text));
    EXPECT_STREQ(buffer, "");
}

// Encoding writes at most the limit (and never past 4,096 characters);
// another language is refused with nothing written.
TEST(NetKit_StringCompressor, EncodingIsBounded)
{
    BitStream stream;
    StringCompressor::Instance()->EncodeString(std::string(5000, 'e'), 10000, &stream);
    std::string back;
    ASSERT_TRUE(StringCompressor::Instance()->DecodeString(&back, 10000, &stream));
    EXPECT_EQ(back.size(), StringCompressor::kMaximumCharacters);

    BitStream shortened;
    StringCompressor::Instance()->EncodeString("abcdef", 3, &shortened);
    ASSERT_TRUE(StringCompressor::Instance()->DecodeString(&back, 3, &shortened));
    EXPECT_EQ(back, "abc");

    BitStream other;
    EXPECT_FALSE(StringCompressor::Instance()->EncodeString("x", 10, &other, 1));
    EXPECT_EQ(other.GetNumberOfBitsUsed(), 0u);
}
