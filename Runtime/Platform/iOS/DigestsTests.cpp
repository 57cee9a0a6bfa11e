/*
 * Compares both digest functions with known results and gives SHA-1 long, binary and empty input
 * as well.
 */
#include "Runtime/Platform/iOS/Digests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Platform_Digests, Sha1OfTheStandardsExamples)
{
    // FIPS 180 examples.
    const char* const cases[][2] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sha1HexDigest(c[0], std::strlen(c[0])), c[1]) << c[0];

    // A million bytes fill many 64-byte blocks, which the texts above, at most 56 bytes long, do
    // not.
    const std::string million(1000000, 'a');
    EXPECT_EQ(Sha1HexDigest(million.data(), million.size()), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");

    // Bytes of every value, zeros among them, count as data.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const std::string digest = Sha1HexDigest(all.data(), all.size());
    ASSERT_EQ(digest.size(), 40u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The range begins with a zero byte, so code that stopped at a zero or ignored the length
    // would give two equal digests here.
    EXPECT_NE(digest, Sha1HexDigest(all.data(), 1));
    // A null pointer with length 0 is valid input and counts as the empty message.
    EXPECT_EQ(Sha1HexDigest(nullptr, 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Platform_Digests, Md5OfKnownTexts)
{
    uint8_t digest[16];
    ASSERT_TRUE(Md5Digest("abc", 3, digest));
    const uint8_t expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                  0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(std::memcmp(digest, expected, 16), 0);
}
