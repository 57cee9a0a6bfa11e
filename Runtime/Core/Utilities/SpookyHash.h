#pragma once

// Bob Jenkins' published SpookyHash, version 2. Data may be of any alignment;
// results are those of a little-endian machine.

#include <cstddef>
#include <cstdint>

class SpookyHash
{
public:
    // seed1 and seed2 go in as the two seeds and come back as the two
    // 64-bit words of the 128-bit hash.
    static void Hash128(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2);
    // The first word of Hash128 with both seeds set to seed.
    static uint64_t Hash64(const void* data, size_t length, uint64_t seed);
    // The low 32 bits of the first word of Hash128 with both seeds set to seed.
    static uint32_t Hash32(const void* data, size_t length, uint32_t seed);
};
