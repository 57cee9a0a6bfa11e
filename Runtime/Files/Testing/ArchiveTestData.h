// Test data for compression and archive tests: bytes that do not compress
// and text-like bytes that compress well but not to nothing, both
// reproducible from a seed.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace archivetest
{
using Bytes = std::vector<uint8_t>;

inline Bytes RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// A few words in varying order.
inline Bytes TextLikeBytes(size_t size, uint32_t seed)
{
    static const char* const kWords[] = { "mesh ", "texture ", "scene ", "bundle ", "archive ", "block " };
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size)
    {
        const char* word = kWords[random() % 6];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
    }
    bytes.resize(size);
    return bytes;
}
}  // namespace archivetest
