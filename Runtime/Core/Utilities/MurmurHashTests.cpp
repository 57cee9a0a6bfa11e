#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/Utilities/MurmurHash.h"

namespace
{
    // The published verification procedure for these hash families: hash the
    // keys {}, {0}, {0,1}, ... {0..254} with seed 256 - length, then hash the
    // concatenated results with seed 0; the first four bytes of that hash,
    // little-endian, are the verification value.
    template<class HashFunction>
    uint32_t VerificationValue(size_t hashBytes, HashFunction hash)
    {
        std::vector<uint8_t> key(256);
        std::vector<uint8_t> hashes(hashBytes * 256);
        for (int i = 0; i < 256; ++i)
        {
            key[i] = static_cast<uint8_t>(i);
            hash(key.data(), size_t(i), uint32_t(256 - i), &hashes[size_t(i) * hashBytes]);
        }
        std::vector<uint8_t> final(hashBytes);
        hash(hashes.data(), hashes.size(), 0u, final.data());
        return uint32_t(final[0]) | (uint32_t(final[1]) << 8) | (uint32_t(final[2]) << 16) | (uint32_t(final[3]) << 24);
    }
}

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
    for (size_t length : { size_t(0), size_t(1), size_t(7), size_t(13), size_t(64) })
    {
        EXPECT_EQ(MurmurHash2A(storage + 3, length, 99), MurmurHash2A(aligned, length, 99)) << length;
        EXPECT_EQ(MurmurHash64A(storage + 3, length, 99), MurmurHash64A(aligned, length, 99)) << length;
    }
}
