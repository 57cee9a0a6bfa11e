/*
 * Checks both hashes against fixed verification values, then checks that the address of the data
 * does not affect the result. The lambdas adapt each hash to the callback that VerificationValue
 * takes, copying the bytes of the hash to out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/Utilities/HashTestSupport.h"
#include "Runtime/Core/Utilities/MurmurHash.h"

using hashtest::VerificationValue;

TEST(Core_MurmurHash, MurmurHash2AMatchesPublishedVerificationValue)
{
    const uint32_t value = VerificationValue(4, [](const void* data, size_t length, uint32_t seed, uint8_t* out) {
        const uint32_t h = MurmurHash2A(data, length, seed);
        std::memcpy(out, &h, sizeof(h));
    });
    EXPECT_EQ(value, 0x7FBD4396u);
}

TEST(Core_MurmurHash, MurmurHash64AMatchesPublishedVerificationValue)
{
    const uint32_t value = VerificationValue(8, [](const void* data, size_t length, uint32_t seed, uint8_t* out) {
        const uint64_t h = MurmurHash64A(data, length, seed);
        std::memcpy(out, &h, sizeof(h));
    });
    EXPECT_EQ(value, 0x1F0D3804u);
}

TEST(Core_MurmurHash, UnalignedDataHashesTheSame)
{
    uint8_t storage[64 + 8];
    for (size_t i = 0; i < sizeof(storage); ++i)
        storage[i] = static_cast<uint8_t>(i * 37 + 11);

    uint8_t aligned[64];
    std::memcpy(aligned, storage + 3, sizeof(aligned));
    // The lengths cover no data, tails alone (1 and 7), words with a tail and words alone. For
    // example, 13 is three 4-byte words plus 1 byte in one hash, and one 8-byte word plus 5 bytes
    // in the other.
    for (size_t length : { size_t(0), size_t(1), size_t(7), size_t(13), size_t(64) })
    {
        EXPECT_EQ(MurmurHash2A(storage + 3, length, 99), MurmurHash2A(aligned, length, 99)) << length;
        EXPECT_EQ(MurmurHash64A(storage + 3, length, 99), MurmurHash64A(aligned, length, 99)) << length;
    }
}
