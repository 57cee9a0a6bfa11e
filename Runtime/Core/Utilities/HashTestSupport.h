// Test support for the hash functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hashtest
{
// The published verification procedure of the Murmur and Spooky hash
// families: hash the keys {}, {0}, {0,1}, ... {0..254} with seed
// 256 - length, then hash the concatenated results with seed 0; the first
// four bytes of that hash, little-endian, are the verification value.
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
}  // namespace hashtest
