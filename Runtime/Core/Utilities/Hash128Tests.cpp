/*
 * Checks that a new Hash128 is zero and that both hex overloads print bytes in memory order.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/Hash128.h"

TEST(Core_Hash128, ClearedByConstructionAndPrintedByteByByte)
{
    Hash128 hash;
    EXPECT_FALSE(hash.IsValid());
    EXPECT_EQ(Hash128ToHexString(hash), "00000000000000000000000000000000");

    // i * 17 repeats one hex digit, up to 15 * 17 = 0xff, so a misplaced byte is visible.
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = static_cast<uint8_t>(i * 17);
    EXPECT_TRUE(hash.IsValid());
    EXPECT_EQ(Hash128ToHexString(hash), "00112233445566778899aabbccddeeff");
}

TEST(Core_Hash128, WordVariantPrintsTheWordsBytesInMemoryOrder)
{
    const int32_t words[4] = { 0x04030201, int32_t(0x88776655), 0, -1 };
    EXPECT_EQ(Hash128ToHexString(words), "0102030455667788" "00000000" "ffffffff");
}
