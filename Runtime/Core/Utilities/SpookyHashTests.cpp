/*
 * Compares SpookyHash with known results and then checks properties that those results do not
 * single out. The table covers the shortest inputs byte by byte, and the verification values cover
 * the three result widths. The last test runs lengths on both sides of the switch between the two
 * paths, with the data at different addresses and with a changed second seed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Core/Utilities/HashTestSupport.h"

TEST(Core_SpookyHash, ShortInputsMatchPublishedTable)
{
    // The author's published test table: Hash32 of the first n bytes of a
    // buffer holding i + 128 at index i, seed 0.
    const uint32_t expected[32] = {
        0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233,
        0xee193982, 0x54f86f29, 0xc8772d36, 0x9ed60886, 0x5f23d1da, 0x1ed9f474, 0xf2ef0c89, 0x83ec01f9,
        0xf274736c, 0x7e9ac0df, 0xc7aed250, 0xb1015811, 0xe23470f5, 0x48ac20c4, 0xe2ab3cd5, 0x608f8363,
        0xd0639e68, 0xc4e8e7ab, 0x863c7c5b, 0x4ea63579, 0x99ae8622, 0x170c658b, 0x149ba493, 0x027bca7c,
    };
    uint8_t buffer[32];
    for (int i = 0; i < 32; ++i)
        buffer[i] = static_cast<uint8_t>(i + 128);
    // These lengths stay on the short path and below its 32-byte loop. From 16 on they use the
    // 16-byte step, so n = 31 is that step plus a 15-byte tail.
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(SpookyHash::Hash32(buffer, size_t(n), 0), expected[n]) << "length " << n;
}

using hashtest::VerificationValue;

TEST(Core_SpookyHash, MatchesPublishedVerificationValues)
{
    // The callback writes h1 and then h2, filling the 16 bytes named in the first argument;
    // swapping them would change the value.
    EXPECT_EQ(VerificationValue(16, [](const void* data, size_t length, uint32_t seed, uint8_t* out) {
                  uint64_t h1 = seed;
                  uint64_t h2 = seed;
                  SpookyHash::Hash128(data, length, &h1, &h2);
                  std::memcpy(out, &h1, 8);
                  std::memcpy(out + 8, &h2, 8);
              }),
              0x893CFCBEu);
    EXPECT_EQ(VerificationValue(8, [](const void* data, size_t length, uint32_t seed, uint8_t* out) {
                  const uint64_t h = SpookyHash::Hash64(data, length, seed);
                  std::memcpy(out, &h, 8);
              }),
              0x972C4BDCu);
    EXPECT_EQ(VerificationValue(4, [](const void* data, size_t length, uint32_t seed, uint8_t* out) {
                  const uint32_t h = SpookyHash::Hash32(data, length, seed);
                  std::memcpy(out, &h, 4);
              }),
              0xA48BE265u);
}

TEST(Core_SpookyHash, BothPathsIgnoreAlignmentAndUseBothSeeds)
{
    std::vector<uint8_t> storage(600);
    for (size_t i = 0; i < storage.size(); ++i)
        storage[i] = static_cast<uint8_t>(i * 131 + 7);
    // A copy that starts at index 5, so it holds the same bytes as storage + 5. Its 595 bytes are
    // enough for the longest length, 500.
    std::vector<uint8_t> aligned(storage.begin() + 5, storage.end());

    // Around the switch from the short to the long path and past a block.
    for (size_t length : { size_t(0), size_t(15), size_t(16), size_t(191), size_t(192), size_t(287), size_t(288), size_t(500) })
    {
        // Each call gets its own pair of seeds, since Hash128 replaces them. Of the lengths, 287
        // is two blocks and 95 bytes, the fullest remainder, and 288 is three blocks with none.
        uint64_t a1 = 1, a2 = 2, b1 = 1, b2 = 2;
        SpookyHash::Hash128(storage.data() + 5, length, &a1, &a2);
        SpookyHash::Hash128(aligned.data(), length, &b1, &b2);
        EXPECT_EQ(a1, b1) << length;
        EXPECT_EQ(a2, b2) << length;

        // Only the second seed differs from the call that produced b1, so a different first word
        // shows that this seed reaches it.
        uint64_t c1 = 1, c2 = 3;
        SpookyHash::Hash128(aligned.data(), length, &c1, &c2);
        EXPECT_NE(c1, b1) << "second seed ignored at length " << length;
    }
}
