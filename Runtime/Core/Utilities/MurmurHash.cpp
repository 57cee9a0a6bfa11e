/*
 * Turns a byte range and a seed into a 32-bit or a 64-bit hash. Both functions keep one running
 * state, feed it whole words read through memcpy, fold in the few bytes left over, and finish with
 * shifts and a multiplication that spread the last input over the result. Nothing is kept between
 * calls, so equal bytes, length and seed give equal hashes.
 */
#include "Runtime/Core/Utilities/MurmurHash.h"

#include <cstring>

namespace
{
    inline uint32_t Load32(const unsigned char* p)
    {
        uint32_t value;
        std::memcpy(&value, p, sizeof(value));
        return value;
    }

    inline uint64_t Load64(const unsigned char* p)
    {
        uint64_t value;
        std::memcpy(&value, p, sizeof(value));
        return value;
    }

    const uint32_t kMurmur32Multiplier = 0x5bd1e995u;
    const int kMurmur32Shift = 24;

    // k is scrambled before it meets h, and h is multiplied first, so swapping two input words
    // changes the result.
    inline void Mix32(uint32_t& h, uint32_t k)
    {
        k *= kMurmur32Multiplier;
        k ^= k >> kMurmur32Shift;
        k *= kMurmur32Multiplier;
        h *= kMurmur32Multiplier;
        h ^= k;
    }
}

uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // The published algorithm mixes in the length as a 32-bit value.
    const uint32_t lengthWord = static_cast<uint32_t>(length);
    uint32_t h = seed;

    size_t remaining = length;
    while (remaining >= 4)
    {
        Mix32(h, Load32(bytes));
        bytes += 4;
        remaining -= 4;
    }

    uint32_t tail = 0;
    // Three bytes left, 01 02 03, fall through the cases and build 0x030201.
    switch (remaining)
    {
        case 3: tail ^= uint32_t(bytes[2]) << 16; [[fallthrough]];
        case 2: tail ^= uint32_t(bytes[1]) << 8; [[fallthrough]];
        case 1: tail ^= uint32_t(bytes[0]); break;
        default: break;
    }

    // This runs even with no bytes left, when tail is 0, so an empty input still goes through two
    // rounds.
    Mix32(h, tail);
    Mix32(h, lengthWord);

    h ^= h >> 13;
    h *= kMurmur32Multiplier;
    h ^= h >> 15;
    return h;
}

uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;

    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint64_t h = seed ^ (uint64_t(length) * m);

    const size_t blocks = length / 8;
    for (size_t i = 0; i < blocks; ++i)
    {
        uint64_t k = Load64(bytes);
        bytes += 8;
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    switch (length & 7)
    {
        case 7: h ^= uint64_t(bytes[6]) << 48; [[fallthrough]];
        case 6: h ^= uint64_t(bytes[5]) << 40; [[fallthrough]];
        case 5: h ^= uint64_t(bytes[4]) << 32; [[fallthrough]];
        case 4: h ^= uint64_t(bytes[3]) << 24; [[fallthrough]];
        case 3: h ^= uint64_t(bytes[2]) << 16; [[fallthrough]];
        case 2: h ^= uint64_t(bytes[1]) << 8; [[fallthrough]];
        // The multiplication belongs to the tail: it runs once for 1 to 7 left-over bytes and not
        // at all when length is a multiple of 8.
        case 1:
            h ^= uint64_t(bytes[0]);
            h *= m;
            break;
        default: break;
    }

    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}
